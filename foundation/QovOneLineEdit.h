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
// Undone while the edit still lives. An owner that puts the edit's own window procedure back as it
// destroys the edit (a tree view's label edit does) keeps the edit's end from the subclass, whose
// memory would stay behind with every edit: such an owner undoes it first.
void QovStopTakingTextsWhole(HWND edit);
