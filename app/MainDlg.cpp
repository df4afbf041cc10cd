#include "app/MainDlg.h"

#include "app/MorvekTodoLists.h"
#include "app/QovProgramIcon.h"
#include "app/QovTasksCommandLine.h"
#include "foundation/QovCommandLine.h"
#include "foundation/QovGlobal.h"
#include "foundation/QovMessage.h"
#include "foundation/QovSettings.h"
#include "foundation/QovTranslate.h"
#include "kbclient/MorvekDocuments.h"
#include "kbclient/MorvekSettingsKeys.h"
#include "ui/QovRegisteredMessages.h"
#include "ui/QovShowDesktopWatcher.h"
#include "ui/QovWindowHelpers.h"
#include "winlayer/strings.h"

namespace {

// Returned by reference so that the constructor can write the pointer; it is null until a main
// window has been constructed.
CMainDlg*& MainDlgPointer() {
    static CMainDlg* main = nullptr;
    return main;
}

}  // namespace

CMainDlg* QovTasksGetMainDlg() { return MainDlgPointer(); }

// FALSE means either that there is no window, as before its creation or after its destruction, or
// that posting failed; a caller cannot tell which.
BOOL QovTasksPostToMainWindow(UINT message, WPARAM wParam, LPARAM lParam) {
    CMainDlg* main = QovTasksGetMainDlg();
    return main && main->IsWindow() ? main->PostMessage(message, wParam, lParam) : FALSE;
}

// Waits until the handler is done. TRUE says only that a window was there to send to; the
// handler's own answer is dropped.
BOOL QovTasksSendToMainWindow(UINT message, WPARAM wParam, LPARAM lParam) {
    CMainDlg* main = QovTasksGetMainDlg();
    if (!main || !main->IsWindow()) return FALSE;
    main->SendMessage(message, wParam, lParam);
    return TRUE;
}

std::wstring QovGetDoubleClickAction() {
    IQovSettingsBase* settings = MorvekGetSettings();
    return settings ? settings->GetString(L"QovTodo", L"DoubleClickAction", L"ShowAllTodoLists") : L"ShowAllTodoLists";
}

// The sync period must be loaded by now, since OnInitDialog works out the first sync tick from it.
CMainDlg::CMainDlg(const std::wstring& commandLine) : m_strCommandLine(commandLine) {
    MainDlgPointer() = this;
    LoadSyncSettings();
}

CMainDlg::~CMainDlg() {
    m_database.Close();
    if (m_hIconBig) ::DestroyIcon(m_hIconBig);
    if (m_hIconSmall) ::DestroyIcon(m_hIconSmall);
}

// Can be called again at no cost: after a success the stored atom answers, after a failure it is
// still 0 and the next call tries again.
BOOL CMainDlg::RegisterWindowClass() {
    static ATOM atom = 0;
    if (atom) return TRUE;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = ::DefDlgProcW;
    // DefDlgProcW keeps its dialog state in these extra window bytes, so a class built on it must
    // reserve them.
    wc.cbWndExtra = DLGWINDOWEXTRA;
    wc.hInstance = QovGetResourceInstance();
    wc.hCursor = ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.lpszClassName = QOVTASKS_MAIN_WINDOW_CLASS;
    atom = ::RegisterClassExW(&wc);
    if (!atom) MorvekLog1(L"Failed to register window class: %1", QOVTASKS_MAIN_WINDOW_CLASS);
    return atom != 0;
}

BOOL CMainDlg::OpenDatabase() {
    return m_database.Open(QovGetCommandLineValue(m_strCommandLine, L"DatabasePath"),
                           QovGetCommandLineValue(m_strCommandLine, L"Password"));
}

// Also called after the options sheet. The last sync tick is left alone, so a changed period is
// measured from the sync before it.
void CMainDlg::LoadSyncSettings() {
    m_bSyncEnabled = MorvekGetSyncEnabled();
    m_nSyncMinutes = MorvekGetSyncMinutes();
}

// DestroyWindow runs OnDestroy before it returns, so the filter, the tray icon and the child
// windows are gone before the quit message is posted.
void CMainDlg::CloseApp(int exitCode) {
    DestroyWindow();
    ::PostQuitMessage(exitCode);
}

