// MorvekCalendar.exe /DatabasePath=<folder> [/Password=<password>]: opens the knowledge base of that
// folder and shows its calendar window until the user closes it. Exit codes: 0 after the window
// closed, 1 when the knowledge base cannot be opened, 2 when the command line names no existing
// folder, 3 when the window cannot be created; each failure is one log line and a box that tells the
// user. Without its identity file it ends with QOV_EXIT_NO_IDENTITY after telling the user.
#include <windows.h>

#include <string>

#include "foundation/QovCommandLine.h"
#include "foundation/QovGlobal.h"
#include "foundation/QovIdentity.h"
#include "foundation/QovMessage.h"
#include "foundation/QovTranslate.h"
#include "kbclient/MorvekDatabaseEx.h"
#include "product/MorvekCalendar/MorvekCalendarDlg.h"
#include "winlayer/app.h"
#include "winlayer/com.h"
#include "winlayer/controls.h"

namespace {

enum ExitCode { kClosed = 0, kNotOpened = 1, kBadCommandLine = 2, kNoWindow = 3 };

bool IsFolder(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Started from the tray, the calendar has no other way to say why no window comes.
void TellNotShown(const std::wstring& why) {
    QovMessageBox(QovFormatMessage1(QovTranslate(L"The calendar cannot be shown.\n\n%1"), why),
                  MB_OK | MB_ICONINFORMATION, nullptr);
}

int ShowCalendar(CMorvekDatabase& database, int show) {
    CMorvekCalendarDlg dlg(database);
    if (!dlg.Create(nullptr)) {
        MorvekLog(L"Failed to create calendar window");
        return kNoWindow;
    }
    CQovMessageLoop loop;
    QovGetAppModule().AddMessageLoop(&loop);
    loop.AddMessageFilter(&dlg);
    dlg.ShowWindow(show);
    loop.Run();
    loop.RemoveMessageFilter(&dlg);
    QovGetAppModule().RemoveMessageLoop();
    if (dlg.IsWindow()) dlg.DestroyWindow();
    return kClosed;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int show) {
    // Without its identity the program tells the user and ends here (QOV_EXIT_NO_IDENTITY).
    QovGetProductName();
    CQovComInit com;
    QovInitCommonControls();
    QovLoadTranslations();

    QovStringArray switches;
    QovParseCommandLine(::GetCommandLineW(), switches);
    const std::wstring path = QovGetCommandLineValue(switches, L"DatabasePath");
    if (path.empty()) {
        MorvekLog(L"Failed to open database: no /DatabasePath= on the command line");
        TellNotShown(QovTranslate(L"The calendar is started with the folder of a knowledge base: "
                                  L"/DatabasePath=<folder>."));
        return kBadCommandLine;
    }
    // The engine would make a new, empty knowledge base in a folder that is not there; a calendar
    // of a mistyped path should not. Most often it is a base whose drive is not connected.
    if (!IsFolder(path)) {
        MorvekLog1(L"Failed to open database: no such folder: %1", path);
        std::wstring why;
        if (!MorvekIsMissingKnownBase(path, why))
            why = QovFormatMessage1(QovTranslate(L"The folder %1 is not there."), path);
        TellNotShown(why);
        return kBadCommandLine;
    }
    CMorvekDatabaseEx database;
    // Open tells the user why, the base named.
    if (!database.Open(path, QovGetCommandLineValue(switches, L"Password"))) return kNotOpened;
    const int code = ShowCalendar(database, show);
    database.Close();
    return code;
}
