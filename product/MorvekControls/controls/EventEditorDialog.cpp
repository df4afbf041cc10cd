// The calendar-event editor: title, start and end of one event.
#include <windows.h>
#include <commctrl.h>

#include "product/MorvekControls/controls/ControlsDialogBase.h"
#include "product/MorvekControls/controls/ControlsModule.h"
#include "winlayer/strings.h"

namespace {

constexpr const wchar_t* kDateTimeFormat = L"yyyy-MM-dd HH:mm";

struct EventFields {
    std::wstring title;
    SYSTEMTIME start = {}, end = {};
};

// The day of the week follows from the date, and milliseconds are cleared on both sides by
// ControlsTimeOf and GetPicker, so neither is compared. Comparing whole fields also avoids
// rounding differences between two DATE values.
bool SameTime(const SYSTEMTIME& a, const SYSTEMTIME& b) {
    return a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDay == b.wDay && a.wHour == b.wHour &&
           a.wMinute == b.wMinute && a.wSecond == b.wSecond;
}

class CEventEditorDlg : public CControlsDialog<CEventEditorDlg> {
public:
    explicit CEventEditorDlg(const EventFields& fields) : m_fields(fields) {
        const DWORD picker = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
        m_template.Dialog(kControlsDialogStyle, 0, 0, 0, 240, 118, L"Edit Event")
            .Control(CQovDialogTemplate::kStatic, L"&Title:", kControlsPrompt, WS_CHILD | WS_VISIBLE | SS_LEFT, 10, 12, 40, 10)
            .Control(CQovDialogTemplate::kEdit, L"", kControlsEdit,
                     WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 55, 10, 175, 14)
            .Control(CQovDialogTemplate::kStatic, L"&Start:", 0xFFFF, WS_CHILD | WS_VISIBLE | SS_LEFT, 10, 32, 40, 10)
            .Control(DATETIMEPICK_CLASSW, L"", kControlsDate, picker, 55, 30, 120, 14)
            .Control(CQovDialogTemplate::kStatic, L"&End:", 0xFFFF, WS_CHILD | WS_VISIBLE | SS_LEFT, 10, 52, 40, 10)
            .Control(DATETIMEPICK_CLASSW, L"", kControlsEndDate, picker, 55, 50, 120, 14)
            .Control(CQovDialogTemplate::kStatic, L"", kControlsError, WS_CHILD | WS_VISIBLE | SS_LEFT, 10, 70, 220, 18);
        ControlsAddOkCancel(m_template, 240, 118);
    }

    const EventFields& Fields() const { return m_fields; }

    QOV_BEGIN_MSG_MAP(CEventEditorDlg)
        QOV_MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        QOV_COMMAND_ID_HANDLER(IDOK, OnOk)
        QOV_COMMAND_ID_HANDLER(IDCANCEL, OnCancel)
    QOV_END_MSG_MAP()

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&) {
        SetDlgItemText(kControlsEdit, m_fields.title.c_str());
        SetPicker(kControlsDate, m_fields.start);
        SetPicker(kControlsEndDate, m_fields.end);
        return TRUE;
    }
    LRESULT OnOk(WORD, WORD, HWND, BOOL&) {
        // Edits go into a copy that starts from the current fields. A picker that gives no valid
        // time keeps its old value, and a refused OK leaves m_fields untouched.
        EventFields edited = m_fields;
        // Trimming comes before the check, so a title of blanks counts as empty and is refused.
        edited.title = wstr::Trim(GetDlgItemText(kControlsEdit));
        GetPicker(kControlsDate, edited.start);
        GetPicker(kControlsEndDate, edited.end);
        if (edited.title.empty()) return Refuse(kControlsEdit, L"Enter a title for the event.");
        // SYSTEMTIME has no ordering of its own, so both sides are compared as DATE values. An
        // event from 09:00 to 09:00 passes; an end of 08:59 on that day is refused.
        if (ControlsDateOf(edited.end) < ControlsDateOf(edited.start))
            return Refuse(kControlsEndDate, L"The end must not be before the start.");
        m_fields = edited;
        EndDialog(IDOK);
        return 0;
    }
    // Shows the hint and moves the focus to the field at fault. EndDialog is not called, so the
    // dialog stays open for another try.
    LRESULT Refuse(int id, const wchar_t* hint) {
        SetDlgItemText(kControlsError, hint);
        ::SetFocus(GetDlgItem(id));
        return 0;
    }
    void SetPicker(int id, const SYSTEMTIME& value) {
        HWND picker = GetDlgItem(id);
        ::SendMessageW(picker, DTM_SETFORMATW, 0, reinterpret_cast<LPARAM>(kDateTimeFormat));
        ::SendMessageW(picker, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&value));
    }
    // Writes value only when the picker reports a valid time; otherwise the caller's value stands.
    void GetPicker(int id, SYSTEMTIME& value) {
        SYSTEMTIME picked = {};
        if (::SendMessageW(GetDlgItem(id), DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&picked)) == GDT_VALID) {
            // Brings the time to the same precision as ControlsTimeOf, which also clears the
            // milliseconds.
            picked.wMilliseconds = 0;
            value = picked;
        }
    }

    EventFields m_fields;
};

}  // namespace

// Returns S_FALSE when the dialog is cancelled and S_OK after OK. The changed flag tells the two
// kinds of OK apart: it is true only when something differed and was saved.
HRESULT ControlsEventEditor(HWND owner, IQovCalendarEvent* event, bool& changed) {
    changed = false;
    if (!event) return E_POINTER;
    EventFields before;
    CQovBstr title;
    DATE start = 0, end = 0;
    // Each read runs only if the one before succeeded, so hr keeps the first error and the dialog
    // never opens on half-read data.
    HRESULT hr = event->get_Title(title.Address());
    if (SUCCEEDED(hr)) hr = event->get_Start(&start);
    if (SUCCEEDED(hr)) hr = event->get_End(&end);
    if (FAILED(hr)) {
        MorvekLog(L"Failed to read the calendar event to edit");
        return hr;
    }
    before.title = title.Text();
    // A date that cannot be converted becomes the current time here. The dialog starts from the
    // same value, so it is not taken for an edit unless the user alters it.
    before.start = ControlsTimeOf(start);
    before.end = ControlsTimeOf(end);

    ControlsInitCommonControls();
    CEventEditorDlg dlg(before);
    if (dlg.DoModal(owner) != IDOK) return S_FALSE;
    const EventFields& after = dlg.Fields();
    const bool titleChanged = after.title != before.title;
    const bool startChanged = !SameTime(after.start, before.start);
    const bool endChanged = !SameTime(after.end, before.end);
    // An OK without edits neither writes to nor saves the event.
    if (!titleChanged && !startChanged && !endChanged) return S_OK;

    // At this point hr still holds success from the reads, so the following steps run even if the
    // title did not change.
    if (titleChanged) hr = event->put_Title(CQovBstr(after.title));
    // Only edited times are written; an untouched one keeps its exact stored value instead of a
    // copy converted through SYSTEMTIME and back.
    if (SUCCEEDED(hr) && startChanged) hr = event->put_Start(ControlsDateOf(after.start));
    if (SUCCEEDED(hr) && endChanged) hr = event->put_End(ControlsDateOf(after.end));
    // Save is skipped once a setter has failed, so a partly applied edit is not stored.
    if (SUCCEEDED(hr)) hr = event->Save();
    if (FAILED(hr)) {
        // Unsaved changes stay in the object otherwise; the caller's next read must see the stored event.
        event->Reload();
        MorvekLog(L"Failed to save the calendar event");
        return hr;
    }
    changed = true;
    return S_OK;
}