// ---- start-up ----

LRESULT CMainDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&) {
    QovTranslateWindow(m_hWnd);
    m_registration.Register(m_database.GetDatabasePath(), m_hWnd, L"Todo");
    SetWindowText(QOVTASKS_MAIN_WINDOW_TITLE);
    m_hIconBig = QovLoadProgramIcon(TRUE);
    m_hIconSmall = QovLoadProgramIcon(FALSE);
    SetIcon(m_hIconBig, TRUE);
    SetIcon(m_hIconSmall, FALSE);
    if (CQovMessageLoop* loop = QovGetAppModule().GetMessageLoop()) {
        loop->AddMessageFilter(this);
        loop->AddIdleHandler(this);
    }
    AddIcon(QovGetTranslatedString(IDS_QOVTASKS_TITLE), m_hIconSmall, IDR_QOVTASKS_TRAY);
    LoadRemindEvents();
    SetTimer(QOV_MAIN_TIMER_REMINDERS, 10000);
    SetTimer(QOV_MAIN_TIMER_ZORDER, 3000);
    m_llLastSyncTick = QovTasksFirstSyncTick(::GetTickCount64(), m_nSyncMinutes);
    RegisterHotKeys();
    // FALSE marks the program's own start: without a command nothing happens here, because the
    // lists are restored and shown below.
    ProcessCommandLine(m_strCommandLine, FALSE);
    RestoreVisibleTodoLists();
    CreateFirstTodoList();
    CheckDefaultTodoList();
    // Two day lists of one date that an earlier version left after a sync.
    MorvekFoldDayLists(&m_database);
    QovSetShowDesktopOwner(m_hWnd);
    ShowTodoWindows();
    return TRUE;
}

// ---- what the todo windows ask ----

BOOL CMainDlg::GetTodoLists(const std::wstring& location, std::vector<ComPtr<IQovDocument>>& documents) {
    return MorvekGetTodoListDocuments(&m_database, location, documents);
}

// Compares GUIDs, not pointers, so a different object for the same document still finds its
// window. Null when no window holds it.
CTodoDlg* CMainDlg::FindTodoWindow(IQovDocument* document) {
    if (!document) return nullptr;
    const std::wstring guid = MorvekGetDocumentGUID(document);
    for (CTodoDlg* todo : m_todoWindows) {
        ComPtr<IQovDocument> held = todo ? todo->GetDocument() : nullptr;
        if (held && wstr::EqualNoCase(MorvekGetDocumentGUID(held.Get()), guid)) return todo;
    }
    return nullptr;
}

void CMainDlg::TodoListsChanged() { PostMessage(UM_TODO_LISTS_CHANGED, 0, 0); }

void CMainDlg::NewTodoList() { PostMessage(WM_COMMAND, ID_TRAY_NEW_TODO_LIST, 0); }

void CMainDlg::TellUser(const std::wstring& text) {
    ShowBalloon(QovGetTranslatedString(IDS_QOVTASKS_TITLE), text, 20000);
}

// ---- message hooks ----

BOOL CMainDlg::PreTranslateMessage(MSG* pMsg) {
    for (const auto& [window, document] : m_noteWindows) {
        // A note window that owns the message decides alone: its answer is returned even when it
        // is zero, and the filters below are not asked.
        if (pMsg->hwnd && QovIsDescendantWindow(window, pMsg->hwnd))
            return static_cast<BOOL>(::SendMessageW(window, QOV_WM_FORWARDMSG, 0, reinterpret_cast<LPARAM>(pMsg)));
    }
    for (CTodoDlg* todo : m_todoWindows) {
        if (!todo || !todo->IsWindow() || !(todo->GetStyle() & WS_VISIBLE)) continue;
        if (pMsg->hwnd && QovIsDescendantWindow(todo->m_hWnd, pMsg->hwnd) && todo->PreTranslateDockKeys(pMsg))
            return TRUE;
    }
    if (m_reminders.PreTranslateMessage(pMsg)) return TRUE;
    return IsDialogMessage(pMsg);
}

