// The command tool bars: creation from a menu resource, the skin's colours (or an item's own), the
// joined mode and the flat bar's bottom line.
#include "ui/QovToolBar.h"

#include <vector>

#include "ui/QovRegisteredMessages.h"
#include "ui/QovSkin.h"
#include "winlayer/controls.h"

// ---- CQovCommandToolBar ----

CQovCommandToolBar::CQovCommandToolBar() { m_fontArrow.CreateFont(-8, L"Wingdings 3"); }

// Builds the bar in a fixed order: window, image list, then one button per item of the menu's
// first popup. Null comes back only when the window cannot be created; if the menu fails to load,
// the caller still gets a valid bar without buttons. The other overloads all end up here.
HWND CQovCommandToolBar::CreateFromMenu(HWND parent, const RECT& rc, UINT menuId, const HICON* icons, int count,
                                        UINT ctrlId) {
    QovInitCommonControls();
    if (!Create(parent, rc, nullptr, 0, 0, ctrlId)) return nullptr;
    // With mixed buttons, a label is shown only beside buttons that have BTNS_SHOWTEXT, which is
    // why the loop below sets that style.
    SendMessage(TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_MIXEDBUTTONS);
    SendMessage(TB_SETBUTTONSIZE, 0, MAKELPARAM(22, 22));
    if (m_images.Create(16, 16, ILC_COLOR32 | ILC_MASK, count > 0 ? count : 1, 0)) {
        // The image list stores its own copy of each icon, so ownership stays with the caller.
        // Null entries are skipped and take up no image index.
        for (int i = 0; i < count; ++i)
            if (icons && icons[i]) m_images.AddIcon(icons[i]);
        SendMessage(TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(static_cast<HIMAGELIST>(m_images)));
    }
    CQovMenu menu;
    if (menu.LoadMenu(menuId)) {
        // A menu without a popup at position 0 gives a null handle, which makes the item count 0
        // and skips the loop.
        HMENU sub = ::GetSubMenu(menu, 0);
        for (int i = 0, n = sub ? ::GetMenuItemCount(sub) : 0; i < n; ++i) {
            wchar_t text[260] = {};
            MENUITEMINFOW mii{};
            mii.cbSize = sizeof(mii);
            mii.fMask = MIIM_ID | MIIM_STRING;
            mii.dwTypeData = text;
            // One character less than the buffer, so the text stays terminated; a longer label is
            // cut. The structure is filled anew for each item because the call overwrites cch with
            // the length it found.
            mii.cch = 259;
            // Menu separators normally carry id 0, so they are dropped here and get no button.
            if (!::GetMenuItemInfoW(sub, static_cast<UINT>(i), TRUE, &mii) || mii.wID == 0) continue;
            AddButton(mii.wID, BTNS_BUTTON | BTNS_SHOWTEXT, text, 0);
        }
    }
    return m_hWnd;
}

// The address of the parameter serves as an array of one. A null icon is allowed, since the loop
// that fills the image list skips it.
HWND CQovCommandToolBar::CreateFromMenu(HWND parent, const RECT& rc, UINT menuId, HICON icon, UINT ctrlId) {
    return CreateFromMenu(parent, rc, menuId, &icon, 1, ctrlId);
}

namespace {
// Returns null if the file cannot be loaded. The icon is not loaded as shared, so the caller must
// destroy it.
HICON LoadIconFile(const std::wstring& path) {
    return static_cast<HICON>(::LoadImageW(nullptr, path.c_str(), IMAGE_ICON, 16, 16, LR_LOADFROMFILE));
}
}  // namespace

HWND CQovCommandToolBar::CreateFromMenu(HWND parent, const RECT& rc, UINT menuId, const std::wstring& iconFile,
                                        UINT ctrlId) {
    HICON icon = LoadIconFile(iconFile);
    HWND hWnd = CreateFromMenu(parent, rc, menuId, &icon, 1, ctrlId);
    // Can be released at once, because the bar draws from the copy in its image list.
    if (icon) ::DestroyIcon(icon);
    return hWnd;
}

// The order of the files matters: with both loaded, the first becomes image 0 and the second image
// 1, which SetChecked shows for the unchecked and the checked state.
HWND CQovCommandToolBar::CreateFromMenu(HWND parent, const RECT& rc, UINT menuId, const std::wstring& iconFile,
                                        const std::wstring& secondIconFile, UINT ctrlId) {
    HICON icons[2] = {LoadIconFile(iconFile), LoadIconFile(secondIconFile)};
    HWND hWnd = CreateFromMenu(parent, rc, menuId, icons, 2, ctrlId);
    for (HICON icon : icons)
        if (icon) ::DestroyIcon(icon);
    return hWnd;
}

