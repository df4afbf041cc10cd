/*
 * Reads tags, tag groups and the links between tags and documents through COM calls, and creates
 * new tags. List functions first collect tag objects; the name, text and GUID variants then run a
 * reader over that list through TagTexts. Creation at the top level and under a group meets in
 * TakeNewTag. Document queries check their input, ask the database and log a shared message on
 * failure.
 */
#include "kbclient/MorvekTags.h"

#include "kbclient/MorvekCollections.h"
#include "kbclient/MorvekKbCall.h"

using namespace morvekkb;

namespace {

// Used for the top-level groups and for the children of one group, so the log text alone does not
// tell which read failed.
const wchar_t kTagGroupsFailed[] = L"Failed to get taggroups!";
const wchar_t kByTagsFailed[] = L"Failed to get documents from tags!";
// The tag name that was asked for is handed over together with this text, to fill %1.
const wchar_t kGetTagFailed[] = L"Failed to get tag: %1";
const wchar_t kTagDocumentsFailed[] = L"Failed to get documents by Tag!";

// Appends one text per tag in list order, keeping duplicates and empty texts. The listing result
// is passed through unchanged, so tags collected before a failure still add their texts while the
// caller gets FALSE.
template <class TReader>
BOOL TagTexts(BOOL listed, const std::vector<ComPtr<IQovTag>>& tags, TReader read, QovStringArray& texts) {
    for (const ComPtr<IQovTag>& tag : tags) texts.push_back(read(tag.Get()));
    return listed;
}

BOOL TakeNewTag(HRESULT hr, const ComPtr<IDispatch>& created, const std::wstring& name, ComPtr<IQovTag>& tag) {
    return TakeNewObject(hr, created, L"Failed to create tag: %1", L"Failed to query IQovTag: %1", name, tag);
}

}  // namespace

// ---- Members of CMorvekDatabase ----

BOOL CMorvekDatabase::GetTagGroups(std::vector<ComPtr<IQovTag>>& tags) {
    // A database that is not attached ends here with FALSE, before any read is tried and with the
    // caller's vector unchanged.
    if (!IsAttached(m_database.Get())) return FALSE;
    return ReadList(m_database.Get(), &IQovDatabase::get_TagGroups, kTagGroupsFailed, tags);
}

BOOL CMorvekDatabase::GetAllTags(std::vector<ComPtr<IQovTag>>& tags) {
    if (!IsAttached(m_database.Get())) return FALSE;
    return ReadList(m_database.Get(), &IQovDatabase::get_AllTags, L"Failed to get tags!", tags);
}

BOOL CMorvekDatabase::GetTagGroupNames(QovStringArray& names) {
    std::vector<ComPtr<IQovTag>> tags;
    // The list is read in its own statement so that it is filled before TagTexts walks it.
    const BOOL listed = GetTagGroups(tags);
    return TagTexts(listed, tags, &MorvekGetTagName, names);
}

BOOL CMorvekDatabase::GetAllTagNames(QovStringArray& names) {
    std::vector<ComPtr<IQovTag>> tags;
    const BOOL listed = GetAllTags(tags);
    return TagTexts(listed, tags, &MorvekGetTagName, names);
}

// Differs from GetAllTagNames only in the reader: it takes the text property of each tag instead
// of its name.
BOOL CMorvekDatabase::GetAllTagTexts(QovStringArray& texts) {
    std::vector<ComPtr<IQovTag>> tags;
    const BOOL listed = GetAllTags(tags);
    return TagTexts(listed, tags, &MorvekGetTagText, texts);
}

BOOL CMorvekDatabase::CreateTag(const std::wstring& name, const std::wstring& second, ComPtr<IQovTag>& tag) {
    ComPtr<IDispatch> created;
    // Without a database the call is replaced by E_UNEXPECTED, so TakeNewTag handles both kinds of
    // failure and the caller needs just one check.
    HRESULT hr = m_database ? m_database->CreateTag(CQovBstr(name), CQovBstr(second), &created) : E_UNEXPECTED;
    return TakeNewTag(hr, created, name, tag);
}

