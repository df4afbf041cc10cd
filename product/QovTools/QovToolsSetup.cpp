#include "product/QovTools/QovToolsSetup.h"

#include <mutex>

#include "foundation/QovGlobal.h"
#include "foundation/QovPath.h"

namespace {
std::mutex& SetupLock() {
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
    return Setup();
}

void QovToolsSetLogFile(const std::wstring& fileName) {
    std::lock_guard<std::mutex> guard(SetupLock());
    Setup().logFileName = fileName;
}

void QovToolsSetTempFolder(const std::wstring& folder) {
    std::wstring f = folder;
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
