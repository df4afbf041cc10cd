// The layer's failure lines go to the test output, so a failed creation says why.
#include "winlayer/winlog.h"

#include <cstdio>
#include <string>

namespace {
const QovWinLayerLogSink g_previous = QovSetWinLayerLogSink([](const std::wstring& line) {
    std::string narrow(line.begin(), line.end());  // the lines are English
    std::fprintf(stderr, "winlayer: %s\n", narrow.c_str());
});
}  // namespace
