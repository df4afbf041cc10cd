// The user-interface language and the folders and names that depend on it.
#include <shlwapi.h>

#include "foundation/QovGlobal.h"
#include "foundation/QovIdentity.h"
#include "foundation/QovIniFile.h"
#include "foundation/QovPath.h"
#include "foundation/QovRegistry.h"
#include "foundation/QovStringList.h"
#include "foundation/QovTranslate.h"
#include "winlayer/strings.h"

namespace {

const wchar_t kLcidValue[] = L"LCID";

// Read at the first call and kept for the life of the process, so later edits of the file go
// unseen. The flag is set before loading, so an absent file is not tried again.
const CQovIniFileEx& TranslationsIni() {
    static CQovIniFileEx ini;
    static bool loaded = false;
    if (!loaded) {
        loaded = true;
        // An absent file leaves every value empty.
        ini.LoadFromFile(QovGetAppPath() + L"translations.ini");
    }
    return ini;
}

// Accepts 1 to 10 digits, enough for the largest 32-bit value, 4294967295. Folders such as
// "2052old" are passed over.
bool IsDecimalName(const std::wstring& name) {
    if (name.empty() || name.size() > 10) return false;
    for (wchar_t c : name)
        if (c < L'0' || c > L'9') return false;
    return true;
}

}  // namespace

// Worked out anew at each call, so a changed setting counts at the next one. A stored 0 or no
// value at all means the user's Windows locale.
LCID QovGetUILanguage() {
    LCID lcid = QovGetRegDWORD(HKEY_CURRENT_USER, QovGetRegKeyPath().c_str(), kLcidValue, 0);
    if (lcid == 0) lcid = ::GetUserDefaultLCID();
    std::wstring excludes = QovGetOemValue(L"Common", L"UIExcludes", TRUE);
    if (!excludes.empty()) {
        QovStringArray items;
        QovSplitText(excludes, L',', items);
        // Compared exactly: an item written with a blank does not match.
        if (QovFindInArrayExact(items, std::to_wstring(lcid)) >= 0) lcid = 0;
    }
    // Mapping comes after the exclusion test, so excludes name unmapped numbers: with 3076 set,
    // excluding "3076" gives 0, while excluding "1028" still gives 1028.
    return QovMapUILanguage(lcid);
}

// Stores the number unmapped and does not reload the table. Storing 0 goes back to the Windows
// locale.
BOOL QovSetUILanguage(LCID lcid) {
    return QovWriteRegDWORD(HKEY_CURRENT_USER, QovGetRegKeyPath().c_str(), kLcidValue, lcid);
}

// Folds the regional Chinese variants into two numbers so that one folder serves each group: 4100
// becomes 2052. Other values, 0 included, pass unchanged.
LCID QovMapUILanguage(LCID lcid) {
    switch (lcid) {
    case 3076:  // Chinese (Hong Kong)
    case 1028:
    case 5124:  // Chinese (Macao)
        return 1028;
    case 2052:
    case 4100:  // Chinese (Singapore)
        return 2052;
    default:
        return lcid;
    }
}

std::wstring QovGetTranslationsFolder() {
    static std::wstring folder;
    if (folder.empty()) {
        std::wstring app = QovGetAppPath();
        std::wstring path = TranslationsIni().GetString(L"Common", L"Path");
        if (path.empty()) {
            folder = app + L"translations\\";
        } else {
            wchar_t combined[MAX_PATH * 4] = {};
            // PathCombine keeps an absolute path as it is.
            if (path.size() < MAX_PATH && ::PathCombineW(combined, app.c_str(), path.c_str()))
                folder = combined;
            else
                folder = ::PathIsRelativeW(path.c_str()) ? app + path : path;
        }
        QovPathAddBackslash(folder);
    }
    return folder;
}

std::wstring QovGetLanguageFolder() {
    LCID lcid = QovGetUILanguage();
    if (lcid == 0) return std::wstring();
    std::wstring folder = QovGetTranslationsFolder() + std::to_wstring(lcid) + L"\\";
    // Without a folder for the language the answer is empty, which QovIsUntranslated and
    // CQovTranslations::Load take as untranslated.
    if (!::PathIsDirectoryW(folder.c_str())) return std::wstring();
    return folder;
}

BOOL QovIsUntranslated() { return QovGetLanguageFolder().empty(); }

// Appends without clearing the list. 1033 is added whether or not a folder has that name, so it
// can occur twice; the map form below merges such repeats.
BOOL QovGetAvailableLanguages(std::vector<LCID>& languages) {
    QovStringArray folders;
    QovEnumFolders(QovGetTranslationsFolder(), folders, 0);
    for (const std::wstring& path : folders) {
        std::wstring name = QovExtractFileName(path);
        if (!IsDecimalName(name)) continue;
        unsigned long value = std::wcstoul(name.c_str(), nullptr, 10);
        // 0 is left out because it stands for untranslated.
        if (value != 0) languages.push_back(static_cast<LCID>(value));
    }
    languages.push_back(1033);  // the built-in English
    return TRUE;
}

BOOL QovGetAvailableLanguages(std::map<LCID, std::wstring>& languages) {
    std::vector<LCID> list;
    QovGetAvailableLanguages(list);
    for (LCID lcid : list) languages[lcid] = QovGetLanguageDisplayName(lcid);
    return TRUE;
}

std::wstring QovGetLanguageDisplayName(LCID lcid) {
    // A Chinese system names its own languages in the common short form.
    if (::GetACP() == 936) {
        if (lcid == 2052) return L"\u7B80\u4F53\u4E2D\u6587";
        if (lcid == 1028) return L"\u7E41\u4F53\u4E2D\u6587";
    }
    wchar_t name[256] = {};
    if (::GetLocaleInfoW(lcid, LOCALE_SLANGUAGE, name, 256) <= 0) return std::wstring();
    return name;
}

std::wstring QovGetTranslationProductName() {
    static std::wstring name;
    if (name.empty()) {
        name = TranslationsIni().GetString(L"Common", L"ProductName");
        // The length limit applies only to the name from the ini file; without one the global
        // product name is used uncut.
        if (name.size() > 259) name.resize(259);
        if (name.empty()) name = MorvekGetGlobal()->GetProductName();
    }
    return name;
}

UINT QovGetLocaleCodePage(LCID lcid) {
    wchar_t text[16] = {};
    if (::GetLocaleInfoW(lcid, LOCALE_IDEFAULTANSICODEPAGE, text, 16) > 0) {
        UINT codePage = static_cast<UINT>(std::wcstoul(text, nullptr, 10));
        // Locales that have no ANSI code page, such as Hindi, report 0 and get the system's code
        // page instead.
        if (codePage != 0) return codePage;
    }
    return ::GetACP();
}
