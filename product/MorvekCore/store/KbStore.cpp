#include "product/MorvekCore/store/KbStore.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <optional>
#include <set>
#include <vector>

#include "product/MorvekCore/store/KbFile.h"
#include "product/MorvekCore/store/KbFormat.h"
#include "product/MorvekCore/store/KbIndexFile.h"
#include "product/MorvekCore/store/KbPassword.h"
#include "product/MorvekCore/store/KbShared.h"
#include "winlayer/strings.h"

namespace kb {
namespace {

// The journal is "store-<generation>.kbj"; a rewrite writes the next generation beside it, because a
// file another process holds open cannot be replaced, only deleted.
constexpr wchar_t kJournalPrefix[] = L"store-";
constexpr wchar_t kJournalSuffix[] = L".kbj";
constexpr wchar_t kNewSuffix[] = L".new";
constexpr DWORD kLockTimeoutMs = 30000;
constexpr size_t kEntryOverhead = 8;                 // op byte and two lengths, roughly
constexpr uint64_t kCompactMinBytes = 8ull << 20;    // below this the dead records cost nothing
constexpr size_t kCompactRecordBytes = 4u << 20;
// Values up to this size are held in memory; larger ones (bodies, task lists) are read from the
// journal when asked for, so that memory follows the number of keys, not the bytes stored.
constexpr size_t kHeldMax = 512;
// The saved index is brought up to date once the journal grew past it by this much (or by its own
// size, when that is larger, so that saving it costs in proportion to what commits wrote).
constexpr uint64_t kIndexEvery = 8ull << 20;
constexpr uint64_t kIndexAtClose = 1ull << 20;

std::wstring JournalName(uint64_t gen) { return kJournalPrefix + std::to_wstring(gen) + kJournalSuffix; }
std::wstring IndexName(uint64_t gen) { return kJournalPrefix + std::to_wstring(gen) + L".kbx"; }

// The generations of the journals in the folder, highest first. False when the folder cannot be listed:
// an unreadable folder is not an empty one.
bool ListJournals(const std::wstring& folder, std::vector<uint64_t>& gens, std::wstring& error) {
    gens.clear();
    WIN32_FIND_DATAW fd{};
    const std::wstring pattern = file::Win32Path(folder + kJournalPrefix + L"*" + kJournalSuffix);
    HANDLE find = FindFirstFileW(pattern.c_str(), &fd);
    if (find == INVALID_HANDLE_VALUE) {
        const DWORD e = GetLastError();
        if (e == ERROR_FILE_NOT_FOUND || e == ERROR_NO_MORE_FILES) return true;
        error = wstr::Format(L"Cannot list the knowledge base folder \"%ls\" (error %lu).", folder.c_str(), e);
        return false;
    }
    const size_t pre = wcslen(kJournalPrefix), suf = wcslen(kJournalSuffix);
    do {
        // The pattern also matches short-name aliases and the like: take only exact names.
        const std::wstring name = fd.cFileName;
        if (name.size() <= pre + suf || name.compare(0, pre, kJournalPrefix) != 0 ||
            name.compare(name.size() - suf, suf, kJournalSuffix) != 0)
            continue;
        const std::wstring digits = name.substr(pre, name.size() - pre - suf);
        if (digits.size() > 19 || digits.find_first_not_of(L"0123456789") != std::wstring::npos) continue;
        gens.push_back(std::stoull(digits));
    } while (FindNextFileW(find, &fd));
    FindClose(find);
    std::sort(gens.rbegin(), gens.rend());
    return true;
}

const wchar_t kClosed[] = L"The knowledge base is closed.";
const wchar_t kReopened[] = L"The knowledge base's files were opened again.";
const wchar_t kIndexDamaged[] = L"The saved index of the knowledge base is damaged; the journal is read again.";

// What came after the saved index: nullopt is a key erased since (over one the index has).
using Overlay = std::map<std::string, std::optional<Slot>, std::less<>>;
enum class Look { kFound, kAbsent, kDamaged };
const wchar_t kCancelled[] = L"The transaction was cancelled.";
const wchar_t kNoTransaction[] = L"No transaction is open.";

}  // namespace

struct Store::Impl {
    std::recursive_mutex mx;
    bool open = false;
    std::wstring folder;
    std::wstring journalPath;  // the current generation's file
    uint64_t fileGen = 0;
    SharedState shared;
    HANDLE file = INVALID_HANDLE_VALUE;
    format::Header header;
    uint64_t end = 0;
    uint64_t lastSeq = 0;
    uint64_t seen = 0;  // the shared counter as of our last look
    file::Identity journalId;  // of the file behind our handle
    // Set: the folder's journal is no longer the file we write (deleted, moved or replaced by someone
    // else, or its folder away). Writes fail until that very journal is back, or the knowledge base is
    // opened again; reads keep what was read.
    std::wstring lost;
    // Set after the folder's files could not be reached through our handles (a drive pulled, a share
    // dropped): the next write opens them again first.
    bool reopen = false;
    bool replaced = false;  // lost to another journal in the folder: only a new open writes again
    std::wstring password;  // for that open, which checks it as the first did
    // The state: the saved index, mapped and searched in place, under what was committed after it.
    std::unique_ptr<indexfile::Mapped> base;
    Overlay over;
    uint64_t distrusted = 0;  // the generation whose index turned out damaged: not used again
    std::vector<format::HeadMark> heads;  // the last record heads before end
    uint64_t liveBytes = 0;
    uint64_t indexedEnd = 0;  // the journal up to here is in the saved index
    uint64_t indexBytes = 0;  // the saved index's size
    uint64_t compactRetryAt = 0;  // after a failed rewrite: not before the journal grew this far
    std::wstring broken;  // set: the journal cannot take writes until it is opened again
    // Told of each value a rewrite carried over damaged, once per key.
    std::function<void(const std::string&, const std::wstring&)> damageListener;
    std::set<std::string, std::less<>> toldDamaged;
    std::pair<uint64_t, uint64_t> journalAloneFailed{0, 0};  // generation and end where it was not sound
    bool indexOutdated = false;  // the last journal read had an index of an earlier format beside it

    // The open transaction: its writes wait here, over the committed state, until the outermost End.
    struct Transaction {
        int depth = 0;
        std::wstring failure;  // set: abandoned, nothing of it will be written
        Batch batch;
        std::map<std::string, std::optional<std::string>, std::less<>> writes;  // nullopt: erased
        std::vector<std::function<void()>> after;
        void Reset() { *this = Transaction(); }
    } txn;

    ~Impl() { CloseAll(); }

    void CloseAll() {
        // An index found to disagree with the journal is replaced, however little was written since.
        if (open && txn.depth == 0 && (end - indexedEnd >= kIndexAtClose || (distrusted == fileGen && indexedEnd < end))) {
            // The next open reads the index instead of the records since; not worth waiting for.
            std::wstring ignored;
            if (shared.Lock(0, ignored)) {
                if (CatchUp(ignored)) SaveIndex();
                shared.Unlock();
            }
        }
        txn.Reset();
        open = false;
        if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
        file = INVALID_HANDLE_VALUE;
        shared.Close();
        base.reset();
        over.clear();
    }

    // kept: the checksum of a value carried over damaged, which its bytes fail.
    static void SetSlot(Slot& slot, std::string_view value, uint64_t at, const uint32_t* kept) {
        slot.size = value.size();
        slot.kept = kept != nullptr;
        slot.held = !slot.kept && value.size() <= kHeldMax;
        slot.at = slot.held ? 0 : at;
        slot.crc = slot.held ? 0 : kept ? *kept : format::Crc32(0, value.data(), value.size());
        if (slot.held) slot.value.assign(value);
        else std::string().swap(slot.value);
    }

