// String lists (QovStringArray) and case-insensitive text search. Functions that fill a list append
// to it; nothing here keeps state.
#pragma once

#include "foundation/QovTypes.h"

#include <string>

// Splitting and joining. One leading separator is skipped, empty pieces between separators are kept,
// a trailing separator yields no empty last piece; a split at '\n' drops the CR ending each piece.
bool QovSplitText(const std::wstring& text, wchar_t separator, QovStringArray& out);
bool QovSplitText(const wchar_t* text, wchar_t separator, QovStringArray& out);
// False (nothing appended) for an empty separator.
bool QovSplitTextByText(const std::wstring& text, const std::wstring& separator, bool caseSensitive,
                        QovStringArray& out);
// A null separator joins without one. Out of memory: false, a line, and out as it was.
bool QovJoinText(const QovStringArray& items, std::wstring& out, const wchar_t* separator);

// Finding and editing lists.
int QovFindInArray(const QovStringArray& items, const std::wstring& text);       // without case; -1
int QovFindInArrayExact(const QovStringArray& items, const std::wstring& text);  // with case; -1
void QovRemoveBlankLines(QovStringArray& items);
void QovSortArray(QovStringArray& items, bool ascending);  // StrCmpIW order
void QovSortArrayUnique(QovStringArray& items);
void QovSortArrayUniqueNoCase(QovStringArray& items);
bool QovArrayItemsInText(const std::wstring& text, const QovStringArray& items, bool caseSensitive);

// name=value items: the name is compared without case together with its "=".
std::wstring QovGetNamedValue(const QovStringArray& items, const std::wstring& name);
bool QovSetNamedValue(QovStringArray& items, const std::wstring& name, const std::wstring& value);
void QovGetNames(const QovStringArray& items, QovStringArray& names);

// Text files as lists of lines.
bool QovLoadTextFileLines(const std::wstring& path, QovStringArray& lines);
bool QovSaveTextFileLines(const std::wstring& path, const QovStringArray& lines, const wchar_t* separator);
bool QovJoinTextFiles(const std::wstring& firstPath, const std::wstring& secondPath,
                      const std::wstring& targetPath);

// Line breaks, in place.
bool QovRemoveCR(std::wstring& text);
bool QovNormalizeCRLF(std::wstring& text);

// Case-insensitive search. Indexes count from the start of the text; -1 when not found or when start
// lies outside the text.
const wchar_t* QovStrStrI(const wchar_t* text, const wchar_t* sub);
const char* QovStrStrIA(const char* text, const char* sub);
const wchar_t* QovStrRStrI(const wchar_t* text, const wchar_t* sub);
const char* QovStrRStrIA(const char* text, const char* sub);
int QovFindNoCase(const std::wstring& text, const std::wstring& sub, int start);
int QovFindNoCaseA(const std::string& text, const std::string& sub, int start);
int QovReverseFindNoCase(const std::wstring& text, const std::wstring& sub, int start);
int QovReverseFindNoCaseA(const std::string& text, const std::string& sub, int start);
const wchar_t* QovFindNoCaseN(const wchar_t* buffer, int length, const wchar_t* sub);

// Small edits.
bool QovIsSameCharNoCase(wchar_t a, wchar_t b);
bool QovIsSpace(wchar_t ch);
const wchar_t* QovSkipSpaces(const wchar_t* p);
wchar_t* QovSkipSpaces(wchar_t* p);
int QovReplaceChar(wchar_t* buffer, wchar_t from, wchar_t to);
void QovRemoveSpaces(std::wstring& text);
std::wstring QovReplaceText(const std::wstring& text, const std::wstring& find, const std::wstring& replace);
int QovReplaceTextNoCase(std::wstring& text, const std::wstring& find, const std::wstring& replace, bool all);
std::wstring QovReplaceCharCopy(const std::wstring& text, wchar_t from, wchar_t to);
int QovTruncateText(std::wstring& text, int length);
std::wstring QovCopySubString(const wchar_t* buffer, int start, int count);
std::string QovCopySubStringA(const char* buffer, int start, int count);
