// The peak memory of reading a file that is one 100 MB line: as text (QovLoadTextFile) and as an INI
// file (CQovIniFileEx::LoadFromFile, alone and with the one value read, which is a copy of the line
// held beside the file's lines), against a bare read of the same file
// into a buffer and one system conversion into a string. Each figure is the peak working set of a
// fresh child process above what it used before the read, as a multiple of the file's size; three
// runs each, median and range. Run by hand; the goal is about 3 for the decoder.
//
//   bench_textmemory [megabytes]      (default 100)
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/QovIniFile.h"
#include "foundation/QovTextFile.h"

namespace {

constexpr int kRuns = 3;

// The working set and its peak: under Wine the private bytes read 0 and the peak pagefile usage
// follows the current one, while the peak working set is a true peak. Every byte the reads allocate
// is written, so it is in the working set.
SIZE_T WorkingSetNow() {
    PROCESS_MEMORY_COUNTERS m{};
    m.cb = sizeof(m);
    ::GetProcessMemoryInfo(::GetCurrentProcess(), &m, sizeof(m));
    return m.WorkingSetSize;
}

SIZE_T PeakNow() {
    PROCESS_MEMORY_COUNTERS m{};
    m.cb = sizeof(m);
    ::GetProcessMemoryInfo(::GetCurrentProcess(), &m, sizeof(m));
    return m.PeakWorkingSetSize;
}

struct Kind {
    const char* name;
    std::string mark;
    char fill;       // the line's one repeated character (a two-byte one for UTF-8)
    bool utf8Pair;   // fill with "\xC3\xA9" (é) pairs
};

const Kind kKinds[] = {
    {"ANSI", "", 'a', false},
    {"UTF-8, marked", "\xEF\xBB\xBF", 0, true},
    {"UTF-8, detected", "", 0, true},
    {"UTF-16LE, marked", "\xFF\xFE", 0, false},
};

// The file: [Common], then "Line=" and the long value, with no line break after it.
std::wstring MakeFile(const Kind& kind, size_t megabytes, const std::wstring& folder) {
    const std::wstring path = folder + L"bench_textmemory_" + std::to_wstring(&kind - kKinds) + L".ini";
    const size_t size = megabytes * 1024 * 1024;
    std::string bytes = kind.mark;
    const std::string head = "[Common]\r\nLine=";
    if (kind.mark == "\xFF\xFE") {
        for (char c : head) bytes += std::string{c, '\0'};
        while (bytes.size() < size) bytes += std::string("a\0", 2);
    } else {
        bytes += head;
        bytes.reserve(size + 2);
        while (bytes.size() < size) bytes += kind.utf8Pair ? std::string("\xC3\xA9") : std::string(1, kind.fill);
    }
    HANDLE h = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    ::WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    ::CloseHandle(h);
    return path;
}

// What a child does: the operation, then the peak above the start in bytes on stdout.
int Child(const std::wstring& what, const std::wstring& path) {
    const SIZE_T before = WorkingSetNow();
    size_t chars = 0;
    if (what == L"bare") {
        HANDLE h = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        LARGE_INTEGER size{};
        ::GetFileSizeEx(h, &size);
        std::vector<char> buffer(static_cast<size_t>(size.QuadPart));
        DWORD got = 0;
        ::ReadFile(h, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr);
        ::CloseHandle(h);
        const bool utf16 = buffer.size() >= 2 && buffer[0] == '\xFF' && buffer[1] == '\xFE';
        std::wstring text;
        if (utf16) {
            text.assign(reinterpret_cast<const wchar_t*>(buffer.data() + 2), (buffer.size() - 2) / 2);
        } else {
            text.resize(buffer.size());
            text.resize(static_cast<size_t>(::MultiByteToWideChar(CP_UTF8, 0, buffer.data(), static_cast<int>(got),
                                                                  text.data(), static_cast<int>(text.size()))));
        }
        chars = text.size();
    } else if (what == L"text") {
        std::wstring text;
        QovLoadTextFile(path, text);
        chars = text.size();
    } else {
        CQovIniFileEx ini;
        ini.LoadFromFile(path);
        chars = what == L"ini" ? 0 : ini.GetString(L"Common", L"Line", L"").size();
    }
    std::printf("%llu %zu\n", static_cast<unsigned long long>(PeakNow() - before), chars);
    return 0;
}

// One child run; the peak in bytes (0 when it failed).
double RunChild(const std::wstring& what, const std::wstring& path) {
    wchar_t self[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    const std::wstring line = L"\"" + std::wstring(self) + L"\" --child=" + what + L" \"" + path + L"\"";
    SECURITY_ATTRIBUTES sa{sizeof(sa), nullptr, TRUE};
    HANDLE read = nullptr, write = nullptr;
    ::CreatePipe(&read, &write, &sa, 0);
    ::SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = write;
    si.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION pi{};
    std::wstring cmd = line;
    if (!::CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) return 0;
    ::CloseHandle(write);
    std::string out;
    char chunk[256];
    DWORD got = 0;
    while (::ReadFile(read, chunk, sizeof(chunk), &got, nullptr) && got) out.append(chunk, got);
    ::WaitForSingleObject(pi.hProcess, INFINITE);
    ::CloseHandle(pi.hProcess);
    ::CloseHandle(pi.hThread);
    ::CloseHandle(read);
    return std::strtod(out.c_str(), nullptr);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 3 && std::wcsncmp(argv[1], L"--child=", 8) == 0) return Child(argv[1] + 8, argv[2]);
    const size_t megabytes = argc > 1 ? static_cast<size_t>(_wtoi(argv[1])) : 100;
    wchar_t temp[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, temp);
    std::printf("peak working set above the start, as a multiple of the file size; %d runs: median [min, max]\n",
                kRuns);
    for (const Kind& kind : kKinds) {
        const std::wstring path = MakeFile(kind, megabytes, temp);
        WIN32_FILE_ATTRIBUTE_DATA data{};
        ::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data);
        const double size = static_cast<double>(data.nFileSizeLow) + 4294967296.0 * data.nFileSizeHigh;
        std::printf("%-17s %5.0f MB:", kind.name, size / 1048576.0);
        for (const wchar_t* what : {L"bare", L"text", L"ini", L"ini+value"}) {
            std::vector<double> ratios;
            for (int i = 0; i < kRuns; ++i) ratios.push_back(RunChild(what, path) / size);
            std::sort(ratios.begin(), ratios.end());
            std::printf("  %ls %.2f [%.2f, %.2f]", what, ratios[kRuns / 2], ratios.front(), ratios.back());
        }
        std::printf("\n");
        ::DeleteFileW(path.c_str());
    }
    return 0;
}
