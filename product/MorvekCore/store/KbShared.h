// What the processes that open one knowledge base share: a named write lock and a small named block
// holding the commit counter and the journal's generation (moved by every rewrite of the file).
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace kb {

// The folder as a full path ending with a backslash, created (all levels) when missing.
bool PrepareFolder(const std::wstring& folder, std::wstring& full, std::wstring& error);

class SharedState {
public:
    enum LockResult { kLocked, kAbandoned, kLockFailed };

    SharedState() = default;
    ~SharedState() { Close(); }
    SharedState(const SharedState&) = delete;
    SharedState& operator=(const SharedState&) = delete;

    // Named after the folder's normalised long path, so every spelling of it meets the same objects.
    bool Open(const std::wstring& fullFolder, std::wstring& error);
    void Close();

    // kAbandoned: the lock is held now, but its last holder died holding it.
    LockResult Lock(DWORD timeoutMs);
    void Unlock();

    uint64_t Counter() const;
    void BumpCounter();
    uint64_t Generation() const;
    void BumpGeneration();

private:
    struct Block {
        volatile LONG64 counter;
        volatile LONG64 generation;
    };
    HANDLE m_mutex = nullptr;
    HANDLE m_mapping = nullptr;
    Block* m_block = nullptr;
    int m_held = 0;  // released on Close, so closing inside an update frees the lock
};

}  // namespace kb