ComPtr<IQovTag> CMorvekDatabase::GetTagByName(const std::wstring& name, BOOL create) {
    ComPtr<IDispatch> tag;
    // Automation's true is -1 while the Windows TRUE is 1, so the flag is converted before it
    // crosses the COM boundary.
    HRESULT hr = m_database ? m_database->GetTagByName(CQovBstr(name), ToVB(create), &tag) : E_UNEXPECTED;
    return TakeObject<IQovTag>(hr, tag, kGetTagFailed, name);
}

// The same lookup with one more text handed to the database; failures share the message of
// GetTagByName.
ComPtr<IQovTag> CMorvekDatabase::GetTagByNameEx(const std::wstring& name, BOOL create, const std::wstring& second) {
    ComPtr<IDispatch> tag;
    HRESULT hr = m_database ? m_database->GetTagByNameEx(CQovBstr(name), ToVB(create), CQovBstr(second), &tag)
                            : E_UNEXPECTED;
    return TakeObject<IQovTag>(hr, tag, kGetTagFailed, name);
}

ComPtr<IQovTag> CMorvekDatabase::GetTagByGUID(const std::wstring& guid) {
    ComPtr<IDispatch> tag;
    // A missing database and a failed call both give null, with no log entry here.
    if (!m_database || FAILED(m_database->GetTagByGUID(CQovBstr(guid), &tag))) return nullptr;
    return QueryAs<IQovTag>(tag.Get());
}

// The caller supplies a ready collection object and gets the result as a bare IDispatch. A call
// that succeeds without handing back an object still answers TRUE, so check the pointer before
// using it.
BOOL CMorvekDatabase::GetDocumentsByTags(IDispatch* tags, ComPtr<IDispatch>& documents) {
    documents.Reset();
    if (!tags) {
        MorvekLog(L"NULL Pointer: CMorvekDatabase::GetDocumentsByTags");
        return FALSE;
    }
    if (!m_database || FAILED(m_database->GetDocumentsByTags(tags, &documents))) {
        MorvekLog(kByTagsFailed);
        // The call writes straight into the caller's pointer, so it is cleared again in case a
        // failing call left something there.
        documents.Reset();
        return FALSE;
    }
    return TRUE;
}

// Takes a plain vector, which first has to be packed into a COM tag collection because the
// database accepts only an object. If the packing fails, the database is not asked at all.
BOOL CMorvekDatabase::GetDocumentsByTagsInFolder(IDispatch* folder, const std::vector<ComPtr<IQovTag>>& tags,
                                                 ComPtr<IQovDocumentCollection>& documents) {
    documents.Reset();
    ComPtr<IQovTagCollection> collection;
    if (!MorvekVectorToCollection(tags, CLSID_QovTagCollection, collection, L"MorvekCore.dll")) return FALSE;
    // Catches a conversion that reports success but leaves no collection, so that null is not
    // passed on as the tag filter.
    if (!collection) {
        MorvekLog(L"NULL Pointer: CMorvekDatabase::GetDocumentsByTagsInFolder");
        return FALSE;
    }
    ComPtr<IDispatch> result;
    // Here a missing result object is a failure, unlike in GetDocumentsByTags, because a typed
    // collection has to be made from it.
    if (!m_database || FAILED(m_database->GetDocumentsByTagsInFolder(folder, collection.Get(), &result)) ||
        !result) {
        MorvekLog(kByTagsFailed);
        return FALSE;
    }
    documents = QueryAs<IQovDocumentCollection>(result.Get());
    // FALSE at this point means the object does not offer the document collection interface; the
    // query itself worked.
    return documents ? TRUE : FALSE;
}

// Follows the same steps as GetDocumentsByTags, with one tag group in place of a collection and
// the same failure message.
BOOL CMorvekDatabase::GetDocumentsByTagGroup(IDispatch* tagGroup, ComPtr<IDispatch>& documents) {
    documents.Reset();
    if (!tagGroup) {
        MorvekLog(L"NULL Pointer: CMorvekDatabase::GetDocumentsByTagGroup");
        return FALSE;
    }
    if (!m_database || FAILED(m_database->GetDocumentsByTagGroup(tagGroup, &documents))) {
        MorvekLog(kByTagsFailed);
        documents.Reset();
        return FALSE;
    }
    return TRUE;
}

