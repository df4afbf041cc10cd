// The tool-bar bases: hosted controls and layout, painting of buttons, drop-down menus and tips.
// The templates are instantiated here for the command tool bar, the only window class over them.
#include "ui/QovToolBar.h"

#include <vector>

#include "foundation/QovTranslate.h"
#include "ui/QovRegisteredMessages.h"
#include "ui/QovSkin.h"
#include "ui/QovWindowHelpers.h"
#include "winlayer/controls.h"
#include "winlayer/strings.h"

std::wstring QovGetToolBarTipText(UINT id) {
    std::wstring text = QovGetTranslatedString(id);
    size_t feed = text.find(L'\n');
    if (feed != std::wstring::npos) text = text.substr(feed + 1);
    // Together with the terminator, 79 characters exactly fill the 80-element szText buffers that
    // OnNotify copies the tip into.
    if (text.size() > 79) text.resize(79);
    return text;
}

// ---- CQovToolBarCtrlBase ----

template <class T>
BOOL CQovToolBarCtrlBase<T>::GetItemRect(int index, RECT* rc) {
    // The rectangle comes from the window's own message map, so a class that handles
    // TB_GETITEMRECT is asked first. The gaps then take one pixel off the top or bottom: with both
    // on, 0..24 becomes 1..23. On failure no gap is applied.
    if (!rc) return FALSE;
    if (!this->SendMessage(TB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(rc))) return FALSE;
    if (static_cast<T*>(this)->HasTopGap()) ++rc->top;
    if (static_cast<T*>(this)->HasBottomGap()) --rc->bottom;
    return TRUE;
}

template <class T>
BOOL CQovToolBarCtrlBase<T>::AddButton(UINT id, BYTE style, const std::wstring& text, int image, int position) {
    // The string list wants two terminators.
    std::wstring strings = text;
    strings.push_back(L'\0');
    strings.push_back(L'\0');
    // TB_ADDSTRINGW returns the index of the new string, which the button stores in place of a
    // pointer. Empty text skips the call and leaves -1, the same value the message gives when it
    // fails.
    INT_PTR stringIndex = text.empty() ? -1 : this->SendMessage(TB_ADDSTRINGW, 0, reinterpret_cast<LPARAM>(strings.c_str()));
    TBBUTTON button{};
    button.iBitmap = image;
    button.idCommand = static_cast<int>(id);
    button.fsState = TBSTATE_ENABLED;
    // The flag is read for each button as it is added, so changing m_bAutoSize later leaves
    // existing buttons as they are.
    button.fsStyle = static_cast<BYTE>(style | (m_bAutoSize ? BTNS_AUTOSIZE : 0));
    button.iString = stringIndex;
    if (position < 0) return static_cast<BOOL>(this->SendMessage(TB_ADDBUTTONSW, 1, reinterpret_cast<LPARAM>(&button)));
    return static_cast<BOOL>(this->SendMessage(TB_INSERTBUTTONW, position, reinterpret_cast<LPARAM>(&button)));
}

