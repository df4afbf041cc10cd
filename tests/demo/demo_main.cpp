// Shows a small window with its caption buttons and an owner-drawn tree of sample tasks in each
// note colour and in compact mode, and saves a PNG picture of each into the folder given on the
// command line (default: screenshots beside the program folder). Exit code 0 when all seven
// pictures were written at the window's size.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <string>
#include <vector>

#include "DemoResources.h"
#include "tests/support/test_screenshot.h"
#include "ui/MorvekSmallDlgBase.h"
#include "ui/QovTreeCtrl.h"
#include "winlayer/controls.h"

namespace {

class CDemoTree : public CQovTreeCtrlImpl<CDemoTree> {
public:
    // The dialog writes this colour and then invalidates the tree, and GetWindowBackground hands
    // it out when asked.
    COLORREF m_clrBack = QOV_NOTE_YELLOW;
    COLORREF GetWindowBackground() override { return m_clrBack; }
};

class CDemoDlg : public CMorvekSmallDlgBase<CDemoDlg> {
public:
    using Base = CMorvekSmallDlgBase<CDemoDlg>;

    CDemoTree m_tree;

    CDemoDlg() { m_nMenuId = IDR_DEMO_MENU; }

    QOV_BEGIN_MSG_MAP(CDemoDlg)
        QOV_MESSAGE_HANDLER(WM_CREATE, OnCreate)
        QOV_CHAIN_MSG_MAP(Base)
        QOV_REFLECT_NOTIFICATIONS()
    QOV_END_MSG_MAP()

    std::wstring GetWindowTitle() override { return L"Groceries and calls"; }
    // The last 70 pixels of the client width stay outside the caption: a client area 260 wide
    // gives a caption from 8 to 190.
    RECT* GetCaptionRect(RECT* rc) override {
        RECT client = ClientRect();
        *rc = RECT{8, 0, client.right - 70, QOV_SMALLDLG_CAPTION_HEIGHT};
        return rc;
    }
    // Can run before the tree has a window, so the colour is stored in any case and the repaint is
    // asked for only once the window exists.
    void SetBackgroundColor(COLORREF color) override {
        Base::SetBackgroundColor(color);
        m_tree.m_clrBack = color;
        if (m_tree.IsWindow()) m_tree.Invalidate(FALSE);
    }

private:
    LRESULT OnCreate(UINT, WPARAM, LPARAM, BOOL&) {
        // Windows accepts layered attributes only on a window that has this style, so it is set
        // ahead of SetTransparency.
        ModifyStyleEx(0, WS_EX_LAYERED);
        CreateControls();
        m_btnZOrder.SetIcon(IDI_DEMO_PIN, 16, 16);
        m_btnMenu.SetIcon(IDI_DEMO_MENU, 16, 16);
        m_btnClose.SetIcon(IDI_DEMO_CLOSE, 16, 16);
        // The 100 x 100 rectangle is provisional; RecalcLayout comes later, once the tree is
        // filled and is the container's child.
        m_tree.Create(m_container, RECT{0, 0, 100, 100}, nullptr,
                      WS_CHILD | WS_VISIBLE | WS_VSCROLL | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_SHOWSELALWAYS);
        FillTree();
        m_container.SetChild(m_tree);
        SetTransparency(0);
        SetBackgroundColor(QOV_NOTE_YELLOW);
        RecalcLayout();
        // Selecting scrolled the still small tree; the pictures start at the first task.
        m_tree.SendMessage(WM_VSCROLL, SB_TOP, 0);
        UpdateScrollButtons();
        m_bLoading = FALSE;
        // Zero lets window creation go on; -1 would destroy the window and make Create fail.
        return 0;
    }

