#include "app/TodoDlg.h"

#include <cstdio>
#include <cwctype>

#include "app/MorvekControlsCalls.h"
#include "app/MorvekDayChange.h"
#include "app/MorvekTodoLists.h"
#include "foundation/QovGlobal.h"
#include "kbclient/MorvekKbCall.h"
#include "foundation/QovLiteral.h"
#include "foundation/QovMessage.h"
#include "foundation/QovParamList.h"
#include "foundation/QovProductIni.h"
#include "foundation/QovTranslate.h"
#include "kbclient/MorvekDocumentParams.h"
#include "kbclient/MorvekDocuments.h"
#include "ui/QovMonitors.h"
#include "winlayer/strings.h"

namespace {

constexpr COLORREF kDefaultBackground = 0xC5FECB;
// The text above the tree of a list that could not be read.
constexpr int kNoticeId = 10023;
// Room below its words, so that they stand apart from the tree.
constexpr int kNoticeMargin = 4;
constexpr COLORREF kNoticeTextColor = 0x0000C0;

// The height text takes in dc's font, wrapped at width.
int TextHeight(HDC dc, const std::wstring& text, int width) {
    if (text.empty() || width <= 0) return 0;
    RECT rc{0, 0, width, 0};
    ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rc, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_LEFT);
    return rc.bottom - rc.top;
}

// The notice's own font selected into its DC for the scope.
class CNoticeDC {
public:
    explicit CNoticeDC(HWND notice)
        : m_notice(notice), m_dc(::GetDC(notice)),
          m_old(::SelectObject(m_dc, reinterpret_cast<HFONT>(::SendMessageW(notice, WM_GETFONT, 0, 0)))) {}
    ~CNoticeDC() {
        ::SelectObject(m_dc, m_old);
        ::ReleaseDC(m_notice, m_dc);
    }
    CNoticeDC(const CNoticeDC&) = delete;
    CNoticeDC& operator=(const CNoticeDC&) = delete;
    operator HDC() const { return m_dc; }

private:
    HWND m_notice;
    HDC m_dc;
    HGDIOBJ m_old;
};

// As much of text as height holds at width: all of it, or its beginning ended with "...".
std::wstring TextCutToFit(HDC dc, const std::wstring& text, int width, int height) {
    if (TextHeight(dc, text, width) <= height) return text;
    auto cut = [&text](size_t length) {
        std::wstring part = text.substr(0, length);
        while (!part.empty() && iswspace(part.back())) part.pop_back();
        return part + L"...";
    };
    size_t fits = 0, fails = text.size();
    while (fits + 1 < fails) {
        const size_t mid = fits + (fails - fits) / 2;
        (TextHeight(dc, cut(mid), width) <= height ? fits : fails) = mid;
    }
    return cut(fits);
}

// A wait cursor for the scope of a store.
class CWaitCursor {
public:
    CWaitCursor() : m_old(::SetCursor(::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_WAIT)))) {}
    ~CWaitCursor() { ::SetCursor(m_old); }
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;

private:
    HCURSOR m_old;
};

// A balloon's sentence that names two lists, each by as much of its title as lets the balloon (255
// characters) hold the whole sentence: its end says where the user's changes are.
std::wstring NamingTwoLists(const std::wstring& format, const std::wstring& first, const std::wstring& second,
                            const std::wstring& third = std::wstring()) {
    constexpr size_t kBalloonMost = 255;
    // The third goes in last: what it quotes is never taken for a place of the others.
    auto told = [&](const std::wstring& one, const std::wstring& other) {
        std::wstring text = QovFormatMessage2(format, one, other);
        wstr::ReplaceAll(text, L"%3", third);
        return text;
    };
    std::wstring text = told(first, second);
    for (size_t most = 60; text.size() > kBalloonMost && most >= 10; most -= 10)
        text = told(QovTextExcerpt(first, most), QovTextExcerpt(second, most));
    return text;
}

}  // namespace

CTodoDlg::CTodoDlg(CMorvekDatabase* database, const std::wstring& title)
    : m_pDatabase(database), m_tree(database), m_list(database, title) {
    m_tree.SetOwner(this);
    m_list.SetView(this);
    m_nMenuId = IDR_QOVTASKS_TODO_WINDOW;
    m_clrBackground = kDefaultBackground;
    m_clrBackground = QovHtmlTextToColor(
        QovGetProductIniString(L"Todo", L"DefaultBackgroundColor", QovColorToHtmlText(kDefaultBackground).c_str()));
}

CTodoDlg::~CTodoDlg() {
    if (m_hNoticeBrush) ::DeleteObject(m_hNoticeBrush);
}

// ---- the small-window base ----

std::wstring CTodoDlg::GetWindowTitle() {
    if (ComPtr<IQovDocument> document = m_list.GetDocument()) {
        std::wstring title = m_pendingTitle.empty() ? m_list.GetTitle() : m_pendingTitle;
        if (m_bPendingDefault || MorvekIsDefaultTodoList(document.Get()))
            title += QovGetTranslatedString(IDS_QOVTASKS_DEFAULT_MARK);
        return title;
    }
    if (m_list.GetTitle().empty()) m_list.SetTitle(QovGetTranslatedString(IDS_QOVTASKS_NEW_LIST_TITLE));
    return m_list.GetTitle();
}

RECT* CTodoDlg::GetCaptionRect(RECT* rc) {
    *rc = RECT{};
    if (m_btnNewList.IsWindow()) {
        RECT b = m_btnNewList.WindowRect();
        ScreenToClient(&b);
        rc->left = b.right + Scale(8);
        rc->top = b.top;
    }
    if (m_btnMenu.IsWindow()) {
        RECT b = m_btnMenu.WindowRect();
        ScreenToClient(&b);
        rc->right = b.left - Scale(8);
        rc->bottom = b.bottom;
    }
    return rc;
}

void CTodoDlg::SetBackgroundColor(COLORREF color) {
    Base::SetBackgroundColor(color);
    m_btnNewList.SetBackgroundColor(GetFrameColor());
    m_tree.SetBackColor(color);
    if (m_hNoticeBrush) ::DeleteObject(m_hNoticeBrush);
    m_hNoticeBrush = ::CreateSolidBrush(color);
    if (m_notice) ::InvalidateRect(m_notice, nullptr, TRUE);
}

void CTodoDlg::CreateControls() {
    Base::CreateControls();
    // The body is placed first and the tree then laid into it: sized once, at its final size.
    RecalcLayout();
    m_container.SetChild(m_tree);
    UpdateScrollButtons();
}

