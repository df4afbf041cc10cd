// The dialog in which the user makes a calendar event: its title, the day and time it starts (typed
// as 2026-12-24 and 18:30, which read the same in every locale) and whether it reminds. OK keeps the
// dialog open and says why when a field cannot be read, or when the event cannot be stored.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "foundation/QovDateTime.h"
#include "winlayer/dialog.h"

// How long before its start a new event reminds, as the dialog's check box says.
constexpr LONG kMorvekNewEventReminderSeconds = 15 * 60;

struct MorvekNewCalendarEvent {
    std::wstring title;
    CQovDateTime start;
    BOOL remind = TRUE;
};

class CMorvekNewEventDlg : public CQovDialogImpl<CMorvekNewEventDlg> {
public:
    enum : WORD { kTitle = 1101, kDate = 1102, kTime = 1103, kRemind = 1104 };

    // Stores what OK read: TRUE once stored, else why says why.
    using Store = std::function<BOOL(const MorvekNewCalendarEvent& event, std::wstring& why)>;

    // The fields start with the next whole hour after now, reminding. OK ends the dialog only once
    // store (when given) took the event.
    explicit CMorvekNewEventDlg(const CQovDateTime& now, Store store = nullptr);

    const DLGTEMPLATE* GetDialogTemplate();
    // What OK read; meaningful after DoModal answered IDOK.
    const MorvekNewCalendarEvent& Event() const { return m_event; }

    QOV_BEGIN_MSG_MAP(CMorvekNewEventDlg)
        QOV_MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        QOV_COMMAND_ID_HANDLER(IDOK, OnOk)
        QOV_COMMAND_ID_HANDLER(IDCANCEL, OnCancel)
    QOV_END_MSG_MAP()

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnOk(WORD, WORD, HWND, BOOL&);
    LRESULT OnCancel(WORD, WORD, HWND, BOOL&);
    // Tells the user why a field cannot be taken and puts the keyboard on it.
    void Refuse(WORD id, const std::wstring& why);

    MorvekNewCalendarEvent m_event;
    Store m_store;
    CQovDialogTemplate m_template;
};
