/*
 * Splits a command line into switch texts, reads typed values out of them, and holds a named mutex
 * that marks the running program. The overloads taking a whole command line parse it and pass the
 * pieces to the list overload, so a caller with several questions can parse once and reuse the
 * list. The single-instance functions share one process-wide holder.
 */
#include "foundation/QovCommandLine.h"

#include <climits>
#include <cwchar>

#include "foundation/QovStringList.h"
#include "winlayer/strings.h"

void QovParseCommandLine(const std::wstring& commandLine, QovStringArray& items) {
    // The blank in front lets a command line that starts with "/" split like any other.
    QovSplitTextByText(L" " + commandLine, L" /", false, items);
}

std::wstring QovGetCommandLineValue(const QovStringArray& items, const std::wstring& name) {
    return QovGetNamedValue(items, name);
}

std::wstring QovGetCommandLineValue(const std::wstring& commandLine, const std::wstring& name) {
    QovStringArray items;
    QovParseCommandLine(commandLine, items);
    return QovGetCommandLineValue(items, name);
}

BOOL QovGetCommandLineBool(const QovStringArray& items, const std::wstring& name, BOOL defaultValue) {
    const std::wstring value = QovGetCommandLineValue(items, name);
    if (wstr::EqualNoCase(value, L"1") || wstr::EqualNoCase(value, L"true")) return TRUE;
    if (wstr::EqualNoCase(value, L"0") || wstr::EqualNoCase(value, L"false")) return FALSE;
    return defaultValue;
}

int QovGetCommandLineInt(const QovStringArray& items, const std::wstring& name, int defaultValue) {
    const std::wstring value = QovGetCommandLineValue(items, name);
    if (value.empty()) return defaultValue;
    const long long number = std::wcstoll(value.c_str(), nullptr, 10);
    // "12abc" parses as 12 and passes this range test; the round trip below then compares "12"
    // with "12abc" and gives the default. "-5" comes back as "-5" and is accepted.
    if (number < INT_MIN || number > INT_MAX) return defaultValue;
    // The round trip refuses leading zeros, signs, trailing text and clamped overflow alike.
    if (wstr::Format(L"%d", static_cast<int>(number)) != value) return defaultValue;
    return static_cast<int>(number);
}

BOOL QovHasCommandLineSwitch(const QovStringArray& items, const std::wstring& name) {
    if (name.empty()) return FALSE;
    for (const auto& item : items)
        if (wstr::StartsWithNoCase(item, name)) return TRUE;
    return FALSE;
}

BOOL QovHasCommandLineSwitch(const std::wstring& commandLine, const std::wstring& name) {
    QovStringArray items;
    QovParseCommandLine(commandLine, items);
    return QovHasCommandLineSwitch(items, name);
}

BOOL QovCreateSingleInstanceMutex(HANDLE& handle, const std::wstring& name) {
    handle = ::CreateMutexW(nullptr, TRUE, name.c_str());
    // CreateMutexW also returns a valid handle when the mutex already exists, so only the last
    // error tells the cases apart, and it must be read before another call changes it. Keeping
    // that handle would hold the name alive after the first program ends.
    if (handle && ::GetLastError() == ERROR_ALREADY_EXISTS) {
        ::CloseHandle(handle);
        handle = nullptr;
        return FALSE;
    }
    return TRUE;
}

CQovSingletonApp::~CQovSingletonApp() { Release(); }

BOOL CQovSingletonApp::Create(const std::wstring& name) {
    // Without this, a second call with the same name would find this process's own mutex and
    // report another instance.
    Release();
    return QovCreateSingleInstanceMutex(m_mutex, name);
}

BOOL CQovSingletonApp::Release() {
    if (!m_mutex) return FALSE;
    ::CloseHandle(m_mutex);
    m_mutex = nullptr;
    return TRUE;
}

CQovSingletonAppEx::~CQovSingletonAppEx() = default;

CQovSingletonApp* QovGetSingletonApp() {
    static CQovSingletonApp app;
    return &app;
}

BOOL QovCreateSingleInstance(const std::wstring& name) { return QovGetSingletonApp()->Create(name); }

BOOL QovReleaseSingleInstance() { return QovGetSingletonApp()->Release(); }
