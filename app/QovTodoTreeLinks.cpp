// The task tree's ways out of its own list: a task's links (the dialog, and opening the linked
// documents from the link icon), moving a task to another list and copying it to a day's list.
#include "app/QovTodoTreeCtrl.h"

#include "app/MorvekTodoLists.h"
#include "app/TodoLinksDlg.h"
#include "foundation/QovGlobal.h"
#include "foundation/QovMessage.h"
#include "foundation/QovTranslate.h"
#include "kbclient/MorvekDocuments.h"
#include "kbclient/MorvekPrograms.h"
#include "ui/QovWindowHelpers.h"
#include "winlayer/strings.h"

namespace {

// A task's record holds its links as GUIDs, and those are edited in a dialog or opened through the
// database, straight away or from a popup menu. For moving, one method fills a submenu and a map
// from command id to target list, and the command handler later looks the chosen id up in that
// map, so the submenu must have been built first. Moving and copying both turn the item with its
// sub-tasks into a record and hand it to the owner, which does the storing. Only a move then
// changes this tree.
constexpr size_t kMaxMoveTargets = ID_TASK_MOVE_TO_LAST - ID_TASK_MOVE_TO_FIRST;
constexpr size_t kMaxMoreMoveTargets = ID_TASK_MORE_MOVE_TO_LAST - ID_TASK_MORE_MOVE_TO_FIRST + 1;

}  // namespace

// ---- links ----

BOOL CQovTodoTreeCtrl::EditItemLinks(HTREEITEM item) {
    QOVTODOITEMDATA* record = GetRecord(item);
    // A blank row is no task yet, so it cannot carry links.
    if (!record || record->blank) return FALSE;
    CTodoLinksDlg dialog(m_pDatabase, record->links);
    if (dialog.DoModal(::GetActiveWindow()) != IDOK) return FALSE;
    record->links = dialog.GetLinks();
    // Reached only after OK: a cancelled dialog leaves the record as it was and the owner hears
    // nothing.
    Changed(QovTodoTreeEvent::Edited, item);
    InvalidateItem(item);
    return TRUE;
}

// A GUID that yields no document is passed over silently. Events go to the calendar editor and
// need no owner; every other type is opened by the owner.
void CQovTodoTreeCtrl::OpenLink(const std::wstring& guid) {
    ComPtr<IQovDocument> document = m_pDatabase ? m_pDatabase->GetDocumentByGUID(guid) : nullptr;
    if (!document) return;
    if (wstr::EqualNoCase(MorvekGetDocumentType(document.Get()), L"event")) {
        ComPtr<IMorvekControls> controls = MorvekCreateControlsObject();
        LONG changed = 0;
        if (controls) controls->EditCalendarEvent(document.Get(), &changed);
        return;
    }
    if (m_pOwner) m_pOwner->OpenDocumentWindow(document.Get());
}

void CQovTodoTreeCtrl::OpenItemLink(HTREEITEM item) {
    const QOVTODOITEMDATA* record = GetRecord(item);
    if (!record || !m_pDatabase || record->links.empty()) return;
    if (record->links.size() == 1) {
        OpenLink(record->links[0]);
        return;
    }
    // A copy, because the menu ids below are indexes into this array and must still fit when the
    // menu returns, whatever happened to the record while it was open.
    const QovStringArray links = record->links;
    HMENU menu = ::CreatePopupMenu();
    if (!menu) return;
    for (size_t i = 0; i < links.size(); ++i) {
        ComPtr<IQovDocument> document = m_pDatabase->GetDocumentByGUID(links[i]);
        // A link without a document leaves a gap in the ids instead of shifting them: with the
        // second of three missing, the menu holds ID_TASK_LINK_FIRST + 0 and + 2, and + 2 still
        // opens links[2].
        if (!document) continue;
        const std::wstring title = QovMenuItemText(MorvekGetDocumentTitle(document.Get()));
        ::AppendMenuW(menu, MF_STRING, ID_TASK_LINK_FIRST + static_cast<UINT>(i), title.c_str());
    }
    ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    ::AppendMenuW(menu, MF_STRING, ID_TASK_CREATE_LINK, QovGetTranslatedString(IDS_QOVTASKS_EDIT_LINKS).c_str());
    POINT pt{};
    ::GetCursorPos(&pt);
    // TPM_RETURNCMD gives the chosen id back here instead of sending a command; 0 means nothing
    // was chosen.
    const UINT chosen = QovTrackTreeMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY, pt.x, pt.y, m_hWnd);
    ::DestroyMenu(menu);
    if (chosen >= ID_TASK_LINK_FIRST && chosen - ID_TASK_LINK_FIRST < links.size())
        OpenLink(links[chosen - ID_TASK_LINK_FIRST]);
    else if (chosen)
        PostMessage(WM_COMMAND, MAKEWPARAM(chosen, 0), 0);
}

// ---- other lists ----