    // fromIndex: set when the saved index supplied the slot.
    static Look LookIn(indexfile::Mapped* index, const Overlay& later, std::string_view key, Slot& slot,
                       bool* fromIndex = nullptr) {
        auto it = later.find(key);
        if (it != later.end()) {
            if (!it->second) return Look::kAbsent;
            slot = *it->second;
            return Look::kFound;
        }
        if (!index) return Look::kAbsent;
        if (fromIndex) *fromIndex = true;
        switch (index->Find(key, slot)) {
            case indexfile::Mapped::Look::kFound: return Look::kFound;
            case indexfile::Mapped::Look::kAbsent: return Look::kAbsent;
            default: return Look::kDamaged;
        }
    }

    // damaged: set when the index could not say what the key held before (live is then off).
    static void ApplyTo(indexfile::Mapped* index, Overlay& later, uint64_t& live, bool& damaged, bool erase,
                        std::string_view key, std::string_view value, uint64_t at, const uint32_t* kept) {
        Slot old;
        const Look was = LookIn(index, later, key, old);
        if (was == Look::kDamaged) damaged = true;
        auto it = later.find(key);
        if (erase) {
            if (was == Look::kFound) live -= key.size() + old.size + kEntryOverhead;
            if (!index) {
                if (it != later.end()) later.erase(it);
            } else if (it != later.end()) {
                it->second.reset();
            } else {
                later.emplace(std::string(key), std::nullopt);
            }
            return;
        }
        if (was == Look::kFound) live = live - old.size + value.size();
        else live += key.size() + value.size() + kEntryOverhead;
        if (it == later.end()) it = later.emplace(std::string(key), Slot()).first;
        if (!it->second) it->second.emplace();
        SetSlot(*it->second, value, at, kept);
    }

    Look Lookup(std::string_view key, Slot& slot, bool* fromIndex = nullptr) {
        return LookIn(base.get(), over, key, slot, fromIndex);
    }

    // Damage found in the saved index after it was trusted: it is not used again, and the journal is
    // read in full before the next write.
    void IndexDamaged() {
        distrusted = fileGen;
        if (broken.empty()) broken = kIndexDamaged;
    }

    // For reads: the state rebuilt from the journal alone. False when that failed too.
    bool RecoverFromIndex() {
        IndexDamaged();
        std::wstring ignored;
        if (!Reload(fileGen, ignored, false)) return false;
        broken.clear();
        return true;
    }

    // Every live entry in key order: the overlay over the saved index. False when the index is damaged.
    // fromIndex: set while the saved index supplies the entry visited.
    bool ForEachEntry(const indexfile::EntryVisitor& visit, bool* fromIndex = nullptr) {
        auto it = over.begin();
        bool go = true;
        bool ignored = false;
        bool& indexed = fromIndex ? *fromIndex : ignored;
        auto before = [&](std::string_view k, bool all) {
            for (; go && it != over.end() && (all || it->first < k); ++it)
                if (it->second) go = visit(it->first, *it->second);
        };
        indexed = false;
        if (base && !base->ForEach([&](std::string_view k, const Slot& slot) {
                before(k, false);
                if (!go) return false;
                if (it != over.end() && it->first == k) {  // the overlay's word on this key wins
                    if (it->second) go = visit(it->first, *it->second);
                    ++it;
                    return go;
                }
                indexed = true;
                go = visit(k, slot);
                indexed = false;
                return go;
            }))
            return false;
        before({}, true);
        return true;
    }

    // A value's bytes at its place, unchecked. False (value empty) when they cannot be read.
    bool BytesOf(const Slot& slot, std::string& value) const {
        value.clear();
        try {
            value.resize(static_cast<size_t>(slot.size));
        } catch (const std::bad_alloc&) {
            value.clear();
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return false;
        }
        if (file::ReadAt(file, slot.at, value.data(), value.size())) return true;
        const DWORD e = GetLastError();
        std::string().swap(value);
        SetLastError(e != ERROR_SUCCESS ? e : ERROR_HANDLE_EOF);  // a short read sets nothing
        return false;
    }

    // A value, read from the journal when it is not held. False, with value empty, when the read fails,
    // or when the bytes at its place are not the ones committed there (changed set: another client
    // rewrote the journal in place, or they were damaged).
    bool ValueOf(const Slot& slot, std::string& value, bool* changed = nullptr) const {
        if (slot.held) {
            value = slot.value;
            return true;
        }
        if (slot.kept) {
            value.clear();
            SetLastError(ERROR_FILE_CORRUPT);
            return false;
        }
        if (!BytesOf(slot, value)) return false;
        if (format::Crc32(0, value.data(), value.size()) == slot.crc) return true;
        std::string().swap(value);
        if (changed) *changed = true;
        SetLastError(ERROR_FILE_CORRUPT);
        return false;
    }

    // Whether the journal still holds the last records we read where we read them: a client that cut it
    // back and wrote past its old length leaves other records there (and perhaps a whole one, numbered
    // on, just where ours ended).
    bool HeadsStillThere() const {
        return heads.empty() || indexfile::HeadsMatch(file, indexfile::Mark{end, lastSeq, 0, fileGen, heads});
    }

    // After another client rewrote our very journal in place: the state is read again from it as it is
    // now. Never for a journal that is no longer the folder's: reads keep what was read from that one.
    bool FollowRewrite(bool locked) {
        file::Identity now;
        if (!lost.empty() || !file::IdentityAt(journalPath, now) || !(now == journalId)) return false;
        std::wstring ignored;
        return Reload(fileGen, ignored, locked);
    }

    // A slot the saved index supplied whose bytes are not the ones the journal committed there (its
    // checksum wrong, or the record rewritten in place after the index was saved): the journal is read
    // alone, as for damage in the index, when it is sound. Not tried again on the same journal.
    bool TrustJournal(bool locked) {
        if (!lost.empty() || (journalAloneFailed.first == fileGen && journalAloneFailed.second == end)) return false;
        file::Identity now;
        if (!file::IdentityAt(journalPath, now) || !(now == journalId)) return false;
        const uint64_t was = distrusted;
        distrusted = fileGen;
        std::wstring ignored;
        if (Reload(fileGen, ignored, locked, true)) return true;
        distrusted = was;
        journalAloneFailed = {fileGen, end};
        return false;
    }

    enum class Read { kValue, kAbsent, kUnreadable, kDamaged, kKept };
    // A key's committed value. One whose place holds other bytes follows the journal as it is now,
    // once: the answer is what the journal's records hold, or a failure, never other bytes. A journal
    // only cut short is not followed: what it lost is a failure to read until a writer takes it up.
    Read ReadValue(std::string_view key, std::string& value) {
        for (bool followed = false;; followed = true) {
            Slot slot;
            bool fromIndex = false;
            Look found = Lookup(key, slot, &fromIndex);
            if (found == Look::kDamaged && RecoverFromIndex()) found = Lookup(key, slot, &fromIndex);
            if (found == Look::kDamaged) return Read::kDamaged;
            if (found == Look::kAbsent) return Read::kAbsent;
            if (slot.kept) {
                value.clear();
                SetLastError(ERROR_FILE_CORRUPT);
                return Read::kKept;
            }
            bool changed = false;
            if (ValueOf(slot, value, &changed)) return Read::kValue;
            const DWORD why = GetLastError();
            const bool locked = txn.depth > 0;
            if (followed || !changed || !((fromIndex && TrustJournal(locked)) || FollowRewrite(locked))) {
                SetLastError(why);
                return Read::kUnreadable;
            }
        }
    }

