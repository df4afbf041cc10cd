#include "app/TodoDlg.h"

#include <cstdio>

#include "app/MorvekControlsCalls.h"
#include "app/MorvekDayChange.h"
#include "app/MorvekTodoLists.h"
#include "app/QovTasksMessages.h"
#include "foundation/QovGlobal.h"
#include "kbclient/MorvekKbCall.h"
#include "foundation/QovLiteral.h"
#include "foundation/QovParamList.h"
#include "foundation/QovProductIni.h"
#include "foundation/QovTranslate.h"
#include "kbclient/MorvekDocumentParams.h"
#include "kbclient/MorvekDocuments.h"
#include "ui/QovMonitors.h"
#include "winlayer/strings.h"

namespace {

constexpr COLORREF kDefaultBackground = 0xC5FECB;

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

}  // namespace

CTodoDlg::CTodoDlg(CMorvekDatabase* database, const std::wstring& title)
    : m_pDatabase(database), m_tree(database), m_strTitle(title) {
    m_tree.SetOwner(this);
    m_nMenuId = IDR_QOVTASKS_TODO_WINDOW;
    m_clrBackground = kDefaultBackground;
    m_clrBackground = QovHtmlTextToColor(
        QovGetProductIniString(L"Todo", L"DefaultBackgroundColor", QovColorToHtmlText(kDefaultBackground).c_str()));
}

CTodoDlg::~CTodoDlg() = default;

// ---- the small-window base ----

std::wstring CTodoDlg::GetWindowTitle() {
    if (m_document) {
        std::wstring title = MorvekGetDocumentTitle(m_document.Get());
        if (MorvekIsDefaultTodoList(m_document.Get())) title += QovGetTranslatedString(IDS_QOVTASKS_DEFAULT_MARK);
        return title;
    }
    if (m_strTitle.empty()) m_strTitle = QovGetTranslatedString(IDS_QOVTASKS_NEW_LIST_TITLE);
    return m_strTitle;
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
}

void CTodoDlg::CreateControls() {
    Base::CreateControls();
    m_container.SetChild(m_tree);
    RecalcLayout();
}

void CTodoDlg::RecalcLayout() {
    Base::RecalcLayout();
    if (m_btnNewList.IsWindow())
        m_btnNewList.SetWindowPos(nullptr, RECT{Scale(8), Scale(5), Scale(26), Scale(23)}, SWP_NOZORDER | SWP_NOACTIVATE);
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
    QovTasksPostToMainWindow(UM_TODO_LISTS_CHANGED, 0, 0);
}

BOOL CTodoDlg::HasUnsavedChanges() { return m_tree.IsWindow() && (m_tree.IsModified() || m_bModified); }

