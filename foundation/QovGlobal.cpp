#include "foundation/QovGlobal.h"

#include "winlayer/winlog.h"

#include <cstdio>
#include <iterator>

#include "foundation/QovDataStore.h"
#include "foundation/QovDateTime.h"
#include "foundation/QovIdentity.h"
#include "foundation/QovMessage.h"
#include "foundation/QovPath.h"
#include "foundation/QovTextFile.h"
#include "winlayer/strings.h"

// ---- IQovGlobal ----

std::wstring IQovGlobal::GetExtraText() { return std::wstring(); }

void IQovGlobal::WriteDebugLog(const std::wstring& message) {
    static const bool debug = [] {
        const wchar_t* line = ::GetCommandLineW();
        return line && wstr::FindNoCase(line, L"/Debug") != std::wstring::npos;
    }();
    if (debug) WriteLog(message);
}

// ---- CQovGlobalDefault ----

CQovGlobalDefault::CQovGlobalDefault(BOOL deleteTempFolderAtExit)
    : CQovGlobalDefault(deleteTempFolderAtExit, QovGetProductName()) {}

CQovGlobalDefault::CQovGlobalDefault(BOOL deleteTempFolderAtExit, const std::wstring& productName)
    : m_productName(productName), m_deleteTempFolderAtExit(deleteTempFolderAtExit) {}

CQovGlobalDefault::~CQovGlobalDefault() {
    if (!m_productName.empty() && m_deleteTempFolderAtExit && !m_tempFolder.empty())
        QovDeleteFolderContents(m_tempFolder);
}

void CQovGlobalDefault::WriteLog(const std::wstring&) {}

std::wstring CQovGlobalDefault::GetTempFolder() {
    if (m_tempFolder.empty()) {
        std::wstring folder = QovGetTempPath();
        QovPathAddBackslash(folder);
        if (!m_productName.empty()) {
            folder += m_productName;
            QovPathAddBackslash(folder);
            QovEnsurePathExists(folder);
        }
        m_tempFolder = folder;
    }
    return m_tempFolder;
}

BOOL CQovGlobalDefault::IsResourceFilePath(const std::wstring& path) {
    return wstr::StartsWith(path, L"%ResourceFilePath%/");
}

void CQovGlobalDefault::OnDownloadProgress(UINT32, UINT32, const std::wstring&) {}

std::wstring CQovGlobalDefault::GetProductName() { return m_productName; }

// ---- CMorvekGlobal ----

namespace {
// Set while the process-wide object is being built: lines logged by the identity read go nowhere.
bool& GlobalBuilding() {
    static bool building = false;
    return building;
}
}  // namespace

CMorvekGlobal::CMorvekGlobal() : CQovGlobalDefault(FALSE) {}

CMorvekGlobal::CMorvekGlobal(const std::wstring& productName) : CQovGlobalDefault(FALSE, productName) {}

CMorvekGlobal::~CMorvekGlobal() = default;

void CMorvekGlobal::WriteLog(const std::wstring& message) {
    // Working out the log file name may log a failure of its own; that line is dropped rather than
    // recursing into a name that is still being worked out.
    static bool writing = false;
    if (writing || GlobalBuilding()) return;
    writing = true;
    // The log is where failures go: a line it cannot take (no memory even for the file's name) has
    // nowhere else to go, and must not take the caller down with it.
    try {
        QovAppendLogLine(MorvekGetLogFileName(), message);
    } catch (const std::exception&) {
    }
    writing = false;
}

CMorvekGlobal* MorvekGetGlobal() {
    if (GlobalBuilding()) {
        // A call from inside the identity read that builds the real object: re-entering its
        // construction would deadlock, so hand out a silent stand-in.
        static CMorvekGlobal early{std::wstring()};
        return &early;
    }
    GlobalBuilding() = true;
    static CMorvekGlobal global;
    GlobalBuilding() = false;
    // The window layer sits below this library and logs through a sink handed to it from here.
    [[maybe_unused]] static const bool sinkSet =
        (QovSetWinLayerLogSink([](const std::wstring& line) { MorvekGetGlobal()->WriteLog(line); }), true);
    return &global;
}

void MorvekLog(const std::wstring& line) { MorvekGetGlobal()->WriteLog(line); }

