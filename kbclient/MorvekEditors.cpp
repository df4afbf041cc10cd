/*
 * Keeps the list of external editors in the settings and opens a note in one of them. Editing
 * writes the note to a fresh temporary file in the form the editor's two flags ask for, starts the
 * program with that file on its command line, and hands the file, the process handle and the same
 * flags to the tracking call. The list read from the settings is filtered, so lookups and the
 * default editor see only entries that can be started. The attachment helpers decide whether a
 * document counts as its single Office or PDF attachment.
 */
#include "kbclient/MorvekEditors.h"

#include "foundation/QovIdentity.h"
#include "foundation/QovPath.h"
#include "foundation/QovSettings.h"
#include "foundation/QovStringList.h"
#include "foundation/QovSystem.h"
#include "foundation/QovTextFile.h"
#include "kbclient/MorvekAttachments.h"
#include "kbclient/MorvekDocuments.h"
#include "kbclient/MorvekSettingsKeys.h"
#include "kbclient/MorvekSiblingCalls.h"
#include "winlayer/strings.h"

namespace {

const wchar_t kEditorSection[] = L"Editor";
const wchar_t kBuiltInFileName[] = L"QovHtmlEditor.exe";
// Compared as literal text in the user's command line; changing it would break the lines already
// stored in settings.
const wchar_t kFileNameMark[] = L"%FileName%";

// Sections are numbered from zero: index 0 is "Editor_0". Reading and writing both build the name
// here, so they stay in step.
std::wstring EditorSection(size_t index) { return L"Editor_" + std::to_wstring(index); }

// Only the file name part counts, so a QovHtmlEditor.exe in any folder is taken for the built-in
// editor.
bool IsBuiltInFileName(const std::wstring& path) {
    return wstr::EqualNoCase(QovExtractFileName(path), kBuiltInFileName);
}

// <system temp><tick count>\, created.
std::wstring NewTempFolder() {
    // The closing backslash lets callers append a file name directly.
    std::wstring folder = QovGetTempPath() + std::to_wstring(::GetTickCount()) + L"\\";
    return QovEnsurePathExists(folder) ? folder : std::wstring();
}

// The note written into a new file for the editor; empty when that fails.
std::wstring WriteNoteFile(const CMorvekEditor& editor, IQovDocument* document) {
    const std::wstring folder = NewTempFolder();
    if (folder.empty()) return folder;
    // The tick count is read a second time, so the file's number may differ from the folder's, as
    // in 5000\5016.txt. Nothing may derive one from the other.
    const std::wstring stem = folder + std::to_wstring(::GetTickCount());
    if (editor.TextEditor) {
        const std::wstring file = stem + L".txt";
        std::wstring text;
        // A text that cannot be read is not handed out as empty, to be edited and saved back over it.
        if (!MorvekGetDocumentText(document, 0, text)) return std::wstring();
        const bool written = editor.UTF8Encoding
                                 ? QovSaveMultiByteTextFile(file, QovUnicodeToMultiByte(CP_UTF8, text), true, false)
                                 : QovSaveUnicodeTextFile(file, text);
        return written ? file : std::wstring();
    }
    const std::wstring file = stem + L".htm";
    // The same UTF8Encoding flag is passed on to the tracking call, so the choice made here and
    // the one reported there must remain the same.
    if (FAILED(document->SaveToHtml(CQovBstr(file), editor.UTF8Encoding ? 2 : 0))) return std::wstring();
    return file;
}

}  // namespace

std::wstring MorvekGetBuiltInEditorName() { return QovGetProductName() + L" Html Editor"; }

CMorvekEditor MorvekGetBuiltInEditor() {
    CMorvekEditor editor;
    editor.Name = MorvekGetBuiltInEditorName();
    editor.FileName = QovGetHtmlEditorPath();
    return editor;
}

BOOL MorvekBuiltInEditorExists() { return QovIsFileExists(QovGetHtmlEditorPath()) ? TRUE : FALSE; }

BOOL MorvekIsBuiltInEditor(const CMorvekEditor& editor) {
    return IsBuiltInFileName(QovGetLongPath(editor.FileName)) ? TRUE : FALSE;
}

