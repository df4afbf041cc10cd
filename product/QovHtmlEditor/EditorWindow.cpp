/*
 * Builds the editor's dialog in memory, fills it from the loaded content and, on Save, reads the
 * fields back and passes them to QovSaveEditorContent. The answer decides what follows: a saved
 * document ends the dialog, while a missing title or a failure leaves it open with a note. The
 * value given to EndDialog becomes the program's exit code.
 */
#include "product/QovHtmlEditor/EditorWindow.h"

#include "foundation/QovIdentity.h"
#include "foundation/QovMessage.h"

namespace {

// The reported length can exceed the real one, so the buffer is cut to the count actually copied.
// For abc, 4 characters are allocated, one for the terminator, and 3 are kept.
std::wstring WindowText(HWND window) {
    const int length = ::GetWindowTextLengthW(window);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    text.resize(static_cast<size_t>(::GetWindowTextW(window, text.data(), length + 1)));
    return text;
}

// Edit controls show line breaks only as CR LF.
std::wstring WithCrLf(const std::wstring& text) {
    std::wstring out;
    for (size_t i = 0; i < text.size(); ++i) {
        // Adds a CR only where none precedes the LF, so text that already has CR LF passes
        // unchanged and is not doubled.
        if (text[i] == L'\n' && (i == 0 || text[i - 1] != L'\r')) out.push_back(L'\r');
        out.push_back(text[i]);
    }
    return out;
}

}  // namespace

CQovEditorWindow::CQovEditorWindow(const QovEditorCommand& command, const QovEditorContent& content)
    : m_command(command), m_content(content) {
    // Dialog units, which scale with the dialog's font. With cy 220 the text box spans 27 to 177,
    // the note starts at 182 and the buttons at 197; changing one offset means checking its
    // neighbours.
    const short cx = 320, cy = 220;
    m_template.Dialog(DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 0, 0, 0, cx, cy,
                      QovGetProductName() + L" Html Editor")
        .Control(CQovDialogTemplate::kStatic, L"Title:", kTitleLabel, WS_CHILD | WS_VISIBLE | SS_LEFT, 7, 9, 30, 10)
        .Control(CQovDialogTemplate::kEdit, L"", kTitleEdit, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL,
                 40, 7, cx - 47, 14)
        .Control(CQovDialogTemplate::kEdit, L"", kTextEdit,
                 WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL |
                     ES_WANTRETURN,
                 7, 27, cx - 14, cy - 70)
        .Control(CQovDialogTemplate::kStatic, L"", kNote, WS_CHILD | WS_VISIBLE | SS_LEFT, 7, cy - 38, cx - 14, 10)
        .Control(CQovDialogTemplate::kButton, L"Save", IDOK, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON,
                 cx - 111, cy - 23, 50, 16)
        .Control(CQovDialogTemplate::kButton, L"Cancel", IDCANCEL, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
                 cx - 57, cy - 23, 50, 16);
}

// The cursor starts in the title when that is empty, otherwise in the text.
LRESULT CQovEditorWindow::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&) {
    ::SetWindowTextW(GetDlgItem(kTitleEdit), m_content.title.c_str());
    ::SetWindowTextW(GetDlgItem(kTextEdit), WithCrLf(m_content.text).c_str());
    ::SetFocus(GetDlgItem(m_content.title.empty() ? kTitleEdit : kTextEdit));
    return FALSE;  // the focus is set
}

LRESULT CQovEditorWindow::OnSave(WORD, WORD, HWND, BOOL&) {
    // The fields are read anew at each Save, so a retry after a refusal takes what the user has
    // changed since.
    m_content.title = WindowText(GetDlgItem(kTitleEdit));
    m_content.text = WindowText(GetDlgItem(kTextEdit));
    std::wstring guid, why;
    switch (QovSaveEditorContent(m_command, m_content, guid, why)) {
    case QovEditorSaveResult::Saved:
        EndDialog(kSaved);
        break;
    // Nothing has been written yet; the focus moves to the field that needs filling.
    case QovEditorSaveResult::NeedsTitle:
        ::SetWindowTextW(GetDlgItem(kNote), L"The document needs a title.");
        ::SetFocus(GetDlgItem(kTitleEdit));
        break;
    case QovEditorSaveResult::Failed:
        ::SetWindowTextW(GetDlgItem(kNote), L"The document could not be saved.");
        // The note has one line; the reason (a drive not connected, say) needs the box. The text
        // stays in the window for the next Save.
        QovMessageBox(why, MB_OK | MB_ICONINFORMATION, m_hWnd);
        break;
    }
    return 0;
}

// Ends the dialog without saving or asking. The dialog manager also sends IDCANCEL for the Esc
// key, so that key discards the text too.
LRESULT CQovEditorWindow::OnCancel(WORD, WORD, HWND, BOOL&) {
    EndDialog(kCancelled);
    return 0;
}
