/*
 * Shows a notification window and lets its messages carry it to its end. Open picks colours and
 * fonts, places the window, lays it out, shows it and starts the timer; the timer or a click then
 * destroys it. Layout's two rectangles serve both the painting and the test for whether the mouse
 * is over the link, so what is drawn and what can be clicked agree. OnDestroy wakes the thread's
 * message loop, which can then see that the window is gone.
 */
#include "product/QovTools/QovToolsBubble.h"

#include <shellapi.h>

#include "product/QovTools/QovToolsSetup.h"

namespace {

// Sizes are given for 96 dpi: at 144 dpi, 320 becomes 480. Without a screen DC they stay unscaled.
int Scaled(int pixels) {
    HDC screen = ::GetDC(nullptr);
    int dpi = screen ? ::GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen) ::ReleaseDC(nullptr, screen);
    return ::MulDiv(pixels, dpi, 96);
}

// Starts from the user's message box font, or the stock GUI font if that cannot be read. The
// caller owns the result and must delete it.
HFONT MakeFont(bool bold, bool underline) {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof(metrics);
    LOGFONTW font{};
    if (::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0))
        font = metrics.lfMessageFont;
    else
        ::GetObjectW(::GetStockObject(DEFAULT_GUI_FONT), sizeof(font), &font);
    if (bold) font.lfWeight = FW_BOLD;
    font.lfUnderline = underline ? TRUE : FALSE;
    return ::CreateFontIndirectW(&font);
}

// Dark backgrounds get white text.
COLORREF TextColorOn(COLORREF back) {
    // Weighted brightness from 0 to 255. Pure yellow gives 225 and gets black text; pure blue
    // gives 29 and gets white.
    int luminance = (GetRValue(back) * 299 + GetGValue(back) * 587 + GetBValue(back) * 114) / 1000;
    return luminance < 128 ? RGB(255, 255, 255) : RGB(0, 0, 0);
}

}  // namespace

// The window goes first, because its painting uses the fonts deleted after it.
CQovToolsBubble::~CQovToolsBubble() {
    if (IsWindow()) DestroyWindow();
    if (m_titleFont) ::DeleteObject(m_titleFont);
    if (m_linkFont) ::DeleteObject(m_linkFont);
}