BOOL CTodoDlg::Save() {
    const BOOL treeModified = m_tree.IsModified();
    const BOOL lookModified = m_bModified;
    if (!treeModified && !lookModified) return TRUE;
    if (!m_document && !treeModified) return TRUE;  // a new list keeps its look until it is stored
    // Tasks, look and a new document's placement go to the knowledge base as one commit.
    HRESULT begin = m_pDatabase ? m_pDatabase->BeginUpdate() : E_POINTER;
    BOOL ok = TRUE;
    if (treeModified && !SaveTodoItems()) ok = FALSE;
    if (ok && lookModified && !SaveLook()) ok = FALSE;
    if (SUCCEEDED(begin) && FAILED(m_pDatabase->EndUpdate())) {
        MorvekLog(L"Failed to update document!");
        ok = FALSE;
    }
    if (!ok) {
        // Nothing may count as stored that the commit did not keep: the next tick tries again.
        if (treeModified) m_tree.SetModified(TRUE);
        if (lookModified) SetModifiedFlag(TRUE);
        return FALSE;
    }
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

BOOL CTodoDlg::SaveLook() {
    if (!m_document) return FALSE;
    CWaitCursor wait;
    CQovParamList list;
    list.SetColor(L"c", m_clrBackground);
    list.SetInt(L"ts", static_cast<int>(m_nTransparency));
    list.SetInt(L"lk", GetZOrderMode());
    list.SetInt(L"mh", m_nNormalHeight);
    if (!MorvekSetDocumentParam(m_document.Get(), L"Todo", list.GetText())) return FALSE;
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CTodoDlg::LoadLook() {
    if (!IsWindow() || !m_document) return FALSE;
    RestorePlacement();
    CQovParamList list;
    MorvekGetDocumentParamList(m_document.Get(), L"Todo", list);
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
    if (m_bLoading || !m_document || !IsWindow() || !m_pDatabase) return FALSE;
    const std::wstring guid = MorvekGetDocumentGUID(m_document.Get());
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
    if (!IsWindow() || !m_document || !m_pDatabase) return FALSE;
    if (m_appBar.IsDocked()) return TRUE;
    const std::wstring text = m_pDatabase->GetMeta(L"TodoPos", MorvekGetDocumentGUID(m_document.Get()));
    if (text.empty()) {
        PlaceRandomly();
        return TRUE;
    }
    CQovParamList list(text);
    RECT current = WindowRect();
    RECT rc{list.GetInt(L"l", current.left), list.GetInt(L"t", current.top), list.GetInt(L"r", current.right),
            list.GetInt(L"b", current.bottom)};
    if (rc.right - rc.left <= 4 || rc.bottom - rc.top <= 4) {
        PlaceRandomly();
        return TRUE;
    }
    // A place on no monitor any more (one unplugged, another computer's screen) comes onto the
    // nearest one, its size kept, rather than anywhere at random.
    QovBringRectOntoMonitors(rc, CaptionHeight());
    SetWindowPos(nullptr, rc, SWP_NOZORDER | SWP_NOACTIVATE);
    const int dock = list.GetInt(L"dock", 0);
    if (dock >= 1 && dock <= 8) {
        DockWindow(static_cast<UINT>(dock));
        if (list.GetBool(L"autohide", false)) m_appBar.SetAutoHide(TRUE);
    }
    return TRUE;
}

// ---- the list's document ----

BOOL CTodoDlg::OpenDocument(IQovDocument* document) {
    m_document = document;
    // On the first opening of a day the done tasks leave for the month's completed list.
    if (m_document) MorvekRunDayChange(m_pDatabase, m_document.Get(), QovGetCurrentTime());
    BOOL ok = LoadDocument();
    m_bLoading = FALSE;
    return ok;
}

void CTodoDlg::NewTodoList() {
    SetWindowText(GetWindowTitle());
    m_tree.EnsureBlankItem(nullptr, TRUE);
    m_tree.SetModified(FALSE);
    m_bLoading = FALSE;
}

BOOL CTodoDlg::LoadDocument() {
    if (!LoadTodoItems()) return FALSE;
    return LoadLook();
}

BOOL CTodoDlg::Reload() {
    if (!Save()) return FALSE;
    return LoadDocument();
}

BOOL CTodoDlg::LoadTodoItems() {
    if (!IsWindow()) return FALSE;
    QovTodoItemArray records;
    if (m_document && !MorvekGetTodoItems(m_document.Get(), records)) {
        // What the tree shows stays, and nothing is written over the list until a load succeeds.
        MorvekLog1(L"Failed to get todo list data from %1", MorvekGetDocumentTitle(m_document.Get()));
        m_bLoadFailed = TRUE;
        return FALSE;
    }
    m_bLoadFailed = FALSE;
    {
        CQovTreeCtrlStateKeeper<CQovTodoTreeCtrl> keeper(m_tree);
        SetWindowText(GetWindowTitle());
        // Not a change: they reach the document only with the next real one.
        if (MorvekIsDefaultTodoList(m_document.Get())) MorvekAddTodayEventItems(m_pDatabase, QovGetCurrentTime(), records);
        // Built once in its final state, sorted, expanded and with its blank row, while the keeper
        // holds the redraw.
        m_tree.LoadItems(records);
        Invalidate(TRUE);
    }
    UpdateScrollButtons();
    return TRUE;
}

BOOL CTodoDlg::CreateDocument() {
    if (m_document) return TRUE;
    m_document = MorvekCreateTodoListDocument(m_pDatabase, MorvekGetTodoListLocation(), GetWindowTitle());
    if (!m_document) {
        MorvekLog(L"Failed to create todolist2 document!");
        return FALSE;
    }
    SavePlacement();
    QovTasksPostToMainWindow(UM_TODO_LISTS_CHANGED, 0, 0);
    return TRUE;
}

BOOL CTodoDlg::SaveTodoItems() {
    if (m_bLoadFailed) {
        MorvekLog1(L"Failed to save todo list: its tasks could not be read: %1", GetWindowTitle());
        return FALSE;
    }
    CWaitCursor wait;
    if (!CreateDocument() || !m_document) {
        MorvekLog(L"Failed to create todolist2 document!");
        return FALSE;
    }
    ComPtr<IQovTodoItemCollection> collection = m_tree.GetTodoItemCollection();
    if (!collection) {
        MorvekLog(L"Failed to get todo item data!");
        return FALSE;
    }
    if (FAILED(m_document->put_TodoItems(collection.Get()))) {
        MorvekLog(L"Failed to update document!");
        return FALSE;
    }
    m_tree.SetModified(FALSE);
    return TRUE;
}

BOOL CTodoDlg::OnDocumentModified(const std::wstring& guid) {
    if (!m_document) return FALSE;
    // A reload would end the edit of a task's text; the next message or save catches up.
    if (IsEditingLabel()) return FALSE;
    if (wstr::EqualNoCase(guid, MorvekGetDocumentGUID(m_document.Get()))) {
        if (HasUnsavedChanges()) return FALSE;
        Reload();
        return TRUE;
    }
    if (!MorvekIsDefaultTodoList(m_document.Get()) || !m_pDatabase) return FALSE;
    ComPtr<IQovDocument> changed = m_pDatabase->GetDocumentByGUID(guid);
    if (!changed || !wstr::EqualNoCase(MorvekGetDocumentType(changed.Get()), L"event")) return FALSE;
    Reload();
    return TRUE;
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
    QovTranslateWindow(m_hWnd);
    CreateControls();
    m_btnNewList.SetIcon(IDI_QOVTASKS_NEW_LIST, 16, 16);
    m_btnMenu.SetIcon(IDI_QOVTASKS_MENU, 16, 16);
    m_btnClose.SetIcon(IDI_QOVTASKS_CLOSE, 16, 16);
    ModifyStyle(0, WS_MAXIMIZEBOX);
    ModifyStyleEx(0, WS_EX_LAYERED);
    SetTransparency(m_nTransparency);
    SetTimer(QOV_TODO_SAVE_TIMER, QOV_TODO_SAVE_PERIOD_MS);
    PlaceRandomly();
    MorvekRegisterObjectMessageWindow(MORVEK_OBJECT_DOCUMENT, m_hWnd);
    SetBackgroundColor(m_clrBackground);
    RecalcLayout();
    UpdateZOrderIcon();
    SetModifiedFlag(FALSE);
    return 1;
}

LRESULT CTodoDlg::OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled) {
    // What was typed since the last tick is not lost with the window.
    if (HasUnsavedChanges()) Save();
    MorvekUnregisterObjectMessageWindow(MORVEK_OBJECT_DOCUMENT, m_hWnd);
    // The app bar still has to give up its place at the screen edge.
    bHandled = FALSE;
    return 0;
}

LRESULT CTodoDlg::OnTimer(UINT, WPARAM wParam, LPARAM, BOOL& bHandled) {
    if (wParam != QOV_TODO_SAVE_TIMER) {
        bHandled = FALSE;
        return 0;
    }
    Save();
    return 0;
}

LRESULT CTodoDlg::OnNotifyParentCommand(UINT, WPARAM wParam, LPARAM lParam, BOOL&) {
    const auto* name = reinterpret_cast<const wchar_t*>(wParam);
    if (!name || !wstr::EqualNoCase(name, L"OnItemCheckStateChanged")) return 0;
    const auto* record = reinterpret_cast<const QOVTODOITEMDATA*>(lParam);
    if (!record || record->completion != QOV_TODO_DONE) return 0;
    try {
        ComPtr<IQovCalendarEvent> event = GetLinkedEvent(record);
        if (event && QovGetProductIniInt(L"Event", L"CompleteEventWhileTodoCompleted", 1) != 0) {
            event->put_Completed(VARIANT_TRUE);
            event->Save();
        }
    } catch (...) {
    }
    return 0;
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
    QovTasksPostToMainWindow(WM_COMMAND, ID_TRAY_NEW_TODO_LIST, 0);
    return 0;
}

LRESULT CTodoDlg::OnChangeTitle(WORD, WORD, HWND, BOOL&) {
    const std::wstring current = m_document ? MorvekGetDocumentTitle(m_document.Get()) : std::wstring();
    std::wstring title;
    if (MorvekInputBoxText(IDS_QOVTASKS_CHANGE_TITLE, IDS_QOVTASKS_LIST_TITLE_PROMPT, current, title)) {
        m_strTitle = title;
        if (m_document) m_document->put_Title(CQovBstr(title));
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
    if (!m_document) SaveTodoItems();
    if (!m_document) return 0;
    std::vector<ComPtr<IQovDocument>> documents;
    MorvekGetTodoListDocuments(m_pDatabase, MorvekGetTodoListLocation(), documents);
    for (const ComPtr<IQovDocument>& document : documents)
        if (MorvekIsDefaultTodoList(document.Get())) MorvekSetDocumentParam(document.Get(), L"DefaultTodoList", L"0");
    MorvekSetDocumentParam(m_document.Get(), L"DefaultTodoList", L"1");
    SetWindowText(GetWindowTitle());
    Invalidate(TRUE);
    return 0;
}
