// The main window's tray menu and its todo windows: creating and showing lists, the set of
// visible lists, the first list of a new knowledge base, the default list and the note windows.
#include "app/MainDlg.h"

#include "app/MorvekControlsCalls.h"
#include "app/MorvekTodoLists.h"
#include <shellapi.h>

#include "foundation/QovGlobal.h"
#include "foundation/QovMessage.h"
#include "foundation/QovPath.h"
#include "foundation/QovStringList.h"
#include "foundation/QovTranslate.h"
#include "kbclient/MorvekDocuments.h"
#include "kbclient/MorvekPrograms.h"
#include "ui/QovWindowHelpers.h"
#include "winlayer/strings.h"

namespace {

// What the tray's double click and the menu's default item do.
UINT DefaultTrayCommand() {
    return wstr::EqualNoCase(QovGetDoubleClickAction(), L"NewTodoList") ? ID_TRAY_NEW_TODO_LIST
                                                                         : ID_TRAY_SHOW_ALL_TODO_LISTS;
}

// A todo window for the document (none: a new list), created and loaded in its final look and
// place, not shown yet.
CTodoDlg* NewTodoWindow(CMorvekDatabase* database, IQovTodoListHost* host, IQovDocument* document,
                        const std::wstring& title) {
    auto* todo = new CTodoDlg(database, title);
    todo->SetHost(host);
    todo->CreateInPlace(document);
    if (document)
        todo->OpenDocument(document);
    else
        todo->NewTodoList();
    return todo;
}

}  // namespace

CTodoDlg* CMainDlg::CreateTodoWindow(IQovDocument* document, const std::wstring& title) {
    CTodoDlg* todo = NewTodoWindow(&m_database, this, document, title);
    todo->ShowWindow(SW_SHOW);
    m_todoWindows.push_back(todo);
    return todo;
}

void CMainDlg::ShowTodoList(IQovDocument* document) {
    if (!document) return;
    CTodoDlg* shown = nullptr;
    try {
        const std::wstring guid = MorvekGetDocumentGUID(document);
        for (CTodoDlg* todo : m_todoWindows) {
            ComPtr<IQovDocument> held = todo ? todo->GetDocument() : nullptr;
            if (held && wstr::EqualNoCase(MorvekGetDocumentGUID(held.Get()), guid)) {
                shown = todo;
                break;
            }
        }
    } catch (const std::exception&) {
        // A search cut short may have missed the list's window: a second window on the same list
        // would save over the first, so nothing is opened.
        MorvekLogOutOfMemory(L"show todo list");
        return;
    }
    if (!shown) {
        CreateTodoWindow(document, L"")->ShowWindowEx();
        return;
    }
    if (!shown->IsWindow()) {
        ComPtr<IQovDocument> held = shown->GetDocument();
        shown->Create(nullptr);
        shown->OpenDocument(held.Get());
    }
    shown->ShowWindowEx();
}

BOOL CMainDlg::ShowTodoWindows() {
    std::vector<CTodoDlg*> showing;
    for (CTodoDlg* todo : m_todoWindows) {
        if (!todo || !todo->IsWindow()) continue;
        if (!(todo->GetStyle() & WS_VISIBLE) && !todo->GetDocument()) continue;
        showing.push_back(todo);
    }
    // Each comes on top in list order; only the last is activated, as it would end up active anyway.
    for (size_t i = 0; i < showing.size(); ++i) showing[i]->ShowWindowEx(i + 1 == showing.size());
    return !showing.empty();
}

BOOL CMainDlg::SaveVisibleTodoLists(BOOL afterFailure) {
    QovStringArray guids;
    std::wstring text;
    try {
        for (CTodoDlg* todo : m_todoWindows) {
            if (!todo || !todo->IsWindow() || !(todo->GetStyle() & WS_VISIBLE)) continue;
            if (ComPtr<IQovDocument> document = todo->GetDocument()) guids.push_back(MorvekGetDocumentGUID(document.Get()));
        }
        if (!QovJoinText(guids, text, L";")) return FALSE;
    } catch (const std::exception&) {
        // A part of the set stored as the whole would close the other lists at the next start.
        MorvekLogOutOfMemory(L"collect the visible todo lists");
        return FALSE;
    }
    if (text == m_strVisibleListsStored) return TRUE;
    if (!afterFailure && text == m_strVisibleListsFailed) return FALSE;
    if (!MorvekSetVisibleTodoLists(&m_database, guids)) {
        m_strVisibleListsFailed = text;
        return FALSE;
    }
    m_strVisibleListsStored = text;
    m_strVisibleListsFailed.clear();
    return TRUE;
}

