/*
 * Builds the New Event dialog in memory, fills it with a proposed start and turns what the user
 * typed into a stored event. The constructor sets that start, GetDialogTemplate lays out the rows
 * and OnInitDialog copies the event into the controls. OnOk then checks title, day and time in
 * that order, and the first failure goes through Refuse, which leaves the dialog open. An event
 * that passes goes to the caller's store function, and the dialog ends with IDOK once that
 * function has taken it or when none was given.
 */
#include "product/MorvekCalendar/MorvekCalendarNewEventDlg.h"

#include <utility>

#include "foundation/QovMessage.h"
#include "foundation/QovTranslate.h"
#include "product/MorvekCalendar/MorvekCalendarText.h"
#include "winlayer/strings.h"

namespace {

// Layout in dialog units.
constexpr short kMargin = 7;
constexpr short kLabelWidth = 40;
constexpr short kRowHeight = 14;
constexpr short kRowGap = 4;
// Margin 7, label 40 and a gap of 4 put the fields at 51, which leaves 220 - 51 - 7 = 162 units
// for a field of full width.
constexpr short kFieldLeft = kMargin + kLabelWidth + 4;
constexpr short kWidth = 220;
constexpr short kButtonWidth = 50;

// Row 0 starts at 7, row 1 at 7 + 18 = 25 and row 4, the buttons, at 79.
short RowTop(int row) { return static_cast<short>(kMargin + row * (kRowHeight + kRowGap)); }

}  // namespace

CMorvekNewEventDlg::CMorvekNewEventDlg(const CQovDateTime& now, Store store) : m_store(std::move(store)) {
    // Cutting the minutes off before adding an hour gives 15:00 for both 14:00 and 14:35; from
    // 23:10 the sum runs on to 00:00 of the next day.
    const CQovDateTime hour(now.GetYear(), now.GetMonth(), now.GetDay(), now.GetHour(), 0, 0);
    m_event.start = hour + CQovDateTimeSpan(0, 1, 0, 0);
}

const DLGTEMPLATE* CMorvekNewEventDlg::GetDialogTemplate() {
    const DWORD child = WS_CHILD | WS_VISIBLE;
    // SS_CENTERIMAGE centres a label vertically, so that its text lines up with the edit field of
    // the same row.
    const DWORD label = child | SS_LEFT | SS_CENTERIMAGE;
    const DWORD edit = child | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
    const short fieldWidth = kWidth - kFieldLeft - kMargin;
    const short buttonsTop = RowTop(4) + 2;
    // Starts from an empty template, since a second call would otherwise add the same controls
    // again. The template is a member because the returned pointer must stay valid after this
    // method has returned.
    m_template = CQovDialogTemplate();
    m_template
        .Dialog(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER, 0, 0, 0, kWidth,
                buttonsTop + kRowHeight + kMargin, L"New Event")
        .Control(CQovDialogTemplate::kStatic, L"&Title:", 0xFFFF, label, kMargin, RowTop(0), kLabelWidth, kRowHeight)
        .Control(CQovDialogTemplate::kEdit, L"", kTitle, edit, kFieldLeft, RowTop(0), fieldWidth, kRowHeight)
        .Control(CQovDialogTemplate::kStatic, L"&Day:", 0xFFFF, label, kMargin, RowTop(1), kLabelWidth, kRowHeight)
        .Control(CQovDialogTemplate::kEdit, L"", kDate, edit, kFieldLeft, RowTop(1), 50, kRowHeight)
        .Control(CQovDialogTemplate::kStatic, L"(year-month-day)", 0xFFFF, label, kFieldLeft + 54, RowTop(1), 80,
                 kRowHeight)
        .Control(CQovDialogTemplate::kStatic, L"T&ime:", 0xFFFF, label, kMargin, RowTop(2), kLabelWidth, kRowHeight)
        .Control(CQovDialogTemplate::kEdit, L"", kTime, edit, kFieldLeft, RowTop(2), 30, kRowHeight)
        .Control(CQovDialogTemplate::kStatic, L"(hours:minutes)", 0xFFFF, label, kFieldLeft + 34, RowTop(2), 80,
                 kRowHeight)
        .Control(CQovDialogTemplate::kButton, L"&Remind me 15 minutes before it starts", kRemind,
                 child | WS_TABSTOP | BS_AUTOCHECKBOX, kFieldLeft, RowTop(3), fieldWidth, kRowHeight)
        .Control(CQovDialogTemplate::kButton, L"OK", IDOK, child | WS_TABSTOP | BS_DEFPUSHBUTTON,
                 kWidth - kMargin - 2 * kButtonWidth - 4, buttonsTop, kButtonWidth, kRowHeight)
        .Control(CQovDialogTemplate::kButton, L"Cancel", IDCANCEL, child | WS_TABSTOP | BS_PUSHBUTTON,
                 kWidth - kMargin - kButtonWidth, buttonsTop, kButtonWidth, kRowHeight);
    return m_template.Get();
}

