// The run step: one instance per user session, the knowledge base opened, the hidden main dialog
// and the message loop.
#include "app/MainDlg.h"
#include "app/QovTasksCommandLine.h"
#include "app/QovTasksDefaultBase.h"
#include "app/QovTasksOpenBase.h"
#include "foundation/QovCommandLine.h"
#include "foundation/QovGlobal.h"
#include "foundation/QovMessage.h"
#include "foundation/QovTranslate.h"

namespace {

// How long a second start waits for the first one's main window. The first makes it once its
// knowledge base is open, which takes seconds; a first that shows a box about its base may take
// longer, and is then left to the user.
constexpr DWORD kFirstWindowWaitMs = 30000;
constexpr DWORD kPollMs = 100;

// One instance has one knowledge base: handing the command line over would put the user's next
// tasks into a base they did not ask for, so the user is told and nothing is opened.
int RefuseOtherBase(const std::wstring& open, const std::wstring& wanted) {
    MorvekLog(QovFormatMessage2(L"Another knowledge base is open: %1; not opened beside it: %2", open, wanted));
    QovMessageBox(QovFormatMessage2(QovTranslate(L"{p} Tasks has the knowledge base %1 open. The knowledge base %2 "
                                                 L"cannot be opened beside it.\n\nExit {p} Tasks from its tray "
                                                 L"icon first, then start it with the other knowledge base."),
                                    open, wanted),
                  MB_OK | MB_ICONINFORMATION);
    return QOVTASKS_EXIT_OTHER_BASE_OPEN;
}

// The first start is most often still waiting for its base, held by another program's write: the
// user is told which base, to know what to look for.
int TellFirstNotReady(const std::wstring& asked) {
    std::wstring base = QovTasksGetOpenBase(0);
    if (base.empty()) base = asked;
    MorvekLog1(L"The running instance showed no main window in time; this start ends: %1", base);
    QovMessageBox(base.empty()
                      ? QovTranslate(L"{p} Tasks is already starting, but it is not ready yet.\n\nOnce its tray icon "
                                     L"is there, start it again.")
                      : QovFormatMessage1(QovTranslate(L"{p} Tasks is already starting with the knowledge base %1, but "
                                                       L"it is not ready yet: another program may be writing to that "
                                                       L"knowledge base.\n\nOnce its tray icon is there, start it "
                                                       L"again."),
                                          base),
                  MB_OK | MB_ICONINFORMATION);
    return QOVTASKS_EXIT_FIRST_NOT_READY;
}

// Without the hidden main window there is no tray icon and no todo window: the start would end
// unseen. The exit code stays what it was (0).
void TellNoMainWindow(DWORD error) {
    MorvekLog1(L"The main window could not be created (error %1); this start ends", std::to_wstring(error));
    QovMessageBox(QovTranslate(L"{p} Tasks cannot create its main window and ends.\n\nClose some programs and "
                               L"start it again."),
                  MB_OK | MB_ICONERROR);
}

// How long a hand-over waits for the running program to take the command line. One that has not
// said by then still holds the message in its queue and acts on it later.
constexpr DWORD kHandOverTakenWaitMs = 5000;

BOOL IsEnding(HWND running) {
    wchar_t title[64] = {};
    ::GetWindowTextW(running, title, 64);
    return wcscmp(title, QOVTASKS_MAIN_WINDOW_ENDING_TITLE) == 0;
}

// TRUE once the running program took the command line (or kept it queued); FALSE when its window went
// or began ending first, which leaves the start to wait for its end and then run as the first.
BOOL HandOver(HWND running, const std::wstring& commandLine) {
    ::SetForegroundWindow(running);
    const std::wstring line = QovTasksRemovePasswordSwitch(commandLine);
    QovTasksSaveCommandLine(line);
    BOOL handed = ::PostMessageW(running, UM_TODO_COMMAND_LINE, 1, 0);
    for (const ULONGLONG end = ::GetTickCount64() + kHandOverTakenWaitMs; handed;) {
        std::wstring left;
        QovTasksTakeCommandLine(left, FALSE);
        if (left != line) return TRUE;
        if (!::IsWindow(running) || IsEnding(running)) handed = FALSE;
        else if (::GetTickCount64() >= end) return TRUE;
        else ::Sleep(kPollMs);
    }
    std::wstring left;
    QovTasksTakeCommandLine(left, FALSE);
    if (left == line) QovTasksTakeCommandLine(left, TRUE);
    return FALSE;
}

// Another start holds the single-instance name. It publishes its base at once and makes its main
// window only after opening that base, so this start refuses another base as soon as it is
// published, hands over once the window is there, and takes the name itself when the other start
// ends first. A program whose Exit has begun is waited for as long as it is ending. TRUE: this start
// is now the first one; otherwise exitCode says how it ended.
BOOL WaitForFirstStart(const std::wstring& commandLine, const std::wstring& asked, int& exitCode) {
    ULONGLONG end = ::GetTickCount64() + kFirstWindowWaitMs;
    bool toldEnding = false;
    for (;;) {
        // A start without a base asks the running one to show itself, whichever base it has.
        const std::wstring open = asked.empty() ? std::wstring() : QovTasksGetOpenBase(0);
        if (!open.empty() && !QovTasksIsSameFolder(open, asked)) {
            exitCode = RefuseOtherBase(open, asked);
            return FALSE;
        }
        // The class as well as the title: a todo list may well be titled like the program.
        if (HWND running = ::FindWindowW(QOVTASKS_MAIN_WINDOW_CLASS, QOVTASKS_MAIN_WINDOW_TITLE)) {
            if (HandOver(running, commandLine)) {
                exitCode = 0;
                return FALSE;
            }
        }
        if (QovCreateSingleInstance(QOVTASKS_MUTEX_NAME)) return TRUE;
        if (::FindWindowW(QOVTASKS_MAIN_WINDOW_CLASS, QOVTASKS_MAIN_WINDOW_ENDING_TITLE)) {
            if (!toldEnding) MorvekLog(L"The running instance is ending; this start waits for its end");
            toldEnding = true;
            end = ::GetTickCount64() + kFirstWindowWaitMs;
        }
        if (::GetTickCount64() >= end) {
            exitCode = TellFirstNotReady(asked);
            return FALSE;
        }
        ::Sleep(kPollMs);
    }
}

}  // namespace

int QovTasksRun(const std::wstring& commandLine) {
    const std::wstring asked = QovGetCommandLineValue(commandLine, L"DatabasePath");
    int exitCode = 0;
    if (!QovCreateSingleInstance(QOVTASKS_MUTEX_NAME) && !WaitForFirstStart(commandLine, asked, exitCode))
        return exitCode;
    // The main window reads its base from the command line, as it is given to it.
    const std::wstring runLine = QovTasksWithDefaultBase(commandLine);
    CQovTasksOpenBase published;
    published.Publish(QovGetCommandLineValue(runLine, L"DatabasePath"));
    CQovMessageLoop loop;
    QovGetAppModule().AddMessageLoop(&loop);
    {
        CMainDlg main(runLine);
        if (!main.OpenDatabase())
            exitCode = QOVTASKS_EXIT_BASE_NOT_OPENED;
        else if (!CMainDlg::RegisterWindowClass() || !main.Create(nullptr, 0))
            TellNoMainWindow(::GetLastError());
        else
            exitCode = loop.Run();
    }
    QovGetAppModule().RemoveMessageLoop();
    return exitCode;
}