// ---- Tags ----

std::wstring MorvekGetTagName(IQovTag* tag) { return ReadText(tag, &IQovTag::get_Name); }

std::wstring MorvekGetTagGUID(IQovTag* tag) { return ReadText(tag, &IQovTag::get_GUID); }

std::wstring MorvekGetTagText(IQovTag* tag) { return ReadText(tag, &IQovTag::get_Text); }

BOOL MorvekGetChildTags(IQovTag* tagGroup, std::vector<ComPtr<IQovTag>>& tags) {
    return ReadList(tagGroup, &IQovTag::get_Children, kTagGroupsFailed, tags);
}

// Covers the direct children that the group reports; it does not go down into their own children.
BOOL MorvekGetChildTagNames(IQovTag* tagGroup, QovStringArray& names) {
    std::vector<ComPtr<IQovTag>> tags;
    const BOOL listed = MorvekGetChildTags(tagGroup, tags);
    return TagTexts(listed, tags, &MorvekGetTagName, names);
}

BOOL MorvekCreateChildTag(IQovTag* tagGroup, const std::wstring& name, const std::wstring& second,
                          ComPtr<IQovTag>& tag) {
    ComPtr<IDispatch> created;
    // A null group gives E_POINTER in place of a call, and TakeNewTag then deals with it like any
    // other failed creation.
    HRESULT hr = tagGroup ? tagGroup->CreateChildTag(CQovBstr(name), CQovBstr(second), &created) : E_POINTER;
    return TakeNewTag(hr, created, name, tag);
}

// Reads straight into a vector. The overload below returns the untyped object instead, and the
// type of the second argument decides which one a call gets.
BOOL MorvekGetTagDocuments(IQovTag* tag, std::vector<ComPtr<IQovDocument>>& documents) {
    return ReadList(tag, &IQovTag::get_Documents, kTagDocumentsFailed, documents);
}

BOOL MorvekGetTagDocuments(IQovTag* tag, ComPtr<IDispatch>& documents) {
    return ReadObject(tag, &IQovTag::get_Documents, kTagDocumentsFailed, documents);
}

BOOL MorvekGetTagDocuments(IQovTag* tag, ComPtr<IQovDocumentCollection>& documents) {
    ComPtr<IDispatch> result;
    // Passing an IDispatch pointer selects the overload above, whose result and object are then
    // turned into the typed collection.
    return AsDocumentCollection(MorvekGetTagDocuments(tag, result), result, documents);
}

BOOL MorvekGetDocumentTags(IQovDocument* document, std::vector<ComPtr<IQovTag>>& tags) {
    return ReadList(document, &IQovDocument::get_Tags, L"Failed to get document tags", tags);
}

BOOL MorvekGetDocumentTagNames(IQovDocument* document, QovStringArray& names) {
    std::vector<ComPtr<IQovTag>> tags;
    const BOOL listed = MorvekGetDocumentTags(document, tags);
    return TagTexts(listed, tags, &MorvekGetTagName, names);
}

// Adds one GUID per tag, in the order in which the document lists its tags.
BOOL MorvekGetDocumentTagGUIDs(IQovDocument* document, QovStringArray& guids) {
    std::vector<ComPtr<IQovTag>> tags;
    const BOOL listed = MorvekGetDocumentTags(document, tags);
    return TagTexts(listed, tags, &MorvekGetTagGUID, guids);
}

BOOL MorvekGetDocumentTagsText(IQovDocument* document, std::wstring& text) {
    std::vector<ComPtr<IQovTag>> tags;
    if (!MorvekGetDocumentTags(document, tags)) return FALSE;
    // Cleared only after the tags were read, which keeps the old text on failure. Unlike the list
    // functions, this one replaces the caller's content.
    text.clear();
    for (const ComPtr<IQovTag>& tag : tags) {
        // The separator depends on the text so far, not on the position: "a" and "b" give "a; b",
        // and an empty first name adds no leading separator. A document without tags gives an
        // empty text and TRUE.
        if (!text.empty()) text += L"; ";
        text += MorvekGetTagName(tag.Get());
    }
    return TRUE;
}
