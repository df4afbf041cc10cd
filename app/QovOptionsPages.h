// The pages of the options sheet: General (autostart, task-bar buttons, sync options, the tray's
// double click) and Hot Key (the two global hot keys). They write only when the sheet is accepted.
#pragma once

#include <windows.h>

#include "foundation/QovSettings.h"
#include "resources/QovTasksResource.h"
#include "ui/QovHotKeyCtrl.h"
#include "winlayer/controls.h"
#include "winlayer/propsheet.h"

// The autostart value of the Run key.
constexpr wchar_t QOVTASKS_AUTORUN_VALUE[] = L"QovTodo";

// The controls library's sync options; nothing when the library cannot be had.
void MorvekShowSyncOptions(LONG flags);

class CConfigGeneralDlg : public CQovPropertyPageImpl<CConfigGeneralDlg> {
public:
    enum { IDD = IDD_QOVTASKS_OPTIONS_GENERAL };

    QOV_BEGIN_MSG_MAP(CConfigGeneralDlg)
        QOV_MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        QOV_COMMAND_ID_HANDLER(IDC_OPTIONS_SYNC, OnSyncOptions)
        QOV_CHAIN_MSG_MAP(CQovPropertyPageImpl<CConfigGeneralDlg>)
    QOV_END_MSG_MAP()

    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSyncOptions(WORD, WORD, HWND, BOOL&);
    BOOL OnApply();

private:
    CQovButton m_autoRun;
    CQovButton m_taskbarButtons;
    CQovWindow m_doubleClick;
};

class CConfigHotkeyDlg : public CQovPropertyPageImpl<CConfigHotkeyDlg> {
public:
    enum { IDD = IDD_QOVTASKS_OPTIONS_HOTKEY };

    QOV_BEGIN_MSG_MAP(CConfigHotkeyDlg)
        QOV_MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        QOV_COMMAND_ID_HANDLER(IDC_OPTIONS_RESTORE_DEFAULTS, OnRestoreDefaults)
        QOV_CHAIN_MSG_MAP(CQovPropertyPageImpl<CConfigHotkeyDlg>)
    QOV_END_MSG_MAP()

    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnRestoreDefaults(WORD, WORD, HWND, BOOL&);
    BOOL OnApply();

private:
    CQovHotKeyCtrlExWithSettings<CMorvekSettingsEx> m_newTodoList;
    CQovHotKeyCtrlExWithSettings<CMorvekSettingsEx> m_showAllTodoLists;
};
