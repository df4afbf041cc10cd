// The reminder window of one calendar event: its document in a browser (active content off: the
// page comes from synchronised content), its start beside the picture, so the window still tells
// what and when while nothing renders, and the three answers.
#pragma once

#include <windows.h>

#include <functional>

#include "contracts/MorvekCoreInterfaces.h"
#include "resources/QovTasksResource.h"
#include "ui/QovWebBrowser.h"
#include "winlayer/com.h"
#include "winlayer/dialog.h"

// What the user is told when an event was completed and its linked tasks were not.
std::wstring QovEventTasksNotCompletedText();

class CRemindEventDlg : public CQovDialogImpl<CRemindEventDlg> {
public:
    enum { IDD = IDD_QOVTASKS_REMINDER };
    enum class Answer { Completed, DoNotRemind, NextTime };
    using AnswerHandler = std::function<void(CRemindEventDlg& dialog, Answer answer)>;

    explicit CRemindEventDlg(IQovCalendarEvent* event, AnswerHandler onAnswer = nullptr);
    ~CRemindEventDlg() override;

    ComPtr<IQovCalendarEvent> GetEvent() const { return m_event; }
    // The page shown, empty when the event has no document or it could not be saved.
    const std::wstring& PagePath() const { return m_pagePath; }
    CAtlBrowser& Browser() { return m_browser; }
    void PlaceRandomly();

    QOV_BEGIN_MSG_MAP(CRemindEventDlg)
        QOV_MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        QOV_COMMAND_ID_HANDLER(IDC_REMINDER_COMPLETED, OnMissionCompleted)
        QOV_COMMAND_ID_HANDLER(IDC_REMINDER_DO_NOT_REMIND, OnDoNotRemindAgain)
        QOV_COMMAND_ID_HANDLER(IDCANCEL, OnRemindNextTime)
    QOV_END_MSG_MAP()

    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnMissionCompleted(WORD, WORD, HWND, BOOL&);
    LRESULT OnDoNotRemindAgain(WORD, WORD, HWND, BOOL&);
    LRESULT OnRemindNextTime(WORD, WORD, HWND, BOOL&);

private:
    void Answered(Answer answer);
    // Whether an answer was stored; if not the user is told why, in words that start with notDone.
    BOOL Stored(BOOL stored, const wchar_t* notDone);

    ComPtr<IQovCalendarEvent> m_event;
    CAtlBrowser m_browser;
    CQovWindow m_static;
    AnswerHandler m_onAnswer;
    std::wstring m_pagePath;
    HICON m_hIconBig = nullptr;
    HICON m_hIconSmall = nullptr;
};
