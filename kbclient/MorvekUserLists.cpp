/*
 * Turns each list into keys of the settings store and back. Folder locations use a counted section
 * that is cleared and rewritten, tag texts share one section with the named texts, and recent
 * documents are one string array per knowledge base. No list is held here between calls: an
 * addition or removal reads the stored list, changes that copy and writes it back. The functions
 * that take a folder object reduce it to its location and go on through those that take text.
 * Without a settings store, reads find nothing and writes do nothing.
 */
#include "kbclient/MorvekUserLists.h"

#include "foundation/QovMd5.h"
#include "foundation/QovPath.h"
#include "foundation/QovSettings.h"
#include "foundation/QovStringList.h"
#include "foundation/QovSystem.h"
#include "kbclient/MorvekDocuments.h"
#include "kbclient/MorvekFolders.h"
#include "kbclient/MorvekTags.h"
#include "winlayer/strings.h"

namespace {

const wchar_t kTagsSection[] = L"UserTagsText";
const wchar_t kRecentPicksSection[] = L"RecentPicks";
const wchar_t kFavoritesSection[] = L"FavoriteFolders";
const size_t kRecentPicksLimit = 10;
const size_t kRecentDocumentsLimit = 10;
const wchar_t kBlanks[] = L" \t\r\n";

std::wstring DeletedItemsLocation() { return L"/Deleted Items/"; }

// With an underscore, unlike the tag list, whose keys are Item0, Item1 ...; the two forms are not
// interchangeable.
std::wstring CountedKey(size_t index) { return L"Item_" + std::to_wstring(index); }

// Appends to locations without clearing it. Count alone bounds the loop, and a value read as empty
// is skipped, so the result can be shorter than Count: with Count 3 and an empty Item_1, the
// locations of Item_0 and Item_2 come back. A section that cannot be had counts as an empty list,
// not as a failure.
BOOL ReadCounted(const wchar_t* section, QovStringArray& locations) {
    CMorvekSettingsSection reader;
    if (!MorvekGetSettingsSection(section, reader)) return TRUE;
    const int count = reader.GetInt(L"Count", 0);
    for (int i = 0; i < count; ++i) {
        std::wstring value = reader.GetString(CountedKey(static_cast<size_t>(i)));
        if (!value.empty()) locations.push_back(std::move(value));
    }
    return TRUE;
}

// The whole section is cleared first, so no Item_ key of a longer old list stays behind. The
// section must therefore hold nothing but this list.
BOOL WriteCounted(const wchar_t* section, const QovStringArray& locations) {
    IQovSettingsBase* settings = MorvekGetSettings();
    if (!settings) return FALSE;
    settings->ClearSection(section);
    settings->SetInt(section, L"Count", static_cast<int>(locations.size()), QOV_SETTINGS_NO_SAVE);
    for (size_t i = 0; i < locations.size(); ++i)
        settings->SetString(section, CountedKey(i), locations[i], QOV_SETTINGS_NO_SAVE);
    // The writes above are marked not to save, so the store is saved once, for the whole list.
    return settings->Save();
}

// TRUE also when nothing had to be written: for Deleted Items and for a location already listed. A
// limit of 0 means none.
BOOL AddCounted(const wchar_t* section, const std::wstring& location, size_t limit) {
    if (location.empty()) return FALSE;
    if (wstr::EqualNoCase(location, DeletedItemsLocation())) return TRUE;
    QovStringArray locations;
    ReadCounted(section, locations);
    if (QovFindInArray(locations, location) >= 0) return TRUE;
    locations.insert(locations.begin(), location);
    // The new location stands in front, so the cut takes the last one: ten stored picks and a new
    // one make eleven, and the pick that stood tenth goes.
    if (limit && locations.size() > limit) locations.resize(limit);
    return WriteCounted(section, locations);
}

// Appends the folders found. A location without a folder is skipped, so an index in folders need
// not match the one in locations. FALSE only without a database; finding no folder is still TRUE.
BOOL FoldersOf(CMorvekDatabase* database, const QovStringArray& locations, std::vector<ComPtr<IQovFolder>>& folders) {
    if (!database) return FALSE;
    for (const std::wstring& location : locations)
        if (ComPtr<IQovFolder> folder = database->GetFolderByLocation(location, FALSE)) folders.push_back(folder);
    return TRUE;
}

}  // namespace

// ---- Tag texts ----

