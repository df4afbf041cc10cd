// A one-line edit that takes a text of several lines whole: its line breaks become blanks, where
// such an edit keeps only the first line of a paste, and no length cuts it.
#pragma once

#include <windows.h>

#include <string>

// Each line break (CR LF, CR, LF, and the Unicode line and paragraph separators) becomes one blank;
// nothing else changes.
std::wstring QovTextAsOneLine(const std::wstring& text);
// The edit takes texts of any length, and each paste as one line.
void QovTakeTextsWhole(HWND edit);
