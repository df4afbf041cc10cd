// The date picker: one day, kept with the time of day it started with.
#include <windows.h>
#include <commctrl.h>

#include "product/MorvekControls/controls/ControlsDialogBase.h"

namespace {

class CDatePickerDlg : public CControlsDialog<CDatePickerDlg> {
public:
    // The whole start value is kept, because OnOk replaces only its date part.
    explicit CDatePickerDlg(const SYSTEMTIME& start) : m_value(start) {
        m_template.Dialog(kControlsDialogStyle, 0, 0, 0, 170, 62, L"Select Date")
            .Control(DATETIMEPICK_CLASSW, L"", kControlsDate, WS_CHILD | WS_VISIBLE | WS_TABSTOP | DTS_SHORTDATEFORMAT,
                     10, 10, 150, 14);
        ControlsAddOkCancel(m_template, 170, 62);
    }

    const SYSTEMTIME& Value() const { return m_value; }

    QOV_BEGIN_MSG_MAP(CDatePickerDlg)
        QOV_MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        QOV_COMMAND_ID_HANDLER(IDOK, OnOk)
        QOV_COMMAND_ID_HANDLER(IDCANCEL, OnCancel)
    QOV_END_MSG_MAP()

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&) {
        ::SendMessageW(GetDlgItem(kControlsDate), DTM_SETFORMATW, 0, reinterpret_cast<LPARAM>(L"yyyy-MM-dd"));
        ::SendMessageW(GetDlgItem(kControlsDate), DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&m_value));
        return TRUE;
    }
    LRESULT OnOk(WORD, WORD, HWND, BOOL&) {
        SYSTEMTIME picked = {};
        // Only the day is taken over: a start of 2024-03-05 14:30 with 2024-03-09 picked gives
        // 2024-03-09 14:30. Any answer other than GDT_VALID leaves the start value as it was.
        if (::SendMessageW(GetDlgItem(kControlsDate), DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&picked)) == GDT_VALID) {
            m_value.wYear = picked.wYear;
            m_value.wMonth = picked.wMonth;
            m_value.wDay = picked.wDay;
            m_value.wDayOfWeek = picked.wDayOfWeek;
        }
        EndDialog(IDOK);
        return 0;
    }
    SYSTEMTIME m_value;
};

}  // namespace

BOOL ControlsDatePicker(HWND owner, DATE start, DATE& chosen) {
    // This has to run before DoModal, because the date picker's window class must be registered
    // when the dialog creates its controls.
    ControlsInitCommonControls();
    // A start that cannot be converted opens the picker at the current local time.
    CDatePickerDlg dlg(ControlsTimeOf(start));
    if (dlg.DoModal(owner) != IDOK) return FALSE;
    // Reached only after OK, so a cancelled dialog leaves the caller's date alone.
    chosen = ControlsDateOf(dlg.Value());
    return TRUE;
}
