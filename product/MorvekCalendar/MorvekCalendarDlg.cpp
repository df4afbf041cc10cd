/*
 * Runs the calendar window over a CMorvekCalendarEvents whose order is also the order of the rows,
 * so a row index serves as an event index. Reload reads the period and rebuilds the rows: at the
 * start, after a new event, after a failed answer and when a change is broadcast. Complete and
 * Silence share Answer, which stores the change and then refreshes its one row or, on failure, the
 * whole list. UpdateCommands enables the buttons from the selection, and Layout places the
 * controls from sizes in dialog units.
 */
#include "product/MorvekCalendar/MorvekCalendarDlg.h"

#include <iterator>
#include <string>
#include <utility>

#include "foundation/QovMessage.h"
#include "foundation/QovTranslate.h"
#include "product/MorvekCalendar/MorvekCalendarNewEventDlg.h"
#include "product/MorvekCalendar/MorvekCalendarText.h"

namespace {

// The order is shared with kColumns and with the texts array in SetRowTexts, which is walked from
// kDate to kState; a new column has to go into all three at the same place.
enum Column { kDate, kTime, kTitle, kReminder, kState };

struct ColumnInfo {
    const wchar_t* title;
    int widthDlu;
};

const ColumnInfo kColumns[] = {
    {L"Date", 52}, {L"Time", 36}, {L"Event", 100}, {L"Reminder", 72}, {L"State", 40},
};

// Layout in dialog units.
constexpr int kMargin = 7;
constexpr int kGap = 4;
constexpr int kLabelHeight = 9;
constexpr int kButtonWidth = 50;
constexpr int kButtonHeight = 14;
// Room for the row of buttons: two margins, four buttons and three gaps take 7 + 4 * 50 + 3 * 4 +
// 7 = 226 units.
constexpr int kMinWidth = 230;
// At this height Layout leaves the list 65 units: it starts at 7 + 9 + 4 = 20 and ends a gap above
// the buttons, at 110 - 7 - 14 - 4 = 85.
constexpr int kMinHeight = 110;

}  // namespace

const DLGTEMPLATE* CMorvekCalendarDlg::GetDialogTemplate() {
    const DWORD child = WS_CHILD | WS_VISIBLE;
    const DWORD button = child | WS_TABSTOP | BS_PUSHBUTTON;
    // The positions in the template hold only until OnInitDialog calls Layout, which spaces the
    // buttons by kGap.
    const short buttonsTop = 160;
    // Starts from an empty template, so that a second call does not add the controls twice.
    m_template = CQovDialogTemplate();
    m_template
        .Dialog(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | DS_CENTER,
                WS_EX_APPWINDOW, 0, 0, 320, 181, L"{p} Calendar")
        .Control(CQovDialogTemplate::kStatic, L"", kPeriod, child | SS_LEFT | SS_NOPREFIX, kMargin, kMargin, 306,
                 kLabelHeight)
        .Control(WC_LISTVIEWW, L"", kList,
                 child | WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_NOSORTHEADER,
                 kMargin, 19, 306, 135)
        .Control(CQovDialogTemplate::kButton, L"&New...", kNew, button, 92, buttonsTop, kButtonWidth, kButtonHeight)
        .Control(CQovDialogTemplate::kButton, L"&Complete", kComplete, button, 149, buttonsTop, kButtonWidth,
                 kButtonHeight)
        .Control(CQovDialogTemplate::kButton, L"&Silence", kSilence, button, 206, buttonsTop, kButtonWidth,
                 kButtonHeight)
        .Control(CQovDialogTemplate::kButton, L"Close", IDCANCEL, button, 263, buttonsTop, kButtonWidth,
                 kButtonHeight);
    return m_template.Get();
}

BOOL CMorvekCalendarDlg::PreTranslateMessage(MSG* msg) {
    // IsDialogMessage gives a modeless dialog its keyboard handling: Tab, the arrow keys, Enter,
    // and Esc, which arrives as IDCANCEL and ends in OnClose.
    return m_hWnd && IsDialogMessage(msg);
}

LRESULT CMorvekCalendarDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&) {
    QovTranslateWindow(m_hWnd);
    // Set before anything else uses the list: Layout, Selected and the broadcast handler take a
    // null m_list as "no list yet".
    m_list = GetDlgItem(kList);
    ListView_SetExtendedListViewStyle(m_list, LVS_EX_FULLROWSELECT);
    for (int i = 0; i < static_cast<int>(std::size(kColumns)); ++i) {
        // A copy of its own, because pszText wants a writable buffer that lasts until the column
        // is inserted.
        std::wstring title = QovTranslate(kColumns[i].title);
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
        column.pszText = title.data();
        column.cx = Dlu(kColumns[i].widthDlu, 0).cx;
        column.iSubItem = i;
        ListView_InsertColumn(m_list, i, &column);
    }
    // Needs the columns in place, since the rows set texts in them.
    Reload();
    Layout();
    ::SetFocus(m_list);
    return FALSE;  // the focus is set
}

