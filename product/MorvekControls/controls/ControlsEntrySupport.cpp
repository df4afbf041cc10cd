/*
 * Helpers for the library entries: they parse an argument line, choose the target folder and turn
 * a file into a document. An import first converts the file to a page and takes its body, then
 * creates the document, adds the attachment for an office type, and finally tells other programs.
 * Failures are reported through return values and the log, without a window.
 */
#include "product/MorvekControls/controls/ControlsEntries.h"

#include "foundation/QovCommandLine.h"
#include "foundation/QovGlobal.h"
#include "foundation/QovPath.h"
#include "foundation/QovStringList.h"
#include "foundation/QovTextFile.h"
#include "kbclient/QovToolsDll.h"
#include "product/MorvekControls/controls/ControlsKnowledgeBase.h"
#include "winlayer/com.h"
#include "winlayer/strings.h"

QovStringArray ControlsEntryArguments(LPCWSTR arguments) {
    QovStringArray items;
    // A null argument line is parsed as an empty one, which leaves the switches at their defaults.
    QovParseCommandLine(arguments ? arguments : L"", items);
    return items;
}

HRESULT ControlsEntryNotAvailable(const wchar_t* entry, const std::wstring& why) {
    MorvekLog(std::wstring(entry) + L": not available here: " + why);
    return HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED);
}

std::wstring ControlsEntryLocation(const wchar_t* entry, const QovStringArray& items) {
    const std::wstring location = QovGetCommandLineValue(items, L"Location");
    // A given location wins, and /PromptLocation is then not looked at.
    if (!location.empty()) return location;
    if (QovGetCommandLineBool(items, L"PromptLocation", FALSE))
        MorvekLog(std::wstring(entry) + L": no window to ask for the folder in; /My Drafts/ is used");
    return L"/My Drafts/";
}

BOOL ControlsReadPageBody(const std::wstring& htmlFile, std::wstring& body) {
    std::wstring page;
    if (!QovLoadHtmlTextFile(htmlFile, page)) return FALSE;
    return SUCCEEDED(MorvekGetToolsDll().HtmlGetContent(page, body));
}

BOOL ControlsImportFile(IQovDatabase* database, const std::wstring& location, const std::wstring& file,
                        std::wstring& guid) {
    // Lower case makes .DOCX and .docx the same type, both for the test and for the file type
    // stored with the document.
    const std::wstring ext = wstr::Lower(QovExtractFileExt(file));
    const bool office = MorvekIsOfficeFileExt(ext) != FALSE;
    std::wstring htmlFile, body;
    // The body is read only after the conversion has named a page file.
    if (!MorvekImportFileToHtml(file.c_str(), htmlFile) || !ControlsReadPageBody(htmlFile, body)) {
        // An office file without a program to read it still comes in, as its attachment.
        if (!office) return FALSE;
        body = L"<p>" + QovReplaceText(QovExtractFileName(file), L"&", L"&amp;") + L"</p>";
    }
    ComPtr<IDispatch> created;
    ComPtr<IQovDocument> document;
    if (FAILED(database->CreateDocument(CQovBstr(location), CQovBstr(QovExtractFileTitle(file)), &created)) ||
        FAILED(created.As(&document)) || FAILED(document->SetBody(CQovBstr(body), 0))) {
        MorvekLog(L"Failed to create document: " + QovExtractFileTitle(file));
        return FALSE;
    }
    // The document already has its body here, so a failure to attach is logged and the import
    // still counts as done.
    if (office) {
        ComPtr<IDispatch> attachment;
        if (FAILED(document->AddAttachment(CQovBstr(file), &attachment)) || FAILED(document->put_FileType(CQovBstr(ext))))
            MorvekLog(L"Failed to attach the file: " + file);
    }
    CQovBstr id;
    document->get_GUID(id.Address());
    guid = id.Text();
    // Sent last, so that a listener that reads the document at once finds its body and attachment
    // in place.
    ControlsNotifyDocumentChanged(guid);
    return TRUE;
}
