/*
 * Paints a header control as one flat strip with its text and a sort arrow, lit up while the mouse
 * is over it. The text lives in item 0 of the header control and is read back at each paint, while
 * colours, hot state and sort direction are members. The setters and mouse handlers change that
 * state and invalidate the window, and DoPaint draws from it. A skin change runs SetItemName again
 * under the stored name.
 */
#include "ui/QovSkinHeaderCtrl.h"

#include <vector>

#include "ui/QovRegisteredMessages.h"
#include "ui/QovSkin.h"
#include "ui/QovWindowHelpers.h"

// These colours hold until SetItemName runs; its last fallback for the background is the window
// colour, not the normal item colour used here.
CQovSkinHeaderCtrl::CQovSkinHeaderCtrl()
    : m_clrBackground(QovGetSkin().GetItemColor(QOV_ITEM_NORMAL)),
      m_clrBackgroundHot(QovGetSkin().GetItemColor(QOV_ITEM_SELECTED_NO_FOCUS)) {
    QovCreateUIFont(m_font, 0);
}

UINT CQovSkinHeaderCtrl::SkinChangedMessage() { return QOV_UM_SKIN_CHANGED; }

void CQovSkinHeaderCtrl::SetItemName(const std::wstring& name) {
    m_strItemName = name;
    CQovSkin& skin = QovGetSkin();
    m_clrBackground = skin.GetColor(name + L"_HeaderBackground",
                                    skin.GetColor(name + L"_WindowBackground", skin.GetWindowColor()));
    // The index is 21 + 3 = 24. For an empty name GetCustomColor returns the skin's own colour
    // without looking up a key.
    m_clrBackgroundHot = skin.GetColor(
        name + L"_HeaderBackgroundHot",
        skin.GetCustomColor(name, QOV_SKIN_ITEM + QOV_ITEM_SELECTED_NO_FOCUS, skin.GetItemColor(QOV_ITEM_SELECTED_NO_FOCUS)));
    Repaint();
}

void CQovSkinHeaderCtrl::SetSortUp(BOOL up) {
    m_nSortUp = up ? 1 : 0;
    Repaint();
}

void CQovSkinHeaderCtrl::SetHeaderText(const std::wstring& text) {
    // Text set before the window exists is dropped, as no member keeps it; call this after
    // creation.
    if (!IsWindow()) return;
    HDITEMW item{};
    item.mask = HDI_TEXT;
    item.pszText = const_cast<LPWSTR>(text.c_str());
    item.cchTextMax = static_cast<int>(text.size());
    if (SendMessage(HDM_GETITEMCOUNT) > 0) {
        SendMessage(HDM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    } else {
        // Only a new item gets a width and format, the width being that of the client area at this
        // moment; later calls change the text alone.
        item.mask |= HDI_WIDTH | HDI_FORMAT;
        item.cxy = ClientRect().right;
        item.fmt = HDF_LEFT | HDF_STRING;
        SendMessage(HDM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    }
    Repaint();
}

void CQovSkinHeaderCtrl::Repaint() {
    // No background erase is needed, since DoPaint fills the whole client area first.
    if (IsWindow()) Invalidate(FALSE);
}

void CQovSkinHeaderCtrl::DoPaint(HDC dc) {
    RECT r = ClientRect();
    CQovDCHandle h(dc);
    h.FillSolidRect(r, m_bHot ? m_clrBackgroundHot : m_clrBackground);
    if (SendMessage(HDM_GETITEMCOUNT) < 1) return;

    CQovSelectObject font(dc, m_font);
    std::vector<wchar_t> buf(1024, L'\0');
    HDITEMW item{};
    item.mask = HDI_TEXT;
    item.pszText = buf.data();
    item.cchTextMax = static_cast<int>(buf.size());
    SendMessage(HDM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    // The control may point pszText at its own text instead of filling buf, so the pointer is read
    // back and checked for null.
    const std::wstring text = item.pszText ? item.pszText : L"";
    const int textWidth = QovGetTextWidth(dc, text, nullptr);

    const RECT inner{r.left + 4, r.top + 1, r.right - 4, r.bottom - 1};
    // Sixteen pixels stay free for the arrow, which follows short text directly. In a client 200
    // wide the text gets 8 to 180; text 50 wide cuts that to 60 and the arrow takes 60 to 76. Long
    // text keeps 180, ends in an ellipsis and leaves the arrow 180 to 196.
    RECT textRc{inner.left + 4, inner.top, inner.right - 16, inner.bottom};
    if (textWidth < textRc.right - textRc.left) textRc.right = textRc.left + textWidth + 2;
    const RECT arrowRc{textRc.right, inner.top, textRc.right + 16, inner.bottom};

    CQovSkin& skin = QovGetSkin();
    const COLORREF textColor = skin.GetWindowTextColor();
    if (m_nSortUp == 1)
        skin.DrawUpArrow(dc, arrowRc, textColor);
    else
        skin.DrawDownArrow(dc, arrowRc, textColor);
    h.SetBkMode(TRANSPARENT);
    h.SetTextColor(textColor);
    h.DrawText(text, &textRc, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
}

LRESULT CQovSkinHeaderCtrl::OnMouseMove(UINT, WPARAM, LPARAM, BOOL&) {
    if (!m_bHot) {
        m_bHot = TRUE;
        Repaint();
        // A leave request is used up by the WM_MOUSELEAVE it produces, so each new entry asks
        // again.
        TRACKMOUSEEVENT tme{};
        tme.cbSize = sizeof(tme);
        tme.dwFlags = TME_LEAVE;
        tme.hwndTrack = m_hWnd;
        ::TrackMouseEvent(&tme);
    }
    return 0;
}

LRESULT CQovSkinHeaderCtrl::OnMouseLeave(UINT, WPARAM, LPARAM, BOOL&) {
    if (m_bHot) {
        m_bHot = FALSE;
        Repaint();
    }
    return 0;
}

LRESULT CQovSkinHeaderCtrl::OnSkinChanged(UINT, WPARAM, LPARAM, BOOL&) {
    SetItemName(m_strItemName);
    return 0;
}
