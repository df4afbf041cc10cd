// When the main window starts a synchronisation, and what it does when one ends: the sync itself
// runs in its own process (Qov.exe running the controls library's MorvekSync).
#include "app/MainDlg.h"

#include "app/QovTasksCommandLine.h"
#include "kbclient/MorvekPrograms.h"

void CMainDlg::SyncIfDue() {
    if (!m_bSyncEnabled || m_bSuspended) return;
    if (QovTasksIsSyncDue(m_llLastSyncTick, ::GetTickCount64(), m_nSyncMinutes)) StartSync();
}

void CMainDlg::StartSync() {
    // Taken before the start, so a refused start also waits a full period.
    m_llLastSyncTick = static_cast<LONGLONG>(::GetTickCount64());
    MorvekStartSync(m_database.GetDatabasePath(), TRUE);
}

LRESULT CMainDlg::StartSyncNow(WORD, WORD, HWND, BOOL&) {
    StartSync();
    return 0;
}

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
        if (todo->CanReload()) todo->Reload();
    }
}