BOOL CMainDlg::OnIdle() {
    SyncIfDue();
    // Whatever showed or hid a list (a command, a hand-over, the window itself), the set stored is
    // the set on the screen, so the lists open at the end come back at the next start.
    SaveVisibleTodoLists(FALSE);
    // No further idle work is asked for until new messages have come.
    return FALSE;
}

LRESULT CMainDlg::OnTimer(UINT, WPARAM wParam, LPARAM, BOOL& bHandled) {
    if (wParam == QOV_MAIN_TIMER_REMINDERS) {
        CheckReminders();
        return 0;
    }
    if (wParam == QOV_MAIN_TIMER_ZORDER) {
        QovResetWindowZOrderTopMost(m_hWnd);
        return 0;
    }
    // Other timers are passed on, so that the maps chained after this one can have them.
    bHandled = FALSE;
    return 0;
}

// ---- shutdown ----

std::wstring CMainDlg::SaveTodoWindows() {
    std::wstring failed;
    for (CTodoDlg* todo : m_todoWindows) {
        // Text typed into an open edit counts, though the window has not heard of it yet.
        if (!todo || !todo->IsWindow() || !todo->HasUnsavedChangesOrEdit()) continue;
        std::wstring why;
        if (todo->SaveBeforeEnd(&why)) continue;
        // By the title its window shows, which the user knows it by.
        failed += L"\n- " + todo->GetWindowText() + (why.empty() ? std::wstring() : L": " + why);
    }
    // Each entry begins with its own line break because the messages put the text straight after a
    // colon. Home failing with the reason "disk full" and Work with none give "\n- Home: disk
    // full\n- Work". Empty means that nothing failed.
    return failed;
}

// Goes by stored changes only: a list whose sole change is still in an open edit is passed over,
// whereas SaveTodoWindows counts it.
void CMainDlg::SaveUnsavedTodoLists() {
    for (CTodoDlg* todo : m_todoWindows)
        if (todo && todo->IsWindow() && todo->HasUnsavedChanges()) todo->Save();
}

std::wstring QovUnsavedListsText(const std::wstring& lists) {
    return QovFormatMessage1(QovTranslate(L"These lists could not be saved:%1\n\nTry Again saves them again, "
                                          L"Continue ends the program without these changes, Cancel keeps it "
                                          L"running with them."),
                             lists);
}

std::wstring QovUnsavedListsAtSessionEndText(const std::wstring& lists) {
    // No box goes with it: the choices are the system's, to wait or to end without these changes.
    return QovFormatMessage1(QovTranslate(L"These lists could not be saved:%1\n\nThe program keeps running "
                                          L"with them: correct them and end again, or end without these "
                                          L"changes."),
                             lists);
}

// The flag and the title change together: the flag guards this process, the title is what another
// process can see.
void CMainDlg::SetEnding(BOOL ending) {
    m_bEnding = ending;
    SetWindowText(ending ? QOVTASKS_MAIN_WINDOW_ENDING_TITLE : QOVTASKS_MAIN_WINDOW_TITLE);
}

LRESULT CMainDlg::OnExit(WORD, WORD, HWND, BOOL&) {
    // The message box below runs its own message loop, so a second Exit can arrive while the first
    // still waits for an answer.
    if (m_bEnding) return 0;
    SetEnding(TRUE);
    // What was typed in the last seconds, and which lists are open, are stored before the windows go;
    // what cannot be is not dropped without a word.
    for (;;) {
        const std::wstring failed = SaveTodoWindows();
        if (failed.empty()) break;
        MorvekLog(L"At exit, lists could not be saved:" + failed);
        const int answer = QovMessageBox(QovUnsavedListsText(failed), MB_CANCELTRYCONTINUE | MB_ICONWARNING, m_hWnd);
        if (answer == IDTRYAGAIN) continue;
        // Cancel, and also a box that could not be shown, keeps the program running; only Continue
        // gives up the changes.
        if (answer != IDCONTINUE) {
            SetEnding(FALSE);
            return 0;
        }
        break;
    }
    // Must come before CloseApp, which destroys the windows this set is collected from.
    SaveVisibleTodoLists();
    CloseApp(1);
    return 0;
}

