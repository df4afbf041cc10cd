// Helpers beside the document queries of CMorvekDatabase: condition texts, count lists and
// calendar events.
#pragma once

#include <windows.h>

#include <string>

#include "foundation/QovTypes.h"
#include "kbclient/MorvekDatabase.h"

// "DOCUMENT_TITLE=<title literal> and DOCUMENT_LOCATION=<location literal>", built by concatenation
// so that nothing in either value can change the query.
std::wstring MorvekGetTitleLocationCondition(const std::wstring& title, const std::wstring& location);

// Count lines "<count>=<key>"; folder counts may be "<direct>/<total>". Bad lines are skipped, a later
// line replaces an earlier one of the same key; the maps are not cleared.
void MorvekParseFolderDocumentCounts(const QovStringArray& lines, MorvekFolderCountMap& counts);
void MorvekParseTagDocumentCounts(const QovStringArray& lines, MorvekTagCountMap& counts);

ComPtr<IQovDocument> MorvekGetEventDocument(IQovCalendarEvent* event);  // null-safe
// The event's link text.
std::wstring MorvekGetObjectName(IQovCalendarEvent* event);
