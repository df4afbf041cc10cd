// The sync options: whether to synchronise by itself, how often, and the folder to synchronise
// with, kept in the settings store's [Sync] section that the to-do program's scheduler and the sync
// entry read.
#include <shlwapi.h>

#include "foundation/QovGlobal.h"
#include "foundation/QovMessage.h"
#include "foundation/QovPath.h"
#include "foundation/QovSettings.h"
#include "foundation/QovShell.h"
#include "product/MorvekControls/controls/ControlsDialogBase.h"
#include "product/MorvekControls/controls/ControlsModule.h"
#include "winlayer/strings.h"

namespace {

// The constructor and OnOk both test against these limits. The hints shown to the user spell out 1
// and 10080 as text, so a new limit must be changed there too.
constexpr int kMinMinutes = 1;
constexpr int kMaxMinutes = 10080;  // one week
constexpr int kDefaultMinutes = 15;
// Dialog units, not pixels, like the positions of the controls in the constructor.
constexpr short kWidth = 260;
constexpr short kHeight = 132;

bool IsFolder(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set, the directory bit included, so without the first
    // test a missing path would pass as a folder.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Whether a file can be made in the folder: the sync writes one per list. The probe is deleted
// when its handle closes.
DWORD WriteProbe(const std::wstring& folder) {
    // The name is appended directly, so the folder must already end in a backslash, which
    // CheckFolder sees to. The process number and tick count keep the name apart from other
    // probes.
    const std::wstring probe = folder + wstr::Format(L"~qovsync-probe-%lu-%llu.tmp", ::GetCurrentProcessId(),
                                                     static_cast<unsigned long long>(::GetTickCount64()));
    // CREATE_NEW fails on an existing name, so the probe cannot overwrite or delete a file that
    // was there before.
    HANDLE h = ::CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    // The error code is the result, which CheckFolder turns into text for the user.
    if (h == INVALID_HANDLE_VALUE) return ::GetLastError();
    ::CloseHandle(h);
    return ERROR_SUCCESS;
}

// The constructor loads the settings into the members, the data exchange carries them to the
// controls and back, and OnOk checks and stores them. Cancelling leaves the settings as they were.
class CSyncOptionsDlg : public CControlsDialog<CSyncOptionsDlg>, public CQovWinDataExchange<CSyncOptionsDlg> {
public:
    CSyncOptionsDlg() {
        const DWORD child = WS_CHILD | WS_VISIBLE;
        m_template.Dialog(kControlsDialogStyle, 0, 0, 0, kWidth, kHeight, L"Sync Options")
            .Control(CQovDialogTemplate::kButton, L"Synchronise automatically", kControlsCheck,
                     child | WS_TABSTOP | BS_AUTOCHECKBOX, 10, 10, 240, 12)
            .Control(CQovDialogTemplate::kStatic, L"Every (minutes):", kControlsPrompt, child | SS_LEFT, 10, 29, 80, 10)
            .Control(CQovDialogTemplate::kEdit, L"", kControlsEdit, child | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL,
                     92, 27, 50, 14)
            .Control(CQovDialogTemplate::kStatic, L"&Folder to synchronise with:", kControlsFolderPrompt,
                     child | SS_LEFT, 10, 49, 240, 10)
            .Control(CQovDialogTemplate::kEdit, L"", kControlsFolder, child | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL,
                     10, 61, 184, 14)
            .Control(CQovDialogTemplate::kButton, L"&Browse...", kControlsBrowse, child | WS_TABSTOP | BS_PUSHBUTTON,
                     200, 60, 50, 16)
            .Control(CQovDialogTemplate::kStatic, L"", kControlsError, child | SS_LEFT, 10, 81, 240, 26);
        ControlsAddOkCancel(m_template, kWidth, kHeight);
        IQovSettingsBase* settings = MorvekGetSettings();
        m_enabled = settings->GetBool(L"Sync", L"SyncEnabled", TRUE) != FALSE;
        m_minutes = settings->GetInt(L"Sync", L"SyncMinutes", kDefaultMinutes);
        // A stored value outside the limits is replaced by the default, not moved to the nearest
        // limit: both 0 and 20000 show as 15.
        if (m_minutes < kMinMinutes || m_minutes > kMaxMinutes) m_minutes = kDefaultMinutes;
        m_folder = settings->GetString(L"Sync", L"TargetFolder");
    }

    QOV_BEGIN_DDX_MAP(CSyncOptionsDlg)
        QOV_DDX_CHECK(kControlsCheck, m_enabled)
        QOV_DDX_INT(kControlsEdit, m_minutes)
        QOV_DDX_TEXT(kControlsFolder, m_folder)
    QOV_END_DDX_MAP()

    QOV_BEGIN_MSG_MAP(CSyncOptionsDlg)
        QOV_MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        QOV_COMMAND_ID_HANDLER(kControlsBrowse, OnBrowse)
        QOV_COMMAND_ID_HANDLER(IDOK, OnOk)
        QOV_COMMAND_ID_HANDLER(IDCANCEL, OnCancel)
    QOV_END_MSG_MAP()

    void OnDataExchangeError(UINT id, BOOL) {
        // Text that cannot be read as a number fails within the exchange, before OnOk reaches its
        // range check, so the same hint is given from here.
        if (id == kControlsEdit) Refuse(id, L"Enter a number of minutes from 1 to 10080.");
    }

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&) {
        // FALSE fills the controls from the members; OnOk passes TRUE for the other direction.
        DoDataExchange(FALSE);
        return TRUE;
    }
    LRESULT OnBrowse(WORD, WORD, HWND, BOOL&) {
        std::wstring folder = wstr::Trim(GetDlgItemText(kControlsFolder));
        // The field's present text goes in as the starting folder; when the user cancels, the
        // field stays as it is.
        if (!QovBrowseForFolder(m_hWnd, L"Choose the folder to synchronise the knowledge base with.", folder))
            return 0;
        SetDlgItemText(kControlsFolder, folder.c_str());
        // The old hint may concern the path just replaced.
        SetDlgItemText(kControlsError, L"");
        return 0;
    }
    LRESULT OnOk(WORD, WORD, HWND, BOOL&) {
        // The members are overwritten here before they are checked; a refusal below returns
        // without EndDialog, so the user can correct the fields.
        if (!DoDataExchange(TRUE)) return 0;
        if (m_minutes < kMinMinutes || m_minutes > kMaxMinutes) {
            Refuse(kControlsEdit, L"Enter a number of minutes from 1 to 10080.");
            return 0;
        }
        std::wstring folder = wstr::Trim(m_folder);
        std::wstring why;
        if (!folder.empty() && !CheckFolder(folder, why)) {
            Refuse(kControlsFolder, why);
            return 0;
        }
        IQovSettingsBase* settings = MorvekGetSettings();
        // The three values are set without saving and then written by one Save. The chain stops at
        // the first failure, so Save is not reached after a value that could not be set.
        BOOL ok = settings->SetString(L"Sync", L"SyncEnabled", m_enabled ? L"1" : L"0", QOV_SETTINGS_NO_SAVE) &&
                  settings->SetString(L"Sync", L"SyncMinutes", std::to_wstring(m_minutes), QOV_SETTINGS_NO_SAVE) &&
                  settings->SetString(L"Sync", L"TargetFolder", folder, QOV_SETTINGS_NO_SAVE) && settings->Save();
        if (!ok) MorvekLog(L"Failed to save the sync options");
        EndDialog(IDOK);
        return 0;
    }
    // An empty folder is allowed (no sync); anything else must be a full path to a folder that
    // exists now and takes new files, so that no run fails on it later without the user present.
    static bool CheckFolder(std::wstring& folder, std::wstring& why) {
        // "Sync" is refused here, while "D:\Sync" goes on to the checks on the disk.
        if (::PathIsRelativeW(folder.c_str()) || folder.find_first_of(L"*?\"<>|") != std::wstring::npos) {
            why = QovFormatMessage1(L"\"%1\" is not the full path of a folder (for example D:\\Sync\\).", folder);
            return false;
        }
        // The parameter is a reference, so the added backslash also reaches the settings:
        // "D:\Sync" is stored as "D:\Sync\".
        QovPathAddBackslash(folder);
        if (!IsFolder(folder)) {
            why = QovFormatMessage1(L"The folder %1 does not exist. Choose a folder that exists.", folder);
            return false;
        }
        // This comes last because a missing folder would fail the probe too, with a less helpful
        // message.
        const DWORD error = WriteProbe(folder);
        if (error != ERROR_SUCCESS) {
            why = QovFormatMessage2(L"The folder %1 cannot be written to: %2", folder,
                                    wstr::Trim(QovGetSystemErrorText(error)));
            return false;
        }
        return true;
    }
    // A wrong value keeps the dialog open with a hint, rather than storing something the scheduler
    // or the sync cannot use.
    void Refuse(UINT id, const std::wstring& why) {
        // The field is focused and its whole text selected, so that typing replaces the refused
        // value.
        SetDlgItemText(kControlsError, why.c_str());
        HWND edit = GetDlgItem(id);
        ::SetFocus(edit);
        ::SendMessageW(edit, EM_SETSEL, 0, -1);
    }

    bool m_enabled = true;
    int m_minutes = kDefaultMinutes;
    // Holds the field's text as typed; OnOk trims and completes a copy.
    std::wstring m_folder;
};

}  // namespace

// TRUE when the dialog was closed through OK, FALSE when it was cancelled or could not be shown.
BOOL ControlsSyncOptions(HWND owner) {
    CSyncOptionsDlg dlg;
    return dlg.DoModal(owner) == IDOK;
}
