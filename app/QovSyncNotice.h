// What the user is told about the syncs the main window starts: that sync is not set up (when they
// ask for one), and why one failed, once per reason rather than on every timed run. Worked out as
// texts, without window or process; the main window shows them in the tray's balloon.
#pragma once

#include <windows.h>

#include <string>

class CQovSyncNotice {
public:
    // The sync process for this window's knowledge base was started; askedByUser for the tray's Sync.
    void Started(bool askedByUser);
    // The text for a sync that could not be started at all, or empty when it is not to be told.
    std::wstring NotStarted(bool askedByUser, const std::wstring& program);
    // The text for the end of a sync (its HRESULT), or empty: nothing of ours was running, it
    // succeeded, or a timed run failed for the reason told last time. A success forgets that reason.
    // knowledgeBase: its folder, named when that is what is missing.
    std::wstring Ended(HRESULT result, const std::wstring& targetFolder,
                       const std::wstring& knowledgeBase = std::wstring());

private:
    std::wstring Tell(HRESULT reason, bool askedByUser, const std::wstring& text);

    bool m_running = false;
    bool m_asked = false;
    HRESULT m_told = S_OK;
};

// Where sync is set up, for a user who asked for one without a folder.
std::wstring QovSyncNotSetUpText();
// Why a sync that ended with the result failed, in the user's words.
std::wstring QovSyncFailureText(HRESULT result, const std::wstring& targetFolder,
                               const std::wstring& knowledgeBase = std::wstring());
