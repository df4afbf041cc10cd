// What the processes that open one knowledge base share: the lock file in its folder. A byte-range
// lock on it is the write lock, whatever path each process took to the folder (a drive letter, a
// link, a share): the lock belongs to the file, not to a name built from a path. The file also holds
// the commit counter, which every commit moves, and the generation of the current journal, which a
// rewrite moves once the new journal is in place.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace kb {

// The folder as a full path ending with a backslash, created (all levels) when missing, unless
// create is false.
bool PrepareFolder(const std::wstring& folder, std::wstring& full, std::wstring& error, bool create = true);

class SharedState {
public:
    struct State {
        uint64_t counter = 0;
        uint64_t generation = 0;  // 0: no journal has been recorded yet (new, or the file was lost)
    };

    SharedState() = default;
    ~SharedState() { Close(); }
    SharedState(const SharedState&) = delete;
    SharedState& operator=(const SharedState&) = delete;

    // Opens the folder's lock file, creating it when missing (unless create is false). The file cannot
    // be deleted or renamed while it is open.
    bool Open(const std::wstring& fullFolder, std::wstring& error, bool create = true);
    void Close();

    // Waits at most timeoutMs for the write lock. Nested calls count; each takes one Unlock.
    bool Lock(DWORD timeoutMs, std::wstring& error);
    void Unlock();
    bool Held() const { return m_held > 0; }

    // The state as the last writer left it. False when it cannot be read.
    bool Read(State& state) const;
    // Under the lock: a new counter, seen at once by every process (not flushed: it only tells the
    // others that something moved).
    bool SetCounter(uint64_t counter);
    // Under the lock: records the current journal's generation, flushed, and a new counter.
    bool SetGeneration(uint64_t generation, uint64_t counter);

private:
    bool WriteAt(uint64_t offset, uint64_t value);
    bool OthersWaiting();

    HANDLE m_file = INVALID_HANDLE_VALUE;
    std::wstring m_path;
    bool m_headerChecked = false;  // the file holds our header: values can be written straight in
    int m_held = 0;
    DWORD m_releasedAt = 0;  // tick of our last release
};

}  // namespace kb
