/*
 * Finds, lists and creates folders, and answers questions about a folder's place, sort settings
 * and documents. Lookup by name works alike for root folders and subfolders: list the children,
 * compare names without regard to case, and create the folder only on request. A path is walked by
 * repeating the subfolder lookup for each level. Sort settings are stored through the folder
 * itself, with defaults supplied on reading. The document lists all start from the overload that
 * fetches the raw collection.
 */
#include "kbclient/MorvekFolders.h"

#include "foundation/QovMessage.h"
#include "foundation/QovStringList.h"
#include "kbclient/MorvekCollections.h"
#include "kbclient/MorvekDocuments.h"
#include "kbclient/MorvekKbCall.h"
#include "winlayer/strings.h"

using namespace morvekkb;

namespace {

// Shared by the reader and the writer below; a different name in either would make stored sort
// settings unreadable.
const wchar_t kSortSection[] = L"Sort";

// The first folder of the list with that name, without regard to case.
ComPtr<IQovFolder> FindByName(const std::vector<ComPtr<IQovFolder>>& folders, const std::wstring& name) {
    for (const ComPtr<IQovFolder>& folder : folders) {
        if (folder && wstr::EqualNoCase(MorvekGetFolderName(folder.Get()), name)) return folder;
    }
    return nullptr;
}

// A null folder, a failed call and an empty stored value all give the default, so callers cannot
// tell them apart.
std::wstring GetSetting(IQovFolder* folder, const wchar_t* key, const wchar_t* defaultValue) {
    CQovBstr value;
    if (folder) folder->GetSetting(CQovBstr(kSortSection), CQovBstr(key), value.Address());
    return value.Empty() ? std::wstring(defaultValue) : value.Text();
}

BOOL SetSetting(IQovFolder* folder, const wchar_t* key, const std::wstring& value) {
    return folder && SUCCEEDED(folder->SetSetting(CQovBstr(kSortSection), CQovBstr(key), CQovBstr(value)));
}

}  // namespace

// ---- Members of CMorvekDatabase ----

BOOL CMorvekDatabase::GetRootFolders(std::vector<ComPtr<IQovFolder>>& folders) {
    if (!IsAttached(m_database.Get())) return FALSE;
    ComPtr<IDispatch> roots;
    if (FAILED(m_database->get_RootFolders(&roots))) {
        MorvekLog(L"Failed to get root folders");
        return FALSE;
    }
    return MorvekCollectionToVector(roots.Get(), folders);
}

// Matching an existing folder comes before creation, so asking for "my notes" returns a present
// "My Notes" instead of making a second one. With create off, a missing folder gives null without
// a log line.
ComPtr<IQovFolder> CMorvekDatabase::GetRootFolder(const std::wstring& name, BOOL create) {
    if (!IsAttached(m_database.Get())) return nullptr;
    std::vector<ComPtr<IQovFolder>> roots;
    GetRootFolders(roots);
    if (ComPtr<IQovFolder> found = FindByName(roots, name)) return found;
    if (!create) return nullptr;
    ComPtr<IDispatch> created;
    if (FAILED(m_database->CreateRootFolder(CQovBstr(name), VARIANT_TRUE, &created))) {
        MorvekLog1(L"Failed to create folder: %1", name);
        return nullptr;
    }
    return QueryAs<IQovFolder>(created.Get());
}

ComPtr<IQovFolder> CMorvekDatabase::GetRootFolderByStringId(UINT id, BOOL create) {
    return GetRootFolder(QovLoadString(id), create);
}

ComPtr<IQovFolder> CMorvekDatabase::GetFolderByLocation(const std::wstring& location, BOOL create) {
    ComPtr<IDispatch> folder;
    // The base resolves the whole location in one call; nothing is listed or compared here.
    // E_UNEXPECTED sends a detached object through the same logged failure path.
    HRESULT hr = m_database ? m_database->GetFolderByLocation(CQovBstr(location), ToVB(create), &folder)
                            : E_UNEXPECTED;
    if (FAILED(hr)) {
        MorvekLog1(L"Failed to get folder: %1", location);
        return nullptr;
    }
    return QueryAs<IQovFolder>(folder.Get());
}

// Asks for creation straight away, without the search for an existing name that GetRootFolder
// makes. The caller's pointer is overwritten on failure too, so it does not keep an earlier
// folder.
BOOL CMorvekDatabase::CreateRootFolder(const std::wstring& name, BOOL flag, ComPtr<IQovFolder>& folder) {
    ComPtr<IDispatch> created;
    HRESULT hr = m_database ? m_database->CreateRootFolder(CQovBstr(name), ToVB(flag), &created) : E_UNEXPECTED;
    folder = TakeObject<IQovFolder>(hr, created, L"Failed to create root folder: %1", name);
    return folder ? TRUE : FALSE;
}