void CQovTodoTreeCtrl::BuildMoveToMenu(int completion, HMENU menu) {
    if (!menu) return;
    // Each menu is a fresh copy whose third place is a separator; only a "Move to" built into this
    // same menu before is replaced.
    if (::GetSubMenu(menu, 2)) ::DeleteMenu(menu, 2, MF_BYPOSITION);
    HMENU popup = ::CreatePopupMenu();
    HMENU more = nullptr;
    // Ids are handed out anew for each menu, so targets of an earlier one must not remain.
    m_moveTargets.clear();
    const std::wstring location =
        completion == QOV_TODO_DONE ? MorvekGetCompletedTodoListLocation() : MorvekGetTodoListLocation();
    std::vector<ComPtr<IQovDocument>> documents;
    ComPtr<IQovDocument> own = m_pOwner ? m_pOwner->GetOwnerDocument() : nullptr;
    if (own && m_pOwner->GetTodoLists(location, documents)) {
        const std::wstring ownGuid = MorvekGetDocumentGUID(own.Get());
        // The first lists in the submenu itself, every other one in a submenu after them: no list is
        // out of reach.
        for (const ComPtr<IQovDocument>& document : documents) {
            if (!document || MorvekGetDocumentGUID(document.Get()) == ownGuid) continue;
            // Counts the lists already taken, not the loop's position, so skipping the own list
            // leaves no gap in the ids.
            const size_t i = m_moveTargets.size();
            if (i >= kMaxMoveTargets + kMaxMoreMoveTargets) break;
            const std::wstring title = QovMenuItemText(MorvekGetDocumentTitle(document.Get()));
            UINT id = 0;
            if (i < kMaxMoveTargets) {
                id = ID_TASK_MOVE_TO_FIRST + static_cast<UINT>(i);
                ::AppendMenuW(popup, MF_STRING, id, title.c_str());
            } else {
                if (!more && !(more = ::CreatePopupMenu())) break;
                // The second id range starts again at its own first id: the list with i equal to
                // kMaxMoveTargets gets ID_TASK_MORE_MOVE_TO_FIRST.
                id = ID_TASK_MORE_MOVE_TO_FIRST + static_cast<UINT>(i - kMaxMoveTargets);
                ::AppendMenuW(more, MF_STRING, id, title.c_str());
            }
            m_moveTargets[id] = document;
        }
    }
    if (more)
        ::AppendMenuW(popup, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(more),
                      QovTranslate(L"More todo lists").c_str());
    UINT flags = MF_BYPOSITION | MF_POPUP | MF_STRING;
    // With no target the entry still appears, greyed, so the menu keeps its third place.
    if (m_moveTargets.empty()) flags |= MF_GRAYED | MF_DISABLED;
    ::InsertMenuW(menu, 2, flags, reinterpret_cast<UINT_PTR>(popup), QovGetTranslatedString(IDS_QOVTASKS_MOVE_TO).c_str());
}

void CQovTodoTreeCtrl::OnMoveToList(UINT id) {
    auto it = m_moveTargets.find(id);
    HTREEITEM item = GetFirstSelectedItem();
    if (it == m_moveTargets.end() || !GetRecord(item)) return;
    MoveItemToList(item, it->second.Get());
}

BOOL CQovTodoTreeCtrl::MoveItemToList(HTREEITEM item, IQovDocument* target) {
    QOVTODOITEMDATA record;
    if (!target || !m_pOwner || IsBlankItem(item) || !ItemToRecord(item, record)) return FALSE;
    // The record is a separate copy, so a refusal by the owner leaves the item and its sub-tasks
    // untouched.
    if (!m_pOwner->MoveTaskToList(record, target)) return FALSE;
    // Read before the deletion, since the item's handle is no use afterwards; NULL stands for the
    // top level.
    HTREEITEM parent = GetParentItem(item);
    DeleteItem(item);
    Changed(QovTodoTreeEvent::ChildrenChanged, parent);
    NotifyScrollChanged();
    // Sent last and without an item: the owner has by then brought its records in step through
    // ChildrenChanged.
    Notify(QovTodoTreeEvent::MovedAway, nullptr);
    return TRUE;
}

void CQovTodoTreeCtrl::CopyItemToDay(HTREEITEM item, BOOL chooseDay) {
    if (!GetRecord(item) || IsBlankItem(item)) return;
    // The same time tomorrow, unless the user picks a day.
    CQovDateTime date = QovGetCurrentTime() + CQovDateTimeSpan(1, 0, 0, 0);
    if (chooseDay) {
        ComPtr<IMorvekControls> controls = MorvekCreateControlsObject();
        if (!controls) return;
        DATE chosen = 0;
        // Compared with S_OK itself, so that any other success code also ends the command without
        // copying.
        if (controls->SelectDate(QovGetCurrentTime(), &chosen) != S_OK) return;
        date = CQovDateTime(chosen);
    }
    // The owner tells why when it could not.
    CopyItemToTodoList(item, date);
}

// This list stays as it is, so no change is reported; the result is the owner's answer.
BOOL CQovTodoTreeCtrl::CopyItemToTodoList(HTREEITEM item, const CQovDateTime& date) {
    QOVTODOITEMDATA record;
    if (!m_pOwner || !ItemToRecord(item, record)) return FALSE;
    return m_pOwner->CopyTaskToDay(record, date);
}
