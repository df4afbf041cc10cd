// Editing a note in another program: the product's own HTML editor or an editor the user lists in
// the settings ([Editor] Count and DefaultEditor2, [Editor_<i>] Name, FileName, CommandLine,
// TextEditor, UTF8Encoding). The note goes into a temporary file, the editor is started on it, and
// MorvekTrackDocument takes the file back into the note. Also: when a note is better opened through
// its only attachment (an Office or PDF file). Failures give FALSE or an empty result, no log line.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "kbclient/MorvekDatabase.h"

class CMorvekEditor {
public:
    std::wstring Name;         // shown to the user; the editor's key
    std::wstring FileName;     // the program's path
    std::wstring CommandLine;  // "%FileName%" stands for the quoted file; empty means "%FileName%"
    BOOL TextEditor = FALSE;   // takes plain text rather than HTML
    BOOL UTF8Encoding = FALSE; // text as UTF-8 without a mark; HTML saved with flag 2
};

// "<product name> Html Editor", <program folder>QovHtmlEditor.exe, no command line, both flags off.
std::wstring MorvekGetBuiltInEditorName();
CMorvekEditor MorvekGetBuiltInEditor();
BOOL MorvekBuiltInEditorExists();
BOOL MorvekIsBuiltInEditor(const CMorvekEditor& editor);

// The built-in editor first when its program exists, then every listed editor with a name and an
// existing program other than the built-in one.
BOOL MorvekGetEditors(std::vector<CMorvekEditor>& editors);
// Writes Count and every editor's section, then saves once.
BOOL MorvekSetEditors(const std::vector<CMorvekEditor>& editors);
int MorvekFindEditorByName(const std::vector<CMorvekEditor>& editors, const std::wstring& name);
int MorvekFindEditorByFileName(const std::vector<CMorvekEditor>& editors, const std::wstring& fileName);
// The listed editor that DefaultEditor2 names; an empty record when none does.
CMorvekEditor MorvekGetDefaultEditor();
std::wstring MorvekGetDefaultEditorName();

std::wstring MorvekGetDocumentFileTypeLower(IQovDocument* document);
std::wstring MorvekGetAttachmentFileExt(IQovDocumentAttachment* attachment);  // lower case, with the dot
ComPtr<IQovDocumentAttachment> MorvekGetSingleAttachment(IQovDocument* document);
// ".pdf", ".doc", ".docx", ".xls", ".xlsx" without regard to case.
BOOL MorvekIsOleFileExt(const wchar_t* extension);
// The only attachment when its extension equals the document's file type and is an OLE type; with
// checkSetting, only while [Explorer] UsingOle is on.
ComPtr<IQovDocumentAttachment> MorvekGetOleAttachment(IQovDocument* document, BOOL checkSetting);

// The editor's command line with every "%FileName%" replaced by the quoted file.
std::wstring MorvekGetEditorCommandLine(const CMorvekEditor& editor, const std::wstring& fileName);
BOOL MorvekEditDocumentInEditor(const CMorvekEditor& editor, IQovDocument* document);