// The checked state exists only for a bar with exactly one button; with none or several the answer
// is FALSE.
BOOL CQovCommandToolBar::IsChecked() const {
    TBBUTTON button{};
    if (GetButtonCount() != 1 || !GetButton(0, &button)) return FALSE;
    return (button.fsState & TBSTATE_CHECKED) != 0;
}

// Sets the state and the image together so that they cannot drift apart: checked selects image 1,
// unchecked image 0. Does nothing unless the bar has exactly one button.
void CQovCommandToolBar::SetChecked(BOOL checked) {
    TBBUTTON button{};
    if (GetButtonCount() != 1 || !GetButton(0, &button)) return;
    SendMessage(TB_CHECKBUTTON, static_cast<WPARAM>(button.idCommand), MAKELPARAM(checked ? TRUE : FALSE, 0));
    SendMessage(TB_CHANGEBITMAP, static_cast<WPARAM>(button.idCommand), MAKELPARAM(checked ? 1 : 0, 0));
}

UINT CQovCommandToolBar::GetBackgroundMessage() { return QOV_UM_TOOLBAR_GET_BACKGROUND; }

// Mode 1 forces the line and mode 0 suppresses it, both ahead of the joined flag. With another
// mode, a joined bar has no line and a separate one follows the skin.
BOOL CQovCommandToolBar::IsDrawTopBorder() {
    if (m_nTopBorderMode == 1) return TRUE;
    if (m_nTopBorderMode == 0) return FALSE;
    return m_bJoined ? FALSE : QovGetSkin().IsDrawToolBarBorderTop();
}

// These getters ask the skin on each call and keep no copy, so a changed skin colour shows at the
// next paint.
COLORREF CQovCommandToolBar::GetTopBorderColor() { return QovGetSkin().GetToolBarBorderColor(); }
COLORREF CQovCommandToolBar::GetBackgroundColor() { return QovGetSkin().GetToolBarColor(); }
COLORREF CQovCommandToolBar::GetButtonBorderColor(int state) { return QovGetSkin().GetToolBarButtonBorderColor(state); }
COLORREF CQovCommandToolBar::GetButtonBackgroundColor(int state) { return QovGetSkin().GetToolBarButtonColor(state); }
COLORREF CQovCommandToolBar::GetButtonTextColor(int, int state) { return QovGetSkin().GetToolBarButtonTextColor(state); }

// Moves the top down one pixel when the border line is drawn, so that a button does not paint over
// it: a button at 0 to 22 is reported as 1 to 22.
BOOL CQovCommandToolBar::GetItemRect(int index, RECT* rc) {
    if (!Base::GetItemRect(index, rc)) return FALSE;
    if (IsDrawTopBorder()) ++rc->top;
    return TRUE;
}

void CQovCommandToolBar::DrawBackground(HDC dc, const RECT& rc) {
    CQovDCHandle h(dc);
    h.FillSolidRect(rc, GetBackgroundColor());
    if (IsDrawTopBorder()) h.FillSolidRect(RECT{rc.left, rc.top, rc.right, rc.top + 1}, GetTopBorderColor());
}

void CQovCommandToolBar::DrawButtonBackground(HDC dc, int index, UINT contentFlags, int state, int arrowKind) {
    TBBUTTON button{};
    RECT rc{};
    if (!GetButton(index, &button) || !GetItemRect(index, &rc)) return;
    if (button.fsStyle & BTNS_SEP) {
        if (m_bJoined) return;
        // A one-pixel line in the middle, two pixels short at both ends. For a separator from 40
        // to 48, x is 44 and the fill covers 44 to 45.
        const int x = (rc.left + rc.right) / 2;
        CQovDCHandle(dc).FillSolidRect(RECT{x, rc.top + 2, x + 1, rc.bottom - 2}, GetButtonBorderColor(QOV_BUTTON_NORMAL));
        return;
    }
    auto isSeparator = [this](int i) {
        TBBUTTON other{};
        return GetButton(i, &other) && (other.fsStyle & BTNS_SEP);
    };
    // Corners are rounded only at the ends of a run of buttons, meaning the ends of the bar or
    // next to a separator. In button, button, separator, button, the first is round on the left,
    // the second on the right and the last on both sides.
    const int count = GetButtonCount();
    const BOOL roundLeft = index == 0 || isSeparator(index - 1);
    const BOOL roundRight = index == count - 1 || isSeparator(index + 1);
    UINT flags = contentFlags | (m_bJoined ? QOV_SKIN_BUTTON_ALWAYS_FRAME : 0);
    std::wstring text;
    if (button.fsStyle & BTNS_SHOWTEXT) {
        // Without a buffer the message returns only the length, excluding the terminator, or -1 on
        // failure. The second call therefore needs len + 1 characters.
        LRESULT len = SendMessage(TB_GETBUTTONTEXTW, static_cast<WPARAM>(button.idCommand), 0);
        if (len > 0) {
            std::vector<wchar_t> buf(static_cast<size_t>(len) + 1, L'\0');
            SendMessage(TB_GETBUTTONTEXTW, static_cast<WPARAM>(button.idCommand), reinterpret_cast<LPARAM>(buf.data()));
            text = buf.data();
        }
    }
    // The colours come through the getters rather than straight from the skin, so a derived bar's
    // own colours apply here too.
    QovGetSkin().DrawToolBarButtonColors(dc, rc, text, flags, GetButtonBorderColor(state), GetButtonBackgroundColor(state),
                                         GetButtonTextColor(index, state), state, arrowKind, roundLeft, roundRight);
}

