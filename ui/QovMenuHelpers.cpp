/*
 * Finds and removes menu items, tidies the separators left behind, and prepares text for captions
 * and items. Deleting an item moves the later ones down a position, so the deleting loops walk
 * backwards or keep taking position 0. Removing an id range calls itself for submenus and trims
 * each one before deciding whether it can go.
 */
#include "ui/QovWindowHelpers.h"

int QovFindMenuItemPos(HMENU menu, UINT id) {
    // For an invalid menu the count is -1, so the loop is skipped and the result is -1.
    const int count = ::GetMenuItemCount(menu);
    for (int pos = 0; pos < count; ++pos)
        if (!::GetSubMenu(menu, pos) && ::GetMenuItemID(menu, pos) == id) return pos;
    return -1;
}

int QovGetSubMenuPos(HMENU menu, int n) {
    const int count = ::GetMenuItemCount(menu);
    for (int pos = 0; pos < count; ++pos) {
        if (!::GetSubMenu(menu, pos)) continue;
        // n counts submenus only, from 0: in a menu of item, submenu, separator, submenu, n = 1
        // gives position 3.
        if (n-- == 0) return pos;
    }
    return -1;
}

HMENU QovGetNthSubMenu(HMENU menu, int n) {
    const int pos = QovGetSubMenuPos(menu, n);
    return pos < 0 ? nullptr : ::GetSubMenu(menu, pos);
}

BOOL QovIsMenuSeparator(HMENU menu, int pos) {
    MENUITEMINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_FTYPE;
    if (!::GetMenuItemInfoW(menu, static_cast<UINT>(pos), TRUE, &info)) return FALSE;
    return (info.fType & MFT_SEPARATOR) ? TRUE : FALSE;
}

void QovRemoveDoubleSeparators(HMENU menu) {
    // Stops at 1 because each item is compared with the one before it. A run of three separators
    // shrinks to one.
    for (int pos = ::GetMenuItemCount(menu) - 1; pos >= 1; --pos)
        if (QovIsMenuSeparator(menu, pos) && QovIsMenuSeparator(menu, pos - 1)) ::DeleteMenu(menu, pos, MF_BYPOSITION);
}

void QovTrimMenuSeparators(HMENU menu) {
    while (::GetMenuItemCount(menu) > 0 && QovIsMenuSeparator(menu, 0)) ::DeleteMenu(menu, 0, MF_BYPOSITION);
    for (int last = ::GetMenuItemCount(menu) - 1; last >= 0 && QovIsMenuSeparator(menu, last); --last)
        ::DeleteMenu(menu, last, MF_BYPOSITION);
}

void QovSetMenuItemText(HMENU menu, UINT id, const std::wstring& text) {
    constexpr size_t kMaxText = 259;
    // A local copy, since dwTypeData takes a pointer to writable text.
    std::wstring copy = text.substr(0, kMaxText);
    MENUITEMINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_STRING;
    info.dwTypeData = copy.data();
    ::SetMenuItemInfoW(menu, id, FALSE, &info);
}

void QovClearMenu(HMENU menu) {
    if (!::IsMenu(menu)) return;
    for (int pos = ::GetMenuItemCount(menu) - 1; pos >= 0; --pos) ::DeleteMenu(menu, pos, MF_BYPOSITION);
}

void QovRemoveMenuItemRange(HMENU menu, UINT first, UINT last) {
    for (int pos = ::GetMenuItemCount(menu) - 1; pos >= 0; --pos) {
        if (HMENU sub = ::GetSubMenu(menu, pos)) {
            QovRemoveMenuItemRange(sub, first, last);
            QovTrimMenuSeparators(sub);
            // Counted after the trim, so a submenu left with nothing but separators is deleted
            // too. DeleteMenu also destroys the submenu itself.
            if (::GetMenuItemCount(sub) == 0) ::DeleteMenu(menu, pos, MF_BYPOSITION);
            continue;
        }
        const UINT id = ::GetMenuItemID(menu, pos);
        if (id >= first && id <= last) ::DeleteMenu(menu, pos, MF_BYPOSITION);
    }
}

std::wstring QovCaptionText(const std::wstring& text) {
    std::wstring out = text;
    for (wchar_t& c : out)
        if (c == L'\t' || c == L'\r' || c == L'\n') c = L' ';
    return out;
}

std::wstring QovMenuItemText(const std::wstring& text) {
    // A menu is as wide as its widest item: a long title is named by its beginning.
    constexpr size_t kMost = 50;
    std::wstring shown = text;
    if (shown.size() > kMost) {
        size_t cut = kMost;
        // A cut between the halves of a surrogate pair would leave a broken character, so 49 units
        // are kept then, not 50.
        if (IS_HIGH_SURROGATE(shown[cut - 1])) --cut;
        shown = shown.substr(0, cut) + L"...";
    }
    // Ampersands are doubled after the shortening, so the cut cannot split a doubled pair and the
    // limit counts the title's own characters.
    std::wstring out;
    out.reserve(shown.size() + 4);
    // A tab would split the item into a text and a right-aligned shortcut.
    for (wchar_t c : QovCaptionText(shown)) {
        out += c;
        // A single ampersand would vanish and underline the next letter; "R&D" becomes "R&&D" and
        // shows as written.
        if (c == L'&') out += L'&';
    }
    return out;
}
