/*
 * Looks up a document by GUID, reads its properties one call at a time, and exports its content as
 * a temporary HTML file or a memory stream. Objects arrive from the base as IDispatch and are
 * turned into typed interfaces before they leave. Failure shows only in the result: null, an empty
 * text or FALSE. The stream route depends on the file name property, because it reads that file
 * itself, while the HTML route lets the document write its own file.
 */
#include "kbclient/MorvekDocuments.h"

#include "foundation/QovDataStore.h"
#include "foundation/QovFileStream.h"
#include "foundation/QovPath.h"
#include "kbclient/MorvekKbCall.h"

using namespace morvekkb;

ComPtr<IQovDocument> CMorvekDatabase::GetDocumentByGUID(const std::wstring& guid) {
    if (!IsAttached(m_database.Get())) return nullptr;
    ComPtr<IDispatch> document;
    const HRESULT hr = m_database->GetDocumentByGUID(CQovBstr(guid), &document);
    // A GUID the base does not hold is an answer, not a failure.
    if (FAILED(hr) && hr != HRESULT_FROM_WIN32(ERROR_NOT_FOUND)) MorvekLog1(L"Failed to get document: %1", guid);
    if (FAILED(hr)) return nullptr;
    return QueryAs<IQovDocument>(document.Get());
}

std::wstring MorvekGetDocumentGUID(IQovDocument* document) { return ReadText(document, &IQovDocument::get_GUID); }

std::wstring MorvekGetDocumentTitle(IQovDocument* document) { return ReadText(document, &IQovDocument::get_Title); }

std::wstring MorvekGetDocumentLocation(IQovDocument* document) {
    return ReadText(document, &IQovDocument::get_Location);
}

std::wstring MorvekGetDocumentType(IQovDocument* document) { return ReadText(document, &IQovDocument::get_Type); }

std::wstring MorvekGetDocumentFileName(IQovDocument* document) {
    return ReadText(document, &IQovDocument::get_FileName);
}

std::wstring MorvekGetDocumentFileType(IQovDocument* document) {
    return ReadText(document, &IQovDocument::get_FileType);
}

// The result of the other overload is dropped here, so a failed read looks the same as an empty
// note. Callers that write the text back need the overload that returns BOOL.
std::wstring MorvekGetDocumentText(IQovDocument* document, LONG flags) {
    std::wstring text;
    MorvekGetDocumentText(document, flags, text);
    return text;
}

BOOL MorvekGetDocumentText(IQovDocument* document, LONG flags, std::wstring& text) {
    CQovBstr result;
    HRESULT hr = document ? document->GetText(flags, result.Address()) : E_POINTER;
    // Assigned on failure too, so the caller's earlier text never survives a failed call.
    text = result.Text();
    return SUCCEEDED(hr);
}

ComPtr<IQovFolder> MorvekGetDocumentFolder(IQovDocument* document) {
    ComPtr<IDispatch> folder;
    HRESULT hr = document ? document->get_Folder(&folder) : E_POINTER;
    // A folder object without the IQovFolder interface counts as a failure and is logged like a
    // failed call.
    ComPtr<IQovFolder> result = SUCCEEDED(hr) ? QueryAs<IQovFolder>(folder.Get()) : nullptr;
    if (!result) MorvekLog1(L"Failed to get the folder of the document: %1", MorvekGetDocumentTitle(document));
    return result;
}

ComPtr<IQovDatabase> MorvekGetDocumentDatabase(IQovDocument* document) {
    return ReadObjectAs<IQovDatabase>(document, &IQovDocument::get_Database);
}

std::wstring MorvekGetDocumentDatabasePath(IQovDocument* document) {
    ComPtr<IQovDatabase> database = MorvekGetDocumentDatabase(document);
    return ReadText(database.Get(), &IQovDatabase::get_DatabasePath);
}

ComPtr<IQovDocument> MorvekCreateDocument(IQovFolder* folder, const std::wstring& title, const std::wstring& second) {
    ComPtr<IDispatch> document;
    HRESULT hr = folder ? folder->CreateDocument(CQovBstr(title), CQovBstr(second), &document) : E_POINTER;
    return TakeObject<IQovDocument>(hr, document, L"Failed to create document: %1", title);
}

// The number goes into the file name and is also passed to SaveToHtml, so exports of one document
// with different numbers lie side by side. GUID {A} with number 2 gives {A}_2.htm; asking again
// with 2 names the same file.
std::wstring MorvekSaveDocumentToTempHtml(IQovDocument* document, LONG number) {
    if (!document) return std::wstring();
    const std::wstring fileName =
        QovGetProductTempPath() + MorvekGetDocumentGUID(document) + L"_" + std::to_wstring(number) + L".htm";
    if (FAILED(document->SaveToHtml(CQovBstr(fileName), number))) return std::wstring();
    return fileName;
}

ComPtr<IStream> MorvekLoadDocumentToStream(IQovDocument* document) {
    const std::wstring path = MorvekGetDocumentFileName(document);
    if (!QovIsFileExists(path)) {
        MorvekLog1(L"%1 does not exists!", path);
        return nullptr;
    }
    ComPtr<IStream> stream;
    // With TRUE the stream owns its memory block and frees it on the last release, so the caller
    // only has to hold the returned pointer.
    if (FAILED(::CreateStreamOnHGlobal(nullptr, TRUE, &stream)) || !stream) {
        MorvekLog1(L"Failed to create stream: %1", path);
        return nullptr;
    }
    if (!QovLoadStreamFromFile(path, stream.Get())) {
        MorvekLog1(L"Failed to load document into stream: %1", path);
        return nullptr;
    }
    QovRewindStream(stream.Get());  // readers start at the beginning
    return stream;
}
