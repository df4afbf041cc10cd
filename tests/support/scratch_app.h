// A program folder of its own for a child test process: a copy of the running test program beside an
// oem.ini naming the product, so the data store, product INI file and registry key it works out
// belong to that folder alone. Results come back as name=value lines of a report file.
#pragma once

#include <windows.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <map>
#include <string>

#include "tests/support/test_util.h"
#include "winlayer/strings.h"

namespace qtest {

class ScratchApp {
public:
    ScratchApp(const std::wstring& productName, const std::wstring& innerName)
        : m_dir(L"app"), m_inner(innerName), m_exe(m_dir.Path() + L"t.exe") {
        ::CopyFileW(SelfPath().c_str(), m_exe.c_str(), FALSE);
        Write(L"oem.ini", L"[Common]\r\nProductName=" + productName + L"\r\nInnerProductName=" + innerName + L"\r\n");
        ::SHDeleteKeyW(HKEY_CURRENT_USER, ProductKey().c_str());
    }
    ~ScratchApp() { ::SHDeleteKeyW(HKEY_CURRENT_USER, ProductKey().c_str()); }

    const std::wstring& Folder() const { return m_dir.Path(); }
    std::wstring ProductKey() const { return L"Software\\" + m_inner; }

    void Write(const std::wstring& relative, const std::wstring& text) const {
        WriteBytes(m_dir / relative, wstr::ToUtf8(text));
    }
    void MakeFolder(const std::wstring& relative) const {
        ::SHCreateDirectoryExW(nullptr, (m_dir / relative).c_str(), nullptr);
    }

    // Runs QOV_TEST_CHILD(name) in the copy; its report is read back into Report().
    int Run(const std::string& child) {
        const std::wstring report = m_dir / L"report.txt";
        ::DeleteFileW(report.c_str());
        std::wstring cmd = L"\"" + m_exe + L"\" --child=" + wstr::FromUtf8(child) + L" \"" + report + L"\"";
        const int code = RunProcess(cmd, 60000, m_dir.Path());
        m_report.clear();
        const std::wstring text = wstr::FromUtf8(ReadBytes(report));
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find(L'\n', start);
            if (end == std::wstring::npos) end = text.size();
            const std::wstring line = text.substr(start, end - start);
            const size_t eq = line.find(L'=');
            if (eq != std::wstring::npos) m_report[line.substr(0, eq)] = line.substr(eq + 1);
            start = end + 1;
        }
        return code;
    }
    std::wstring Report(const std::wstring& name) const {
        auto it = m_report.find(name);
        return it == m_report.end() ? L"<missing>" : it->second;
    }

private:
    ScratchDir m_dir;
    std::wstring m_inner;
    std::wstring m_exe;
    std::map<std::wstring, std::wstring> m_report;
};

// The child's side: collects name=value lines and writes them to the file named by its argument.
class ChildReport {
public:
    ChildReport(int argc, char** argv) : m_file(argc > 0 ? wstr::FromUtf8(argv[0]) : L"") {}
    ~ChildReport() { WriteBytes(m_file, wstr::ToUtf8(m_text)); }
    void Add(const std::wstring& name, const std::wstring& value) { m_text += name + L"=" + value + L"\n"; }
    void Add(const std::wstring& name, bool value) { Add(name, std::wstring(value ? L"1" : L"0")); }

private:
    std::wstring m_file;
    std::wstring m_text;
};

inline bool FolderExists(const std::wstring& path) {
    const DWORD a = ::GetFileAttributesW(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace qtest
