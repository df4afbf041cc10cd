// The parts of the fuzz driver its targets share: the input of one run, memory that faults on the
// first byte read or written past its end, and the table of targets.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace fuzz {

// One generated input: its bytes, the same bytes seen as UTF-16 text, and a second, shorter text
// for the functions that take two (a name, a value, a replacement).
struct Input {
    std::string bytes;
    std::wstring text;
    std::wstring other;
    std::mt19937_64* random = nullptr;
    bool fixedCase = false;  // one of a target's fixed inputs: the target takes every path it has

    uint64_t Next() const { return (*random)(); }
    size_t Below(size_t n) const { return n ? static_cast<size_t>(Next() % n) : 0; }
};

// A fixed region followed by an inaccessible page: whatever is placed in it ends exactly at the
// guard, so reading or writing one element too far faults at once.
class GuardedArena {
public:
    explicit GuardedArena(size_t bytes);
    ~GuardedArena();
    GuardedArena(const GuardedArena&) = delete;
    GuardedArena& operator=(const GuardedArena&) = delete;

    // The text and its terminator at the end of the region.
    const wchar_t* Text(const std::wstring& text);
    const char* Bytes(const std::string& bytes, bool terminate);
    // A writable buffer of `capacity` characters holding the text (cut to fit), ending at the guard.
    wchar_t* Buffer(const std::wstring& text, size_t capacity);
    size_t Size() const { return m_size; }

private:
    BYTE* End() const { return m_base + m_size; }
    BYTE* m_base = nullptr;
    size_t m_size = 0;
};

struct Target {
    const char* name;
    std::vector<std::string> seeds;  // starting inputs the mutator works from
    std::vector<std::string> tokens; // pieces it splices in
    std::function<void(const Input&)> run;
    uint64_t runs = 0;
    std::vector<std::string> fixed;  // inputs that once failed, fed first on every run
};

// Called when a target's result breaks a rule it must keep (not a crash, but just as wrong).
[[noreturn]] void Fail(const char* what);

// The arenas every target may use; three so that a call can take several guarded arguments.
GuardedArena& Arena(int which);

void AddExchangeTargets(std::vector<Target>& targets);
void AddFoundationTargets(std::vector<Target>& targets);
void AddProductTargets(std::vector<Target>& targets);
void AddStoreTargets(std::vector<Target>& targets);

// Bytes as the UTF-16 text a target sees.
std::wstring WideOf(const std::string& bytes);

}  // namespace fuzz
