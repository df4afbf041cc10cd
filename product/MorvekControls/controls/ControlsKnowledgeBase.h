// The knowledge base as the library's windows and entries reach it: opened by path, without a
// password, through the engine beside this library, and told to other programs when a document
// changed.
#pragma once

#include <windows.h>

#include <string>

#include "contracts/MorvekCoreInterfaces.h"
#include "winlayer/com.h"

// Objects handed out keep the database object alive after the caller's pointer is released. what
// names the caller in the failure lines.
HRESULT ControlsOpenDatabase(const std::wstring& path, const wchar_t* what, ComPtr<IQovDatabase>& database);
// The mailbox's object message "document modified" to every listening window.
void ControlsNotifyDocumentChanged(const std::wstring& guid);
