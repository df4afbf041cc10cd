// Types shared by the whole library.
#pragma once

#include <string>
#include <vector>

// The library's list of strings: duplicates and empty items allowed; functions that fill one append.
using QovStringArray = std::vector<std::wstring>;
