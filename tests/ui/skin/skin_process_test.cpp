// The process-wide skin and the custom items, in a copy of this program that has a skin folder of
// its own (the skin is read once per process, from the program folder's skins).
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/support/test_child.h"
#include "tests/support/test_util.h"
#include "ui/QovSkin.h"
#include "foundation/QovDataStore.h"

namespace {

#define CHILD_CHECK(cond)                                            \
    do {                                                             \
        if (!(cond)) {                                               \
            std::fprintf(stderr, "child check failed: %s\n", #cond); \
            return __LINE__;                                         \
        }                                                            \
    } while (0)

QOV_TEST_CHILD(process_skin) {
    CQovSkin& skin = QovGetSkin();
    CHILD_CHECK(&skin == &QovGetSkin());
    CHILD_CHECK(skin.GetString(L"Name") == L"Fixture");
    CHILD_CHECK(skin.GetItemColor(QOV_ITEM_SELECTED) == 0x0000FF);

    // Custom item Tree: its own keys where the file has them, the skin's colours elsewhere.
    CQovSkinCustomItem tree;
    CHILD_CHECK(tree.GetItemName().empty());
    CHILD_CHECK(tree.GetItemTextColor(QOV_ITEM_NORMAL) == skin.GetItemTextColor(QOV_ITEM_NORMAL));
    tree.SetItemName(L"Tree");
    CHILD_CHECK(tree.GetItemName() == L"Tree");
    CHILD_CHECK(tree.GetItemTextColor(QOV_ITEM_NORMAL) == RGB(0x11, 0x22, 0x33));
    CHILD_CHECK(tree.GetItemTextColor(QOV_ITEM_HOT) == skin.GetItemTextColor(QOV_ITEM_HOT));
    CHILD_CHECK(tree.GetItemBackground(QOV_ITEM_NORMAL) == RGB(0xAB, 0xCD, 0xEF));
    CHILD_CHECK(tree.GetItemBackground(QOV_ITEM_SELECTED) == 0x0000FF);  // the skin's
    CHILD_CHECK(tree.GetSecondLineText() == RGB(0x44, 0x55, 0x66));     // TreeSecondLineText, not Tree_
    CHILD_CHECK(tree.GetWindowBackground() == RGB(0, 0, 1));
    CHILD_CHECK(tree.GetControlBackground() == skin.GetControlColor());

    // Another control's name sees none of Tree's colours; an empty name drops them.
    CQovSkinCustomItem other;
    other.SetItemName(L"Other");
    CHILD_CHECK(other.GetItemTextColor(QOV_ITEM_NORMAL) == skin.GetItemTextColor(QOV_ITEM_NORMAL));
    CHILD_CHECK(other.GetSecondLineText() == skin.GetSecondLineTextColor());
    tree.SetItemName(L"");
    CHILD_CHECK(tree.GetItemBackground(QOV_ITEM_NORMAL) == skin.GetItemColor(QOV_ITEM_NORMAL));
    CHILD_CHECK(tree.GetWindowBackground() == skin.GetWindowColor());

    // A changed file is not seen in this run, not even by a custom item read again.
    FILE* f = _wfopen(QovGetSkinIniFileName().c_str(), L"wb");
    CHILD_CHECK(f != nullptr);
    std::fputs("ItemSelected=00FF00\r\nTree_ItemText=445566\r\n", f);
    std::fclose(f);
    CHILD_CHECK(QovGetSkin().GetItemColor(QOV_ITEM_SELECTED) == 0x0000FF);
    tree.SetItemName(L"Tree");
    CHILD_CHECK(tree.GetItemTextColor(QOV_ITEM_NORMAL) == RGB(0x11, 0x22, 0x33));
    return 0;
}

QOV_TEST_CHILD(process_skin_missing) {
    // No skin file: system colours, no switches, custom items fall back throughout.
    CQovSkin& skin = QovGetSkin();
    CHILD_CHECK(skin.GetItemColor(QOV_ITEM_SELECTED) == ::GetSysColor(COLOR_HIGHLIGHT));
    CHILD_CHECK(!skin.IsDrawToolBarBorderTop());
    CQovSkinCustomItem tree;
    tree.SetItemName(L"Tree");
    CHILD_CHECK(tree.GetItemTextColor(QOV_ITEM_NORMAL) == ::GetSysColor(COLOR_WINDOWTEXT));
    return 0;
}

// A copy of this program with the identity file and, when given, a default skin.
struct ProgramCopy {
    qtest::ScratchDir dir{L"skin"};
    std::wstring exe;
    explicit ProgramCopy(bool withSkin) {
        exe = dir / L"skin_child.exe";
        EXPECT_TRUE(::CopyFileW(qtest::SelfPath().c_str(), exe.c_str(), FALSE));
        EXPECT_TRUE(::CopyFileW((qtest::ProgramFolder() + L"oem.ini").c_str(), (dir / L"oem.ini").c_str(), FALSE));
        if (withSkin) {
            EXPECT_TRUE(::CreateDirectoryW((dir / L"skins").c_str(), nullptr));
            EXPECT_TRUE(::CreateDirectoryW((dir / L"skins\\default").c_str(), nullptr));
            EXPECT_TRUE(::CopyFileW(qtest::FixturePath(L"skin\\skin.ini").c_str(),
                                    (dir / L"skins\\default\\skin.ini").c_str(), FALSE));
        }
    }
    int Run(const char* child) {
        std::wstring cmd = L"\"" + exe + L"\" --child=";
        for (const char* p = child; *p; ++p) cmd += static_cast<wchar_t>(*p);
        return qtest::RunProcess(cmd, 60000, dir.Path());
    }
};

TEST(ProcessSkin, ReadOnceFromTheCurrentSkinAndSharedByCustomItems) {
    ProgramCopy copy(true);
    EXPECT_EQ(copy.Run("process_skin"), 0);
}

TEST(ProcessSkin, WithoutASkinFileEverythingIsTheSystemDefault) {
    ProgramCopy copy(false);
    EXPECT_EQ(copy.Run("process_skin_missing"), 0);
}

}  // namespace