    static std::wstring DamageText(const std::wstring& path, uint64_t at) {
        return wstr::Format(L"The knowledge base journal \"%ls\" is damaged at byte %llu and valid records "
                            L"follow the damage, so it is not repaired.",
                            path.c_str(), static_cast<unsigned long long>(at));
    }

    static std::wstring ReadFailText(const std::wstring& path, DWORD e) {
        return wstr::Format(L"Cannot read the knowledge base journal \"%ls\" (error %lu).", path.c_str(), e);
    }

    static std::wstring MissingText(const std::wstring& path) {
        return wstr::Format(L"The knowledge base journal \"%ls\" is missing: it was deleted or moved while "
                            L"the knowledge base was in use, so the knowledge base is not opened (nor "
                            L"replaced by an empty one).",
                            path.c_str());
    }

    // Opens the journal of a generation and replays it all; the state changes only on success. Without
    // the lock (locked false) a bad tail may be an append in progress: it is left as it is. whole: only
    // a journal whose every record is sound, up to at least where we were, will do.
    bool Reload(uint64_t gen, std::wstring& error, bool locked = true, bool whole = false) {
        const std::wstring path = folder + JournalName(gen);
        HANDLE h = file::OpenKept(path, OPEN_EXISTING);
        if (h == INVALID_HANDLE_VALUE) {
            const DWORD e = GetLastError();
            error = e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND
                        ? MissingText(path)
                        : wstr::Format(L"Cannot open the knowledge base journal \"%ls\" (error %lu).", path.c_str(), e);
            return false;
        }
        format::Header hdr;
        std::wstring why;
        uint64_t size = 0;
        file::Identity id;
        if (!file::IdentityOf(h, id)) why = L"its identity cannot be read";
        if (!why.empty() || !file::ReadHeader(h, hdr, why) || !file::SizeOf(h, size)) {
            error = wstr::Format(L"The knowledge base journal \"%ls\" cannot be used: %ls.", path.c_str(),
                                 why.c_str());
            CloseHandle(h);
            return false;
        }
        std::unique_ptr<indexfile::Mapped> mapped;
        Overlay later;
        const indexfile::Mark none{format::kHeaderSize, hdr.baseSeq, 0, gen, {}};
        indexfile::Mark mark = none;
        const std::wstring indexPath = folder + IndexName(gen);
        const indexfile::Verdict verdict = distrusted == gen
                                               ? indexfile::Verdict::kUnusable
                                               : indexfile::Open(indexPath, hdr, gen, h, size, mapped, mark);
        // An index that describes records the journal no longer holds would be believed again once
        // the journal grows back past its end: it goes now.
        if (verdict == indexfile::Verdict::kStale && locked) DeleteFileW(file::Win32Path(indexPath).c_str());
        bool indexed = verdict == indexfile::Verdict::kUsable;
        const bool outdated = verdict == indexfile::Verdict::kOutdated;
        file::Replay r;
        for (;;) {
            bool damaged = false;
            try {
                r = file::ReplayRecords(h, hdr, mark.end, size, mark.lastSeq,
                                        [&](bool erase, std::string_view k, std::string_view v, uint64_t at,
                                            const uint32_t* kept) {
                                            ApplyTo(mapped.get(), later, mark.live, damaged, erase, k, v, at, kept);
                                        }, &mark.heads);
            } catch (const std::bad_alloc&) {
                r.kind = file::Replay::kReadFailed;
                r.error = ERROR_NOT_ENOUGH_MEMORY;
            }
            if (!indexed || (!damaged && (r.kind == file::Replay::kOk || r.kind == file::Replay::kTorn))) break;
            // Records that do not follow the saved index, or an index that is damaged: it is not to be
            // trusted; the journal is.
            indexed = false;
            mapped.reset();
            later.clear();
            mark = none;
            if (damaged) distrusted = gen;
            else if (locked) DeleteFileW(file::Win32Path(indexPath).c_str());
        }
        const uint64_t live = mark.live;
        if (whole && (r.kind != file::Replay::kOk || r.end < end)) {
            error = DamageText(path, r.end);
            CloseHandle(h);
            return false;
        }
        if (r.kind == file::Replay::kDamaged || r.kind == file::Replay::kReadFailed) {
            error = r.kind == file::Replay::kDamaged ? DamageText(path, r.end) : ReadFailText(path, r.error);
            CloseHandle(h);
            return false;
        }
        // A torn last append never returned success: dropping it loses nothing acknowledged. Should the
        // cut fail, the next write still lands at r.end.
        if (r.kind == file::Replay::kTorn && locked) file::TruncateAt(h, r.end);
        if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
        // The journal we leave, if a rewrite replaced it, goes when its last reader lets go.
        if (!journalPath.empty() && journalPath != path) DeleteFileW(file::Win32Path(journalPath).c_str());
        file = h;
        journalId = id;
        journalPath = path;
        fileGen = gen;
        header = hdr;
        base = std::move(mapped);
        over.swap(later);
        heads.swap(mark.heads);
        liveBytes = live;
        end = r.end;
        lastSeq = r.lastSeq;
        indexedEnd = indexed ? mark.end : format::kHeaderSize;
        indexBytes = base ? base->Bytes() : 0;
        indexOutdated = outdated;
        return true;
    }

    bool ReadShared(SharedState::State& st, std::wstring& error) {
        if (shared.Read(st)) return true;
        error = wstr::Format(L"Cannot read the knowledge base's lock file in \"%ls\" (error %lu).", folder.c_str(),
                             GetLastError());
        return false;
    }

    // Under the write lock: takes in what other processes (or Store objects) committed meanwhile.
    bool CatchUp(std::wstring& error) {
        SharedState::State st;
        if (!ReadShared(st, error)) return false;
        // A rewrite moved the journal, or a failure left us unsure of what passed: read it all again.
        if ((st.generation != 0 && st.generation != fileGen) || !broken.empty()) {
            if (!Reload(st.generation != 0 ? st.generation : fileGen, error)) {
                broken = error;
                return false;
            }
            broken.clear();
        } else {
            // The size is looked at every time: a writer that died after its append but before it moved
            // the counter left a record, or a torn tail, that nobody announced.
            uint64_t size = 0;
            if (!file::SizeOf(file, size)) {
                error = ReadFailText(journalPath, GetLastError());
                return false;
            }
            // The heads are read back only when someone else wrote: a rewrite in place moves the counter
            // or the size.
            if (size < end || ((st.counter != seen || size != end) && !HeadsStillThere())) {
                if (!Reload(fileGen, error)) {
                    broken = error;
                    return false;
                }
            } else if (size > end && ReadOn(size, true, error) != file::Replay::kOk) {
                return false;
            }
        }
        seen = st.counter;
        return true;
    }

