/*
 * Turns the named texts of a document and the section/key meta values of a database into typed
 * values and back. The typed document readers fetch through MorvekGetDocumentParam and settle the
 * caller's default before any conversion; the typed writers format their value and hand it to
 * MorvekSetDocumentParam. On the database side, GetMeta and GetMetaInt64 rest on ReadMeta, which
 * checks for an attached database and logs failures around MorvekReadMeta. The user getters at the
 * end are fixed keys over that same path.
 */
#include "kbclient/MorvekDocumentParams.h"

#include <cwchar>

#include "foundation/QovDecimalText.h"
#include "foundation/QovIdentity.h"
#include "foundation/QovLiteral.h"
#include "kbclient/MorvekCollections.h"
#include "kbclient/MorvekKbCall.h"

using namespace morvekkb;

namespace {

const wchar_t kRecentDocument[] = L"RecentDocument";
const wchar_t kServerInfo[] = L"SERVER_INFO";

}  // namespace

// ---- Document parameters ----

std::wstring MorvekGetDocumentParam(IQovDocument* document, const std::wstring& name) {
    // A null document skips the call and yields empty text. The HRESULT is not passed on, so
    // callers cannot tell a failed read from a missing value.
    CQovBstr value;
    if (document) document->GetParam(CQovBstr(name), value.Address());
    return value.Text();
}

BOOL MorvekSetDocumentParam(IQovDocument* document, const std::wstring& name, const std::wstring& value) {
    return document && SUCCEEDED(document->SetParam(CQovBstr(name), CQovBstr(value)));
}

int MorvekGetDocumentParamInt(IQovDocument* document, const std::wstring& name, int defaultValue) {
    const std::wstring value = MorvekGetDocumentParam(document, name);
    // A null document also arrives here as empty text, so the default covers it: with defaultValue
    // 5, no document gives 5, while a stored "0" gives 0.
    return value.empty() ? defaultValue : QovReadDecimalInt(value.c_str());
}

BOOL MorvekGetDocumentParamBool(IQovDocument* document, const std::wstring& name, BOOL defaultValue) {
    const std::wstring value = MorvekGetDocumentParam(document, name);
    if (value.empty()) return defaultValue;
    // Any nonzero number counts as true, so a stored "2" reads as TRUE although the writer below
    // stores only "1" or "0".
    return QovReadDecimalInt(value.c_str()) != 0 ? TRUE : FALSE;
}

COLORREF MorvekGetDocumentParamColor(IQovDocument* document, const std::wstring& name, COLORREF defaultValue) {
    const std::wstring value = MorvekGetDocumentParam(document, name);
    return value.empty() ? defaultValue : QovHexTextToColor(value);
}

CQovDateTime MorvekGetDocumentParamTime(IQovDocument* document, const std::wstring& name,
                                        const CQovDateTime& defaultValue) {
    const std::wstring value = MorvekGetDocumentParam(document, name);
    return value.empty() ? defaultValue : QovStringToDateTimeOrNow(value);
}

BOOL MorvekGetDocumentParamList(IQovDocument* document, const std::wstring& name, CQovParamList& list) {
    const std::wstring value = MorvekGetDocumentParam(document, name);
    // Tested before the list is touched, so on FALSE the caller's entries stay as they were.
    if (value.empty()) return FALSE;
    list.ParseText(value);
    return TRUE;
}

BOOL MorvekSetDocumentParamInt(IQovDocument* document, const std::wstring& name, int value) {
    return MorvekSetDocumentParam(document, name, std::to_wstring(value));
}

BOOL MorvekSetDocumentParamBool(IQovDocument* document, const std::wstring& name, BOOL value) {
    // Every nonzero BOOL is stored as "1", so -1 and 1 leave the same text behind.
    return MorvekSetDocumentParam(document, name, value ? L"1" : L"0");
}

BOOL MorvekSetDocumentParamColor(IQovDocument* document, const std::wstring& name, COLORREF value) {
    return MorvekSetDocumentParam(document, name, QovColorToHexText(value));
}

BOOL MorvekSetDocumentParamTime(IQovDocument* document, const std::wstring& name, const CQovDateTime& value) {
    return MorvekSetDocumentParam(document, name, QovDateTimeToString(value));
}

BOOL MorvekGetDocumentParams(IQovDocument* document, std::vector<ComPtr<IQovDocumentParam>>& params) {
    ComPtr<IDispatch> result;
    if (!document || FAILED(document->get_Params(&result))) {
        MorvekLog(L"Failed to get document parameters!");
        return FALSE;
    }
    return MorvekCollectionToVector(result.Get(), params);
}

std::wstring MorvekGetDocumentParamName(IQovDocumentParam* param) {
    return ReadText(param, &IQovDocumentParam::get_Name);
}

std::wstring MorvekGetDocumentParamValue(IQovDocumentParam* param) {
    return ReadText(param, &IQovDocumentParam::get_Value);
}

