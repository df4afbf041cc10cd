// Small helpers shared by the test programs: scratch folders, file bytes, child processes.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace qtest {

// The folder of the running test program, with a trailing backslash.
std::wstring ProgramFolder();

// A fresh, empty folder under the system temp folder, removed with everything in it on destruction.
class ScratchDir {
public:
    explicit ScratchDir(const std::wstring& tag = L"t");
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::wstring& Path() const { return m_path; }  // ends with a backslash
    std::wstring operator/(const std::wstring& name) const { return m_path + name; }

private:
    std::wstring m_path;
};

// Deletes a folder tree; false when something stayed.
bool RemoveTree(const std::wstring& folder);

bool WriteBytes(const std::wstring& path, const std::string& bytes);
bool ReadBytes(const std::wstring& path, std::string& bytes);
std::string ReadBytes(const std::wstring& path);  // empty when unreadable
bool FileExists(const std::wstring& path);
// The names in a folder (folder ends with a backslash), without "." and "..".
std::vector<std::wstring> FolderEntries(const std::wstring& folder);

// A file of the checked-in fixtures folder, as a Windows path.
std::wstring FixturePath(const std::wstring& relative);

// Runs a program with a command line and waits (up to timeoutMs); returns its exit code, or -1000 when
// it could not start and -1001 when it did not end in time (it is then killed).
int RunProcess(const std::wstring& commandLine, DWORD timeoutMs = 60000, const std::wstring& workDir = L"");

// This test program's own path, for tests that start themselves as a child with a switch.
std::wstring SelfPath();

// The file names of the libraries and programs this test program declares it loads or starts (the
// NEEDS of its CMakeLists). It runs no case unless each is in its folder, and ends with
// kMissingNeedExit instead.
std::vector<std::wstring> DeclaredNeeds();
constexpr int kMissingNeedExit = 3;

// Bytes of a UTF-16LE text (no terminator), optionally after the FF FE mark.
std::string Utf16Bytes(const std::wstring& text, bool bom);

}  // namespace qtest

namespace qtest {
// The command line that starts this test program as a child running QOV_TEST_CHILD(name).
std::wstring ChildCommand(const std::string& name, const std::wstring& args = L"");
}  // namespace qtest
