/*
 * Formats each message in a stack buffer, then passes it to an atomically swappable sink or the
 * debugger.
 */
#include "winlayer/winlog.h"

#include <windows.h>

#include <atomic>
#include <cstdarg>
#include <cwchar>

namespace {
std::atomic<QovWinLayerLogSink>& Sink() {
    static std::atomic<QovWinLayerLogSink> sink{nullptr};
    return sink;
}
}  // namespace

QovWinLayerLogSink QovSetWinLayerLogSink(QovWinLayerLogSink sink) { return Sink().exchange(sink); }

void QovWinLayerLog(const wchar_t* format, ...) {
    wchar_t buf[1024];
    va_list args;
    va_start(args, format);
    int n = std::vswprintf(buf, sizeof(buf) / sizeof(buf[0]), format, args);
    va_end(args);
    // vswprintf returns a negative count when text plus terminator exceeds 1024 characters.
    if (n < 0) buf[sizeof(buf) / sizeof(buf[0]) - 1] = L'\0';
    std::wstring line(buf);
    // Loaded once, so a concurrent swap cannot change the pointer between test and call.
    if (QovWinLayerLogSink sink = Sink().load()) {
        sink(line);
    } else {
        ::OutputDebugStringW((line + L"\n").c_str());
    }
}