void CMainDlg::RestoreVisibleTodoLists() {
    QovStringArray guids;
    MorvekGetVisibleTodoLists(&m_database, guids);
    QovJoinText(guids, m_strVisibleListsStored, L";");
    const std::wstring location = MorvekGetTodoListLocation();
    for (const std::wstring& guid : guids) {
        ComPtr<IQovDocument> document = m_database.GetDocumentByGUID(guid);
        if (!document || !wstr::EqualNoCase(MorvekGetDocumentLocation(document.Get()), location)) continue;
        // Made hidden in its final state; the start shows every window once (ShowTodoWindows).
        if (!FindTodoWindow(document.Get()))
            m_todoWindows.push_back(NewTodoWindow(&m_database, this, document.Get(), L""));
    }
}

void CMainDlg::CreateFirstTodoList() {
    std::vector<ComPtr<IQovDocument>> documents;
    // A list that cannot be counted is not taken as none: no empty list is made over it.
    if (!MorvekGetTodoListDocuments(&m_database, MorvekGetTodoListLocation(), documents) || !documents.empty()) return;
    // A new list whose window is open becomes the first one rather than a second "New todo list".
    CTodoDlg* todo = nullptr;
    for (CTodoDlg* shown : m_todoWindows)
        if (shown && shown->IsWindow() && !shown->GetDocument()) todo = shown;
    if (!todo) todo = CreateTodoWindow(nullptr, L"");
    todo->SaveTodoItems();
}

void CMainDlg::CheckDefaultTodoList() {
    // Both write through the owner of a list that is shown, whose window then shows the change.
    ComPtr<IQovDocument> defaultList = MorvekEnsureOneDefaultTodoList(&m_database);
    if (defaultList) MorvekRunUpdate4(&m_database, defaultList.Get());
}

void CMainDlg::ShowTodoLists(const std::wstring& location) {
    ::SetForegroundWindow(m_hWnd);
    std::vector<ComPtr<IQovDocument>> documents;
    MorvekGetTodoListDocuments(&m_database, location, documents);
    for (const ComPtr<IQovDocument>& document : documents) ShowTodoList(document.Get());
    SaveVisibleTodoLists();
}

// ---- tray ----

BOOL CMainDlg::IsTrayCommandEnabled(UINT) { return TRUE; }