LRESULT CMorvekCalendarDlg::OnSize(UINT, WPARAM, LPARAM, BOOL&) {
    Layout();
    return 0;
}

LRESULT CMorvekCalendarDlg::OnGetMinMaxInfo(UINT, WPARAM, LPARAM lParam, BOOL&) {
    // The minimum is meant for the client area. AdjustWindowRectEx grows the rectangle by caption
    // and frame on all sides, so left and top can go negative and the size has to be taken as a
    // difference.
    RECT rc{0, 0, kMinWidth, kMinHeight};
    ::MapDialogRect(m_hWnd, &rc);
    ::AdjustWindowRectEx(&rc, GetStyle(), FALSE, GetExStyle());
    auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
    info->ptMinTrackSize.x = rc.right - rc.left;
    info->ptMinTrackSize.y = rc.bottom - rc.top;
    return 0;
}

LRESULT CMorvekCalendarDlg::OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled) {
    // Releases the events with the window, not later with this object. With m_list null, a late
    // size or calendar message does nothing.
    m_events.Clear();
    m_list = nullptr;
    ::PostQuitMessage(0);
    // Lets the default handling of WM_DESTROY go on.
    bHandled = FALSE;
    return 0;
}

LRESULT CMorvekCalendarDlg::OnCalendarEventModified(UINT, WPARAM, LPARAM, BOOL&) {
    // The broadcast also reaches the window that posted it, so the list is read again after its
    // own changes too.
    if (m_list) Reload();
    return 0;
}

LRESULT CMorvekCalendarDlg::OnListItemChanged(int, LPNMHDR, BOOL&) {
    // One change of selection brings several of these notifications; the selection is asked for
    // afresh, so their order does not matter.
    UpdateCommands();
    return 0;
}

LRESULT CMorvekCalendarDlg::OnNew(WORD, WORD, HWND, BOOL&) {
    std::wstring guid;
    // The callback does the storing and reports a refusal through why. It captures guid by
    // reference, which leaves the new event's GUID here after DoModal.
    CMorvekNewEventDlg dlg(CQovDateTime::Now(), [&](const MorvekNewCalendarEvent& typed, std::wstring& why) {
        guid = MorvekAddCalendarEvent(m_database, typed, &why);
        return !guid.empty();
    });
    if (dlg.DoModal(m_hWnd) != IDOK) return 0;
    const MorvekNewCalendarEvent& event = dlg.Event();
    Reload(guid);
    // An event ten days ahead, for example, is stored but lies beyond kDaysAhead, so Find gives
    // -1.
    if (m_events.Find(guid) < 0)
        QovMessageBox(QovFormatMessage1(QovTranslate(L"The event \"%1\" is stored. It is not among the days this "
                                                     L"window lists, and shows here once it is."),
                                        event.title),
                      MB_OK | MB_ICONINFORMATION, m_hWnd);
    return 0;
}

LRESULT CMorvekCalendarDlg::OnComplete(WORD, WORD, HWND, BOOL&) {
    Answer(&CMorvekCalendarEvents::CanComplete, &CMorvekCalendarEvents::Complete);
    return 0;
}

LRESULT CMorvekCalendarDlg::OnSilence(WORD, WORD, HWND, BOOL&) {
    Answer(&CMorvekCalendarEvents::CanSilence, &CMorvekCalendarEvents::Silence);
    return 0;
}

void CMorvekCalendarDlg::Answer(BOOL (CMorvekCalendarEvents::*applies)(int) const,
                                BOOL (CMorvekCalendarEvents::*store)(int)) {
    const int index = Selected();
    // Also FALSE for index -1, with nothing selected, so At below cannot give null. Title and GUID
    // are then copied because Reload clears the entry they come from.
    if (!(m_events.*applies)(index)) return;
    // A failure may mean that the event is gone: the list is read again.
    const std::wstring title = m_events.At(index)->title, guid = m_events.At(index)->guid;
    if ((m_events.*store)(index)) {
        // Enough on success: the store has already read this entry again from its event.
        SetRowTexts(index);
    } else {
        Reload(guid);
        // An event still listed shows as it was: without a word the answer would seem ignored.
        if (m_events.Find(guid) < 0) {
            // The event is gone, and its missing row tells so without a message.
            UpdateCommands();
            return;
        }
        // Still the reason of the failed store: Load replaces the entries but leaves this text
        // alone.
        std::wstring why = m_events.LastFailure();
        if (why.empty()) why = QovTranslate(L"The knowledge base gave no reason.");
        QovMessageBox(QovFormatMessage2(QovTranslate(L"The answer to the event \"%1\" could not be stored in the "
                                                     L"knowledge base.\n\n%2"),
                                        title, why),
                      MB_OK | MB_ICONINFORMATION, m_hWnd);
    }
    UpdateCommands();
}

LRESULT CMorvekCalendarDlg::OnClose(WORD, WORD, HWND, BOOL&) {
    // Leads to OnDestroy, which posts the quit message.
    DestroyWindow();
    return 0;
}

