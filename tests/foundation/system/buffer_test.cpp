/*
 * Exercises two growable buffers, one of raw bytes and one of wide text. The byte buffer gives up
 * its contents when it has to grow, while the text buffer carries its text over and keeps room for
 * a terminator. Exact capacities are checked, so a change to the growth rule shows up here.
 */
#include "foundation/QovSystem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>

TEST(ByteBuffer, ZeroFilledAndResized) {
    CQovByteBuffer none(0);
    EXPECT_EQ(none.Data(), nullptr);

    CQovByteBuffer buf(8);
    ASSERT_NE(buf.Data(), nullptr);
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(buf.Data()[i], 0);
    buf.Data()[0] = 42;
    // Kept to show that a smaller size reuses the same array. It must not be used after the resize
    // to 64 below, which replaces that array.
    BYTE* before = buf.Data();
    EXPECT_TRUE(buf.Resize(4));  // large enough: kept as is
    EXPECT_EQ(buf.Data(), before);
    EXPECT_EQ(buf.Data()[0], 42);
    EXPECT_TRUE(buf.Resize(64));  // replaced by a fresh zero-filled array
    EXPECT_EQ(buf.Size(), 64u);
    for (size_t i = 0; i < 64; ++i) EXPECT_EQ(buf.Data()[i], 0);
}

TEST(WideBuffer, GrowKeepsText) {
    CQovWideBuffer buf(4);
    ASSERT_NE(buf.Data(), nullptr);
    EXPECT_TRUE(buf.IsEmpty());
    std::wcscpy(buf.Data(), L"abc");
    // Asking for less than the capacity succeeds and changes nothing.
    EXPECT_TRUE(buf.Grow(2));  // no shrinking
    EXPECT_EQ(buf.Capacity(), 4u);
    EXPECT_TRUE(buf.Grow(10));
    EXPECT_EQ(buf.Capacity(), 10u);
    EXPECT_STREQ(buf.Data(), L"abc");
    // Index 3 is the old terminator; the rest of the enlarged array must be zero as well.
    for (size_t i = 3; i < 10; ++i) EXPECT_EQ(buf.Data()[i], L'\0');
    // Clearing drops the text but keeps the allocated room.
    buf.Clear();
    EXPECT_TRUE(buf.IsEmpty());
    EXPECT_EQ(buf.Capacity(), 10u);
}

TEST(WideBuffer, AppendGrowsWithRoomForTerminator) {
    CQovWideBuffer empty;
    EXPECT_TRUE(empty.IsEmpty());
    // An empty first text leaves a valid empty string, not a null array written through.
    EXPECT_TRUE(empty.Append(L""));
    ASSERT_NE(empty.Data(), nullptr);
    EXPECT_STREQ(empty.Data(), L"");
    EXPECT_TRUE(empty.Append(L"x"));
    EXPECT_STREQ(empty.Data(), L"x");

    CQovWideBuffer buf;
    EXPECT_TRUE(buf.Append(L"abc"));
    EXPECT_EQ(buf.Capacity(), 6u);  // twice the first text
    EXPECT_TRUE(buf.Append(L"de"));
    EXPECT_EQ(buf.Capacity(), 6u);  // 5 characters and the terminator still fit
    EXPECT_TRUE(buf.Append(L"f"));
    EXPECT_EQ(buf.Capacity(), 10u);  // (6 + 1) x 1.5, truncated
    EXPECT_STREQ(buf.Data(), L"abcdef");

    std::wstring expected = L"abcdef";
    // Mixes empty, ten-character and one-character pieces so that growth happens at varying fill
    // levels. The text ends at 6 + 67 x 10 + 66 = 742 characters.
    for (int i = 0; i < 200; ++i) {
        const wchar_t* piece = (i % 3 == 0) ? L"" : (i % 3 == 1) ? L"0123456789" : L"z";
        EXPECT_TRUE(buf.Append(piece));
        expected += piece;
        // Strictly greater, since the terminator needs a place of its own.
        ASSERT_GT(buf.Capacity(), buf.Length());
    }
    EXPECT_EQ(std::wstring(buf.Data()), expected);
}
