// The knowledge base store's readers of its own files, fed mutated copies of real ones: the journal
// (torn, bit-flipped, lengths pointing past the end) and the saved index, which is mapped and searched
// in place (places and lengths pointing outside it, blocks out of order). A mutated index is refused
// or found damaged, never taken for other entries.
#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "product/MorvekCore/store/KbFile.h"
#include "product/MorvekCore/store/KbIndexFile.h"
#include "product/MorvekCore/store/KbStore.h"
#include "tests/fuzz/fuzz.h"

namespace fuzz {

namespace {

using Contents = std::map<std::string, std::string>;

std::wstring Scratch() {
    static const std::wstring folder = [] {
        wchar_t temp[MAX_PATH] = {};
        ::GetTempPathW(MAX_PATH, temp);
        return std::wstring(temp) + L"qov_fuzz_store_" + std::to_wstring(::GetCurrentProcessId()) + L"\\";
    }();
    return folder;
}

void Empty(const std::wstring& folder) {
    WIN32_FIND_DATAW fd{};
    HANDLE h = ::FindFirstFileW((folder + L"*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return;
    do {
        if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) ::DeleteFileW((folder + fd.cFileName).c_str());
    } while (::FindNextFileW(h, &fd));
    ::FindClose(h);
}

bool WriteAll(const std::wstring& path, const std::string& bytes) {
    HANDLE h = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD put = 0;
    const bool ok = bytes.empty() || (::WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr) &&
                                      put == bytes.size());
    ::CloseHandle(h);
    return ok;
}

std::string ReadAll(const std::wstring& path) {
    std::string out;
    HANDLE h = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return out;
    char buf[65536];
    DWORD got = 0;
    while (::ReadFile(h, buf, sizeof(buf), &got, nullptr) && got > 0) out.append(buf, got);
    ::CloseHandle(h);
    return out;
}

// Everything an open store holds; false when a scan and a look-up of the same key disagree.
bool ContentsOf(kb::Store& store, Contents& out) {
    bool consistent = true;
    store.Scan("", [&](const std::string& k, const std::string& v) {
        std::string again;
        if (!out.empty() && !(out.rbegin()->first < k)) consistent = false;
        if (!store.Get(k, again) || again != v) consistent = false;
        out[k] = v;
        return true;
    });
    return consistent;
}

// A real knowledge base: values held in the index and values placed in the journal, erased keys, and
// records written after the index was saved.
struct Real {
    std::string journal, index;
    Contents contents;
    std::map<std::string, kb::Slot> entries;  // of the index, as it was saved
};

const Real& RealFiles() {
    static const Real real = [] {
        Real r;
        const std::wstring folder = Scratch();
        ::CreateDirectoryW(folder.c_str(), nullptr);
        Empty(folder);
        std::wstring error;
        {
            auto store = kb::Store::Open(folder, L"", error);
            if (!store) return r;
            for (int i = 0; i < 120; ++i) {
                kb::Store::Batch b;
                b.Put("k/" + std::to_string(i), std::string(static_cast<size_t>(i % 4 == 0 ? 900 : 20 + i), 'a' + i % 26));
                if (i % 9 == 0 && i > 0) b.Erase("k/" + std::to_string(i - 5));
                store->Commit(b, error);
            }
            store->Compact(error);  // the index is saved with the rewritten journal
            for (int i = 0; i < 10; ++i) {
                kb::Store::Batch b;
                b.Put("late/" + std::to_string(i), std::string(700, 'z'));
                b.Erase("k/" + std::to_string(i * 3));
                store->Commit(b, error);
            }
            r.journal = ReadAll(folder + L"store-2.kbj");
            r.index = ReadAll(folder + L"store-2.kbx");
        }
        auto store = kb::Store::Open(folder, L"", error);
        if (store) ContentsOf(*store, r.contents);
        store.reset();
        HANDLE journal = ::CreateFileW((folder + L"store-2.kbj").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        kb::format::Header header;
        std::wstring why;
        std::unique_ptr<kb::indexfile::Mapped> mapped;
        kb::indexfile::Mark mark;
        if (kb::file::ReadHeader(journal, header, why) &&
            kb::indexfile::Open(folder + L"store-2.kbx", header, 2, journal, r.journal.size(), mapped, mark) ==
                kb::indexfile::Verdict::kUsable)
            mapped->ForEach([&](std::string_view k, const kb::Slot& slot) {
                r.entries.emplace(k, slot);
                return true;
            });
        mapped.reset();
        ::CloseHandle(journal);
        Empty(folder);
        return r;
    }();
    return real;
}

// The bytes as a file of the scratch folder, opened for reading.
HANDLE AsFile(const wchar_t* name, const std::string& bytes) {
    const std::wstring path = Scratch() + name;
    if (!WriteAll(path, bytes)) Fail("cannot write a scratch file");
    return ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The journal's reader: its header, then every record replayed, whatever the bytes claim.
void RunJournalTarget(const Input& in) {
    HANDLE h = AsFile(L"journal.kbj", in.bytes);
    if (h == INVALID_HANDLE_VALUE) Fail("cannot open a scratch file");
    kb::format::Header header;
    std::wstring why;
    uint64_t size = 0;
    if (kb::file::ReadHeader(h, header, why) && kb::file::SizeOf(h, size)) {
        const kb::file::Replay r = kb::file::ReplayRecords(
            h, header, kb::format::kHeaderSize, size, header.baseSeq,
            [&](bool, std::string_view, std::string_view value, uint64_t at) {
                if (at > size || value.size() > size - at) Fail("a value placed outside the journal");
            });
        if (r.end > size || r.end < kb::format::kHeaderSize) Fail("replay ended outside the journal");
    }
    ::CloseHandle(h);
}

// The saved index, mapped and searched in place beside the sound journal it was made for: it is
// refused, or says it is damaged, or gives exactly the entries it was saved with.
void RunIndexTarget(const Input& in) {
    const Real& real = RealFiles();
    static HANDLE journal = AsFile(L"store-2.kbj", real.journal);
    static const kb::format::Header header = [] {
        kb::format::Header h;
        std::wstring why;
        if (!kb::file::ReadHeader(journal, h, why)) Fail("the real journal has no header");
        return h;
    }();
    std::unique_ptr<kb::indexfile::Mapped> mapped;
    kb::indexfile::Mark mark;
    const std::wstring path = Scratch() + L"store-2.kbx";
    if (!WriteAll(path, in.bytes)) Fail("cannot write a scratch file");
    if (kb::indexfile::Open(path, header, 2, journal, real.journal.size(), mapped, mark) !=
        kb::indexfile::Verdict::kUsable)
        return;
    using Look = kb::indexfile::Mapped::Look;
    for (const auto& [key, want] : real.entries) {
        kb::Slot slot;
        const Look look = mapped->Find(key, slot);
        if (look == Look::kDamaged) return;
        if (look != Look::kFound || slot.held != want.held || slot.size != want.size || slot.at != want.at ||
            slot.value != want.value)
            Fail("a damaged index answered with a wrong entry");
        std::string next;
        if (mapped->Next(key, true, next, slot) == Look::kFound && next != key) Fail("a search missed its key");
    }
    size_t seen = 0;
    if (mapped->ForEach([&](std::string_view, const kb::Slot&) {
            ++seen;
            return true;
        }) &&
        seen != real.entries.size())
        Fail("a damaged index walked to other entries");
}

const std::vector<std::string> kJournalTokens = {
    "MKBJ", "MKBJRNL1", std::string("\xff\xff\xff\xff\xff\xff\xff\x7f", 8), std::string(8, '\0'),
    std::string("\x01\x05k/100\x03" "abc", 11), std::string("\x02\x03k/1", 5)};
const std::vector<std::string> kIndexTokens = {
    "MKBINDX4", std::string("\xff\xff\xff\xff\xff\xff\xff\x7f", 8), std::string(8, '\0'),
    std::string("\x10\0\0\0\0\0\0\0", 8), std::string("\x00\x08\0\0", 4), std::string("\x01\xff\xff\xff\x0f", 5)};

}  // namespace

void AddStoreTargets(std::vector<Target>& targets) {
    const Real& real = RealFiles();
    if (real.journal.empty() || real.index.empty() || real.contents.empty() || real.entries.empty())
        Fail("no real store files to start from");
    targets.push_back({"store journal", {real.journal}, kJournalTokens, RunJournalTarget});
    targets.push_back({"store index", {real.index}, kIndexTokens, RunIndexTarget});
}

}  // namespace fuzz