    // Replays the journal from where we stopped to size. Under the lock a torn tail is cut and damage
    // stops all writes; without it, what follows the last whole record may be an append in progress,
    // left for the next look.
    file::Replay::Kind ReadOn(uint64_t size, bool locked, std::wstring& error) {
        file::Replay r;
        bool damaged = false;
        try {
            r = file::ReplayRecords(file, header, end, size, lastSeq,
                                    [&](bool erase, std::string_view k, std::string_view v, uint64_t at,
                                        const uint32_t* kept) {
                                        ApplyTo(base.get(), over, liveBytes, damaged, erase, k, v, at, kept);
                                    }, &heads);
        } catch (const std::bad_alloc&) {
            r.kind = file::Replay::kReadFailed;
            r.error = ERROR_NOT_ENOUGH_MEMORY;
        }
        if (damaged) IndexDamaged();
        end = r.end;
        lastSeq = r.lastSeq;
        if (r.kind == file::Replay::kReadFailed) {
            error = ReadFailText(journalPath, r.error);
        } else if (locked && r.kind == file::Replay::kDamaged) {
            error = broken = DamageText(journalPath, r.end);
        } else if (locked && r.kind == file::Replay::kTorn) {
            file::TruncateAt(file, r.end);
            r.kind = file::Replay::kOk;
        }
        return r.kind;
    }

    // For reads: catch up when a commit or a rewrite moved the shared state, without the write lock, so
    // that a reader never waits for a writer (nor for a transaction).
    void Refresh() {
        if (txn.depth > 0) return;  // the transaction holds the lock: only it commits
        SharedState::State st;
        if (!shared.Read(st) || (st.counter == seen && (st.generation == 0 || st.generation == fileGen))) return;
        std::wstring ignored;
        if (st.generation != 0 && st.generation != fileGen) {
            // Whether or not the new journal could be read, it is not read again until something moves.
            Reload(st.generation, ignored, false);
            seen = st.counter;
            return;
        }
        uint64_t size = 0;
        if (!file::SizeOf(file, size) || size < end) return;  // cut by a writer: the next look under the lock
        if (!HeadsStillThere()) {
            // Cut back and written past its old length by another client: what we read is not in it.
            if (FollowRewrite(false)) seen = st.counter;
            return;
        }
        // Only when every record up to the end was whole is there nothing left to look at.
        if (ReadOn(size, false, ignored) == file::Replay::kOk) seen = st.counter;
    }

    // Runs body under both locks, caught up with every other commit.
    bool WithWriteLock(const std::function<bool(std::wstring&)>& body, std::wstring& error) {
        std::lock_guard<std::recursive_mutex> lock(mx);
        if (!open) {
            error = kClosed;
            return false;
        }
        if (txn.depth > 0) return body(error);  // locked and caught up since Begin
        if (!LockCaughtUp(error)) return false;
        struct Release {
            SharedState& shared;
            ~Release() { shared.Unlock(); }
        } release{shared};
        return body(error);
    }

    // Takes the write lock and catches up, first opening the folder's files again when they were lost
    // or out of reach. False: the lock is not held.
    bool LockCaughtUp(std::wstring& error) {
        if ((reopen || !lost.empty()) && !Regain(error)) return false;
        if (!shared.Lock(kLockTimeoutMs, error)) {
            reopen = true;
            return false;
        }
        if (CatchUp(error)) return true;
        reopen = true;
        shared.Unlock();
        return false;
    }

    // Opens the lock file again from the folder (a drive put back leaves the old handles dead) and
    // takes the journal back only when it is the very file we had, every record we know still in its
    // place: the commits since are then read on as any other process's. Another file, one rolled back,
    // or a rewrite made while we could not follow keeps writes refused.
    bool Regain(std::wstring& error) {
        shared.Close();
        std::wstring why;
        if (!shared.Open(folder, why, false)) {
            error = lost.empty() ? why : lost;
            return false;
        }
        if (!shared.Lock(kLockTimeoutMs, error)) return false;
        SharedState::State st;
        HANDLE h = file::OpenKept(journalPath, OPEN_EXISTING);
        const DWORD openError = GetLastError();
        const bool same = h != INVALID_HANDLE_VALUE && shared.Read(st) && st.generation == fileGen && SameJournal(h);
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
        if (same) broken = kReopened;  // the catch-up reads it all again through fresh handles
        shared.Unlock();
        if (same) {
            lost.clear();
            reopen = replaced = false;
            return true;
        }
        replaced = h != INVALID_HANDLE_VALUE || (openError != ERROR_FILE_NOT_FOUND &&
                                                 openError != ERROR_PATH_NOT_FOUND && openError != ERROR_ACCESS_DENIED);
        if (replaced)
            lost = wstr::Format(L"The knowledge base journal \"%ls\" is no longer the one that was open (it was "
                                L"replaced, rolled back or rewritten meanwhile), so nothing more is written to it until "
                                L"the knowledge base is opened again as it is now.",
                                journalPath.c_str());
        error = lost.empty() ? ReadFailText(journalPath, openError) : lost;
        return false;
    }

    // Whether the file is the journal we had open: the same file and header, holding at least what we
    // read, with the record heads we last read where they were.
    bool SameJournal(HANDLE h) {
        file::Identity id;
        format::Header hdr;
        std::wstring why;
        uint64_t size = 0;
        return file::IdentityOf(h, id) && id == journalId && file::ReadHeader(h, hdr, why) &&
               std::memcmp(hdr.fileId, header.fileId, sizeof(hdr.fileId)) == 0 && file::SizeOf(h, size) &&
               size >= end && indexfile::HeadsMatch(h, indexfile::Mark{end, lastSeq, 0, fileGen, heads});
    }

    // Inside a transaction: the batch joins the pending one.
    bool AddToTransaction(const Batch& batch, std::wstring& error) {
        if (!txn.failure.empty()) {
            error = txn.failure;
            return false;
        }
        try {
            for (const auto& op : batch.Ops()) {
                if (op.erase) {
                    txn.batch.Erase(op.key);
                    txn.writes[op.key].reset();
                } else {
                    txn.batch.Put(op.key, op.value);
                    txn.writes[op.key] = op.value;
                }
            }
        } catch (const std::bad_alloc&) {
            error = txn.failure = L"Not enough memory to hold the transaction.";
            return false;
        }
        return true;
    }

    // Commits now, or into the open transaction.
    bool Write(const Batch& batch, std::wstring& error) {
        return txn.depth > 0 ? AddToTransaction(batch, error) : CommitLocked(batch, error);
    }

    // The first entry with the prefix after the cursor (from the prefix's start when there is none
    // yet): the transaction's writes over the committed state.
    // The first committed entry with the prefix after the cursor: the overlay over the saved index.
    Look NextCommitted(const std::string& prefix, const std::optional<std::string>& cursor, std::string& key,
                       Slot& slot) {
        auto within = [&](std::string_view k) { return k.compare(0, prefix.size(), prefix) == 0; };
        std::string at = cursor ? *cursor : prefix;
        bool inclusive = !cursor;
        for (;;) {
            auto it = inclusive ? over.lower_bound(at) : over.upper_bound(at);
            std::string indexKey;
            Slot indexSlot;
            bool haveIndex = false;
            if (base) {
                const auto look = base->Next(at, inclusive, indexKey, indexSlot);
                if (look == indexfile::Mapped::Look::kDamaged) return Look::kDamaged;
                haveIndex = look == indexfile::Mapped::Look::kFound && within(indexKey);
            }
            const bool haveOver = it != over.end() && within(it->first);
            if (!haveOver && !haveIndex) return Look::kAbsent;
            if (haveOver && (!haveIndex || it->first <= indexKey)) {
                if (!it->second) {  // erased, with the index's entry of the same key
                    at = it->first;
                    inclusive = false;
                    continue;
                }
                key = it->first;
                slot = *it->second;
                return Look::kFound;
            }
            key = std::move(indexKey);
            slot = std::move(indexSlot);
            return Look::kFound;
        }
    }

