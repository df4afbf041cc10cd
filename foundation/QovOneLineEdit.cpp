/*
 * Turns a paste into one line before it reaches the edit: a subclass procedure catches WM_PASTE,
 * flattens the clipboard text and inserts it itself, while other messages go on to the default
 * handling.
 */
#include "foundation/QovOneLineEdit.h"

#include <commctrl.h>

#include "foundation/QovShell.h"

std::wstring QovTextAsOneLine(const std::wstring& text) {
    std::wstring line;
    line.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        // Steps over the LF while c still holds the CR, so "a\r\nb" gives "a b" with one blank.
        if (c == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') ++i;
        line += c == L'\r' || c == L'\n' || c == L'\x2028' || c == L'\x2029' ? L' ' : c;
    }
    return line;
}

namespace {

// Through the common controls' subclassing, which an owner that subclassed the edit before may
// still cut off as the edit goes (see QovStopTakingTextsWhole).
LRESULT CALLBACK OneLinePasteProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id, DWORD_PTR) {
    if (message == WM_NCDESTROY) ::RemoveWindowSubclass(edit, &OneLinePasteProc, id);
    std::wstring text;
    if (message != WM_PASTE || !QovGetClipboardText(text)) return ::DefSubclassProc(edit, message, wParam, lParam);
    const std::wstring line = QovTextAsOneLine(text);
    ::SendMessageW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(line.c_str()));
    // The default paste must not run as well, or the text would go in twice.
    return 0;
}

}  // namespace

void QovTakeTextsWhole(HWND edit) {
    if (!edit) return;
    ::SetWindowSubclass(edit, &OneLinePasteProc, 1, 0);
    ::SendMessageW(edit, EM_SETLIMITTEXT, 0, 0);
}

void QovStopTakingTextsWhole(HWND edit) {
    if (edit) ::RemoveWindowSubclass(edit, &OneLinePasteProc, 1);
}
