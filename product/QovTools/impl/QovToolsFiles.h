// Whole files as bytes, for the library's converters.
#pragma once

#include <string>

// FALSE when the file cannot be opened or read whole (an unreadable file is never empty).
bool QovToolsReadFile(const std::wstring& path, std::string& bytes);
