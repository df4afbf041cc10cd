// The user's choice between the registry's data store and the portable one. Asked once: the answer
// is kept in the product's registry key (value DataStoreChoice), so this and every later process
// take it without asking while it still names one of the two folders offered.
//
// The log file lies in the data store being chosen, so nothing here writes to the log.
#include "contracts/MorvekControlsInterfaces.h"
#include "foundation/QovRegistry.h"
#include "product/MorvekControls/controls/ControlsDialogBase.h"
#include "winlayer/strings.h"

namespace {

// The answer is looked up under this value name and stored under it again, so the read and the
// write in MorvekSelectDataStore must keep using the same one.
constexpr const wchar_t* kChoiceValue = L"DataStoreChoice";

std::wstring WithBackslash(std::wstring folder) {
    if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
    return folder;
}

// Case and a missing final separator do not count, so D:\Data matches d:\data\. Testing a alone
// for emptiness is enough, because an empty b cannot equal a filled a. An empty remembered answer
// therefore matches neither folder and leads to the question.
bool SameFolder(const std::wstring& a, const std::wstring& b) {
    return !a.empty() && wstr::EqualNoCase(WithBackslash(a), WithBackslash(b));
}

class CDataStoreDlg : public CControlsDialog<CDataStoreDlg> {
public:
    CDataStoreDlg(const std::wstring& first, const std::wstring& second) : m_first(first), m_second(second) {
        m_template.Dialog(kControlsDialogStyle, 0, 0, 0, 280, 100, L"Select Data Folder")
            .Control(CQovDialogTemplate::kStatic, L"Two data folders were found. Choose the one to use:", kControlsPrompt,
                     WS_CHILD | WS_VISIBLE | SS_LEFT, 10, 8, 260, 12)
            .Control(CQovDialogTemplate::kButton, first, kControlsRadioFirst,
                     WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 10, 26, 260, 14)
            .Control(CQovDialogTemplate::kButton, second, kControlsRadioSecond,
                     WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, 10, 44, 260, 14);
        ControlsAddOkCancel(m_template, 280, 100);
    }

    const std::wstring& Chosen() const { return m_chosen; }

    QOV_BEGIN_MSG_MAP(CDataStoreDlg)
        QOV_MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        QOV_COMMAND_ID_HANDLER(IDOK, OnOk)
        QOV_COMMAND_ID_HANDLER(IDCANCEL, OnCancel)
    QOV_END_MSG_MAP()

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&) {
        ::CheckRadioButton(m_hWnd, kControlsRadioFirst, kControlsRadioSecond, kControlsRadioFirst);
        return TRUE;
    }
    LRESULT OnOk(WORD, WORD, HWND, BOOL&) {
        // Anything but a checked second button counts as the first folder, which OnInitDialog has
        // already selected, so OK cannot leave the choice empty.
        m_chosen = IsDlgButtonChecked(kControlsRadioSecond) == BST_CHECKED ? m_second : m_first;
        EndDialog(IDOK);
        return 0;
    }

    std::wstring m_first, m_second, m_chosen;
};

}  // namespace

// The caller's string is written only after OK; on Cancel it keeps what it held.
BOOL ControlsDataStoreChoice(HWND owner, const std::wstring& first, const std::wstring& second, std::wstring& chosen) {
    CDataStoreDlg dlg(first, second);
    if (dlg.DoModal(owner) != IDOK) return FALSE;
    chosen = dlg.Chosen();
    return TRUE;
}

extern "C" HRESULT WINAPI MorvekSelectDataStore(BSTR registryStore, BSTR portableStore,
                                                                      BSTR* chosen) {
    if (!chosen) return E_POINTER;
    *chosen = nullptr;
    // A null BSTR conventionally means an empty string, so it is read as a folder that was not
    // found.
    const std::wstring first = registryStore ? registryStore : L"";
    const std::wstring second = portableStore ? portableStore : L"";
    if (first.empty() && second.empty()) return E_INVALIDARG;
    // With one folder, or the same one spelled twice, there is nothing to ask. This path neither
    // reads nor writes the registry, so an earlier answer survives until two different folders are
    // offered again.
    if (first.empty() || second.empty() || SameFolder(first, second)) {
        *chosen = ::SysAllocString(first.empty() ? second.c_str() : first.c_str());
        return S_OK;
    }

    const std::wstring key = QovGetRegKeyPath();
    const std::wstring remembered = QovGetRegString(HKEY_CURRENT_USER, key.c_str(), kChoiceValue, L"");
    std::wstring answer;
    if (SameFolder(remembered, first)) {
        // The spelling offered now is returned, not the remembered one.
        answer = first;
    } else if (SameFolder(remembered, second)) {
        answer = second;
    } else {
        // Cancel returns before the write, with the output still null, so the next call asks
        // again.
        if (!ControlsDataStoreChoice(ControlsDialogOwner(), first, second, answer)) return E_ABORT;
        QovWriteRegString(HKEY_CURRENT_USER, key.c_str(), kChoiceValue, answer.c_str());
    }
    *chosen = ::SysAllocString(answer.c_str());
    return S_OK;
}
