// One document as the sync target folder holds it, and the file that holds it.
//
// The folder has one file per document, "<guid without braces, lower case>.qovsync": UTF-16LE with
// the FF FE mark, CR LF lines, written whole through a temporary file. The first line is
// "QovSyncDocument 2"; then "Name=value" lines:
//   GUID={...}                       always, lower case
//   Deleted=1                        a tombstone: the document was deleted; nothing else follows
//   Title= Location= Type= Body=     once each
//   Param=<name><TAB><value>         one per parameter
//   Todo=<depth><TAB><text><TAB><priority><TAB><completion><TAB><links><TAB><blank 0/1><TAB>
//        <created><TAB><modified><TAB><completed><TAB><order key>
//                                    one per todo item, parents first; sub-items one depth deeper
//   Ancestors=<hash><TAB><hash>...   at most once, after the tasks: the hashes (SyncDocumentHash) of
//                                    the versions the writer built this one on, newest first (a
//                                    writer names kSyncNamedAncestors at most, then the newest one
//                                    of each other writer among those before, kSyncNamedWriters at
//                                    most; a reader takes up to kSyncMaxAncestors); empty when it
//                                    knew of none
//   Version=<id>                     at most once, after the ancestors line: the name of this
//                                    version (SyncNewVersion), so that the same content written
//                                    later is another version; the ancestors line names such ids
//   End=<checksum>                   last: the MD5 (32 lower-case hexadecimal digits of its bytes)
//                                    of the UTF-16LE text of every line before it, joined by CR LF
// Values escape "\" as "\\", TAB as "\t", CR as "\r", LF as "\n" and U+0000 as "\0". Dates are the
// 16 hexadecimal digits of the DATE's bits and the order key 16 hexadecimal digits, so every value
// round-trips unit for unit.
//
// The folder may be a share, a removable drive or one a replicating tool fills, so a file can be
// there only in part: cut short by a copy that stopped, or written in place in any order. The end
// line says where the file ends and that everything before it is as written; a file without it, or
// whose lines do not match it, is refused as incomplete, never read as a shorter list.
// Files of earlier versions begin "QovSyncDocument 1" and have no end line; they read as they always
// did. Such a file cut short cannot always be told from a whole one: cut after a line, it reads as a
// list with fewer parts. Every write since has the end line.
//
// A file without the ancestors line was written before files named them: what it was built on is not
// known, and it is decided as it always was. A reader of that time refuses a file with the line as
// not a document file, and so leaves both the file and its own list alone. A file without the version
// line is known by its content's hash, as every version was before versions had names; a reader that
// names ancestors but not versions refuses a file with it, as above.
//
// Temporary files are "<file name>.<writer>.tmp", the writer being 16 hexadecimal digits of the
// machine and the knowledge base (SyncWriterOf): no reader takes one for a document, and a writer's
// next run clears those it left.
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
// Enough for a base away for a working week while another changed the list at every round (each 15
// minutes by default) to still find its own version named: one that is not is merged or copied.
constexpr size_t kSyncNamedAncestors = 200;
// Past those, the newest version of each other writer: a base away longer still finds the one of its
// own the others built on (or learns that they never had its last one).
constexpr size_t kSyncNamedWriters = 32;
// Room for a later writer that names more.
constexpr size_t kSyncMaxAncestors = 1000;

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
    // What the file's writer built it on (hashes, newest first), when its file names that: not part
    // of the version itself, nor of its hash.
    bool namesAncestors = false;
    std::vector<std::wstring> ancestors;
    // The version's name as its file gave it; empty for a file written before versions had names.
    std::wstring version;
};

// "{abc...}" from any GUID text: trimmed, lower case, braces added when missing.
std::wstring SyncNormalizeGuid(const std::wstring& guid);
// The folder file name of a GUID, and the GUID of a folder file name ("" when it is not one).
std::wstring SyncFileNameOf(const std::wstring& guid);
std::wstring SyncGuidOfFileName(const std::wstring& fileName);

void SyncSortParams(SyncDocument& doc);
// The text a version is known by (lines joined by CR LF, no terminator): the file text of earlier
// versions, without an end line.
std::wstring SyncFormatDocument(const SyncDocument& doc);
// The file text as written now, with its end line.
std::wstring SyncFormatDocumentFile(const SyncDocument& doc);
// Takes the text of either version. False for text that is not a whole, well-formed document file
// within the bounds; reason (when given) then says why in a few words.
bool SyncParseDocument(const std::wstring& text, SyncDocument& doc, std::wstring* reason = nullptr);
// What decides whether two versions are the same: the word MD5 of SyncFormatDocument, with the location
// lower-cased, since locations are compared without regard to case (the knowledge base keeps the
// spelling of a folder that exists, whatever spelling a document brings).
std::wstring SyncDocumentHash(const SyncDocument& doc);
// The name a version is known by: the one its file gave, or its content's hash for a file written
// before versions had names.
std::wstring SyncVersionOf(const SyncDocument& doc);
// A new name for doc as written now by writer (this process's when empty), from its content and what
// it was built on (doc.ancestors, the direct one first): content written again is another version.
// Its first kSyncWriterDigits digits are the writer's, so that a file can name the newest version of
// each writer it was built on however far back that is.
std::wstring SyncNewVersion(const SyncDocument& doc, const std::wstring& writer = std::wstring());
constexpr size_t kSyncWriterDigits = 8;
// Who wrote a version of that name (for a name from before, or a content hash, a part of it).
std::wstring SyncWriterOfVersion(const std::wstring& version);

// False (nothing logged) when the file cannot be read or is not a document file of that GUID within
// the bounds; reason (when given) says why.
bool SyncReadDocumentFile(const std::wstring& path, const std::wstring& guid, SyncDocument& doc,
                          std::wstring* reason = nullptr);
// Replaces the file whole; false when it could not be written (the old file then stays).
bool SyncWriteDocumentFile(const std::wstring& path, const SyncDocument& doc);

// The writer of a knowledge base on this machine, the same in every run and for every spelling of
// its folder's path.
std::wstring SyncWriterOf(const std::wstring& databasePath);
// Names this process's temporary files after the writer; until it is set they are named after the
// process.
void SyncSetWriter(const std::wstring& writer);
// The temporary file a write of the path goes through.
std::wstring SyncTempPathOf(const std::wstring& path);
// Deletes the temporary files of this process's writer in the folder, which a run stopped between
// writing and renaming left (each logged); how many went. Another writer's are left alone: one may
// be writing now.
int SyncClearLeftovers(const std::wstring& folder);
