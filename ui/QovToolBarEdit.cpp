/*
 * Handles edit boxes for tool bars: one repaints itself and its parent when the mouse enters or
 * leaves, the other acts as a hyperlink. In the link box a plain click takes the text through
 * OpenLink, which tests it with QovIsOpenableLinkText before ShellOpen passes it to the shell. The
 * hot state is set by the first mouse move and cleared by the leave message, which must be
 * requested anew on each entry.
 */
#include "ui/QovToolBarEdit.h"

#include <shellapi.h>

#include "foundation/QovGlobal.h"
#include "foundation/QovTranslate.h"
#include "ui/QovWindowHelpers.h"
#include "winlayer/strings.h"

bool QovIsOpenableLinkText(const std::wstring& text) {
    std::wstring link = wstr::Trim(text);
    // The shell puts the link into the handler's command line in quotes: a quote of its own (or a
    // control character) would end them and add arguments.
    for (wchar_t c : link)
        if (c == L'"' || c < L' ') return false;
    return wstr::StartsWithNoCase(link, L"http://") || wstr::StartsWithNoCase(link, L"https://") ||
           wstr::StartsWithNoCase(link, L"mailto:");
}

// ---- CQovToolBarEdit ----

void CQovToolBarEdit::RepaintWithParent() {
    Invalidate(TRUE);
    HWND parent = GetParent();
    if (!parent) return;
    ::InvalidateRect(parent, nullptr, TRUE);
    ::UpdateWindow(parent);
}

LRESULT CQovToolBarEdit::OnMouseMove(UINT, WPARAM, LPARAM, BOOL&) {
    LRESULT result = DefWindowProc();
    if (!m_bHot) {
        m_bHot = TRUE;
        RepaintWithParent();
        // Windows sends WM_MOUSELEAVE once per request, so tracking is armed at each change to hot
        // and not on every move.
        TRACKMOUSEEVENT tme{};
        tme.cbSize = sizeof(tme);
        tme.dwFlags = TME_LEAVE;
        tme.hwndTrack = m_hWnd;
        ::TrackMouseEvent(&tme);
    }
    return result;
}

LRESULT CQovToolBarEdit::OnMouseLeave(UINT, WPARAM, LPARAM, BOOL&) {
    if (m_bHot) {
        m_bHot = FALSE;
        RepaintWithParent();
    }
    return 0;
}

// ---- CQovLinkToolBarEdit ----

CQovLinkToolBarEdit::~CQovLinkToolBarEdit() {
    if (m_hHand) ::DestroyCursor(m_hHand);
}

void CQovLinkToolBarEdit::Relay(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (!m_tip.IsWindow()) return;
    MSG msg{m_hWnd, uMsg, wParam, lParam, static_cast<DWORD>(::GetMessageTime()), {0, 0}};
    m_tip.RelayEvent(&msg);
}

LRESULT CQovLinkToolBarEdit::OnCreate(UINT, WPARAM, LPARAM, BOOL& bHandled) {
    if (m_tip.Create(m_hWnd)) m_tip.AddTool(m_hWnd, m_hWnd, QovTranslate(L"Ctrl+Click to edit hyperlink").c_str(), 0);
    // The message counts as unhandled so that the edit control still does its own creation work.
    bHandled = FALSE;
    return 0;
}

LRESULT CQovLinkToolBarEdit::OnCtlColorEdit(UINT, WPARAM wParam, LPARAM, BOOL&) {
    HDC dc = reinterpret_cast<HDC>(wParam);
    const COLORREF window = ::GetSysColor(COLOR_WINDOW);
    // Brush and font are created on first use and kept as members, because the edit control goes
    // on using both after this handler returns.
    if (m_brush.IsNull()) m_brush.CreateSolidBrush(window);
    if (m_font.IsNull()) QovCreateUIFont(m_font, QOV_FONT_UNDERLINE);
    ::SetBkColor(dc, window);
    ::SetTextColor(dc, RGB(0, 0, 255));
    if (!m_font.IsNull()) ::SelectObject(dc, m_font);
    return reinterpret_cast<LRESULT>(m_brush.Handle());
}

LRESULT CQovLinkToolBarEdit::OnSetCursor(UINT, WPARAM, LPARAM, BOOL&) {
    // A copy of the system's hand: the box owns and destroys it.
    if (!m_hHand) m_hHand = static_cast<HCURSOR>(::CopyIcon(::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_HAND))));
    ::SetCursor(m_hHand);
    return TRUE;
}

LRESULT CQovLinkToolBarEdit::OnLButtonUp(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
    Relay(uMsg, wParam, lParam);
    const bool ctrl = (::GetKeyState(VK_CONTROL) & 0x8000) != 0;
    const std::wstring text = GetWindowText();
    // With Ctrl held the click only places the caret for editing.
    if (!ctrl && !text.empty()) OpenLink(text);
    bHandled = FALSE;
    return 0;
}

LRESULT CQovLinkToolBarEdit::OnRelayMouse(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
    Relay(uMsg, wParam, lParam);
    bHandled = FALSE;
    return 0;
}

void CQovLinkToolBarEdit::OpenLink(const std::wstring& text) {
    if (!QovIsOpenableLinkText(text)) {
        MorvekLog1(L"Failed to open link: %1", text);
        return;
    }
    // The test was made on a trimmed copy, so the text is trimmed here too.
    ShellOpen(wstr::Trim(text));
}

void CQovLinkToolBarEdit::ShellOpen(const std::wstring& link) {
    HINSTANCE result = ::ShellExecuteW(m_hWnd, L"open", link.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    // ShellExecuteW reports success with a value above 32; the result is not a real instance
    // handle.
    if (reinterpret_cast<INT_PTR>(result) <= 32) MorvekLog1(L"Failed to open link: %1", link);
}
