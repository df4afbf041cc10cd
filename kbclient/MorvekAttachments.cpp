/*
 * Lists attachments and turns the file name stored in each into a full path below the knowledge
 * base's attachments folder. A name travels from the engine object through CheckedFileName, which
 * derives the folder from the database path and lets MorvekResolveAttachmentPath accept or refuse
 * it; the list, single-path and stream functions all take their paths from there. An empty path
 * means that no usable name was found. List functions append to the caller's container and report
 * a skipped file through their result.
 */
#include "kbclient/MorvekAttachments.h"

#include "foundation/QovFileStream.h"
#include "foundation/QovPath.h"
#include "foundation/QovStringList.h"
#include "kbclient/MorvekDocuments.h"
#include "kbclient/MorvekKbCall.h"
#include "winlayer/strings.h"

using namespace morvekkb;

namespace {

const wchar_t kDocumentAttachmentsFailed[] = L"Failed to get attachments";

// An empty piece counts too, since nothing is found in it: "", "..", ". ." and ".. " match, while
// "..a" does not.
bool IsDotsAndBlanks(const std::wstring& piece) {
    return piece.find_first_not_of(L". ") == std::wstring::npos;
}

// The checked path of the attachment's file in the knowledge base at databasePath.
std::wstring CheckedFileName(IQovDocumentAttachment* attachment, const std::wstring& databasePath) {
    const std::wstring stored = ReadText(attachment, &IQovDocumentAttachment::get_FileName);
    std::wstring path;
    // An attachment without a stored name gives an empty path with no refusal line; the line below
    // is kept for names that were present but not accepted.
    if (stored.empty()) return path;
    if (!MorvekResolveAttachmentPath(MorvekGetAttachmentsFolder(databasePath), stored, path))
        MorvekLog1(L"Refused attachment file outside the attachments folder: %1", stored);
    return path;
}

BOOL AppendFileNames(const std::vector<ComPtr<IQovDocumentAttachment>>& attachments,
                     const std::wstring& databasePath, QovStringArray& fileNames) {
    BOOL all = TRUE;
    for (const ComPtr<IQovDocumentAttachment>& attachment : attachments) {
        const std::wstring path = CheckedFileName(attachment.Get(), databasePath);
        // A missing path does not stop the loop: the remaining files are still listed, and FALSE
        // tells the caller that the list is incomplete. An empty input gives TRUE.
        if (path.empty()) all = FALSE;
        else fileNames.push_back(path);
    }
    return all;
}

}  // namespace

// ---- Members of CMorvekDatabase ----

BOOL CMorvekDatabase::GetAllAttachments(std::vector<ComPtr<IQovDocumentAttachment>>& attachments) {
    if (!IsAttached(m_database.Get())) return FALSE;
    // No line of its own: the conversion reports an engine that gave nothing.
    ComPtr<IDispatch> list;
    m_database->get_AllAttachments(&list);
    return MorvekCollectionToVector(list.Get(), attachments);
}

BOOL CMorvekDatabase::GetAllAttachmentFileNames(QovStringArray& fileNames) {
    std::vector<ComPtr<IQovDocumentAttachment>> attachments;
    const BOOL listed = GetAllAttachments(attachments);
    // Runs even when the listing failed, so the names of attachments collected before the failure
    // still reach the caller. Joining both calls in one && expression would lose them.
    const BOOL inside = AppendFileNames(attachments, GetDatabasePath(), fileNames);
    return listed && inside;
}

ComPtr<IQovDocumentAttachment> CMorvekDatabase::GetAttachmentByGUID(const std::wstring& guid) {
    ComPtr<IDispatch> attachment;
    if (!m_database || FAILED(m_database->GetAttachmentByGUID(CQovBstr(guid), &attachment))) return nullptr;
    return QueryAs<IQovDocumentAttachment>(attachment.Get());
}

// ---- Attachments ----

std::wstring MorvekGetObjectName(IQovDocumentAttachment* attachment) {
    return ReadText(attachment, &IQovDocumentAttachment::get_Name);
}

BOOL MorvekGetDocumentAttachments(IQovDocument* document, std::vector<ComPtr<IQovDocumentAttachment>>& attachments) {
    return ReadList(document, &IQovDocument::get_Attachments, kDocumentAttachmentsFailed, attachments);
}

