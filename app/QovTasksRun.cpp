// The run step: one instance per user session, the knowledge base opened, the hidden main dialog
// and the message loop.
#include "app/MainDlg.h"
#include "app/QovTasksCommandLine.h"
#include "app/QovTasksOpenBase.h"
#include "foundation/QovCommandLine.h"
#include "foundation/QovGlobal.h"
#include "foundation/QovMessage.h"
#include "foundation/QovTranslate.h"

namespace {

// How long a start waits for a running instance to say which base it opens; it does so at once.
constexpr DWORD kOpenBaseWaitMs = 10000;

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

}  // namespace

int QovTasksRun(const std::wstring& commandLine) {
    const std::wstring wanted = QovGetCommandLineValue(commandLine, L"DatabasePath");
    CQovTasksOpenBase published;
    if (QovCreateSingleInstance(QOVTASKS_MUTEX_NAME)) {
        published.Publish(wanted);
    } else {
        // A start without a base asks the running one to show itself; so does one for its base.
        const std::wstring open = wanted.empty() ? std::wstring() : QovTasksGetOpenBase(kOpenBaseWaitMs);
        if (!open.empty() && !QovTasksIsSameFolder(open, wanted)) return RefuseOtherBase(open, wanted);
        // The class as well as the title: a todo list may well be titled like the program.
        HWND running = ::FindWindowW(QOVTASKS_MAIN_WINDOW_CLASS, QOVTASKS_MAIN_WINDOW_TITLE);
        if (running) {
            ::SetForegroundWindow(running);
            QovTasksSaveCommandLine(QovTasksRemovePasswordSwitch(commandLine));
            ::PostMessageW(running, UM_TODO_COMMAND_LINE, 1, 0);
            return 0;
        }
    }
    CQovMessageLoop loop;
    QovGetAppModule().AddMessageLoop(&loop);
    int result = 0;
    {
        CMainDlg main(commandLine);
        if (main.OpenDatabase() && CMainDlg::RegisterWindowClass() && main.Create(nullptr, 0)) result = loop.Run();
    }
    QovGetAppModule().RemoveMessageLoop();
    return result;
}