    bool NextEntry(const std::string& prefix, std::optional<std::string>& cursor, std::string& key,
                   std::string& value) {
        auto within = [&](const std::string& k) { return k.compare(0, prefix.size(), prefix) == 0; };
        for (;;) {
            std::string dataKey;
            Slot dataSlot;
            Look found = NextCommitted(prefix, cursor, dataKey, dataSlot);
            if (found == Look::kDamaged && RecoverFromIndex()) found = NextCommitted(prefix, cursor, dataKey, dataSlot);
            if (found == Look::kDamaged) return false;
            const bool haveData = found == Look::kFound;
            auto pt = txn.writes.end();
            if (txn.depth > 0) {
                pt = cursor ? txn.writes.upper_bound(*cursor) : txn.writes.lower_bound(prefix);
                if (pt != txn.writes.end() && !within(pt->first)) pt = txn.writes.end();
            }
            const bool havePending = pt != txn.writes.end();
            if (!haveData && !havePending) return false;
            if (havePending && (!haveData || pt->first <= dataKey)) {
                cursor = pt->first;
                if (!pt->second) continue;  // erased by the transaction
                key = pt->first;
                value = *pt->second;
                return true;
            }
            cursor = key = dataKey;
            if (ValueOf(dataSlot, value)) return true;
            const Read read = ReadValue(key, value);
            if (read == Read::kValue) return true;
            if (read == Read::kUnreadable) Unreadable(key);
            value.clear();
        }
    }

    static std::wstring KeptText(std::string_view key) {
        return wstr::Format(L"The value of \"%ls\" in the knowledge base is damaged (its bytes do not match "
                            L"what was committed); it is kept as it is.",
                            wstr::FromUtf8(std::string(key)).c_str());
    }

    // A value that could not be read back answers as missing; the journal is read again in full
    // before the next write, as after any failure that leaves us unsure of what it holds.
    std::wstring Unreadable(const std::string& key) {
        const std::wstring why = wstr::Format(L"Cannot read the value of \"%ls\" from the knowledge base journal "
                                              L"\"%ls\" (error %lu).",
                                              wstr::FromUtf8(key).c_str(), journalPath.c_str(), GetLastError());
        if (broken.empty()) broken = why;
        return why;
    }

    // Under the lock: whether the folder's journal is still the file we write to. A journal deleted,
    // moved or replaced behind our back would take commits that nobody ever reads.
    bool JournalStillOurs(std::wstring& error) {
        if (lost.empty()) {
            file::Identity now;
            if (file::IdentityAt(journalPath, now) && now == journalId) return true;
            lost = wstr::Format(L"The knowledge base journal \"%ls\" was deleted, moved or replaced while the "
                                L"knowledge base was open, or its folder cannot be reached, so nothing is written "
                                L"to it until it is back as it was.",
                                journalPath.c_str());
        }
        error = lost;
        return false;
    }

    // Under both locks, caught up.
    bool CommitLocked(const Batch& batch, std::wstring& error) {
        if (!broken.empty()) {
            error = broken;
            return false;
        }
        if (!JournalStillOurs(error)) return false;
        if (batch.Empty()) return true;
        std::string record;
        try {
            record = format::EncodeRecord(header, lastSeq + 1, batch);
        } catch (const std::bad_alloc&) {
            error = L"Not enough memory to commit to the knowledge base.";
            return false;
        }
        if (!file::WriteAt(file, end, record.data(), record.size()) || !FlushFileBuffers(file)) {
            const DWORD e = GetLastError();
            file::TruncateAt(file, end);
            error = wstr::Format(L"Cannot write the knowledge base journal \"%ls\" (error %lu).",
                                 journalPath.c_str(), e);
            return false;
        }
        const uint64_t payloadAt = end + format::kRecordHeaderSize;
        format::KeepHead(heads, end, record.data());
        end += record.size();
        lastSeq += 1;
        try {
            const std::string_view payload = std::string_view(record).substr(format::kRecordHeaderSize);
            bool damaged = false;
            format::ForEachOp(payload, [&](bool erase, std::string_view k, std::string_view v, const uint32_t*) {
                ApplyTo(base.get(), over, liveBytes, damaged, erase, k, v,
                        payloadAt + static_cast<uint64_t>(v.data() - payload.data()), nullptr);
            });
            if (damaged) IndexDamaged();
        } catch (const std::bad_alloc&) {
            // The journal holds the commit; the next call reads it all back in.
            broken = L"Not enough memory to hold the knowledge base.";
        }
        shared.SetCounter(++seen);
        // Rewriting once the dead records outweigh the live ones keeps its cost proportional to what
        // the commits wrote. A rewrite that fails waits for as much growth again, so that commits do
        // not each pay for a whole copy.
        if (end > kCompactMinBytes && end > 2 * (liveBytes + format::kHeaderSize) && end >= compactRetryAt) {
            std::wstring ignored;  // the journal stays valid whether or not the rewrite works
            if (!CompactLocked(ignored)) compactRetryAt = end + std::max<uint64_t>(liveBytes, kCompactMinBytes);
        }
        if (end - indexedEnd >= std::max(kIndexEvery, indexBytes)) SaveIndex();
        return true;
    }

    // Under both locks, caught up. A failure costs only the next open's time.
    void SaveIndex() {
        if (!broken.empty() || !lost.empty()) return;
        bool damaged = false;
        const std::wstring path = folder + IndexName(fileGen);
        if (!WriteIndex(path, header, indexfile::Mark{end, lastSeq, liveBytes, fileGen, heads},
                        [&](const indexfile::EntryVisitor& visit) {
                            damaged = !ForEachEntry(visit);
                            return !damaged;
                        },
                        file, end)) {
            if (damaged) IndexDamaged();
            return;
        }
        indexedEnd = end;
    }

    // Writes an index of the entries aside, maps it and moves it into place: the store searches it
    // from now on in place of the old index and the overlay. The old one is let go before the move, so
    // that it is no longer mapped here when it is replaced.
    bool WriteIndex(const std::wstring& path, const format::Header& hdr, const indexfile::Mark& mark,
                    const indexfile::EntrySource& entries, HANDLE journal, uint64_t journalSize) {
        const std::wstring tmp = path + kNewSuffix;
        uint64_t bytes = 0;
        if (!indexfile::Write(tmp, hdr, mark, entries, bytes)) return false;
        std::unique_ptr<indexfile::Mapped> fresh;
        indexfile::Mark got;
        if (indexfile::Open(tmp, hdr, mark.gen, journal, journalSize, fresh, got) != indexfile::Verdict::kUsable) {
            DeleteFileW(file::Win32Path(tmp).c_str());
            return false;
        }
        if (mark.gen == fileGen) {
            base = std::move(fresh);
            over.clear();
            indexBytes = bytes;
        }
        fresh.reset();
        if (!MoveFileExW(file::Win32Path(tmp).c_str(), file::Win32Path(path).c_str(), MOVEFILE_REPLACE_EXISTING)) {
            DeleteFileW(file::Win32Path(tmp).c_str());  // still searched here until the next index
            return false;
        }
        return true;
    }

