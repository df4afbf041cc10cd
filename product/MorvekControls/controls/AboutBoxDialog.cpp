// The about box: the caller's text and an OK button.
#include "product/MorvekControls/controls/ControlsDialogBase.h"

namespace {

class CAboutBoxDlg : public CControlsDialog<CAboutBoxDlg> {
public:
    explicit CAboutBoxDlg(const std::wstring& text) {
        // The template is complete before DoModal asks for it. SS_NOPREFIX shows an ampersand in
        // the caller's text as it is, and the button is centred: 85 + 50 + 85 = 220.
        m_template.Dialog(kControlsDialogStyle, 0, 0, 0, 220, 90, L"About")
            .Control(CQovDialogTemplate::kStatic, text, kControlsPrompt, WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX,
                     10, 10, 200, 50)
            .Control(CQovDialogTemplate::kButton, L"OK", IDOK, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON,
                     85, 67, 50, 16);
    }

    QOV_BEGIN_MSG_MAP(CAboutBoxDlg)
        QOV_COMMAND_ID_HANDLER(IDOK, OnClose)
        QOV_COMMAND_ID_HANDLER(IDCANCEL, OnClose)
    QOV_END_MSG_MAP()

private:
    // Serves both commands; Esc and the close box arrive as IDCANCEL, so they end the box just as
    // OK does.
    LRESULT OnClose(WORD, WORD id, HWND, BOOL&) {
        EndDialog(id);
        return 0;
    }
};

}  // namespace

void ControlsAboutBox(HWND owner, const std::wstring& text) {
    CAboutBoxDlg dlg(text);
    dlg.DoModal(owner);
}
