// The image list keyed by name, the task-bar edge and the stacked pop-up slots.
#include <gtest/gtest.h>

#include <string>

#include "foundation/QovRegistry.h"
#include "tests/support/test_util.h"
#include "ui/QovWindowHelpers.h"

namespace {

// A 16 x 16 32-bit icon file.
std::string IconFileBytes() {
    std::string b;
    auto put16 = [&](unsigned v) { b += static_cast<char>(v & 0xFF); b += static_cast<char>(v >> 8); };
    auto put32 = [&](unsigned v) { put16(v & 0xFFFF); put16(v >> 16); };
    const unsigned image = 40 + 16 * 16 * 4 + 16 * 4;
    put16(0); put16(1); put16(1);                      // icon directory, one image
    b += '\x10'; b += '\x10'; b += '\0'; b += '\0';    // 16 x 16, no palette
    put16(1); put16(32); put32(image); put32(6 + 16);  // planes, bits, size, offset
    put32(40); put32(16); put32(32); put16(1); put16(32);
    for (int i = 0; i < 6; ++i) put32(0);
    for (int i = 0; i < 16 * 16; ++i) put32(0xFF2080C0);
    b.append(16 * 4, '\0');                            // AND mask: all opaque
    return b;
}

TEST(NamedImageList, IconsByNameAndByFile) {
    CQovNamedImageList list;
    EXPECT_EQ(list.AddIcon(::LoadIconW(nullptr, IDI_APPLICATION), L"app"), -1);  // not created yet
    ASSERT_TRUE(list.Create(16, 16));
    const int app = list.AddIcon(::LoadIconW(nullptr, IDI_APPLICATION), L"app");
    EXPECT_EQ(app, 0);
    EXPECT_EQ(list.FindIcon(L"app"), 0);
    EXPECT_EQ(list.FindIcon(L"App"), -1);  // names are case-sensitive
    EXPECT_EQ(list.AddIcon(nullptr, L"none"), -1);

    qtest::ScratchDir dir;
    ASSERT_TRUE(qtest::WriteBytes(dir / L"Note.ico", IconFileBytes()));
    const int note = list.AddIconFile(dir / L"Note.ico");
    EXPECT_EQ(note, 1);
    EXPECT_EQ(list.AddIconFile(dir / L"NOTE.ICO"), note);  // same file, no second copy
    EXPECT_EQ(list.FindIconFile(dir / L"note.ico"), note);
    EXPECT_EQ(ImageList_GetImageCount(list), 2);
    EXPECT_EQ(list.AddIconFile(dir / L"missing.ico"), -1);
    EXPECT_EQ(list.FindIconFile(dir / L"missing.ico"), -1);

    const QovNamedIconId table[] = {{L"gone", 32000}, {L"gone too", 32001}, {nullptr, 0}};
    EXPECT_TRUE(list.AddIcons(table));
    EXPECT_TRUE(list.AddIcons(table, 2));
    EXPECT_EQ(ImageList_GetImageCount(list), 2);  // missing resources are skipped
    EXPECT_EQ(list.FindIcon(L"gone"), -1);
}

TEST(Taskbar, EdgeAndSizeFromItsRectangle) {
    struct Case {
        RECT taskbar;
        UINT edge;
        int size;
    } cases[] = {
        {{0, 1040, 1920, 1080}, QOV_TASKBAR_BOTTOM, 40},
        {{0, 0, 1920, 40}, QOV_TASKBAR_TOP, 40},
        {{0, 0, 60, 1080}, QOV_TASKBAR_LEFT, 60},
        {{1860, 0, 1920, 1080}, QOV_TASKBAR_RIGHT, 60},
        {{-2, 1042, 1922, 1082}, QOV_TASKBAR_BOTTOM, 38},  // auto-hidden bars sit slightly off-screen
        {{0, 0, 400, 40}, QOV_TASKBAR_LEFT, 400},          // a short top bar reads as a left one
    };
    for (const Case& c : cases) {
        UINT edge = 99;
        EXPECT_EQ(QovTaskbarEdgeFromRect(c.taskbar, 1920, 1080, edge), c.size) << c.taskbar.left << "," << c.taskbar.top;
        EXPECT_EQ(edge, c.edge) << c.taskbar.left << "," << c.taskbar.top;
    }
}

struct SlotKey {
    explicit SlotKey(const wchar_t* name = L"PopupSlots")
        : path(std::wstring(L"Software\\QovTest\\") + name + std::to_wstring(::GetCurrentProcessId())) {}
    ~SlotKey() { ::RegDeleteTreeW(HKEY_CURRENT_USER, path.c_str()); }
    std::wstring path;
};

TEST(PopupSlots, UsedSlotsNameLiveWindowsAndStackThePopups) {
    SlotKey key;
    HWND first = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 200, 80, nullptr, nullptr, nullptr, nullptr);
    HWND second = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 200, 80, nullptr, nullptr, nullptr, nullptr);
    HWND gone = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 200, 80, nullptr, nullptr, nullptr, nullptr);
    ::DestroyWindow(gone);

    EXPECT_FALSE(QovIsPopupSlotUsed(key.path, 0));
    ASSERT_TRUE(QovSetPopupSlot(key.path, 0, first));
    ASSERT_TRUE(QovSetPopupSlot(key.path, 1, second));
    ASSERT_TRUE(QovSetPopupSlot(key.path, 2, gone));
    ASSERT_TRUE(QovSetPopupSlot(key.path, 3, first));
    ASSERT_TRUE(QovSetPopupSlot(key.path, 4, nullptr));
    EXPECT_TRUE(QovIsPopupSlotUsed(key.path, 0));
    EXPECT_TRUE(QovIsPopupSlotUsed(key.path, 1));
    EXPECT_FALSE(QovIsPopupSlotUsed(key.path, 2));  // its window is gone
    EXPECT_FALSE(QovIsPopupSlotUsed(key.path, 4));  // 0
    ULONGLONG stored = 0;
    EXPECT_TRUE(QovReadRegQWORD(HKEY_CURRENT_USER, key.path.c_str(), L"1", stored));
    EXPECT_EQ(stored, static_cast<ULONGLONG>(reinterpret_cast<UINT_PTR>(second)));

    RECT rc{};
    int count = -1;
    QovGetPopupRect(rc, first, key.path, count);
    EXPECT_EQ(count, 2);  // counted up to the first unused slot
    EXPECT_EQ(rc.right - rc.left, 200);
    EXPECT_EQ(rc.bottom - rc.top, 80);
    // Two pop-ups showing: the third goes two heights on from where the first one went.
    SlotKey none(L"NoPopupSlots");
    RECT firstPlace{};
    int used = -1;
    QovGetPopupRect(firstPlace, first, none.path, used);
    EXPECT_EQ(used, 0);
    EXPECT_EQ(rc.bottom - rc.top, firstPlace.bottom - firstPlace.top);
    // Stacked straight away from a task bar at the top, else upwards from the bottom of the screen.
    UINT edge = QOV_TASKBAR_BOTTOM;
    QovGetTaskbarEdge(edge);
    EXPECT_EQ(rc.left, firstPlace.left);
    EXPECT_EQ(rc.top, firstPlace.top + (edge == QOV_TASKBAR_TOP ? 2 : -2) * 80);
    ::DestroyWindow(first);
    ::DestroyWindow(second);
}

TEST(FlashFrame, TheScreenIsAsBeforeAfterwards) {
    HWND wnd = ::CreateWindowExW(WS_EX_TOPMOST, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 50, 50, 120, 90, nullptr, nullptr,
                                 nullptr, nullptr);
    ASSERT_TRUE(wnd);
    ::UpdateWindow(wnd);
    HDC screen = ::GetDC(nullptr);
    const COLORREF before = ::GetPixel(screen, 53, 80);
    QovFlashWindowFrame(wnd);
    QovFlashWindowRect(wnd, RECT{10, 10, 40, 40}, 2);
    EXPECT_EQ(::GetPixel(screen, 53, 80), before);
    ::ReleaseDC(nullptr, screen);
    ::DestroyWindow(wnd);
}

}  // namespace
