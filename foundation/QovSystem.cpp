// Autostart, user and rights, starting programs, character-set code pages and the once-a-day test.
#include "foundation/QovSystem.h"

#include "winlayer/com.h"
#include "winlayer/strings.h"

#include <mlang.h>
#include <shellapi.h>

#include <cwchar>
#include <ctime>
#include <vector>

namespace {

// Used below both HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE; the root passed to the helpers decides
// whether an entry concerns one user or the whole machine.
const wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// Not in MinGW's import libraries.
const IID kIID_IMultiLanguage = {0x275c23e1, 0x3747, 0x11d0, {0x9f, 0xea, 0x00, 0xaa, 0x00, 0x3f, 0x86, 0x46}};

// CreateProcess may write into the command line; this is the most it takes from us.
constexpr size_t kMaxCommandLine = 4095;

bool ValueExists(HKEY root, const std::wstring& valueName) {
    HKEY key = nullptr;
    if (::RegOpenKeyExW(root, kRunKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return false;
    // With no buffers given, the query tests existence alone, so a value of any type counts. A key
    // that cannot be opened counts as no value.
    LONG rc = ::RegQueryValueExW(key, valueName.c_str(), nullptr, nullptr, nullptr, nullptr);
    ::RegCloseKey(key);
    return rc == ERROR_SUCCESS;
}

void DeleteRunValue(HKEY root, const std::wstring& valueName) {
    HKEY key = nullptr;
    if (::RegOpenKeyExW(root, kRunKey, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
    ::RegDeleteValueW(key, valueName.c_str());
    ::RegCloseKey(key);
}

bool WriteString(HKEY root, const wchar_t* keyPath, const std::wstring& valueName, const std::wstring& text) {
    HKEY key = nullptr;
    // Opens the key if it exists and otherwise creates it, along with missing parent keys.
    if (::RegCreateKeyExW(root, keyPath, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    // The size is in bytes and includes the terminating null: "abc" is written as (3 + 1) * 2 = 8
    // bytes.
    LONG rc = ::RegSetValueExW(key, valueName.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                               static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    ::RegCloseKey(key);
    return rc == ERROR_SUCCESS;
}

bool ReadString(HKEY root, const wchar_t* keyPath, const std::wstring& valueName, std::wstring& text) {
    HKEY key = nullptr;
    if (::RegOpenKeyExW(root, keyPath, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return false;
    DWORD type = 0, bytes = 0;
    // The first query fetches type and size, so that the buffer can be made to fit.
    LONG rc = ::RegQueryValueExW(key, valueName.c_str(), nullptr, &type, nullptr, &bytes);
    if (rc == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ)) {
        // Registry strings may be stored without a terminating null. The additional zeroed element
        // ends the text in that case: 6 bytes give 4 elements, the last of which stays zero.
        std::vector<wchar_t> buf(bytes / sizeof(wchar_t) + 1, L'\0');
        // bytes still holds the first size and limits this read. If the value has grown in
        // between, the query fails and text stays unchanged.
        rc = ::RegQueryValueExW(key, valueName.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buf.data()),
                                &bytes);
        if (rc == ERROR_SUCCESS) text.assign(buf.data());
    } else if (rc == ERROR_SUCCESS) {
        // A value of another type is turned into a failure, so the caller does not take it for an
        // empty string.
        rc = ERROR_INVALID_DATA;
    }
    ::RegCloseKey(key);
    return rc == ERROR_SUCCESS;
}

std::wstring QuotedCommandLine(const std::wstring& programPath, const std::wstring& parameters) {
    // The quotes keep a path with spaces together as one program name, so programPath must come
    // without quotes of its own.
    return L"\"" + programPath + L"\" " + parameters;
}

// Builds the descriptor that grants the Administrators group read and write and checks the token.
BOOL TokenIsAdmin(HANDLE token) {
    SID_IDENTIFIER_AUTHORITY ntAuthority = SECURITY_NT_AUTHORITY;
    PSID admins = nullptr;
    if (!::AllocateAndInitializeSid(&ntAuthority, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0,
                                    0, 0, 0, 0, &admins))
        return FALSE;

    // These two bits have no meaning to Windows. They serve as access rights of an imaginary
    // object, tied to the generic rights by the mapping below.
    constexpr DWORD kRead = 1, kWrite = 2;
    BOOL granted = FALSE;
    // SidStart, the last DWORD of the ACE, is already the beginning of the SID and must not be
    // counted twice. With the 16-byte Administrators SID this gives 8 + 12 + 16 - 4 = 32 bytes.
    DWORD aclSize = sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + ::GetLengthSid(admins) - sizeof(DWORD);
    std::vector<BYTE> aclBytes(aclSize);
    PACL acl = reinterpret_cast<PACL>(aclBytes.data());
    SECURITY_DESCRIPTOR sd = {};
    // Owner and group are set although they grant nothing here, because AccessCheck rejects a
    // descriptor that lacks them.
    if (::InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION) &&
        ::InitializeAcl(acl, aclSize, ACL_REVISION2) &&
        ::AddAccessAllowedAce(acl, ACL_REVISION2, kRead | kWrite, admins) &&
        ::SetSecurityDescriptorDacl(&sd, TRUE, acl, FALSE) && ::SetSecurityDescriptorGroup(&sd, admins, FALSE) &&
        ::SetSecurityDescriptorOwner(&sd, admins, FALSE) && ::IsValidSecurityDescriptor(&sd)) {
        GENERIC_MAPPING mapping = {kRead, kWrite, 0, kRead | kWrite};
        PRIVILEGE_SET privileges = {};
        DWORD privilegesSize = sizeof(privileges);
        DWORD grantedAccess = 0;
        BOOL status = FALSE;
        // Two results must agree: the return value says whether the check could run, status
        // whether access was granted. For an administrator who is not elevated under UAC the group
        // is marked deny-only, so the answer is FALSE.
        if (::AccessCheck(&sd, token, kRead, &mapping, &privileges, &privilegesSize, &grantedAccess, &status))
            granted = status;
    }
    ::FreeSid(admins);
    return granted;
}

// Takes over the process handle and closes it, so the caller must not use it afterwards. The value
// in failed is returned when the exit code cannot be read.
DWORD WaitAndGetExitCode(HANDLE process, DWORD failed) {
    ::WaitForSingleObject(process, INFINITE);
    DWORD code = 0;
    if (!::GetExitCodeProcess(process, &code)) code = failed;
    ::CloseHandle(process);
    return code;
}

}  // namespace

BOOL QovIsAutoRun(const std::wstring& valueName) {
    // The machine-wide entry is looked up only when the current user has none.
    return ValueExists(HKEY_CURRENT_USER, valueName) || ValueExists(HKEY_LOCAL_MACHINE, valueName);
}

BOOL QovSetAutoRun(HKEY root, const std::wstring& valueName, const std::wstring& commandLine) {
    // The command line is stored as given; QovSetAutoRunProgram is the variant that adds quotes
    // round the program.
    return WriteString(root, kRunKey, valueName, commandLine);
}

BOOL QovSetAutoRunProgram(HKEY root, const std::wstring& valueName, const std::wstring& programPath,
                          const std::wstring& parameters) {
    return QovSetAutoRun(root, valueName, QuotedCommandLine(programPath, parameters));
}

BOOL QovRemoveAutoRun(const std::wstring& valueName) {
    // Both roots are cleared because QovIsAutoRun accepts either. The result is TRUE even if a
    // deletion was refused; QovIsAutoRun tells whether an entry remains.
    DeleteRunValue(HKEY_CURRENT_USER, valueName);
    DeleteRunValue(HKEY_LOCAL_MACHINE, valueName);
    return TRUE;
}

std::wstring QovGetUserName() {
    wchar_t name[260] = {};
    DWORD size = static_cast<DWORD>(std::size(name));
    if (!::GetUserNameW(name, &size)) return std::wstring();
    return name;
}

BOOL QovIsSystemUser() {
    // By SID: the account name is localised and can be taken by an ordinary user.
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return FALSE;
    BOOL result = FALSE;
    // The query without a buffer is expected to fail; it is made for the size it reports. If that
    // stays 0, the answer remains FALSE.
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    if (size) {
        std::vector<BYTE> buf(size);
        BYTE systemSid[SECURITY_MAX_SID_SIZE] = {};
        DWORD sidSize = sizeof(systemSid);
        if (::GetTokenInformation(token, TokenUser, buf.data(), size, &size) &&
            ::CreateWellKnownSid(WinLocalSystemSid, nullptr, systemSid, &sidSize)) {
            // The SID pointer in TOKEN_USER leads into buf itself, so buf has to live until the
            // comparison is done.
            const TOKEN_USER* user = reinterpret_cast<const TOKEN_USER*>(buf.data());
            result = ::EqualSid(user->User.Sid, systemSid);
        }
    }
    ::CloseHandle(token);
    return result;
}

BOOL QovIsAdmin() {
    // AccessCheck wants an impersonation token, and this gives the thread one that stands for the
    // process itself.
    bool impersonating = ::ImpersonateSelf(SecurityImpersonation) != FALSE;
    HANDLE token = nullptr;
    // TRUE has the right to open the token checked against the process rather than the
    // impersonated identity.
    BOOL opened = ::OpenThreadToken(::GetCurrentThread(), TOKEN_QUERY, TRUE, &token);
    // The process token is tried only when the thread has none; after any other error the answer
    // is FALSE.
    if (!opened && ::GetLastError() == ERROR_NO_TOKEN)
        opened = ::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY | TOKEN_DUPLICATE, &token);
    BOOL result = FALSE;
    if (opened) {
        result = TokenIsAdmin(token);
        ::CloseHandle(token);
    }
    // Every path ends the impersonation: the thread must not keep a token it did not have.
    if (impersonating) ::RevertToSelf();
    return result;
}

HANDLE QovCreateProcess(const std::wstring& programPath, const std::wstring& parameters, BOOL show) {
    std::wstring commandLine = QuotedCommandLine(programPath, parameters);
    // Cutting a longer line would run a different command.
    if (commandLine.size() > kMaxCommandLine) return nullptr;
    // CreateProcessW needs a writable line, so it gets a copy. The iterators do not cover the
    // terminating null, which is added separately.
    std::vector<wchar_t> buf(commandLine.begin(), commandLine.end());
    buf.push_back(L'\0');

    STARTUPINFOW si = {};
    si.cb = sizeof(si);
    // Without this flag wShowWindow would be ignored and show would have no effect.
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = static_cast<WORD>(show ? SW_SHOW : SW_HIDE);
    PROCESS_INFORMATION pi = {};
    // With no separate application name, the quoted first part of the line decides which program
    // is started. The new process inherits no handles.
    if (!::CreateProcessW(nullptr, buf.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return nullptr;
    ::CloseHandle(pi.hThread);
    // The caller owns the returned handle and has to close it, as both waiting functions do.
    return pi.hProcess;
}

DWORD QovRunProcessAndWait(const std::wstring& programPath, const std::wstring& parameters, BOOL show,
                           bool& started) {
    started = false;
    HANDLE process = QovCreateProcess(programPath, parameters, show);
    if (!process) return QOV_PROCESS_NOT_RUN;
    ::WaitForSingleObject(process, INFINITE);
    DWORD code = 0;
    // started becomes true only once the exit code has been read. It lets the caller tell a
    // program that itself ended with QOV_PROCESS_NOT_RUN from one that was not run.
    started = ::GetExitCodeProcess(process, &code) != FALSE;
    ::CloseHandle(process);
    return started ? code : QOV_PROCESS_NOT_RUN;
}

DWORD QovRunProcessAndWait(const std::wstring& programPath, const std::wstring& parameters, BOOL show) {
    bool started = false;
    return QovRunProcessAndWait(programPath, parameters, show, started);
}

HANDLE QovShellExecuteEx(HWND window, const std::wstring& verb, const std::wstring& file,
                         const std::wstring& parameters, const std::wstring& folder, int showCommand) {
    SHELLEXECUTEINFOW sei = {};
    sei.cbSize = sizeof(sei);
    // Failures show in the result only, never as the shell's error box.
    sei.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    sei.hwnd = window;
    // A null verb asks the shell for the file type's default action.
    sei.lpVerb = verb.empty() ? nullptr : verb.c_str();
    sei.lpFile = file.c_str();
    sei.lpParameters = parameters.empty() ? nullptr : parameters.c_str();
    sei.lpDirectory = folder.empty() ? nullptr : folder.c_str();
    sei.nShow = showCommand;
    if (!::ShellExecuteExW(&sei)) return nullptr;
    // This can be null even after success, for example when a document is handed to a program
    // already running. Otherwise the caller has to close the handle.
    return sei.hProcess;
}

DWORD QovShellExecuteAndWait(HWND window, const std::wstring& verb, const std::wstring& file,
                             const std::wstring& parameters, const std::wstring& folder, int showCommand) {
    constexpr DWORD kNotRun = 255;
    HANDLE process = QovShellExecuteEx(window, verb, file, parameters, folder, showCommand);
    // No process to wait for gives 255, whether the start failed or no new process came of it. A
    // program ending with 255 looks the same.
    if (!process) return kNotRun;
    return WaitAndGetExitCode(process, kNotRun);
}

BOOL QovLoadCharsetCodePages(std::map<BYTE, UINT>& table) {
    Microsoft::WRL::ComPtr<IMultiLanguage> mlang;
    // COM must already be initialised on the calling thread, or the object cannot be created and
    // the result is FALSE.
    if (FAILED(::CoCreateInstance(CLSID_CMultiLanguage, nullptr, CLSCTX_INPROC_SERVER, kIID_IMultiLanguage,
                                  reinterpret_cast<void**>(mlang.GetAddressOf()))) ||
        !mlang)
        return FALSE;
    Microsoft::WRL::ComPtr<IEnumCodePage> codePages;
    if (FAILED(mlang->EnumCodePages(MIMECONTF_BROWSER, codePages.GetAddressOf())) || !codePages) return FALSE;
    MIMECPINFO info = {};
    ULONG fetched = 0;
    while (codePages->Next(1, &info, &fetched) == S_OK && fetched == 1) {
        table.emplace(info.bGDICharset, info.uiCodePage);  // the first one enumerated stays
        fetched = 0;
    }
    return TRUE;
}

UINT QovGdiCharsetToCodePage(BYTE charset) {
    if (charset == ANSI_CHARSET) return ::GetACP();
    static std::map<BYTE, UINT> table;
    // The table is kept between calls, so the enumeration is not repeated once it has brought
    // entries. After a failure the table is still empty and the next call tries again; 0 stands
    // for no known code page.
    if (table.empty() && !QovLoadCharsetCodePages(table)) return 0;
    auto it = table.find(charset);
    return it == table.end() ? 0 : it->second;
}

BOOL QovIsFirstTimeToday(const std::wstring& keyPath, const std::wstring& valueName) {
    __time64_t now = _time64(nullptr);
    std::wstring stored;
    // Reading must come before the write below, which replaces the stored time. As each call
    // writes, a second call on the same day finds today's time and returns FALSE.
    bool haveStored = ReadString(HKEY_CURRENT_USER, keyPath.c_str(), valueName, stored);
    WriteString(HKEY_CURRENT_USER, keyPath.c_str(), valueName, wstr::Format(L"%lld", static_cast<long long>(now)));
    if (!haveStored) return TRUE;

    wchar_t* end = nullptr;
    __time64_t then = static_cast<__time64_t>(std::wcstoll(stored.c_str(), &end, 10));
    tm thenTm = {}, nowTm = {};
    // end still at the beginning means that no number was found. Such a text, or a time that
    // cannot be converted, counts as a first time.
    if (end == stored.c_str() || _localtime64_s(&thenTm, &then) != 0 || _localtime64_s(&nowTm, &now) != 0)
        return TRUE;
    // Local calendar days are compared, not elapsed hours: 23:59 and 00:01 two minutes later give
    // TRUE, 00:01 and 23:00 on one day give FALSE.
    return thenTm.tm_year != nowTm.tm_year || thenTm.tm_mon != nowTm.tm_mon || thenTm.tm_mday != nowTm.tm_mday;
}