// Appends to records without clearing them, so a caller that reuses the vector must empty it
// first. The parameters are collected in full before the first record is added, so a FALSE return
// leaves records unchanged.
BOOL MorvekGetDocumentParamPairs(IQovDocument* document, std::vector<MorvekParamRecord>& records) {
    std::vector<ComPtr<IQovDocumentParam>> params;
    if (!MorvekGetDocumentParams(document, params)) {
        MorvekLog(L"Failed to get document params!");
        return FALSE;
    }
    for (const ComPtr<IQovDocumentParam>& param : params) {
        records.push_back({std::wstring(), MorvekGetDocumentParamName(param.Get()),
                           MorvekGetDocumentParamValue(param.Get())});
    }
    return TRUE;
}

BOOL MorvekIsRecentDocument(IQovDocument* document) {
    if (!document) return FALSE;
    // An exact text match, stricter than MorvekGetDocumentParamBool: "2" or "01" would not mark
    // the document as recent.
    return MorvekGetDocumentParam(document, kRecentDocument) == L"1" ? TRUE : FALSE;
}

BOOL MorvekSetRecentDocument(IQovDocument* document, BOOL recent) {
    if (!document) return FALSE;
    // The mark is taken off by writing empty text, which the readers treat like a missing value.
    MorvekSetDocumentParam(document, kRecentDocument, recent ? L"1" : L"");
    return TRUE;
}

// ---- Meta values ----

std::wstring CMorvekDatabase::GetMeta(const std::wstring& section, const std::wstring& key) {
    // The result of ReadMeta is dropped: a detached database, a failed read and an absent value
    // all come back as empty text. Callers that must tell these apart use ReadMeta.
    std::wstring value;
    ReadMeta(section, key, value);
    return value;
}

BOOL CMorvekDatabase::ReadMeta(const std::wstring& section, const std::wstring& key, std::wstring& value) {
    // Cleared before the attachment check, so no early return leaves a previous value in the
    // caller's string.
    value.clear();
    if (!IsAttached(m_database.Get())) return FALSE;
    if (MorvekReadMeta(m_database.Get(), section, key, value)) return TRUE;
    MorvekLog1(L"Failed to get meta value: %1", section + L"/" + key);
    return FALSE;
}

// Needs a non-null database, which ReadMeta makes sure of before calling. An absent value is a
// success: S_FALSE without text gives TRUE and an empty value, whereas S_FALSE with text gives
// FALSE. Nothing is logged here, so a direct caller reports failures itself.
BOOL MorvekReadMeta(IQovDatabase* database, const std::wstring& section, const std::wstring& key, std::wstring& value) {
    value.clear();
    CQovBstr text;
    const HRESULT hr = database->GetMeta(CQovBstr(section), CQovBstr(key), text.Address());
    // "Not there" is S_FALSE with nothing; anything else that is not S_OK is a value that did not read.
    if (FAILED(hr) || (hr != S_OK && !text.Text().empty())) return FALSE;
    value = text.Text();
    return TRUE;
}

BOOL CMorvekDatabase::SetMeta(const std::wstring& section, const std::wstring& key, const std::wstring& value) {
    if (!IsAttached(m_database.Get())) return FALSE;
    if (SUCCEEDED(m_database->SetMeta(CQovBstr(section), CQovBstr(key), CQovBstr(value)))) return TRUE;
    MorvekLog1(L"Failed to set meta value: %1", section + L"/" + key);
    return FALSE;
}

LONGLONG CMorvekDatabase::GetMetaInt64(const std::wstring& section, const std::wstring& key, LONGLONG defaultValue) {
    const std::wstring value = GetMeta(section, key);
    // The default stands in for empty text only. Text without leading digits, such as "abc",
    // converts to 0, "12abc" converts to 12, and a number outside the 64-bit range is held at the
    // nearest limit.
    return value.empty() ? defaultValue : _wcstoi64(value.c_str(), nullptr, 10);
}

BOOL CMorvekDatabase::SetMetaInt64(const std::wstring& section, const std::wstring& key, LONGLONG value) {
    return SetMeta(section, key, std::to_wstring(value));
}

std::wstring CMorvekDatabase::GetUserType() { return GetMeta(kServerInfo, L"user_type"); }

std::wstring CMorvekDatabase::GetUserDisplayName() { return GetMeta(kServerInfo, L"display_name"); }

std::wstring CMorvekDatabase::GetUserNickName() { return GetMeta(kServerInfo, L"ncik_name"); }

std::wstring CMorvekDatabase::GetUserLevelName() { return GetMeta(kServerInfo, L"user_level_name"); }

int CMorvekDatabase::GetUserPoints() { return QovReadDecimalInt(GetMeta(kServerInfo, L"user_points").c_str()); }

BOOL CMorvekDatabase::IsUseQovServer() {
    // Without the OEM ini the answer is fixed at TRUE and the database is not consulted, so this
    // works even when none is attached. With it, only a stored "1" means yes; a missing value
    // means no.
    if (!QovOemIniExists()) return TRUE;
    return GetMeta(L"Sync", L"UseQovServer") == L"1" ? TRUE : FALSE;
}

BOOL CMorvekDatabase::SetUseQovServer(BOOL use) {
    // Mirrors IsUseQovServer: without the OEM ini the setting is not read, so nothing is stored
    // and the call still reports success, even for FALSE.
    if (!QovOemIniExists()) return TRUE;
    return SetMeta(L"Sync", L"UseQovServer", use ? L"1" : L"0");
}
