// Journal file access: positional reads and writes, and replaying records with torn-tail repair.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "product/MorvekCore/store/KbFormat.h"

namespace kb::file {

// The path with the \\?\ prefix where it is too long for the plain form.
std::wstring Win32Path(const std::wstring& path);
// Opened for reading and writing, shared in every way: for files being written aside, to be renamed.
HANDLE OpenShared(const std::wstring& path, DWORD disposition);
// Opened for reading and writing by every process, but not to be deleted or renamed while open.
HANDLE OpenKept(const std::wstring& path, DWORD disposition);

// What identifies a file whatever path leads to it: its index (the store's files are all in one
// folder, so on one volume; Wine's volume serial numbers are not dependable).
struct Identity {
    DWORD high = 0, low = 0;
    bool operator==(const Identity&) const = default;
};
bool IdentityOf(HANDLE h, Identity& id);
// The identity of the file at a path now; false when there is none (or it cannot be asked).
bool IdentityAt(const std::wstring& path, Identity& id);
bool SizeOf(HANDLE h, uint64_t& size);
bool ReadAt(HANDLE h, uint64_t offset, void* data, size_t size);
bool WriteAt(HANDLE h, uint64_t offset, const void* data, size_t size);
bool TruncateAt(HANDLE h, uint64_t size);
bool ReadHeader(HANDLE h, format::Header& header, std::wstring& why);

// valueAt: where the value's bytes are in the file.
using ApplyFn = std::function<void(bool erase, std::string_view key, std::string_view value, uint64_t valueAt)>;
// The same, told of values carried over damaged (keptCrc: see format::ForEachOp).
using ApplyKeptFn = std::function<void(bool erase, std::string_view key, std::string_view value, uint64_t valueAt,
                                       const uint32_t* keptCrc)>;

struct Replay {
    enum Kind { kOk, kTorn, kDamaged, kReadFailed } kind = kOk;
    uint64_t end = 0;      // just past the last valid record
    uint64_t lastSeq = 0;  // sequence number of that record
    DWORD error = 0;       // kReadFailed: the system error
};

// Applies the valid records in [from, to), each expected to follow lastSeq; heads, when given, keeps
// the last heads applied. A bad record with no valid
// record head after it is a torn tail (kTorn, end at the bad record); one followed by a record head
// of this file numbered after lastSeq is damage. Linear in the bytes it reads.
Replay ReplayRecords(HANDLE h, const format::Header& header, uint64_t from, uint64_t to, uint64_t lastSeq,
                     const ApplyKeptFn& apply, std::vector<format::HeadMark>* heads = nullptr);
Replay ReplayRecords(HANDLE h, const format::Header& header, uint64_t from, uint64_t to, uint64_t lastSeq,
                     const ApplyFn& apply, std::vector<format::HeadMark>* heads = nullptr);

}  // namespace kb::file
