/*
 * Reads the editor's starting title and text from a file, and later stores the edited content as a
 * new document. Saving opens the knowledge base, creates the document, sets its body and type,
 * reads its GUID, closes the base and then announces the document. Each save opens and closes the
 * base itself, so nothing stays open between two attempts.
 */
#include "product/QovHtmlEditor/EditorSave.h"

#include "foundation/QovMessage.h"
#include "foundation/QovPath.h"
#include "foundation/QovTextFile.h"
#include "foundation/QovTranslate.h"
#include "kbclient/MorvekDatabaseEx.h"
#include "kbclient/MorvekMailbox.h"
#include "product/QovTools/impl/QovToolsHtml.h"
#include "winlayer/com.h"
#include "winlayer/strings.h"

// A file that is not named, does not exist or cannot be read gives empty content, not an error:
// the editor then starts blank.
QovEditorContent QovLoadEditorContent(const QovEditorCommand& command) {
    QovEditorContent content;
    std::wstring text;
    if (command.fileName.empty() || !QovIsFileExists(command.fileName) || !QovLoadHtmlTextFile(command.fileName, text))
        return content;
    // Lower case, so that PAGE.HTM is also treated as a page; other extensions are taken as plain
    // text, titled after the file.
    const std::wstring ext = wstr::Lower(QovExtractFileExt(command.fileName));
    const bool page = ext == L".htm" || ext == L".html";
    content.text = page ? QovToolsHtmlToText(text) : text;
    if (!command.initEmptyTitle) content.title = page ? QovToolsGetHtmlTitle(text) : QovExtractFileTitle(command.fileName);
    return content;
}

QovEditorSaveResult QovSaveEditorContent(const QovEditorCommand& command, const QovEditorContent& content,
                                         std::wstring& guid, std::wstring& why) {
    const std::wstring title = wstr::Trim(content.title);
    // Checked on the trimmed title, so blanks alone count as empty, and before the base is opened,
    // so this refusal touches nothing.
    if (title.empty() && command.noEmptyTitle) return QovEditorSaveResult::NeedsTitle;
    CMorvekDatabaseEx database;
    std::wstring error;
    if (!database.OpenEx(command.databasePath, L"", 0, error)) {
        QovEditorLog(command, L"cannot open the knowledge base " + command.databasePath + L": " + error);
        why = QovFormatMessage2(QovTranslate(L"The knowledge base %1 cannot be opened.\n\n%2"),
                                command.databasePath, error);
        return QovEditorSaveResult::Failed;
    }
    // May be null; the chain below turns that into E_FAIL.
    ComPtr<IQovDatabase> engine = database.GetDatabase();
    ComPtr<IDispatch> created;
    ComPtr<IQovDocument> document;
    // The body is the text shown as a page body: what the user typed, nothing of it read as markup.
    const std::wstring body = QovToolsGetHtmlBody(QovToolsTextToHtml(content.text, title, 4));
    // Each step runs only if those before it succeeded, so document is set whenever hr is still a
    // success at the end. An empty type is skipped and leaves the document's type as it was
    // created.
    HRESULT hr = engine ? engine->CreateDocument(CQovBstr(command.location), CQovBstr(title), &created) : E_FAIL;
    if (SUCCEEDED(hr)) hr = created.As(&document);
    if (SUCCEEDED(hr)) hr = document->SetBody(CQovBstr(wstr::Trim(body)), 0);
    if (SUCCEEDED(hr) && !command.documentType.empty()) hr = document->put_Type(CQovBstr(command.documentType));
    if (FAILED(hr)) {
        QovEditorLog(command, L"cannot save the document in " + command.location);
        why = QovFormatMessage2(QovTranslate(L"The knowledge base %1 did not take the document in %2."),
                                command.databasePath, command.location);
        database.Close();
        return QovEditorSaveResult::Failed;
    }
    CQovBstr id;
    document->get_GUID(id.Address());
    guid = id.Text();
    database.Close();
    // Sent after the base is closed and on this path only, so a failed save announces nothing.
    CMorvekObjectMessage message(MorvekGetObjectMessageName(MORVEK_OBJECT_DOCUMENT));
    message.SendObjectEvent(MORVEK_OBJECT_DOCUMENT, MORVEK_OBJECT_EVENT_MODIFIED, guid);
    return QovEditorSaveResult::Saved;
}
