// Which knowledge base the running instance has open. The instance that holds the single-instance
// name publishes the folder in a named block of shared memory that lives exactly as long as it runs;
// a later start reads it to tell a hand-over (the same folder) from a request for another base,
// which one instance cannot open beside the first.
#pragma once

#include <windows.h>

#include <string>

// Exit code of a start that asked for another knowledge base than the one open.
constexpr int QOVTASKS_EXIT_OTHER_BASE_OPEN = 2;
// Exit code of a start whose knowledge base could not be opened, after the box that says why.
constexpr int QOVTASKS_EXIT_BASE_NOT_OPENED = 3;
// Exit code of a second start that gave up waiting for the first one's main window.
constexpr int QOVTASKS_EXIT_FIRST_NOT_READY = 4;

class CQovTasksOpenBase {
public:
    CQovTasksOpenBase() = default;
    ~CQovTasksOpenBase();
    CQovTasksOpenBase(const CQovTasksOpenBase&) = delete;
    CQovTasksOpenBase& operator=(const CQovTasksOpenBase&) = delete;

    // Publishes the folder (made absolute) for as long as this object lives.
    BOOL Publish(const std::wstring& databasePath);

private:
    HANDLE m_map = nullptr;
    void* m_view = nullptr;
};

// The folder the running instance published; empty when none appears within waitMs (an instance
// of a version that publishes nothing, or one that ended meanwhile).
std::wstring QovTasksGetOpenBase(DWORD waitMs);

// Whether two paths name one folder whatever their spelling: letter case, short names, a trailing
// backslash, "/" for "\", relative to the working folder, or another path to the same folder (a link,
// another drive letter: MorvekIsSameFolder). A folder that does not exist is the same only as the same
// missing levels under one folder; folders on two drives are two, whatever their file indexes.
BOOL QovTasksIsSameFolder(const std::wstring& a, const std::wstring& b);
