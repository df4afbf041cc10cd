// The skin the tool-bar test program paints with, and the colours it names.
#pragma once

#include <windows.h>

namespace qtest {

// Gives the tests the pixel values to expect, each repeating by hand a colour from the skin text
// in toolbar_skin.cpp, so both must be changed together.
constexpr COLORREF kBar = RGB(0xE0, 0xE8, 0xF0);
constexpr COLORREF kButtonNormal = RGB(0xFF, 0xFF, 0xFF);
constexpr COLORREF kButtonHot = RGB(0xFF, 0xE8, 0xA0);
constexpr COLORREF kButtonDown = RGB(0xF0, 0xC0, 0x60);
constexpr COLORREF kBorderNormal = RGB(0xA0, 0xA0, 0xA0);
constexpr COLORREF kBorderHot = RGB(0xC0, 0x80, 0x00);
constexpr COLORREF kBorderDown = RGB(0x80, 0x60, 0x00);
constexpr COLORREF kTopBorder = RGB(0xFF, 0x00, 0x00);
constexpr COLORREF kShadow = RGB(0x00, 0x00, 0xFF);
constexpr COLORREF kNotesBar = RGB(0x30, 0x40, 0x50);
constexpr COLORREF kNotesHot = RGB(0x00, 0xFF, 0x00);
constexpr COLORREF kHeaderBack = RGB(0xF0, 0xF0, 0xD0);
constexpr COLORREF kHeaderHot = RGB(0xD0, 0xF0, 0xF0);
// RGB takes red first, as the skin text does: 102030 becomes RGB(0x10, 0x20, 0x30), stored as
// 0x302010.
constexpr COLORREF kWindowText = RGB(0x10, 0x20, 0x30);

}  // namespace qtest
