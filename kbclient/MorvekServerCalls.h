// The controls library's server exports called in process (token and certificate exchange), the web
// API addresses that carry a token, and a document's custom ID. Each call loads MorvekControls.dll
// from the program folder, calls one export and frees the library; a missing library or export is
// E_FAIL. The 32-bit values are passed through unchanged.
#pragma once

#include <windows.h>

#include <string>

#include "contracts/MorvekCoreInterfaces.h"

// The token when the export answers 0 or more; empty otherwise.
std::wstring MorvekCallGetTokenFromServer(LONG value);
std::wstring MorvekCallGetTokenFromServer2(LONG a, LONG b, LONG c);
// The five texts are copied back whatever the export answered.
BOOL MorvekCallGetCertFromServer(LONG value, std::wstring& text1, std::wstring& text2, std::wstring& text3,
                                 std::wstring& text4, std::wstring& text5);
BOOL MorvekCallSetCertToServer(LONG value, const std::wstring& text1, const std::wstring& text2,
                               const std::wstring& text3, const std::wstring& text4, std::wstring& result);

// Web API addresses whose argument is the escaped "token=<token>" (and "&<extra>").
std::wstring MorvekGetWebApiUrlWithToken(const std::wstring& command, LONG value);
std::wstring MorvekGetWebApiUrlWithTokenEx(const std::wstring& command, const std::wstring& extra, LONG value);
void MorvekOpenTokenWebApiUrl(const std::wstring& command, const std::wstring& token);
void MorvekOpenWebApiUrlWithToken(const std::wstring& command, LONG value);

// The MD5 text of a URL, kept in the document parameter "DocumentCustomID".
std::wstring MorvekGetUrlCustomID(const std::wstring& url);
BOOL MorvekSetDocumentCustomIDFromUrl(IQovDocument* document, const std::wstring& url);
BOOL MorvekSetDocumentCustomID(IQovDocument* document, const std::wstring& value);