LRESULT CQovCommandToolBar::OnGetItemRect(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL&) {
    LRESULT result = DefWindowProc(uMsg, wParam, lParam);
    const int index = static_cast<int>(wParam);
    if (result && m_bJoined && index > 0 && lParam) {
        // Neighbours share a border: each button starts on the previous one's right edge.
        RECT previous{};
        // Asks the control directly, so the neighbour's right edge is its native one. With buttons
        // at 0 to 22 and 22 to 44, the second becomes 21 to 44 and column 21 belongs to both.
        if (DefWindowProc(TB_GETITEMRECT, static_cast<WPARAM>(index - 1), reinterpret_cast<LPARAM>(&previous)))
            reinterpret_cast<RECT*>(lParam)->left = previous.right - 1;
    }
    return result;
}

LRESULT CQovCommandToolBar::OnMouseHot(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL&) {
    const int before = HotItem();
    LRESULT result = DefWindowProc(uMsg, wParam, lParam);
    const int after = HotItem();
    // The hot item is compared before and after default handling, so moving within one button
    // repaints nothing extra. In joined mode the shared border column also belongs to the
    // neighbour, so both the old and the new hot button are repainted one pixel wider on each
    // side. An index of -1 means no hot item and is skipped.
    if (m_bJoined && before != after) {
        for (int index : {before, after}) {
            RECT rc{};
            if (index >= 0 && GetItemRect(index, &rc)) {
                ::InflateRect(&rc, 1, 0);
                InvalidateRect(&rc, FALSE);
            }
        }
    }
    return result;
}

LRESULT CQovCommandToolBar::OnGetBackground(UINT, WPARAM, LPARAM lParam, BOOL&) {
    if (lParam) *reinterpret_cast<COLORREF*>(lParam) = GetBackgroundColor();
    return 0;
}

LRESULT CQovCommandToolBar::OnReflectedCommand(UINT, WPARAM wParam, LPARAM, BOOL& bHandled) {
    TBBUTTON button{};
    // A bar of one button is a check box: its command toggles the state.
    if (GetButtonCount() == 1 && GetButton(0, &button) && LOWORD(wParam) == static_cast<WORD>(button.idCommand)) {
        // Buttons are created as plain BTNS_BUTTON, which the control does not toggle by itself.
        // Bars with more buttons clear bHandled below, so the command is passed on.
        SetChecked(!IsChecked());
        return 0;
    }
    bHandled = FALSE;
    return 0;
}

// ---- CQovCustomCommandToolBar ----

void CQovCustomCommandToolBar::SetItemName(const std::wstring& name) {
    CQovCommandToolBar::SetItemName(name);
    CQovSkin& skin = QovGetSkin();
    // Everything is reset first, so no colour of a previous name survives. CLR_INVALID means no
    // colour of its own, and an empty name leaves the bar entirely on the skin.
    m_clrBackground = m_clrTopBorder = CLR_INVALID;
    for (int state = 0; state < 4; ++state)
        m_clrButtonBackground[state] = m_clrButtonBorder[state] = m_clrButtonText[state] = CLR_INVALID;
    // This flag is a copy taken now, whereas missing colours are looked up in the skin whenever
    // they are needed.
    m_bDrawTopBorder = skin.IsDrawToolBarBorderTop();
    if (name.empty()) return;
    m_clrBackground = skin.GetCustomColor(name, QOV_SKIN_TOOLBAR, CLR_INVALID);
    m_clrTopBorder = skin.GetCustomColor(name, QOV_SKIN_TOOLBAR_BORDER, CLR_INVALID);
    m_bDrawTopBorder = skin.GetBool(name + L"_DrawToolBarBorderTop", skin.IsDrawToolBarBorderTop());
    for (int state = 0; state < 4; ++state) {
        // Adding the state to the base id relies on the four state ids of each colour group being
        // consecutive and in state order.
        m_clrButtonBackground[state] = skin.GetCustomColor(name, QOV_SKIN_TOOLBAR_BUTTON + state, CLR_INVALID);
        m_clrButtonBorder[state] = skin.GetCustomColor(name, QOV_SKIN_TOOLBAR_BUTTON_BORDER + state, CLR_INVALID);
        m_clrButtonText[state] = skin.GetCustomColor(name, QOV_SKIN_TOOLBAR_BUTTON_TEXT + state, CLR_INVALID);
    }
}

