// The editor's document: the title and text it starts with, and saving them as a new document.
#pragma once

#include <string>

#include "product/QovHtmlEditor/EditorCommand.h"

struct QovEditorContent {
    std::wstring title;
    std::wstring text;
};

// From the command's file when it exists: its title (unless the title is to start empty) and its
// text (a page's text, or a plain text as it is).
QovEditorContent QovLoadEditorContent(const QovEditorCommand& command);

enum class QovEditorSaveResult { Saved, NeedsTitle, Failed };
// A new document of the command's type at its location of its knowledge base, with the text as its
// body; the other programs hear of it through the mailbox. guid gets the new document's GUID; why,
// on Failed, the reason in words for the user.
QovEditorSaveResult QovSaveEditorContent(const QovEditorCommand& command, const QovEditorContent& content,
                                         std::wstring& guid, std::wstring& why);
