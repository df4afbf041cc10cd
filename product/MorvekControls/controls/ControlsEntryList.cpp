// The entries of this library that Qov.exe may run.
#include <type_traits>

#include "contracts/QovDllEntry.h"

extern "C" const char* const* WINAPI QovGetDllEntries() {
    // Static, so the pointers stay valid after the return; the null at the end tells the reader
    // where the list stops.
    static const char* const entries[] = {"MorvekSync",          "MorvekImportFiles",           "MorvekPasteToQov",
                                          "MorvekTrackDocument", "MorvekTrackAttachment",       "MorvekCopySelection",
                                          "MorvekClipScreenshot", "MorvekURLDownloadToDocument", nullptr};
    return entries;
}

// Stops the build if the function's signature drifts from the type declared in the shared
// contract.
static_assert(std::is_same_v<decltype(&QovGetDllEntries), QovDllEntryListProc>);
