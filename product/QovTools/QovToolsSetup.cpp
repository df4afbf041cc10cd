/*
 * Keeps one set of set-up values for the whole process behind a mutex and answers the questions
 * that depend on them. Setters store under the lock; the other functions take a full copy through
 * QovToolsGetSetup and do their file work after the lock is released. The mutex is not recursive,
 * so code holding it must not call QovToolsGetSetup or QovToolsLog.
 */
#include "product/QovTools/QovToolsSetup.h"

#include <mutex>

#include "foundation/QovGlobal.h"
#include "foundation/QovIniFile.h"
#include "foundation/QovLiteral.h"
#include "foundation/QovPath.h"
#include "foundation/QovSettings.h"

namespace {
std::mutex& SetupLock() {
    // A function-local static is built on first use, and by one thread only, so the lock exists
    // even for a call made during static initialization.
    static std::mutex lock;
    return lock;
}
QovToolsSetup& Setup() {
    static QovToolsSetup setup;
    return setup;
}
}  // namespace

QovToolsSetup QovToolsGetSetup() {
    std::lock_guard<std::mutex> guard(SetupLock());
    // The copy is made before the guard is destroyed, so no setter can change a string halfway
    // through.
    return Setup();
}

void QovToolsSetLogFile(const std::wstring& fileName) {
    std::lock_guard<std::mutex> guard(SetupLock());
    Setup().logFileName = fileName;
}

void QovToolsSetTempFolder(const std::wstring& folder) {
    std::wstring f = folder;
    // An empty folder stays empty, because that is what makes QovToolsNewOutputFolder fall back to
    // the system temp folder.
    if (!f.empty()) QovPathAddBackslash(f);
    std::lock_guard<std::mutex> guard(SetupLock());
    Setup().tempPath = f;
}

void QovToolsSetSettingsFile(const std::wstring& fileName) {
    std::lock_guard<std::mutex> guard(SetupLock());
    Setup().settingsFileName = fileName;
}

void QovToolsSetSkinFile(const std::wstring& fileName) {
    std::lock_guard<std::mutex> guard(SetupLock());
    Setup().skinFileName = fileName;
}

void QovToolsLog(const std::wstring& line) {
    std::wstring file = QovToolsGetSetup().logFileName;
    // The log may be shared with the host, which writes it line by line the same way.
    if (!file.empty()) QovAppendLogLine(file, line);
}

std::wstring QovToolsNewOutputFolder() {
    static LONG counter = 0;
    std::wstring base = QovToolsGetSetup().tempPath;
    if (base.empty()) base = QovGetTempPath() + L"QovTools\\";
    const std::wstring folder = base + L"QovTools_" + std::to_wstring(::GetCurrentProcessId()) + L"_" +
                                std::to_wstring(::GetTickCount()) + L"_" +
                                std::to_wstring(::InterlockedIncrement(&counter)) + L"\\";
    if (!QovEnsurePathExists(folder)) {
        QovToolsLog(L"Failed to create the folder " + folder);
        return std::wstring();
    }
    return folder;
}

int QovToolsTabSize() {
    const std::wstring file = QovToolsGetSetup().settingsFileName;
    if (file.empty() || !QovIsFileExists(file)) return 4;
    CMorvekSettings settings(file);
    const int size = settings.GetInt(L"Editor", L"TabSize", 4);
    // A size out of range is replaced, not clamped: both 0 and 17 give 4.
    return size >= 1 && size <= 16 ? size : 4;
}

// The skin file is loaded anew on each call. An entry that is present but empty counts as not set,
// so the search goes on to the plain key and then to def.
COLORREF QovToolsSkinColor(const std::wstring& key, COLORREF def) {
    const std::wstring file = QovToolsGetSetup().skinFileName;
    CQovIniFileEx skin;
    if (file.empty() || !skin.LoadFromFile(file)) return def;
    std::wstring value = skin.GetString(L"Colors", L"Bubble_" + key);
    if (value.empty()) value = skin.GetString(L"Colors", key);
    return value.empty() ? def : QovHexTextToColor(value);
}
