// The sync options: whether to synchronise by itself and how often, kept in the settings store's
// [Sync] section that the to-do program's scheduler reads.
#include "foundation/QovSettings.h"
#include "product/MorvekControls/controls/ControlsDialogBase.h"
#include "product/MorvekControls/controls/ControlsModule.h"

namespace {

constexpr int kMinMinutes = 1;
constexpr int kMaxMinutes = 10080;  // one week
constexpr int kDefaultMinutes = 15;

class CSyncOptionsDlg : public CControlsDialog<CSyncOptionsDlg>, public CQovWinDataExchange<CSyncOptionsDlg> {
public:
    CSyncOptionsDlg() {
        m_template.Dialog(kControlsDialogStyle, 0, 0, 0, 220, 96, L"Sync Options")
            .Control(CQovDialogTemplate::kButton, L"Synchronise automatically", kControlsCheck,
                     WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 10, 10, 200, 12)
            .Control(CQovDialogTemplate::kStatic, L"Every (minutes):", kControlsPrompt, WS_CHILD | WS_VISIBLE | SS_LEFT,
                     10, 29, 80, 10)
            .Control(CQovDialogTemplate::kEdit, L"", kControlsEdit,
                     WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 92, 27, 50, 14)
            .Control(CQovDialogTemplate::kStatic, L"", kControlsError, WS_CHILD | WS_VISIBLE | SS_LEFT, 10, 47, 200, 18);
        ControlsAddOkCancel(m_template, 220, 96);
        IQovSettingsBase* settings = MorvekGetSettings();
        m_enabled = settings->GetBool(L"Sync", L"SyncEnabled", TRUE) != FALSE;
        m_minutes = settings->GetInt(L"Sync", L"SyncMinutes", kDefaultMinutes);
        if (m_minutes < kMinMinutes || m_minutes > kMaxMinutes) m_minutes = kDefaultMinutes;
    }

    QOV_BEGIN_DDX_MAP(CSyncOptionsDlg)
        QOV_DDX_CHECK(kControlsCheck, m_enabled)
        QOV_DDX_INT(kControlsEdit, m_minutes)
    QOV_END_DDX_MAP()

    QOV_BEGIN_MSG_MAP(CSyncOptionsDlg)
        QOV_MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        QOV_COMMAND_ID_HANDLER(IDOK, OnOk)
        QOV_COMMAND_ID_HANDLER(IDCANCEL, OnCancel)
    QOV_END_MSG_MAP()

    void OnDataExchangeError(UINT id, BOOL) { RefuseMinutes(id); }

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&) {
        DoDataExchange(FALSE);
        return TRUE;
    }
    LRESULT OnOk(WORD, WORD, HWND, BOOL&) {
        if (!DoDataExchange(TRUE)) return 0;
        if (m_minutes < kMinMinutes || m_minutes > kMaxMinutes) {
            RefuseMinutes(kControlsEdit);
            return 0;
        }
        IQovSettingsBase* settings = MorvekGetSettings();
        BOOL ok = settings->SetString(L"Sync", L"SyncEnabled", m_enabled ? L"1" : L"0", QOV_SETTINGS_NO_SAVE) &&
                  settings->SetString(L"Sync", L"SyncMinutes", std::to_wstring(m_minutes), QOV_SETTINGS_NO_SAVE) &&
                  settings->Save();
        if (!ok) MorvekLog(L"Failed to save the sync options");
        EndDialog(IDOK);
        return 0;
    }
    // A wrong number keeps the dialog open with a hint, rather than storing something the
    // scheduler cannot use.
    void RefuseMinutes(UINT id) {
        SetDlgItemText(kControlsError, L"Enter a number of minutes from 1 to 10080.");
        HWND edit = GetDlgItem(id);
        ::SetFocus(edit);
        ::SendMessageW(edit, EM_SETSEL, 0, -1);
    }

    bool m_enabled = true;
    int m_minutes = kDefaultMinutes;
};

}  // namespace

BOOL ControlsSyncOptions(HWND owner) {
    CSyncOptionsDlg dlg;
    return dlg.DoModal(owner) == IDOK;
}
