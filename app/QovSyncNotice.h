// What the user is told about the syncs the main window starts: that sync is not set up (when they
// ask for one), and why one failed, once per reason rather than on every timed run. Worked out as
// texts, without window or process; the main window shows them in the tray's balloon.
#pragma once

#include <windows.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

class CQovSyncNotice {
public:
    // The sync process for this window's knowledge base was started; askedByUser for the tray's Sync.
    // lists: the GUIDs of the lists there were then, so that its end can name the conflict copies it
    // made or brought.
    void Started(bool askedByUser, std::set<std::wstring> lists = {});
    // The text naming the lists new since the sync started here whose title is another's followed by
    // the conflict suffix, or empty; lists: (GUID, title) of every list now. Called before Ended.
    std::wstring ConflictCopies(const std::vector<std::pair<std::wstring, std::wstring>>& lists,
                                const std::wstring& suffix) const;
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
    std::set<std::wstring> m_listsBefore;
    bool m_asked = false;
    HRESULT m_told = S_OK;
};

// Where sync is set up, for a user who asked for one without a folder.
std::wstring QovSyncNotSetUpText();
// Why a sync that ended with the result failed, in the user's words.
std::wstring QovSyncFailureText(HRESULT result, const std::wstring& targetFolder,
                               const std::wstring& knowledgeBase = std::wstring());
