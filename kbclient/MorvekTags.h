// Tags of the knowledge base: their names, GUIDs and second texts, child tags of a tag group, the
// tags of a document and the documents of a tag. The database's own tag lists and lookups are
// members of CMorvekDatabase. Lists append to the caller's vector.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "foundation/QovTypes.h"
#include "kbclient/MorvekDatabase.h"

std::wstring MorvekGetTagName(IQovTag* tag);
std::wstring MorvekGetTagGUID(IQovTag* tag);
std::wstring MorvekGetTagText(IQovTag* tag);  // empty for a null tag

BOOL MorvekGetChildTags(IQovTag* tagGroup, std::vector<ComPtr<IQovTag>>& tags);
BOOL MorvekGetChildTagNames(IQovTag* tagGroup, QovStringArray& names);
BOOL MorvekCreateChildTag(IQovTag* tagGroup, const std::wstring& name, const std::wstring& second,
                          ComPtr<IQovTag>& tag);

BOOL MorvekGetTagDocuments(IQovTag* tag, std::vector<ComPtr<IQovDocument>>& documents);
BOOL MorvekGetTagDocuments(IQovTag* tag, ComPtr<IDispatch>& documents);
BOOL MorvekGetTagDocuments(IQovTag* tag, ComPtr<IQovDocumentCollection>& documents);

BOOL MorvekGetDocumentTags(IQovDocument* document, std::vector<ComPtr<IQovTag>>& tags);
BOOL MorvekGetDocumentTagNames(IQovDocument* document, QovStringArray& names);
BOOL MorvekGetDocumentTagGUIDs(IQovDocument* document, QovStringArray& guids);
// The tag names joined by "; "; FALSE, with the text untouched, when the tags cannot be read.
BOOL MorvekGetDocumentTagsText(IQovDocument* document, std::wstring& text);
