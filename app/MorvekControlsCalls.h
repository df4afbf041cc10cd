// The controls library's ready-made boxes as the program asks for them: a text input box and the
// about box, each through a controls object of its own for the one call.
#pragma once

#include <windows.h>

#include <string>

// The input box with translated title and prompt and a default text; TRUE on OK, with text the
// entered text or the default when nothing was entered.
BOOL MorvekInputBoxText(UINT titleId, UINT promptId, const std::wstring& defaultText, std::wstring& text);
// The same with the default text taken from a string resource.
BOOL MorvekInputBox(UINT titleId, UINT promptId, UINT defaultId, std::wstring& text);
void MorvekShowAboutBox(const std::wstring& text);
void MorvekShowAboutBoxId(UINT id);