BOOL CMorvekDatabase::CreateRootFolderEx(const std::wstring& name, BOOL flag, const std::wstring& second,
                                         ComPtr<IQovFolder>& folder) {
    ComPtr<IDispatch> created;
    HRESULT hr = m_database ? m_database->CreateRootFolderEx(CQovBstr(name), ToVB(flag), CQovBstr(second), &created)
                            : E_UNEXPECTED;
    folder = TakeObject<IQovFolder>(hr, created, L"Failed to create root folder: %1", name);
    return folder ? TRUE : FALSE;
}

ComPtr<IQovFolder> CMorvekDatabase::GetDeletedItemsFolder() {
    ComPtr<IDispatch> folder;
    HRESULT hr = m_database ? m_database->get_DeletedItemsFolder(&folder) : E_UNEXPECTED;
    // The result is tested rather than the HRESULT, so a call that succeeds but yields no usable
    // folder is logged too.
    ComPtr<IQovFolder> result = SUCCEEDED(hr) ? QueryAs<IQovFolder>(folder.Get()) : nullptr;
    if (!result) MorvekLog(L"Failed to get deleted items folder!");
    return result;
}

// ---- Free functions ----

std::wstring MorvekGetFolderName(IQovFolder* folder) { return ReadText(folder, &IQovFolder::get_Name); }

std::wstring MorvekGetFolderLocation(IQovFolder* folder) { return ReadText(folder, &IQovFolder::get_Location); }

BOOL MorvekGetSubFolders(IQovFolder* folder, std::vector<ComPtr<IQovFolder>>& folders) {
    ComPtr<IDispatch> subs;
    if (!folder || FAILED(folder->get_SubFolders(&subs))) {
        MorvekLog(L"Failed to get sub folders");
        return FALSE;
    }
    return MorvekCollectionToVector(subs.Get(), folders);
}

ComPtr<IQovFolder> MorvekGetSubFolder(IQovFolder* folder, const std::wstring& name, BOOL create) {
    // Checked before listing, so a null folder gives null quietly instead of the log line that
    // MorvekGetSubFolders writes.
    if (!folder) return nullptr;
    std::vector<ComPtr<IQovFolder>> subs;
    MorvekGetSubFolders(folder, subs);
    if (ComPtr<IQovFolder> found = FindByName(subs, name)) return found;
    if (!create) return nullptr;
    ComPtr<IDispatch> created;
    if (FAILED(folder->CreateSubFolder(CQovBstr(name), &created))) {
        MorvekLog1(L"Failed to create folder: %1", name);
        return nullptr;
    }
    return QueryAs<IQovFolder>(created.Get());
}

// Either slash separates levels, and blank pieces are dropped: "/A//B\" is walked as A, then B. An
// empty path leaves no pieces and returns the starting folder itself.
ComPtr<IQovFolder> MorvekGetSubFolderByPath(IQovFolder* folder, const std::wstring& path, BOOL create) {
    std::wstring text = path;
    for (wchar_t& ch : text) {
        if (ch == L'/') ch = L'\\';
    }
    QovStringArray pieces;
    QovSplitText(text, L'\\', pieces);
    QovRemoveBlankLines(pieces);
    ComPtr<IQovFolder> current = folder;
    for (const std::wstring& piece : pieces) {
        // Reached once a level is missing and was not created, or when the starting folder is
        // null; the result is then null. Levels created before a failure are not removed.
        if (!current) break;
        current = MorvekGetSubFolder(current.Get(), piece, create);
    }
    return current;
}

BOOL MorvekCreateSubFolder(IQovFolder* folder, const std::wstring& name, ComPtr<IQovFolder>& subFolder) {
    // An empty name is refused before the base is asked. On this and the next failure the caller's
    // subFolder is left as it was; only a created object without the folder interface sets it to
    // null.
    if (name.empty()) {
        MorvekLog(L"Failed to create filder, sub folder name is empty");
        return FALSE;
    }
    ComPtr<IDispatch> created;
    if (!folder || FAILED(folder->CreateSubFolder(CQovBstr(name), &created))) {
        MorvekLog1(L"Failed to create folder: %1", name);
        return FALSE;
    }
    subFolder = QueryAs<IQovFolder>(created.Get());
    return subFolder ? TRUE : FALSE;
}

ComPtr<IQovFolder> MorvekGetParentFolder(IQovFolder* folder) {
    if (!folder) return nullptr;
    ComPtr<IDispatch> parent;
    if (FAILED(folder->get_Parent(&parent))) {
        MorvekLog(L"Failed to get parent folder");
        return nullptr;
    }
    return QueryAs<IQovFolder>(parent.Get());
}

ComPtr<IQovDatabase> MorvekGetFolderDatabase(IQovFolder* folder) {
    return ReadObjectAs<IQovDatabase>(folder, &IQovFolder::get_Database);
}

