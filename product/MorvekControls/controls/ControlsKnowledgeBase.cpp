/*
 * Creates the engine object from the DLL in this library's own folder, opens a knowledge base
 * through it, and broadcasts document changes.
 */
#include "product/MorvekControls/controls/ControlsKnowledgeBase.h"

#include "foundation/QovComCreate.h"
#include "kbclient/MorvekMailbox.h"
#include "product/MorvekControls/controls/ControlsModule.h"

HRESULT ControlsOpenDatabase(const std::wstring& path, const wchar_t* what, ComPtr<IQovDatabase>& database) {
    HRESULT hr = QovDllCreateInstance(MorvekControlsFolder() + L"MorvekCore.dll", CLSID_QovDatabase,
                                      database.ReleaseAndGetAddressOf());
    if (FAILED(hr) || !database) {
        MorvekLog(std::wstring(L"Failed to create the database object for ") + what);
        // A success code without an object becomes E_FAIL, so the caller never takes a null
        // pointer for success.
        return FAILED(hr) ? hr : E_FAIL;
    }
    CQovBstr error;
    hr = database->Open(CQovBstr(path), CQovBstr(L""), 0, error.Address());
    // The database pointer stays set even when Open fails, so callers must go by the result and
    // not by the pointer.
    if (FAILED(hr)) MorvekLog(L"Failed to open database: " + path + L" " + error.Text());
    return hr;
}

void ControlsNotifyDocumentChanged(const std::wstring& guid) {
    CMorvekObjectMessage message(MorvekGetObjectMessageName(MORVEK_OBJECT_DOCUMENT));
    message.SendObjectEvent(MORVEK_OBJECT_DOCUMENT, MORVEK_OBJECT_EVENT_MODIFIED, guid);
}
