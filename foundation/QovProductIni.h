// The product INI file <InnerProductName>.ini: options that are no user settings. The data-store copy
// wins over the program-folder copy; only the program-folder copy says whether the data store is
// portable. Read through the Windows profile functions, never written.
#pragma once

#include <string>

// <program folder><InnerProductName>.ini, whether or not it exists.
std::wstring QovGetAppIniFileName();
// A value of the program-folder copy (up to 4095 characters).
std::wstring QovGetAppIniString(const std::wstring& section, const std::wstring& key,
                                 const wchar_t* def = nullptr);

// The data-store copy when it exists, else the program-folder copy.
std::wstring QovGetProductIniFileName();
// The default when the file or key is missing, else the number at the start of the value.
int QovGetProductIniInt(const std::wstring& section, const std::wstring& key, int def);
// At most 1023 characters; the default (empty for null) when the key is missing.
std::wstring QovGetProductIniString(const std::wstring& section, const std::wstring& key,
                                   const wchar_t* def = nullptr);
