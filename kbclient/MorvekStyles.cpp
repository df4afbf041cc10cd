/*
 * Lists, finds and creates styles and fetches the documents that carry one, all through COM calls
 * on the database or the style. Calls that hand back a bare IDispatch have it converted to a typed
 * interface before it reaches the caller, except in the overload that asks for the IDispatch. Name
 * lookups are built on the full style list, while GUID lookups ask the database directly.
 */
#include "kbclient/MorvekStyles.h"

#include "kbclient/MorvekCollections.h"
#include "kbclient/MorvekKbCall.h"

using namespace morvekkb;

namespace {

const wchar_t kStyleDocumentsFailed[] = L"Failed to get documents by Style!";

}  // namespace

// ---- Members of CMorvekDatabase ----

BOOL CMorvekDatabase::GetAllStyles(std::vector<ComPtr<IQovStyle>>& styles) {
    if (!IsAttached(m_database.Get())) return FALSE;
    return ReadList(m_database.Get(), &IQovDatabase::get_AllStyles, L"Failed to get styles!", styles);
}

// Names are added behind whatever the array already holds. The result reports only whether the
// listing worked; names of styles that were collected are added either way.
BOOL CMorvekDatabase::GetAllStyleNames(QovStringArray& names) {
    std::vector<ComPtr<IQovStyle>> styles;
    const BOOL listed = GetAllStyles(styles);
    for (const ComPtr<IQovStyle>& style : styles) names.push_back(MorvekGetObjectName(style.Get()));
    return listed;
}

// Reads the whole list and compares names exactly, case included; with duplicates the first one
// wins. Null means either no match or a list that could not be read.
ComPtr<IQovStyle> CMorvekDatabase::GetStyleByName(const std::wstring& name) {
    std::vector<ComPtr<IQovStyle>> styles;
    GetAllStyles(styles);
    for (const ComPtr<IQovStyle>& style : styles)
        if (MorvekGetObjectName(style.Get()) == name) return style;
    return nullptr;
}

BOOL CMorvekDatabase::CreateStyle(const std::wstring& name, const std::wstring& second, LONG a, LONG b, BOOL flag,
                                  LONG c, ComPtr<IQovStyle>& style) {
    ComPtr<IDispatch> created;
    // A missing database becomes E_UNEXPECTED, so this case and a failed call both go through
    // TakeNewObject.
    HRESULT hr = m_database ? m_database->CreateStyle(CQovBstr(name), CQovBstr(second), a, b, ToVB(flag), c, &created)
                            : E_UNEXPECTED;
    return TakeNewObject(hr, created, L"Failed to create Style: %1", L"Failed to query IQovStyle: %1", name, style);
}

ComPtr<IQovStyle> CMorvekDatabase::GetStyleByGUID(const std::wstring& guid) {
    ComPtr<IDispatch> style;
    // A failed lookup returns null without a log entry here, unlike the folder query below.
    if (!m_database || FAILED(m_database->GetStyleByGUID(CQovBstr(guid), &style))) return nullptr;
    return QueryAs<IQovStyle>(style.Get());
}

BOOL CMorvekDatabase::GetDocumentsByStyleInFolder(IDispatch* folder, IDispatch* style,
                                                  ComPtr<IQovDocumentCollection>& documents) {
    // Cleared first, so an early return cannot leave the caller with documents from a previous
    // query.
    documents.Reset();
    if (!style) {
        MorvekLog(L"NULL Pointer: CMorvekDatabase::GetDocumentsByStyleInFolder");
        return FALSE;
    }
    ComPtr<IDispatch> result;
    // A call that succeeds but hands back no object counts as a failure too. The folder is passed
    // on unchecked; only the style is tested for null.
    if (!m_database || FAILED(m_database->GetDocumentsByStyleInFolder(folder, style, &result)) || !result) {
        MorvekLog(L"Failed to get documents from style!");
        return FALSE;
    }
    documents = QueryAs<IQovDocumentCollection>(result.Get());
    return documents ? TRUE : FALSE;
}

// ---- Styles ----

std::wstring MorvekGetObjectName(IQovStyle* style) { return ReadText(style, &IQovStyle::get_Name); }

BOOL MorvekGetStyleDocuments(IQovStyle* style, ComPtr<IDispatch>& documents) {
    return ReadObject(style, &IQovStyle::get_Documents, kStyleDocumentsFailed, documents);
}

BOOL MorvekGetStyleDocuments(IQovStyle* style, std::vector<ComPtr<IQovDocument>>& documents) {
    ComPtr<IDispatch> result;
    // The type of result selects the IDispatch overload, so this is not recursion. If that read
    // fails, the caller's vector is not touched.
    return MorvekGetStyleDocuments(style, result) && MorvekCollectionToVector(result.Get(), documents);
}

BOOL MorvekGetStyleDocuments(IQovStyle* style, ComPtr<IQovDocumentCollection>& documents) {
    ComPtr<IDispatch> result;
    return AsDocumentCollection(MorvekGetStyleDocuments(style, result), result, documents);
}
