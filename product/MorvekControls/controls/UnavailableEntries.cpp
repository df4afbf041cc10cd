// The entries that need what this machine does not have. Each reads its argument line as the
// product builds it, says in the log what it was asked (the values of its main switches) and why it
// cannot do it, and answers HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED).
#include "foundation/QovCommandLine.h"
#include "product/MorvekControls/controls/ControlsEntries.h"

namespace {

HRESULT Refuse(const wchar_t* entry, LPCWSTR arguments, const std::wstring& why,
               std::initializer_list<const wchar_t*> switches) {
    const QovStringArray items = ControlsEntryArguments(arguments);
    std::wstring asked;
    for (const wchar_t* name : switches) asked += (asked.empty() ? L"" : L", ") + QovGetCommandLineValue(items, name);
    return ControlsEntryNotAvailable(entry, why + L" (" + asked + L")");
}

}  // namespace

CONTROLS_ENTRY MorvekURLDownloadToDocument(LPCWSTR arguments) {
    return Refuse(L"MorvekURLDownloadToDocument", arguments, L"there is no network", {L"URL", L"DatabasePath"});
}

CONTROLS_ENTRY MorvekCopySelection(LPCWSTR arguments) {
    return Refuse(L"MorvekCopySelection", arguments, L"there is no browser whose selection could be copied",
                  {L"DatabasePath", L"Location"});
}

CONTROLS_ENTRY MorvekClipScreenshot(LPCWSTR arguments) {
    return Refuse(L"MorvekClipScreenshot", arguments, L"there is no screen-clipping window", {L"DatabasePath", L"Location"});
}

// The editor is named by a handle of the process that started it, which means nothing here.
CONTROLS_ENTRY MorvekTrackAttachment(LPCWSTR arguments) {
    return Refuse(L"MorvekTrackAttachment", arguments, L"the editing program's handle belongs to another process",
                  {L"AttachmentFileName"});
}
