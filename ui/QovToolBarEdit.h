// Edit boxes for skinned tool bars: one that repaints itself and its parent when the mouse enters
// and leaves it (the parent draws a hover frame around it), and a hyperlink box that shows its text
// as a blue underlined link, opens it on a click and lets the user edit it with Ctrl+Click.
#pragma once

#include <windows.h>

#include <string>

#include "winlayer/controls.h"
#include "winlayer/gdi.h"
#include "winlayer/msgmap.h"
#include "winlayer/window.h"

// A link text a click may open: http, https and mailto addresses only, so that a text typed into
// the box can never start a program or open a local file.
bool QovIsOpenableLinkText(const std::wstring& text);

class CQovToolBarEdit
    : public CQovWindowImpl<CQovToolBarEdit, CQovEdit, CQovWinTraits<WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 0>> {
public:
    QOV_DECLARE_WND_SUPERCLASS(L"QovToolBarEdit", WC_EDITW)

    BOOL IsHot() const { return m_bHot; }

    QOV_BEGIN_MSG_MAP(CQovToolBarEdit)
        QOV_MESSAGE_HANDLER(WM_MOUSEMOVE, OnMouseMove)
        QOV_MESSAGE_HANDLER(WM_MOUSELEAVE, OnMouseLeave)
    QOV_END_MSG_MAP()

protected:
    LRESULT OnMouseMove(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnMouseLeave(UINT, WPARAM, LPARAM, BOOL&);
    void RepaintWithParent();

    BOOL m_bHot = FALSE;
};

class CQovLinkToolBarEdit : public CQovToolBarEdit {
public:
    CQovLinkToolBarEdit() = default;
    ~CQovLinkToolBarEdit() override;

    QOV_BEGIN_MSG_MAP(CQovLinkToolBarEdit)
        QOV_MESSAGE_HANDLER(WM_CREATE, OnCreate)
        QOV_MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        QOV_MESSAGE_HANDLER(QOV_OCM_CTLCOLOREDIT, OnCtlColorEdit)
        QOV_MESSAGE_HANDLER(WM_SETCURSOR, OnSetCursor)
        QOV_MESSAGE_HANDLER(WM_LBUTTONUP, OnLButtonUp)
        QOV_MESSAGE_HANDLER(WM_MOUSEMOVE, OnRelayMouse)
        QOV_MESSAGE_HANDLER(WM_LBUTTONDOWN, OnRelayMouse)
        QOV_MESSAGE_HANDLER(WM_MBUTTONDOWN, OnRelayMouse)
        QOV_MESSAGE_HANDLER(WM_MBUTTONUP, OnRelayMouse)
        QOV_MESSAGE_HANDLER(WM_RBUTTONDOWN, OnRelayMouse)
        QOV_MESSAGE_HANDLER(WM_RBUTTONUP, OnRelayMouse)
        QOV_CHAIN_MSG_MAP(CQovToolBarEdit)
    QOV_END_MSG_MAP()

    HWND GetToolTip() const { return m_tip; }

    // Opens the link; a text that is no web or mail address is refused with a log line.
    void OpenLink(const std::wstring& text);

protected:
    // The shell's "open" of an address that passed the check.
    virtual void ShellOpen(const std::wstring& link);

    LRESULT OnCreate(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL&) { return 0; }
    LRESULT OnCtlColorEdit(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSetCursor(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnLButtonUp(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnRelayMouse(UINT, WPARAM, LPARAM, BOOL&);
    void Relay(UINT uMsg, WPARAM wParam, LPARAM lParam);

    CQovBrush m_brush;
    CQovFont m_font;
    CQovToolTipCtrl m_tip;
    HCURSOR m_hHand = nullptr;
};
