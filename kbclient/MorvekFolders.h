// Folders of the knowledge base: by name below a folder, by a path of names, the system's own root
// folders and the per-folder sort settings. Names compare without regard to case. The folder
// argument must not be null unless the entry says how null is taken.
#pragma once

#include <windows.h>

#include <set>
#include <string>
#include <vector>

#include "kbclient/MorvekDatabase.h"

std::wstring MorvekGetFolderName(IQovFolder* folder);
std::wstring MorvekGetFolderLocation(IQovFolder* folder);

BOOL MorvekGetSubFolders(IQovFolder* folder, std::vector<ComPtr<IQovFolder>>& folders);
// The first sub folder of that name; created when missing only when asked.
ComPtr<IQovFolder> MorvekGetSubFolder(IQovFolder* folder, const std::wstring& name, BOOL create);
// Names separated by "/" or "\"; blank pieces are skipped, so an empty path gives the folder itself.
// A walk that fails half-way keeps the folders it already created.
ComPtr<IQovFolder> MorvekGetSubFolderByPath(IQovFolder* folder, const std::wstring& path, BOOL create);
BOOL MorvekCreateSubFolder(IQovFolder* folder, const std::wstring& name, ComPtr<IQovFolder>& subFolder);

ComPtr<IQovFolder> MorvekGetParentFolder(IQovFolder* folder);             // null-safe
ComPtr<IQovDatabase> MorvekGetFolderDatabase(IQovFolder* folder);         // null-safe, no log line
BOOL MorvekIsInDeletedItems(IQovFolder* folder);                          // null-safe
BOOL MorvekIsRootFolder(IQovFolder* folder);                              // null-safe
BOOL MorvekIsReservedFolderName(const std::wstring& name);
BOOL MorvekIsUserFolder(IQovFolder* folder);                              // null-safe

// "Sort"/"SortOrder" (default "Desc") and "Sort"/"SortBy" (default "DateCreated").
std::wstring MorvekGetFolderSortOrder(IQovFolder* folder);
std::wstring MorvekGetFolderSortBy(IQovFolder* folder);
BOOL MorvekSetFolderSortOrder(IQovFolder* folder, const std::wstring& value);
BOOL MorvekSetFolderSortBy(IQovFolder* folder, const std::wstring& value);

BOOL MorvekGetFolderDocuments(IQovFolder* folder, std::vector<ComPtr<IQovDocument>>& documents);
BOOL MorvekGetFolderDocuments(IQovFolder* folder, ComPtr<IDispatch>& documents);
BOOL MorvekGetFolderDocuments(IQovFolder* folder, ComPtr<IQovDocumentCollection>& documents);
// The lower-cased titles of the folder's documents.
BOOL MorvekGetFolderDocumentTitleSet(IQovFolder* folder, std::set<std::wstring>& titles);