void MorvekLog1(const wchar_t* tmpl, const std::wstring& arg) { MorvekLog(QovFormatMessage1(tmpl, arg)); }

void MorvekLogOutOfMemory(const wchar_t* action, const std::wstring& name) {
    MorvekLog(std::wstring(L"Failed to ") + action + (name.empty() ? L"" : L": " + name) + L": out of memory");
}

// ---- Log file ----

namespace {
constexpr DWORD kMaxLogSize = 0x100000;

std::wstring ProgramFileName() {
    wchar_t buf[1024] = {};
    DWORD n = ::GetModuleFileNameW(nullptr, buf, static_cast<DWORD>(std::size(buf)));
    return QovExtractFileName(QovGetLongPath(std::wstring(buf, n)));
}

std::wstring LogLine(const std::wstring& message) {
    std::wstring text = message;
    for (wchar_t& c : text)
        if (c == L'\r' || c == L'\n') c = L' ';
    return ProgramFileName() + L" " + QovFormatLongDateTime(CQovDateTime::Now()) + L" (" +
           wstr::Format(L"%d", static_cast<int>(::GetTickCount())) + L"): " + text + L"\r\n";
}

struct FileCloser {
    FILE* f;
    ~FileCloser() {
        if (f) fclose(f);
    }
};
}  // namespace

bool QovAppendLogLine(const std::wstring& logFileName, const std::wstring& message) {
    try {
        if (QovGetFileSize(logFileName) > kMaxLogSize || QovGetTextFileBom(logFileName) != QOV_BOM_UTF16LE)
            ::DeleteFileW(logFileName.c_str());
        const bool exists = QovIsFileExists(logFileName);
        FileCloser file{_wfopen(logFileName.c_str(), exists ? L"r+b" : L"wb")};
        if (!file.f) return false;
        if (exists) {
            if (fseek(file.f, 0, SEEK_END) != 0) return false;
        } else {
            static const unsigned char bom[2] = {0xFF, 0xFE};
            if (fwrite(bom, 1, sizeof(bom), file.f) != sizeof(bom)) return false;
        }
        // wchar_t is UTF-16LE on every target, so the characters go out as they are.
        const std::wstring line = LogLine(message);
        const bool written = fwrite(line.data(), sizeof(wchar_t), line.size(), file.f) == line.size();
        return fflush(file.f) == 0 && written;
    } catch (const std::exception&) {
        // The log cannot take a line about itself: the caller has the answer.
        return false;
    }
}

void QovAppendLogLineId(const std::wstring& logFileName, UINT id) {
    // The untranslated text of the program's own string table.
    const wchar_t* text = nullptr;
    int n = ::LoadStringW(::GetModuleHandleW(nullptr), id, reinterpret_cast<wchar_t*>(&text), 0);
    QovAppendLogLine(logFileName, n > 0 && text ? std::wstring(text, n) : std::wstring());
}

void QovAppendLogLine1(const std::wstring& logFileName, const std::wstring& tmpl, const std::wstring& a1) {
    QovAppendLogLine(logFileName, QovFormatMessage1(tmpl, a1));
}

void QovAppendLogLineId1(const std::wstring& logFileName, UINT id, const std::wstring& a1) {
    QovAppendLogLine(logFileName, QovFormatMessageId1(id, a1));
}

void QovAppendLogLine2(const std::wstring& logFileName, const std::wstring& tmpl, const std::wstring& a1,
                       const std::wstring& a2) {
    QovAppendLogLine(logFileName, QovFormatMessage2(tmpl, a1, a2));
}

void QovAppendLogLineId2(const std::wstring& logFileName, UINT id, const std::wstring& a1,
                         const std::wstring& a2) {
    QovAppendLogLine(logFileName, QovFormatMessageId2(id, a1, a2));
}

// ---- Scope helpers ----

CQovLogScope::CQovLogScope(const std::wstring& name) : m_name(name) {
    MorvekGetGlobal()->WriteDebugLog(QovFormatMessage1(L"%1 begin", m_name));
}

CQovLogScope::~CQovLogScope() { MorvekGetGlobal()->WriteDebugLog(QovFormatMessage1(L"%1 end", m_name)); }
