// Lists the product's windows keep for the user in the settings store: the tag texts typed, the
// folders recently picked as targets, the favourite folders and the recently opened documents of
// each knowledge base. Each list is read and written whole; additions go in front.
#pragma once

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "foundation/QovTypes.h"
#include "kbclient/MorvekDatabase.h"

// Tag texts: [UserTagsText] holds one key per name ("Last" for none) and the list of distinct tag
// texts as Item0, Item1 ... Writing the list touches only its Item keys, so the named texts stay.
std::wstring MorvekGetUserTagsText(const std::wstring& name);
BOOL MorvekSetUserTagsText(const std::wstring& name, const std::wstring& text);
BOOL MorvekGetUserTagsTextList(QovStringArray& list);
BOOL MorvekSetUserTagsTextList(const QovStringArray& list);
// Stores the normalised text under the name; a text of several tags joins the list once, as the
// trimmed tags joined by "; " (compared without regard to case).
BOOL MorvekAddUserTagsText(const std::wstring& name, const std::wstring& text);
// Every tag name of the database, then the list of distinct tag texts.
BOOL MorvekGetAllTagsAndTexts(CMorvekDatabase* database, QovStringArray& list);
// ",", U+FF0C and U+FF1B become ";"; ";" and blanks are trimmed from both ends.
BOOL MorvekNormalizeTagsText(std::wstring& text);

// Folder locations ("/A/B/"): [RecentPicks] (at most 10) and [FavoriteFolders], each a Count and the
// keys Item_0, Item_1 ... The Deleted Items location is never added.
BOOL MorvekGetRecentPicks(QovStringArray& locations);
BOOL MorvekSetRecentPicks(const QovStringArray& locations);
BOOL MorvekGetFavoriteFolders(QovStringArray& locations);
BOOL MorvekSetFavoriteFolders(const QovStringArray& locations);
// The folders of the stored locations that exist (none is created).
BOOL MorvekGetRecentPickFolders(CMorvekDatabase* database, std::vector<ComPtr<IQovFolder>>& folders);
BOOL MorvekGetFavoriteFolderObjects(CMorvekDatabase* database, std::vector<ComPtr<IQovFolder>>& folders);
// A location already listed (without regard to case) stays where it is.
BOOL MorvekAddRecentPick(const std::wstring& location);
BOOL MorvekAddFavoriteFolder(const std::wstring& location);
BOOL MorvekAddRecentPickFolder(IQovFolder* folder);
BOOL MorvekAddFavoriteFolderObject(IQovFolder* folder);
// FALSE when the location is not listed.
BOOL MorvekRemoveFavoriteFolder(const std::wstring& location);
BOOL MorvekRemoveFavoriteFolderObject(IQovFolder* folder);

// Recent documents of one knowledge base: "RecentDocuments_" + the MD5 text of its long, lower-cased
// path, a string array of "<GUID>|<title>" items, at most 10.
using MorvekRecentDocuments = std::vector<std::pair<std::wstring, std::wstring>>;  // GUID, title
std::wstring MorvekGetRecentDocumentsSection(CMorvekDatabase* database);
// Cleared first; only documents that still exist, with their current titles.
void MorvekGetRecentDocuments(CMorvekDatabase* database, MorvekRecentDocuments& documents);
void MorvekSetRecentDocuments(CMorvekDatabase* database, const MorvekRecentDocuments& documents);
// In front of the list; an earlier entry of the same document stays.
void MorvekAddRecentDocument(CMorvekDatabase* database, const std::wstring& guid, const std::wstring& title);