template <class T>
BOOL CQovToolBarCtrlBase<T>::AddControl(UINT id, int width, HWND child) {
    // Adding a button can change the common button size, so it is saved here and put back after
    // the insertion. The reply packs width and height as TB_SETBUTTONSIZE expects them, so it is
    // passed back unchanged.
    const LRESULT size = this->SendMessage(TB_GETBUTTONSIZE);
    std::wstring text = QovGetTranslatedString(id);
    size_t feed = text.find(L'\n');
    if (feed != std::wstring::npos) text = text.substr(feed + 1);
    // No image and no style bits: the button only holds the control's place.
    std::wstring strings = text;
    strings.push_back(L'\0');
    strings.push_back(L'\0');
    TBBUTTON button{};
    button.iBitmap = I_IMAGENONE;
    button.idCommand = static_cast<int>(id);
    button.fsState = TBSTATE_ENABLED;
    // The text is stored with the button but not painted, because DrawButton reads it only for
    // buttons with BTNS_SHOWTEXT.
    button.iString = text.empty() ? -1 : this->SendMessage(TB_ADDSTRINGW, 0, reinterpret_cast<LPARAM>(strings.c_str()));
    this->SendMessage(TB_ADDBUTTONSW, 1, reinterpret_cast<LPARAM>(&button));
    this->SendMessage(TB_SETBUTTONSIZE, 0, size);
    // The lookup also catches a failed insertion, whose result is not tested above. The child has
    // not been moved at this point.
    int index = CommandToIndex(id);
    if (index < 0) return FALSE;
    TBBUTTONINFOW info{};
    info.cbSize = sizeof(info);
    info.dwMask = TBIF_SIZE;
    info.cx = static_cast<WORD>(width);
    // The width is set after TB_SETBUTTONSIZE, which deals with the common size of all buttons, so
    // that this one keeps its own. Without BTNS_AUTOSIZE the given width is not replaced by one
    // computed from the text.
    this->SendMessage(TB_SETBUTTONINFOW, id, reinterpret_cast<LPARAM>(&info));
    RECT rc{};
    // This places the child once. Later calls of Layout move it only if its control id equals the
    // button's command id.
    static_cast<T*>(this)->GetItemRect(index, &rc);
    ::SetWindowPos(child, nullptr, rc.left, rc.top, rc.right - rc.left, HIWORD(this->SendMessage(TB_GETBUTTONSIZE)),
                   SWP_NOZORDER | SWP_NOACTIVATE);
    return TRUE;
}

template <class T>
void CQovToolBarCtrlBase<T>::StretchControl() {
    if (!m_nStretchID) return;
    int stretch = CommandToIndex(m_nStretchID);
    if (stretch < 0) return;
    int others = 0;
    for (int i = 0, n = GetButtonCount(); i < n; ++i) {
        if (i == stretch) continue;
        // The rectangle starts empty, so a button for which the bar reports none, such as a hidden
        // one, adds no width.
        RECT rc{};
        this->SendMessage(TB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&rc));
        others += rc.right - rc.left;
    }
    // Three pixels stay free at the right. With a client width of 400 and 120 taken by the others,
    // the button gets 277; with a client width of 130 it would get 7 and is raised to the default
    // minimum of 24, running past the edge.
    int width = this->ClientRect().right - others - 3;
    if (width < m_nMinStretchWidth) width = m_nMinStretchWidth;
    TBBUTTONINFOW info{};
    info.cbSize = sizeof(info);
    info.dwMask = TBIF_SIZE;
    info.cx = static_cast<WORD>(width);
    this->SendMessage(TB_SETBUTTONINFOW, m_nStretchID, reinterpret_cast<LPARAM>(&info));
}

