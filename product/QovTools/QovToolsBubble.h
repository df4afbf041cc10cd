// The notification bubble: a small topmost window near the bottom right of the work area that never
// takes the focus and closes itself after its delay or on a click.
#pragma once

#include "product/QovTools/impl/QovToolsBubbleArgs.h"
#include "winlayer/window.h"

class CQovToolsBubble
    : public CQovWindowImpl<CQovToolsBubble, CQovWindow,
                            CQovWinTraits<WS_POPUP | WS_BORDER, WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE>> {
public:
    static constexpr wchar_t kClassName[] = L"QovToolsBubbleWindow";
    QOV_DECLARE_WND_CLASS_EX(kClassName, CS_HREDRAW | CS_VREDRAW, COLOR_INFOBK)

    static constexpr UINT_PTR kCloseTimer = 1;

    explicit CQovToolsBubble(const QovToolsBubbleArgs& args) : m_args(args) {}
    ~CQovToolsBubble() override;

    // Creates and shows the bubble without activating it.
    BOOL Open();

    QOV_BEGIN_MSG_MAP(CQovToolsBubble)
        QOV_MESSAGE_HANDLER(WM_PAINT, OnPaint)
        QOV_MESSAGE_HANDLER(WM_PRINTCLIENT, OnPrintClient)
        QOV_MESSAGE_HANDLER(WM_TIMER, OnTimer)
        QOV_MESSAGE_HANDLER(WM_MOUSEACTIVATE, OnMouseActivate)
        QOV_MESSAGE_HANDLER(WM_SETCURSOR, OnSetCursor)
        QOV_MESSAGE_HANDLER(WM_LBUTTONUP, OnLButtonUp)
        QOV_MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    QOV_END_MSG_MAP()

    // The one place a link is handed to the shell.
    static bool OpenLink(const std::wstring& url);

private:
    LRESULT OnPaint(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnPrintClient(UINT, WPARAM wParam, LPARAM, BOOL&);
    void Paint(HDC dc);
    LRESULT OnTimer(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnMouseActivate(UINT, WPARAM, LPARAM, BOOL&) { return MA_NOACTIVATE; }
    LRESULT OnSetCursor(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnLButtonUp(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL&);

    void Layout();
    bool HasLink() const { return !m_args.linkText.empty(); }
    bool OverLink(POINT pt) const { return HasLink() && ::PtInRect(&m_linkRect, pt); }

    QovToolsBubbleArgs m_args;
    COLORREF m_textColor = CLR_INVALID;
    HFONT m_titleFont = nullptr;
    HFONT m_linkFont = nullptr;
    RECT m_titleRect{};
    RECT m_linkRect{};
};
