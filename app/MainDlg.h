// The program's hidden main window: it owns the open knowledge base, the tray icon and its menu,
// the todo windows and the controls object, runs the message filter and idle handler, takes a
// second start's command line and ends the program.
#pragma once

#include <windows.h>


#include <list>
#include <map>
#include <string>
#include <vector>

#include "app/MorvekSyncMessages.h"
#include "app/QovHotKeys.h"
#include "app/QovReminders.h"
#include "app/QovSyncNotice.h"
#include "app/QovTasksMessages.h"
#include "app/QovTodoListHost.h"
#include "app/TodoDlg.h"
#include "contracts/MorvekControlsInterfaces.h"
#include "kbclient/MorvekDatabaseEx.h"
#include "kbclient/MorvekWindowRegistry.h"
#include "resources/QovTasksResource.h"
#include "ui/QovRegisteredMessages.h"
#include "ui/QovTrayIcon.h"
#include "winlayer/app.h"
#include "winlayer/dialog.h"

// Hands a message to a window for its own message filter (the value ATL gives it).
constexpr UINT QOV_WM_FORWARDMSG = 0x037F;
constexpr UINT_PTR QOV_MAIN_TIMER_REMINDERS = 101;
constexpr UINT_PTR QOV_MAIN_TIMER_ZORDER = 103;
// At most this many lists in the tray menu itself; the others are in its sub-menu.
constexpr int QOV_MAX_TRAY_LISTS = 20;

// [QovTodo] DoubleClickAction, "ShowAllTodoLists" by default.
std::wstring QovGetDoubleClickAction();

