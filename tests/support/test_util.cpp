/*
 * Wraps Win32 file, folder and process calls for the test programs, and builds the command line
 * with which a program starts itself. ScratchDir creates its folder on construction and hands it
 * to RemoveTree on destruction. SelfPath feeds both ProgramFolder and ChildCommand, and RunProcess
 * can run the line that ChildCommand returns. A file that cannot be opened gives false or an empty
 * result, a process that cannot start a negative code.
 */
#include "tests/support/test_util.h"

#include <shellapi.h>

#include <atomic>
#include <cstdio>

namespace qtest {

std::wstring SelfPath() {
    wchar_t buf[MAX_PATH * 4] = {};
    DWORD n = ::GetModuleFileNameW(nullptr, buf, static_cast<DWORD>(std::size(buf)));
    return std::wstring(buf, n);
}

std::wstring ProgramFolder() {
    std::wstring p = SelfPath();
    size_t slash = p.find_last_of(L"\\/");
    // Keeps the separator: "C:\t\a.exe" has its last one at index 4, so the first 5 characters,
    // "C:\t\", are returned.
    return slash == std::wstring::npos ? std::wstring() : p.substr(0, slash + 1);
}

ScratchDir::ScratchDir(const std::wstring& tag) {
    // Shared by every ScratchDir of the process, and atomic so that two threads never draw the
    // same number. The process id in the name keeps programs running side by side apart.
    static std::atomic<unsigned> counter{0};
    wchar_t tmp[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, tmp);
    for (;;) {
        wchar_t name[128];
        swprintf(name, 128, L"qovtest-%ls-%lu-%u-%lu\\", tag.c_str(), ::GetCurrentProcessId(), counter++,
                 ::GetTickCount());
        m_path = std::wstring(tmp) + name;
        // CreateDirectoryW fails on a name that exists, so the loop ends only with a folder made
        // here; the next round draws a new counter value.
        if (::CreateDirectoryW(m_path.c_str(), nullptr)) break;
    }
}

ScratchDir::~ScratchDir() { RemoveTree(m_path); }

bool RemoveTree(const std::wstring& folder) {
    std::wstring base = folder;
    if (!base.empty() && base.back() != L'\\') base += L'\\';
    WIN32_FIND_DATAW fd;
    HANDLE h = ::FindFirstFileW((base + L"*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = fd.cFileName;
            // Following ".." would climb out of the tree. In a do-while, continue still runs the
            // FindNextFileW condition, so the search moves on.
            if (name == L"." || name == L"..") continue;
            std::wstring full = base + name;
            // RemoveDirectoryW takes only empty folders, hence the recursion. Files lose a
            // read-only mark first, because DeleteFileW refuses them with it.
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveTree(full);
            } else {
                ::SetFileAttributesW(full.c_str(), FILE_ATTRIBUTE_NORMAL);
                ::DeleteFileW(full.c_str());
            }
        } while (::FindNextFileW(h, &fd));
        ::FindClose(h);
    }
    // Results from deeper levels are not collected: whatever stayed below keeps this folder from
    // being empty, so the call fails here too.
    return ::RemoveDirectoryW(base.c_str()) != FALSE;
}

bool WriteBytes(const std::wstring& path, const std::string& bytes) {
    HANDLE h = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    // Empty content skips the write; written stays 0 and matches the size, and CREATE_ALWAYS has
    // already left an empty file.
    BOOL ok = bytes.empty() || ::WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    ::CloseHandle(h);
    return ok && written == bytes.size();
}

bool ReadBytes(const std::wstring& path, std::string& bytes) {
    HANDLE h = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size{};
    ::GetFileSizeEx(h, &size);
    bytes.assign(static_cast<size_t>(size.QuadPart), '\0');
    DWORD got = 0;
    BOOL ok = bytes.empty() || ::ReadFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
    ::CloseHandle(h);
    // A short read is a failure, though bytes then keeps its full, zero-padded length; the
    // overload below returns a fresh empty string instead.
    return ok && got == bytes.size();
}

std::string ReadBytes(const std::wstring& path) {
    std::string b;
    return ReadBytes(path, b) ? b : std::string();
}

bool FileExists(const std::wstring& path) {
    DWORD a = ::GetFileAttributesW(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

std::vector<std::wstring> FolderEntries(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW data;
    // Without the trailing backslash, "C:\a" would become the pattern "C:\a*" and list its
    // neighbours.
    HANDLE find = ::FindFirstFileW((folder + L"*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
        const std::wstring name = data.cFileName;
        if (name != L"." && name != L"..") names.push_back(name);
    } while (::FindNextFileW(find, &data));
    ::FindClose(find);
    return names;
}

std::wstring FixturePath(const std::wstring& relative) {
    // The fixtures folder is a Unix path; Wine maps the Unix root to drive Z:.
    std::string unix = QOV_TEST_FIXTURES;
    std::wstring p = L"Z:";
    // "/srv/fix" becomes "Z:\srv\fix\". The unsigned char step keeps bytes above 7F from being
    // sign-extended.
    for (char c : unix) p += (c == '/') ? L'\\' : static_cast<wchar_t>(static_cast<unsigned char>(c));
    if (p.back() != L'\\') p += L'\\';
    return p + relative;
}

int RunProcess(const std::wstring& commandLine, DWORD timeoutMs, const std::wstring& workDir) {
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    // CreateProcessW may write into the command line, so it gets a copy of its own.
    std::wstring cmd = commandLine;
    if (!::CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr,
                          workDir.empty() ? nullptr : workDir.c_str(), &si, &pi))
        return -1000;
    ::CloseHandle(pi.hThread);
    int result;
    if (::WaitForSingleObject(pi.hProcess, timeoutMs) != WAIT_OBJECT_0) {
        ::TerminateProcess(pi.hProcess, 1);
        result = -1001;
    } else {
        DWORD code = 0;
        ::GetExitCodeProcess(pi.hProcess, &code);
        result = static_cast<int>(code);
    }
    ::CloseHandle(pi.hProcess);
    return result;
}

std::string Utf16Bytes(const std::wstring& text, bool bom) {
    std::string r;
    if (bom) r += "\xFF\xFE";
    for (wchar_t c : text) {
        // Low byte first: U+20AC gives AC 20. A surrogate pair is two units and passes through as
        // four bytes.
        r += static_cast<char>(c & 0xFF);
        r += static_cast<char>((c >> 8) & 0xFF);
    }
    return r;
}

}  // namespace qtest

namespace qtest {
std::wstring ChildCommand(const std::string& name, const std::wstring& args) {
    // The quotes hold a path with spaces together; args is appended as it stands, so its quoting
    // is up to the caller.
    std::wstring cmd = L"\"" + SelfPath() + L"\" --child=";
    for (char c : name) cmd += static_cast<wchar_t>(c);
    if (!args.empty()) cmd += L" " + args;
    return cmd;
}
}  // namespace qtest
