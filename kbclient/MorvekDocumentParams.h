// Named texts a program keeps on a document, read and written as typed values: integers as decimal
// text, booleans "1"/"0", colours as RRGGBB hex, date-times as "yyyy-mm-dd hh:mm:ss", parameter lists
// as key=value pieces joined by "/". An empty and a missing value are the same. The document argument
// must not be null unless the entry says so.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "foundation/QovDateTime.h"
#include "foundation/QovParamList.h"
#include "kbclient/MorvekDatabase.h"

struct MorvekParamRecord {
    std::wstring group;  // always empty
    std::wstring name;
    std::wstring value;
};

std::wstring MorvekGetDocumentParam(IQovDocument* document, const std::wstring& name);
BOOL MorvekSetDocumentParam(IQovDocument* document, const std::wstring& name, const std::wstring& value);

// An empty value gives the default; any other value is read as its type.
int MorvekGetDocumentParamInt(IQovDocument* document, const std::wstring& name, int defaultValue);
BOOL MorvekGetDocumentParamBool(IQovDocument* document, const std::wstring& name, BOOL defaultValue);
COLORREF MorvekGetDocumentParamColor(IQovDocument* document, const std::wstring& name, COLORREF defaultValue);
// A value that is no date-time text gives the current time.
CQovDateTime MorvekGetDocumentParamTime(IQovDocument* document, const std::wstring& name,
                                        const CQovDateTime& defaultValue);
// Appends the value's entries; FALSE for an empty value.
BOOL MorvekGetDocumentParamList(IQovDocument* document, const std::wstring& name, CQovParamList& list);

BOOL MorvekSetDocumentParamInt(IQovDocument* document, const std::wstring& name, int value);
BOOL MorvekSetDocumentParamBool(IQovDocument* document, const std::wstring& name, BOOL value);
BOOL MorvekSetDocumentParamColor(IQovDocument* document, const std::wstring& name, COLORREF value);
BOOL MorvekSetDocumentParamTime(IQovDocument* document, const std::wstring& name, const CQovDateTime& value);

BOOL MorvekGetDocumentParams(IQovDocument* document, std::vector<ComPtr<IQovDocumentParam>>& params);
std::wstring MorvekGetDocumentParamName(IQovDocumentParam* param);
std::wstring MorvekGetDocumentParamValue(IQovDocumentParam* param);
BOOL MorvekGetDocumentParamPairs(IQovDocument* document, std::vector<MorvekParamRecord>& records);

// "RecentDocument" = "1" exactly; both null-safe.
BOOL MorvekIsRecentDocument(IQovDocument* document);
BOOL MorvekSetRecentDocument(IQovDocument* document, BOOL recent);
