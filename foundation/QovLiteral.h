// Text forms of colours (parameter hex, HTML and names) and of values put into query texts.
#pragma once

#include "foundation/QovDateTime.h"

#include <windows.h>
#include <oaidl.h>

#include <string>

// "CBFEC5" for red CB, green FE, blue C5.
std::wstring QovColorToHexText(COLORREF color);
// The text read as the number 0xRRGGBB ("0x" allowed, up to the first non-hex character).
COLORREF QovHexTextToColor(const std::wstring& text);

// "#RRGGBB"; CLR_INVALID gives an empty text.
std::wstring QovColorToHtmlText(COLORREF color);
// "#RRGGBB" or a colour name; empty or a malformed "#" text gives CLR_INVALID, an unknown name black.
COLORREF QovHtmlTextToColor(const std::wstring& text);
COLORREF QovParseHtmlHexColor(const std::wstring& text);
COLORREF QovHtmlColorNameToColor(const std::wstring& name);
int QovHexDigitValue(wchar_t ch);  // 0 for a character that is no hex digit
// VT_I4 as it is; VT_BSTR as HTML colour text (empty: CLR_INVALID); anything else CLR_INVALID.
COLORREF QovVariantToColor(const VARIANT& value);

// prefix + the text as one single-quoted SQL literal, every character kept (quotes doubled, U+0000
// too, so pass the result on by its length, never as a C string); an empty text gives NULL without
// the prefix.
std::wstring QovStringToSqlLiteral(const std::wstring& text, const std::wstring& prefix = std::wstring());
std::wstring QovStringToSqlLiteral(const wchar_t* text, const wchar_t* prefix = nullptr);
std::wstring QovDateTimeToSqlLiteral(const CQovDateTime& value);
std::wstring QovDateTimeToSqlLiteral(__time64_t t);
std::wstring QovColorToSqlLiteral(COLORREF color);