void CTodoDlg::RecalcLayout() {
    Base::RecalcLayout();
    Place(m_btnNewList, RECT{Scale(8), Scale(5), Scale(26), Scale(23)});
    // The notice takes the top of the body, as high as its words need at the window's width and
    // DPI, the tree the rest; but the tree keeps a row at least: words that need more are cut, and
    // the band's tool tip holds them whole.
    if (NoticeShown() && m_container.IsWindow()) {
        RECT body = m_container.WindowRect();
        ScreenToClient(&body);
        const std::wstring words = CQovWindow(m_notice).GetWindowText();
        const int need = TextHeight(CNoticeDC(m_notice), words, body.right - body.left) + Scale(kNoticeMargin);
        const int most = std::max<int>(0, body.bottom - body.top - TreeRowHeight());
        const int height = std::min(need, most);
        SetNoticeTip(need > height ? words : std::wstring());
        RECT notice{body.left, body.top, body.right, body.top + height};
        ::InvalidateRect(m_notice, nullptr, FALSE);
        ::SetWindowPos(m_notice, nullptr, notice.left, notice.top, notice.right - notice.left,
                       notice.bottom - notice.top, SWP_NOZORDER | SWP_NOACTIVATE);
        body.top = notice.bottom;
        m_container.SetWindowPos(nullptr, body, SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

int CTodoDlg::TreeRowHeight() {
    // A row, with the frames of the tree and of the body around it.
    auto frames = [](HWND window) {
        RECT outer{}, inner{};
        ::GetWindowRect(window, &outer);
        ::GetClientRect(window, &inner);
        return (outer.bottom - outer.top) - (inner.bottom - inner.top);
    };
    return m_tree.GetItemHeight() + frames(m_tree) + frames(m_container);
}

std::wstring CTodoDlg::NoticeShownText() const {
    if (!NoticeShown()) return std::wstring();
    RECT band{};
    ::GetClientRect(m_notice, &band);
    return TextCutToFit(CNoticeDC(m_notice), CQovWindow(m_notice).GetWindowText(), band.right,
                        band.bottom - Scale(kNoticeMargin));
}

LRESULT CTodoDlg::OnDrawItem(UINT, WPARAM, LPARAM lParam, BOOL& bHandled) {
    const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    if (!item || item->hwndItem != m_notice) {
        bHandled = FALSE;
        return 0;
    }
    RECT rc = item->rcItem;
    ::FillRect(item->hDC, &rc, m_hNoticeBrush ? m_hNoticeBrush : ::GetSysColorBrush(COLOR_WINDOW));
    const std::wstring shown = NoticeShownText();
    HGDIOBJ old = ::SelectObject(item->hDC, reinterpret_cast<HFONT>(::SendMessageW(m_notice, WM_GETFONT, 0, 0)));
    ::SetBkMode(item->hDC, TRANSPARENT);
    ::SetTextColor(item->hDC, kNoticeTextColor);
    ::DrawTextW(item->hDC, shown.c_str(), static_cast<int>(shown.size()), &rc, DT_WORDBREAK | DT_NOPREFIX | DT_LEFT);
    ::SelectObject(item->hDC, old);
    return TRUE;
}

void CTodoDlg::UpdateZOrderIcon() {
    const int mode = GetZOrderMode();
    m_btnZOrder.SetIcon(mode == QOV_ZORDER_TOPMOST   ? IDI_QOVTASKS_ZORDER_TOPMOST
                        : mode == QOV_ZORDER_DESKTOP ? IDI_QOVTASKS_ZORDER_DESKTOP
                                                     : IDI_QOVTASKS_ZORDER_NORMAL,
                        16, 16);
}

void CTodoDlg::HideWindow() {
    if (m_appBar.IsDocked()) DockWindow(QOV_DOCK_NONE);
    Base::HideWindow();
    // Its tasks are where the user wanted them: the copy goes, here and through the sync elsewhere.
    // Only once the save stored it empty, and never with a title or text the user still holds.
    if (m_bEmptiedByUser && !m_bTreeAhead && !HasUnsavedChanges() && !m_tree.HoldsTypedText() &&
        m_pendingTitle.empty() && MorvekRemoveEmptiedConflictCopy(m_pDatabase, m_list.GetDocument().Get())) {
        MorvekLog1(L"The emptied conflict copy %1 was closed: it is removed", m_list.GetTitle());
        m_list.SetDocument(nullptr);
        if (IsWindow()) DestroyWindow();
    }
    ListsChanged();
}

BOOL CTodoDlg::HasUnsavedChanges() {
    return m_tree.IsWindow() && (m_list.IsModified() || m_bTreeAhead || m_bModified);
}

BOOL CTodoDlg::Save() {
    TakeTreeEdits();
    const BOOL lookModified = m_bModified;
    if (!m_list.IsModified() && !lookModified) return TRUE;
    if (!m_list.HasDocument() && !m_list.IsModified()) return TRUE;  // a new list keeps its look until it is stored
    // A save that may show another version would end the edit of a task's text: it waits for the end of
    // that edit. The new-task row's edit is set aside and opened again by the refill itself.
    if (IsEditingTaskText() && m_list.ChangedSinceRead()) {
        WaitForEdit();
        return FALSE;
    }
    if (m_bWaitsForEdit) {
        m_bWaitsForEdit = FALSE;
        if (IsWindow()) KillTimer(QOV_TODO_EDIT_TIMER);
    }
    CWaitCursor wait;
    if (!CreateDocument()) {
        UpdateNotice();
        return FALSE;
    }
    const MorvekTodoSave result =
        m_list.Save(lookModified ? std::function<BOOL(IQovDocument*)>([this](IQovDocument* d) { return WriteLook(d); })
                                 : nullptr,
                    lookModified);
    return ShowSaveResult(result, lookModified);
}

BOOL CTodoDlg::IsEditingTaskText() const {
    // The row the edit is on, which the selection need not be.
    return m_tree.IsWindow() && m_tree.GetEditControl() && !m_tree.IsCorrectingRefusedText() &&
           !m_tree.IsBlankItem(m_tree.EditedItem());
}

CTodoDlg::COpenEdit CTodoDlg::SetOpenEditAside() {
    COpenEdit edit;
    HWND control = m_tree.IsWindow() ? m_tree.GetEditControl() : nullptr;
    HTREEITEM row = control ? m_tree.EditedItem() : nullptr;
    if (!control) return edit;
    const BOOL blank = m_tree.IsBlankItem(row);
    // A task's own text the user edits is never refilled under (see Save); a refused text the tree
    // gave back by itself is, and comes back with it.
    if (!blank && !m_tree.IsCorrectingRefusedText()) return edit;
    edit.open = TRUE;
    HWND focus = ::GetFocus();
    edit.focused = focus && (focus == m_hWnd || ::IsChild(m_hWnd, focus));
    const int length = ::GetWindowTextLengthW(control);
    edit.text.resize(static_cast<size_t>(length) + 1);
    edit.text.resize(static_cast<size_t>(::GetWindowTextW(control, edit.text.data(), length + 1)));
    ::SendMessageW(control, EM_GETSEL, reinterpret_cast<WPARAM>(&edit.selStart), reinterpret_cast<LPARAM>(&edit.selEnd));
    if (!blank) {
        const QOVTODOITEMDATA* record = m_tree.GetRecord(row);
        edit.taskKey = record ? record->orderKey : 0;
    } else if (HTREEITEM parent = m_tree.GetParentItem(row)) {
        const QOVTODOITEMDATA* record = m_tree.GetRecord(parent);
        edit.topLevel = FALSE;
        edit.parentKey = record ? record->orderKey : 0;
    }
    // Closed without taking its text: that is typed in again below. Emptied first: under Wine the
    // edit that loses the focus as it closes ends itself once more, taking what it holds.
    ::SetWindowTextW(control, L"");
    m_tree.EndEditLabelNow(TRUE);
    return edit;
}

namespace {

// The task with the order key, searched without recursion: a list may be deep.
HTREEITEM FindTask(CQovTodoTreeCtrl& tree, LONGLONG key) {
    std::vector<HTREEITEM> pending{tree.GetRootItem()};
    while (!pending.empty()) {
        HTREEITEM item = pending.back();
        pending.pop_back();
        for (; item; item = tree.GetNextSiblingItem(item)) {
            const QOVTODOITEMDATA* record = tree.GetRecord(item);
            if (record && !record->blank && record->orderKey == key) return item;
            if (HTREEITEM child = tree.GetChildItem(item)) pending.push_back(child);
        }
    }
    return nullptr;
}

}  // namespace

void CTodoDlg::ReopenOpenEdit(const COpenEdit& edit) {
    if (!edit.open || !m_tree.IsWindow() || IsEditingLabel()) return;
    HWND control = nullptr;
    if (edit.taskKey) {
        // A refused text back on its task, to be corrected still; with the task gone it has nothing
        // to be the text of.
        HTREEITEM task = FindTask(m_tree, edit.taskKey);
        if (!task) {
            MorvekLog1(L"The task whose refused text \"%1\" waited to be corrected is gone", edit.text);
            return;
        }
        control = m_tree.EditRefusedText(task, edit.text);
    } else {
        // An empty row without the focus has nothing to give back.
        if (!edit.focused && edit.text.empty()) return;
        // Under the task it stood under, when that is still there; else with the top-level tasks.
        HTREEITEM parent = edit.topLevel ? nullptr : FindTask(m_tree, edit.parentKey);
        HTREEITEM row = m_tree.EnsureBlankItem(parent, TRUE);
        if (!row) return;
        m_tree.SelectItem(row);
        if (!m_tree.EditLabel(row)) return;
        control = m_tree.GetEditControl();
        if (control) ::SetWindowTextW(control, edit.text.c_str());
    }
    // Given back as it stood: a key the user presses next goes where it would have gone.
    if (control) ::SendMessageW(control, EM_SETSEL, edit.selStart, edit.selEnd);
}

void CTodoDlg::WaitForEdit() {
    if (!m_bWaitsForEdit)
        MorvekLog1(L"%1 changed elsewhere while a task's text is edited: it catches up when the edit ends",
                   GetWindowTitle());
    m_bWaitsForEdit = TRUE;
    if (IsWindow()) SetTimer(QOV_TODO_EDIT_TIMER, QOV_TODO_EDIT_POLL_MS);
    UpdateNotice();
}

void CTodoDlg::CatchUpAfterEdit() {
    m_bWaitsForEdit = FALSE;
    KillTimer(QOV_TODO_EDIT_TIMER);
    if (m_list.IsDeleted()) {
        OnListDeleted();
        return;
    }
    // Nothing of its own to store: the stored version is shown; else the save stores it (or keeps
    // it in a conflict copy) and shows what is stored.
    if (CanReload() && m_list.ChangedSinceRead())
        Reload();
    else
        Save();
    UpdateNotice();
}

BOOL CTodoDlg::SaveBeforeEnd(std::wstring* why) {
    // What is being typed is the user's: it becomes the task's text before the window goes.
    if (IsEditingLabel()) m_tree.EndEditLabelNow(FALSE);
    const BOOL saved = Save() && !HasUnsavedChanges();
    if (const std::wstring* refused = m_tree.PendingRefusedText()) {
        // Not a task's text: another task of its level has it. Not dropped without a word.
        const std::wstring reason = QovFormatMessage1(
            QovTranslate(L"the text \"%1\" is not kept: another task of its level has it"), QovTaskTextExcerpt(*refused));
        MorvekLog(GetWindowText() + L": " + reason);
        if (why) *why = reason;
        return FALSE;
    }
    if (!saved && why) *why = SaveFailure();
    return saved;
}

void CTodoDlg::OnListDeleted() {
    if (IsEditingTaskText()) {
        WaitForEdit();
        return;
    }
    // Text typed into the new-task row, or a refused text waiting to be corrected, is the user's as
    // much as an unsaved task: the list is kept for it, and the edit stays open with it.
    if (m_tree.HoldsTypedText()) m_list.SetModified(TRUE);
    if (HasUnsavedChanges()) Save();
    if (!m_list.IsDeleted()) return;
    // Nothing of it is left to keep: gone here as well.
    MorvekLog1(L"%1 was deleted elsewhere: its window is closed", GetWindowText());
    m_list.SetDocument(nullptr);
    if (IsWindow()) DestroyWindow();
    ListsChanged();
}

void CTodoDlg::TakeOpenEdits() {
    // A task's text being edited becomes its text: the program's change goes on top of it. The
    // new-task row's edit, and a refused text given back to be corrected, survive the refill that
    // follows.
    if (IsEditingTaskText()) m_tree.EndEditLabelNow(FALSE);
    TakeTreeEdits();
}

void CTodoDlg::ShowListChange(BOOL tasks, MorvekTodoSave saved) {
    if (!IsWindow()) return;
    if (tasks) ShowRecords();
    ShowSaveResult(saved, FALSE);
    SetWindowText(GetWindowTitle());
}

BOOL CTodoDlg::ShowSaveResult(MorvekTodoSave result, BOOL lookWritten) {
    switch (result) {
    case MorvekTodoSave::Failed:
        // Nothing counts as stored that the commit did not keep: the next tick tries again, and the
        // window says that it holds what is not stored.
        UpdateNotice();
        return FALSE;
    case MorvekTodoSave::Conflict:
    case MorvekTodoSave::OtherCopy:
        ShowRecords();
        // Only what was changed both ways is named: the merge says which.
        TellUser(NamingTwoLists(
            result == MorvekTodoSave::OtherCopy
                ? QovTranslate(L"Another copy of the knowledge base was put in place while you edited \"%1\". It "
                               L"now shows that copy's version; yours is kept in the list \"%2\".")
                : QovTranslate(L"\"%1\" was changed elsewhere while you edited it: %3. It shows both versions "
                               L"merged, the other one where they differ; yours is kept whole in \"%2\"."),
            MorvekGetDocumentTitle(m_list.GetDocument().Get()), MorvekGetDocumentTitle(m_list.GetConflictCopy().Get()),
            QovTextExcerpt(MorvekMergeNotesText(m_list.MergeNotes().changedTwoWays), 80)));
        ListsChanged();
        break;
    case MorvekTodoSave::Merged:
        // Both changes stored: the tree shows the merge, an open edit left open.
        ShowRecords();
        m_tree.SetModified(FALSE);
        // A task kept although one side removed it: said, with no copy, as nothing was lost.
        if (!m_list.MergeNotes().kept.empty())
            TellUser(NamingTwoLists(QovTranslate(L"\"%1\" was changed elsewhere while you edited it; both changes "
                                                 L"are merged. %3."),
                                    MorvekGetDocumentTitle(m_list.GetDocument().Get()), std::wstring(),
                                    QovTextExcerpt(MorvekMergeNotesText(m_list.MergeNotes().kept), 120)));
        break;
    case MorvekTodoSave::Reloaded:
        ShowRecords();
        break;
    case MorvekTodoSave::Deleted:
        // Its own list now: made today, placed where the window is, shown at the next start.
        MorvekRecordDayChange(m_pDatabase, m_list.GetDocument().Get(), QovGetCurrentTime());
        SetWindowText(GetWindowTitle());
        SavePlacement();
        m_tree.SetModified(FALSE);
        TellUser(NamingTwoLists(QovTranslate(L"The list \"%1\" was deleted elsewhere (by a synchronisation or "
                                             L"another program) while this window held changes. They are kept in "
                                             L"the new list \"%2\"."),
                                m_list.DeletedTitle(), m_list.GetTitle()));
        ListsChanged();
        break;
    case MorvekTodoSave::Rescued:
    case MorvekTodoSave::Saved:
    case MorvekTodoSave::Nothing:
        m_tree.SetModified(FALSE);
        break;
    }
    // A list that could not be read keeps no look either: nothing of it is written.
    if (lookWritten) SetModifiedFlag(FALSE);
    // The list now holds what was kept of a deleted one, under the name it was told by.
    if (result == MorvekTodoSave::Deleted) m_pendingTitle.clear();
    if (lookWritten) KeepPending();
    SetWindowText(GetWindowTitle());
    UpdateNotice();
    Invalidate(TRUE);
    return TRUE;
}

void CTodoDlg::UpdatePopupMenu(HMENU menu) {
    const UINT edge = m_appBar.GetEdge();
    ::CheckMenuItem(menu, QOV_ID_SMALLDLG_DOCK_LEFT, MF_BYCOMMAND | (edge == QOV_DOCK_LEFT ? MF_CHECKED : MF_UNCHECKED));
    ::CheckMenuItem(menu, QOV_ID_SMALLDLG_DOCK_RIGHT, MF_BYCOMMAND | (edge == QOV_DOCK_RIGHT ? MF_CHECKED : MF_UNCHECKED));
    ::CheckMenuItem(menu, QOV_ID_SMALLDLG_DOCK_NONE, MF_BYCOMMAND | (edge == QOV_DOCK_NONE ? MF_CHECKED : MF_UNCHECKED));
    ::CheckMenuItem(menu, QOV_ID_SMALLDLG_AUTO_HIDE,
                    MF_BYCOMMAND | (m_appBar.IsAutoHide() ? MF_CHECKED : MF_UNCHECKED));
    ::EnableMenuItem(menu, QOV_ID_SMALLDLG_AUTO_HIDE,
                     MF_BYCOMMAND | (m_appBar.IsDocked() ? MF_ENABLED : (MF_GRAYED | MF_DISABLED)));
}

// ---- look and placement ----

BOOL CTodoDlg::WriteLook(IQovDocument* document) {
    CQovParamList list;
    list.SetColor(L"c", m_clrBackground);
    list.SetInt(L"ts", static_cast<int>(m_nTransparency));
    list.SetInt(L"lk", GetZOrderMode());
    list.SetInt(L"mh", m_nNormalHeight);
    return MorvekSetDocumentParam(document, L"Todo", list.GetText()) && WritePending(document);
}

BOOL CTodoDlg::WritePending(IQovDocument* document) {
    // A conflict copy keeps its own title: the title goes onto the list itself at the save after.
    if (document != m_list.GetDocument().Get()) return TRUE;
    if (!m_pendingTitle.empty() && FAILED(document->put_Title(CQovBstr(m_pendingTitle)))) return FALSE;
    return !m_bPendingDefault || MorvekSetDocumentParam(document, L"DefaultTodoList", L"1");
}

BOOL CTodoDlg::ClearOtherDefaults() {
    std::vector<ComPtr<IQovDocument>> documents;
    GetTodoLists(MorvekGetTodoListLocation(), documents);
    const std::wstring own = MorvekGetDocumentGUID(m_list.GetDocument().Get());
    BOOL cleared = TRUE;
    for (const ComPtr<IQovDocument>& document : documents) {
        if (!MorvekIsDefaultTodoList(document.Get()) || wstr::EqualNoCase(MorvekGetDocumentGUID(document.Get()), own))
            continue;
        // Through the list that holds it when it is shown: its next save does not take the flag for a
        // change made elsewhere.
        if (!MorvekWriteListDocument(m_pDatabase, document.Get(), [](IQovDocument* d) {
                return MorvekSetDocumentParam(d, L"DefaultTodoList", L"0");
            }))
            cleared = FALSE;
    }
    return cleared;
}

// After a save that wrote the look: what of the title and mark is stored is no longer pending.
void CTodoDlg::KeepPending() {
    if (!m_pendingTitle.empty() && m_list.GetDocument() && MorvekGetDocumentTitle(m_list.GetDocument().Get()) == m_pendingTitle)
        m_pendingTitle.clear();
    if (m_bPendingDefault && m_list.GetDocument() && MorvekIsDefaultTodoList(m_list.GetDocument().Get()) &&
        ClearOtherDefaults())
        m_bPendingDefault = FALSE;
    if (!m_pendingTitle.empty() || m_bPendingDefault) SetModifiedFlag(TRUE);
}

BOOL CTodoDlg::SaveLook() {
    if (!m_list.HasDocument() || m_list.LoadFailed()) return FALSE;
    CWaitCursor wait;
    if (!m_list.WriteDocument([this](IQovDocument* d) { return WriteLook(d); })) return FALSE;
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CTodoDlg::LoadLook() {
    ComPtr<IQovDocument> document = m_list.GetDocument();
    if (!IsWindow() || !document) return FALSE;
    RestorePlacement();
    CQovParamList list;
    MorvekGetDocumentParamList(document.Get(), L"Todo", list);
    const COLORREF color = list.GetColor(L"c", m_clrBackground);
    const int transparency = list.GetInt(L"ts", static_cast<int>(m_nTransparency));
    m_nNormalHeight = list.GetInt(L"mh", m_nNormalHeight);
    SetZOrderMode(list.GetInt(L"lk", QOV_ZORDER_NORMAL));
    SetBackgroundColor(color);
    SetTransparency(transparency < 0 ? 0 : static_cast<UINT>(transparency));
    SetModifiedFlag(FALSE);
    UpdateScrollButtons();
    Invalidate(TRUE);
    return TRUE;
}

BOOL CTodoDlg::SavePlacement() {
    ComPtr<IQovDocument> document = m_list.GetDocument();
    if (m_bLoading || !document || !IsWindow() || !m_pDatabase) return FALSE;
    const std::wstring guid = MorvekGetDocumentGUID(document.Get());
    RECT rc = WindowRect();
    if (m_appBar.IsDocked()) {
        // The floating rectangle stays stored while the window is docked.
        CQovParamList stored(m_pDatabase->GetMeta(L"TodoPos", guid));
        rc = RECT{stored.GetInt(L"l", rc.left), stored.GetInt(L"t", rc.top), stored.GetInt(L"r", rc.right),
                  stored.GetInt(L"b", rc.bottom)};
    }
    CQovParamList list;
    list.SetInt(L"l", rc.left);
    list.SetInt(L"t", rc.top);
    list.SetInt(L"r", rc.right);
    list.SetInt(L"b", rc.bottom);
    list.SetInt(L"dock", static_cast<int>(m_appBar.GetEdge()));
    list.SetBool(L"autohide", m_appBar.IsAutoHide() != FALSE);
    return m_pDatabase->SetMeta(L"TodoPos", guid, list.GetText());
}

BOOL CTodoDlg::RestorePlacement() {
    ComPtr<IQovDocument> document = m_list.GetDocument();
    const BOOL inPlace = m_bCreatedInPlace;
    m_bCreatedInPlace = FALSE;
    if (!IsWindow() || !document || !m_pDatabase) return FALSE;
    if (m_appBar.IsDocked()) return TRUE;
    const std::wstring text = m_pDatabase->GetMeta(L"TodoPos", MorvekGetDocumentGUID(document.Get()));
    if (text.empty()) {
        // Placed once, when the window was made: that place is kept and stored once loading ends.
        m_bStorePlace = TRUE;
        return TRUE;
    }
    CQovParamList list(text);
    const RECT current = WindowRect();
    RECT rc{list.GetInt(L"l", current.left), list.GetInt(L"t", current.top), list.GetInt(L"r", current.right),
            list.GetInt(L"b", current.bottom)};
    if (rc.right - rc.left <= 4 || rc.bottom - rc.top <= 4) {
        // A window made in place got its random place then already.
        if (!inPlace) PlaceRandomly();
        return TRUE;
    }
    // A place on no monitor any more (one unplugged, another computer's screen) comes onto the
    // nearest one, its size kept, rather than anywhere at random.
    QovBringRectOntoMonitors(rc, CaptionHeight());
    if (!::EqualRect(&rc, &current)) SetWindowPos(nullptr, rc, SWP_NOZORDER | SWP_NOACTIVATE);
    const int dock = list.GetInt(L"dock", 0);
    if (dock >= 1 && dock <= 8) {
        DockWindow(static_cast<UINT>(dock));
        if (list.GetBool(L"autohide", false)) m_appBar.SetAutoHide(TRUE);
    }
    return TRUE;
}

RECT CTodoDlg::FirstPlace(IQovDocument* document) {
    // The window is not made yet: sizes are for the primary monitor, where a new one goes.
    const UINT dpi = QovGetSystemDpi();
    const RECT fresh = RandomPlace(QovGetNearestMonitor(RECT{}).work, QovScaleForDpi(300, dpi),
                                   QovScaleForDpi(200, dpi), QovScaleForDpi(40, dpi));
    if (!document || !m_pDatabase) return fresh;
    const std::wstring text = m_pDatabase->GetMeta(L"TodoPos", MorvekGetDocumentGUID(document));
    if (text.empty()) return fresh;
    CQovParamList list(text);
    RECT rc{list.GetInt(L"l", fresh.left), list.GetInt(L"t", fresh.top), list.GetInt(L"r", fresh.right),
            list.GetInt(L"b", fresh.bottom)};
    if (rc.right - rc.left <= 4 || rc.bottom - rc.top <= 4) return fresh;
    QovBringRectOntoMonitors(rc, QovScaleForDpi(QOV_SMALLDLG_CAPTION_HEIGHT, dpi));
    return rc;
}

HWND CTodoDlg::CreateInPlace(IQovDocument* document) {
    const RECT rc = FirstPlace(document);
    m_bCreatedInPlace = TRUE;
    HWND made = Create(nullptr, rc);
    if (!made) m_bCreatedInPlace = FALSE;
    return made;
}

// ---- the list's document ----

BOOL CTodoDlg::OpenDocument(IQovDocument* document) {
    // On the first opening of a day the done tasks leave for the month's completed list, before the
    // list is read.
    if (document) MorvekRunDayChange(m_pDatabase, document, QovGetCurrentTime());
    m_list.SetDocument(document);
    m_bOpenNewRow = FALSE;
    BOOL ok = LoadDocument();
    m_bLoading = FALSE;
    if (m_bStorePlace) {
        m_bStorePlace = FALSE;
        SavePlacement();
    }
    return ok;
}

void CTodoDlg::NewTodoList() {
    SetWindowText(GetWindowTitle());
    m_bFilling = TRUE;
    m_tree.EnsureBlankItem(nullptr, TRUE);
    m_bOpenNewRow = TRUE;
    m_tree.SetModified(FALSE);
    m_bFilling = FALSE;
    m_bLoading = FALSE;
    m_bCreatedInPlace = FALSE;
}

BOOL CTodoDlg::LoadDocument() {
    if (!LoadTodoItems()) return FALSE;
    return LoadLook();
}

BOOL CTodoDlg::Reload() {
    // What was typed into a list that could not be read goes to its own list first.
    return Save() && LoadDocument();
}

CMorvekTodoList& CTodoDlg::ListWithTreeEdits() {
    TakeTreeEdits();
    return m_list;
}

void CTodoDlg::TakeTreeEdits() {
    if (!m_bTreeAhead) return;
    QovTodoItemArray records;
    if (!m_tree.GetRecords(records)) return;
    m_list.SetRecords(std::move(records));
    m_bTreeAhead = FALSE;
}

BOOL CTodoDlg::LoadTodoItems() {
    if (!IsWindow()) return FALSE;
    // A list that cannot be read keeps what the window holds, and says so.
    const BOOL ok = m_list.Load();
    ShowRecords();
    UpdateNotice();
    return ok;
}

void CTodoDlg::ShowRecords() {
    SetWindowText(GetWindowTitle());
    QovTodoItemArray records = m_list.Records();
    // Not a change: they reach the document only with the next real one.
    ComPtr<IQovDocument> document = m_list.GetDocument();
    if (!m_list.LoadFailed() && MorvekIsDefaultTodoList(document.Get()))
        MorvekAddTodayEventItems(m_pDatabase, QovGetCurrentTime(), records);
    // The new-task row being typed in is refilled around, its edit left open, so that no key the user
    // types meanwhile is lost. Only where the task it stands under is gone, or for a refused text (on
    // a task that is built anew), the edit is set aside and opened again with what it held.
    const BOOL keepsRow = m_tree.IsWindow() && m_tree.KeepsOpenRow(records);
    const COpenEdit openEdit = keepsRow ? COpenEdit{} : SetOpenEditAside();
    m_bFilling = TRUE;
    auto fill = [&] {
        // Built once in its final state, sorted, expanded and with its blank row, while the redraw is
        // held.
        m_tree.LoadItems(records);
        // From now on the list holds what the tree shows, in its order, and follows its changes.
        CQovTodoTreeCtrl::SortAsShown(records);
        m_list.SetShownRecords(std::move(records));
        Invalidate(TRUE);
    };
    if (keepsRow) {
        // The row stays selected, and the tasks it stands under expanded, though their texts may be
        // new: only the view's place is given back.
        const int horizontal = ::GetScrollPos(m_tree, SB_HORZ), vertical = ::GetScrollPos(m_tree, SB_VERT);
        const std::wstring top = m_tree.TopItemKey();
        {
            CQovRedrawLock lock(m_tree);
            fill();
        }
        // Once the redraw is let go: until then the tree has not counted the rows put above the kept
        // ones, and would place the top row by where it stood before.
        m_tree.ScrollKeyToTop(top, horizontal, vertical);
    } else {
        CQovTreeCtrlStateKeeper<CQovTodoTreeCtrl> keeper(m_tree);
        fill();
    }
    if (keepsRow) m_tree.PlaceOpenRowEdit();
    ReopenOpenEdit(openEdit);
    m_bFilling = FALSE;
    m_bTreeAhead = FALSE;
    UpdateScrollButtons();
}

void CTodoDlg::UpdateNotice() {
    if (!IsWindow()) return;
    const std::wstring saveFailure = SaveFailure();
    const std::wstring failure = saveFailure.empty() ? std::wstring() : Reason(saveFailure);
    // What the edit holds changed counts: it is stored once the edit ends.
    const BOOL waiting = m_bWaitsForEdit && (HasUnsavedChanges() || m_tree.EditChangesText());
    const BOOL show = m_list.LoadFailed() || !failure.empty() || waiting;
    if (show) {
        const std::wstring text =
            !failure.empty()
                ? QovFormatMessage1(QovTranslate(L"Not saved: %1. Your changes stay in this window and are stored "
                                                 L"as soon as that is possible."),
                                    failure)
            : waiting
                ? QovTranslate(L"Not saved yet: this list was changed elsewhere while you edit a task. Your changes "
                               L"are stored as soon as you finish editing it.")
                : QovFormatMessage1(QovTranslate(L"This list could not be read. It is left as it is and read again "
                                                 L"at the next start. What you type here is kept in the list "
                                                 L"\"%1\"."),
                                    MorvekRescueListTitle(m_list.GetTitle()));
        if (!MakeNotice()) return;
        // New words may need another height.
        if (text != CQovWindow(m_notice).GetWindowText()) {
            ::SetWindowTextW(m_notice, text.c_str());
            if (NoticeShown()) RecalcLayout();
        }
    }
    if (NoticeShown() == (show != FALSE)) return;
    ::ShowWindow(m_notice, show ? SW_SHOWNA : SW_HIDE);
    RecalcLayout();
}

BOOL CTodoDlg::MakeNotice() {
    if (m_notice) return TRUE;
    // Drawn here, cut to the band the tree leaves it; SS_NOTIFY lets its tool tip see the mouse.
    m_notice = ::CreateWindowExW(0, L"STATIC", L"", WS_CHILD | SS_OWNERDRAW | SS_NOTIFY | SS_NOPREFIX, 0, 0, 10, 10,
                                 m_hWnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kNoticeId)),
                                 QovGetResourceInstance(), nullptr);
    if (!m_notice) return FALSE;
    ::SendMessageW(m_notice, WM_SETFONT, reinterpret_cast<WPARAM>(::GetStockObject(DEFAULT_GUI_FONT)), 0);
    return TRUE;
}

void CTodoDlg::SetNoticeTip(const std::wstring& text) {
    // Made the first time words are cut: most notices fit their band.
    if (!m_noticeTip.IsWindow()) {
        if (text.empty() || !m_noticeTip.Create(m_hWnd)) return;
        m_noticeTip.AddTool(m_hWnd, m_notice, L"");
    }
    m_noticeTip.SetMaxTipWidth(Scale(300));
    m_noticeTip.UpdateTipText(m_hWnd, reinterpret_cast<UINT_PTR>(m_notice), text.c_str());
}

bool CTodoDlg::NoticeShown() const {
    // Its own flag: a hidden window lays out what it shows once it is shown.
    return m_notice && (::GetWindowLongW(m_notice, GWL_STYLE) & WS_VISIBLE);
}

std::wstring CTodoDlg::SaveFailure() const {
    return m_list.IsModified() || m_bModified ? m_list.SaveError() : std::wstring();
}

BOOL CTodoDlg::CreateDocument() {
    if (m_list.HasDocument()) return TRUE;
    m_list.SetTitle(GetWindowTitle());
    if (!m_list.CreateDocument(MorvekGetTodoListLocation())) {
        MorvekLog(L"Failed to create todolist2 document!");
        return FALSE;
    }
    // Made today: its done tasks stay until a day really changes.
    MorvekRecordDayChange(m_pDatabase, m_list.GetDocument().Get(), QovGetCurrentTime());
    SavePlacement();
    ListsChanged();
    return TRUE;
}

BOOL CTodoDlg::SaveTodoItems() {
    TakeTreeEdits();
    CWaitCursor wait;
    if (!CreateDocument()) return FALSE;
    return ShowSaveResult(m_list.Save(), FALSE);
}

BOOL CTodoDlg::OnDocumentModified(const std::wstring& guid) {
    ComPtr<IQovDocument> document = m_list.GetDocument();
    if (!document) return FALSE;
    // A reload would end the edit of a task's text: the window catches up when it ends.
    if (IsEditingTaskText()) {
        WaitForEdit();
        return FALSE;
    }
    if (wstr::EqualNoCase(guid, MorvekGetDocumentGUID(document.Get()))) {
        if (HasUnsavedChanges()) return FALSE;
        Reload();
        return TRUE;
    }
    if (!MorvekIsDefaultTodoList(document.Get()) || !m_pDatabase) return FALSE;
    ComPtr<IQovDocument> changed = m_pDatabase->GetDocumentByGUID(guid);
    if (!changed || !wstr::EqualNoCase(MorvekGetDocumentType(changed.Get()), L"event")) return FALSE;
    Reload();
    return TRUE;
}

// ---- what the tree tells ----

void CTodoDlg::FollowTree(const CQovTodoTreeChange& change) {
    m_list.SetModified(TRUE);
    if (m_bTreeAhead) return;
    if (!m_tree.ApplyChange(change, m_list.EditRecords())) m_bTreeAhead = TRUE;
}

void CTodoDlg::OnTreeChanged(const CQovTodoTreeChange& change) {
    if (m_bFilling) return;
    switch (change.event) {
    case QovTodoTreeEvent::Edited:
        FollowTree(change);
        break;
    case QovTodoTreeEvent::Added:
        FollowTree(change);
        m_bEmptiedByUser = FALSE;
        break;
    case QovTodoTreeEvent::ChildrenChanged:
        FollowTree(change);
        m_bEmptiedByUser = !m_bTreeAhead && MorvekHoldsNoTask(m_list.Records());
        break;
    case QovTodoTreeEvent::CompletionChanged:
        FollowTree(change);
        OnTaskCompleted(change.record);
        break;
    case QovTodoTreeEvent::MovedAway:
        // Its level was followed already.
        m_list.SetModified(TRUE);
        m_bEmptiedByUser = !m_bTreeAhead && MorvekHoldsNoTask(m_list.Records());
        Save();
        break;
    case QovTodoTreeEvent::TooDeep:
        TellUser(QovFormatMessage1(QovTranslate(L"Tasks can be nested at most %1 levels deep: this task stays "
                                                L"where it is."),
                                   std::to_wstring(MORVEK_TODO_MAX_LEVELS)));
        break;
    case QovTodoTreeEvent::TextRefused:
        if (change.record)
            TellUser(QovFormatMessage1(QovTranslate(L"There is a task \"%1\" at this level already: a task needs a text "
                                                    L"of its own among its neighbours."),
                                       QovTaskTextExcerpt(change.record->text)));
        break;
    }
}

BOOL CTodoDlg::GetTodoLists(const std::wstring& location, std::vector<ComPtr<IQovDocument>>& documents) {
    if (m_pHost) return m_pHost->GetTodoLists(location, documents);
    return MorvekGetTodoListDocuments(m_pDatabase, location, documents);
}

BOOL CTodoDlg::MoveTaskToList(const QOVTODOITEMDATA& record, IQovDocument* target) {
    // A list shown in a window takes it through its owner, into what that window holds.
    std::wstring why;
    if (MorvekAddTaskToDocument(m_pDatabase, target, record, FALSE, &why)) return TRUE;
    TellNotDone(QovFormatMessage3(QovTranslate(L"The task \"%1\" could not be moved to \"%2\": %3. It stays in "
                                               L"this list; you can move it again later."),
                                  QovTaskTextExcerpt(record.text), MorvekGetDocumentTitle(target), Reason(why)));
    return FALSE;
}

BOOL CTodoDlg::CopyTaskToDay(const QOVTODOITEMDATA& record, const CQovDateTime& date) {
    ComPtr<IQovDocument> document;
    std::wstring why;
    if (!MorvekGetDailyTodoDocument(m_pDatabase, date, TRUE, TRUE, document) || !document) {
        MorvekLog(L"Failed to get todo list document!");
        why = QovGetComErrorText();
        if (why.empty()) why = QovTranslate(L"the day's list could not be found or made");
    } else if (MorvekAddTaskToDocument(m_pDatabase, document.Get(), record, TRUE, &why)) {
        // A day's list that cannot be read is not written over with this task alone.
        return TRUE;
    }
    wchar_t day[16] = {};
    swprintf(day, 16, L"%04d-%02d-%02d", date.GetYear(), date.GetMonth(), date.GetDay());
    TellNotDone(QovFormatMessage3(QovTranslate(L"The task \"%1\" could not be copied to %2: %3. You can copy it "
                                               L"again later."),
                                  QovTaskTextExcerpt(record.text), day, Reason(why)));
    return FALSE;
}

void CTodoDlg::OpenDocumentWindow(IQovDocument* document) {
    if (m_pHost) m_pHost->OpenDocumentWindow(document);
}

std::wstring CTodoDlg::Reason(std::wstring why) {
    // The engine's reasons end with a full stop of their own.
    while (!why.empty() && (why.back() == L'.' || why.back() == L' ')) why.pop_back();
    return why.empty() ? QovTranslate(L"the knowledge base did not take the change") : why;
}

void CTodoDlg::TellNotDone(const std::wstring& text) {
    // Asked for just now: the answer is a box at the window, not a balloon that may go unseen.
    MorvekLog(L"Told the user: " + text);
    QovMessageBox(text, MB_ICONWARNING, m_hWnd);
}

void CTodoDlg::TellUser(const std::wstring& text) {
    MorvekLog(L"Told the user: " + text);
    if (m_pHost) m_pHost->TellUser(text);
}

void CTodoDlg::ListsChanged() {
    if (m_pHost) m_pHost->TodoListsChanged();
}

BOOL CTodoDlg::PreTranslateDockKeys(MSG* msg) {
    if (!msg || msg->message != WM_KEYDOWN) return FALSE;
    if (!(::GetKeyState(VK_CONTROL) & 0x8000) || !(::GetKeyState(VK_MENU) & 0x8000) || (::GetKeyState(VK_SHIFT) & 0x8000))
        return FALSE;
    switch (msg->wParam) {
    case VK_LEFT: DockWindow(QOV_DOCK_LEFT); return TRUE;
    case VK_RIGHT: DockWindow(QOV_DOCK_RIGHT); return TRUE;
    case VK_DOWN: DockWindow(QOV_DOCK_NONE); return TRUE;
    default: return FALSE;
    }
}

// ---- messages ----

LRESULT CTodoDlg::OnCreate(UINT, WPARAM, LPARAM, BOOL&) {
    m_btnNewList.Create(m_hWnd, RECT{}, nullptr, 0, 0, IDC_TODO_NEW_LIST);
    m_tree.Create(m_hWnd, RECT{0, 0, 100, 100}, nullptr, 0, 0, IDC_TODO_TREE);
    // The notice and its tool tip are made when first needed (each window costs a round trip to
    // Wine's server at every start); those of an earlier life of this window went with it.
    m_notice = nullptr;
    m_noticeTip.m_hWnd = nullptr;
    QovTranslateWindow(m_hWnd);
    CreateControls();
    m_btnNewList.SetIcon(IDI_QOVTASKS_NEW_LIST, 16, 16);
    m_btnMenu.SetIcon(IDI_QOVTASKS_MENU, 16, 16);
    m_btnClose.SetIcon(IDI_QOVTASKS_CLOSE, 16, 16);
    ModifyStyle(0, WS_MAXIMIZEBOX);
    ModifyStyleEx(0, WS_EX_LAYERED);
    SetTransparency(m_nTransparency);
    SetTimer(QOV_TODO_SAVE_TIMER, QOV_TODO_SAVE_PERIOD_MS);
    // Laid out by CreateControls at the size it was made with; a move from here lays it out again.
    if (!m_bCreatedInPlace) PlaceRandomly();
    MorvekRegisterObjectMessageWindow(MORVEK_OBJECT_DOCUMENT, m_hWnd);
    SetBackgroundColor(m_clrBackground);
    UpdateZOrderIcon();
    SetModifiedFlag(FALSE);
    return 1;
}

LRESULT CTodoDlg::OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled) {
    // What was typed since the last tick, and what stands in an open edit, is not lost with the window.
    if (HasUnsavedChangesOrEdit()) SaveBeforeEnd();
    // Not shown any more: the program writes to the list directly until it is shown again.
    m_list.Close();
    MorvekUnregisterObjectMessageWindow(MORVEK_OBJECT_DOCUMENT, m_hWnd);
    // Made again later (a list shown anew), it is placed as a window made anywhere.
    m_bCreatedInPlace = FALSE;
    // The app bar still has to give up its place at the screen edge.
    bHandled = FALSE;
    return 0;
}

LRESULT CTodoDlg::OnActivate(UINT, WPARAM wParam, LPARAM, BOOL& bHandled) {
    // The base saves, or gives the tree the focus; a new list then opens its row for the first
    // task, so that the keys typed next go into it.
    bHandled = FALSE;
    if (LOWORD(wParam) != WA_INACTIVE && m_bOpenNewRow) {
        m_bOpenNewRow = FALSE;
        if (!IsEditingLabel()) m_tree.PostMessage(WM_COMMAND, MAKEWPARAM(ID_TASK_NEW, 0), 0);
    }
    return 0;
}

LRESULT CTodoDlg::OnTimer(UINT, WPARAM wParam, LPARAM, BOOL& bHandled) {
    if (wParam == QOV_TODO_EDIT_TIMER) {
        // The moment the edit ends, the waiting save runs.
        if (!m_bWaitsForEdit)
            KillTimer(QOV_TODO_EDIT_TIMER);
        else if (!IsEditingTaskText())
            CatchUpAfterEdit();
        else
            UpdateNotice();  // a change typed meanwhile waits too
        return 0;
    }
    if (wParam != QOV_TODO_SAVE_TIMER) {
        bHandled = FALSE;
        return 0;
    }
    Save();
    return 0;
}

LRESULT CTodoDlg::OnCtlColorStatic(UINT, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
    if (reinterpret_cast<HWND>(lParam) != m_notice || !m_hNoticeBrush) {
        bHandled = FALSE;
        return 0;
    }
    HDC dc = reinterpret_cast<HDC>(wParam);
    ::SetBkColor(dc, m_clrBackground);
    ::SetTextColor(dc, kNoticeTextColor);
    return reinterpret_cast<LRESULT>(m_hNoticeBrush);
}

void CTodoDlg::OnTaskCompleted(const QOVTODOITEMDATA* record) {
    if (!record || record->completion != QOV_TODO_DONE) return;
    ComPtr<IQovCalendarEvent> event = GetLinkedEvent(record);
    if (!event || QovGetProductIniInt(L"Event", L"CompleteEventWhileTodoCompleted", 1) == 0) return;
    if (FAILED(event->put_Completed(VARIANT_TRUE)) || FAILED(event->Save()))
        MorvekLog1(L"Failed to complete the event of the task %1", record->text);
}

ComPtr<IQovCalendarEvent> CTodoDlg::GetLinkedEvent(const QOVTODOITEMDATA* record) {
    if (!record || record->links.size() != 1 || !m_pDatabase) return nullptr;
    ComPtr<IQovDocument> document = m_pDatabase->GetDocumentByGUID(record->links[0]);
    if (!document || !wstr::EqualNoCase(MorvekGetDocumentType(document.Get()), L"event")) return nullptr;
    ComPtr<IDispatch> dispatch;
    document->get_Event(&dispatch);
    ComPtr<IQovCalendarEvent> event = morvekkb::QueryAs<IQovCalendarEvent>(dispatch.Get());
    if (!event) return nullptr;
    CQovBstr occurrence;
    event->get_OccurrenceDate(occurrence.Address());
    if (occurrence.Empty()) {
        const CQovDateTime today = QovGetCurrentTime();
        wchar_t text[16] = {};
        swprintf(text, 16, L"%04d%02d%02d", today.GetYear(), today.GetMonth(), today.GetDay());
        event->put_OccurrenceDate(CQovBstr(text));
    }
    return event;
}

LRESULT CTodoDlg::OnNewListButton(WORD, WORD, HWND, BOOL&) {
    if (m_pHost) m_pHost->NewTodoList();
    return 0;
}

LRESULT CTodoDlg::OnChangeTitle(WORD, WORD, HWND, BOOL&) {
    ComPtr<IQovDocument> document = m_list.GetDocument();
    const std::wstring current = !m_pendingTitle.empty() ? m_pendingTitle
                                 : document            ? MorvekGetDocumentTitle(document.Get())
                                                       : std::wstring();
    std::wstring title;
    if (MorvekInputBoxText(IDS_QOVTASKS_CHANGE_TITLE, IDS_QOVTASKS_LIST_TITLE_PROMPT, current, title)) {
        m_list.SetTitle(title);
        m_pendingTitle.clear();
        if (document &&
            !m_list.WriteDocument([&](IQovDocument* d) { return SUCCEEDED(d->put_Title(CQovBstr(title))); })) {
            // Kept as a change of the window's own: its next save stores it, the notice says why meanwhile.
            MorvekLog1(L"Failed to change the title of %1", current);
            m_pendingTitle = title;
            SetModifiedFlag(TRUE);
            UpdateNotice();
        }
        SetWindowText(GetWindowTitle());
        Invalidate(TRUE);
    }
    return 0;
}

LRESULT CTodoDlg::OnAutoHideCommand(WORD, WORD, HWND, BOOL&) {
    ToggleAutoHide();
    // Auto-hide need not move the window, yet it must come back after a restart.
    SavePlacement();
    return 0;
}

LRESULT CTodoDlg::OnSetDefault(WORD, WORD, HWND, BOOL&) {
    if (!m_list.HasDocument()) SaveTodoItems();
    if (!m_list.HasDocument()) return 0;
    if (!ClearOtherDefaults() ||
        !m_list.WriteDocument([](IQovDocument* d) { return MorvekSetDocumentParam(d, L"DefaultTodoList", L"1"); })) {
        m_bPendingDefault = TRUE;
        SetModifiedFlag(TRUE);
        UpdateNotice();
    }
    SetWindowText(GetWindowTitle());
    Invalidate(TRUE);
    return 0;
}
