// The index of a journal, saved beside it: every key in byte order with its value held or its place in
// the journal, as of one record boundary. Opening maps it and searches it in place, so an open costs
// the same whatever the knowledge base holds; only the records after that boundary are replayed. It is
// a copy: whatever is wrong with it (missing, damaged, of another journal, stale), the journal is read.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "product/MorvekCore/store/KbFormat.h"

namespace kb {

// A value as the store's index knows it: held, or by its place in the current journal and a checksum
// of its bytes, which tells a read at that place whether it still finds what was committed.
struct Slot {
    std::string value;  // when held
    uint64_t at = 0;    // when not held
    uint64_t size = 0;
    uint32_t crc = 0;   // when not held
    bool held = true;
    bool kept = false;  // carried over damaged by a rewrite: its bytes fail crc, and it reads as damaged
};

namespace indexfile {

struct Mark {
    uint64_t end = 0;      // the journal's records up to here are in the index
    uint64_t lastSeq = 0;  // the number of the last of them
    uint64_t live = 0;     // the store's count of live bytes
    uint64_t gen = 0;      // the journal's generation
    std::vector<format::HeadMark> heads;  // the last record heads before end
};

// Whether the journal holds, at their places, the very record heads the mark was taken after.
bool HeadsMatch(HANDLE journalFile, const Mark& m);

// Usable: it describes the journal's first mark.end bytes as they are now. Stale: it is this journal's,
// but the journal no longer holds what it describes (rolled back, replaced by a copy that went on
// elsewhere): it must go, or it would come back once the journal grows past it again.
// Outdated: an index of an earlier format, passed over (and to be replaced by the opener).
enum class Verdict { kUsable, kUnusable, kStale, kOutdated };

// Entries in byte order of their keys: visit returns false to stop.
using EntryVisitor = std::function<bool(std::string_view key, const Slot& slot)>;
// Calls visit for every entry in order; false when it could not.
using EntrySource = std::function<bool(const EntryVisitor& visit)>;

// An index file mapped read-only. Every place and length read from it is checked against the file's
// size before it is followed, and each block of entries against its checksum the first time it is
// used: damage found later answers kDamaged, never a wrong entry.
class Mapped {
public:
    enum class Look { kFound, kAbsent, kDamaged };
    ~Mapped();
    Mapped(const Mapped&) = delete;
    Mapped& operator=(const Mapped&) = delete;

    uint64_t Bytes() const { return m_size; }
    uint64_t Count() const { return m_count; }
    Look Find(std::string_view key, Slot& slot);
    // The first entry after from (at from, too, when inclusive).
    Look Next(std::string_view from, bool inclusive, std::string& key, Slot& slot);
    // Every entry in order; false when a block is damaged (not when visit stops).
    bool ForEach(const EntryVisitor& visit);

private:
    friend Verdict Open(const std::wstring&, const format::Header&, uint64_t, HANDLE, uint64_t,
                        std::unique_ptr<Mapped>&, Mark&);
    Mapped() = default;
    bool Block(uint64_t i, std::string_view& bytes);
    bool FirstKey(uint64_t i, std::string_view& key);
    // The last block whose first key is at or before key; false when damaged. none: key precedes all.
    bool BlockOf(std::string_view key, uint64_t& block, bool& none);

    HANDLE m_file = INVALID_HANDLE_VALUE;
    HANDLE m_mapping = nullptr;
    const char* m_view = nullptr;
    uint64_t m_size = 0, m_count = 0, m_blocks = 0, m_tableAt = 0, m_dataAt = 0, m_maxEnd = 0;
    std::vector<uint8_t> m_checked;  // per block: 0 not yet, 1 sound, 2 damaged
};

// Maps the index at path when it describes this journal (read through its handle, of journalSize bytes)
// of generation gen; out and mark are set only then.
Verdict Open(const std::wstring& path, const format::Header& journal, uint64_t gen, HANDLE journalFile,
             uint64_t journalSize, std::unique_ptr<Mapped>& out, Mark& mark);

// Writes the entries to a new file at path (the caller moves it into place); bytes: its size. False
// when it could not be written (nothing is lost: the journal holds everything).
bool Write(const std::wstring& path, const format::Header& journal, const Mark& mark, const EntrySource& entries,
           uint64_t& bytes);

}  // namespace indexfile
}  // namespace kb
