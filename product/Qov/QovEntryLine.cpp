/*
 * Splits the command line of Qov.exe into a library, an entry name and the argument text, and
 * decides whether that library and entry may be used. The checks narrow in order: the program name
 * is skipped, the rest is parsed, the library is tied to one folder, and once it is loaded, the
 * entry is looked up in the list it exports. The functions share no state, and the last three
 * answer FALSE on refusal, so a caller can stop at the first one.
 */
#include "product/Qov/QovEntryLine.h"

#include <cstring>
#include <cwctype>

#include "contracts/QovDllEntry.h"
#include "foundation/QovPath.h"
#include "kbclient/MorvekPrograms.h"

namespace {

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

// Both sides get the same long form and a closing backslash first, so spelling differences do not
// count; the ordinal compare ignores case and does not depend on the locale.
bool SameFolder(std::wstring a, std::wstring b) {
    a = QovGetLongPath(a);
    b = QovGetLongPath(b);
    QovPathAddBackslash(a);
    QovPathAddBackslash(b);
    return ::CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()),
                                  TRUE) == CSTR_EQUAL;
}

}  // namespace

std::wstring QovSkipProgramName(const wchar_t* commandLine) {
    if (!commandLine) return std::wstring();
    const wchar_t* p = commandLine;
    if (*p == L'"') {
        ++p;
        while (*p && *p != L'"') ++p;
        // An unclosed quote leaves p on the terminator, and the result is then empty.
        if (*p) ++p;
    } else {
        while (*p && !IsBlank(*p)) ++p;
    }
    while (IsBlank(*p)) ++p;
    return p;
}

// For "a.dll", Run x y with the quotes around a.dll, close is 6, dll is a.dll, entry is Run and
// arguments is x y. On FALSE, out may be partly filled.
BOOL QovParseEntryLine(const std::wstring& line, QovEntryLine& out) {
    out = QovEntryLine();
    size_t i = 0;
    if (i >= line.size() || line[i] != L'"') return FALSE;
    const size_t close = line.find(L'"', 1);
    if (close == std::wstring::npos || close == 1) return FALSE;
    out.dll = line.substr(1, close - 1);
    i = close + 1;
    if (i >= line.size() || line[i] != L',') return FALSE;
    ++i;
    while (i < line.size() && IsBlank(line[i])) ++i;
    // The entry name ends at the one blank before the arguments.
    const size_t blank = line.find(L' ', i);
    // Without a space the entry runs to the end of the line and arguments stays empty; a second
    // space would belong to the arguments.
    out.entry = line.substr(i, blank == std::wstring::npos ? std::wstring::npos : blank - i);
    if (blank != std::wstring::npos) out.arguments = line.substr(blank + 1);
    return MorvekIsDllEntryName(out.entry);
}

// On FALSE, fullPath is left empty.
BOOL QovResolveEntryDll(const std::wstring& dll, const std::wstring& folder, std::wstring& fullPath) {
    fullPath.clear();
    if (dll.empty() || folder.empty()) return FALSE;
    for (wchar_t c : dll)
        if (c < 32 || c == L'*' || c == L'?' || c == L'<' || c == L'>' || c == L'|' || c == L'"') return FALSE;
    // Any ".." segment, even one that would lead back into the folder, is refused outright.
    if (dll.find(L"..") != std::wstring::npos) return FALSE;
    // One kind of separator from here on, so the checks below need to look for backslashes only.
    std::wstring path = dll;
    for (wchar_t& c : path)
        if (c == L'/') c = L'\\';
    const size_t slash = path.rfind(L'\\');
    if (slash == std::wstring::npos) {
        if (path.find(L':') != std::wstring::npos) return FALSE;  // a drive-relative name or a stream
        fullPath = folder + path;
        return TRUE;
    }
    // Only a drive path "X:\...": no UNC, device (\\?\, \\.\), rooted or relative forms.
    if (path.size() < 4 || !iswalpha(path[0]) || path[1] != L':' || path[2] != L'\\') return FALSE;
    // Searching from index 2 passes over the drive's own colon; a later one would name a stream.
    if (path.find(L':', 2) != std::wstring::npos) return FALSE;
    const std::wstring name = path.substr(slash + 1);
    if (name.empty()) return FALSE;
    if (!SameFolder(path.substr(0, slash + 1), folder)) return FALSE;
    // Built from folder, not from the caller's spelling of it, so both accepted forms give the
    // same path.
    fullPath = folder + name;
    return TRUE;
}

BOOL QovIsDeclaredEntry(HMODULE dll, const std::string& entry) {
    auto list = reinterpret_cast<QovDllEntryListProc>(
        reinterpret_cast<void*>(::GetProcAddress(dll, QOV_DLL_ENTRY_LIST_EXPORT)));
    if (!list || entry.empty()) return FALSE;
    // A list that never ends would be a broken library; no library declares this many entries.
    const char* const* names = list();
    // The names end with a null pointer; a null list gives FALSE like an empty one.
    for (int i = 0; names && names[i] && i < 1024; ++i)
        if (std::strcmp(names[i], entry.c_str()) == 0) return TRUE;
    return FALSE;
}
