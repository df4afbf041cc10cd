// The Unix side of the scratch folders, reached through Wine: tests make other spellings of a folder
// with links, and remove or rename files and folders behind Wine's back, as a drive, share or cloud
// client that goes away does.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace qtest {

// Unix programs started through the Z: drive run, but their process handle does not tell when they
// end: the caller waits for what they do.
inline std::string UnixPath(const std::wstring& windowsPath) {
    using ToUnix = char*(CDECL*)(LPCWSTR);
    auto toUnix = reinterpret_cast<ToUnix>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name"));
    char* unix = toUnix ? toUnix(windowsPath.c_str()) : nullptr;
    std::string out = unix ? unix : "";
    if (unix) HeapFree(GetProcessHeap(), 0, unix);
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    return out;
}

// A Unix program with its arguments (each quoted); true once done() holds, within ms.
template <class Done>
bool RunUnix(const std::wstring& program, const std::vector<std::string>& args, Done done, DWORD ms = 10000) {
    std::wstring line = L"Z:\\bin\\" + program;
    for (const auto& a : args) line += L" \"" + std::wstring(a.begin(), a.end()) + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return false;
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    const DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > ms) return false;
        Sleep(10);
    }
    return true;
}

// A free drive letter, as "Q:", and the link in Wine's dosdevices folder that would make it.
inline std::wstring FreeDrive() {
    const DWORD used = GetLogicalDrives();
    wchar_t letter = L'Q';
    while (letter < L'Y' && (used & (1u << (letter - L'A')))) ++letter;
    return std::wstring(1, letter) + L":";
}

inline std::string DosDevice(const std::wstring& drive) {
    std::string devices = UnixPath(L"C:\\");  // ".../dosdevices/c:"
    return devices.substr(0, devices.find_last_of('/') + 1) + static_cast<char>(drive[0] - L'A' + 'a') + ":";
}

}  // namespace qtest
