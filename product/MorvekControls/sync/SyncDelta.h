// A version's text kept as its differences from another: the history of a list then costs what
// changed between its versions, not the list's size for each. Texts are lines joined by CR LF (a
// version's text, whose values hold no line break); a delta is lines too: "=<first>,<count>" takes
// that run of the other text's lines, "+<line>" one line of its own.
#pragma once

#include <string>

std::wstring SyncDeltaOf(const std::wstring& from, const std::wstring& to);
// False when the delta does not fit the text it is applied to (not one SyncDeltaOf made of it).
bool SyncApplyDelta(const std::wstring& from, const std::wstring& delta, std::wstring& to);
