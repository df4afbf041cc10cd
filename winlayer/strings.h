// Helpers for std::wstring in place of ATL's CString methods. All text is UTF-16.
#pragma once

#include <windows.h>

#include <cstdarg>
#include <string>
#include <string_view>

namespace wstr {

std::wstring Lower(std::wstring_view s);  // CharLowerBuffW: the user-locale-free Windows mapping
std::wstring Upper(std::wstring_view s);
void MakeLower(std::wstring& s);
void MakeUpper(std::wstring& s);

// Blanks, tabs, CR and LF (CString::Trim's set).
std::wstring Trim(std::wstring_view s);
std::wstring TrimLeft(std::wstring_view s);
std::wstring TrimRight(std::wstring_view s);
// Trims any of the given characters.
std::wstring Trim(std::wstring_view s, std::wstring_view chars);
std::wstring TrimLeft(std::wstring_view s, std::wstring_view chars);
std::wstring TrimRight(std::wstring_view s, std::wstring_view chars);

// Ordinal comparison after simple case folding; <0, 0, >0.
int CompareNoCase(std::wstring_view a, std::wstring_view b);
bool EqualNoCase(std::wstring_view a, std::wstring_view b);
bool StartsWith(std::wstring_view s, std::wstring_view prefix);
bool StartsWithNoCase(std::wstring_view s, std::wstring_view prefix);
bool EndsWith(std::wstring_view s, std::wstring_view suffix);
bool EndsWithNoCase(std::wstring_view s, std::wstring_view suffix);
// Position of needle at or after from, without regard to case; npos when absent.
size_t FindNoCase(std::wstring_view hay, std::wstring_view needle, size_t from = 0);

// Replaces every occurrence (left to right, not re-scanning replaced text); returns the count.
// An empty needle replaces nothing.
int ReplaceAll(std::wstring& s, std::wstring_view from, std::wstring_view to);
int ReplaceAllNoCase(std::wstring& s, std::wstring_view from, std::wstring_view to);

// CString::Left/Mid/Right: counts past the end are clamped.
std::wstring Left(std::wstring_view s, size_t n);
std::wstring Mid(std::wstring_view s, size_t pos, size_t n = std::wstring::npos);
std::wstring Right(std::wstring_view s, size_t n);

// swprintf into a string of any length. Write wide texts as %ls: it means wchar_t* whichever
// printf family MinGW picks, where a bare %s does not.
std::wstring Format(const wchar_t* fmt, ...);
std::wstring FormatV(const wchar_t* fmt, va_list args);
std::string FormatA(const char* fmt, ...);

// Code-page conversions; invalid input gives what the system conversion yields (U+FFFD for UTF-8).
std::wstring FromCodePage(std::string_view bytes, UINT codePage);
std::string ToCodePage(std::wstring_view text, UINT codePage);
inline std::wstring FromUtf8(std::string_view s) { return FromCodePage(s, CP_UTF8); }
inline std::string ToUtf8(std::wstring_view s) { return ToCodePage(s, CP_UTF8); }
inline std::wstring FromAnsi(std::string_view s) { return FromCodePage(s, CP_ACP); }
inline std::string ToAnsi(std::wstring_view s) { return ToCodePage(s, CP_ACP); }

// A zero-terminated text that may be null: null reads as empty.
inline std::wstring FromPtr(const wchar_t* p) { return p ? std::wstring(p) : std::wstring(); }

}  // namespace wstr
