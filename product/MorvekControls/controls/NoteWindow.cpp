/*
 * Shows a document's title and text in a modeless, read-only window. Open reads both from the
 * document, creates the window object and lists it with its owner; from then on the object deletes
 * itself when its window is destroyed. The owner's list and the window's back pointer have to
 * agree: a closing window takes itself off the list, and CloseAll destroys those still on it.
 * Windows can only be destroyed by the thread that created them, so Open and CloseAll belong on
 * the same thread.
 */
#include "product/MorvekControls/controls/NoteWindow.h"

#include <algorithm>
#include <string>

#include "product/MorvekControls/controls/ControlsModule.h"
#include "winlayer/com.h"
#include "winlayer/window.h"

namespace {

constexpr int kNoteEditId = 100;

// The edit control wants CR LF line breaks.
std::wstring EditLines(const std::wstring& text) {
    std::wstring out;
    // Leaves room for one added character in 16, so 1600 characters reserve 1700; the string still
    // grows if there are more breaks.
    out.reserve(text.size() + text.size() / 16);
    for (size_t i = 0; i < text.size(); ++i) {
        // Only a line feed without a carriage return before it gets one: "a\nb" becomes "a\r\nb",
        // while "a\r\nb" stays unchanged. The test looks at the input, so both feeds of "\n\n" are
        // completed.
        if (text[i] == L'\n' && (i == 0 || text[i - 1] != L'\r')) out += L'\r';
        out += text[i];
    }
    return out;
}

}  // namespace

using CNoteWinTraits = CQovWinTraits<WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, WS_EX_APPWINDOW>;

class CNoteWindow : public CQovWindowImpl<CNoteWindow, CQovWindow, CNoteWinTraits> {
public:
    QOV_DECLARE_WND_CLASS(L"MorvekNoteWindow")

    CNoteWindow(CControlsNoteWindows* owner, std::wstring text) : m_owner(owner), m_text(std::move(text)) {
        MorvekControlsAddLive();
    }
    ~CNoteWindow() override { MorvekControlsReleaseLive(); }

    // Cuts the link to the owner, so a later final message no longer calls Forget on it.
    void Detach() { m_owner = nullptr; }
    void Created() { m_created = true; }

    QOV_BEGIN_MSG_MAP(CNoteWindow)
        QOV_MESSAGE_HANDLER(WM_CREATE, OnCreate)
        QOV_MESSAGE_HANDLER(WM_SIZE, OnSize)
        QOV_MESSAGE_HANDLER(WM_SETFOCUS, OnSetFocus)
    QOV_END_MSG_MAP()

    void OnFinalMessage(HWND) override {
        if (!m_created) return;  // a failed creation: Open deletes the object
        // The object must leave the owner's list before it is deleted, or CloseAll would use a
        // dangling pointer.
        if (m_owner) m_owner->Forget(this);
        delete this;
    }

private:
    LRESULT OnCreate(UINT, WPARAM, LPARAM, BOOL&) {
        m_edit = ::CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", EditLines(m_text).c_str(),
                                   WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL,
                                   0, 0, 0, 0, m_hWnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kNoteEditId)),
                                   MorvekControlsModule(), nullptr);
        // Returning -1 from WM_CREATE makes the window creation fail, so Open gets a null handle
        // and deletes the object itself.
        if (!m_edit) return -1;
        ::SendMessageW(m_edit, WM_SETFONT, reinterpret_cast<WPARAM>(::GetStockObject(DEFAULT_GUI_FONT)), FALSE);
        return 0;
    }
    // The edit control is created with no size and gets its area here, filling the client area
    // after every resize.
    LRESULT OnSize(UINT, WPARAM, LPARAM lParam, BOOL&) {
        ::MoveWindow(m_edit, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
        return 0;
    }
    // Passes the focus on to the edit control so that the keyboard scrolls and selects the text.
    LRESULT OnSetFocus(UINT, WPARAM, LPARAM, BOOL&) {
        ::SetFocus(m_edit);
        return 0;
    }

    CControlsNoteWindows* m_owner;
    std::wstring m_text;
    HWND m_edit = nullptr;
    bool m_created = false;
};

HWND CControlsNoteWindows::Open(HWND owner, IQovDocument* document) {
    if (!document) return nullptr;
    CQovBstr title, text;
    if (FAILED(document->get_Title(title.Address())) || FAILED(document->GetText(0, text.Address()))) {
        MorvekLog(L"Failed to read the document for a note window");
        return nullptr;
    }
    CNoteWindow* window = new CNoteWindow(this, text.Text());
    RECT rc = {CW_USEDEFAULT, CW_USEDEFAULT, 0, 0};
    HWND hWnd = window->Create(owner, rc, title.Text().c_str());
    if (!hWnd) {
        MorvekLog(L"Failed to create a note window");
        delete window;
        return nullptr;
    }
    // Ownership passes here: before this call Open deletes the object on failure, after it
    // OnFinalMessage does.
    window->Created();
    m_windows.push_back(window);
    ::SetWindowPos(hWnd, nullptr, 0, 0, 420, 320, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    ::ShowWindow(hWnd, SW_SHOW);
    return hWnd;
}

void CControlsNoteWindows::CloseAll() {
    // Each destruction forgets its window; work on a copy.
    std::vector<CNoteWindow*> windows = m_windows;
    for (CNoteWindow* window : windows) {
        if (window->m_hWnd) {
            ::DestroyWindow(window->m_hWnd);
        } else {
            window->Detach();
        }
    }
    m_windows.clear();
}

void CControlsNoteWindows::Forget(CNoteWindow* window) {
    // Does nothing if the window is not on the list.
    m_windows.erase(std::remove(m_windows.begin(), m_windows.end(), window), m_windows.end());
}