std::wstring MorvekGetUserTagsText(const std::wstring& name) {
    IQovSettingsBase* settings = MorvekGetSettings();
    return settings ? settings->GetString(kTagsSection, name.empty() ? std::wstring(L"Last") : name) : std::wstring();
}

// The name is used as the key itself, next to the list's Item0, Item1 ..., so a name of that form
// would write an entry of the list.
BOOL MorvekSetUserTagsText(const std::wstring& name, const std::wstring& text) {
    IQovSettingsBase* settings = MorvekGetSettings();
    return settings && settings->SetString(kTagsSection, name.empty() ? std::wstring(L"Last") : name, text);
}

BOOL MorvekGetUserTagsTextList(QovStringArray& list) {
    if (IQovSettingsBase* settings = MorvekGetSettings()) settings->GetStringArray(kTagsSection, list);
    return TRUE;
}

BOOL MorvekSetUserTagsTextList(const QovStringArray& list) {
    IQovSettingsBase* settings = MorvekGetSettings();
    if (!settings) return FALSE;
    // The section also holds the named texts: only the Item keys are rewritten, and those of a longer
    // old list are emptied, which ends the list for every reader.
    QovStringArray old;
    settings->GetStringArray(kTagsSection, old);
    // Runs to the longer of the two lists: two new texts over four old ones fill Item0 and Item1
    // and empty Item2 and Item3.
    for (size_t i = 0; i < list.size() || i < old.size(); ++i) {
        const std::wstring value = i < list.size() ? list[i] : std::wstring();
        if (!settings->SetValue(kTagsSection, L"Item" + std::to_wstring(i), value, QOV_SETTINGS_NO_SAVE)) return FALSE;
    }
    return settings->Save();
}

BOOL MorvekNormalizeTagsText(std::wstring& text) {
    for (wchar_t& c : text)
        if (c == L',' || c == 0xFF0C || c == 0xFF1B) c = L';';
    // Trimmed after the replacement, so that a comma at either end goes too: " ,a,b, " becomes "
    // ;a;b; " and then "a;b". Blanks around an inner separator stay.
    text = wstr::Trim(text, std::wstring(L";") + kBlanks);
    return TRUE;
}

// The named text is stored even when it is a single tag; only the list is kept for texts of
// several.
BOOL MorvekAddUserTagsText(const std::wstring& name, const std::wstring& text) {
    std::wstring normalized = text;
    MorvekNormalizeTagsText(normalized);
    MorvekSetUserTagsText(name, normalized);
    // Both ends are trimmed by now, so a ";" still found has text on each side of it.
    if (normalized.find(L';') == std::wstring::npos) return TRUE;
    QovStringArray pieces;
    QovSplitText(normalized, L';', pieces);
    // Gives every spelling of the same tags one form: "a,b" and "a ; b" both become "a; b", so the
    // search below finds the earlier entry.
    for (std::wstring& piece : pieces) piece = wstr::Trim(piece, kBlanks);
    std::wstring joined;
    if (!QovJoinText(pieces, joined, L"; ")) return FALSE;
    QovStringArray list;
    MorvekGetUserTagsTextList(list);
    if (QovFindInArray(list, joined) < 0) {
        // A new text goes to the end here, not to the front as in the folder lists.
        list.push_back(joined);
        MorvekSetUserTagsTextList(list);
    }
    return TRUE;
}

// Nothing is compared between the two sources, so a name found in both is not filtered out.
// Without a database only the tag texts are asked for.
BOOL MorvekGetAllTagsAndTexts(CMorvekDatabase* database, QovStringArray& list) {
    if (database) database->GetAllTagNames(list);
    MorvekGetUserTagsTextList(list);
    return TRUE;
}

// ---- Recent picks and favourite folders ----

BOOL MorvekGetRecentPicks(QovStringArray& locations) { return ReadCounted(kRecentPicksSection, locations); }
BOOL MorvekSetRecentPicks(const QovStringArray& locations) { return WriteCounted(kRecentPicksSection, locations); }
BOOL MorvekGetFavoriteFolders(QovStringArray& locations) { return ReadCounted(kFavoritesSection, locations); }
BOOL MorvekSetFavoriteFolders(const QovStringArray& locations) { return WriteCounted(kFavoritesSection, locations); }

BOOL MorvekGetRecentPickFolders(CMorvekDatabase* database, std::vector<ComPtr<IQovFolder>>& folders) {
    QovStringArray locations;
    MorvekGetRecentPicks(locations);
    return FoldersOf(database, locations, folders);
}

