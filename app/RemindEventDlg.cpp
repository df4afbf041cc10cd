/*
 * Shows the reminder for one calendar event and hands the user's answer to the callback given at
 * construction. Initialisation fills in the start time, the caption and the page, each on its own,
 * so a failure in one leaves the others in place. An answer that changes the event is written
 * first; only when that succeeds is the window destroyed and the callback told.
 */
#include "app/RemindEventDlg.h"

#include "app/MorvekTodoLists.h"
#include "app/QovProgramIcon.h"
#include "app/QovReminderEvents.h"
#include "app/QovTasksMessages.h"
#include "foundation/QovGlobal.h"
#include "foundation/QovMessage.h"
#include "foundation/QovTranslate.h"
#include "kbclient/MorvekDocumentQueries.h"
#include "kbclient/MorvekDocuments.h"
#include "kbclient/MorvekPrograms.h"

CRemindEventDlg::CRemindEventDlg(IQovCalendarEvent* event, AnswerHandler onAnswer)
    : m_event(event), m_onAnswer(std::move(onAnswer)) {
    m_browser.m_bNo3DBorder = TRUE;
    m_browser.m_bNoActiveContent = TRUE;
}

CRemindEventDlg::~CRemindEventDlg() {
    // The window goes before the icons, because SetIcon gave it handles that it does not own.
    if (m_hWnd && ::IsWindow(m_hWnd)) DestroyWindow();
    if (m_hIconBig) ::DestroyIcon(m_hIconBig);
    if (m_hIconSmall) ::DestroyIcon(m_hIconSmall);
}

LRESULT CRemindEventDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&) {
    HWND place = GetDlgItem(IDC_REMINDER_BROWSER);
    m_static.Attach(place);
    QovTranslateWindow(m_hWnd);
    m_hIconBig = QovLoadProgramIcon(TRUE);
    m_hIconSmall = QovLoadProgramIcon(FALSE);
    SetIcon(m_hIconBig, TRUE);
    SetIcon(m_hIconSmall, FALSE);

    // GetWindowRect yields screen coordinates, while a child window is placed in its parent's
    // client coordinates; the 2 converts both corners of the rectangle.
    RECT rc{};
    ::GetWindowRect(place, &rc);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&rc), 2);
    if (m_browser.Create(m_hWnd)) {
        m_browser.MoveWindow(rc, TRUE);
        m_browser.ShowWindow(SW_SHOW);
    } else {
        MorvekLog(L"Failed to create the reminder's browser");
    }
    PlaceRandomly();

    DATE start = 0;
    if (m_event && SUCCEEDED(m_event->get_Start(&start)))
        SetDlgItemText(IDC_REMINDER_TIME, QovFormatDateTime(CQovDateTime(start), true).c_str());
    if (ComPtr<IQovDocument> document = MorvekGetEventDocument(m_event.Get())) {
        // Appends to the caption already in the window, so this has to follow QovTranslateWindow.
        SetWindowText(QovFormatMessage2(L"%1 - %2", GetWindowText(), MorvekGetDocumentTitle(document.Get())));
        m_pagePath = MorvekSaveDocumentToTempHtml(document.Get(), 0);
        if (!m_pagePath.empty() && m_browser.IsWindow()) m_browser.Navigate(m_pagePath.c_str());
    }
    // FALSE tells the dialog manager not to set the default keyboard focus.
    return FALSE;
}

void CRemindEventDlg::PlaceRandomly() {
    RECT rc{};
    GetWindowRect(&rc);
    const int width = rc.right - rc.left, height = rc.bottom - rc.top;
    // On a 1920x1080 screen a 400x300 window gets ranges of 1480 and 740; a tick count of 100000
    // then gives x = 1000000 % 1480 = 1000 and y = 1000000 % 740 = 260. If either range is not
    // positive, the window goes to 0,0.
    const int xRange = ::GetSystemMetrics(SM_CXSCREEN) - width - 40;
    const int yRange = ::GetSystemMetrics(SM_CYSCREEN) - height - 40;
    int x = 0, y = 0;
    if (xRange > 0 && yRange > 0) {
        x = static_cast<int>((::GetTickCount() * 10u) % static_cast<DWORD>(xRange));
        y = static_cast<int>((::GetTickCount() * 10u) % static_cast<DWORD>(yRange));
    }
    MoveWindow(RECT{x, y, x + width, y + height}, FALSE);
}

// Runs as the last step of each answer, after DestroyWindow, so the callback gets a dialog object
// whose window is gone.
void CRemindEventDlg::Answered(Answer answer) {
    if (m_onAnswer) m_onAnswer(*this, answer);
}

std::wstring QovEventTasksNotCompletedText() {
    return QovTranslate(L"The event is completed, but its tasks could not be completed: the knowledge base did not "
                        L"take the change. Complete them in their lists.");
}

BOOL CRemindEventDlg::Stored(BOOL stored, const wchar_t* notDone) {
    if (stored) return TRUE;
    // Trailing stops and spaces are trimmed because the sentence below adds its own full stop:
    // "Disk full. " becomes "Disk full".
    std::wstring why = QovGetComErrorText();
    while (!why.empty() && (why.back() == L'.' || why.back() == L' ')) why.pop_back();
    if (why.empty()) why = QovTranslate(L"the knowledge base did not take the change");
    // The window stays with its event: nothing of the answer was stored, and it can be given again.
    const std::wstring text = QovFormatMessage2(QovTranslate(L"%1: %2. The reminder stays open; answer it again once "
                                                             L"the knowledge base can be written."),
                                                QovTranslate(notDone), why);
    MorvekLog(L"Told the user: " + text);
    QovMessageBox(text, MB_ICONWARNING, m_hWnd);
    return FALSE;
}

LRESULT CRemindEventDlg::OnMissionCompleted(WORD, WORD, HWND, BOOL&) {
    if (!Stored(MorvekCompleteEvent(m_event.Get()), L"The event could not be marked completed")) return 0;
    // From here the event is stored as completed, so a failure with its tasks is only reported, in
    // a box without an owner window, and the answer stays Completed.
    DestroyWindow();
    if (QovGetProductIniBool(L"Event", L"CompleteTodoWhileEventCompleted", TRUE)) {
        // The main window stores its windows' changes first and shows the result; without one the
        // lists are written directly.
        if (!QovTasksSendToMainWindow(UM_TODO_EVENT_COMPLETED, 0, reinterpret_cast<LPARAM>(m_event.Get())) &&
            !MorvekCompleteEventTodoItems(m_event.Get()))
            QovMessageBox(QovEventTasksNotCompletedText(), MB_ICONWARNING);
    }
    Answered(Answer::Completed);
    return 0;
}

LRESULT CRemindEventDlg::OnDoNotRemindAgain(WORD, WORD, HWND, BOOL&) {
    if (!Stored(MorvekDisableEventReminder(m_event.Get()), L"The event's reminder could not be turned off")) return 0;
    DestroyWindow();
    Answered(Answer::DoNotRemind);
    return 0;
}

// Writes nothing to the event, so there is no Stored check. It handles IDCANCEL, which the dialog
// manager also sends for Esc.
LRESULT CRemindEventDlg::OnRemindNextTime(WORD, WORD, HWND, BOOL&) {
    DestroyWindow();
    Answered(Answer::NextTime);
    return 0;
}
