// The todo window at 96 and at 144 DPI (Wine's LogPixels, read by a process when it starts): a
// child process shows the default list with a few tasks at the DPI its start found, measures what
// the user sees and leaves a picture of it. Every size of the window grows by half at 144 DPI, the
// caption "New todo list(default)" fits whole at both, and a window at 96 DPI moved onto a monitor
// of 144 DPI comes out as the one started there.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/MorvekTodoLists.h"
#include "app/TodoDlg.h"
#include "foundation/QovComCreate.h"
#include "kbclient/MorvekDocumentParams.h"
#include "kbclient/MorvekDocuments.h"
#include "tests/support/kb_fixture.h"
#include "tests/support/label_typing.h"
#include "tests/support/test_child.h"
#include "tests/support/test_process.h"
#include "tests/support/test_screenshot.h"
#include "tests/support/test_util.h"
#include "winlayer/strings.h"

namespace {

// What the user sees of one todo window, measured in its own process.
struct Look {
    UINT systemDpi, windowDpi;
    int width, height, caption;
    RECT newList, menu, close, body;
    SIZE closeIcon;
    LONG captionFont;
    int titleWidth, titleRoom;
    wchar_t title[64];
    int itemHeight, lineHeight, indent;
    SIZE taskImage;
    int widestTask, taskRoom;
    wchar_t picture[MAX_PATH];
};

struct Report {
    LONG done;
    Look started, moved;
};

RECT ChildRect(HWND parent, HWND child) {
    RECT rc{};
    ::GetWindowRect(child, &rc);
    ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rc), 2);
    return rc;
}

SIZE IconBitmapSize(HICON icon) {
    ICONINFO info{};
    if (!icon || !::GetIconInfo(icon, &info)) return SIZE{};
    BITMAP bm{};
    ::GetObjectW(info.hbmColor, sizeof(bm), &bm);
    if (info.hbmColor) ::DeleteObject(info.hbmColor);
    if (info.hbmMask) ::DeleteObject(info.hbmMask);
    return SIZE{bm.bmWidth, bm.bmHeight};
}

int TextWidth(HWND window, HFONT font, const std::wstring& text) {
    HDC dc = ::GetDC(window);
    const int width = QovGetTextWidth(dc, text, font);
    ::ReleaseDC(window, dc);
    return width;
}

void Measure(CTodoDlg& todo, Look& look, const std::wstring& pictureName) {
    look.systemDpi = QovGetSystemDpi();
    look.windowDpi = todo.GetDpi();
    const RECT window = todo.WindowRect();
    look.width = window.right - window.left;
    look.height = window.bottom - window.top;
    look.caption = todo.CaptionHeight();
    HWND newList = todo.GetDlgItem(IDC_TODO_NEW_LIST);
    look.newList = ChildRect(todo, newList);
    look.menu = ChildRect(todo, todo.m_btnMenu);
    look.close = ChildRect(todo, todo.m_btnClose);
    look.body = ChildRect(todo, todo.m_container);
    look.closeIcon = IconBitmapSize(todo.m_btnClose.m_hIcon);
    LOGFONTW lf{};
    todo.m_fontCaption.GetLogFont(&lf);
    look.captionFont = lf.lfHeight;
    const std::wstring title = todo.GetWindowTitle();
    ::lstrcpynW(look.title, title.c_str(), 64);
    look.titleWidth = TextWidth(todo, todo.m_fontCaption, title);
    RECT caption{};
    todo.GetCaptionRect(&caption);
    look.titleRoom = caption.right - caption.left;

    CQovTodoTreeCtrl& tree = todo.Tree();
    look.itemHeight = static_cast<int>(tree.SendMessage(TVM_GETITEMHEIGHT));
    look.indent = static_cast<int>(tree.SendMessage(TVM_GETINDENT));
    CQovFont normal;
    QovCreateUIFontForDpi(normal, 0, look.windowDpi);
    look.lineHeight = QovGetFontLineHeight(tree, normal);
    int cx = 0, cy = 0;
    ::ImageList_GetIconSize(tree.GetImageList(TVSIL_NORMAL), &cx, &cy);
    look.taskImage = SIZE{cx, cy};
    // The widest task text, in the bold face of an important task, and the room its row leaves.
    CQovFont bold;
    QovCreateUIFontForDpi(bold, QOV_FONT_BOLD, look.windowDpi);
    look.widestTask = 0;
    look.taskRoom = 1 << 30;
    RECT draw{};
    tree.GetDrawRect(&draw);
    for (HTREEITEM item = tree.GetRootItem(); item; item = tree.GetNextSiblingItem(item)) {
        RECT text{};
        tree.GetItemRect(item, &text, TRUE);
        look.widestTask = (std::max)(look.widestTask, TextWidth(tree, bold, tree.GetItemText(item)));
        look.taskRoom = (std::min)(look.taskRoom, static_cast<int>(draw.right - text.left));
    }
    const std::wstring path = qtest::SaveWindowPicture(todo, pictureName);
    ::lstrcpynW(look.picture, path.c_str(), MAX_PATH);
}

