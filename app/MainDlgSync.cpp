// When the main window starts a synchronisation, what the user is told when it cannot run, and
// what the window does when one ends: the sync itself runs in its own process (Qov.exe running the
// controls library's MorvekSync).
#include "app/MainDlg.h"

#include <set>
#include <utility>
#include <vector>

#include "app/MorvekTodoList.h"
#include "app/MorvekTodoLists.h"
#include "app/QovTasksCommandLine.h"
#include "foundation/QovGlobal.h"
#include "foundation/QovSettings.h"
#include "foundation/QovTranslate.h"
#include "kbclient/MorvekDocuments.h"
#include "kbclient/MorvekPrograms.h"
#include "winlayer/strings.h"

namespace {

// (GUID, title) of every list of the base, GUIDs in lower case.
std::vector<std::pair<std::wstring, std::wstring>> ListsOf(CMorvekDatabase* database) {
    std::vector<ComPtr<IQovDocument>> documents;
    MorvekGetTodoListDocuments(database, MorvekGetTodoListLocation(), documents);
    std::vector<std::pair<std::wstring, std::wstring>> lists;
    for (const ComPtr<IQovDocument>& document : documents)
        lists.emplace_back(wstr::Lower(MorvekGetDocumentGUID(document.Get())), MorvekGetDocumentTitle(document.Get()));
    return lists;
}

std::set<std::wstring> GuidsOf(CMorvekDatabase* database) {
    std::set<std::wstring> guids;
    for (const auto& list : ListsOf(database)) guids.insert(list.first);
    return guids;
}

}  // namespace

void CMainDlg::SyncIfDue() {
    if (!m_bSyncEnabled || m_bSuspended) return;
    if (QovTasksIsSyncDue(m_llLastSyncTick, ::GetTickCount64(), m_nSyncMinutes)) StartSync();
}

void CMainDlg::StartSync() {
    // Taken before the start, so a refused start also waits a full period.
    m_llLastSyncTick = static_cast<LONGLONG>(::GetTickCount64());
    const bool asked = m_bSyncAskedByUser != FALSE;
    m_bSyncAskedByUser = FALSE;
    const std::wstring path = m_database.GetDatabasePath();
    // A sync of this base that runs already ends with its own broadcast, which is then this one's.
    const bool running = MorvekIsSyncRunning(path) != FALSE;
    // Tasks typed in the last seconds go with this sync, not with the next one.
    if (!running) SaveUnsavedTodoLists();
    if (MorvekStartSync(path, TRUE) || running) {
        m_syncNotice.Started(asked, GuidsOf(&m_database));
    } else {
        TellSync(m_syncNotice.NotStarted(asked, QovGetQovExePath()));
    }
}

LRESULT CMainDlg::StartSyncNow(WORD, WORD, HWND, BOOL&) {
    // The sync process still runs and logs that it is not available; the user learns where to
    // set it up.
    if (MorvekGetSettings()->GetString(L"Sync", L"TargetFolder").empty()) TellSync(QovSyncNotSetUpText());
    m_bSyncAskedByUser = TRUE;
    StartSync();
    return 0;
}

void CMainDlg::OnSyncBegin() {
    // Whoever started it, its end tells what it brought.
    m_syncNotice.Begun(GuidsOf(&m_database));
}

void CMainDlg::OnSyncResult(HRESULT result) {
    // A list the sync could not merge keeps both versions, and a list made elsewhere has no window
    // here yet: the user learns of them, and a click on the balloon shows them.
    std::set<std::wstring> shown;
    for (CTodoDlg* todo : m_todoWindows)
        if (ComPtr<IQovDocument> held = todo && todo->IsWindow() ? todo->GetDocument() : nullptr)
            shown.insert(wstr::Lower(MorvekGetDocumentGUID(held.Get())));
    QovSyncArrivals arrived = m_syncNotice.Arrived(ListsOf(&m_database), MorvekConflictCopyTitle(L""), shown);
    const std::wstring ended = m_syncNotice.Ended(result, MorvekGetSettings()->GetString(L"Sync", L"TargetFolder"),
                                                  m_database.GetDatabasePath());
    TellSync(ended.empty() || arrived.text.empty() ? ended + arrived.text : ended + L" " + arrived.text);
    if (!arrived.lists.empty()) m_balloonLists = std::move(arrived.lists);
}

void CMainDlg::TellSync(const std::wstring& text) {
    if (text.empty()) return;
    // A click on this balloon shows nothing that an earlier one named.
    m_balloonLists.clear();
    MorvekLog(L"Sync: told the user: " + text);
    ShowBalloon(QovGetTranslatedString(IDS_QOVTASKS_TITLE), text, 20000);
}

void CMainDlg::OnBalloonClick() {
    std::vector<std::wstring> lists;
    lists.swap(m_balloonLists);
    const std::wstring location = MorvekGetTodoListLocation();
    for (const std::wstring& guid : lists) {
        // Deleted or moved away since: nothing to show.
        ComPtr<IQovDocument> document = m_database.GetDocumentByGUID(guid);
        if (document && wstr::EqualNoCase(MorvekGetDocumentLocation(document.Get()), location))
            ShowTodoList(document.Get());
    }
}

void CMainDlg::OnBalloonTimeout() { m_balloonLists.clear(); }

LRESULT CMainDlg::OnPowerBroadcast(UINT, WPARAM wParam, LPARAM, BOOL&) {
    switch (wParam) {
    case PBT_APMSUSPEND: m_bSuspended = TRUE; break;
    case PBT_APMRESUMECRITICAL:
    case PBT_APMRESUMESUSPEND:
    case PBT_APMRESUMEAUTOMATIC:
        m_llLastSyncTick = QovTasksResumeSyncTick(::GetTickCount64(), m_nSyncMinutes);
        m_bSuspended = FALSE;
        break;
    default: break;
    }
    return 0;
}

void CMainDlg::OnSyncEnd() {
    // The period runs from the end of a sync, whoever started it.
    m_llLastSyncTick = static_cast<LONGLONG>(::GetTickCount64());
    // Events may have come or been completed elsewhere.
    LoadRemindEvents();
    for (CTodoDlg* todo : m_todoWindows) {
        if (!todo || !todo->IsWindow()) continue;
        if (todo->IsEditingTaskText())
            todo->WaitForEdit();
        else if (todo->List().IsDeleted())
            todo->OnListDeleted();
        else if (todo->CanReload())
            todo->Reload();
    }
    // Lists made on two knowledge bases meet: each base keeps one default list. A base whose last
    // list the sync deleted gets one again, as at a first start.
    CreateFirstTodoList();
    CheckDefaultTodoList();
    // Tasks copied to one day on two bases are all reached through the day.
    MorvekFoldDayLists(&m_database);
}
