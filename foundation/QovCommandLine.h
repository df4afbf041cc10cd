// /Name=value switches of a command line, and a named mutex that tells a second start of the program
// that the first one still runs. Nothing here logs or shows a message: the callers decide.
#pragma once

#include "foundation/QovTypes.h"

#include <windows.h>

#include <string>

// Splits at every blank-and-slash (a blank is put in front first) and appends the pieces. Values are
// not quoted: they run up to the next blank-and-slash and may hold blanks.
void QovParseCommandLine(const std::wstring& commandLine, QovStringArray& items);

// The trimmed value of the first switch name=...; the name is compared without case. Empty when absent.
std::wstring QovGetCommandLineValue(const std::wstring& commandLine, const std::wstring& name);
std::wstring QovGetCommandLineValue(const QovStringArray& items, const std::wstring& name);
// "1"/"true" and "0"/"false" without case; anything else gives the default.
BOOL QovGetCommandLineBool(const QovStringArray& items, const std::wstring& name, BOOL defaultValue);
// Only a value that reads back as the same decimal text (no "007", "+7", blanks or overflow).
int QovGetCommandLineInt(const QovStringArray& items, const std::wstring& name, int defaultValue);
// Some item begins with the name (no "=" needed, so /Debugging counts for Debug); FALSE for "".
BOOL QovHasCommandLineSwitch(const QovStringArray& items, const std::wstring& name);
BOOL QovHasCommandLineSwitch(const std::wstring& commandLine, const std::wstring& name);

// Creates the named mutex owned by this thread. FALSE (and a null handle) only when another holder has
// it already; a mutex that cannot be created at all gives TRUE, so the program still starts.
BOOL QovCreateSingleInstanceMutex(HANDLE& handle, const std::wstring& name);

class CQovSingletonApp {
public:
    CQovSingletonApp() = default;
    virtual ~CQovSingletonApp();
    CQovSingletonApp(const CQovSingletonApp&) = delete;
    CQovSingletonApp& operator=(const CQovSingletonApp&) = delete;

    // A handle held from an earlier call is released first, so it can never be lost while held.
    BOOL Create(const std::wstring& name);
    BOOL Release();  // FALSE when nothing was held
    HANDLE Handle() const { return m_mutex; }

private:
    HANDLE m_mutex = nullptr;
};

class CQovSingletonAppEx : public CQovSingletonApp {
public:
    ~CQovSingletonAppEx() override;
};

CQovSingletonApp* QovGetSingletonApp();  // process-wide, created on first use
BOOL QovCreateSingleInstance(const std::wstring& name);  // TRUE: this process is the only instance
BOOL QovReleaseSingleInstance();