BOOL MorvekGetDocumentAttachmentFileNames(IQovDocument* document, QovStringArray& fileNames) {
    std::vector<ComPtr<IQovDocumentAttachment>> attachments;
    const BOOL listed = MorvekGetDocumentAttachments(document, attachments);
    const BOOL inside = AppendFileNames(attachments, MorvekGetDocumentDatabasePath(document), fileNames);
    return listed && inside;
}

BOOL MorvekGetDocumentAttachmentNameSet(IQovDocument* document, std::set<std::wstring>& names) {
    std::vector<ComPtr<IQovDocumentAttachment>> attachments;
    // Names are added only after a complete listing, unlike the file-name functions, which also
    // keep a partial one.
    if (!MorvekGetDocumentAttachments(document, attachments)) {
        MorvekLog(L"Failed to cast get document attachments!");
        return FALSE;
    }
    // Attachments that share a name become one entry, so the set can be smaller than the
    // attachment count. Names differing only in case stay apart.
    for (const ComPtr<IQovDocumentAttachment>& attachment : attachments)
        names.insert(MorvekGetObjectName(attachment.Get()));
    return TRUE;
}

std::wstring MorvekGetAttachmentFileName(IQovDocumentAttachment* attachment) {
    if (!attachment) return std::wstring();
    // The folder comes from the owning document's database path. The temporary owner pointer lives
    // until the whole expression ends, so the raw pointer taken from it stays valid during the
    // call.
    return CheckedFileName(attachment, MorvekGetDocumentDatabasePath(MorvekGetAttachmentDocument(attachment).Get()));
}

ComPtr<IQovDocument> MorvekGetAttachmentDocument(IQovDocumentAttachment* attachment) {
    return ReadObjectAs<IQovDocument>(attachment, &IQovDocumentAttachment::get_Document);
}

std::wstring MorvekGetAttachmentDocumentTitle(IQovDocumentAttachment* attachment) {
    ComPtr<IQovDocument> owner = MorvekGetAttachmentDocument(attachment);
    return owner ? MorvekGetDocumentTitle(owner.Get()) : std::wstring();
}

ComPtr<IStream> MorvekLoadAttachmentToStream(IQovDocumentAttachment* attachment) {
    // Going through the checked path means that the stream is not opened on the raw stored name.
    const std::wstring path = MorvekGetAttachmentFileName(attachment);
    if (!QovIsFileExists(path)) {
        MorvekLog1(L"%1 does not exists!", path);
        return nullptr;
    }
    return QovOpenFileReadStream(path);
}

std::wstring MorvekGetAttachmentsFolder(const std::wstring& databasePath) {
    if (databasePath.empty()) return std::wstring();
    std::wstring folder = QovReplaceCharCopy(databasePath, L'/', L'\\');
    QovPathAddBackslash(folder);
    // The closing backslash matters to the prefix test in MorvekResolveAttachmentPath: without it
    // a sibling such as "AttachmentsOld\x" would match the folder too.
    return folder + L"Attachments\\";
}

BOOL MorvekResolveAttachmentPath(const std::wstring& attachmentsFolder, const std::wstring& stored,
                                 std::wstring& path) {
    path.clear();
    if (attachmentsFolder.empty() || stored.empty()) return FALSE;
    const std::wstring text = QovReplaceCharCopy(stored, L'/', L'\\');
    // With the folder "C:\Kb\Attachments\", a stored "c:/kb/attachments/a/b.png" leaves "a\b.png",
    // and the result takes the folder's own spelling. A stored name equal to the folder leaves
    // nothing and is refused below.
    const std::wstring relative =
        wstr::StartsWithNoCase(text, attachmentsFolder) ? text.substr(attachmentsFolder.size()) : text;
    // Rooted ("\x", "\\server", "\\?\"), drive ("C:x", "C:\x") and stream ("a:b") paths all end here.
    if (relative.empty() || relative[0] == L'\\' || relative.find(L':') != std::wstring::npos) return FALSE;
    size_t start = 0;
    // Each piece between backslashes is tested, the last one included: "a\..\b" stops at its
    // second piece. A trailing backslash leaves an empty last piece and is refused as well.
    while (true) {
        const size_t end = relative.find(L'\\', start);
        const std::wstring piece = relative.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
        if (IsDotsAndBlanks(piece)) return FALSE;
        if (end == std::wstring::npos) break;
        start = end + 1;
    }
    // Reached only after every piece has passed, so a refusal leaves path as empty as it was made
    // at the start.
    path = attachmentsFolder + relative;
    return TRUE;
}
