// The run step: one instance per user session, the knowledge base opened, the hidden main dialog
// and the message loop.
#include "app/MainDlg.h"
#include "app/QovTasksCommandLine.h"
#include "foundation/QovCommandLine.h"

int QovTasksRun(const std::wstring& commandLine) {
    if (!QovCreateSingleInstance(QOVTASKS_MUTEX_NAME)) {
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
