/*
 * Locates the product INI file and reads single values from it. The file name is built anew for
 * each read and the store copy is looked for each time, so a copy that appears there takes effect
 * with the next read.
 */
#include "foundation/QovProductIni.h"

#include <windows.h>

#include "foundation/QovDataStore.h"
#include "foundation/QovIdentity.h"
#include "foundation/QovIniFile.h"
#include "foundation/QovPath.h"

namespace {
std::wstring IniTitle() { return QovGetInnerProductName() + L".ini"; }
}  // namespace

std::wstring QovGetAppIniFileName() { return QovGetAppPath() + IniTitle(); }

std::wstring QovGetAppIniString(const std::wstring& section, const std::wstring& key, const wchar_t* def) {
    // Bound to the program-folder copy: a data-store copy has no influence on this read.
    return QovGetProfileString(QovGetAppIniFileName(), section, key, def ? def : L"");
}

std::wstring QovGetProductIniFileName() {
    const std::wstring inStore = MorvekGetDataStorePath() + IniTitle();
    return QovIsFileExists(inStore) ? inStore : QovGetAppIniFileName();
}

int QovGetProductIniInt(const std::wstring& section, const std::wstring& key, int def) {
    return static_cast<int>(
        ::GetPrivateProfileIntW(section.c_str(), key.c_str(), def, QovGetProductIniFileName().c_str()));
}

std::wstring QovGetProductIniString(const std::wstring& section, const std::wstring& key, const wchar_t* def) {
    wchar_t buffer[1024] = {};
    const DWORD n = ::GetPrivateProfileStringW(section.c_str(), key.c_str(), def ? def : L"", buffer, 1024,
                                               QovGetProductIniFileName().c_str());
    // When the text is cut, n is 1023, the buffer size less the terminator.
    return std::wstring(buffer, n < 1024 ? n : 1023);
}
