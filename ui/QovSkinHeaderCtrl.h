// A one-item header control in skin colours with a sort arrow after its text.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <string>

#include "winlayer/dblbuf.h"
#include "winlayer/gdi.h"
#include "winlayer/msgmap.h"
#include "winlayer/window.h"

class CQovSkinHeaderCtrl
    : public CQovWindowImpl<CQovSkinHeaderCtrl, CQovWindow, CQovWinTraits<WS_CHILD | WS_VISIBLE | HDS_HORZ, 0>>,
      public CQovDoubleBufferImpl<CQovSkinHeaderCtrl> {
public:
    QOV_DECLARE_WND_SUPERCLASS(L"QovSkinHeaderCtrl", WC_HEADERW)

    std::wstring m_strItemName;
    COLORREF m_clrBackground;
    COLORREF m_clrBackgroundHot;
    BOOL m_bHot = FALSE;
    int m_nSortUp = 1;  // 1: the arrow points up, 0: down
    CQovFont m_font;

    CQovSkinHeaderCtrl();

    // The item's colours: <name>_HeaderBackground (else <name>_WindowBackground, else the skin's
    // window colour) and <name>_HeaderBackgroundHot (else the item's ItemSelectedNoFocus colour).
    void SetItemName(const std::wstring& name);
    void SetSortUp(BOOL up);
    // The text of item 0 (inserted when the header has none).
    void SetHeaderText(const std::wstring& text);
    void DoPaint(HDC dc);

    using DoubleBuffer = CQovDoubleBufferImpl<CQovSkinHeaderCtrl>;
    QOV_BEGIN_MSG_MAP(CQovSkinHeaderCtrl)
        QOV_MESSAGE_HANDLER(WM_MOUSEMOVE, OnMouseMove)
        QOV_MESSAGE_HANDLER(WM_MOUSELEAVE, OnMouseLeave)
        QOV_REGISTERED_MESSAGE_HANDLER(SkinChangedMessage(), OnSkinChanged)
        QOV_CHAIN_MSG_MAP(DoubleBuffer)
    QOV_END_MSG_MAP()

private:
    static UINT SkinChangedMessage();
    void Repaint();
    LRESULT OnMouseMove(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnMouseLeave(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSkinChanged(UINT, WPARAM, LPARAM, BOOL&);
};
