// QovHtmlEditor.exe: edits a new document of a knowledge base in its own process and saves it there.
// Exit code 0 when the document was saved, 1 when the user cancelled, 2 when the command line asks
// for something the editor does not do, QOV_EXIT_NO_IDENTITY without its identity file (the user is
// told).
#include <windows.h>
#include <commctrl.h>

#include "foundation/QovIdentity.h"
#include "product/QovHtmlEditor/EditorWindow.h"
#include "winlayer/com.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
    // Without its identity the program tells the user and ends here (QOV_EXIT_NO_IDENTITY).
    QovGetProductName();
    const QovEditorCommand command = QovReadEditorCommand(::GetCommandLineW());
    if (!command.newDocument || command.databasePath.empty()) {
        QovEditorLog(command, L"only a new document of a knowledge base can be edited");
        return CQovEditorWindow::kFailed;
    }
    CQovComInit com;
    INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_STANDARD_CLASSES};
    ::InitCommonControlsEx(&icc);
    CQovEditorWindow window(command, QovLoadEditorContent(command));
    const INT_PTR result = window.DoModal(nullptr);
    return result < 0 ? CQovEditorWindow::kFailed : static_cast<int>(result);
}