// Appends to the caller's list without clearing it, and returns TRUE even when there are no
// settings to read. Positions in the result are not section numbers: with the built-in editor
// present and Editor_1 skipped, Editor_0 and Editor_2 land at 1 and 2 of an empty list.
BOOL MorvekGetEditors(std::vector<CMorvekEditor>& editors) {
    if (MorvekBuiltInEditorExists()) editors.push_back(MorvekGetBuiltInEditor());
    IQovSettingsBase* settings = MorvekGetSettings();
    if (!settings) return TRUE;
    const int count = settings->GetInt(kEditorSection, L"Count", 0);
    for (int i = 0; i < count; ++i) {
        const std::wstring section = EditorSection(static_cast<size_t>(i));
        CMorvekEditor editor;
        editor.Name = settings->GetString(section, L"Name");
        editor.FileName = settings->GetString(section, L"FileName");
        editor.CommandLine = settings->GetString(section, L"CommandLine");
        editor.TextEditor = settings->GetBool(section, L"TextEditor", FALSE);
        editor.UTF8Encoding = settings->GetBool(section, L"UTF8Encoding", FALSE);
        // A stored built-in entry is dropped because the built-in editor was already added above
        // from its own path; otherwise a list saved with it would show it twice.
        if (IsBuiltInFileName(editor.FileName) || editor.Name.empty() || editor.FileName.empty() ||
            !QovIsFileExists(editor.FileName))
            continue;
        editors.push_back(std::move(editor));
    }
    return TRUE;
}

// The caller's vector is the whole new list. Sections left from a longer earlier list stay in the
// settings but lie beyond Count, so they are not read.
BOOL MorvekSetEditors(const std::vector<CMorvekEditor>& editors) {
    IQovSettingsBase* settings = MorvekGetSettings();
    if (!settings) return FALSE;
    // Each write carries the no-save flag, and the Save after the loop stores Count and the
    // sections together.
    settings->SetInt(kEditorSection, L"Count", static_cast<int>(editors.size()), QOV_SETTINGS_NO_SAVE);
    for (size_t i = 0; i < editors.size(); ++i) {
        const std::wstring section = EditorSection(i);
        settings->SetString(section, L"Name", editors[i].Name, QOV_SETTINGS_NO_SAVE);
        settings->SetString(section, L"FileName", editors[i].FileName, QOV_SETTINGS_NO_SAVE);
        settings->SetString(section, L"CommandLine", editors[i].CommandLine, QOV_SETTINGS_NO_SAVE);
        settings->SetBool(section, L"TextEditor", editors[i].TextEditor, QOV_SETTINGS_NO_SAVE);
        settings->SetBool(section, L"UTF8Encoding", editors[i].UTF8Encoding, QOV_SETTINGS_NO_SAVE);
    }
    settings->Save();
    return TRUE;
}

// With equal names the first entry wins, and the built-in editor comes first in a list filled by
// MorvekGetEditors. -1 means no match.
int MorvekFindEditorByName(const std::vector<CMorvekEditor>& editors, const std::wstring& name) {
    for (size_t i = 0; i < editors.size(); ++i)
        if (wstr::EqualNoCase(editors[i].Name, name)) return static_cast<int>(i);
    return -1;
}

int MorvekFindEditorByFileName(const std::vector<CMorvekEditor>& editors, const std::wstring& fileName) {
    // Both sides go through the same path conversion, so two spellings of one path are compared in
    // the same form.
    const std::wstring wanted = QovGetLongPath(fileName);
    for (size_t i = 0; i < editors.size(); ++i)
        if (wstr::EqualNoCase(QovGetLongPath(editors[i].FileName), wanted)) return static_cast<int>(i);
    return -1;
}

