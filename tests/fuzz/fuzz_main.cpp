// Feeds seeded random and mutated inputs to every text parser of the document helpers and of the
// foundation, for a fixed time. A crash, a C++ exception, a broken rule, a call that does not return
// within its time (the watchdog) or memory that keeps growing fails the run with the target's name
// and the input in hexadecimal; otherwise it prints its seed and how many inputs it tried. Inputs
// that once failed are kept with their target and fed first, on every run.
//
//   qov_fuzz [--seconds=N] [--seed=S]      the same seed gives the same inputs again
//   qov_fuzz --selftest=overrun|hang [--hang-ms=N]
//                                          a target that faults on purpose, so the tests see that
//                                          the guard pages and the watchdog still catch it
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/fuzz/fuzz.h"

namespace fuzz {

namespace {

// Upper bound for every input. Mutate and the loop over fixed inputs both cut to it, which is what
// lets feed copy into g_input without a check.
constexpr size_t kMaxInput = 4096;
// Set from the command line before the watchdog thread starts, and only read afterwards.
DWORD g_hangMs = 10000;
constexpr SIZE_T kMemoryLimit = 1536u * 1024 * 1024;

// What the crash handler and the watchdog report; written before every call.
const char* volatile g_target = "none";
// A copy of the input's bytes, so a report does not depend on the heap or on objects the failing
// call may have damaged.
char g_input[kMaxInput];
// Counts the valid bytes of g_input; what lies beyond them is left from earlier, longer inputs.
volatile size_t g_inputSize = 0;
// Goes up by one after each call that returns. The watchdog compares values only, so it needs no
// knowledge of the targets.
std::atomic<uint64_t> g_progress{0};

// Builds the whole message in one static buffer and writes it with WriteFile, so it needs no heap
// and little stack even when called from the crash handler.
void Report(const char* kind, const char* detail) {
    constexpr int kHead = 2048;  // room for the frames of a crash
    // Two hex digits a byte make 8192 characters for the largest input, with kHead on top for the
    // heading.
    static char text[kMaxInput * 2 + kHead];
    int n = std::snprintf(text, kHead, "fuzz: %s in %s%s%s\nfuzz: input (%u bytes): ", kind, g_target,
                          detail ? ": " : "", detail ? detail : "", static_cast<unsigned>(g_inputSize));
    static const char hex[] = "0123456789abcdef";
    // The margin of 4 leaves room for the two digits of the last byte and the line end.
    for (size_t i = 0; i < g_inputSize && n < static_cast<int>(sizeof text) - 4; ++i) {
        const unsigned char b = static_cast<unsigned char>(g_input[i]);
        text[n++] = hex[b >> 4];
        text[n++] = hex[b & 15];
    }
    text[n++] = '\n';
    // On both streams: the report must not drown in what the platform's libraries print.
    for (DWORD stream : {STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
        DWORD written = 0;
        ::WriteFile(::GetStdHandle(stream), text, n, &written, nullptr);
        ::FlushFileBuffers(::GetStdHandle(stream));
    }
}

// "module+offset" of an address (for addr2line, or to see whose code it is), or the bare address
// outside every module.
void AppendPlace(DWORD64 address, char* detail, size_t size) {
    // Appends after the text already in detail, so the handler can build a single line from
    // repeated calls.
    size_t used = std::strlen(detail);
    HMODULE module = nullptr;
    char path[MAX_PATH] = {};
    if (::GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                             reinterpret_cast<const char*>(address), &module) &&
        ::GetModuleFileNameA(module, path, MAX_PATH)) {
        const char* name = std::strrchr(path, '\\');
        // The offset is taken from the module's load address, so it stays the same between runs
        // although modules may load elsewhere.
        std::snprintf(detail + used, size - used, " %s+%llx", name ? name + 1 : path,
                      static_cast<unsigned long long>(address - reinterpret_cast<DWORD64>(module)));
    } else {
        std::snprintf(detail + used, size - used, " %llx", static_cast<unsigned long long>(address));
    }
}

// The faulting place and its callers.
void AppendFrames(EXCEPTION_POINTERS* info, char* detail, size_t size) {
#ifdef _WIN64
    if (!info || !info->ContextRecord) return;
    // Unwinding overwrites the context with the caller's at each step, so it works on a copy and
    // leaves the exception's own record alone.
    CONTEXT context = *info->ContextRecord;
    // Stops after 16 frames, at a null address, or when a longest path plus the offset might no
    // longer fit. With 1536 bytes and MAX_PATH 260, that is once 1252 characters are used.
    for (int i = 0; i < 16 && context.Rip && std::strlen(detail) + MAX_PATH + 24 < size; ++i) {
        AppendPlace(context.Rip, detail, size);
        DWORD64 base = 0;
        PRUNTIME_FUNCTION function = ::RtlLookupFunctionEntry(context.Rip, &base, nullptr);
        // Without unwind data the caller cannot be found this way; the address itself has already
        // been added.
        if (!function) break;
        void* handlerData = nullptr;
        DWORD64 frame = 0;
        ::RtlVirtualUnwind(UNW_FLAG_NHANDLER, base, context.Rip, function, &context, &handlerData, &frame, nullptr);
    }
#else
    if (info && info->ExceptionRecord)
        AppendPlace(reinterpret_cast<DWORD64>(info->ExceptionRecord->ExceptionAddress), detail, size);
#endif
}

LONG WINAPI OnCrash(EXCEPTION_POINTERS* info) {
    // Static, because after a stack overflow only the small reserve set up in main is left.
    static char detail[1536];
    std::snprintf(detail, sizeof detail, "exception 0x%08lx at",
                  info && info->ExceptionRecord ? info->ExceptionRecord->ExceptionCode : 0ul);
    AppendFrames(info, detail, sizeof detail);
    Report("CRASH", detail);
    ::TerminateProcess(::GetCurrentProcess(), 2);
    // Not reached, since the process has ended with code 2; the filter's signature requires a
    // value.
    return EXCEPTION_EXECUTE_HANDLER;
}

// Runs on its own thread and polls every 100 ms, so it can still report while the main thread is
// stuck inside a target.
void Watch(std::atomic<bool>& done) {
    uint64_t seen = g_progress.load();
    DWORD since = ::GetTickCount();
    while (!done.load()) {
        ::Sleep(100);
        const uint64_t now = g_progress.load();
        if (now != seen) {
            seen = now;
            since = ::GetTickCount();
        } else if (::GetTickCount() - since > g_hangMs) {
            // The main thread has made no progress since its last feed, so g_target and g_input
            // still describe the call that hangs.
            char detail[64];
            std::snprintf(detail, sizeof detail, "no return within %lu ms", static_cast<unsigned long>(g_hangMs));
            Report("HANG", detail);
            ::TerminateProcess(::GetCurrentProcess(), 3);
        }
        PROCESS_MEMORY_COUNTERS_EX memory = {};
        memory.cb = sizeof memory;
        // Wine reports no private bytes (0); the committed bytes are the pagefile usage there.
        if (::GetProcessMemoryInfo(::GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory),
                                   sizeof memory) &&
            std::max(memory.PrivateUsage, memory.PagefileUsage) > kMemoryLimit) {
            Report("MEMORY", "more than 1.5 GiB in use");
            ::TerminateProcess(::GetCurrentProcess(), 5);
        }
    }
}

const char* const kGenericTokens[] = {"<", ">", "\"", "'", "=", "&", ";", "/", "\\", " ", "\t", "\r\n", "\n",
                                      "%1", "%", "0", "-1", "99999999999", "\xFF\xFE", "\xEF\xBB\xBF", "\xC3",
                                      "\x80", "\xD8\x00", "[", "]", "?", ":", ",", "."};

// Picks a seed, or in about one case in ten builds a text from scratch, then applies one to six
// edits. All choices come from the one generator, so adding or removing a draw changes every later
// input for a given seed.
std::string Mutate(const Target& target, std::mt19937_64& random) {
    // Returns 0 for n = 0 instead of dividing by zero, so callers may pass the size of something
    // empty.
    auto below = [&](size_t n) { return n ? static_cast<size_t>(random() % n) : 0; };
    auto token = [&]() -> std::string {
        // The target's own tokens win two times in three; the generic ones keep foreign syntax in
        // the mix.
        if (!target.tokens.empty() && below(3)) return target.tokens[below(target.tokens.size())];
        return kGenericTokens[below(std::size(kGenericTokens))];
    };
    std::string data;
    if (target.seeds.empty() || below(10) == 0) {
        const size_t n = below(64);
        for (size_t i = 0; i < n; ++i) data += below(4) ? token() : std::string(1, static_cast<char>(random()));
    } else {
        data = target.seeds[below(target.seeds.size())];
    }
    const size_t steps = 1 + below(6);
    for (size_t s = 0; s < steps; ++s) {
        // May equal the size, which means the end. insert, erase and substr all accept that
        // position.
        const size_t at = below(data.size() + 1);
        switch (below(8)) {
            case 0:
                // Flips a single bit of one byte.
                if (!data.empty()) data[below(data.size())] ^= static_cast<char>(1u << below(8));
                break;
            case 1:
            case 2: data.insert(at, token()); break;
            case 3:
                if (!data.empty()) data.erase(at, 1 + below(std::min<size_t>(32, data.size())));
                break;
            case 4: {  // repeat a piece: deep nesting, long runs
                const size_t length = 1 + below(16);
                const std::string piece = data.substr(at, length);
                // Up to 63 copies of at most 16 bytes, so one step adds no more than 1008 bytes.
                for (size_t r = below(64); r > 0; --r) data.insert(at, piece);
                break;
            }
            case 5: data.insert(at, std::string(1 + below(8), static_cast<char>(random()))); break;
            case 6:
                if (!target.seeds.empty()) {
                    const std::string& other = target.seeds[below(target.seeds.size())];
                    const size_t from = below(other.size() + 1);
                    // Splices a slice of a seed into the text; from may be the seed's end, which
                    // gives an empty slice.
                    data.insert(at, other.substr(from, below(other.size() - from + 1)));
                }
                break;
            default:
                // The literal has 12 characters counting the leading zero byte, so the bound must
                // change along with it.
                if (!data.empty()) data[below(data.size())] = "\0<>\"'=&;\r\n /"[below(12)];
                break;
        }
        // Cut after every step, so that repeated insertions cannot build up and the result always
        // fits g_input.
        if (data.size() > kMaxInput) data.resize(kMaxInput);
    }
    return data;
}

// Supplies the second text, used by targets as a name or key: empty, a token the parser may know,
// the first 24 characters of another mutation, or one to three equal letters from a to c.
std::wstring OtherText(const Target& target, std::mt19937_64& random) {
    switch (random() % 4) {
        case 0: return std::wstring();
        case 1:
            if (!target.tokens.empty()) return WideOf(target.tokens[random() % target.tokens.size()]);
            return L"x";
        case 2: return WideOf(Mutate(target, random).substr(0, 24));
        default: return std::wstring(1 + random() % 3, static_cast<wchar_t>(L'a' + random() % 3));
    }
}

// One write past a guarded buffer, or a call that never returns.
void AddSelfTestTarget(std::vector<Target>& targets, const std::string& kind) {
    if (kind == "overrun") {
        targets.push_back({"selftest", {"x"}, {}, [](const Input& in) {
                               // Four units end exactly at the guard page, so index 4 is the first
                               // one inside it. volatile keeps the compiler from dropping a write
                               // whose result nobody reads.
                               volatile wchar_t* buffer = Arena(0).Buffer(in.text, 4);
                               buffer[4] = L'!';
                           }});
    } else if (kind == "hang") {
        // Sleeps for ever without returning, so g_progress stands still and the watchdog has to
        // end the process.
        targets.push_back({"selftest", {"x"}, {}, [](const Input&) {
                               for (;;) ::Sleep(50);
                           }});
    } else {
        std::fprintf(stderr, "fuzz: unknown self-test %s\n", kind.c_str());
        std::exit(6);
    }
}

}  // namespace

