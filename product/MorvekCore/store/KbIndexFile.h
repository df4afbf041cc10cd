// The index of a journal, saved beside it: every key with its value held or its place in the journal,
// as of one record boundary. Opening reads it and replays only the records after that boundary. It
// is a copy: whatever is wrong with it (missing, damaged, of another journal), the journal is read.
#pragma once

#include <cstdint>
#include <map>
#include <string>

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
};

// Written aside and moved over the old one; bytes: its size. False when it could not be written
// (nothing is lost: the journal holds everything).
bool Write(const std::wstring& path, const format::Header& journal, const Mark& mark, const Index& data,
           uint64_t& bytes);
// False when there is no usable index of this journal (of journalSize bytes) at path.
bool Read(const std::wstring& path, const format::Header& journal, uint64_t journalSize, Index& data, Mark& mark);

}  // namespace indexfile
}  // namespace kb
