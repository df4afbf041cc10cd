// Helpers every dialog of the library uses.
#include "product/MorvekControls/controls/ControlsDialogBase.h"

#include <commctrl.h>

// GetActiveWindow sees only windows of the calling thread; with none active the owner is null.
HWND ControlsDialogOwner() { return ::GetActiveWindow(); }

void ControlsInitCommonControls() {
    // The static initializer runs once, even with several threads calling, and a failed result is
    // kept without a retry.
    static const BOOL done = [] {
        INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_DATE_CLASSES | ICC_LISTVIEW_CLASSES | ICC_STANDARD_CLASSES};
        return ::InitCommonControlsEx(&icc);
    }();
    (void)done;
}

void ControlsAddOkCancel(CQovDialogTemplate& tpl, short cx, short cy) {
    // For a 240 by 76 dialog, top is 53, OK spans 129 to 179 and Cancel 183 to 233, leaving 7
    // units to the right and below.
    const short top = static_cast<short>(cy - 23);
    tpl.Control(CQovDialogTemplate::kButton, L"OK", IDOK, WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON,
                static_cast<short>(cx - 111), top, 50, 16)
        .Control(CQovDialogTemplate::kButton, L"Cancel", IDCANCEL, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
                 static_cast<short>(cx - 57), top, 50, 16);
}

SYSTEMTIME ControlsTimeOf(DATE value) {
    SYSTEMTIME st = {};
    if (!::VariantTimeToSystemTime(value, &st)) ::GetLocalTime(&st);
    st.wMilliseconds = 0;
    return st;
}

DATE ControlsDateOf(const SYSTEMTIME& time) {
    SYSTEMTIME copy = time;
    // Stays 0 when the conversion fails.
    DATE value = 0;
    ::SystemTimeToVariantTime(&copy, &value);
    return value;
}
