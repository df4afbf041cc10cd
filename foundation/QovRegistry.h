// Single registry values: each call opens the key, does its one read or write and closes it again.
// Nothing here logs; reads report FALSE or fall back to the caller's default.
#pragma once

#include <windows.h>

#include <string>

#include "foundation/QovTypes.h"

// Reads. Other processes of the user can write any bytes to these values, so every read checks the
// size it gets: texts are always terminated, numbers need their exact size and a non-text type.

// At most byteSize bytes into buffer, always terminated; a text that does not fit with its terminator
// fails.
BOOL QovReadRegString(HKEY root, const wchar_t* key, const wchar_t* value, wchar_t* buffer, DWORD byteSize);
BOOL QovReadRegDWORD(HKEY root, const wchar_t* key, const wchar_t* value, DWORD& out);
BOOL QovReadRegQWORD(HKEY root, const wchar_t* key, const wchar_t* value, ULONGLONG& out);
// 4 bytes; TRUE in out when they are not 0.
BOOL QovReadRegBool(HKEY root, const wchar_t* key, const wchar_t* value, BOOL& out);
// Up to byteSize bytes; bytesRead, when given, receives the count.
BOOL QovReadRegBinary(HKEY root, const wchar_t* key, const wchar_t* value, void* buffer, DWORD byteSize,
                      DWORD* bytesRead = nullptr);
BOOL QovReadRegBinaryInt(HKEY root, const wchar_t* key, const wchar_t* value, int& out);

// Reads with a default, used whenever the read fails. Texts are read into 1024 bytes, so a value of
// 512 characters or more gives the default; a null default reads as empty.
std::wstring QovGetRegString(HKEY root, const wchar_t* key, const wchar_t* value, const wchar_t* def);
DWORD QovGetRegDWORD(HKEY root, const wchar_t* key, const wchar_t* value, DWORD def);
ULONGLONG QovGetRegQWORD(HKEY root, const wchar_t* key, const wchar_t* value, ULONGLONG def);
BOOL QovGetRegBool(HKEY root, const wchar_t* key, const wchar_t* value, BOOL def);
int QovGetRegBinaryInt(HKEY root, const wchar_t* key, const wchar_t* value, int def);

// Writes: the key is opened, or created with its whole path when missing. TRUE when the value was set.
BOOL QovWriteRegString(HKEY root, const wchar_t* key, const wchar_t* value, const wchar_t* text);
BOOL QovWriteRegDWORD(HKEY root, const wchar_t* key, const wchar_t* value, DWORD data);
BOOL QovWriteRegQWORD(HKEY root, const wchar_t* key, const wchar_t* value, ULONGLONG data);
// REG_DWORD 1 for any non-zero value, else 0.
BOOL QovWriteRegBool(HKEY root, const wchar_t* key, const wchar_t* value, BOOL data);
BOOL QovWriteRegBinary(HKEY root, const wchar_t* key, const wchar_t* value, const void* bytes, DWORD byteCount);
// REG_BINARY holding the int's 4 bytes.
BOOL QovWriteRegBinaryInt(HKEY root, const wchar_t* key, const wchar_t* value, int data);

// Keys and values.

// "Software\<InnerProductName>": the product's key below HKEY_CURRENT_USER.
std::wstring QovGetRegKeyPath();
// Never creates the key; FALSE when the key or the value is missing.
BOOL QovDeleteRegValue(HKEY root, const wchar_t* key, const wchar_t* value);
// The key with all its sub-keys and values.
BOOL QovDeleteRegKey(HKEY root, const wchar_t* key);
BOOL QovRegKeyExists(HKEY root, const wchar_t* key);
BOOL QovRegValueExists(HKEY root, const wchar_t* key, const wchar_t* value);
// Opens or creates the key as a write does.
BOOL QovCreateRegKey(HKEY root, const wchar_t* key);
// Append the names of the sub-keys or values, in registry order; names of 260 characters or more are
// skipped. FALSE when the key cannot be opened or asked for its counts.
BOOL QovEnumRegKeys(HKEY root, const wchar_t* key, QovStringArray& names);
BOOL QovEnumRegValues(HKEY root, const wchar_t* key, QovStringArray& names);