BOOL CQovToolsBubble::Open() {
    // Without a colour of its own the bubble wears the host's skin.
    m_textColor = CLR_INVALID;
    // CLR_INVALID stands for no colour given. Only then is the skin's text colour asked for; a
    // colour chosen by the caller gets its text colour from brightness alone.
    if (m_args.color == CLR_INVALID) {
        m_args.color = QovToolsSkinColor(L"Window", ::GetSysColor(COLOR_INFOBK));
        m_textColor = QovToolsSkinColor(L"WindowText", CLR_INVALID);
    }
    if (m_textColor == CLR_INVALID) m_textColor = TextColorOn(m_args.color);
    m_titleFont = MakeFont(true, false);
    m_linkFont = MakeFont(false, true);

    RECT work{};
    if (!::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0))
        work = RECT{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
    const int width = Scaled(320), height = Scaled(HasLink() ? 96 : 72), margin = Scaled(8);
    // At 96 dpi, with a work area of 1920 by 1040 and no link, this is 1592, 960 to 1912, 1032.
    RECT rc{work.right - margin - width, work.bottom - margin - height, work.right - margin, work.bottom - margin};
    if (!Create(nullptr, rc, m_args.title.c_str())) {
        QovToolsLog(L"Failed to create the bubble window");
        return FALSE;
    }
    // Must come before the window is shown, since painting relies on the rectangles set here.
    Layout();
    SetWindowPos(HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    SetTimer(kCloseTimer, m_args.delaySeconds * 1000);
    return TRUE;
}

// The link takes a strip at the bottom and the title the rest. At 96 dpi a client height of 94
// gives the title 10 to 62 and the link 62 to 84. Without a link its rectangle stays empty.
void CQovToolsBubble::Layout() {
    RECT client = ClientRect();
    const int pad = Scaled(10), linkHeight = Scaled(22);
    ::InflateRect(&client, -pad, -pad);
    m_titleRect = client;
    m_linkRect = RECT{};
    if (HasLink()) {
        m_titleRect.bottom = client.bottom - linkHeight;
        m_linkRect = RECT{client.left, client.bottom - linkHeight, client.right, client.bottom};
    }
}

LRESULT CQovToolsBubble::OnPaint(UINT, WPARAM, LPARAM, BOOL&) {
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    Paint(dc);
    ::EndPaint(m_hWnd, &ps);
    return 0;
}

// The DC belongs to the sender, so it is drawn on directly, without BeginPaint and EndPaint.
LRESULT CQovToolsBubble::OnPrintClient(UINT, WPARAM wParam, LPARAM, BOOL&) {
    Paint(reinterpret_cast<HDC>(wParam));
    return 0;
}

void CQovToolsBubble::Paint(HDC dc) {
    RECT client = ClientRect();
    HBRUSH back = ::CreateSolidBrush(m_args.color);
    ::FillRect(dc, &client, back);
    ::DeleteObject(back);
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, m_textColor);
    // Kept to be put back at the end, so that neither member font stays selected in the DC, where
    // it could not be deleted properly.
    HGDIOBJ old = ::SelectObject(dc, m_titleFont);
    RECT title = m_titleRect;
    ::DrawTextW(dc, m_args.title.c_str(), static_cast<int>(m_args.title.size()), &title,
                DT_WORDBREAK | DT_END_ELLIPSIS | DT_NOPREFIX | DT_EDITCONTROL);
    if (HasLink()) {
        ::SelectObject(dc, m_linkFont);
        // Link text whose address is not a web link is still underlined but keeps the normal text
        // colour.
        if (QovToolsIsWebLinkUrl(m_args.linkUrl)) ::SetTextColor(dc, RGB(0, 0, 204));
        RECT link = m_linkRect;
        ::DrawTextW(dc, m_args.linkText.c_str(), static_cast<int>(m_args.linkText.size()), &link,
                    DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    }
    ::SelectObject(dc, old);
}

LRESULT CQovToolsBubble::OnTimer(UINT, WPARAM wParam, LPARAM, BOOL& bHandled) {
    if (wParam != kCloseTimer) {
        bHandled = FALSE;
        return 0;
    }
    DestroyWindow();
    return 0;
}

LRESULT CQovToolsBubble::OnSetCursor(UINT, WPARAM, LPARAM, BOOL& bHandled) {
    POINT pt{};
    ::GetCursorPos(&pt);
    // The cursor position is in screen coordinates, the link's rectangle in client ones.
    ScreenToClient(&pt);
    if (!OverLink(pt) || !QovToolsIsWebLinkUrl(m_args.linkUrl)) {
        bHandled = FALSE;
        return 0;
    }
    ::SetCursor(::LoadCursorW(nullptr, IDC_HAND));
    // TRUE ends the processing; default handling would set the arrow again.
    return TRUE;
}

LRESULT CQovToolsBubble::OnLButtonUp(UINT, WPARAM, LPARAM lParam, BOOL&) {
    // The casts to short keep the sign: 0xFFFF is -1, not 65535.
    POINT pt{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    if (OverLink(pt)) OpenLink(m_args.linkUrl);
    // Any click dismisses the bubble.
    DestroyWindow();
    return 0;
}

LRESULT CQovToolsBubble::OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled) {
    KillTimer(kCloseTimer);
    // Wakes the entry's message loop when the bubble was closed by a message sent from elsewhere.
    ::PostThreadMessageW(::GetCurrentThreadId(), WM_NULL, 0, 0);
    bHandled = FALSE;
    return 0;
}

// The address is tested here again because a click on any link text arrives here, whether or not
// it was drawn as a web link.
bool CQovToolsBubble::OpenLink(const std::wstring& url) {
    if (!QovToolsIsWebLinkUrl(url)) {
        QovToolsLog(L"The bubble's link is not a web address; it is not opened");
        return false;
    }
    HINSTANCE result = ::ShellExecuteW(nullptr, L"open", url.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    // ShellExecuteW reports success as a value above 32; lower values are error codes.
    return reinterpret_cast<INT_PTR>(result) > 32;
}
