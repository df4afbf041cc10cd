// The bubble exports: each shows one bubble and runs its messages until it has closed.
#include <type_traits>

#include "contracts/QovDllEntry.h"
#include "product/QovTools/QovToolsBubble.h"
#include "product/QovTools/QovToolsExports.h"
#include "product/QovTools/QovToolsResults.h"

namespace {

HRESULT RunBubble(const QovToolsBubbleArgs& args) {
    CQovToolsBubble bubble(args);
    if (!bubble.Open()) return E_FAIL;
    MSG msg;
    while (bubble.IsWindow()) {
        BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
        if (got == -1) break;
        if (got == 0) {
            // The host is quitting: close the bubble and leave the quit for the host's own loop.
            bubble.DestroyWindow();
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    return S_OK;
}

}  // namespace

QOVTOOLS_API HRESULT WINAPI QovToolsShowBubbleWindow(LPCWSTR title) {
    QovToolsBubbleArgs args;
    args.title = QovToolsText(title);
    return RunBubble(args);
}

QOVTOOLS_API HRESULT WINAPI QovToolsShowBubbleWindowEx(LPCWSTR title, LONG delaySeconds) {
    QovToolsBubbleArgs args;
    args.title = QovToolsText(title);
    args.delaySeconds = QovToolsBubbleDelay(delaySeconds);
    return RunBubble(args);
}

QOVTOOLS_API HRESULT WINAPI QovToolsShowBubbleWindow2(LPCWSTR title, LPCWSTR linkText, LPCWSTR linkUrl,
                                                      COLORREF color, LONG delaySeconds) {
    QovToolsBubbleArgs args;
    args.title = QovToolsText(title);
    args.linkText = QovToolsText(linkText);
    args.linkUrl = QovToolsText(linkUrl);
    args.color = color;
    args.delaySeconds = QovToolsBubbleDelay(delaySeconds);
    return RunBubble(args);
}

QOVTOOLS_API HRESULT WINAPI QovToolsShowBubbleWindow2Ex(LPCWSTR arguments) {
    return RunBubble(QovToolsParseBubbleArgs(QovToolsText(arguments)));
}

// Qov.exe calls the bubble entry through this type.
static_assert(std::is_same_v<decltype(&QovToolsShowBubbleWindow2Ex), QovDllEntryProc>);
