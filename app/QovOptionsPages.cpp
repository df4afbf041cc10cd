/*
 * Fills two option pages from the stored settings and writes them back on apply. OnInitDialog of
 * each page binds the controls to members, and OnApply reads those members, so it returns FALSE
 * without storing anything until they are bound to live windows.
 */
#include "app/QovOptionsPages.h"

#include "app/MainDlg.h"
#include "app/QovTodoSettings.h"
#include "foundation/QovMessage.h"
#include "foundation/QovPath.h"
#include "foundation/QovSystem.h"
#include "foundation/QovTranslate.h"
#include "kbclient/MorvekPrograms.h"
#include "winlayer/strings.h"

void MorvekShowSyncOptions(LONG flags) {
    // Without a controls object the call silently does nothing.
    if (ComPtr<IMorvekControls> controls = MorvekCreateControlsObject()) controls->ShowSyncOptions(flags);
}

// ---- General ----

LRESULT CConfigGeneralDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&) {
    QovTranslateWindow(m_hWnd);
    m_autoRun.Attach(GetDlgItem(IDC_OPTIONS_AUTORUN));
    m_taskbarButtons.Attach(GetDlgItem(IDC_OPTIONS_TASKBAR_BUTTONS));
    m_doubleClick.Attach(GetDlgItem(IDC_OPTIONS_DOUBLE_CLICK));
    m_autoRun.SetCheck(QovIsAutoRun(QOVTASKS_AUTORUN_VALUE) ? BST_CHECKED : BST_UNCHECKED);
    m_taskbarButtons.SetCheck(QovGetShowTaskbarButtons() ? BST_CHECKED : BST_UNCHECKED);
    // On Vista and older the box is greyed, yet OnApply still stores its state.
    m_taskbarButtons.EnableWindow(QovGetWindowsVersion() > QOV_WINVER_VISTA);
    // The order matters: OnInitDialog and OnApply both take index 1 as the new list command.
    for (UINT id : {ID_TRAY_SHOW_ALL_TODO_LISTS, ID_TRAY_NEW_TODO_LIST}) {
        std::wstring text = QovLoadStringTail(id);
        m_doubleClick.SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    // Any stored text other than "NewTodoList" selects the first entry.
    const bool newList = wstr::EqualNoCase(QovGetDoubleClickAction(), L"NewTodoList");
    m_doubleClick.SendMessage(CB_SETCURSEL, newList ? 1 : 0);
    return TRUE;
}

LRESULT CConfigGeneralDlg::OnSyncOptions(WORD, WORD, HWND, BOOL&) {
    MorvekShowSyncOptions(0x100000);
    return 0;
}

BOOL CConfigGeneralDlg::OnApply() {
    if (!m_autoRun.IsWindow() || !m_taskbarButtons.IsWindow() || !m_doubleClick.IsWindow()) return FALSE;
    if (m_autoRun.GetCheck() == BST_CHECKED) {
        // Quoted: a path with blanks must start this program, not the first word of its path.
        QovSetAutoRun(HKEY_CURRENT_USER, QOVTASKS_AUTORUN_VALUE, L"\"" + QovGetAppFileName() + L"\"");
    } else {
        QovRemoveAutoRun(QOVTASKS_AUTORUN_VALUE);
    }
    QovSetShowTaskbarButtons(m_taskbarButtons.GetCheck() == BST_CHECKED);
    const LRESULT selection = m_doubleClick.SendMessage(CB_GETCURSEL);
    // With nothing selected CB_GETCURSEL returns CB_ERR (-1), which is stored as
    // "ShowAllTodoList".
    QovSetDoubleClickAction(selection == 1 ? L"NewTodoList" : L"ShowAllTodoList");
    return TRUE;
}

// ---- Hot Key ----

LRESULT CConfigHotkeyDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&) {
    QovTranslateWindow(m_hWnd);
    // Subclassing, unlike the plain Attach of the general page, routes the control's messages
    // through the member's own class.
    m_newTodoList.SubclassWindow(GetDlgItem(IDC_OPTIONS_HOTKEY_NEW_LIST));
    m_showAllTodoLists.SubclassWindow(GetDlgItem(IDC_OPTIONS_HOTKEY_SHOW_ALL));
    m_newTodoList.LoadSetting(L"QovTodoHotKey", L"NewTodoList", L"Ctrl+Alt+O");
    m_showAllTodoLists.LoadSetting(L"QovTodoHotKey", L"ShowAllTodoLists", L"Ctrl+Alt+Y");
    return TRUE;
}

// Changes only the texts in the two controls; SaveSetting is left to OnApply. The texts repeat
// those passed to LoadSetting in OnInitDialog, so a changed default must be edited in both places.
LRESULT CConfigHotkeyDlg::OnRestoreDefaults(WORD, WORD, HWND, BOOL&) {
    m_newTodoList.SetWindowText(L"Ctrl+Alt+O");
    m_showAllTodoLists.SetWindowText(L"Ctrl+Alt+Y");
    return 0;
}

BOOL CConfigHotkeyDlg::OnApply() {
    // Both controls are checked before the first save, so one missing control cannot leave only
    // half of the page stored.
    if (!m_newTodoList.IsWindow() || !m_showAllTodoLists.IsWindow()) return FALSE;
    m_newTodoList.SaveSetting();
    m_showAllTodoLists.SaveSetting();
    return TRUE;
}
