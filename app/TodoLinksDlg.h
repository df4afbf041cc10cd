// The dialog in which a task's links are edited: one entry per linked document that exists, shown
// by its title; documents are added through the controls library's picker.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "foundation/QovTypes.h"
#include "kbclient/MorvekDatabase.h"
#include "resources/QovTasksResource.h"
#include "winlayer/dialog.h"

class CTodoLinksDlg : public CQovDialogImpl<CTodoLinksDlg> {
public:
    enum { IDD = IDD_QOVTASKS_TODO_LINKS };

    CTodoLinksDlg(CMorvekDatabase* database, const QovStringArray& links) : m_pDatabase(database), m_links(links) {}

    // After IDOK: the GUID texts of the entries, in list order.
    const QovStringArray& GetLinks() const { return m_links; }
    // Appends an entry (the picker's answer goes through here).
    void AddEntry(const std::wstring& title, const std::wstring& guid);

    QOV_BEGIN_MSG_MAP(CTodoLinksDlg)
        QOV_MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        QOV_COMMAND_ID_HANDLER(IDC_TODO_LINKS_ADD, OnAdd)
        QOV_COMMAND_ID_HANDLER(IDC_TODO_LINKS_REMOVE, OnRemove)
        QOV_COMMAND_ID_HANDLER(IDOK, OnOK)
        QOV_COMMAND_ID_HANDLER(IDCANCEL, OnCancel)
    QOV_END_MSG_MAP()

    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnAdd(WORD, WORD, HWND, BOOL&);
    LRESULT OnRemove(WORD, WORD, HWND, BOOL&);
    LRESULT OnOK(WORD, WORD, HWND, BOOL&);
    LRESULT OnCancel(WORD, WORD, HWND, BOOL&);

private:
    CMorvekDatabase* m_pDatabase;
    QovStringArray m_links;
    // The GUID of each list entry, by position: entries are told apart by place, never by title.
    QovStringArray m_entries;
};
