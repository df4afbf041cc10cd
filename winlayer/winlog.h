// Failure lines of the window layer. The layer sits below the application's log, so the
// application hands it a sink at start-up; until then lines go to the debugger output.
#pragma once

#include <string>

using QovWinLayerLogSink = void (*)(const std::wstring& line);

// Installs the sink (NULL restores the debugger output); answers the previous one.
QovWinLayerLogSink QovSetWinLayerLogSink(QovWinLayerLogSink sink);
// printf-style, wide strings as %ls.
void QovWinLayerLog(const wchar_t* format, ...);