LRESULT CMorvekNewEventDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&) {
    // The template carries the English texts; they are translated here, before the fields get
    // their values.
    QovTranslateWindow(m_hWnd);
    SetDlgItemText(kDate, MorvekEventDateFieldText(m_event.start).c_str());
    SetDlgItemText(kTime, MorvekEventTimeFieldText(m_event.start).c_str());
    CheckDlgButton(kRemind, m_event.remind ? BST_CHECKED : BST_UNCHECKED);
    ::SetFocus(GetDlgItem(kTitle));
    return FALSE;  // the focus is set
}

LRESULT CMorvekNewEventDlg::OnOk(WORD, WORD, HWND, BOOL&) {
    // Trimmed first, so a title of blanks alone counts as empty and the stored title has no blanks
    // around it.
    const std::wstring title = wstr::Trim(GetDlgItemText(kTitle));
    if (title.empty()) {
        Refuse(kTitle, QovTranslate(L"An event needs a title."));
        return 0;
    }
    CQovDateTime start;
    std::wstring why;
    if (!MorvekReadEventStart(GetDlgItemText(kDate), GetDlgItemText(kTime), start, why)) {
        // With 2026-02-30 the second reading fails too and the day gets the focus; with 2026-02-28
        // and 25:00 it succeeds, so the time is at fault. When both are wrong, the day comes
        // first.
        const std::wstring date = GetDlgItemText(kDate);
        CQovDateTime day;
        std::wstring ignored;
        // Which field is wrong: the day alone, read with a time that is surely right.
        Refuse(MorvekReadEventStart(date, L"00:00", day, ignored) ? kTime : kDate, why);
        return 0;
    }
    // The event is filled after the checks have passed, so a refused field leaves it as it was. A
    // failed store does not undo it, which is why Event() counts only after IDOK.
    m_event.title = title;
    m_event.start = start;
    m_event.remind = IsDlgButtonChecked(kRemind) == BST_CHECKED;
    if (m_store && !m_store(m_event, why)) {
        // What was typed stays: the user can try again or cancel.
        QovMessageBox(QovFormatMessage2(QovTranslate(L"The event \"%1\" could not be stored in the knowledge base: "
                                                     L"%2. What you typed stays here; try again or cancel."),
                                        title, why),
                      MB_OK | MB_ICONERROR, m_hWnd);
        return 0;
    }
    EndDialog(IDOK);
    return 0;
}

LRESULT CMorvekNewEventDlg::OnCancel(WORD, WORD, HWND, BOOL&) {
    EndDialog(IDCANCEL);
    return 0;
}

void CMorvekNewEventDlg::Refuse(WORD id, const std::wstring& why) {
    QovMessageBox(why, MB_OK | MB_ICONINFORMATION, m_hWnd);
    // Selecting the whole text (0 to -1) lets the next key typed replace the refused entry.
    HWND field = GetDlgItem(id);
    ::SetFocus(field);
    ::SendMessageW(field, EM_SETSEL, 0, -1);
}
