// The tools library's encrypted text files. A file is a fixed header (magic, version), a random salt
// and nonce, the GCM tag, then the text's length and the text as UTF-16LE, encrypted with AES-256-GCM
// under a PBKDF2-SHA256 key from the password. The header, salt and nonce are authenticated too, so a damaged, cut or
// foreign file is refused instead of being read as garbage.
#pragma once

#include <windows.h>

#include <string>

// Refusals: a file that is not of this format (or of a later version), and one whose content does
// not authenticate (wrong password or damage): the HRESULTs of ERROR_INVALID_DATA and
// ERROR_DECRYPTION_FAILED.
constexpr HRESULT QOVTOOLS_E_NOT_ENCRYPTED_FILE = static_cast<HRESULT>(0x8007000DL);
constexpr HRESULT QOVTOOLS_E_DAMAGED_OR_WRONG_PASSWORD = static_cast<HRESULT>(0x80071770L);

HRESULT QovToolsEncryptText(const std::wstring& password, const std::wstring& text, std::string& fileBytes);
HRESULT QovToolsDecryptText(const std::wstring& password, const std::string& fileBytes, std::wstring& text);

// The file is replaced whole or not at all.
HRESULT QovToolsEncryptTextToFile(const std::wstring& password, const std::wstring& text, const std::wstring& fileName);
HRESULT QovToolsDecryptTextFromFile(const std::wstring& password, const std::wstring& fileName, std::wstring& text);