// Takes the same way as the tray's Exit, so unsaved lists are still asked about and the user can
// still cancel.
LRESULT CMainDlg::OnCloseForAutoUpdate(UINT, WPARAM, LPARAM, BOOL&) {
    PostMessage(WM_COMMAND, ID_TRAY_EXIT, 0);
    return 0;
}

void CMainDlg::DestroyTodoWindows() {
    // Taken by reference so that each entry becomes null as soon as its window is deleted. Code
    // that walks the list while later windows are being destroyed then skips it instead of using a
    // dead pointer.
    for (CTodoDlg*& todo : m_todoWindows) {
        if (!todo) continue;
        if (todo->IsWindow()) todo->DestroyWindow();
        delete todo;
        todo = nullptr;
    }
    m_todoWindows.clear();
}

LRESULT CMainDlg::OnDestroy(UINT, WPARAM, LPARAM, BOOL&) {
    if (CQovMessageLoop* loop = QovGetAppModule().GetMessageLoop()) {
        loop->RemoveMessageFilter(this);
        loop->RemoveIdleHandler(this);
    }
    RemoveIcon();
    DestroyTodoWindows();
    DestroyRemindWindows();
    if (m_controls) m_controls->CloseNoteWindows();
    QovDestroyShowDesktopWatcher();
    return 0;
}

LRESULT CMainDlg::OnQueryEndSession(UINT, WPARAM, LPARAM, BOOL&) {
    // The session may end without another message: store now.
    const std::wstring failed = SaveTodoWindows();
    // Stored even when some list failed, since the user may still let the session end.
    SaveVisibleTodoLists();
    if (!failed.empty()) {
        // The system shows the reason beside the program and lets the user wait, try again or end.
        const std::wstring reason = QovUnsavedListsAtSessionEndText(failed);
        MorvekLog(L"At the end of the session, lists could not be saved:" + failed);
        ::ShutdownBlockReasonCreate(m_hWnd, reason.c_str());
        ShowBalloon(QovGetTranslatedString(IDS_QOVTASKS_TITLE), reason, 30000);
        return FALSE;
    }
    ::ShutdownBlockReasonDestroy(m_hWnd);
    RemoveIcon();
    return TRUE;
}

LRESULT CMainDlg::OnEndSession(UINT, WPARAM wParam, LPARAM, BOOL&) {
    // Zero means that the session goes on after all. Otherwise this is the last chance to store,
    // including what was typed since the query or when the user ended despite a refusal.
    if (wParam) {
        SaveTodoWindows();
        SaveVisibleTodoLists();
    }
    return 0;
}

// ---- command line ----

LRESULT CMainDlg::OnCommandLine(UINT, WPARAM wParam, LPARAM, BOOL&) {
    // Left where it is: the start that sent it sees the value and runs once this program has ended.
    if (m_bEnding) return 0;
    std::wstring text;
    QovTasksTakeCommandLine(text, TRUE);
    ProcessCommandLine(text, wParam != 0);
    return 0;
}

void CMainDlg::ProcessCommandLine(const std::wstring& commandLine, BOOL fromSecondStart) {
    // Lower-cased, so that "Edit_TodoList" matches the name compared below.
    const std::wstring command = wstr::Lower(QovGetCommandLineValue(commandLine, L"Command"));
    if (command.empty()) {
        if (!fromSecondStart) return;
        ShowBalloon(QovGetTranslatedString(IDS_QOVTASKS_TITLE), QovGetTranslatedString(IDS_QOVTASKS_RUNNING), 10);
        if (!ShowTodoWindows()) PostMessage(WM_COMMAND, ID_TRAY_SHOW_ALL_TODO_LISTS, 0);
        return;
    }
    if (command != L"edit_todolist") return;
    const std::wstring guid = QovGetCommandLineValue(commandLine, L"DocumentGUID");
    if (guid.empty()) return;
    // A GUID that finds no document opens nothing and tells the user nothing.
    if (ComPtr<IQovDocument> document = m_database.GetDocumentByGUID(guid)) ShowTodoList(document.Get());
}
