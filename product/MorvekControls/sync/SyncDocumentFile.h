// One document as the sync target folder holds it, and the file that holds it.
//
// The folder has one file per document, "<guid without braces, lower case>.qovsync": UTF-16LE with
// the FF FE mark, CR LF lines, written whole through a temporary file. The first line is
// "QovSyncDocument 1"; then "Name=value" lines:
//   GUID={...}                       always, lower case
//   Deleted=1                        a tombstone: the document was deleted; nothing else follows
//   Title= Location= Type= Body=     once each
//   Param=<name><TAB><value>         one per parameter
//   Todo=<depth><TAB><text><TAB><priority><TAB><completion><TAB><links><TAB><blank 0/1><TAB>
//        <created><TAB><modified><TAB><completed><TAB><order key>
//                                    one per todo item, parents first; sub-items one depth deeper
// Values escape "\" as "\\", TAB as "\t", CR as "\r", LF as "\n" and U+0000 as "\0". Dates are the
// 16 hexadecimal digits of the DATE's bits and the order key 16 hexadecimal digits, so every value
// round-trips unit for unit.
//
// Any program (or person) may put files in the folder, so reading is bounded: a file larger than
// kSyncMaxFileBytes, a task tree deeper than MORVEK_TODO_MAX_LEVELS (the knowledge base's own limit,
// so every list a user can build fits), more than kSyncMaxTodoItems tasks or kSyncMaxParams
// parameters is refused whole.
#pragma once

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "contracts/MorvekTodoLimits.h"
#include "kbclient/MorvekTodoItems.h"

constexpr unsigned long long kSyncMaxFileBytes = 64ull * 1024 * 1024;
constexpr size_t kSyncMaxTodoItems = 100000;
constexpr size_t kSyncMaxParams = 10000;

struct SyncDocument {
    std::wstring guid;  // lower case, with braces
    bool deleted = false;
    std::wstring title;
    std::wstring location;
    std::wstring type;
    std::wstring body;
    // Sorted by lower-cased name (the engine compares names without case).
    std::vector<std::pair<std::wstring, std::wstring>> params;
    QovTodoItemArray todoItems;
};

// "{abc...}" from any GUID text: trimmed, lower case, braces added when missing.
std::wstring SyncNormalizeGuid(const std::wstring& guid);
// The folder file name of a GUID, and the GUID of a folder file name ("" when it is not one).
std::wstring SyncFileNameOf(const std::wstring& guid);
std::wstring SyncGuidOfFileName(const std::wstring& fileName);

void SyncSortParams(SyncDocument& doc);
// The file text (lines joined by CR LF, no terminator).
std::wstring SyncFormatDocument(const SyncDocument& doc);
// False for text that is not a whole, well-formed document file within the bounds; reason (when given)
// then says why in a few words.
bool SyncParseDocument(const std::wstring& text, SyncDocument& doc, std::wstring* reason = nullptr);
// What decides whether two versions are the same: the word MD5 of the file text, with the location
// lower-cased, since locations are compared without regard to case (the knowledge base keeps the
// spelling of a folder that exists, whatever spelling a document brings).
std::wstring SyncDocumentHash(const SyncDocument& doc);

// False (nothing logged) when the file cannot be read or is not a document file of that GUID within
// the bounds; reason (when given) says why.
bool SyncReadDocumentFile(const std::wstring& path, const std::wstring& guid, SyncDocument& doc,
                          std::wstring* reason = nullptr);
// Replaces the file whole; false when it could not be written (the old file then stays).
bool SyncWriteDocumentFile(const std::wstring& path, const SyncDocument& doc);
