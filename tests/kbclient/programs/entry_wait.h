// What the test entries of QovEntryTest.dll echo, for tests that start Qov.exe through the shell and
// so get no process handle to wait on.
#pragma once

#include <windows.h>

#include <string>

#include "tests/support/test_util.h"
#include "winlayer/strings.h"

namespace qtest {

// Points the entries at a file of a scratch folder for the life of the object.
class EntryEcho {
public:
    EntryEcho() { ::SetEnvironmentVariableW(L"QOV_ENTRY_OUT", m_file.c_str()); }
    ~EntryEcho() { ::SetEnvironmentVariableW(L"QOV_ENTRY_OUT", nullptr); }

    // "<entry>|<arguments>" once an entry has written it, "" after the time-out.
    std::wstring Wait(DWORD timeoutMs = 30000) {
        for (DWORD waited = 0; waited < timeoutMs; waited += 50) {
            if (FileExists(m_file)) {
                const std::wstring text = wstr::FromUtf8(ReadBytes(m_file));
                ::DeleteFileW(m_file.c_str());
                return text;
            }
            ::Sleep(50);
        }
        return std::wstring();
    }

private:
    ScratchDir m_dir{L"echo"};
    std::wstring m_file = m_dir / L"echo.txt";
};

}  // namespace qtest
