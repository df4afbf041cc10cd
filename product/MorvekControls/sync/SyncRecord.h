// The record of what a knowledge base exchanged with a folder, found whatever path reaches the folder,
// and the reads and comparisons the decisions around it rest on.
//
// A record is a set of meta sections named after the folder's key when it was first made (see
// CSyncKnowledgeBase). The folder may later be reached by another key (another drive letter, the
// folder moved, another spelling): a run whose record holds nothing for any list then looks through
// the records this base used before (meta "MorvekSync_Records"/"Sections", newest first) for the one
// whose exchanged versions the folder's files are or name, and maps the new key to it (meta
// "MorvekSync_Folders"/<key section> = <record section>). Only files and this base's own records are
// judged, nothing the folder says about itself: a file a replicating tool copies from another
// machine's folder cannot make two bases share one record.
#pragma once

#include <windows.h>

#include <set>
#include <string>

#include "contracts/MorvekCoreInterfaces.h"
#include "product/MorvekControls/sync/SyncDocumentFile.h"

// A meta value; false when the engine answers a failure, or S_FALSE with a text (a value it could not
// read whole). An absent value reads as empty.
bool SyncReadMeta(IQovDatabase* database, const std::wstring& section, const std::wstring& key, std::wstring& value);

// The versions are the same but for the program's mark of its default list: settling that mark is
// not a change of the list.
bool SyncDiffersOnlyInMark(const SyncDocument& a, const SyncDocument& b);

// The section of the record to use for the folder, whose key gives keySection, for the lists named by
// guids (local and in the folder); olderSection (may be empty) is a record kept under an older key of
// the same spelling, taken whole when the key's own holds nothing. section receives keySection when
// nothing else fits. False when a value could not
// be read or written (logged).
bool SyncFindRecord(IQovDatabase* database, const std::wstring& folder, const std::wstring& keySection,
                    const std::wstring& olderSection, const std::set<std::wstring>& guids, std::wstring& section);

// The folder's file was written by an older program than this base's (no Version line), after this
// base first wrote its own files there: another machine runs an older version. firstWrite (the file
// time of this base's first file there, 0 when none yet) is kept per record.
bool SyncIsOlderWriterFile(const std::wstring& path, const SyncDocument& file, ULONGLONG firstWrite);
bool SyncGetFirstWrite(IQovDatabase* database, const std::wstring& section, ULONGLONG& firstWrite);
// Records the written file's time as the first write, when none is recorded.
bool SyncNoteWrite(IQovDatabase* database, const std::wstring& section, const std::wstring& path);
