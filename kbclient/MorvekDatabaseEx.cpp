#include "kbclient/MorvekDatabaseEx.h"

#include "foundation/QovComCreate.h"
#include "foundation/QovFolderIdentity.h"
#include "foundation/QovGlobal.h"
#include "foundation/QovMessage.h"
#include "foundation/QovPath.h"
#include "foundation/QovRegistry.h"
#include "foundation/QovTranslate.h"
#include "kbclient/MorvekWindowRegistry.h"

namespace {

constexpr wchar_t kEngineDll[] = L"MorvekCore.dll";

// The engine's texts are its own: should one ever quote the password, it is masked before the text is
// logged or shown.
void MaskPassword(std::wstring& text, const std::wstring& password) {
    if (password.empty()) return;
    for (size_t at = text.find(password); at != std::wstring::npos; at = text.find(password, at + 3))
        text.replace(at, password.size(), L"***");
}

// Why there is no engine object. The loader's lines in the log say what failed; the user needs the
// file and where it was looked for (a broken unpack, a file quarantined by a virus scanner).
std::wstring NoEngineText() {
    const std::wstring dll = QovGetAppDllPath(kEngineDll);
    if (::GetFileAttributesW(dll.c_str()) == INVALID_FILE_ATTRIBUTES)
        return QovFormatMessage2(QovTranslate(L"The file %1, the knowledge-base engine, is missing from the program "
                                              L"folder %2. Unpack or install the program again, or restore the "
                                              L"file if a virus scanner has put it aside."),
                                 kEngineDll, QovGetAppPath());
    return QovFormatMessage1(QovTranslate(L"The knowledge-base engine %1 cannot be loaded. Unpack or install the "
                                          L"program again."),
                             dll);
}

// Per user: a value named by each folder's canonical spelling (by its normalised path before), written
// by the first open that worked.
std::wstring OpenedKey() { return QovGetRegKeyPath() + L"\\OpenedDatabases"; }

bool RememberedAs(const std::wstring& normalized) {
    return !QovGetRegString(HKEY_CURRENT_USER, OpenedKey().c_str(), normalized.c_str(), L"").empty();
}

bool OpenedBefore(const std::wstring& folder) {
    const QovFolderIdentity asked = QovGetFolderIdentity(folder);
    if (RememberedAs(asked.text) || RememberedAs(MorvekNormalizeDatabasePath(folder))) return true;
    QovStringArray known;
    QovEnumRegValues(HKEY_CURRENT_USER, OpenedKey().c_str(), known);
    for (const std::wstring& name : known)
        if (QovIsSameFolderIdentity(asked, QovGetFolderIdentity(name))) return true;
    return false;
}

}  // namespace

BOOL MorvekIsMissingKnownBase(const std::wstring& path, std::wstring& errorText) {
    const std::wstring folder = QovGetFullFolderPath(path);
    if (folder.empty() || ::GetFileAttributesW(folder.c_str()) != INVALID_FILE_ATTRIBUTES || !OpenedBefore(folder))
        return FALSE;
    errorText = QovFormatMessage1(QovTranslate(L"The folder %1 is not there, though it held a knowledge base that was "
                                               L"opened before: no new, empty knowledge base is made in its place.\n\n"
                                               L"Is its drive connected (a removable drive, a network share, a "
                                               L"cloud folder)? Connect it and start again. To begin a new, empty "
                                               L"knowledge base there instead, create the folder first."),
                                  folder);
    return TRUE;
}

void MorvekRememberOpenedBase(const std::wstring& path) {
    const std::wstring normalized = QovGetFolderKeyText(QovGetFullFolderPath(path));
    if (!RememberedAs(normalized)) QovWriteRegString(HKEY_CURRENT_USER, OpenedKey().c_str(), normalized.c_str(), L"1");
}

ComPtr<IQovDatabase> MorvekCreateDatabaseObject() {
    return QovCreateAppDllObject<IQovDatabase>(kEngineDll, CLSID_QovDatabase);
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
        errorText = NoEngineText();
        MorvekLog(errorText);
        MorvekLog(QovFormatMessage1(L"NULL Pointer, Failed to open database: %1", path));
        return FALSE;
    }
    if (MorvekIsMissingKnownBase(path, errorText)) {
        MorvekLog(errorText);
        return FALSE;
    }
    CQovBstr error;
    const HRESULT hr = m_database->Open(CQovBstr(path), CQovBstr(password), flags, error.Address());
    if (SUCCEEDED(hr)) {
        MorvekRememberOpenedBase(path);
        return TRUE;
    }
    errorText = error.Text();
    MaskPassword(errorText, password);
    // An engine that gives no reason still leaves the user a text to act on.
    if (errorText.empty())
        errorText = QovFormatMessage1(QovTranslate(L"The knowledge-base engine gave no reason (error %1)."),
                                      QovIntToHexText(static_cast<int>(hr), true));
    MorvekLog(errorText);
    MorvekLog(QovFormatMessage1(L"Failed to open database: %1", path));
    return FALSE;
}

BOOL CMorvekDatabaseEx::Open(const std::wstring& path, const std::wstring& password) {
    std::wstring errorText;
    if (OpenEx(path, password, 0, errorText)) return TRUE;
    // Named, since the reason alone (a write lock waited for, a wrong password) does not say which.
    QovMessageBox(QovFormatMessage2(QovTranslate(L"The knowledge base %1 cannot be opened.\n\n%2"), path, errorText),
                  MB_ICONINFORMATION, nullptr);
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