    // Where a rewrite put a value, as the new journal holds it.
    struct Placed {
        uint64_t at = 0, size = 0;
        bool kept = false;
    };
    enum class Snapshot { kWritten, kWriteFailed, kReadFailed, kIndexDamaged, kIndexDisagrees };
    // Writes every live entry to a new journal; places: where each value is in it, in key order. A value
    // whose bytes fail their check is carried over as it is (kept: its key). kIndexDisagrees: a value the
    // saved index placed fails, and the journal may hold it sound.
    Snapshot WriteSnapshot(HANDLE h, format::Header& hdr, uint64_t& off, uint64_t& seq,
                           std::vector<Placed>& places, std::vector<format::HeadMark>& newHeads,
                           std::vector<std::string>& kept, bool indexChecked) {
        kept.clear();
        std::string head = format::EncodeHeader(hdr);
        if (!file::WriteAt(h, 0, head.data(), head.size())) return Snapshot::kWriteFailed;
        off = head.size();
        seq = hdr.baseSeq;
        places.clear();
        places.reserve(static_cast<size_t>((base ? base->Count() : 0) + over.size()));
        Batch chunk;
        std::vector<format::Kept> chunkKept;
        size_t bytes = 0;
        auto flush = [&]() {
            const std::string rec = format::EncodeRecord(hdr, ++seq, chunk, chunkKept);
            if (!file::WriteAt(h, off, rec.data(), rec.size())) return false;
            format::KeepHead(newHeads, off, rec.data());
            const std::string_view payload = std::string_view(rec).substr(format::kRecordHeaderSize);
            const uint64_t payloadAt = off + format::kRecordHeaderSize;
            format::ForEachOp(payload, [&](bool, std::string_view, std::string_view v, const uint32_t* kept) {
                places.push_back(Placed{payloadAt + static_cast<uint64_t>(v.data() - payload.data()), v.size(),
                                        kept != nullptr});
            });
            off += rec.size();
            chunk.Clear();
            chunkKept.clear();
            bytes = 0;
            return true;
        };
        std::string value;
        Snapshot failed = Snapshot::kWritten;
        bool fromIndex = false;
        if (!ForEachEntry([&](std::string_view k, const Slot& slot) {
                bool changed = false;
                if (!ValueOf(slot, value, &changed)) {
                    if (!slot.kept && !changed) {
                        failed = Snapshot::kReadFailed;
                        return false;
                    }
                    if (fromIndex && !slot.kept && !indexChecked) {
                        failed = Snapshot::kIndexDisagrees;
                        return false;
                    }
                    if (!BytesOf(slot, value)) value.clear();  // what is left of it, at least its key
                    chunkKept.push_back(format::Kept{chunk.Size(), slot.crc});
                    kept.emplace_back(k);
                }
                bytes += k.size() + value.size();
                chunk.Put(std::string(k), std::move(value));
                if (bytes < kCompactRecordBytes || flush()) return true;
                failed = Snapshot::kWriteFailed;
                return false;
            }, &fromIndex)) {
            IndexDamaged();
            return Snapshot::kIndexDamaged;
        }
        if (failed != Snapshot::kWritten) return failed;
        // A second pass over the same file leaves nothing of the first after its end.
        if ((!chunk.Empty() && !flush()) || !file::TruncateAt(h, off)) return Snapshot::kWriteFailed;
        if (!kept.empty()) {
            // Told in its version: a reader that does not know kept values must not take them for a torn tail.
            hdr.version = format::kVersionKept;
            head = format::EncodeHeader(hdr);
            if (!file::WriteAt(h, 0, head.data(), head.size())) return Snapshot::kWriteFailed;
        }
        return FlushFileBuffers(h) ? Snapshot::kWritten : Snapshot::kWriteFailed;
    }

    // Under both locks, caught up: writes the live entries to a new file, then swaps it in. Other
    // processes see the generation move and read the new file from the start.
    bool CompactLocked(std::wstring& error) {
        if (!JournalStillOurs(error)) return false;
        const std::wstring next = folder + JournalName(fileGen + 1);
        const std::wstring tmp = next + kNewSuffix;
        HANDLE h = file::OpenShared(tmp, CREATE_ALWAYS);
        if (h == INVALID_HANDLE_VALUE) {
            error = wstr::Format(L"Cannot create \"%ls\" (error %lu).", tmp.c_str(), GetLastError());
            return false;
        }
        format::Header hdr = header;
        hdr.baseSeq = lastSeq;
        hdr.version = format::kVersion;
        uint64_t off = 0, seq = 0;
        std::vector<Placed> places;
        std::vector<format::HeadMark> newHeads;
        std::vector<std::string> kept;
        bool ok = RandomBytes(hdr.fileId, sizeof(hdr.fileId));
        Snapshot written = Snapshot::kWriteFailed;
        DWORD e = ERROR_SUCCESS;
        try {
            for (bool indexChecked = false; ok; indexChecked = true) {
                newHeads.clear();
                written = WriteSnapshot(h, hdr, off, seq, places, newHeads, kept, indexChecked);
                e = GetLastError();
                // A value the index placed that fails is read from the journal alone, when it is sound;
                // otherwise it is carried over as it is, as any damaged value.
                if (written != Snapshot::kIndexDisagrees || indexChecked) break;
                if (TrustJournal(true)) {
                    hdr.baseSeq = lastSeq;
                    hdr.version = format::kVersion;
                }
            }
        } catch (const std::bad_alloc&) {
            written = Snapshot::kWriteFailed;
            e = ERROR_NOT_ENOUGH_MEMORY;
        }
        if (ok && written != Snapshot::kWritten) {
            error = written == Snapshot::kIndexDamaged ? std::wstring(kIndexDamaged)
                    : written == Snapshot::kReadFailed ? ReadFailText(journalPath, e)
                                                       : wstr::Format(L"Cannot write \"%ls\" (error %lu).", tmp.c_str(), e);
            CloseHandle(h);
            DeleteFileW(file::Win32Path(tmp).c_str());
            return false;
        }
        // Only a complete, flushed file gets the journal's name, and it becomes the journal when the lock
        // file records its generation: a rewrite cut short leaves the old journal in charge.
        ok = ok && MoveFileExW(file::Win32Path(tmp).c_str(), file::Win32Path(next).c_str(), MOVEFILE_WRITE_THROUGH);
        const bool moved = ok;
        // Held from now on as every journal is: not to be deleted or renamed while open.
        HANDLE keptFile = ok ? file::OpenKept(next, OPEN_EXISTING) : INVALID_HANDLE_VALUE;
        file::Identity id;
        ok = ok && keptFile != INVALID_HANDLE_VALUE && file::IdentityOf(keptFile, id);
        ok = ok && shared.SetGeneration(fileGen + 1, seen + 1);
        if (!ok) {
            if (keptFile != INVALID_HANDLE_VALUE) CloseHandle(keptFile);
            error = wstr::Format(L"Cannot rewrite the knowledge base journal \"%ls\" (error %lu).",
                                 next.c_str(), GetLastError());
            CloseHandle(h);
            DeleteFileW(file::Win32Path(moved ? next : tmp).c_str());
            return false;
        }
        // Others still reading the old journal see the generation move and follow; the last of them to
        // let go of it deletes it.
        ++seen;
        CloseHandle(h);
        // The new journal's index, from the entries as they are with their places in it; then the new
        // journal is opened as any open does (through that index, when it could be written).
        size_t i = 0;
        WriteIndex(folder + IndexName(fileGen + 1), hdr, indexfile::Mark{off, seq, liveBytes, fileGen + 1, newHeads},
                   [&](const indexfile::EntryVisitor& visit) {
                       return ForEachEntry([&](std::string_view k, const Slot& slot) {
                           Slot placed = slot;
                           if (places[i].kept) {
                               placed.held = false;
                               placed.kept = true;
                               placed.size = places[i].size;
                           }
                           if (!placed.held) placed.at = places[i].at;
                           ++i;
                           return visit(k, placed);
                       });
                   },
                   keptFile, off);
        const uint64_t oldGen = fileGen;
        std::wstring why;
        const bool reloaded = Reload(fileGen + 1, why);  // deletes the old journal, unless others hold it
        CloseHandle(keptFile);
        TellDamaged(kept);
        if (!reloaded) {
            error = broken = why;
            return false;
        }
        DeleteFileW(file::Win32Path(folder + IndexName(oldGen)).c_str());
        return true;
    }