void CMorvekCalendarDlg::Reload(std::wstring select) {
    // Points into the entries that Load clears, so the GUID is copied before that.
    const MorvekCalendarEntry* selected = m_events.At(Selected());
    const std::wstring guid = !select.empty() ? select : selected ? selected->guid : std::wstring();
    CQovDateTime from, to;
    // Worked out anew each time, so a window left open past midnight moves to the new day at its
    // next reload.
    MorvekGetCalendarPeriod(CQovDateTime::Now(), kDaysAhead, from, to);
    SetDlgItemText(kPeriod, MorvekCalendarPeriodText(from, to).c_str());
    // A failed query leaves no entries, and the list then comes out empty.
    m_events.Load(m_database, from, to);

    ::SendMessageW(m_list, WM_SETREDRAW, FALSE, 0);
    ListView_DeleteAllItems(m_list);
    for (int i = 0; i < m_events.Count(); ++i) {
        LVITEMW item{};
        item.mask = LVIF_TEXT;
        item.iItem = i;
        item.pszText = const_cast<wchar_t*>(L"");
        // The row has to exist before SetRowTexts can fill it; inserting at i keeps row and event
        // index equal.
        ListView_InsertItem(m_list, &item);
        SetRowTexts(i);
    }
    const int keep = m_events.Find(guid);
    if (keep >= 0) {
        // Focus goes along with the selection, so that the arrow keys start from this row.
        ListView_SetItemState(m_list, keep, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        ListView_EnsureVisible(m_list, keep, FALSE);
    }
    ::SendMessageW(m_list, WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(m_list, nullptr, TRUE);
    // Needed even if no row was selected again, as the buttons must then go grey.
    UpdateCommands();
}

void CMorvekCalendarDlg::SetRowTexts(int index) {
    const MorvekCalendarEntry* entry = m_events.At(index);
    if (!entry) return;
    const std::wstring texts[] = {
        MorvekCalendarDateText(entry->start), MorvekCalendarTimeText(entry->start, entry->allDay), entry->title,
        MorvekCalendarReminderText(entry->reminder), MorvekCalendarStateText(entry->completed),
    };
    for (int column = kDate; column <= kState; ++column) {
        std::wstring text = texts[column];
        ListView_SetItemText(m_list, index, column, text.data());
    }
}

int CMorvekCalendarDlg::Selected() const {
    // The search starts after the given index, so -1 includes the first row. The result is -1 when
    // nothing is selected, which the event list treats as outside.
    return m_list ? ListView_GetNextItem(m_list, -1, LVNI_SELECTED) : -1;
}

void CMorvekCalendarDlg::UpdateCommands() {
    const int index = Selected();
    const std::pair<WORD, BOOL> states[] = {
        {kComplete, m_events.CanComplete(index)},
        {kSilence, m_events.CanSilence(index)},
    };
    for (const auto& [id, enabled] : states) {
        HWND button = GetDlgItem(id);
        // A button that loses its focus by being disabled would leave the keyboard nowhere.
        if (!enabled && ::GetFocus() == button) ::SetFocus(m_list);
        ::EnableWindow(button, enabled);
    }
}

void CMorvekCalendarDlg::Layout() {
    // A size message can arrive before OnInitDialog has found the list.
    if (!m_list) return;
    const RECT client = ClientRect();
    const SIZE margin = Dlu(kMargin, kMargin), gap = Dlu(kGap, kGap);
    const SIZE button = Dlu(kButtonWidth, kButtonHeight), label = Dlu(0, kLabelHeight);
    const int width = client.right - 2 * margin.cx;
    // The buttons hang from the bottom edge and the list takes what is left. In dialog units, a
    // client area 181 high puts the buttons at 181 - 7 - 14 = 160 and the list from 20 to 156.
    const int buttonsTop = client.bottom - margin.cy - button.cy;
    ::MoveWindow(GetDlgItem(kPeriod), margin.cx, margin.cy, width, label.cy, TRUE);
    const int listTop = margin.cy + label.cy + gap.cy;
    ::MoveWindow(m_list, margin.cx, listTop, width, buttonsTop - gap.cy - listTop, TRUE);
    // Buttons from the right edge: Close, Silence, Complete, New.
    int x = client.right - margin.cx - button.cx;
    // For a width of 320 units the left edges are 263, 209, 155 and 101, each a button and a gap
    // further left.
    for (int id : {IDCANCEL, static_cast<int>(kSilence), static_cast<int>(kComplete), static_cast<int>(kNew)}) {
        ::MoveWindow(GetDlgItem(id), x, buttonsTop, button.cx, button.cy, TRUE);
        x -= button.cx + gap.cx;
    }
}

SIZE CMorvekCalendarDlg::Dlu(int x, int y) const {
    // MapDialogRect scales by the dialog's font. With left and top at zero, right and bottom are
    // the size itself.
    RECT rc{0, 0, x, y};
    ::MapDialogRect(m_hWnd, &rc);
    return SIZE{rc.right, rc.bottom};
}