// The name is looked up in the filtered list, so a default whose program has since gone gives an
// empty record, just like a missing setting. Callers can test for an empty Name.
CMorvekEditor MorvekGetDefaultEditor() {
    IQovSettingsBase* settings = MorvekGetSettings();
    const std::wstring name = settings ? settings->GetString(kEditorSection, L"DefaultEditor2") : std::wstring();
    std::vector<CMorvekEditor> editors;
    MorvekGetEditors(editors);
    const int index = name.empty() ? -1 : MorvekFindEditorByName(editors, name);
    return index < 0 ? CMorvekEditor() : editors[static_cast<size_t>(index)];
}

std::wstring MorvekGetDefaultEditorName() { return MorvekGetDefaultEditor().Name; }

std::wstring MorvekGetDocumentFileTypeLower(IQovDocument* document) {
    return document ? wstr::Lower(MorvekGetDocumentFileType(document)) : std::wstring();
}

std::wstring MorvekGetAttachmentFileExt(IQovDocumentAttachment* attachment) {
    return attachment ? wstr::Lower(QovExtractFileExt(MorvekGetAttachmentFileName(attachment))) : std::wstring();
}

ComPtr<IQovDocumentAttachment> MorvekGetSingleAttachment(IQovDocument* document) {
    if (!document) return nullptr;
    std::vector<ComPtr<IQovDocumentAttachment>> attachments;
    MorvekGetDocumentAttachments(document, attachments);
    // Two or more attachments give null just as none does, since no single one could stand for the
    // document.
    return attachments.size() == 1 ? attachments[0] : nullptr;
}

BOOL MorvekIsOleFileExt(const wchar_t* extension) {
    if (!extension) return FALSE;
    for (const wchar_t* ole : {L".pdf", L".doc", L".docx", L".xls", L".xlsx"})
        if (wstr::EqualNoCase(extension, ole)) return TRUE;
    return FALSE;
}

// The cheap checks come first; attachments are listed only when the document has a file type. A
// type of ".pdf" with one attachment "Report.PDF" matches, because both sides are lowered. The
// type must include the dot, as the extension does.
ComPtr<IQovDocumentAttachment> MorvekGetOleAttachment(IQovDocument* document, BOOL checkSetting) {
    if (!document || (checkSetting && !MorvekGetUsingOle())) return nullptr;
    const std::wstring type = MorvekGetDocumentFileTypeLower(document);
    if (type.empty()) return nullptr;
    ComPtr<IQovDocumentAttachment> attachment = MorvekGetSingleAttachment(document);
    if (!attachment) return nullptr;
    return MorvekGetAttachmentFileExt(attachment.Get()) == type && MorvekIsOleFileExt(type.c_str()) ? attachment
                                                                                                   : nullptr;
}

std::wstring MorvekGetEditorCommandLine(const CMorvekEditor& editor, const std::wstring& fileName) {
    const std::wstring line = editor.CommandLine.empty() ? std::wstring(kFileNameMark) : editor.CommandLine;
    // The quotes keep a path with spaces in one argument, so a stored line should not put its own
    // around the mark. "-n %FileName%" with C:\T\1.txt becomes -n "C:\T\1.txt". A line without the
    // mark comes back unchanged and does not name the file.
    return QovReplaceText(line, kFileNameMark, L"\"" + fileName + L"\"");
}

// TRUE means that the editor was started and tracking was set up. FALSE can also come back with
// the editor already running, when the database path is empty or the tracking call fails.
BOOL MorvekEditDocumentInEditor(const CMorvekEditor& editor, IQovDocument* document) {
    if (!document) return FALSE;
    const std::wstring file = WriteNoteFile(editor, document);
    if (file.empty()) return FALSE;
    // This handle is owned here and must stay open until the tracking call has returned. Closing
    // it afterwards does not end the editor.
    HANDLE process = QovCreateProcess(editor.FileName, MorvekGetEditorCommandLine(editor, file), TRUE);
    if (!process) return FALSE;
    const std::wstring databasePath = MorvekGetDocumentDatabasePath(document);
    BOOL tracked = FALSE;
    if (!databasePath.empty())
        tracked = MorvekRunTrackDocument(databasePath, MorvekGetDocumentGUID(document), file, process, TRUE,
                                         editor.TextEditor, editor.UTF8Encoding);
    ::CloseHandle(process);
    return tracked;
}