    // Nobody listening yet (a rewrite inside the open): the next rewrite tells.
    void TellDamaged(const std::vector<std::string>& keys) {
        if (!damageListener) return;
        for (const auto& key : keys) {
            if (!toldDamaged.insert(key).second) continue;
            try {
                damageListener(key, KeptText(key));
            } catch (...) {
                // A listener's failure is its own: the rewrite is done.
            }
        }
    }

    bool CreateJournal(const std::wstring& password, std::wstring& error) {
        format::Header hdr;
        if (!RandomBytes(hdr.fileId, sizeof(hdr.fileId))) {
            error = L"Cannot make an identifier for the knowledge base journal.";
            return false;
        }
        if (!password.empty() && !MakeVerifier(password, hdr, error)) return false;
        // Written aside and moved into place: a crash never leaves a half-written header.
        journalPath = folder + JournalName(1);
        const std::wstring tmp = journalPath + kNewSuffix;
        HANDLE h = file::OpenShared(tmp, CREATE_ALWAYS);
        if (h == INVALID_HANDLE_VALUE) {
            error = wstr::Format(L"Cannot create the knowledge base journal \"%ls\" (error %lu).", tmp.c_str(),
                                 GetLastError());
            return false;
        }
        const std::string head = format::EncodeHeader(hdr);
        bool ok = file::WriteAt(h, 0, head.data(), head.size()) && FlushFileBuffers(h);
        CloseHandle(h);
        ok = ok && MoveFileExW(file::Win32Path(tmp).c_str(), file::Win32Path(journalPath).c_str(),
                               MOVEFILE_WRITE_THROUGH);
        if (!ok) {
            error = wstr::Format(L"Cannot create the knowledge base journal \"%ls\" (error %lu).",
                                 journalPath.c_str(), GetLastError());
            DeleteFileW(file::Win32Path(tmp).c_str());
            return false;
        }
        return true;
    }

    bool CheckPassword(const std::wstring& password, std::wstring& error) {
        if (password.empty()) return true;  // the product's other programs are given only the path
        HANDLE h = file::OpenShared(journalPath, OPEN_EXISTING);
        if (h == INVALID_HANDLE_VALUE) {
            const DWORD e = GetLastError();
            error = e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND
                        ? MissingText(journalPath)
                        : wstr::Format(L"Cannot open the knowledge base journal \"%ls\" (error %lu).",
                                       journalPath.c_str(), e);
            return false;
        }
        format::Header hdr;
        std::wstring why;
        const bool read = file::ReadHeader(h, hdr, why);
        CloseHandle(h);
        if (!read) {
            error = wstr::Format(L"The knowledge base journal \"%ls\" cannot be used: %ls.", journalPath.c_str(),
                                 why.c_str());
            return false;
        }
        if (!(hdr.flags & format::kFlagVerifier)) return true;
        bool match = false;
        if (!CheckVerifier(password, hdr, match, error)) return false;
        if (!match) {
            error = L"The password does not open this knowledge base.";
            return false;
        }
        return true;
    }

    // Opens the folder's knowledge base into this (closed, fresh) state.
    bool OpenFolder(const std::wstring& given, bool create, std::wstring& error) {
        if (!PrepareFolder(given, folder, error, create)) return false;
        if (!shared.Open(folder, error) || !shared.Lock(kLockTimeoutMs, error)) return false;
        SharedState::State st;
        const bool ok = OpenLocked(password, error) && ReadShared(st, error);
        if (ok) {
            seen = st.counter;
            open = true;
        }
        shared.Unlock();
        return ok;
    }

    // Closed, and back to the state before any open.
    void Reset() {
        open = false;  // nothing is saved on the way out: the journal is not ours any more
        CloseAll();
        journalPath.clear();
        fileGen = end = lastSeq = seen = liveBytes = indexedEnd = indexBytes = compactRetryAt = distrusted = 0;
        header = format::Header();
        journalId = file::Identity();
        lost.clear();
        broken.clear();
        reopen = replaced = indexOutdated = false;
        heads.clear();
        toldDamaged.clear();
        journalAloneFailed = {0, 0};
    }

    bool OpenLocked(const std::wstring& password, std::wstring& error) {
        SharedState::State st;
        if (!ReadShared(st, error)) return false;
        uint64_t gen = st.generation;
        if (gen == 0) {
            // Nothing recorded: a new knowledge base, or one whose lock file was lost while it was
            // closed; its newest journal is the one.
            std::vector<uint64_t> gens;
            if (!ListJournals(folder, gens, error)) return false;
            if (gens.empty() && !CreateJournal(password, error)) return false;
            gen = gens.empty() ? 1 : gens.front();
            journalPath = folder + JournalName(gen);
            if (!gens.empty() && !CheckPassword(password, error)) return false;
            if (!shared.SetGeneration(gen, st.counter + 1)) {
                error = wstr::Format(L"Cannot write the knowledge base's lock file in \"%ls\" (error %lu).",
                                     folder.c_str(), GetLastError());
                return false;
            }
        } else {
            journalPath = folder + JournalName(gen);
            if (!CheckPassword(password, error)) return false;
        }
        if (!Reload(gen, error)) return false;
        // A journal of the earlier format takes no appends: it is rewritten in this one first.
        if (header.version == format::kVersionOneRecords && !CompactLocked(error)) return false;
        // An index of an earlier format is passed over once: this open writes the new one.
        if (indexOutdated) SaveIndex();
        RemoveLeftovers();
        return true;
    }