    void FillTree() {
        HTREEITEM shop = m_tree.InsertItemWithData(nullptr, L"Shopping", 0);
        for (const wchar_t* text : {L"Milk and bread", L"Coffee beans", L"Batteries (AA)"})
            m_tree.InsertItemWithData(shop, text, 0);
        HTREEITEM calls = m_tree.InsertItemWithData(nullptr, L"Calls", 0);
        m_tree.InsertItemWithData(calls, L"Dentist: move Friday", 0);
        m_tree.InsertItemWithData(calls, L"Anna about the trip", 0);
        HTREEITEM work = m_tree.InsertItemWithData(nullptr, L"Quarterly report", 0);
        for (const wchar_t* text : {L"Collect the figures", L"Draft the summary", L"Send to review", L"Book the room",
                                    L"Print handouts", L"Order lunch"})
            m_tree.InsertItemWithData(work, text, 0);
        m_tree.InsertItemWithData(nullptr, L"Water the plants", 0);
        // Expanding comes after the inserts, because an item without children has nothing to
        // expand. That leaves 4 top-level and 11 child rows open.
        for (HTREEITEM item : {shop, calls, work}) m_tree.Expand(item, TVE_EXPAND);
        m_tree.SelectItem(calls);
    }
};

// Lets the window paint and the display catch up.
void Settle(HWND window) {
    // Pumps messages and forces a full synchronous repaint about every 20 ms for 300 ms, so at
    // most some 15 rounds.
    DWORD end = ::GetTickCount() + 300;
    while (::GetTickCount() < end) {
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
        ::Sleep(20);
    }
    ::GdiFlush();
}

// The size is kept per picture because compact mode may change the window's size between shots.
struct Shot {
    std::wstring path;
    int width;
    int height;
};

bool TakeShot(HWND window, const std::wstring& path, std::vector<Shot>& shots) {
    Settle(window);
    RECT rc{};
    ::GetWindowRect(window, &rc);
    HBITMAP bitmap = qtest::CaptureWindow(window);
    bool ok = bitmap && qtest::SavePng(bitmap, path);
    if (bitmap) ::DeleteObject(bitmap);
    // Recorded even when saving failed, so the final check covers this path too. One bad picture
    // can then count as two failures, which still gives the same exit code.
    shots.push_back(Shot{path, rc.right - rc.left, rc.bottom - rc.top});
    fwprintf(stdout, L"%ls %ls\n", ok ? L"wrote" : L"FAILED to write", path.c_str());
    return ok;
}

std::wstring FolderArgument() {
    int argc = 0;
    LPWSTR* argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    std::wstring folder = argc > 1 ? argv[1] : L"..\\screenshots";
    ::LocalFree(argv);
    // With every slash turned round, the test below has to look for a backslash only: "out/pics"
    // becomes "out\pics\".
    for (wchar_t& c : folder)
        if (c == L'/') c = L'\\';
    if (folder.empty() || folder.back() != L'\\') folder += L'\\';
    return folder;
}

}  // namespace

int main() {
    // CreateDirectoryW makes only the last folder of the path and also fails when it already
    // exists, so its result does not stop the run.
    std::wstring folder = FolderArgument();
    ::CreateDirectoryW(folder.c_str(), nullptr);
    QovInitCommonControls();
    qtest::GdiplusSession gdiplus;
    if (!gdiplus.Ok()) {
        fwprintf(stderr, L"GDI+ did not start\n");
        return 2;
    }

    CDemoDlg dlg;
    if (!dlg.Create(nullptr, RECT{40, 40, 300, 380})) {
        fwprintf(stderr, L"The window could not be created\n");
        return 2;
    }
    dlg.ShowWindow(SW_SHOWNOACTIVATE);

    struct Colour {
        UINT command;
        const wchar_t* name;
    } colours[] = {
        {QOV_ID_SMALLDLG_BLUE, L"blue"},   {QOV_ID_SMALLDLG_GREEN, L"green"}, {QOV_ID_SMALLDLG_PINK, L"pink"},
        {QOV_ID_SMALLDLG_PURPLE, L"purple"}, {QOV_ID_SMALLDLG_WHITE, L"white"}, {QOV_ID_SMALLDLG_YELLOW, L"yellow"},
    };
    std::vector<Shot> shots;
    int failures = 0;
    for (const Colour& c : colours) {
        // The old file is deleted first, so a picture left from an earlier run cannot pass the
        // size check at the end.
        std::wstring path = folder + L"smallwin_" + c.name + L".png";
        ::DeleteFileW(path.c_str());
        // SendMessage returns only after the window has handled the command, so the new colour is
        // set before the shot. Yellow comes last and is therefore the colour of the compact
        // picture.
        dlg.SendMessage(WM_COMMAND, MAKEWPARAM(c.command, 0), 0);
        if (!TakeShot(dlg, path, shots)) ++failures;
    }
    std::wstring compact = folder + L"smallwin_compact.png";
    ::DeleteFileW(compact.c_str());
    dlg.ToggleCompactMode();
    if (!TakeShot(dlg, compact, shots)) ++failures;
    dlg.DestroyWindow();

    for (const Shot& s : shots) {
        if (!qtest::IsPngOfSize(s.path, s.width, s.height)) {
            fwprintf(stdout, L"not a %dx%d PNG: %ls\n", s.width, s.height, s.path.c_str());
            ++failures;
        }
    }
    fflush(stdout);
    // Seven is the six colours plus the compact picture; a new entry in the table must raise it.
    // Exit code 1 means a picture failed, 2 that start-up did.
    return failures == 0 && shots.size() == 7 ? 0 : 1;
}