void CMainDlg::CustomizeTrayMenu(HMENU popup) {
    QovAppendHotKeysToMenu(m_hotKeys, popup);
    SetDefaultMenuItem(DefaultTrayCommand());
    if (!IsTrayCommandEnabled(ID_TRAY_OPTIONS))
        ::EnableMenuItem(popup, ID_TRAY_OPTIONS, MF_BYCOMMAND | MF_GRAYED | MF_DISABLED);
    m_trayLists.clear();
    std::vector<ComPtr<IQovDocument>> documents;
    MorvekGetTodoListDocuments(&m_database, MorvekGetTodoListLocation(), documents);
    if (documents.empty()) return;
    ::InsertMenuW(popup, 0, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
    // The first lists in the menu itself, every other one in a sub-menu after them: a list the user
    // closed is never out of reach.
    constexpr size_t kMoreLists = ID_TRAY_MORE_LIST_LAST - ID_TRAY_MORE_LIST_FIRST + 1;
    HMENU more = nullptr;
    for (size_t i = 0; i < documents.size() && i < QOV_MAX_TRAY_LISTS + kMoreLists; ++i) {
        std::wstring text = QovMenuItemText(MorvekGetDocumentTitle(documents[i].Get()));
        if (MorvekIsDefaultTodoList(documents[i].Get())) text += QovGetTranslatedString(IDS_QOVTASKS_DEFAULT_MARK);
        UINT id = 0;
        if (i < QOV_MAX_TRAY_LISTS) {
            id = ID_TRAY_TODO_LIST_FIRST + static_cast<UINT>(i);
            ::InsertMenuW(popup, static_cast<UINT>(i), MF_BYPOSITION | MF_STRING, id, text.c_str());
        } else {
            if (!more && !(more = ::CreatePopupMenu())) break;
            id = ID_TRAY_MORE_LIST_FIRST + static_cast<UINT>(i - QOV_MAX_TRAY_LISTS);
            ::AppendMenuW(more, MF_STRING, id, text.c_str());
        }
        m_trayLists[id] = documents[i];
    }
    if (more)
        ::InsertMenuW(popup, QOV_MAX_TRAY_LISTS, MF_BYPOSITION | MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(more),
                      QovTranslate(L"More todo lists").c_str());
}

void CMainDlg::OnTrayDefaultAction() { PostMessage(WM_COMMAND, DefaultTrayCommand(), 0); }

LRESULT CMainDlg::OnNewTodoList(WORD, WORD, HWND, BOOL&) {
    ::SetForegroundWindow(m_hWnd);
    std::wstring title;
    if (MorvekInputBox(IDS_QOVTASKS_NEW_LIST_CAPTION, IDS_QOVTASKS_LIST_TITLE_PROMPT, IDS_QOVTASKS_NEW_LIST_TITLE, title))
        CreateTodoWindow(nullptr, title);
    return 0;
}

LRESULT CMainDlg::OnNewBlankTodoList(WORD, WORD, HWND, BOOL&) {
    ::SetForegroundWindow(m_hWnd);
    CreateTodoWindow(nullptr, L"");
    return 0;
}

LRESULT CMainDlg::OnShowAllTodoLists(WORD, WORD, HWND, BOOL&) {
    ShowTodoLists(MorvekGetTodoListLocation());
    return 0;
}

LRESULT CMainDlg::OnShowCompletedTodoLists(WORD, WORD, HWND, BOOL&) {
    ShowTodoLists(MorvekGetCompletedTodoListLocation());
    return 0;
}

LRESULT CMainDlg::OnTrayTodoList(WORD, WORD wID, HWND, BOOL&) {
    auto it = m_trayLists.find(wID);
    if (it == m_trayLists.end() || !it->second) return 0;
    ShowTodoList(it->second.Get());
    SaveVisibleTodoLists();
    return 0;
}

LRESULT CMainDlg::OnTodoListsChanged(UINT, WPARAM, LPARAM, BOOL&) {
    SaveVisibleTodoLists();
    return 0;
}

LRESULT CMainDlg::OnManual(WORD, WORD, HWND, BOOL&) {
    // Asked from the tray, so answered there when there is no manual to open.
    const std::wstring notOpened = QovShowHelp(L"qovtasks");
    if (!notOpened.empty()) TellUser(notOpened);
    return 0;
}

LRESULT CMainDlg::OnAbout(WORD, WORD, HWND, BOOL&) {
    MorvekShowAboutBoxId(IDS_QOVTASKS_TITLE);
    return 0;
}

LRESULT CMainDlg::OnCalendar(WORD, WORD, HWND, BOOL&) {
    const std::wstring program = QovGetAppPath() + L"MorvekCalendar.exe";
    const std::wstring arguments = QovFormatMessage1(L"/DatabasePath=%1", m_database.GetDatabasePath());
    ::ShellExecuteW(nullptr, L"open", program.c_str(), arguments.c_str(), nullptr, SW_SHOW);
    return 0;
}

LRESULT CMainDlg::OnShowDesktop(UINT, WPARAM wParam, LPARAM, BOOL&) {
    for (CTodoDlg* todo : m_todoWindows) {
        if (!todo || !todo->IsWindow() || !(todo->GetStyle() & WS_VISIBLE)) continue;
        if (todo->GetZOrderMode() != QOV_ZORDER_DESKTOP) continue;
        if (wParam) {
            todo->SetWindowPos(HWND_TOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOSENDCHANGING);
            ::SetForegroundWindow(todo->m_hWnd);
        } else {
            todo->SetWindowPos(HWND_BOTTOM, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOSENDCHANGING);
        }
    }
    return 0;
}

// ---- note windows ----

ComPtr<IMorvekControls> CMainDlg::GetControlsObject() {
    if (!m_controls) m_controls = MorvekCreateControlsObject();
    return m_controls;
}

void CMainDlg::OpenDocumentWindow(IQovDocument* document) {
    if (!document) return;
    const std::wstring file = MorvekGetDocumentFileName(document);
    for (const auto& [window, shown] : m_noteWindows) {
        if (!::IsWindow(window) || !shown) continue;
        if (wstr::EqualNoCase(MorvekGetDocumentFileName(shown.Get()), file)) {
            ::BringWindowToTop(window);
            ::SetForegroundWindow(window);
            ::ShowWindow(window, SW_SHOW);
            return;
        }
    }
    ComPtr<IMorvekControls> controls = GetControlsObject();
    if (!controls) return;
    HWND window = nullptr;
    if (SUCCEEDED(controls->OpenNoteWindow(nullptr, 0, document, CQovBstr(L""), &window)) && window)
        m_noteWindows[window] = document;
}

void CMainDlg::OpenDocumentWindowByGUID(const std::wstring& guid) {
    if (ComPtr<IQovDocument> document = m_database.GetDocumentByGUID(guid)) OpenDocumentWindow(document.Get());
}
