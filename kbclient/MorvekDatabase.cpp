#include "kbclient/MorvekDatabase.h"

#include "foundation/QovDispatch.h"
#include "kbclient/MorvekKbCall.h"
#include "winlayer/strings.h"

using namespace morvekkb;

void CMorvekDatabase::Attach(IQovDatabase* database) { m_database = database; }

ComPtr<IQovDatabase> CMorvekDatabase::GetDatabase() { return m_database; }

std::wstring CMorvekDatabase::GetDatabasePath() {
    return ReadText(m_database.Get(), &IQovDatabase::get_DatabasePath);
}

ComPtr<IDispatch> CMorvekDatabase::GetObjects(const std::wstring& kind) {
    ComPtr<IDispatch> objects;
    HRESULT hr = m_database ? m_database->GetObjects(CQovBstr(kind), &objects) : E_UNEXPECTED;
    if (FAILED(hr)) {
        MorvekLog1(L"Failed to get objects: %1", kind);
        objects.Reset();
    }
    return objects;
}

ComPtr<IDispatch> CMorvekDatabase::GetObjectsSince(const std::wstring& kind, const CQovDateTime& since) {
    ComPtr<IDispatch> objects;
    HRESULT hr = m_database ? m_database->GetObjectsSince(since, CQovBstr(kind), &objects) : E_UNEXPECTED;
    if (FAILED(hr)) {
        MorvekLog1(L"Failed to get objects: %1", kind);
        objects.Reset();
    }
    return objects;
}

HRESULT CMorvekDatabase::BeginUpdate() { return m_database ? m_database->BeginUpdate() : S_FALSE; }

HRESULT CMorvekDatabase::EndUpdate() { return m_database ? m_database->EndUpdate() : S_FALSE; }

BOOL CMorvekDatabase::IsOpened() {
    if (!IsAttached(m_database.Get())) return FALSE;
    VARIANT_BOOL opened = VARIANT_FALSE;
    m_database->get_IsOpened(&opened);
    return opened ? TRUE : FALSE;
}

BOOL CMorvekDatabase::Flush() {
    if (!IsAttached(m_database.Get())) return FALSE;
    return SUCCEEDED(m_database->Flush());
}

BOOL CMorvekDatabase::DeleteObject(const std::wstring& guid) {
    if (!IsAttached(m_database.Get())) return FALSE;
    return SUCCEEDED(m_database->DeleteObject(CQovBstr(guid)));
}

std::wstring CMorvekDatabase::GetObjectType(const std::wstring& guid) {
    CQovBstr kind;
    if (m_database) m_database->GetObjectType(CQovBstr(guid), kind.Address());
    return kind.Text();
}

BOOL CMorvekDatabase::SetInfo(const std::wstring& name, const std::wstring& value) {
    return m_database && SUCCEEDED(m_database->SetInfo(CQovBstr(name), CQovBstr(value)));
}

LONG CMorvekDatabase::GetDocumentCount() {
    LONG count = 0;
    if (m_database) m_database->get_DocumentCount(&count);
    return count;
}

BOOL CMorvekDatabase::SetFormatVersion(LONG version) {
    return m_database && SUCCEEDED(m_database->SetFormatVersion(version));
}

std::wstring CMorvekDatabase::GetDatabaseGUID() {
    return ReadText(m_database.Get(), &IQovDatabase::get_DatabaseGUID);
}

BOOL CMorvekDatabase::ClearMetaSection(const std::wstring& section) {
    return m_database && SUCCEEDED(m_database->ClearMetaSection(CQovBstr(section)));
}

std::wstring CMorvekDatabase::GetKbUserId() { return ReadText(m_database.Get(), &IQovDatabase::get_UserId); }

std::wstring CMorvekDatabase::GetKbUserName() { return ReadText(m_database.Get(), &IQovDatabase::get_UserName); }

BOOL CMorvekDatabase::SetUserInfo(const std::wstring& userId, const std::wstring& userName,
                                  const std::wstring& displayName, const std::wstring& server, LONG userType,
                                  LONG userLevel, LONG userPoints) {
    if (!m_database) return FALSE;
    return SUCCEEDED(m_database->SetUserInfo(CQovBstr(userId), CQovBstr(userName), CQovBstr(displayName),
                                             CQovBstr(server), userType, userLevel, userPoints));
}

BOOL CMorvekDatabase::GetServerInfo(std::wstring& serverURL, std::wstring& kbGUID, std::wstring& kbName,
                                    std::wstring& kbType) {
    if (!m_database) return FALSE;
    CQovBstr url, guid, name, type;
    HRESULT hrUrl = m_database->get_ServerURL(url.Address());
    HRESULT hrGuid = m_database->get_KbGUID(guid.Address());
    HRESULT hrName = m_database->get_KbName(name.Address());
    m_database->get_KbType(type.Address());  // optional: its result does not count
    serverURL = url.Text();
    kbGUID = guid.Text();
    kbName = name.Text();
    kbType = type.Text();
    return SUCCEEDED(hrUrl) && SUCCEEDED(hrGuid) && SUCCEEDED(hrName);
}

BOOL CMorvekDatabase::GetDocumentTypes(QovStringArray& types) {
    if (!m_database) return FALSE;
    CQovVariant list;
    if (FAILED(m_database->GetDocumentTypes(list.Get()))) return FALSE;
    return QovVariantToStringArray(*list.Get(), types) ? TRUE : FALSE;
}

BOOL CMorvekDatabase::GetDocumentTypes(std::set<std::wstring>& types) {
    QovStringArray list;
    GetDocumentTypes(list);
    for (const std::wstring& type : list) types.insert(wstr::Lower(type));
    return TRUE;
}

BOOL CMorvekDatabase::IsReadOnly() {
    VARIANT_BOOL readOnly = VARIANT_FALSE;
    if (m_database) m_database->get_IsReadOnly(&readOnly);
    return readOnly ? TRUE : FALSE;
}