BOOL MorvekGetFavoriteFolderObjects(CMorvekDatabase* database, std::vector<ComPtr<IQovFolder>>& folders) {
    QovStringArray locations;
    MorvekGetFavoriteFolders(locations);
    return FoldersOf(database, locations, folders);
}

BOOL MorvekAddRecentPick(const std::wstring& location) {
    return AddCounted(kRecentPicksSection, location, kRecentPicksLimit);
}

// The 0 turns off the cut in AddCounted, so an addition never pushes out an older favourite.
BOOL MorvekAddFavoriteFolder(const std::wstring& location) { return AddCounted(kFavoritesSection, location, 0); }

BOOL MorvekAddRecentPickFolder(IQovFolder* folder) {
    return folder ? MorvekAddRecentPick(MorvekGetFolderLocation(folder)) : FALSE;
}

BOOL MorvekAddFavoriteFolderObject(IQovFolder* folder) {
    return folder ? MorvekAddFavoriteFolder(MorvekGetFolderLocation(folder)) : FALSE;
}

// Deleted Items gives TRUE without a look at the list, matching AddCounted, which accepts it
// without storing it.
BOOL MorvekRemoveFavoriteFolder(const std::wstring& location) {
    if (location.empty()) return FALSE;
    if (wstr::EqualNoCase(location, DeletedItemsLocation())) return TRUE;
    QovStringArray locations;
    MorvekGetFavoriteFolders(locations);
    const int index = QovFindInArray(locations, location);
    if (index < 0) return FALSE;
    locations.erase(locations.begin() + index);
    // Written back whole, so the later locations move down one key: taking Item_1 out of three
    // leaves Item_0, Item_1 and a Count of 2.
    return MorvekSetFavoriteFolders(locations);
}

BOOL MorvekRemoveFavoriteFolderObject(IQovFolder* folder) {
    return folder ? MorvekRemoveFavoriteFolder(MorvekGetFolderLocation(folder)) : FALSE;
}

// ---- Recent documents ----

std::wstring MorvekGetRecentDocumentsSection(CMorvekDatabase* database) {
    const std::wstring path = database ? database->GetDatabasePath() : std::wstring();
    // Lower-cased before hashing, so that paths differing only in case share one section.
    return L"RecentDocuments_" + QovGetStringMD5Text(wstr::Lower(QovGetLongPath(path)));
}

void MorvekGetRecentDocuments(CMorvekDatabase* database, MorvekRecentDocuments& documents) {
    documents.clear();
    IQovSettingsBase* settings = MorvekGetSettings();
    if (!database || !settings) return;
    QovStringArray items;
    settings->GetStringArray(MorvekGetRecentDocumentsSection(database), items);
    for (const std::wstring& item : items) {
        std::wstring guid, title;
        // An item that does not split into a GUID and a title, both non-empty, is skipped. The
        // stored title is only checked for being there; the one returned is read from the
        // document.
        if (!QovSplitAtChar(item, L'|', guid, title) || guid.empty() || title.empty()) continue;
        if (ComPtr<IQovDocument> document = database->GetDocumentByGUID(guid))
            documents.emplace_back(guid, MorvekGetDocumentTitle(document.Get()));
    }
}

// The limit is applied here, at writing, so callers may pass a longer list; what stands past the
// tenth entry is dropped.
void MorvekSetRecentDocuments(CMorvekDatabase* database, const MorvekRecentDocuments& documents) {
    IQovSettingsBase* settings = MorvekGetSettings();
    if (!database || !settings) return;
    QovStringArray items;
    for (size_t i = 0; i < documents.size() && i < kRecentDocumentsLimit; ++i)
        items.push_back(documents[i].first + L"|" + documents[i].second);
    settings->SetStringArray(MorvekGetRecentDocumentsSection(database), items);
}

// Because the read leaves out documents that are gone, adding also clears them from the stored
// list: of ten stored with two gone, eight come back and nine are written. The title must not be
// empty, or the next read skips the entry.
void MorvekAddRecentDocument(CMorvekDatabase* database, const std::wstring& guid, const std::wstring& title) {
    MorvekRecentDocuments documents;
    MorvekGetRecentDocuments(database, documents);
    documents.insert(documents.begin(), {guid, title});
    MorvekSetRecentDocuments(database, documents);
}
