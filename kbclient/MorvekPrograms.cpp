#include "kbclient/MorvekPrograms.h"

#include <shellapi.h>

#include "foundation/QovComCreate.h"
#include "foundation/QovIdentity.h"
#include "foundation/QovMessage.h"
#include "foundation/QovPath.h"
#include "foundation/QovProductIni.h"
#include "foundation/QovShell.h"
#include "foundation/QovTranslate.h"
#include "foundation/QovWebApi.h"

void QovShowHelp(const std::wstring& topic) { MorvekOpenWebApiUrl(L"help", topic); }

void MorvekOpenWebApiUrl(const std::wstring& command, const std::wstring& argument) {
    // Without an API address there is nothing to open; an empty target would open a folder window.
    const std::wstring url = MorvekGetWebApiUrl(command, argument);
    if (url.empty()) return;
    ::ShellExecuteW(nullptr, L"open", url.c_str(), nullptr, nullptr, SW_SHOW);
}

std::wstring MorvekGetWebApiUrl(const std::wstring& command, const std::wstring& argument) {
    return QovGetApiUrl(QovGetInnerProductName(), std::to_wstring(QovGetUILanguage()), MorvekGetControlsDllVersion(),
                        command, argument);
}

std::wstring MorvekGetControlsDllVersion() { return QovGetFileVersion(QovGetAppPath() + L"MorvekControls.dll"); }

std::wstring MorvekGetDatedTitle(const CQovDateTime& date, const std::wstring& title) {
    return QovFormatMessage2(L"%1 %2", QovFormatLongDate(date), title);
}

std::wstring MorvekGetMainProgramFileName() { return QovGetInnerProductName() + L".exe"; }

std::wstring MorvekGetMainProgramPath() { return QovGetAppPath() + MorvekGetMainProgramFileName(); }

BOOL MorvekMainProgramExists() {
    static const BOOL exists = QovIsFileExists(MorvekGetMainProgramPath()) ? TRUE : FALSE;
    return exists;
}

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
