// The program's entry: OLE, COM, the common controls and the translations, then the run step.
#include <windows.h>
#include <commctrl.h>
#include <ole2.h>

#include "app/MainDlg.h"
#include "foundation/QovIdentity.h"
#include "foundation/QovTranslate.h"
#include "winlayer/controls.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR commandLine, int) {
    // Without its identity the program tells the user and ends here (QOV_EXIT_NO_IDENTITY).
    QovGetProductName();
    ::OleInitialize(nullptr);
    ::CoInitialize(nullptr);
    ::DefWindowProcW(nullptr, 0, 0, 0);
    INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_BAR_CLASSES};
    ::InitCommonControlsEx(&icc);
    // The todo windows' trees and the tool tips of the framework's controls.
    QovInitCommonControls();
    QovLoadTranslations();
    const int result = QovTasksRun(commandLine ? commandLine : L"");
    ::CoUninitialize();
    ::OleUninitialize();
    return result;
}
