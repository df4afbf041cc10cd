// The tray's Options: the modal options sheet; once accepted, the main window and the todo windows
// take on what it stored.
#include "app/MainDlg.h"

#include "app/QovOptionsPages.h"
#include "app/QovTodoSettings.h"
#include "foundation/QovTranslate.h"
#include "ui/QovPropertySheetEx.h"

LRESULT CMainDlg::OnOptions(WORD, WORD, HWND, BOOL&) {
    CQovPropertySheetEx sheet(QovGetTranslatedString(IDS_QOVTASKS_OPTIONS), 0, nullptr);
    sheet.AddFlags(PSH_NOAPPLYNOW | PSH_NOCONTEXTHELP);
    CConfigGeneralDlg general;
    CConfigHotkeyDlg hotKeys;
    sheet.AddPage(general);
    sheet.AddPage(hotKeys);
    if (sheet.DoModal(::GetActiveWindow()) != IDOK) return 0;
    LoadSyncSettings();
    RegisterHotKeys();
    ApplyTaskbarButtons();
    return 0;
}

void CMainDlg::ApplyTaskbarButtons() {
    const BOOL show = QovGetWindowsVersion() > QOV_WINVER_VISTA && QovGetShowTaskbarButtons();
    for (CTodoDlg* todo : m_todoWindows) {
        if (!todo || !todo->IsWindow()) continue;
        if (show)
            todo->ModifyStyleEx(WS_EX_TOOLWINDOW, WS_EX_APPWINDOW);
        else
            todo->ModifyStyleEx(WS_EX_APPWINDOW, WS_EX_TOOLWINDOW);
    }
}
