// The calendar window: a heading with the period, the list of its events (date, time, title,
// reminder, state) and the buttons that make a new event, complete the selected one or silence its
// reminder. It lists again when another program reports a changed event.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include "kbclient/MorvekDatabase.h"
#include "product/MorvekCalendar/MorvekCalendarEvents.h"
#include "ui/QovRegisteredMessages.h"
#include "winlayer/app.h"
#include "winlayer/dialog.h"

class CMorvekCalendarDlg : public CQovDialogImpl<CMorvekCalendarDlg>, public CQovMessageFilter {
public:
    enum : WORD { kPeriod = 1001, kList = 1002, kComplete = 1003, kSilence = 1004, kNew = 1005 };
    // Today and the days after it that the list covers.
    static constexpr int kDaysAhead = 7;

    // The database is lent and must outlive the window.
    explicit CMorvekCalendarDlg(CMorvekDatabase& database) : m_database(database) {}

    const DLGTEMPLATE* GetDialogTemplate();
    BOOL PreTranslateMessage(MSG* msg) override;

    QOV_BEGIN_MSG_MAP(CMorvekCalendarDlg)
        QOV_REGISTERED_MESSAGE_HANDLER(Morvek_CalendarEventModified, OnCalendarEventModified)
        QOV_MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        QOV_MESSAGE_HANDLER(WM_SIZE, OnSize)
        QOV_MESSAGE_HANDLER(WM_GETMINMAXINFO, OnGetMinMaxInfo)
        QOV_MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        QOV_NOTIFY_HANDLER(kList, LVN_ITEMCHANGED, OnListItemChanged)
        QOV_COMMAND_ID_HANDLER(kNew, OnNew)
        QOV_COMMAND_ID_HANDLER(kComplete, OnComplete)
        QOV_COMMAND_ID_HANDLER(kSilence, OnSilence)
        QOV_COMMAND_ID_HANDLER(IDCANCEL, OnClose)
    QOV_END_MSG_MAP()

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSize(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnGetMinMaxInfo(UINT, WPARAM, LPARAM lParam, BOOL&);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled);
    LRESULT OnCalendarEventModified(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnListItemChanged(int, LPNMHDR, BOOL&);
    LRESULT OnNew(WORD, WORD, HWND, BOOL&);
    LRESULT OnComplete(WORD, WORD, HWND, BOOL&);
    LRESULT OnSilence(WORD, WORD, HWND, BOOL&);
    LRESULT OnClose(WORD, WORD, HWND, BOOL&);

    // Stores one answer to the selected event when it applies to it.
    void Answer(BOOL (CMorvekCalendarEvents::*applies)(int) const, BOOL (CMorvekCalendarEvents::*store)(int));
    // Reads the period's events again and lists them, selecting the event of that GUID (by default
    // the one selected before).
    void Reload(std::wstring select = std::wstring());
    void SetRowTexts(int index);
    int Selected() const;
    // The buttons' enabled state, apart from what they do.
    void UpdateCommands();
    void Layout();
    SIZE Dlu(int x, int y) const;

    CMorvekDatabase& m_database;
    CMorvekCalendarEvents m_events;
    CQovDialogTemplate m_template;
    HWND m_list = nullptr;
};
