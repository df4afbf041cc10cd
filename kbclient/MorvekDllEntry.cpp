// Library entries run in their own process: Qov.exe reads "\"<dll>\", <entry> <arguments>".
#include <windows.h>
#include <shellapi.h>

#include "foundation/QovGlobal.h"
#include "foundation/QovLiteral.h"
#include "foundation/QovMessage.h"
#include "foundation/QovPath.h"
#include "kbclient/MorvekArgumentLine.h"
#include "kbclient/MorvekPrograms.h"

namespace {

// A quote would end the DLL path early or open a new argument; a line break or NUL would end the line.
bool FitsInLine(const std::wstring& text) {
    for (wchar_t c : text)
        if (c == L'"' || c == L'\r' || c == L'\n' || c == L'\0') return false;
    return true;
}

}  // namespace

BOOL MorvekIsDllEntryName(const std::wstring& name) {
    if (name.empty() || (name[0] >= L'0' && name[0] <= L'9')) return FALSE;
    for (wchar_t c : name)
        if (!((c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9') || c == L'_'))
            return FALSE;
    return TRUE;
}

std::wstring QovGetQovExePath() { return QovGetAppPath() + L"Qov.exe"; }

BOOL MorvekBuildDllEntryCommandLine(const std::wstring& dllPath, const std::wstring& entryName,
                                    const std::wstring& arguments, std::wstring& commandLine) {
    commandLine.clear();
    if (!MorvekIsDllEntryName(entryName)) {
        MorvekGetGlobal()->WriteLog(QovFormatMessage1(L"Refused library entry name: %1", entryName));
        return FALSE;
    }
    if (dllPath.empty() || !FitsInLine(dllPath) || !FitsInLine(arguments)) {
        // The values are not logged: they may carry anything the caller was given.
        MorvekGetGlobal()->WriteLog(
            QovFormatMessage1(L"Refused library entry %1: a quote or line break in its library path or arguments",
                              entryName));
        return FALSE;
    }
    // Joined, not templated: a "%2" in a path must stay as it is.
    commandLine = L"\"" + dllPath + L"\", " + entryName + L" " + arguments;
    return TRUE;
}

BOOL MorvekRunDllEntry(const std::wstring& dllPath, const std::wstring& entryName, const std::wstring& arguments,
                       int showCommand) {
    std::wstring line;
    if (!MorvekBuildDllEntryCommandLine(dllPath, entryName, arguments, line)) return FALSE;
    MorvekGetGlobal()->WriteDebugLog(line);
    HINSTANCE result =
        ::ShellExecuteW(nullptr, L"open", QovGetQovExePath().c_str(), line.c_str(), nullptr, showCommand);
    return reinterpret_cast<INT_PTR>(result) > 32;
}

int QovShowBubbleWindow(const std::wstring& title, const std::wstring& linkText, const std::wstring& linkUrl,
                        COLORREF color, int delay, int flags) {
    std::wstring arguments;
    if (MorvekFormatArgumentLine(L"/Title=%1 /LinkText=%2 /LinkURL=%3 /Color=%4 /Delay=%5 /Flags=%6",
                                 {title, linkText, linkUrl, QovColorToHtmlText(color), std::to_wstring(delay),
                                  std::to_wstring(flags)},
                                 arguments))
        MorvekRunDllEntry(QovGetAppPath() + L"QovTools.dll", L"QovToolsShowBubbleWindow2Ex", arguments, SW_SHOW);
    return 0;
}
