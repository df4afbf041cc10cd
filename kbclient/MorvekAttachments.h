// Files attached to documents: a document's attachments, an attachment's owner, file and stream.
// The file path an attachment names comes from the knowledge base's own files, which another copy
// or program may have written: only a path inside the knowledge base's attachments folder is ever
// handed out. The database's attachment list and lookup are members of CMorvekDatabase.
#pragma once

#include <windows.h>
#include <objidl.h>

#include <set>
#include <string>
#include <vector>

#include "foundation/QovTypes.h"
#include "kbclient/MorvekDatabase.h"

std::wstring MorvekGetObjectName(IQovDocumentAttachment* attachment);

BOOL MorvekGetDocumentAttachments(IQovDocument* document, std::vector<ComPtr<IQovDocumentAttachment>>& attachments);
// Paths that lie outside the attachments folder are left out (logged) and make the result FALSE.
BOOL MorvekGetDocumentAttachmentFileNames(IQovDocument* document, QovStringArray& fileNames);
BOOL MorvekGetDocumentAttachmentNameSet(IQovDocument* document, std::set<std::wstring>& names);

// The attached file's path; empty (logged) when it lies outside the attachments folder or the
// attachment has no owner in a knowledge base.
std::wstring MorvekGetAttachmentFileName(IQovDocumentAttachment* attachment);
ComPtr<IQovDocument> MorvekGetAttachmentDocument(IQovDocumentAttachment* attachment);  // null-safe
std::wstring MorvekGetAttachmentDocumentTitle(IQovDocumentAttachment* attachment);      // empty without owner
// A read-only stream on the attached file; empty (logged) when there is no such file.
ComPtr<IStream> MorvekLoadAttachmentToStream(IQovDocumentAttachment* attachment);

// <knowledge-base folder>Attachments\; empty for an empty folder.
std::wstring MorvekGetAttachmentsFolder(const std::wstring& databasePath);
// The full path of a stored file name: either the attachments folder followed by a relative path,
// or a relative path alone, which is taken below the folder. Refused (FALSE, path empty): a rooted,
// drive, UNC or device path elsewhere, a "." or ".." piece (or one of dots and blanks only, which
// Windows reads the same way), an empty piece, and a ":" anywhere (drives and file streams).
BOOL MorvekResolveAttachmentPath(const std::wstring& attachmentsFolder, const std::wstring& stored,
                                 std::wstring& path);
