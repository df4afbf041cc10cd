/*
 * Builds links to documents and attachments and takes them apart again, down to the database
 * object they name. Reading runs in steps: the prefix decides whether the text is a link at all,
 * the command tells document from attachment, and only then is the GUID taken from the parameters.
 * Both link forms are reduced to the same two command names, so the code after that step need not
 * know which form it was given.
 */
#include "kbclient/MorvekLinks.h"

#include "foundation/QovMessage.h"
#include "foundation/QovStringList.h"
#include "kbclient/MorvekAttachments.h"
#include "kbclient/MorvekDocuments.h"
#include "winlayer/strings.h"

namespace {

const wchar_t kQovPrefix[] = L"qov:";
const wchar_t kMorvekPrefix[] = L"morvek://";
const wchar_t kOpenDocument[] = L"open_document";
const wchar_t kOpenAttachment[] = L"open_attachment";

// The named value among the "&"-joined parameters; empty when there is none.
std::wstring NamedParam(const std::wstring& params, const std::wstring& name) {
    QovStringArray items;
    QovSplitText(params, L'&', items);
    return QovGetNamedValue(items, name);
}

// The text after the first "?" of a knowledge-base link; FALSE when there is none.
bool LinkParams(const std::wstring& link, std::wstring& params) {
    if (!MorvekIsQovLink(link)) return false;
    const size_t question = link.find(L'?');
    if (question == std::wstring::npos) return false;
    params = link.substr(question + 1);
    return true;
}

// Keeps a GUID from being used for the wrong kind of object: "qov:open_attachment?guid=A" gives A
// when asked for the attachment command and an empty text for the document command.
std::wstring GuidOfCommand(const std::wstring& link, const wchar_t* command) {
    return wstr::EqualNoCase(MorvekGetLinkCommand(link), command) ? MorvekGetLinkGUID(link) : std::wstring();
}

}  // namespace

ComPtr<IQovDocument> CMorvekDatabase::GetDocumentFromLink(const std::wstring& link) {
    // An empty GUID covers both a text that is no link and a link of another command; neither
    // reaches the lookup.
    const std::wstring guid = MorvekGetDocumentGUIDFromLink(link);
    return guid.empty() ? nullptr : GetDocumentByGUID(guid);
}

ComPtr<IQovDocumentAttachment> CMorvekDatabase::GetAttachmentFromLink(const std::wstring& link) {
    const std::wstring guid = MorvekGetAttachmentGUIDFromLink(link);
    return guid.empty() ? nullptr : GetAttachmentByGUID(guid);
}

std::wstring MorvekGetDocumentLink(IQovDocument* document) {
    return QovFormatMessage1(L"qov:open_document?guid=%1", MorvekGetDocumentGUID(document));
}

std::wstring MorvekGetAttachmentLink(IQovDocumentAttachment* attachment) {
    return QovFormatMessage1(L"qov:open_attachment?guid=%1", MorvekGetAttachmentGUID(attachment));
}

BOOL MorvekIsMorvekLink(const std::wstring& text) { return wstr::StartsWithNoCase(text, kMorvekPrefix); }

BOOL MorvekIsQovLink(const std::wstring& text) {
    return MorvekIsMorvekLink(text) || wstr::StartsWithNoCase(text, kQovPrefix);
}

std::wstring MorvekGetLinkParam(const std::wstring& link, const std::wstring& name) {
    std::wstring params;
    return LinkParams(link, params) ? NamedParam(params, name) : std::wstring();
}

std::wstring MorvekGetLinkCommand(const std::wstring& link) {
    if (!MorvekIsQovLink(link)) return std::wstring();
    // Must come before the cut below, which assumes the four characters of "qov:".
    if (MorvekIsMorvekLink(link)) {
        // Lower-cased because the comparisons below are exact.
        const std::wstring type = wstr::Lower(MorvekGetLinkParam(link, L"type"));
        if (type == L"document") return kOpenDocument;
        if (type == L"attachment") return kOpenAttachment;
        return L"unknown_command";
    }
    if (link.size() <= 5) return std::wstring();
    // "qov:open_document?guid=A" becomes "open_document?guid=A", and the "?" at index 13 then
    // leaves "open_document".
    std::wstring command = link.substr(4);
    const size_t question = command.find(L'?');
    if (question != std::wstring::npos) command.resize(question);
    return command;
}

BOOL MorvekIsOpenDocumentLink(const std::wstring& link) {
    // Tests the command only: "qov:open_document" passes although it has no GUID to open.
    return MorvekIsQovLink(link) && wstr::EqualNoCase(MorvekGetLinkCommand(link), kOpenDocument);
}

BOOL MorvekIsOpenAttachmentLink(const std::wstring& link) {
    return MorvekIsQovLink(link) && wstr::EqualNoCase(MorvekGetLinkCommand(link), kOpenAttachment);
}

std::wstring MorvekGetLinkGUID(const std::wstring& link) {
    std::wstring params;
    if (!LinkParams(link, params)) return std::wstring();
    // The cut is made before the parameters are split, so "guid=A#p2" gives A, while a "guid" that
    // stands after the "#" is not found.
    const size_t hash = params.find(L'#');
    if (hash != std::wstring::npos) params.resize(hash);
    return NamedParam(params, L"guid");
}

std::wstring MorvekGetDocumentGUIDFromLink(const std::wstring& link) { return GuidOfCommand(link, kOpenDocument); }

std::wstring MorvekGetAttachmentGUIDFromLink(const std::wstring& link) {
    return GuidOfCommand(link, kOpenAttachment);
}
