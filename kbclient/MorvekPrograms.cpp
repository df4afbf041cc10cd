/*
 * Opens the product's web pages through the shell, names its main program and creates COM objects
 * from its libraries. A help request runs from QovShowHelp through MorvekOpenWebApiUrl to
 * MorvekGetWebApiUrl, which adds product, language and library version. The result code comes back
 * the same way, and QovShowHelp turns it into a translated message.
 */
#include "kbclient/MorvekPrograms.h"

#include <shellapi.h>

#include "foundation/QovComCreate.h"
#include "foundation/QovGlobal.h"
#include "foundation/QovIdentity.h"
#include "foundation/QovMessage.h"
#include "foundation/QovPath.h"
#include "foundation/QovProductIni.h"
#include "foundation/QovShell.h"
#include "foundation/QovTranslate.h"
#include "foundation/QovWebApi.h"

std::wstring QovShowHelp(const std::wstring& topic) {
    const HRESULT opened = MorvekOpenWebApiUrl(L"help", topic);
    // S_FALSE is a success code too, so SUCCEEDED would take a missing address for an opened page;
    // only S_OK counts.
    if (opened == S_OK) return std::wstring();
    return QovTranslate(opened == S_FALSE ? L"The manual is not available: no web address is set up for it."
                                          : L"The manual is not available: its web page could not be opened.");
}

HRESULT MorvekOpenWebApiUrl(const std::wstring& command, const std::wstring& argument) {
    // Without an API address there is nothing to open; an empty target would open a folder window.
    const std::wstring url = MorvekGetWebApiUrl(command, argument);
    if (url.empty()) {
        MorvekLog(L"Web page of " + command + L" not opened: the product identity " + QovGetOemFileName() +
                  L" has no API address");
        return S_FALSE;
    }
    // No UI: a failure is told by the caller, not by a box of the shell's.
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = SEE_MASK_FLAG_NO_UI;
    info.lpVerb = L"open";
    info.lpFile = url.c_str();
    info.nShow = SW_SHOW;
    if (::ShellExecuteExW(&info)) return S_OK;
    // Read before anything else runs, because building and writing the log line may change the
    // thread's last error.
    const DWORD error = ::GetLastError();
    MorvekLog(L"Web page of " + command + L" not opened: the shell could not open " + url + L": " +
              QovGetSystemErrorText(error) + L" (" + std::to_wstring(error) + L")");
    // An error of 0 would turn into S_OK, and the caller would believe the page had opened.
    // ERROR_NO_ASSOCIATION stands in for it.
    return HRESULT_FROM_WIN32(error ? error : ERROR_NO_ASSOCIATION);
}

std::wstring MorvekGetWebApiUrl(const std::wstring& command, const std::wstring& argument) {
    return QovGetApiUrl(QovGetInnerProductName(), std::to_wstring(QovGetUILanguage()), MorvekGetControlsDllVersion(),
                        command, argument);
}

// The folder and file name are joined without a separator, so QovGetAppPath has to end in a
// backslash. MorvekGetMainProgramPath relies on the same.
std::wstring MorvekGetControlsDllVersion() { return QovGetFileVersion(QovGetAppPath() + L"MorvekControls.dll"); }

std::wstring MorvekGetDatedTitle(const CQovDateTime& date, const std::wstring& title) {
    return QovFormatMessage2(L"%1 %2", QovFormatLongDate(date), title);
}

std::wstring MorvekGetMainProgramFileName() { return QovGetInnerProductName() + L".exe"; }

std::wstring MorvekGetMainProgramPath() { return QovGetAppPath() + MorvekGetMainProgramFileName(); }

// The static is set on the first call, so a main program added or removed later goes unnoticed
// until this process restarts.
BOOL MorvekMainProgramExists() {
    static const BOOL exists = QovIsFileExists(MorvekGetMainProgramPath()) ? TRUE : FALSE;
    return exists;
}

// The default goes through the integer reader as 1 or 0. Any other non-zero number, such as 2 or
// -1, also reads as TRUE.
BOOL QovGetProductIniBool(const std::wstring& section, const std::wstring& key, BOOL def) {
    return QovGetProductIniInt(section, key, def ? 1 : 0) != 0;
}

ComPtr<IQovTodoItem> MorvekCreateTodoItemObject() {
    return QovCreateAppDllObject<IQovTodoItem>(L"MorvekCore.dll", CLSID_QovTodoItem);
}

ComPtr<IQovTodoItemCollection> MorvekCreateTodoItemCollectionObject() {
    return QovCreateAppDllObject<IQovTodoItemCollection>(L"MorvekCore.dll", CLSID_QovTodoItemCollection);
}

ComPtr<IMorvekControls> MorvekCreateControlsObject() {
    return QovCreateAppDllObject<IMorvekControls>(L"MorvekControls.dll", CLSID_MorvekControls);
}
