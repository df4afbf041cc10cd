// The editor's window: a title line, the text and Save / Cancel. Saving makes the new document and
// closes the window; with /NoEmptyTitle=1 an empty title is refused with a note above the buttons.
#pragma once

#include <windows.h>

#include <string>

#include "product/QovHtmlEditor/EditorSave.h"
#include "winlayer/dialog.h"

class CQovEditorWindow : public CQovDialogImpl<CQovEditorWindow> {
public:
    enum : WORD { kTitleLabel = 1001, kTitleEdit = 1002, kTextEdit = 1003, kNote = 1004 };
    // Exit codes of the program.
    enum : int { kSaved = 0, kCancelled = 1, kFailed = 2 };

    CQovEditorWindow(const QovEditorCommand& command, const QovEditorContent& content);
    const DLGTEMPLATE* GetDialogTemplate() { return m_template.Get(); }

    QOV_BEGIN_MSG_MAP(CQovEditorWindow)
        QOV_MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        QOV_COMMAND_ID_HANDLER(IDOK, OnSave)
        QOV_COMMAND_ID_HANDLER(IDCANCEL, OnCancel)
    QOV_END_MSG_MAP()

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSave(WORD, WORD, HWND, BOOL&);
    LRESULT OnCancel(WORD, WORD, HWND, BOOL&);

    QovEditorCommand m_command;
    QovEditorContent m_content;
    CQovDialogTemplate m_template;
};
