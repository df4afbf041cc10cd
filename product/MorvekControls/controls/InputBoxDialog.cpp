// The input box: a title, a prompt, one line of text.
#include "product/MorvekControls/controls/ControlsDialogBase.h"

#include "foundation/QovOneLineEdit.h"

namespace {

class CInputBoxDlg : public CControlsDialog<CInputBoxDlg>, public CQovWinDataExchange<CInputBoxDlg> {
public:
    CInputBoxDlg(const std::wstring& title, const std::wstring& prompt, const std::wstring& text)
        : m_text(text) {
        m_template.Dialog(kControlsDialogStyle, 0, 0, 0, 240, 76, title)
            .Control(CQovDialogTemplate::kStatic, prompt, kControlsPrompt, WS_CHILD | WS_VISIBLE | SS_LEFT, 7, 7, 226, 18)
            .Control(CQovDialogTemplate::kEdit, L"", kControlsEdit,
                     WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 7, 28, 226, 14);
        ControlsAddOkCancel(m_template, 240, 76);
    }

    const std::wstring& Text() const { return m_text; }

    QOV_BEGIN_DDX_MAP(CInputBoxDlg)
        QOV_DDX_TEXT(kControlsEdit, m_text)
    QOV_END_DDX_MAP()

    QOV_BEGIN_MSG_MAP(CInputBoxDlg)
        QOV_MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        QOV_COMMAND_ID_HANDLER(IDOK, OnOk)
        QOV_COMMAND_ID_HANDLER(IDCANCEL, OnCancel)
    QOV_END_MSG_MAP()

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&) {
        // FALSE copies m_text into the edit control. This must come before the selection below,
        // which marks the whole default text so that typing replaces it.
        DoDataExchange(FALSE);
        HWND edit = GetDlgItem(kControlsEdit);
        // A title pasted from several lines is kept whole, as a task's text is.
        QovTakeTextsWhole(edit);
        ::SendMessageW(edit, EM_SETSEL, 0, -1);
        ::SetFocus(edit);
        return FALSE;  // the focus is set
    }
    LRESULT OnOk(WORD, WORD, HWND, BOOL&) {
        // TRUE copies the control's text back into m_text. If that exchange fails, the dialog
        // stays open.
        if (DoDataExchange(TRUE)) EndDialog(IDOK);
        return 0;
    }

    // Holds the default text at first and the entered text after OK, so it is to be read only when
    // DoModal returned IDOK.
    std::wstring m_text;
};

}  // namespace

// Empty input is accepted like any other text. Callers must therefore recognise Cancel by the
// FALSE result, not by an empty string; on Cancel their text is left unchanged.
BOOL ControlsInputBox(HWND owner, const std::wstring& title, const std::wstring& prompt,
                      const std::wstring& defaultText, std::wstring& text) {
    CInputBoxDlg dlg(title, prompt, defaultText);
    if (dlg.DoModal(owner) != IDOK) return FALSE;
    text = dlg.Text();
    return TRUE;
}