[[noreturn]] void Fail(const char* what) {
    Report("BROKEN RULE", what);
    ::TerminateProcess(::GetCurrentProcess(), 4);
    // TerminateProcess is not declared as never returning, so abort keeps the promise of
    // [[noreturn]].
    std::abort();
}

std::wstring WideOf(const std::string& bytes) {
    std::wstring text(bytes.size(), L'\0');
    // Widens one byte to one unit. Without the unsigned cast, byte 0xE9 would be sign-extended to
    // 0xFFE9 instead of 0x00E9.
    for (size_t i = 0; i < bytes.size(); ++i) text[i] = static_cast<unsigned char>(bytes[i]);
    return text;
}

// Reserves whole pages followed by one page without access. Data is placed against that page, so
// the first read or write past its end faults immediately.
GuardedArena::GuardedArena(size_t bytes) {
    SYSTEM_INFO info;
    ::GetSystemInfo(&info);
    const size_t page = info.dwPageSize;
    // Rounds up to whole pages because protection works per page: with 4096-byte pages, 5000 bytes
    // become 8192.
    m_size = (bytes + page - 1) / page * page;
    m_base = static_cast<BYTE*>(::VirtualAlloc(nullptr, m_size + page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    DWORD old = 0;
    if (!m_base || !::VirtualProtect(m_base + m_size, page, PAGE_NOACCESS, &old)) {
        std::fprintf(stderr, "fuzz: no guarded memory\n");
        std::exit(6);
    }
}

// MEM_RELEASE requires a size of 0 and frees the whole reservation, guard page included.
GuardedArena::~GuardedArena() { ::VirtualFree(m_base, 0, MEM_RELEASE); }

// Every placement ends at the same address, so a pointer from Text, Bytes or Buffer holds its
// content only until the next call on the same arena.
const wchar_t* GuardedArena::Text(const std::wstring& text) {
    // One unit is kept for the terminator; a longer text is cut, not refused.
    const size_t n = std::min(text.size(), m_size / sizeof(wchar_t) - 1);
    wchar_t* p = reinterpret_cast<wchar_t*>(End()) - (n + 1);
    std::memcpy(p, text.data(), n * sizeof(wchar_t));
    p[n] = 0;
    return p;
}

// With terminate false the last byte touches the guard page, and for an empty input the pointer is
// the guard page itself, so any read through it faults.
const char* GuardedArena::Bytes(const std::string& bytes, bool terminate) {
    const size_t n = std::min(bytes.size(), m_size - 1);
    char* p = reinterpret_cast<char*>(End()) - n - (terminate ? 1 : 0);
    std::memcpy(p, bytes.data(), n);
    if (terminate) p[n] = 0;
    return p;
}

// Lays out a writable buffer of exactly capacity units, for code that edits text in place. The
// text is cut to leave room for its terminator.
wchar_t* GuardedArena::Buffer(const std::wstring& text, size_t capacity) {
    capacity = std::max<size_t>(1, std::min(capacity, m_size / sizeof(wchar_t)));
    wchar_t* p = reinterpret_cast<wchar_t*>(End()) - capacity;
    const size_t n = std::min(text.size(), capacity - 1);
    std::memcpy(p, text.data(), n * sizeof(wchar_t));
    p[n] = 0;
    // The rest is filled with Z, so code that relies on zeros after the text shows itself. "ab"
    // with capacity 5 becomes a, b, 0, Z, Z.
    for (size_t i = n + 1; i < capacity; ++i) p[i] = L'Z';
    return p;
}

GuardedArena& Arena(int which) {
    // Built on first use and constructed in place. A call that needs several guarded buffers at
    // once must take them from different arenas.
    static GuardedArena arenas[3] = {GuardedArena(256 * 1024), GuardedArena(256 * 1024), GuardedArena(256 * 1024)};
    return arenas[which % 3];
}

}  // namespace fuzz

int main(int argc, char** argv) {
    using namespace fuzz;
    unsigned seconds = 40;
    std::string selfTest;
    // The process id goes into the upper half, so runs started in the same tick still get
    // different seeds.
    uint64_t seed = ::GetTickCount64() ^ (static_cast<uint64_t>(::GetCurrentProcessId()) << 32);
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--seconds=", 10) == 0) seconds = static_cast<unsigned>(std::strtoul(argv[i] + 10, nullptr, 10));
        else if (std::strncmp(argv[i], "--seed=", 7) == 0) seed = std::strtoull(argv[i] + 7, nullptr, 10);
        else if (std::strncmp(argv[i], "--hang-ms=", 10) == 0) g_hangMs = std::strtoul(argv[i] + 10, nullptr, 10);
        else if (std::strncmp(argv[i], "--selftest=", 11) == 0) selfTest = argv[i] + 11;
    }
    // Printed and flushed before anything is fed, so the seed is known even when the process is
    // terminated later.
    std::printf("fuzz: seed %llu, %u s\n", static_cast<unsigned long long>(seed), seconds);
    std::fflush(stdout);

    // The guarantee applies to the calling thread, which is the one that runs the targets.
    ULONG stack = 64 * 1024;
    ::SetThreadStackGuarantee(&stack);  // room for the report after a stack overflow
    ::SetUnhandledExceptionFilter(OnCrash);
    ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

    std::vector<Target> targets;
    if (selfTest.empty()) {
        AddExchangeTargets(targets);
        AddFoundationTargets(targets);
        AddProductTargets(targets);
        AddStoreTargets(targets);
    } else {
        AddSelfTestTarget(targets, selfTest);
    }

    std::atomic<bool> done{false};
    std::thread watchdog(Watch, std::ref(done));
    std::mt19937_64 random(seed);
    uint64_t total = 0;
    // Records target and input first, then calls. Counters move only after a normal return, and
    // false tells the caller to stop the run.
    auto feed = [&](Target& target, const Input& input) {
        g_target = target.name;
        std::memcpy(g_input, input.bytes.data(), input.bytes.size());
        g_inputSize = input.bytes.size();
        try {
            target.run(input);
        } catch (const std::exception& e) {
            Report("EXCEPTION", e.what());
            return false;
        } catch (...) {
            Report("EXCEPTION", "unknown");
            return false;
        }
        ++target.runs;
        ++total;
        ++g_progress;
        return true;
    };
    for (Target& target : targets) {
        for (const std::string& bytes : target.fixed) {
            Input input;
            input.random = &random;
            // Fixed inputs are not mutated and get an empty second text; they are cut to the same
            // limit as the others.
            input.bytes = bytes.substr(0, kMaxInput);
            input.text = WideOf(input.bytes);
            input.fixedCase = true;
            if (!feed(target, input)) return 4;
        }
    }
    const ULONGLONG end = ::GetTickCount64() + seconds * 1000ull;
    // The clock is checked between rounds only, so every target gets the same number of mutated
    // inputs and the run may end slightly late.
    while (::GetTickCount64() < end) {
        for (Target& target : targets) {
            Input input;
            input.random = &random;
            input.bytes = Mutate(target, random);
            // One time in four the raw bytes are taken as UTF-16 units, which reaches characters
            // above 0xFF that WideOf cannot produce. An odd last byte is dropped: 5 bytes give 2
            // units.
            input.text = (random() % 4 == 0 && input.bytes.size() >= 2)
                             ? std::wstring(reinterpret_cast<const wchar_t*>(input.bytes.data()), input.bytes.size() / 2)
                             : WideOf(input.bytes);
            input.other = OtherText(target, random);
            if (!feed(target, input)) return 4;
        }
    }
    // Must come before join, because the watchdog leaves its loop only when it sees this flag.
    done = true;
    watchdog.join();
    PROCESS_MEMORY_COUNTERS memory = {};
    memory.cb = sizeof memory;
    ::GetProcessMemoryInfo(::GetCurrentProcess(), &memory, sizeof memory);
    // The peak working set: under Wine the peak pagefile usage follows the current one.
    std::printf("fuzz: %llu inputs tried in %u s (seed %llu), peak memory %u MiB\n",
                static_cast<unsigned long long>(total), seconds, static_cast<unsigned long long>(seed),
                static_cast<unsigned>(memory.PeakWorkingSetSize >> 20));
    for (const Target& target : targets)
        std::printf("fuzz:   %-22s %llu\n", target.name, static_cast<unsigned long long>(target.runs));
    std::fflush(stdout);
    ::CoUninitialize();
    return 0;
}