class CMainDlg : public CQovDialogImpl<CMainDlg>,
                 public CQovMessageFilter,
                 public CQovIdleHandler,
                 public CQovTrayIconImpl<CMainDlg>,
                 public CMorvekSyncSimpleMessageBase<CMainDlg>,
                 public IQovTodoListHost {
public:
    enum { IDD = IDD_QOVTASKS_MAIN };

    explicit CMainDlg(const std::wstring& commandLine);
    ~CMainDlg() override;

    // The private class of the main dialog (the dialog resource names it); registered once.
    static BOOL RegisterWindowClass();

    BOOL OpenDatabase();
    void LoadSyncSettings();
    void CloseApp(int exitCode);
    CMorvekDatabase* GetDatabase() { return &m_database; }

    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL OnIdle() override;

    // Tray mix-in.
    void CustomizeTrayMenu(HMENU popup) override;
    void OnTrayDefaultAction() override;
    // A click on the balloon that named lists a sync brought shows their windows.
    void OnBalloonClick() override;
    void OnBalloonTimeout() override;
    // Whether a tray command can be chosen now; the menu greys the others.
    BOOL IsTrayCommandEnabled(UINT id);

    // Command line.
    void ProcessCommandLine(const std::wstring& commandLine, BOOL fromSecondStart);

    // Todo windows.
    CTodoDlg* CreateTodoWindow(IQovDocument* document, const std::wstring& title);
    void ShowTodoList(IQovDocument* document) override;
    BOOL ShowTodoWindows();
    // Stores the set of lists the visible todo windows show when it changed since the last store;
    // a set whose store failed is tried again only with afterFailure (not on every idle turn).
    // FALSE when it could not be collected whole or stored.
    BOOL SaveVisibleTodoLists(BOOL afterFailure = TRUE);
    void RestoreVisibleTodoLists();
    void CreateFirstTodoList();
    void CheckDefaultTodoList();
    // Stores what every todo window holds unsaved (at exit and at the end of the session); the lists
    // that could not be stored, one a line with the reason, or empty.
    std::wstring SaveTodoWindows();
    // Stores the tasks the todo windows hold unsaved, as their next save would, every open edit left
    // as it is: a sync started here sends them.
    void SaveUnsavedTodoLists();
    void DestroyTodoWindows();
    void ShowTodoLists(const std::wstring& location);
    const std::list<CTodoDlg*>& TodoWindows() const { return m_todoWindows; }

    // What the todo windows ask of the program.
    BOOL GetTodoLists(const std::wstring& location, std::vector<ComPtr<IQovDocument>>& documents) override;
    CTodoDlg* FindTodoWindow(IQovDocument* document) override;
    void TodoListsChanged() override;
    void NewTodoList() override;
    void TellUser(const std::wstring& text) override;

    // Note windows of the controls library for linked documents.
    void OpenDocumentWindow(IQovDocument* document) override;
    void OpenDocumentWindowByGUID(const std::wstring& guid);
    ComPtr<IMorvekControls> GetControlsObject();

    // Synchronisation: every SyncMinutes while idle, on the tray's Sync, never while suspended.
    void SyncIfDue();
    void StartSync();
    LONGLONG GetLastSyncTick() const { return m_llLastSyncTick; }
    void SetLastSyncTick(LONGLONG tick) { m_llLastSyncTick = tick; }
    void OnSyncProgress(WPARAM, LPARAM) {}
    // Notes the lists there are, so that the end of a sync, whoever started it, names what it brought.
    void OnSyncBegin();
    void OnSyncStep(LPARAM) {}
    // Reloads every todo window that would lose neither typing nor unsaved changes, lets the windows
    // of lists deleted by the sync keep what they hold, and keeps one default list.
    void OnSyncEnd();
    // Tells the user why a sync started here failed (once per reason for timed runs) and, for every
    // sync, the conflict copies and new lists it brought.
    void OnSyncResult(HRESULT result);

    // Reminders of calendar events.
    void LoadRemindEvents();
    void CheckReminders();
    void ShowRemindWindow(IQovCalendarEvent* event);
    void ReloadReminders() { LoadRemindEvents(); }
    void DestroyRemindWindows();
    const CQovReminders& Reminders() const { return m_reminders; }
    // Reloads the windows of the default list after a reminder completed one of its tasks.
    // Completes the tasks linking a completed event wherever they are and reloads the windows
    // showing them.
    void CompleteEventTodoItems(IQovCalendarEvent* event);

    // Global hot keys and the options sheet.
    void RegisterHotKeys();
    BOOL AreHotKeysRegistered() const { return m_hotKeys.IsRegistered(); }
    const CQovHotKeyManager& HotKeys() const { return m_hotKeys; }
    // Gives the todo windows task-bar buttons, or takes them away, as the options say.
    void ApplyTaskbarButtons();

    QOV_BEGIN_MSG_MAP(CMainDlg)
        QOV_MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        QOV_MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        QOV_MESSAGE_HANDLER(WM_QUERYENDSESSION, OnQueryEndSession)
        QOV_MESSAGE_HANDLER(WM_ENDSESSION, OnEndSession)
        QOV_MESSAGE_HANDLER(WM_TIMER, OnTimer)
        QOV_MESSAGE_HANDLER(UM_TODO_COMMAND_LINE, OnCommandLine)
        QOV_MESSAGE_HANDLER(UM_TODO_LISTS_CHANGED, OnTodoListsChanged)
        QOV_MESSAGE_HANDLER(WM_HOTKEY, OnHotKey)
        QOV_MESSAGE_HANDLER(UM_TODO_RELOAD_REMINDERS, OnReloadReminders)
        QOV_MESSAGE_HANDLER(UM_TODO_EVENT_COMPLETED, OnReminderDone)
        QOV_REGISTERED_MESSAGE_HANDLER(Morvek_CalendarEventModified, OnCalendarEventModified)
        QOV_REGISTERED_MESSAGE_HANDLER(QOV_UM_CLOSE_WINDOW_FOR_AUTO_UPDATE, OnCloseForAutoUpdate)
        QOV_REGISTERED_MESSAGE_HANDLER(::OnShowDesktop, OnShowDesktop)
        QOV_COMMAND_ID_HANDLER(IDOK, OnIgnoredCommand)
        QOV_COMMAND_ID_HANDLER(IDCANCEL, OnIgnoredCommand)
        QOV_COMMAND_ID_HANDLER(ID_TRAY_NEW_TODO_LIST, OnNewTodoList)
        QOV_COMMAND_ID_HANDLER(ID_TRAY_SHOW_ALL_TODO_LISTS, OnShowAllTodoLists)
        QOV_COMMAND_ID_HANDLER(ID_TRAY_EXIT, OnExit)
        QOV_COMMAND_ID_HANDLER(ID_TRAY_MANUAL, OnManual)
        QOV_COMMAND_ID_HANDLER(ID_TRAY_ABOUT, OnAbout)
        QOV_COMMAND_ID_HANDLER(ID_TRAY_CALENDAR, OnCalendar)
        QOV_COMMAND_ID_HANDLER(ID_TRAY_SYNC, StartSyncNow)
        QOV_MESSAGE_HANDLER(WM_POWERBROADCAST, OnPowerBroadcast)
        QOV_COMMAND_ID_HANDLER(ID_TRAY_OPTIONS, OnOptions)
        QOV_COMMAND_RANGE_HANDLER(ID_TRAY_TODO_LIST_FIRST, ID_TRAY_TODO_LIST_LAST, OnTrayTodoList)
        QOV_COMMAND_RANGE_HANDLER(ID_TRAY_MORE_LIST_FIRST, ID_TRAY_MORE_LIST_LAST, OnTrayTodoList)
        QOV_REFLECT_NOTIFICATIONS()
        QOV_COMMAND_ID_HANDLER(ID_TRAY_NEW_BLANK_TODO_LIST, OnNewBlankTodoList)
        QOV_COMMAND_ID_HANDLER(ID_TRAY_SHOW_COMPLETED_TODO_LISTS, OnShowCompletedTodoLists)
        QOV_CHAIN_MSG_MAP(CMorvekSyncSimpleMessageBase<CMainDlg>)
        QOV_CHAIN_MSG_MAP(CQovTrayIconImpl<CMainDlg>)
    QOV_END_MSG_MAP()

    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnQueryEndSession(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnEndSession(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnTimer(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnCommandLine(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnTodoListsChanged(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnHotKey(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnReloadReminders(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnReminderDone(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnCalendarEventModified(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnOptions(WORD, WORD, HWND, BOOL&);
    LRESULT OnCloseForAutoUpdate(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnShowDesktop(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnIgnoredCommand(WORD, WORD, HWND, BOOL&) { return 0; }
    LRESULT OnNewTodoList(WORD, WORD, HWND, BOOL&);
    LRESULT OnNewBlankTodoList(WORD, WORD, HWND, BOOL&);
    LRESULT OnShowAllTodoLists(WORD, WORD, HWND, BOOL&);
    LRESULT OnShowCompletedTodoLists(WORD, WORD, HWND, BOOL&);
    LRESULT OnTrayTodoList(WORD, WORD, HWND, BOOL&);
    LRESULT OnExit(WORD, WORD, HWND, BOOL&);
    LRESULT OnManual(WORD, WORD, HWND, BOOL&);
    LRESULT OnAbout(WORD, WORD, HWND, BOOL&);
    LRESULT OnCalendar(WORD, WORD, HWND, BOOL&);
    LRESULT StartSyncNow(WORD, WORD, HWND, BOOL&);
    LRESULT OnPowerBroadcast(UINT, WPARAM, LPARAM, BOOL&);

private:
    // The tray's balloon with a sync notice; nothing for an empty text.
    void TellSync(const std::wstring& text);
    // Marks Exit as begun or, when the user keeps the program, as given up; the title tells a start.
    void SetEnding(BOOL ending);

    std::list<CTodoDlg*> m_todoWindows;
    // The set of visible lists as last stored, and the one whose store failed last.
    std::wstring m_strVisibleListsStored;
    std::wstring m_strVisibleListsFailed;
    std::map<UINT, ComPtr<IQovDocument>> m_trayLists;
    std::map<HWND, ComPtr<IQovDocument>> m_noteWindows;
    CMorvekDatabaseEx m_database;
    std::wstring m_strCommandLine;
    CMorvekDatabaseWindow m_registration;
    LONGLONG m_llLastSyncTick = 0;
    BOOL m_bSyncEnabled = TRUE;
    int m_nSyncMinutes = 15;
    BOOL m_bSuspended = FALSE;
    BOOL m_bSyncAskedByUser = FALSE;
    // Exit has begun: a second start's hand-over is left to that start, which waits for the end.
    BOOL m_bEnding = FALSE;
    CQovSyncNotice m_syncNotice;
    // The lists the balloon shown last names, for a click on it.
    std::vector<std::wstring> m_balloonLists;
    ComPtr<IMorvekControls> m_controls;
    HICON m_hIconBig = nullptr;
    HICON m_hIconSmall = nullptr;
    CQovReminders m_reminders{&m_database};
    CQovHotKeyManager m_hotKeys;
};

// What the user is told when lists could not be saved at the end, and what each choice does.
std::wstring QovUnsavedListsText(const std::wstring& lists);
// The same at the end of the session, where no box offers those choices.
std::wstring QovUnsavedListsAtSessionEndText(const std::wstring& lists);

// The process-wide main window, set by its constructor and never cleared.
CMainDlg* QovTasksGetMainDlg();

// The run step: single instance, knowledge base, hidden main dialog, message loop; the exit code.
int QovTasksRun(const std::wstring& commandLine);
