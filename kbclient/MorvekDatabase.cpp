/*
 * Wraps the engine's database object so that callers get plain values instead of HRESULTs and
 * BSTRs. Attach supplies the object that the methods here share through m_database, so it has to
 * come before any useful call. Most methods test the holder, make one engine call with converted
 * arguments, and pass the HRESULT to a small helper that logs a failure. Each method then picks
 * its own failure answer: FALSE, empty text, a null pointer, -1, or TRUE for the read-only query.
 */
#include "kbclient/MorvekDatabase.h"

#include "foundation/QovDispatch.h"
#include "kbclient/MorvekKbCall.h"
#include "winlayer/strings.h"

using namespace morvekkb;

namespace {

// A text property of the database: empty, with the guard line or the failure line, when it cannot
// be read, so a failed read never passes for an empty value.
std::wstring ReadDatabaseText(IQovDatabase* database, HRESULT (STDMETHODCALLTYPE IQovDatabase::*get)(BSTR*),
                              const wchar_t* failLine) {
    // The guard has to precede the call below, which goes through the pointer.
    if (!IsAttached(database)) return std::wstring();
    CQovBstr text;
    // The getter arrives as a member pointer, so the path, GUID, user id and user name share this
    // one body and differ only in getter and log text.
    if (FAILED((database->*get)(text.Address()))) {
        MorvekLog(failLine);
        return std::wstring();
    }
    return text.Text();
}

// TRUE when the engine call succeeded; else the line (with the argument) and FALSE.
BOOL Checked(HRESULT hr, const wchar_t* failLine) {
    if (SUCCEEDED(hr)) return TRUE;
    MorvekLog(failLine);
    return FALSE;
}

// For lines with a %1 in them. Callers pass a GUID, name, section or version that identifies the
// failed operation.
BOOL Checked(HRESULT hr, const wchar_t* failLine, const std::wstring& arg) {
    if (SUCCEEDED(hr)) return TRUE;
    MorvekLog1(failLine, arg);
    return FALSE;
}

}  // namespace

// The smart pointer takes its own reference, so the caller may release its pointer afterwards.
void CMorvekDatabase::Attach(IQovDatabase* database) { m_database = database; }

// The caller gets a counted pointer, which keeps the engine object alive even after the holder is
// given another one.
ComPtr<IQovDatabase> CMorvekDatabase::GetDatabase() { return m_database; }

std::wstring CMorvekDatabase::GetDatabasePath() {
    return ReadDatabaseText(m_database.Get(), &IQovDatabase::get_DatabasePath, L"Failed to get database path");
}

ComPtr<IDispatch> CMorvekDatabase::GetObjects(const std::wstring& kind) {
    ComPtr<IDispatch> objects;
    // An empty holder is turned into a failure code instead of going through the guard, so both
    // cases end in the one line that names the kind.
    HRESULT hr = m_database ? m_database->GetObjects(CQovBstr(kind), &objects) : E_UNEXPECTED;
    if (FAILED(hr)) {
        MorvekLog1(L"Failed to get objects: %1", kind);
        // Drops whatever a failed call may have left in the pointer, so a failure is always
        // returned as null.
        objects.Reset();
    }
    return objects;
}

ComPtr<IDispatch> CMorvekDatabase::GetObjectsSince(const std::wstring& kind, const CQovDateTime& since) {
    ComPtr<IDispatch> objects;
    // The engine takes the date before the kind, the reverse of this method's own parameters.
    HRESULT hr = m_database ? m_database->GetObjectsSince(since, CQovBstr(kind), &objects) : E_UNEXPECTED;
    if (FAILED(hr)) {
        MorvekLog1(L"Failed to get objects: %1", kind);
        objects.Reset();
    }
    return objects;
}

HRESULT CMorvekDatabase::BeginUpdate() {
    if (!IsAttached(m_database.Get())) return E_UNEXPECTED;
    const HRESULT hr = m_database->BeginUpdate();
    // Used only for its log line. The engine's code is returned unchanged, so a caller can tell
    // different failures and success codes apart.
    Checked(hr, L"Failed to begin update");
    return hr;
}

HRESULT CMorvekDatabase::EndUpdate() {
    if (!IsAttached(m_database.Get())) return E_UNEXPECTED;
    // No count of open updates is kept here; matching each successful BeginUpdate with this call
    // is up to the caller.
    const HRESULT hr = m_database->EndUpdate();
    Checked(hr, L"Failed to end update");
    return hr;
}

BOOL CMorvekDatabase::IsOpened() {
    if (!IsAttached(m_database.Get())) return FALSE;
    VARIANT_BOOL opened = VARIANT_FALSE;
    // FALSE stands for both a closed base and a failed query; only the log line separates them.
    if (!Checked(m_database->get_IsOpened(&opened), L"Failed to get whether the knowledge base is open"))
        return FALSE;
    // VARIANT_TRUE is -1 and TRUE is 1, so the value is converted to keep comparisons with TRUE
    // working.
    return opened ? TRUE : FALSE;
}

BOOL CMorvekDatabase::Flush() {
    if (!IsAttached(m_database.Get())) return FALSE;
    return Checked(m_database->Flush(), L"Failed to flush knowledge base");
}

BOOL CMorvekDatabase::DeleteObject(const std::wstring& guid) {
    if (!IsAttached(m_database.Get())) return FALSE;
    return Checked(m_database->DeleteObject(CQovBstr(guid)), L"Failed to delete object: %1", guid);
}

std::wstring CMorvekDatabase::GetObjectType(const std::wstring& guid) {
    if (!IsAttached(m_database.Get())) return std::wstring();
    CQovBstr kind;
    // The GUID is input and kind receives the text; an empty result with no log line means that
    // the engine itself gave an empty type.
    if (!Checked(m_database->GetObjectType(CQovBstr(guid), kind.Address()), L"Failed to get object type: %1", guid))
        return std::wstring();
    return kind.Text();
}

