#include "kbclient/MorvekDatabaseEx.h"

#include "foundation/QovComCreate.h"
#include "foundation/QovGlobal.h"
#include "foundation/QovMessage.h"

namespace {


// The engine's texts are its own: should one ever quote the password, it is masked before the text is
// logged or shown.
void MaskPassword(std::wstring& text, const std::wstring& password) {
    if (password.empty()) return;
    for (size_t at = text.find(password); at != std::wstring::npos; at = text.find(password, at + 3))
        text.replace(at, password.size(), L"***");
}

}  // namespace

ComPtr<IQovDatabase> MorvekCreateDatabaseObject() {
    return QovCreateAppDllObject<IQovDatabase>(L"MorvekCore.dll", CLSID_QovDatabase);
}

CMorvekDatabaseEx::CMorvekDatabaseEx() { m_database = MorvekCreateDatabaseObject(); }

CMorvekDatabaseEx::~CMorvekDatabaseEx() { m_database.Reset(); }

void CMorvekDatabaseEx::Attach(IQovDatabase* database) {
    // Taken before the old one goes, so that attaching the held object again cannot free it.
    ComPtr<IQovDatabase> incoming(database);
    m_database.Reset();
    m_database = std::move(incoming);
}

BOOL CMorvekDatabaseEx::OpenEx(const std::wstring& path, const std::wstring& password, LONG flags,
                               std::wstring& errorText) {
    if (!m_database) {
        MorvekLog(QovFormatMessage1(L"NULL Pointer, Failed to open database: %1", path));
        return FALSE;
    }
    CQovBstr error;
    const HRESULT hr = m_database->Open(CQovBstr(path), CQovBstr(password), flags, error.Address());
    if (SUCCEEDED(hr)) return TRUE;
    errorText = error.Text();
    MaskPassword(errorText, password);
    MorvekLog(errorText);
    MorvekLog(QovFormatMessage1(L"Failed to open database: %1", path));
    return FALSE;
}

BOOL CMorvekDatabaseEx::Open(const std::wstring& path, const std::wstring& password) {
    std::wstring errorText;
    if (OpenEx(path, password, 0, errorText)) return TRUE;
    QovMessageBox(errorText, MB_ICONINFORMATION, nullptr);
    if (!errorText.empty()) MorvekLog(errorText);
    return FALSE;
}

void CMorvekDatabaseEx::Close() {
    if (!m_database) {
        MorvekLog(L"NULL Pointer, Failed to close database");
        return;
    }
    m_database->Close();
}
