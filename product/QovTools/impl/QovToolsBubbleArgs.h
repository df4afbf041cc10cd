// What the bubble entry reads from its argument text ("/Title=... /LinkText=... /LinkURL=...
// /Color=#RRGGBB /Delay=<seconds> /Flags=<n>"; each value runs up to the next " /").
#pragma once

#include <windows.h>

#include <string>

constexpr UINT kQovToolsBubbleDefaultDelay = 10;   // seconds, for 0, a missing or an unreadable value
constexpr UINT kQovToolsBubbleMaxDelay = 3600;     // keeps the timer's milliseconds in range

struct QovToolsBubbleArgs {
    std::wstring title;
    std::wstring linkText;
    std::wstring linkUrl;
    COLORREF color = CLR_INVALID;  // CLR_INVALID: the default colour
    UINT delaySeconds = kQovToolsBubbleDefaultDelay;
    int flags = 0;  // accepted for the callers' sake; no flag changes the bubble
};

QovToolsBubbleArgs QovToolsParseBubbleArgs(const std::wstring& arguments);
// The delay a bubble keeps: the default for 0 or less, at most the maximum.
UINT QovToolsBubbleDelay(int seconds);

// Only web pages are opened from a bubble's link: its text comes from another process's command line.
bool QovToolsIsWebLinkUrl(const std::wstring& url);