// argv: the report's name, the DPI it expects (for the picture's name).
QOV_TEST_CHILD(todo_at_dpi) {
    if (argc < 2) return 2;
    qtest::SharedBlock<Report> report(wstr::FromUtf8(argv[0]));
    if (!report.Ok()) return 3;
    const std::wstring dpi = wstr::FromUtf8(argv[1]);
    CQovComInit com;
    QovInitCommonControls();
    qtest::ScratchDir dir(L"kbdpi");
    ComPtr<IQovDatabase> engine = kbdbt::OpenKb(dir.Path() + L"kb\\");
    if (!engine) return 4;
    CMorvekDatabase db;
    db.Attach(engine.Get());
    {
        ComPtr<IDispatch> d;
        ComPtr<IQovDocument> doc;
        if (FAILED(engine->CreateDocument(CQovBstr(MorvekGetTodoListLocation()), CQovBstr(L"New todo list"), &d)) || !d ||
            FAILED(d.As(&doc)))
            return 5;
        MorvekSetDocumentParam(doc.Get(), L"DefaultTodoList", L"1");
        QOVTODOITEMDATA linked(L"Call the plumber", 0, QOV_PRIORITY_URGENT_IMPORTANT);
        linked.links.push_back(MorvekGetDocumentGUID(doc.Get()));
        QOVTODOITEMDATA parent(L"Plan the weekend", 2, 0);
        parent.children.emplace_back(L"Book the train", 4, 0);
        if (!MorvekSetTodoItems(doc.Get(), {linked, parent, QOVTODOITEMDATA(L"Water the plants", 4, 0)})) return 6;

        CTodoDlg todo(&db, L"");
        if (!todo.Create(nullptr)) return 7;
        todo.OpenDocument(doc.Get());
        todo.SetWindowPos(nullptr, 40, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        todo.ShowWindowEx();
        qtest::PumpMessages();
        Measure(todo, report->started, L"todo_window_" + dpi + L"dpi.png");
        if (todo.GetDpi() != 144) {
            // Onto a monitor of 144 DPI: Windows suggests the same size in inches.
            const RECT was = todo.WindowRect();
            const UINT from = todo.GetDpi();
            const RECT suggested{was.left, was.top, was.left + ::MulDiv(was.right - was.left, 144, from),
                                 was.top + ::MulDiv(was.bottom - was.top, 144, from)};
            todo.SendMessage(WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
            qtest::PumpMessages();
            Measure(todo, report->moved, L"todo_window_" + dpi + L"dpi_moved_to_144dpi.png");
        }
        todo.DestroyWindow();
    }
    db.Attach(nullptr);
    engine->Close();
    report->done = 1;
    return 0;
}

// The Wine prefix's LogPixels for the scope; the value it had (or its absence) comes back after.
class LogPixels {
public:
    explicit LogPixels(DWORD dpi) {
        if (::RegCreateKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0, nullptr, 0, KEY_READ | KEY_WRITE,
                              nullptr, &m_key, nullptr) != ERROR_SUCCESS)
            return;
        DWORD size = sizeof(m_old), type = 0;
        m_had = ::RegQueryValueExW(m_key, L"LogPixels", nullptr, &type, reinterpret_cast<BYTE*>(&m_old), &size) ==
                    ERROR_SUCCESS && type == REG_DWORD;
        m_set = ::RegSetValueExW(m_key, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dpi), sizeof(dpi)) ==
                ERROR_SUCCESS;
    }
    ~LogPixels() {
        if (!m_key) return;
        if (m_had)
            ::RegSetValueExW(m_key, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&m_old), sizeof(m_old));
        else
            ::RegDeleteValueW(m_key, L"LogPixels");
        ::RegCloseKey(m_key);
    }
    LogPixels(const LogPixels&) = delete;
    LogPixels& operator=(const LogPixels&) = delete;
    bool Set() const { return m_set; }

private:
    HKEY m_key = nullptr;
    DWORD m_old = 0;
    bool m_had = false;
    bool m_set = false;
};

Report RunAt(DWORD dpi) {
    Report result{};
    const std::wstring name = qtest::UniqueName("dpi");
    qtest::SharedBlock<Report> report(name);
    EXPECT_TRUE(report.Ok());
    {
        LogPixels setting(dpi);
        EXPECT_TRUE(setting.Set());
        qtest::ChildProcess child;
        EXPECT_TRUE(child.Start(qtest::ChildCommand("todo_at_dpi", name + L" " + std::to_wstring(dpi))));
        EXPECT_EQ(child.Wait(180000), 0u);
    }
    if (report.Ok()) result = *report.operator->();  // a copy: the block goes with this scope
    return result;
}

