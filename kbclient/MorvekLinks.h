// Link texts to documents and attachments of the knowledge base, as the product's programs write and
// read them. The short form "qov:<command>?<parameters>" is written and read; the long form
// "morvek://...?type=...&guid=..." is only read. Both prefixes, the parameter names and the commands
// compare without regard to case; parameter values are trimmed.
#pragma once

#include <windows.h>

#include <string>

#include "kbclient/MorvekDatabase.h"

// "qov:open_document?guid=<GUID>" and "qov:open_attachment?guid=<GUID>".
std::wstring MorvekGetDocumentLink(IQovDocument* document);
std::wstring MorvekGetAttachmentLink(IQovDocumentAttachment* attachment);

BOOL MorvekIsMorvekLink(const std::wstring& text);  // the long form
BOOL MorvekIsQovLink(const std::wstring& text);     // either form: a knowledge-base link

// The value of a parameter after the first "?" (a "#" and what follows it belong to the value);
// empty when the text is no knowledge-base link, has no "?" or lacks the parameter.
std::wstring MorvekGetLinkParam(const std::wstring& link, const std::wstring& name);
// Short form: the text after "qov:" up to the first "?", as written (empty for one character or
// none). Long form: "open_document" or "open_attachment" by its type, else "unknown_command".
std::wstring MorvekGetLinkCommand(const std::wstring& link);
BOOL MorvekIsOpenDocumentLink(const std::wstring& link);
BOOL MorvekIsOpenAttachmentLink(const std::wstring& link);
// The "guid" parameter, with the parameters cut before their first "#".
std::wstring MorvekGetLinkGUID(const std::wstring& link);
// The GUID of a link of that command; empty for any other link.
std::wstring MorvekGetDocumentGUIDFromLink(const std::wstring& link);
std::wstring MorvekGetAttachmentGUIDFromLink(const std::wstring& link);