namespace {
COLORREF OwnOr(COLORREF own, COLORREF skin) { return own != CLR_INVALID ? own : skin; }
// Guards the four-element colour arrays; a state outside 0 to 3 falls back to the base class
// colour.
bool ValidState(int state) { return state >= 0 && state < 4; }
}  // namespace

// Same precedence as the base class, but the last step uses the item's own setting instead of the
// skin's.
BOOL CQovCustomCommandToolBar::IsDrawTopBorder() {
    if (m_nTopBorderMode == 1) return TRUE;
    if (m_nTopBorderMode == 0) return FALSE;
    return m_bJoined ? FALSE : m_bDrawTopBorder;
}

COLORREF CQovCustomCommandToolBar::GetTopBorderColor() { return OwnOr(m_clrTopBorder, CQovCommandToolBar::GetTopBorderColor()); }

COLORREF CQovCustomCommandToolBar::GetBackgroundColor() {
    return OwnOr(m_clrBackground, CQovCommandToolBar::GetBackgroundColor());
}

COLORREF CQovCustomCommandToolBar::GetButtonBorderColor(int state) {
    return OwnOr(ValidState(state) ? m_clrButtonBorder[state] : CLR_INVALID, CQovCommandToolBar::GetButtonBorderColor(state));
}

COLORREF CQovCustomCommandToolBar::GetButtonBackgroundColor(int state) {
    return OwnOr(ValidState(state) ? m_clrButtonBackground[state] : CLR_INVALID,
                 CQovCommandToolBar::GetButtonBackgroundColor(state));
}

COLORREF CQovCustomCommandToolBar::GetButtonTextColor(int index, int state) {
    return OwnOr(ValidState(state) ? m_clrButtonText[state] : CLR_INVALID,
                 CQovCommandToolBar::GetButtonTextColor(index, state));
}

// ---- CQovFlatToolBarCtrl ----

CQovFlatToolBarCtrl::CQovFlatToolBarCtrl() : m_clrShadow(QovGetSkin().GetToolBarShadowColor()) {}

void CQovFlatToolBarCtrl::SetItemName(const std::wstring& name) {
    CQovCustomCommandToolBar::SetItemName(name);
    // The current shadow is the fallback here, not CLR_INVALID. It starts as the skin's colour,
    // set in the constructor, so DrawBackground uses it without OwnOr.
    m_clrShadow = QovGetSkin().GetCustomColor(name, QOV_SKIN_TOOLBAR_SHADOW, m_clrShadow);
}

void CQovFlatToolBarCtrl::SetBottomLine(BOOL bottomLine) {
    m_bBottomLine = bottomLine;
    // May be called before the window exists. Only a repaint is requested; the bar is not resized,
    // although GetIdealHeight now gives a different result.
    if (IsWindow()) Invalidate(FALSE);
}

void CQovFlatToolBarCtrl::DrawBackground(HDC dc, const RECT& rc) {
    if (!m_bBottomLine) {
        CQovCustomCommandToolBar::DrawBackground(dc, rc);
        return;
    }
    CQovDCHandle h(dc);
    // The background stops one row early to leave room for the shadow line. For a height of 28,
    // rows 0 to 26 get the background and row 27 the shadow; the top border then covers row 0.
    h.FillSolidRect(RECT{rc.left, rc.top, rc.right, rc.bottom - 1}, GetBackgroundColor());
    h.FillSolidRect(RECT{rc.left, rc.bottom - 1, rc.right, rc.bottom}, m_clrShadow);
    if (IsDrawTopBorder()) h.FillSolidRect(RECT{rc.left, rc.top, rc.right, rc.top + 1}, GetTopBorderColor());
}

int CQovFlatToolBarCtrl::GetIdealHeight() {
    // The bottom line adds three pixels, so an ideal height of 26 becomes 29.
    return CQovCustomCommandToolBar::GetIdealHeight() + (m_bBottomLine ? 3 : 0);
}