// Within a pixel of the size at 96 DPI scaled to dpi (rounding differs between sums of scaled parts).
void ExpectScaled(int got, int at96, UINT dpi, const char* what) {
    EXPECT_LE(std::abs(got - QovScaleForDpi(at96, dpi)), 1) << what << ": " << got << " for " << at96;
}
void ExpectScaled(const RECT& got, const RECT& at96, UINT dpi, const char* what) {
    ExpectScaled(got.right - got.left, at96.right - at96.left, dpi, what);
    ExpectScaled(got.bottom - got.top, at96.bottom - at96.top, dpi, what);
    ExpectScaled(got.top, at96.top, dpi, what);
}

void ExpectNothingCutOff(const Look& look, const char* which) {
    SCOPED_TRACE(which);
    EXPECT_STREQ(look.title, L"New todo list(default)");
    EXPECT_LE(look.titleWidth, look.titleRoom) << "the caption is cut";
    EXPECT_LE(look.widestTask, look.taskRoom) << "a task is cut";
    EXPECT_LE(look.lineHeight, look.itemHeight) << "the rows are lower than their text";
    // The task images are about as high as the text beside them, not half of it.
    EXPECT_GE(look.taskImage.cy * 10, look.lineHeight * 9);
    EXPECT_LE(look.taskImage.cy, look.itemHeight);
    // The caption buttons and the new-list button stand inside the caption band.
    for (const RECT* b : {&look.newList, &look.menu, &look.close}) EXPECT_LE(b->bottom, look.caption);
    EXPECT_GE(look.body.top, look.caption);
    EXPECT_LT(look.newList.right, look.menu.left);
}

void ExpectLooksAlike(const Look& a, const Look& b) {
    EXPECT_EQ(a.windowDpi, b.windowDpi);
    EXPECT_EQ(a.caption, b.caption);
    EXPECT_TRUE(::EqualRect(&a.newList, &b.newList));
    EXPECT_EQ(a.close.right - a.close.left, b.close.right - b.close.left);
    EXPECT_EQ(a.closeIcon.cx, b.closeIcon.cx);
    EXPECT_EQ(a.captionFont, b.captionFont);
    EXPECT_EQ(a.itemHeight, b.itemHeight);
    EXPECT_EQ(a.indent, b.indent);
    EXPECT_EQ(a.taskImage.cx, b.taskImage.cx);
}

TEST(TodoWindowDpi, At144DpiEverySizeGrowsByHalfAndNothingIsCutOff) {
    const Report at96 = RunAt(96);
    const Report at144 = RunAt(144);
    ASSERT_EQ(at96.done, 1);
    ASSERT_EQ(at144.done, 1);
    const Look& a = at96.started;
    const Look& b = at144.started;
    ASSERT_EQ(a.systemDpi, 96u);
    ASSERT_EQ(b.systemDpi, 144u) << "Wine did not take LogPixels";
    EXPECT_EQ(a.windowDpi, 96u);
    EXPECT_EQ(b.windowDpi, 144u);

    ExpectNothingCutOff(a, "96 DPI");
    ExpectNothingCutOff(b, "144 DPI");
    ExpectScaled(b.width, a.width, 144, "window width");
    ExpectScaled(b.height, a.height, 144, "window height");
    EXPECT_EQ(b.caption, QovScaleForDpi(a.caption, 144));
    ExpectScaled(b.newList, a.newList, 144, "new-list button");
    ExpectScaled(b.menu, a.menu, 144, "menu button");
    ExpectScaled(b.close, a.close, 144, "close button");
    ExpectScaled(b.body.top, a.body.top, 144, "body");
    EXPECT_EQ(b.closeIcon.cx, QovScaleForDpi(a.closeIcon.cx, 144));
    EXPECT_EQ(b.taskImage.cx, QovScaleForDpi(a.taskImage.cx, 144));
    EXPECT_EQ(b.taskImage.cy, QovScaleForDpi(a.taskImage.cy, 144));
    EXPECT_GE(b.itemHeight * 2, a.itemHeight * 3 - 2);
    EXPECT_EQ(b.indent, QovScaleForDpi(a.indent, 144));
    EXPECT_LE(std::abs(b.captionFont - QovScaleForDpi(a.captionFont, 144)), 1);

    // Moved onto a monitor of 144 DPI, the window started at 96 looks as the one started there.
    ExpectNothingCutOff(at96.moved, "moved to 144 DPI");
    ExpectLooksAlike(at96.moved, b);
    EXPECT_EQ(at96.moved.width, QovScaleForDpi(a.width, 144));

    for (const Look* look : {&a, &b, &at96.moved}) {
        SCOPED_TRACE(wstr::ToUtf8(look->picture));
        EXPECT_NE(look->picture[0], L'\0') << "no picture saved";
        EXPECT_TRUE(qtest::IsPngOfSize(look->picture, look->width, look->height));
    }
}

}  // namespace
