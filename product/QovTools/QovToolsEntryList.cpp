// The entries of this library that Qov.exe may run: the bubble alone; every other export is called
// in process with arguments of its own.
#include <type_traits>

#include "contracts/QovDllEntry.h"

extern "C" const char* const* WINAPI QovGetDllEntries() {
    static const char* const entries[] = {"QovToolsShowBubbleWindow2Ex", nullptr};
    return entries;
}

static_assert(std::is_same_v<decltype(&QovGetDllEntries), QovDllEntryListProc>);