// FALSE also covers the cases where the question could not be answered: no database, no deleted
// items folder, or a failed IsIn call. Code that deletes for good on TRUE and moves otherwise thus
// falls to the milder branch.
BOOL MorvekIsInDeletedItems(IQovFolder* folder) {
    ComPtr<IQovDatabase> database = MorvekGetFolderDatabase(folder);
    if (!database) return FALSE;
    // A local wrapper is attached to the folder's own database just to reuse
    // GetDeletedItemsFolder, along with its log line.
    CMorvekDatabase db;
    db.Attach(database.Get());
    ComPtr<IQovFolder> deleted = db.GetDeletedItemsFolder();
    if (!deleted) return FALSE;
    VARIANT_BOOL within = VARIANT_FALSE;
    if (FAILED(folder->IsIn(deleted.Get(), &within))) return FALSE;
    return within ? TRUE : FALSE;
}

BOOL MorvekIsRootFolder(IQovFolder* folder) {
    // The result code is not looked at; the starting value makes a null folder count as not a
    // root.
    VARIANT_BOOL root = VARIANT_FALSE;
    if (folder) folder->get_IsRoot(&root);
    return root ? TRUE : FALSE;
}

// The whole name must match, apart from case: "my tasks" is reserved, "My Tasks 2" is not. The
// names are fixed English text and do not come from string resources.
BOOL MorvekIsReservedFolderName(const std::wstring& name) {
    static const wchar_t* const kReserved[] = {L"My Notes", L"My Journals", L"My Events", L"My Tasks",
                                               L"Deleted Items"};
    if (name.empty()) return FALSE;
    for (const wchar_t* reserved : kReserved) {
        if (wstr::EqualNoCase(name, reserved)) return TRUE;
    }
    return FALSE;
}

BOOL MorvekIsUserFolder(IQovFolder* folder) {
    if (!folder) return FALSE;
    // Reserved names matter only at the top level, so a subfolder called "My Notes" is still a
    // user folder. This test must come before the name check.
    if (!MorvekIsRootFolder(folder)) return TRUE;
    return MorvekIsReservedFolderName(MorvekGetFolderName(folder)) ? FALSE : TRUE;
}

std::wstring MorvekGetFolderSortOrder(IQovFolder* folder) { return GetSetting(folder, L"SortOrder", L"Desc"); }

std::wstring MorvekGetFolderSortBy(IQovFolder* folder) { return GetSetting(folder, L"SortBy", L"DateCreated"); }

// The value is stored as given, with no check against known sort orders.
BOOL MorvekSetFolderSortOrder(IQovFolder* folder, const std::wstring& value) {
    return SetSetting(folder, L"SortOrder", value);
}

BOOL MorvekSetFolderSortBy(IQovFolder* folder, const std::wstring& value) {
    return SetSetting(folder, L"SortBy", value);
}

// The base of the other overloads. On FALSE the pointer is null; on TRUE it can still be null if
// the call succeeded without giving an object, so callers test it or its cast.
BOOL MorvekGetFolderDocuments(IQovFolder* folder, ComPtr<IDispatch>& documents) {
    documents.Reset();
    if (!folder || FAILED(folder->get_Documents(&documents))) {
        MorvekLog(L"Failed to get documents by folder!");
        documents.Reset();
        return FALSE;
    }
    return TRUE;
}

BOOL MorvekGetFolderDocuments(IQovFolder* folder, ComPtr<IQovDocumentCollection>& documents) {
    ComPtr<IDispatch> result;
    // The IDispatch type of the local variable selects the overload above; with the collection
    // type this would call itself.
    if (!MorvekGetFolderDocuments(folder, result)) return FALSE;
    documents = QueryAs<IQovDocumentCollection>(result.Get());
    return documents ? TRUE : FALSE;
}

BOOL MorvekGetFolderDocuments(IQovFolder* folder, std::vector<ComPtr<IQovDocument>>& documents) {
    ComPtr<IDispatch> result;
    if (!MorvekGetFolderDocuments(folder, result) || !result) return FALSE;
    return MorvekCollectionToVector(result.Get(), documents);
}

// Titles go in lower case, so lookups must lower their text first. "Plan" and "PLAN" leave the
// single entry "plan". The set is not cleared, so titles of several folders can be gathered in it.
BOOL MorvekGetFolderDocumentTitleSet(IQovFolder* folder, std::set<std::wstring>& titles) {
    ComPtr<IDispatch> result;
    if (!MorvekGetFolderDocuments(folder, result)) return FALSE;
    ComPtr<IQovDocumentCollection> collection = QueryAs<IQovDocumentCollection>(result.Get());
    if (!collection) {
        MorvekLog(L"Failed to cast IDispatch to IQovDocumentCollection!");
        return FALSE;
    }
    // The cast is checked here for its own line; the walk is the shared conversion's.
    std::vector<ComPtr<IQovDocument>> documents;
    const BOOL ok = MorvekCollectionToVector(result.Get(), documents);
    // Runs before the result of the walk is returned, so with FALSE the set may already hold the
    // titles that were reached.
    for (const ComPtr<IQovDocument>& document : documents) {
        titles.insert(wstr::Lower(MorvekGetDocumentTitle(document.Get())));
    }
    return ok;
}
