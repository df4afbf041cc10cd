// What the user is told about syncs: for the ones the main window starts, that sync is not set up
// (when they ask for one) and why one failed, once per reason rather than on every timed run; for
// every sync of its knowledge base, the conflict copies and new lists it brought. Worked out as
// texts, without window or process; the main window shows them in the tray's balloon.
#pragma once

#include <windows.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

// What the end of a sync brought that the user should be able to open at once: the words, and the
// GUIDs of those lists.
struct QovSyncArrivals {
    std::wstring text;
    std::vector<std::wstring> lists;
};

class CQovSyncNotice {
public:
    // The sync process for this window's knowledge base was started; askedByUser for the tray's Sync.
    // lists: the GUIDs of the lists there were then, so that its end can name the conflict copies it
    // made or brought.
    void Started(bool askedByUser, std::set<std::wstring> lists = {});
    // A sync began, whoever started it (this program, its timer, another program or a base that
    // syncs this one); lists: the GUIDs of the lists there are now, added to those known.
    void Begun(const std::set<std::wstring>& lists);
    // The text naming the lists new since the sync started here whose title is another's followed by
    // the conflict suffix, or empty; lists: (GUID, title) of every list now. Called before Ended.
    std::wstring ConflictCopies(const std::vector<std::pair<std::wstring, std::wstring>>& lists,
                                const std::wstring& suffix) const;
    // At the end of any sync: the conflict copies as ConflictCopies names them, and the other lists
    // new since it began that no window here shows (shown: their GUIDs), with how to open them.
    // The lists now become the known ones. Called before Ended.
    QovSyncArrivals Arrived(const std::vector<std::pair<std::wstring, std::wstring>>& lists, const std::wstring& suffix,
                            const std::set<std::wstring>& shown);
    // The text for a sync that could not be started at all, or empty when it is not to be told.
    std::wstring NotStarted(bool askedByUser, const std::wstring& program);
    // The text for the end of a sync (its HRESULT), or empty: nothing of ours was running, it
    // succeeded, or a timed run failed for the reason told last time. A success forgets that reason.
    // knowledgeBase: its folder, named when that is what is missing.
    std::wstring Ended(HRESULT result, const std::wstring& targetFolder,
                       const std::wstring& knowledgeBase = std::wstring());

private:
    std::wstring Tell(HRESULT reason, bool askedByUser, const std::wstring& text);
    bool IsNew(const std::wstring& guid) const;

    bool m_running = false;
    // The lists known before the sync that ends next, GUIDs in lower case.
    std::set<std::wstring> m_listsBefore;
    bool m_asked = false;
    HRESULT m_told = S_OK;
};

// Where sync is set up, for a user who asked for one without a folder.
std::wstring QovSyncNotSetUpText();
// Why a sync that ended with the result failed, in the user's words.
std::wstring QovSyncFailureText(HRESULT result, const std::wstring& targetFolder,
                               const std::wstring& knowledgeBase = std::wstring());