    // Under the lock: journals of other generations (older ones whose rewrite was not finished
    // cleaning up, newer ones of a rewrite cut short before the lock file recorded it), and unfinished
    // rewrites. Nobody can be writing them now.
    void RemoveLeftovers() {
        std::vector<uint64_t> gens;
        std::wstring ignored;
        if (!ListJournals(folder, gens, ignored)) return;
        DeleteFileW(file::Win32Path(folder + JournalName(fileGen + 1) + kNewSuffix).c_str());
        // Indexes are written aside under the lock too: one left there was cut short.
        DeleteFileW(file::Win32Path(folder + IndexName(fileGen) + kNewSuffix).c_str());
        for (uint64_t g : gens) {
            if (g != fileGen) DeleteFileW(file::Win32Path(folder + JournalName(g)).c_str());
            if (g != fileGen) DeleteFileW(file::Win32Path(folder + IndexName(g)).c_str());
            DeleteFileW(file::Win32Path(folder + JournalName(g + 1) + kNewSuffix).c_str());
        }
    }
};

void Store::Batch::Put(std::string key, std::string value) {
    m_ops.push_back(Op{false, std::move(key), std::move(value)});
}

void Store::Batch::Erase(std::string key) { m_ops.push_back(Op{true, std::move(key), std::string()}); }

Store::Store(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
Store::~Store() = default;

std::unique_ptr<Store> Store::Open(const std::wstring& folder, const std::wstring& password, std::wstring& error) {
    auto impl = std::make_unique<Impl>();
    impl->password = password;
    if (!impl->OpenFolder(folder, true, error)) return nullptr;
    return std::unique_ptr<Store>(new Store(std::move(impl)));
}

bool Store::Replaced() {
    std::lock_guard<std::recursive_mutex> lock(m_impl->mx);
    return m_impl->open && m_impl->replaced;
}

bool Store::Reopen(std::wstring& error) {
    Impl& s = *m_impl;
    std::lock_guard<std::recursive_mutex> lock(s.mx);
    if (!s.open || !s.replaced || s.txn.depth > 0) {
        error = !s.open ? kClosed : s.txn.depth > 0 ? L"A transaction is open." : L"Nothing to open again.";
        return false;
    }
    // Tried aside first: should the folder not open now, this store goes on as it was.
    {
        Impl trial;
        trial.password = s.password;
        if (!trial.OpenFolder(s.folder, false, error)) return false;
    }
    const std::wstring folder = s.folder;
    s.Reset();
    return s.OpenFolder(folder, false, error);
}

bool Store::Begin(std::wstring& error) {
    Impl& s = *m_impl;
    std::lock_guard<std::recursive_mutex> lock(s.mx);
    if (!s.open) {
        error = kClosed;
        return false;
    }
    if (s.txn.depth > 0) {
        ++s.txn.depth;
        return true;
    }
    if (!s.LockCaughtUp(error)) return false;
    s.txn.Reset();
    s.txn.depth = 1;
    return true;
}

bool Store::End(std::wstring& error, bool* abandoned) {
    Impl& s = *m_impl;
    std::lock_guard<std::recursive_mutex> lock(s.mx);
    if (!s.open) {
        error = kClosed;
        return false;
    }
    if (s.txn.depth == 0) {
        error = kNoTransaction;
        return false;
    }
    if (abandoned) *abandoned = !s.txn.failure.empty();
    if (--s.txn.depth > 0) {
        if (s.txn.failure.empty()) return true;
        error = s.txn.failure;
        return false;
    }
    bool ok = false;
    if (!s.txn.failure.empty()) error = s.txn.failure;
    else ok = s.CommitLocked(s.txn.batch, error);
    std::vector<std::function<void()>> after = std::move(s.txn.after);
    s.txn.Reset();
    s.shared.Unlock();
    if (ok)
        for (auto& fn : after) fn();
    return ok;
}

bool Store::Cancel() {
    Impl& s = *m_impl;
    std::lock_guard<std::recursive_mutex> lock(s.mx);
    if (s.txn.depth == 0) return false;
    if (s.txn.failure.empty()) s.txn.failure = kCancelled;
    if (--s.txn.depth == 0) {
        s.txn.Reset();
        s.shared.Unlock();
    }
    return true;
}

void Store::Fail(const std::wstring& why) {
    std::lock_guard<std::recursive_mutex> lock(m_impl->mx);
    if (m_impl->txn.depth > 0 && m_impl->txn.failure.empty()) m_impl->txn.failure = why.empty() ? kCancelled : why;
}

bool Store::InTransaction() {
    std::lock_guard<std::recursive_mutex> lock(m_impl->mx);
    return m_impl->txn.depth > 0;
}

void Store::AfterCommit(std::function<void()> fn) {
    {
        std::lock_guard<std::recursive_mutex> lock(m_impl->mx);
        if (m_impl->txn.depth > 0) {
            m_impl->txn.after.push_back(std::move(fn));
            return;
        }
    }
    fn();
}

bool Store::Get(const std::string& key, std::string& value) {
    std::wstring ignored;
    return Fetch(key, value, ignored) == Found::kYes;
}

Found Store::Fetch(const std::string& key, std::string& value, std::wstring& error) {
    std::lock_guard<std::recursive_mutex> lock(m_impl->mx);
    if (!m_impl->open) {
        error = kClosed;
        value.clear();
        return Found::kUnreadable;
    }
    m_impl->Refresh();
    return View(*this).Fetch(key, value, error);
}

void Store::Scan(const std::string& prefix, const Visitor& visit) {
    {
        std::lock_guard<std::recursive_mutex> lock(m_impl->mx);
        if (!m_impl->open) return;
        m_impl->Refresh();
    }
    View(*this).Scan(prefix, visit);
}

bool View::Get(const std::string& key, std::string& value) const {
    std::wstring ignored;
    return Fetch(key, value, ignored) == Found::kYes;
}

Found View::Fetch(const std::string& key, std::string& value, std::wstring& error) const {
    Store::Impl& s = *m_store.m_impl;
    std::lock_guard<std::recursive_mutex> lock(s.mx);
    if (!s.open) {
        error = kClosed;
        value.clear();
        return Found::kUnreadable;
    }
    if (s.txn.depth > 0) {
        auto pt = s.txn.writes.find(key);
        if (pt != s.txn.writes.end()) {
            if (!pt->second) return Found::kNo;
            value = *pt->second;
            return Found::kYes;
        }
    }
    switch (s.ReadValue(key, value)) {
        case Store::Impl::Read::kValue: return Found::kYes;
        case Store::Impl::Read::kAbsent: return Found::kNo;
        case Store::Impl::Read::kDamaged: error = kIndexDamaged; break;
        case Store::Impl::Read::kKept: error = Store::Impl::KeptText(key); break;
        default: error = s.Unreadable(key); break;
    }
    value.clear();
    return Found::kUnreadable;
}

uint64_t View::CommitNumber() const {
    Store::Impl& s = *m_store.m_impl;
    std::lock_guard<std::recursive_mutex> lock(s.mx);
    return s.lastSeq + 1;
}

// One entry at a time, each found afresh after the last key: the visitor may change the store.
void View::Scan(const std::string& prefix, const Visitor& visit) const {
    Store::Impl& s = *m_store.m_impl;
    std::optional<std::string> cursor;
    for (;;) {
        std::string key, value;
        {
            std::lock_guard<std::recursive_mutex> lock(s.mx);
            if (!s.open || !s.NextEntry(prefix, cursor, key, value)) return;
        }
        if (!visit(key, value)) return;
    }
}

bool Store::Commit(const Batch& batch, std::wstring& error) {
    return m_impl->WithWriteLock([&](std::wstring& err) { return m_impl->Write(batch, err); }, error);
}

bool Store::Update(const std::function<bool(View& view, Batch& batch)>& fn, std::wstring& error) {
    Impl& s = *m_impl;
    return s.WithWriteLock([&](std::wstring& err) {
        View view(*this);
        Batch batch;
        const bool go = fn(view, batch);
        if (!s.open) {
            err = kClosed;
            return false;
        }
        if (!go) {
            err.clear();
            return false;
        }
        return s.Write(batch, err);
    }, error);
}

uint64_t Store::CommitCounter() {
    std::lock_guard<std::recursive_mutex> lock(m_impl->mx);
    if (!m_impl->open) return 0;
    SharedState::State st;
    m_impl->shared.Read(st);
    return st.counter + 1;  // never 0 while open
}

void Store::Close() {
    std::lock_guard<std::recursive_mutex> lock(m_impl->mx);
    m_impl->CloseAll();
}

bool Store::IsOpen() const {
    std::lock_guard<std::recursive_mutex> lock(m_impl->mx);
    return m_impl->open;
}

std::wstring Store::Folder() const {
    std::lock_guard<std::recursive_mutex> lock(m_impl->mx);
    return m_impl->folder;
}

void Store::SetDamageListener(std::function<void(const std::string& key, const std::wstring& why)> listener) {
    std::lock_guard<std::recursive_mutex> lock(m_impl->mx);
    m_impl->damageListener = std::move(listener);
}

bool Store::Compact(std::wstring& error) {
    return m_impl->WithWriteLock([&](std::wstring& err) {
        if (m_impl->txn.depth > 0) return true;  // the transaction's End may rewrite
        return m_impl->CompactLocked(err);
    }, error);
}

}  // namespace kb