BOOL CMorvekDatabase::SetInfo(const std::wstring& name, const std::wstring& value) {
    if (!IsAttached(m_database.Get())) return FALSE;
    // The line names the entry but not the value that was to be stored.
    return Checked(m_database->SetInfo(CQovBstr(name), CQovBstr(value)), L"Failed to set knowledge base info: %1", name);
}

LONG CMorvekDatabase::GetDocumentCount() {
    // -1 keeps failure apart from a base that holds no documents, which answers 0. Callers must
    // test for it before using the number in arithmetic.
    if (!IsAttached(m_database.Get())) return -1;
    LONG count = 0;
    if (!Checked(m_database->get_DocumentCount(&count), L"Failed to get document count")) return -1;
    return count;
}

BOOL CMorvekDatabase::SetFormatVersion(LONG version) {
    if (!IsAttached(m_database.Get())) return FALSE;
    return Checked(m_database->SetFormatVersion(version), L"Failed to set format version: %1",
                   std::to_wstring(version));
}

std::wstring CMorvekDatabase::GetDatabaseGUID() {
    return ReadDatabaseText(m_database.Get(), &IQovDatabase::get_DatabaseGUID, L"Failed to get knowledge base GUID");
}

LONG CMorvekDatabase::GetReopenCount() {
    if (!IsAttached(m_database.Get())) return -1;
    LONG count = 0;
    // As with the document count, 0 is a real answer and -1 is the failure.
    return Checked(m_database->get_ReopenCount(&count), L"Failed to get how often the knowledge base was opened again")
               ? count
               : -1;
}

BOOL CMorvekDatabase::ClearMetaSection(const std::wstring& section) {
    if (!IsAttached(m_database.Get())) return FALSE;
    return Checked(m_database->ClearMetaSection(CQovBstr(section)), L"Failed to clear meta section: %1", section);
}

std::wstring CMorvekDatabase::GetKbUserId() {
    return ReadDatabaseText(m_database.Get(), &IQovDatabase::get_UserId, L"Failed to get knowledge base user id");
}

std::wstring CMorvekDatabase::GetKbUserName() {
    return ReadDatabaseText(m_database.Get(), &IQovDatabase::get_UserName, L"Failed to get knowledge base user name");
}

BOOL CMorvekDatabase::SetUserInfo(const std::wstring& userId, const std::wstring& userName,
                                  const std::wstring& displayName, const std::wstring& server, LONG userType,
                                  LONG userLevel, LONG userPoints) {
    if (!IsAttached(m_database.Get())) return FALSE;
    // Four texts and three numbers go to the engine in one call. Neighbours share a type, so a
    // swapped pair would still compile; keep the order in step with the engine's.
    return Checked(m_database->SetUserInfo(CQovBstr(userId), CQovBstr(userName), CQovBstr(displayName),
                                           CQovBstr(server), userType, userLevel, userPoints),
                   L"Failed to set user info: %1", userId);
}

BOOL CMorvekDatabase::GetServerInfo(std::wstring& serverURL, std::wstring& kbGUID, std::wstring& kbName,
                                    std::wstring& kbType) {
    if (!IsAttached(m_database.Get())) return FALSE;
    // Local holders receive the reads, which stop at the first failure.
    CQovBstr url, guid, name, type;
    // All four or none: a type that cannot be read is not handed out as an empty one.
    if (FAILED(m_database->get_ServerURL(url.Address())) || FAILED(m_database->get_KbGUID(guid.Address())) ||
        FAILED(m_database->get_KbName(name.Address())) || FAILED(m_database->get_KbType(type.Address()))) {
        MorvekLog(L"Failed to get server info");
        return FALSE;
    }
    // The caller's texts are first touched here, after all four reads succeeded, so on FALSE they
    // keep their earlier contents.
    serverURL = url.Text();
    kbGUID = guid.Text();
    kbName = name.Text();
    kbType = type.Text();
    return TRUE;
}

BOOL CMorvekDatabase::GetDocumentTypes(QovStringArray& types) {
    if (!IsAttached(m_database.Get())) return FALSE;
    CQovVariant list;
    // The conversion runs only after a successful call, and a failure of either step gives the
    // same line and result.
    if (FAILED(m_database->GetDocumentTypes(list.Get())) || !QovVariantToStringArray(*list.Get(), types)) {
        MorvekLog(L"Failed to get document types");
        return FALSE;
    }
    return TRUE;
}

BOOL CMorvekDatabase::GetDocumentTypes(std::set<std::wstring>& types) {
    QovStringArray list;
    // The argument's type selects the array overload, which does the engine call and the logging.
    const BOOL ok = GetDocumentTypes(list);
    // Runs whatever the result was, adding any types the list holds. Lower-casing merges "Note"
    // and "note" into one entry, so lookups in the set must use lower-case text.
    for (const std::wstring& type : list) types.insert(wstr::Lower(type));
    return ok;
}

BOOL CMorvekDatabase::IsReadOnly() {
    // A base that cannot say it is writable is taken as read-only: nothing is written on a guess.
    if (!IsAttached(m_database.Get())) return TRUE;
    // This initial value never becomes an answer by itself: a failed query returns TRUE below.
    // FALSE needs a successful read that reports the base as writable.
    VARIANT_BOOL readOnly = VARIANT_FALSE;
    if (!Checked(m_database->get_IsReadOnly(&readOnly), L"Failed to get whether the knowledge base is read-only"))
        return TRUE;
    return readOnly ? TRUE : FALSE;
}
