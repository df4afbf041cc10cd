// The index of a journal, saved beside it: every key with its value held or its place in the journal,
// as of one record boundary. Opening reads it and replays only the records after that boundary. It
// is a copy: whatever is wrong with it (missing, damaged, of another journal), the journal is read.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <windows.h>

#include "product/MorvekCore/store/KbFormat.h"

namespace kb {

// A value as the store's index knows it: held, or by its place in the current journal.
struct Slot {
    std::string value;  // when held
    uint64_t at = 0;    // when not held
    uint64_t size = 0;
    bool held = true;
};
using Index = std::map<std::string, Slot, std::less<>>;

namespace indexfile {

struct Mark {
    uint64_t end = 0;      // the journal's records up to here are in the index
    uint64_t lastSeq = 0;  // the number of the last of them
    uint64_t live = 0;     // the store's count of live bytes
    uint64_t gen = 0;      // the journal's generation
    std::vector<format::HeadMark> heads;  // the last record heads before end
};

// Usable: it describes the journal's first mark.end bytes as they are now. Stale: it is this journal's,
// but the journal no longer holds what it describes (rolled back, replaced by a copy that went on
// elsewhere): it must go, or it would come back once the journal grows past it again.
enum class Verdict { kUsable, kUnusable, kStale };

// Written aside and moved over the old one; bytes: its size. False when it could not be written
// (nothing is lost: the journal holds everything).
bool Write(const std::wstring& path, const format::Header& journal, const Mark& mark, const Index& data,
           uint64_t& bytes);
// Whether the index at path describes this journal (read through its handle, of journalSize bytes) of
// generation gen; data and mark are set only when it does.
Verdict Read(const std::wstring& path, const format::Header& journal, uint64_t gen, HANDLE journalFile,
             uint64_t journalSize, Index& data, Mark& mark);

}  // namespace indexfile
}  // namespace kb
