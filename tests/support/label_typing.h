// Typing into a tree item's label editor as a user would, through messages only: the editor is
// opened, given its text and ended with Enter (or another key), and what was posted is handled.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

namespace qtest {

// Handles what is queued for this thread, a few rounds over (handlers post further messages).
inline void PumpMessages() {
    MSG msg;
    for (int round = 0; round < 3; ++round) {
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }
}

// The editor of the label being edited gets the text and the end key; FALSE when none is open.
inline BOOL FinishLabel(HWND tree, const std::wstring& text, UINT endKey = VK_RETURN) {
    HWND edit = reinterpret_cast<HWND>(::SendMessageW(tree, TVM_GETEDITCONTROL, 0, 0));
    if (!edit) return FALSE;
    ::SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    ::SendMessageW(edit, WM_KEYDOWN, endKey, 1);
    PumpMessages();
    return TRUE;
}

inline BOOL TypeIntoLabel(HWND tree, HTREEITEM item, const std::wstring& text, UINT endKey = VK_RETURN) {
    ::SetFocus(tree);
    if (!::SendMessageW(tree, TVM_EDITLABELW, 0, reinterpret_cast<LPARAM>(item))) return FALSE;
    return FinishLabel(tree, text, endKey);
}

// The texts of the tree's top-level items, in order.
inline std::vector<std::wstring> TopLevelTexts(HWND tree) {
    std::vector<std::wstring> texts;
    auto next = [tree](UINT code, HTREEITEM item) {
        return reinterpret_cast<HTREEITEM>(::SendMessageW(tree, TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(item)));
    };
    for (HTREEITEM item = next(TVGN_ROOT, nullptr); item; item = next(TVGN_NEXT, item)) {
        wchar_t text[512] = {};
        TVITEMW tvi{};
        tvi.mask = TVIF_TEXT | TVIF_HANDLE;
        tvi.hItem = item;
        tvi.pszText = text;
        tvi.cchTextMax = 512;
        ::SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tvi));
        texts.push_back(text);
    }
    return texts;
}

}  // namespace qtest