template <class T>
void CQovToolBarCtrlBase<T>::Layout() {
    T* pT = static_cast<T*>(this);
    // Stretching comes first because it shifts the buttons to the right of the stretched one, and
    // the rectangles read below must be the final ones.
    pT->StretchControl();
    for (HWND child = ::GetWindow(this->m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        int index = CommandToIndex(static_cast<UINT>(::GetDlgCtrlID(child)));
        // A child whose id matches no button keeps its position and size.
        if (index < 0) continue;
        RECT rc{};
        if (pT->GetItemRect(index, &rc))
            ::SetWindowPos(child, nullptr, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top,
                           SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

template <class T>
LRESULT CQovToolBarCtrlBase<T>::OnLayoutMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL&) {
    // The control measures itself as a flat, transparent bar without drawn arrows: the painting is ours.
    const DWORD style = this->GetStyle();
    const DWORD exStyle = static_cast<DWORD>(this->SendMessage(TB_GETEXTENDEDSTYLE));
    // The styles are changed only for the duration of the default processing. Both old values are
    // restored afterwards, so callers that query the styles see what they had set.
    this->ModifyStyle(0, TBSTYLE_FLAT | TBSTYLE_TRANSPARENT);
    this->SendMessage(TB_SETEXTENDEDSTYLE, 0, exStyle & ~TBSTYLE_EX_DRAWDDARROWS);
    // Calling the default procedure directly, instead of sending the message again, keeps this
    // handler from entering itself.
    LRESULT result = this->DefWindowProc(uMsg, wParam, lParam);
    this->SendMessage(TB_SETEXTENDEDSTYLE, 0, exStyle);
    ::SetWindowLongPtrW(this->m_hWnd, GWL_STYLE, static_cast<LONG_PTR>(style));
    // The message may have changed the button sizes, so the hosted controls are moved to the new
    // rectangles before the sender gets the result.
    static_cast<T*>(this)->Layout();
    return result;
}

// ---- CQovToolBarCtrlBaseExImpl ----

template <class T>
CQovToolBarCtrlBaseExImpl<T>::CQovToolBarCtrlBaseExImpl() {
    QovCreateUIFont(m_font, 0);
    QovCreateUIFont(m_fontBold, QOV_FONT_BOLD);
}

template <class T>
UINT CQovToolBarCtrlBaseExImpl<T>::SkinChangedMessage() { return QOV_UM_SKIN_CHANGED; }

template <class T>
UINT CQovToolBarCtrlBaseExImpl<T>::DropDownMenuMessage() { return QOV_UM_TOOLBAR_DROPDOWN_MENU; }

template <class T>
void CQovToolBarCtrlBaseExImpl<T>::OnCreated() {
    // The common control must know the structure size before the first button is added, since it
    // tells from it which layout of TBBUTTON the caller uses.
    this->SendMessage(TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON));
}

template <class T>
UINT CQovToolBarCtrlBaseExImpl<T>::GetDisplayFlags(UINT id) const {
    auto it = m_displayFlags.find(id);
    // A command without an entry gets no flags, which means a normal button with frame, image and
    // text.
    return it == m_displayFlags.end() ? 0 : it->second;
}

template <class T>
COLORREF CQovToolBarCtrlBaseExImpl<T>::GetCommandColor(UINT id) const {
    auto it = m_colors.find(id);
    return it == m_colors.end() ? CLR_INVALID : it->second;
}

template <class T>
int CQovToolBarCtrlBaseExImpl<T>::GetButtonHeight() {
    return HIWORD(this->SendMessage(TB_GETBUTTONSIZE));
}

template <class T>
int CQovToolBarCtrlBaseExImpl<T>::GetIdealWidth() {
    // Widths are added up over all buttons, without regard to wrapped rows, plus 4 pixels: three
    // buttons of 50 give 154.
    int width = 0;
    for (int i = 0, n = this->GetButtonCount(); i < n; ++i) {
        RECT rc{};
        static_cast<T*>(this)->GetItemRect(i, &rc);
        width += rc.right - rc.left;
    }
    return width + 4;
}

template <class T>
int CQovToolBarCtrlBaseExImpl<T>::GetIdealHeight() {
    // An empty bar has no usable row or button measure, so a fixed height stands in. Otherwise the
    // height is rows times button height, with at least one row: two rows of 24 give 48.
    if (this->GetButtonCount() == 0) return 22;
    int rows = static_cast<int>(this->SendMessage(TB_GETROWS));
    return static_cast<T*>(this)->GetButtonHeight() * (rows > 0 ? rows : 1);
}

template <class T>
int CQovToolBarCtrlBaseExImpl<T>::GetIdealHeightAtLeast(int height) {
    int ideal = static_cast<T*>(this)->GetIdealHeight();
    return ideal > height ? ideal : height;
}

template <class T>
int CQovToolBarCtrlBaseExImpl<T>::GetFontBasedHeight(int height) {
    // The larger of two heights wins. With a line height of 16 and a given height of 24, the font
    // asks for 26 and the bar for 22, so the result is 26; with a given height of 40 it is 38.
    int byFont = QovGetFontLineHeight(this->m_hWnd, m_font) + 10;
    return byFont > height - 2 ? byFont : height - 2;
}

template <class T>
void CQovToolBarCtrlBaseExImpl<T>::SetButtonHeightFromFont(HFONT font) {
    // The message passes through OnLayoutMessage, so hosted controls follow the new height at
    // once. A line height of 16 gives buttons 30 high.
    this->SendMessage(TB_SETBUTTONSIZE, 0, MAKELPARAM(30, QovGetFontLineHeight(this->m_hWnd, font) + 14));
}

template <class T>
int CQovToolBarCtrlBaseExImpl<T>::StateOf(int index, const TBBUTTON& button) {
    // The order of the tests is the priority: disabled beats everything, and pressed or checked
    // beats hot. A checked button under the mouse is therefore drawn as down.
    if (!(button.fsState & TBSTATE_ENABLED)) return QOV_BUTTON_DISABLED;
    if ((button.fsState & (TBSTATE_PRESSED | TBSTATE_CHECKED)) || index == m_nPressedArrow) return QOV_BUTTON_DOWN;
    if (index == HotItem()) return QOV_BUTTON_HOT;
    return QOV_BUTTON_NORMAL;
}

namespace {
int ArrowKindOf(const TBBUTTON& button) {
    // The whole-button style is tested first, so a button carrying both drop-down styles counts as
    // one without a separate arrow part.
    if (button.fsStyle & BTNS_WHOLEDROPDOWN) return QOV_SKIN_ARROW_AFTER;
    if (button.fsStyle & BTNS_DROPDOWN) return QOV_SKIN_ARROW_SPLIT;
    return QOV_SKIN_ARROW_NONE;
}

std::wstring ButtonText(HWND toolBar, UINT id) {
    // Without a buffer the message only returns the length, not counting the terminator, hence the
    // extra element below. It is -1 for an unknown command, which ends as empty text.
    LRESULT len = ::SendMessageW(toolBar, TB_GETBUTTONTEXTW, id, 0);
    if (len <= 0) return std::wstring();
    std::vector<wchar_t> buf(static_cast<size_t>(len) + 1, L'\0');
    ::SendMessageW(toolBar, TB_GETBUTTONTEXTW, id, reinterpret_cast<LPARAM>(buf.data()));
    return std::wstring(buf.data());
}
}  // namespace

template <class T>
void CQovToolBarCtrlBaseExImpl<T>::DoPaint(HDC dc) {
    T* pT = static_cast<T*>(this);
    RECT client = this->ClientRect();
    pT->DrawBackground(dc, client);
    CQovSelectObject font(dc, m_font);
    HIMAGELIST images = reinterpret_cast<HIMAGELIST>(this->SendMessage(TB_GETIMAGELIST));
    HIMAGELIST disabled = reinterpret_cast<HIMAGELIST>(this->SendMessage(TB_GETDISABLEDIMAGELIST));
    // The hot index is read once for the drawing order, so that the loop and the final call agree
    // on which button is left for last.
    const int hot = HotItem();
    auto draw = [&](int i) {
        TBBUTTON button{};
        // Hidden buttons still have an index and are counted, so they must be skipped here.
        if (!this->GetButton(i, &button) || (button.fsState & TBSTATE_HIDDEN)) return;
        pT->DrawButton(dc, i, StateOf(i, button), ArrowKindOf(button), images, disabled);
    };
    const int count = this->GetButtonCount();
    for (int i = 0; i < count; ++i)
        if (i != hot) draw(i);
    // Last, so that its frame lies over its neighbours'.
    if (hot >= 0 && hot < count) draw(hot);
}

template <class T>
void CQovToolBarCtrlBaseExImpl<T>::DrawButton(HDC dc, int index, int state, int arrowKind, HIMAGELIST images,
                                              HIMAGELIST disabledImages) {
    T* pT = static_cast<T*>(this);
    TBBUTTON button{};
    if (!this->GetButton(index, &button)) return;
    const UINT id = static_cast<UINT>(button.idCommand);
    const UINT flags = GetDisplayFlags(id);
    const std::wstring text = (button.fsStyle & BTNS_SHOWTEXT) ? ButtonText(this->m_hWnd, id) : std::wstring();
    const bool hasImage = images && button.iBitmap >= 0;
    // The frame goes first because image and text are painted over it. The content flags tell the
    // background code whether text, an image or both will follow.
    if (!(flags & (QOV_TOOLBAR_DISPLAY_LABEL | QOV_TOOLBAR_DISPLAY_IMAGE_ONLY)))
        pT->DrawButtonBackground(dc, index, (text.empty() ? 0 : QOV_SKIN_BUTTON_TEXT) | (hasImage ? QOV_SKIN_BUTTON_IMAGE : 0),
                                 state, arrowKind);
    // A separator may have a background drawn for it, but it has no content.
    if (button.fsStyle & BTNS_SEP) return;

    RECT rc{};
    pT->GetItemRect(index, &rc);
    HFONT textFont = (flags & QOV_TOOLBAR_DISPLAY_BOLD) ? m_fontBold.Handle() : m_font.Handle();
    const int textWidth = text.empty() ? 0 : QovGetTextWidth(dc, text, textFont) + 4;
    const int imageWidth = hasImage ? 20 : 0;
    // Image and text are centred as one block. In a button from 0 to 100 with a text width of 44
    // and the 20-pixel image cell, the block starts at 18; a drop-down arrow moves it to 14,
    // leaving room at the right.
    int left = (rc.left + rc.right - textWidth - imageWidth) / 2;
    if (arrowKind == QOV_SKIN_ARROW_SPLIT || arrowKind == QOV_SKIN_ARROW_AFTER) left -= 4;
    const int middle = (rc.top + rc.bottom) / 2;
    int contentBottom = middle;
    // The colour bar is as wide as the image cell when there is an image, otherwise as wide as the
    // text.
    int barLeft = left, barRight = left + (imageWidth ? imageWidth : textWidth);

    if (hasImage) {
        const int x = left + (imageWidth - 16) / 2, y = middle - 8;
        if (state != QOV_BUTTON_DISABLED) {
            ::ImageList_Draw(images, button.iBitmap, dc, x, y, ILD_TRANSPARENT);
        } else if (disabledImages) {
            ::ImageList_Draw(disabledImages, button.iBitmap, dc, x, y, ILD_TRANSPARENT);
        } else {
            // Without a list of disabled images the greyed look is produced from a temporary icon.
            // ImageList_GetIcon creates a new icon each time, so it has to be destroyed after
            // drawing or every repaint would leak one.
            HICON icon = ::ImageList_GetIcon(images, button.iBitmap, ILD_NORMAL);
            if (icon) {
                ::DrawStateW(dc, nullptr, nullptr, reinterpret_cast<LPARAM>(icon), 0, x, y, 16, 16, DST_ICON | DSS_DISABLED);
                ::DestroyIcon(icon);
            }
        }
        contentBottom = y + 16;
    }
    if (!text.empty() && !(flags & QOV_TOOLBAR_DISPLAY_IMAGE_ONLY)) {
        RECT textRc{left + imageWidth, rc.top, left + imageWidth + textWidth, rc.bottom};
        CQovSelectObject selected(dc, textFont);
        ::SetBkMode(dc, TRANSPARENT);
        ::SetTextColor(dc, (flags & QOV_TOOLBAR_DISPLAY_LABEL) ? QovGetSkin().GetToolBarButtonTextColor(QOV_BUTTON_DISABLED)
                                                               : pT->GetButtonTextColor(index, state));
        ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &textRc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        // The line height is that of the font selected just above, so bold text is measured as
        // bold. With the middle at 12 and a line of 16, the content ends at 20.
        if (!hasImage) contentBottom = middle + QovGetDCLineHeight(dc) / 2;
    }
    if (flags & QOV_TOOLBAR_DISPLAY_COLOR_BAR) {
        COLORREF color = GetCommandColor(id);
        // The bar is 3 pixels high and covers the last two rows of the content: content ending at
        // 20 gives a bar from 18 to 21. A command without a colour gets none.
        if (color != CLR_INVALID) CQovDCHandle(dc).FillSolidRect(RECT{barLeft, contentBottom - 2, barRight, contentBottom + 1}, color);
    }
}

template <class T>
void CQovToolBarCtrlBaseExImpl<T>::ShowDropDownMenu(UINT id, UINT menuId) {
    CQovMenu menu;
    if (!menu.LoadMenu(menuId)) return;
    QovTranslateMenu(menu);
    HMENU sub = ::GetSubMenu(menu, 0);
    int index = this->CommandToIndex(id);
    if (!sub || index < 0) return;
    // The message is handled by this bar and forwarded to its parent, which can change the menu
    // before it appears. It is sent, not posted, so the changes are complete when the menu is
    // tracked.
    this->SendMessage(QOV_UM_TOOLBAR_DROPDOWN_MENU, id, reinterpret_cast<LPARAM>(sub));
    RECT rc{};
    static_cast<T*>(this)->GetItemRect(index, &rc);
    POINT pt{rc.left, rc.bottom};
    // The menu opens at the button's lower left corner, and tracking needs screen coordinates. The
    // call returns only when the menu is closed; the chosen command then arrives at this window.
    this->ClientToScreen(&pt);
    ::TrackPopupMenu(sub, TPM_LEFTBUTTON, pt.x, pt.y, 0, this->m_hWnd, nullptr);
    this->InvalidateRect(&rc, FALSE);
}

template <class T>
LRESULT CQovToolBarCtrlBaseExImpl<T>::OnCreate(UINT, WPARAM, LPARAM, BOOL&) {
    // The control has to finish its own creation first, because OnCreated sends it tool bar
    // messages.
    LRESULT result = this->DefWindowProc();
    static_cast<T*>(this)->OnCreated();
    return result;
}

template <class T>
LRESULT CQovToolBarCtrlBaseExImpl<T>::OnDestroy(UINT, WPARAM, LPARAM, BOOL&) {
    // The hook runs before the default processing, while the control still has its buttons and
    // image lists.
    static_cast<T*>(this)->OnDestroying();
    return this->DefWindowProc();
}

template <class T>
LRESULT CQovToolBarCtrlBaseExImpl<T>::OnLButtonDown(UINT, WPARAM, LPARAM lParam, BOOL&) {
    POINT pt{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    int index = static_cast<int>(this->SendMessage(TB_HITTEST, 0, reinterpret_cast<LPARAM>(&pt)));
    TBBUTTON button{};
    RECT rc{};
    // Only the last 15 pixels of a split button count as its arrow: with a right edge at 100, that
    // is x from 85. TB_HITTEST gives a negative index for separators and points outside the
    // buttons.
    if (index >= 0 && this->GetButton(index, &button) && (button.fsStyle & BTNS_DROPDOWN) &&
        static_cast<T*>(this)->GetItemRect(index, &rc) && pt.x >= rc.right - 15)
        m_nPressedArrow = index;
    // The default processing may run the drop-down menu.
    LRESULT result = this->DefWindowProc();
    // While the default processing runs, StateOf reports the button as down. Messages are
    // dispatched during that time, so the window is tested again before it is used. Invalidating
    // only marks the area, and the repaint happens after the index is reset below.
    if (m_nPressedArrow >= 0 && this->IsWindow()) {
        RECT pressed{};
        if (static_cast<T*>(this)->GetItemRect(m_nPressedArrow, &pressed)) this->InvalidateRect(&pressed, FALSE);
    }
    m_nPressedArrow = -1;
    return result;
}

template <class T>
LRESULT CQovToolBarCtrlBaseExImpl<T>::OnEraseBackground(UINT, WPARAM wParam, LPARAM, BOOL&) {
    HDC dc = reinterpret_cast<HDC>(wParam);
    // A child control asks its parent for its background; the bar's own erasing is part of painting.
    if (dc && ::WindowFromDC(dc) != this->m_hWnd) static_cast<T*>(this)->DrawBackground(dc, this->ClientRect());
    // Reporting the background as erased keeps the system from filling it before the buffered
    // painting, which would flicker.
    return 1;
}

template <class T>
LRESULT CQovToolBarCtrlBaseExImpl<T>::OnSize(UINT, WPARAM, LPARAM, BOOL&) {
    LRESULT result = this->DefWindowProc();
    // The stretched button depends on the client width, so every change of size needs a new
    // layout.
    static_cast<T*>(this)->Layout();
    return result;
}

template <class T>
LRESULT CQovToolBarCtrlBaseExImpl<T>::OnSkinChanged(UINT, WPARAM, LPARAM, BOOL&) {
    // Setting the same name again lets a class that overrides SetItemName take its colours from
    // the new skin before the repaint.
    static_cast<T*>(this)->SetItemName(m_strItemName);
    this->Invalidate(FALSE);
    return 0;
}

template <class T>
LRESULT CQovToolBarCtrlBaseExImpl<T>::OnDropDownMenuMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL&) {
    // The parameters stay as ShowDropDownMenu sent them: the command id and the handle of the
    // sub-menu.
    return ::SendMessageW(this->GetParent(), uMsg, wParam, lParam);
}

template <class T>
LRESULT CQovToolBarCtrlBaseExImpl<T>::OnNotify(UINT uMsg, WPARAM, LPARAM lParam, BOOL& bHandled) {
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (!header) {
        bHandled = FALSE;
        return 0;
    }
    switch (header->code) {
    case TBN_DROPDOWN:
        if (uMsg != QOV_OCM_NOTIFY) break;  // the bar's own notification, come back from its parent
        {
            UINT id = static_cast<UINT>(reinterpret_cast<NMTOOLBARW*>(lParam)->iItem);
            // The menu resource has the same id as the button's command. When no such menu can be
            // loaded, nothing is shown.
            ShowDropDownMenu(id, id);
        }
        return TBDDRET_DEFAULT;
    case TTN_GETDISPINFOW: {
        auto* info = reinterpret_cast<NMTTDISPINFOW*>(lParam);
        std::wstring tip = QovGetToolBarTipText(static_cast<UINT>(header->idFrom));
        // The text is copied into the structure's own buffer because the local string is gone when
        // the tip control reads it.
        lstrcpynW(info->szText, tip.c_str(), 80);
        info->lpszText = info->szText;
        return 0;
    }
    case TTN_GETDISPINFOA: {
        auto* info = reinterpret_cast<NMTTDISPINFOA*>(lParam);
        std::string tip = wstr::ToAnsi(QovGetToolBarTipText(static_cast<UINT>(header->idFrom)));
        // In a multi-byte code page 79 characters can need more than 79 bytes, so the limit here
        // may cut the tip further.
        lstrcpynA(info->szText, tip.c_str(), 80);
        info->lpszText = info->szText;
        return 0;
    }
    case TBN_GETINFOTIPW: {
        auto* info = reinterpret_cast<NMTBGETINFOTIPW*>(lParam);
        // Buffers of fewer than 260 characters are left untouched.
        if (info->pszText && info->cchTextMax > 259) {
            std::wstring tip = QovGetToolBarTipText(static_cast<UINT>(info->iItem));
            lstrcpynW(info->pszText, tip.c_str(), info->cchTextMax);
        }
        return 0;
    }
    default:
        break;
    }
    bHandled = FALSE;
    return 0;
}

// The header declares these instantiations extern, so other sources link to the code generated
// here. A further window class over the templates would need its own pair of lines in both places.
template class CQovToolBarCtrlBase<CQovCommandToolBar>;
template class CQovToolBarCtrlBaseExImpl<CQovCommandToolBar>;
