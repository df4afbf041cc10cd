// Product identity: oem.ini in the program folder, else config.dat decrypted through QovTools.dll.
// Read once per process. A missing product name ends the process: the user is told in a message box
// which identity file is missing or unreadable and where, a line goes to the log file
// <temp folder><program file title>.log (the product's own log is named by the identity), and the
// exit code is QOV_EXIT_NO_IDENTITY.
#pragma once

#include <windows.h>

#include <string>

// HRESULT_FROM_WIN32(ERROR_BAD_CONFIGURATION): the product's configuration is missing or damaged.
constexpr int QOV_EXIT_NO_IDENTITY = static_cast<int>(0x80070000u | ERROR_BAD_CONFIGURATION);

// <program folder>oem.ini when it exists, else <program folder>config.dat.
std::wstring QovGetOemFileName();
// A value of the identity file; an empty value with allowEmpty FALSE ends the process (above).
std::wstring QovGetOemValue(const std::wstring& section, const std::wstring& key, BOOL allowEmpty);
// The same, always from config.dat, ignoring oem.ini and any injected text.
std::wstring QovGetOemValueFromConfigDat(const std::wstring& section, const std::wstring& key, BOOL allowEmpty);

std::wstring QovGetProductName();       // [Common] ProductName, required
std::wstring QovGetInnerProductName();  // [Common] InnerProductName, else the product name
std::wstring QovGetCompanyName();       // [Common] CompanyName, may be empty

// Identity text used instead of the file; only before the first identity read.
void QovSetOemText(const std::wstring& text);
// Whether <program folder>oem.ini exists; the first answer is kept.
BOOL QovOemIniExists();

// The tools library: its folder (initially the program folder, ends with a backslash) and file.
std::wstring QovGetToolsDllPath();
// Takes the folder only when it is not null, not empty and exists.
void QovSetToolsDllPath(const wchar_t* folder);
std::wstring QovGetToolsDllFileName();

// Encrypted files through the tools library, loaded and freed for each call.
BOOL QovToolsDecryptStringFromFile(const std::wstring& password, const std::wstring& fileName, std::wstring& plain);
BOOL QovToolsEncryptStringToFile(const std::wstring& password, const std::wstring& text, const std::wstring& fileName);
BOOL QovToolsEncryptFileToFile(const std::wstring& password, const std::wstring& sourceFile,
                               const std::wstring& fileName);
