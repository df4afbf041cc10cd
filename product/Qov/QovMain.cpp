// Qov.exe: runs one entry of a library of its own folder in this process and exits with the entry's
// HRESULT. The product starts it so that long or crash-prone work (synchronisation, bubbles) runs
// outside the program that asked for it.
#include <windows.h>

#include "foundation/QovCommandLine.h"
#include "foundation/QovGlobal.h"
#include "foundation/QovIdentity.h"
#include "foundation/QovMessage.h"
#include "foundation/QovPath.h"
#include "product/Qov/QovEntryLine.h"
#include "contracts/QovDllEntry.h"
#include "winlayer/com.h"
#include "winlayer/strings.h"

namespace {


HRESULT RunEntryLine(const std::wstring& line) {
    // The main note program's viewer of single-document files is not part of this product.
    if (wstr::StartsWithNoCase(wstr::TrimLeft(line), L"/ViewVoqFile=")) {
        MorvekLog(QovFormatMessage1(L"Not available here: viewing a single-document file: %1",
                                    QovGetCommandLineValue(line, L"ViewVoqFile")));
        return HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED);
    }
    QovEntryLine parsed;
    if (!QovParseEntryLine(line, parsed)) {
        MorvekLog(QovFormatMessage1(L"Invalid command line: %1", line));
        return QOV_E_BAD_LINE;
    }
    std::wstring dllPath;
    if (!QovResolveEntryDll(parsed.dll, QovGetAppPath(), dllPath)) {
        MorvekLog(QovFormatMessage1(L"Refused dll outside the program folder: %1", parsed.dll));
        return QOV_E_DLL_REFUSED;
    }
    // The library's own dependencies are looked up beside it, not on the search path.
    HMODULE dll = ::LoadLibraryExW(dllPath.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!dll) {
        MorvekLog(QovFormatMessage1(L"Failed to load dll: %1", dllPath));
        return QOV_E_DLL_NOT_LOADED;
    }
    std::string name(parsed.entry.begin(), parsed.entry.end());  // an ASCII identifier
    auto entry = reinterpret_cast<QovDllEntryProc>(::GetProcAddress(dll, name.c_str()));
    if (!entry) {
        MorvekLog(QovFormatMessage2(L"Failed to find entry: %1 in %2", parsed.entry, dllPath));
        return QOV_E_NO_ENTRY;
    }
    // Any other export would be called with a text it never expected in place of its arguments.
    if (!QovIsDeclaredEntry(dll, name)) {
        MorvekLog(QovFormatMessage2(L"Refused: %1 of %2 is not declared as an entry that Qov.exe runs", parsed.entry,
                                    dllPath));
        return QOV_E_NOT_AN_ENTRY;
    }
    CQovComInit com;
    return entry(parsed.arguments.c_str());
}

// Wine ends a process whose stack overflowed with exit code 0, which reads as success: end it with
// the overflow's code, as Windows does.
LONG CALLBACK EndOnStackOverflow(EXCEPTION_POINTERS* info) {
    if (info->ExceptionRecord->ExceptionCode == EXCEPTION_STACK_OVERFLOW)
        ::TerminateProcess(::GetCurrentProcess(), EXCEPTION_STACK_OVERFLOW);
    return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
    // Without its identity the program tells the user and ends here, before any library runs.
    QovGetProductName();
    ::AddVectoredExceptionHandler(1, EndOnStackOverflow);
    // The CRT's own split of the line would treat quotes its way; read it as it came.
    return static_cast<int>(RunEntryLine(QovSkipProgramName(::GetCommandLineW())));
}
