#include "app/QovTodoTreeCtrl.h"

#include <algorithm>
#include <cwctype>
#include <utility>

#include "foundation/QovGlobal.h"
#include "foundation/QovMessage.h"
#include "foundation/QovOneLineEdit.h"
#include "foundation/QovShell.h"
#include "foundation/QovTranslate.h"
#include "ui/QovRegisteredMessages.h"
#include "ui/QovWindowHelpers.h"

namespace {

struct CommandValue {
    UINT command;
    int value;
};

// Read in both directions, by QovPriorityCommand and QovCommandPriority. A priority left out here
// would get no mark in the context menu, and its command would not be taken for a priority.
constexpr CommandValue kPriorityCommands[] = {
    {ID_TASK_PRIORITY_URGENT_IMPORTANT, QOV_PRIORITY_URGENT_IMPORTANT},
    {ID_TASK_PRIORITY_URGENT, QOV_PRIORITY_URGENT},
    {ID_TASK_PRIORITY_IMPORTANT, QOV_PRIORITY_IMPORTANT},
    {ID_TASK_PRIORITY_NORMAL, QOV_PRIORITY_NORMAL},
    {ID_TASK_PRIORITY_LOW, QOV_PRIORITY_LOW},
};

int CommandCompletion(UINT command) {
    // Needs the completion commands numbered without gaps in the order of the completion values:
    // ID_TASK_START + 2 gives 2, half done. The computed mixed value has no command; -1 means the
    // command is none of these.
    return command >= ID_TASK_START && command <= ID_TASK_DONE ? static_cast<int>(command - ID_TASK_START) : -1;
}

// The high bit says the key is down. GetKeyState answers for the moment of the message being
// handled, so a key let go since then still counts.
bool KeyDown(int key) { return (::GetKeyState(key) & 0x8000) != 0; }

std::wstring NewTaskText() { return QovGetTranslatedString(IDS_QOVTASKS_NEW_TASK); }

// A text that shows nothing: no task is kept or typed with one.
bool IsEmptyText(const std::wstring& text) {
    // The empty string counts too, as there is no character that fails the test.
    return std::all_of(text.begin(), text.end(), [](wchar_t c) { return ::iswspace(c) != 0; });
}

// Siblings in the order a level shows them: the higher priority first, then the older order key.
bool ShownBefore(const QOVTODOITEMDATA& a, const QOVTODOITEMDATA& b) {
    // Has to agree with CompareItems, which sorts the levels inside the tree; otherwise a freshly
    // loaded level would change its order at the first SortChildren. Priority 3 with key 900 comes
    // before priority 0 with key 100; at equal priority key 100 comes before 900.
    if (a.priority != b.priority) return a.priority > b.priority;
    return a.orderKey < b.orderKey;
}

// A record read from a list as the tree shows and keeps it. Blank rows are never stored, so one
// flagged blank came from another writer and is a task like any other; a task without a text gets
// one that says so, and keeps its sub-tasks, links and the rest.
void ShowAsTask(QOVTODOITEMDATA& record) {
    record.blank = FALSE;
    if (IsEmptyText(record.text)) record.text = QovTranslate(L"(no text)");
}

}  // namespace

std::wstring QovTaskTextExcerpt(const std::wstring& text) { return QovTextExcerpt(text, 60); }

std::wstring QovTextExcerpt(const std::wstring& text, size_t most) {
    // The limit counts UTF-16 units without the dots: 61 units with a limit of 60 become 60 plus
    // three dots, or 59 plus three when unit 60 is the first half of a pair. A limit below 2
    // returns the text whole, so the step back cannot leave an empty excerpt.
    if (text.size() <= most || most < 2) return text;
    size_t cut = most;
    // Not between the two halves of a character.
    if (text[cut - 1] >= 0xD800 && text[cut - 1] <= 0xDBFF) --cut;
    return text.substr(0, cut) + L"...";
}

// A registered message has a number of its own, apart from those the tree view uses.
// OnEndLabelEdit posts it to this window.
const UINT CQovTodoTreeCtrl::s_afterEdit = ::RegisterWindowMessageW(L"CQovTodoTreeCtrl_AfterEdit");

UINT QovPriorityCommand(int priority) {
    for (const CommandValue& c : kPriorityCommands)
        if (c.value == priority) return c.command;
    // No command has this priority; UpdateContextMenu then marks no menu entry.
    return 0;
}

int QovCommandPriority(UINT command) {
    for (const CommandValue& c : kPriorityCommands)
        if (c.command == command) return c.value;
    // Not -1, which is the low priority. OnCommand tests for this value.
    return -2;
}

CQovTodoTreeCtrl::CQovTodoTreeCtrl(CMorvekDatabase* database) : m_pDatabase(database) {
    m_bBoldTopLevel = FALSE;
    // Without DT_NOPREFIX an ampersand in a task's text would be drawn as an underline.
    m_nItemTextFormat = DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS;
    // System cursors are shared, so the destructor has nothing to destroy.
    m_hArrow = ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    m_hHand = ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_HAND));
    KeepFontForDpi(m_fontStrike, QOV_FONT_STRIKEOUT);
    KeepFontForDpi(m_fontBoldStrike, QOV_FONT_BOLD | QOV_FONT_STRIKEOUT);
}

CQovTodoTreeCtrl::~CQovTodoTreeCtrl() = default;

void CQovTodoTreeCtrl::SetBackColor(COLORREF color) {
    m_clrBackground = color;
    if (IsWindow()) Invalidate(FALSE);
}

void CQovTodoTreeCtrl::SetModified(BOOL modified) {
    m_bModified = modified;
    // Edited without an item names no task, so ApplyChange answers it with FALSE and an owner
    // cannot follow it by a patch. Clearing the flag sends nothing.
    if (modified) Notify(QovTodoTreeEvent::Edited, nullptr);
}

void CQovTodoTreeCtrl::Notify(QovTodoTreeEvent event, HTREEITEM item) {
    // The record pointer in the change is the tree's own and lives as long as the item; it is null
    // when no item is named.
    if (m_pOwner) m_pOwner->OnTreeChanged(CQovTodoTreeChange{event, item, GetRecord(item)});
}

void CQovTodoTreeCtrl::Changed(QovTodoTreeEvent event, HTREEITEM item) {
    // The flag is set in a quiet stretch too; only the notice is held back. TVI_ROOT becomes null,
    // which stands for the top level in the events and is never looked up as an item.
    m_bModified = TRUE;
    if (!m_bQuiet) Notify(event, item == TVI_ROOT ? nullptr : item);
}

BOOL CQovTodoTreeCtrl::IsEditingLabel() const { return IsWindow() && GetEditControl() != nullptr; }

BOOL CQovTodoTreeCtrl::HoldsTypedText() const {
    // Between the end of a refused edit and its reopening in OnAfterEdit there is no edit control,
    // yet the user's text still exists in m_refused and has to count.
    if (m_refused.item) return TRUE;
    HWND edit = IsWindow() ? GetEditControl() : nullptr;
    return edit && !IsEmptyText(CQovWindow(edit).GetWindowText());
}

BOOL CQovTodoTreeCtrl::EditChangesText() const {
    HWND edit = IsWindow() ? GetEditControl() : nullptr;
    // Compared with what the edit held at its start and not with the record, because a text of
    // several lines is shown as one and would look changed at once.
    return edit && CQovWindow(edit).GetWindowText() != m_editOpenedWith;
}

QOVTODOITEMDATA* CQovTodoTreeCtrl::GetRecord(HTREEITEM item) const {
    // The item owns the record, and changes made through this pointer are changes of the task.
    // OnDeleteItem frees it, so the pointer must not be kept across a deletion.
    return item ? reinterpret_cast<QOVTODOITEMDATA*>(GetItemData(item)) : nullptr;
}

BOOL CQovTodoTreeCtrl::IsBlankItem(HTREEITEM item) const {
    const QOVTODOITEMDATA* record = GetRecord(item);
    return record && record->blank;
}

HTREEITEM CQovTodoTreeCtrl::FirstChildOf(HTREEITEM parent) const {
    // Null and TVI_ROOT both mean the top level, so the result of GetParentItem, null for a
    // top-level item, can be passed on as it is.
    return !parent || parent == TVI_ROOT ? GetRootItem() : GetChildItem(parent);
}

HTREEITEM CQovTodoTreeCtrl::LastTaskChild(HTREEITEM parent) const {
    // Stays TVI_FIRST when the level has no task, which is a valid place to insert after: the new
    // item then lands before a blank row.
    HTREEITEM last = TVI_FIRST;
    for (HTREEITEM child = FirstChildOf(parent); child; child = GetNextSiblingItem(child))
        if (!IsBlankItem(child)) last = child;
    return last;
}

// ---- records ----

void CQovTodoTreeCtrl::DeleteItemData(QOVTODOITEMDATA* record) { delete record; }

void CQovTodoTreeCtrl::OnDeleteItem(HTREEITEM item, LPARAM data) {
    // Called for an item on its way out. The members that name it are cleared before its record is
    // freed; a handle left behind would later be used as if the item still existed.
    m_linkRects.erase(item);
    ForgetItem(item);
    DeleteItemData(reinterpret_cast<QOVTODOITEMDATA*>(data));
}

void CQovTodoTreeCtrl::ForgetItem(HTREEITEM item) {
    ForgetUnused(item);
    if (m_hReturnTo == item) m_hReturnTo = nullptr;
    // When the refused item itself goes, its text has nowhere to return to and is dropped. When
    // just the sibling with the same text goes, the refused text stays and is reopened without a
    // mark.
    if (m_refused.item == item) m_refused = RefusedText{};
    if (m_refused.other == item) m_refused.other = nullptr;
    if (m_hMarked == item) m_hMarked = nullptr;
    if (m_hCorrecting == item) m_hCorrecting = nullptr;
    if (m_hEditing == item) m_hEditing = nullptr;
}

LPARAM CQovTodoTreeCtrl::CopyItemData(HTREEITEM source) {
    const QOVTODOITEMDATA* record = GetRecord(source);
    // The copy is a new heap record for the new item to own. It has no children, because in the
    // tree sub-tasks are items with records of their own.
    return record ? reinterpret_cast<LPARAM>(new QOVTODOITEMDATA(QOVTODOITEMDATA::FieldsOf(*record))) : 0;
}

std::wstring CQovTodoTreeCtrl::GetItemKey(HTREEITEM item) {
    const QOVTODOITEMDATA* record = GetRecord(item);
    // The order key tells tasks with the same text apart: "Call" with key 1700000000007 gives
    // "Call1700000000007".
    return record ? record->text + std::to_wstring(record->orderKey) : std::wstring();
}

int CQovTodoTreeCtrl::CompareItems(LPARAM data1, LPARAM data2) {
    const auto* a = reinterpret_cast<const QOVTODOITEMDATA*>(data1);
    const auto* b = reinterpret_cast<const QOVTODOITEMDATA*>(data2);
    // Negative puts the first before the second. Blank rows come after all tasks whatever their
    // priority or key, which is what keeps the typing row at the end of a level after a sort.
    if (!a || !b) return 0;
    if (a->blank && b->blank) return 0;
    if (a->blank) return 1;
    if (b->blank) return -1;
    // The higher priority comes first: 3 against -1 gives -4.
    if (a->priority != b->priority) return b->priority - a->priority;
    if (a->orderKey == b->orderKey) return 0;
    // Compared instead of subtracted, as the difference of two 64-bit keys may not fit an int.
    return a->orderKey < b->orderKey ? -1 : 1;
}

HTREEITEM CQovTodoTreeCtrl::EnsureBlankItem(HTREEITEM parent, BOOL insert) {
    // A level has at most one blank row made here: one that exists is returned, and a new one is
    // made only when none is found and insert is TRUE. With insert FALSE this is a plain question,
    // as OutdentTask uses it.
    for (HTREEITEM child = FirstChildOf(parent); child; child = GetNextSiblingItem(child)) {
        const QOVTODOITEMDATA* record = GetRecord(child);
        if (!record) return nullptr;
        if (record->blank) return child;
    }
    if (!insert) return nullptr;
    // The prompt is the row's label as long as nothing is typed. OnEndLabelEdit puts it back from
    // this record when an edit ends without a new task.
    QOVTODOITEMDATA blank(NewTaskText(), 0, 0);
    blank.blank = TRUE;
    // Last is its place, so no task moves: this is no change of the tasks, which the list follows.
    return InsertLast(parent, blank);
}

HTREEITEM CQovTodoTreeCtrl::InsertItem(HTREEITEM parent, const QOVTODOITEMDATA& record) {
    // Inserted last and then sorted, which also moves it in front of a blank row. Neither the
    // modified flag nor the owner is touched here; that is left to the caller.
    HTREEITEM item = InsertLast(parent, record);
    if (item) SortChildren(parent, FALSE);
    return item;
}

HTREEITEM CQovTodoTreeCtrl::InsertLast(HTREEITEM parent, const QOVTODOITEMDATA& record) {
    HTREEITEM item = InsertUnsorted(parent, record);
    if (!item) return nullptr;
    // After the insertion, since an item without children cannot be expanded.
    if (parent && parent != TVI_ROOT) Expand(parent, TVE_EXPAND);
    NotifyScrollChanged();
    return item;
}

HTREEITEM CQovTodoTreeCtrl::InsertUnsorted(HTREEITEM parent, const QOVTODOITEMDATA& record) {
    // The tree gets its own copy, so the caller's record may go. Once inserted, the copy is freed
    // by OnDeleteItem; if the insertion fails, no item owns it and it is freed here. Children of
    // the record are not inserted.
    auto* copy = new QOVTODOITEMDATA(QOVTODOITEMDATA::FieldsOf(record));
    HTREEITEM item = InsertItemWithData(parent, copy->text, reinterpret_cast<LPARAM>(copy));
    if (!item) delete copy;
    return item;
}

namespace {

// Read records as the tree shows them (stable for equal keys), so that a level goes in sorted and is
// never sorted in the tree.
std::vector<const QOVTODOITEMDATA*> SortedLevel(const QovTodoItemArray& records) {
    // Pointers into the given array, so the array must not grow, shrink or be sorted while the
    // result is in use.
    std::vector<const QOVTODOITEMDATA*> level;
    level.reserve(records.size());
    for (const QOVTODOITEMDATA& record : records) level.push_back(&record);
    std::stable_sort(level.begin(), level.end(),
                     [](const QOVTODOITEMDATA* a, const QOVTODOITEMDATA* b) { return ShownBefore(*a, *b); });
    return level;
}

}  // namespace

// A whole list at once, each item in its final state: its level sorted beforehand and inserted in
// order, an item with children expanded from its insertion on, no sort, expansion or notification per
// item.
HTREEITEM CQovTodoTreeCtrl::InsertRecordTree(HTREEITEM parent, HTREEITEM after, const QOVTODOITEMDATA& record,
                                             BOOL topLevel) {
    // The text and the blank flag are put right on the copy, so the caller's records stay as read.
    auto* copy = new QOVTODOITEMDATA(QOVTODOITEMDATA::FieldsOf(record));
    ShowAsTask(*copy);
    TVINSERTSTRUCTW tvis{};
    tvis.hParent = parent ? parent : TVI_ROOT;
    tvis.hInsertAfter = after;
    tvis.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_STATE;
    tvis.item.pszText = const_cast<LPWSTR>(copy->text.c_str());
    tvis.item.lParam = reinterpret_cast<LPARAM>(copy);
    // An item without children is not flagged, and one with children starts open, so the tree
    // never has to expand it afterwards.
    tvis.item.state = record.children.empty() ? 0 : TVIS_EXPANDED;
    tvis.item.stateMask = TVIS_EXPANDED;
    HTREEITEM item = CQovTreeViewCtrl::InsertItem(&tvis);
    if (!item) {
        delete copy;
        MorvekLog(topLevel ? L"Failed to insert todo item!" : L"Failed to insert child todo item!");
        return nullptr;
    }
    // On a failure below, the items inserted so far stay in the tree and null goes up through all
    // levels, which ends the whole insertion.
    for (const QOVTODOITEMDATA* child : SortedLevel(record.children))
        if (!InsertRecordTree(item, TVI_LAST, *child, FALSE)) return nullptr;
    return item;
}

BOOL CQovTodoTreeCtrl::InsertItems(const QovTodoItemArray& records) {
    // After the tasks a level may already hold, as sorting the whole level again would place them.
    const BOOL intoEmpty = GetRootItem() == nullptr;
    // After the first failure the loop inserts nothing more, and the result tells the caller that
    // the tree holds just a part.
    BOOL ok = TRUE;
    for (const QOVTODOITEMDATA* record : SortedLevel(records))
        if (ok && !InsertRecordTree(nullptr, TVI_LAST, *record, TRUE)) ok = FALSE;
    // An empty tree was filled in sorted order already. Otherwise the old and the new tasks are
    // merged by one sort, which keeps an existing blank row last.
    if (!intoEmpty) SortChildren(nullptr, FALSE);
    NotifyScrollChanged();
    return ok;
}

namespace {

// The task with the order key among a level's records, or none.
const QOVTODOITEMDATA* RecordWithKey(const QovTodoItemArray& records, LONGLONG key) {
    // Matched by key and not by text, so a task renamed in the new records is still found.
    for (const QOVTODOITEMDATA& record : records)
        if (!record.blank && record.orderKey == key) return &record;
    return nullptr;
}

}  // namespace

std::vector<HTREEITEM> CQovTodoTreeCtrl::OpenRowPath(const QovTodoItemArray& records) {
    // Empty means that the row cannot be kept and LoadItems builds everything anew. Otherwise the
    // path runs from the top level down to the row being typed in.
    std::vector<HTREEITEM> path;
    HTREEITEM row = EditedItem();
    // A refused text stands on a task, which the refill builds anew.
    if (!row || !IsBlankItem(row) || IsCorrectingRefusedText()) return path;
    for (HTREEITEM item = row; item; item = GetParentItem(item)) path.push_back(item);
    std::reverse(path.begin(), path.end());
    const QovTodoItemArray* level = &records;
    // The row itself is not looked up, since it is in no record. For a blank row under B under A
    // the path is A, B, row: A must be among the new records and B among A's new children. If one
    // is gone, so is the place of the row.
    for (size_t depth = 0; depth + 1 < path.size(); ++depth) {
        const QOVTODOITEMDATA* shown = GetRecord(path[depth]);
        const QOVTODOITEMDATA* record = shown ? RecordWithKey(*level, shown->orderKey) : nullptr;
        if (!record) return {};
        level = &record->children;
    }
    return path;
}

// Asks the same question as LoadItems, so a caller learns beforehand whether an open edit will
// survive the reload.
BOOL CQovTodoTreeCtrl::KeepsOpenRow(const QovTodoItemArray& records) { return !OpenRowPath(records).empty(); }

BOOL CQovTodoTreeCtrl::RefillAround(HTREEITEM parent, const QovTodoItemArray& records,
                                    const std::vector<HTREEITEM>& path, size_t depth) {
    // The kept item is not moved or rebuilt, because its edit would end with it. All its siblings
    // are deleted, and the records are inserted before and after it instead. With A, K, C shown
    // and C, K, A read, C goes in first, K stays, and A follows K. The same is then done one level
    // further down.
    HTREEITEM kept = path[depth];
    for (HTREEITEM child = FirstChildOf(parent); child;) {
        // Read before the deletion, after which the child can no longer be asked for its sibling.
        HTREEITEM next = GetNextSiblingItem(child);
        if (child != kept) DeleteItem(child);
        child = next;
    }
    const std::vector<const QOVTODOITEMDATA*> level = SortedLevel(records);
    const BOOL row = depth + 1 == path.size();
    QOVTODOITEMDATA* keptRecord = GetRecord(kept);
    // The blank row stays after every task of its level; a task it stands under, at its new place.
    auto place = row ? level.end() : std::find_if(level.begin(), level.end(), [&](const QOVTODOITEMDATA* r) {
        return !r->blank && keptRecord && r->orderKey == keptRecord->orderKey;
    });
    // The task on the path is not at this level of the records, so there is nothing to build
    // around.
    if (!row && place == level.end()) return FALSE;
    // Starting from TVI_FIRST and then after the item just inserted, these records all land in
    // front of the kept item, in sorted order.
    HTREEITEM after = TVI_FIRST;
    for (auto it = level.begin(); it != place; ++it)
        if (!(after = InsertRecordTree(parent, after, **it, parent == nullptr))) return FALSE;
    if (row) return TRUE;
    // Its own fields as read; its children are built below.
    *keptRecord = QOVTODOITEMDATA::FieldsOf(**place);
    ShowAsTask(*keptRecord);
    SetItemText(kept, keptRecord->text.c_str());
    after = kept;
    for (auto it = place + 1; it != level.end(); ++it)
        if (!(after = InsertRecordTree(parent, after, **it, parent == nullptr))) return FALSE;
    return RefillAround(kept, (*place)->children, path, depth + 1);
}

BOOL CQovTodoTreeCtrl::LoadItems(const QovTodoItemArray& records) {
    BOOL ok = TRUE;
    // Decided before anything is deleted, as the test needs both the shown tasks and the new ones.
    const std::vector<HTREEITEM> path = OpenRowPath(records);
    if (!path.empty()) {
        // Rebuilt around the row: its edit, and what the user goes on typing into it, stay.
        RECT row{}, edit{};
        GetItemRect(path.back(), &row, TRUE);
        ::GetWindowRect(GetEditControl(), &edit);
        ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&edit), 2);
        // The edit's place relative to its row, which the refill may shift. With the row at 40,100
        // and the edit at 38,99 this is -2,-1; if the row ends up at 40,160, PlaceOpenRowEdit puts
        // the edit at 38,159.
        m_editFromRow = POINT{edit.left - row.left, edit.top - row.top};
        ok = RefillAround(nullptr, records, path, 0);
        // When the open row is on a deeper level, the refill has deleted the top level's blank row
        // with the other siblings, so it is made again.
        if (!EnsureBlankItem(nullptr, TRUE)) ok = FALSE;
    } else {
        // Deletes all items, and with each its record through OnDeleteItem.
        DeleteItem(TVI_ROOT);
        QOVTODOITEMDATA blank(NewTaskText(), 0, 0);
        blank.blank = TRUE;
        for (const QOVTODOITEMDATA* record : SortedLevel(records))
            if (ok && !InsertRecordTree(nullptr, TVI_LAST, *record, TRUE)) ok = FALSE;
        // Last under the root, and there even when the list was cut short.
        if (!InsertUnsorted(nullptr, blank)) ok = FALSE;
    }
    // Cleared after a failed load too. A caller that got FALSE has a tree with tasks missing, and
    // storing its records would drop them from the list.
    SetModified(FALSE);
    NotifyScrollChanged();
    return ok;
}

void CQovTodoTreeCtrl::PlaceOpenRowEdit() {
    // Does nothing unless an edit is open. LoadItems just notes the offset; the edit is moved
    // here.
    HTREEITEM row = EditedItem();
    HWND edit = row ? GetEditControl() : nullptr;
    if (!edit) return;
    // Scrolled into view before the row is measured, since scrolling moves it.
    EnsureVisible(row);
    RECT rc{};
    if (!GetItemRect(row, &rc, TRUE)) return;
    ::SetWindowPos(edit, nullptr, rc.left + m_editFromRow.x, rc.top + m_editFromRow.y, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL CQovTodoTreeCtrl::ItemToRecord(HTREEITEM item, QOVTODOITEMDATA& record) {
    const QOVTODOITEMDATA* data = GetRecord(item);
    if (!data) return FALSE;
    // Replaces what the record held, its children included, so a record used before can be passed.
    record = QOVTODOITEMDATA::FieldsOf(*data);
    for (HTREEITEM child = GetChildItem(item); child; child = GetNextSiblingItem(child)) {
        // A blank row is left out with all that stands below it.
        if (IsBlankItem(child)) continue;
        QOVTODOITEMDATA sub;
        if (!ItemToRecord(child, sub)) return FALSE;
        record.children.push_back(std::move(sub));
    }
    return TRUE;
}

BOOL CQovTodoTreeCtrl::GetRecords(QovTodoItemArray& records) {
    // Appends, so a caller that wants exactly the tree's tasks passes an empty array. After FALSE
    // the array holds just the tasks before the one that failed.
    for (HTREEITEM item = GetRootItem(); item; item = GetNextSiblingItem(item)) {
        if (IsBlankItem(item)) continue;
        QOVTODOITEMDATA record;
        if (!ItemToRecord(item, record)) return FALSE;
        records.push_back(std::move(record));
    }
    return TRUE;
}

BOOL CQovTodoTreeCtrl::GetTaskPath(HTREEITEM item, std::vector<size_t>& path) const {
    path.clear();
    for (HTREEITEM h = item; h; h = GetParentItem(h)) {
        if (IsBlankItem(h)) return FALSE;
        // Blank rows are not counted, because the records have none. The second task below the
        // first top-level task gets the path 0, 1, even with a blank row in its level.
        size_t index = 0;
        for (HTREEITEM prev = GetPrevSiblingItem(h); prev; prev = GetPrevSiblingItem(prev))
            if (!IsBlankItem(prev)) ++index;
        path.push_back(index);
    }
    std::reverse(path.begin(), path.end());
    return TRUE;
}

QovTodoItemArray* CQovTodoTreeCtrl::ChildRecords(HTREEITEM parent, QovTodoItemArray& records) const {
    // The result points into the given array and is good until a level above it or the level
    // itself is changed.
    if (!parent || parent == TVI_ROOT) return &records;
    std::vector<size_t> path;
    const QOVTODOITEMDATA* shown = GetRecord(parent);
    if (!shown || !GetTaskPath(parent, path)) return nullptr;
    QovTodoItemArray* level = &records;
    QOVTODOITEMDATA* record = nullptr;
    for (size_t index : path) {
        // The tree shows a task at a place where the records have none, so they no longer match.
        if (index >= level->size()) return nullptr;
        record = &(*level)[index];
        level = &record->children;
    }
    // Another task at that place: the records do not follow the tree.
    return record && record->orderKey == shown->orderKey ? level : nullptr;
}

BOOL CQovTodoTreeCtrl::ApplyLevel(HTREEITEM parent, QovTodoItemArray& records) {
    QovTodoItemArray* level = ChildRecords(parent, records);
    if (!level) return FALSE;
    // The old level is moved aside and refilled in the tree's order. A record that SameFields
    // matches moves over with the children it has, so changes further down need an event of their
    // own; a task without a match is exported with its whole subtree. After FALSE the level may be
    // half refilled and no longer mirrors the tree.
    QovTodoItemArray old = std::move(*level);
    level->clear();
    level->reserve(old.size() + 1);
    // Two equal tasks must not both be given the same old record.
    std::vector<bool> taken(old.size(), false);
    // Mostly in the order they had: each search starts after the last record found.
    size_t next = 0;
    for (HTREEITEM child = FirstChildOf(parent); child; child = GetNextSiblingItem(child)) {
        const QOVTODOITEMDATA* shown = GetRecord(child);
        if (!shown) return FALSE;
        if (shown->blank) continue;
        size_t found = old.size();
        for (size_t k = 0; k < old.size(); ++k) {
            // With A, B, C stored and C, A, B shown, C is found at index 2 after three tries. The
            // next search starts at 3 modulo 3, which is 0, and finds A at once, then B at 1. An
            // empty old level does not enter the loop, so nothing is divided by zero.
            const size_t j = (next + k) % old.size();
            if (!taken[j] && old[j].SameFields(*shown)) {
                found = j;
                break;
            }
        }
        if (found < old.size()) {
            taken[found] = true;
            next = found + 1;
            level->push_back(std::move(old[found]));
            continue;
        }
        QOVTODOITEMDATA record = QOVTODOITEMDATA::FieldsOf(*shown);
        if (!ItemToRecord(child, record)) return FALSE;
        level->push_back(std::move(record));
    }
    return TRUE;
}

BOOL CQovTodoTreeCtrl::ApplyChange(const CQovTodoTreeChange& change, QovTodoItemArray& records) {
    // Expects records that matched the tree just before the change. TRUE says that they match
    // again, FALSE that the change could not be followed. Events that change no task, such as a
    // refused text, fall through to the default.
    switch (change.event) {
    case QovTodoTreeEvent::ChildrenChanged: return ApplyLevel(change.item, records);
    case QovTodoTreeEvent::Added: {
        if (!change.item) return FALSE;
        // Null for a top-level task, which ChildRecords and ApplyLevel take as the top level.
        HTREEITEM parent = GetParentItem(change.item);
        // Mostly the last task of its level, before blank rows only: then it comes last in the records.
        for (HTREEITEM next = GetNextSiblingItem(change.item); next; next = GetNextSiblingItem(next))
            if (!IsBlankItem(next)) return ApplyLevel(parent, records);
        QovTodoItemArray* level = ChildRecords(parent, records);
        QOVTODOITEMDATA record;
        if (!level || !ItemToRecord(change.item, record)) return FALSE;
        level->push_back(std::move(record));
        return TRUE;
    }
    case QovTodoTreeEvent::Edited:
    case QovTodoTreeEvent::CompletionChanged: {
        const BOOL completion = change.event == QovTodoTreeEvent::CompletionChanged;
        HTREEITEM item = change.item;
        if (!item) return FALSE;
        if (completion && IsBlankItem(item)) {
            // A blank row holds no task, but its completion reaches the parents it has.
            item = GetParentItem(item);
            if (!item) return TRUE;
        }
        std::vector<size_t> path;
        // No task there (a blank row, or below one): nothing to follow, unless parents changed.
        if (!GetTaskPath(item, path)) return !completion;
        // FALSE when a blank row's parent stands in for the row: then the fields along the path
        // are copied, but no subtree is exported.
        const BOOL subtree = completion && item == change.item;
        std::vector<HTREEITEM> chain;
        // Runs beside path: chain[i] is the item whose index among its sibling tasks is path[i].
        for (HTREEITEM h = item; h; h = GetParentItem(h)) chain.push_back(h);
        std::reverse(chain.begin(), chain.end());
        QovTodoItemArray* level = &records;
        for (size_t i = 0; i < path.size(); ++i) {
            const QOVTODOITEMDATA* shown = GetRecord(chain[i]);
            if (!shown || path[i] >= level->size()) return FALSE;
            QOVTODOITEMDATA& record = (*level)[path[i]];
            // Another task stands at that place, and writing on would overwrite the wrong one.
            if (record.orderKey != shown->orderKey) return FALSE;
            if (i + 1 < path.size()) {
                // A completion also changes the parents'.
                if (completion) record.CopyFields(*shown);
                // The parent record keeps its children array, as CopyFields leaves it alone, so
                // the walk can go on into it.
                level = &record.children;
                continue;
            }
            if (!subtree) {
                record.CopyFields(*shown);
                return TRUE;
            }
            // And the sub-tasks'.
            QOVTODOITEMDATA fresh;
            if (!ItemToRecord(chain[i], fresh)) return FALSE;
            record = std::move(fresh);
        }
        return TRUE;
    }
    default: return TRUE;
    }
}

void CQovTodoTreeCtrl::SortAsShown(QovTodoItemArray& records) {
    // Gives an array read from a list the order and the texts that the tree shows, so that the
    // indexes of GetTaskPath fit it. A work list takes the place of recursion, so a deep list
    // costs no stack.
    std::vector<QovTodoItemArray*> pending{&records};
    while (!pending.empty()) {
        QovTodoItemArray* level = pending.back();
        pending.pop_back();
        for (QOVTODOITEMDATA& record : *level) ShowAsTask(record);
        std::stable_sort(level->begin(), level->end(), ShownBefore);
        // Pushed after the sort: sorting moves the records of this level, and a pointer to a child
        // array taken earlier could then belong to another task.
        for (QOVTODOITEMDATA& record : *level)
            if (!record.children.empty()) pending.push_back(&record.children);
    }
}

ComPtr<IQovTodoItemCollection> CQovTodoTreeCtrl::GetTodoItemCollection() {
    QovTodoItemArray records;
    if (!GetRecords(records)) return nullptr;
    return MorvekCreateTodoItemCollection(records);
}

// ---- completion and priority ----

int CQovTodoTreeCtrl::GetItemCompletion(HTREEITEM item) const {
    const QOVTODOITEMDATA* record = GetRecord(item);
    return record ? record->completion : 0;
}

int CQovTodoTreeCtrl::GetItemPriority(HTREEITEM item) const {
    const QOVTODOITEMDATA* record = GetRecord(item);
    return record ? record->priority : 0;
}

void CQovTodoTreeCtrl::SetItemCompletion(HTREEITEM item, int value, BOOL notify) {
    QOVTODOITEMDATA* record = GetRecord(item);
    if (!record) return;
    const int old = record->completion;
    record->completion = value;
    // Stamped whenever done is set. Opening the task again leaves the old time in place.
    if (value == QOV_TODO_DONE) record->completed = QovGetCurrentTime();
    InvalidateItem(item);
    // Without spreading, the change is a plain edit of one task. Within a quiet stretch Changed
    // just sets the flag. Otherwise OnItemCompletionChanged carries the value to sub-tasks and
    // parents and sends the one notice.
    if (!notify || old == value || m_bQuiet) {
        Changed(QovTodoTreeEvent::Edited, item);
        return;
    }
    m_bModified = TRUE;
    OnItemCompletionChanged(item, old, value);
}

void CQovTodoTreeCtrl::SetItemPriority(HTREEITEM item, int value, BOOL notify) {
    QOVTODOITEMDATA* record = GetRecord(item);
    if (!record) return;
    const int old = record->priority;
    record->priority = value;
    if (notify && old != value) OnItemPriorityChanged(item, old, value);
    InvalidateItem(item);
    // A new priority means a new place, so the level is sorted and reported as a whole instead of
    // as an edit of one task.
    HTREEITEM parent = GetParentItem(item);
    SortChildren(parent, FALSE);
    Changed(QovTodoTreeEvent::ChildrenChanged, parent);
}

// Blank rows are no tasks: they neither count for their parent nor take its completion.
BOOL CQovTodoTreeCtrl::AllDescendantsHave(HTREEITEM item, int value) const {
    // TRUE when there is no task below. A parent marked mixed fails the test by its own value, 5.
    for (HTREEITEM child = GetChildItem(item); child; child = GetNextSiblingItem(child)) {
        if (IsBlankItem(child)) continue;
        if (GetItemCompletion(child) != value) return FALSE;
        if (!AllDescendantsHave(child, value)) return FALSE;
    }
    return TRUE;
}

void CQovTodoTreeCtrl::SetDescendantsCompletion(HTREEITEM item, int value) {
    for (HTREEITEM child = GetChildItem(item); child; child = GetNextSiblingItem(child)) {
        if (IsBlankItem(child)) continue;
        // Without notify, or each sub-task would start its own way up to the parents.
        SetItemCompletion(child, value, FALSE);
        SetDescendantsCompletion(child, value);
    }
}

void CQovTodoTreeCtrl::OnItemCompletionChanged(HTREEITEM item, int, int) {
    const int v = GetItemCompletion(item);
    // The value that all tasks below a parent must have for the parent to take it; otherwise the
    // parent is mixed. For a part-done task it becomes done, which the task itself does not have,
    // so its parents turn mixed. With A at 4, setting B beside it to 4 makes the parent 4; setting
    // B to 2 makes it 5.
    int w = v;
    // One notice for the whole change, after it.
    const BOOL quiet = m_bQuiet;
    m_bQuiet = TRUE;
    if (v == QOV_TODO_START || v == QOV_TODO_DONE)
        SetDescendantsCompletion(item, v);
    else if (v >= QOV_TODO_QUARTER && v <= QOV_TODO_THREE_QUARTERS)
        w = QOV_TODO_DONE;
    // From the bottom up, because the test of a grandparent reads the value just given to the
    // parent.
    for (HTREEITEM up = GetParentItem(item); up; up = GetParentItem(up))
        SetItemCompletion(up, AllDescendantsHave(up, w) ? w : QOV_TODO_MIXED, FALSE);
    // Put back instead of cleared, so a quiet stretch begun by a caller goes on.
    m_bQuiet = quiet;
    m_bModified = TRUE;
    if (!quiet) Notify(QovTodoTreeEvent::CompletionChanged, item);
}

// ---- structure ----

BOOL CQovTodoTreeCtrl::CanOutdentItem(HTREEITEM item) {
    return Base::CanOutdentItem(item) && !IsBlankItem(item);
}

BOOL CQovTodoTreeCtrl::CanIndentItem(HTREEITEM item) {
    // A task under a blank row would never be stored: blank rows are not exported, nor what is below.
    return Base::CanIndentItem(item) && !IsBlankItem(item) && !IsBlankItem(GetPrevSiblingItem(item));
}

BOOL CQovTodoTreeCtrl::CanMoveItemUp(HTREEITEM item) {
    // A neighbour of another priority does not count: a move swaps order keys, and the sort by
    // priority would put both tasks back where they were. A blank row keeps its place at the end.
    if (!item || IsBlankItem(item)) return FALSE;
    HTREEITEM prev = GetPrevSiblingItem(item);
    return prev && GetRecord(prev) && GetItemPriority(prev) == GetItemPriority(item) && !IsBlankItem(prev);
}

BOOL CQovTodoTreeCtrl::CanMoveItemDown(HTREEITEM item) {
    if (!item || IsBlankItem(item)) return FALSE;
    HTREEITEM next = GetNextSiblingItem(item);
    return next && GetRecord(next) && GetItemPriority(next) == GetItemPriority(item) && !IsBlankItem(next);
}

void CQovTodoTreeCtrl::SwapOrderKeys(HTREEITEM a, HTREEITEM b) {
    QOVTODOITEMDATA* ra = GetRecord(a);
    QOVTODOITEMDATA* rb = GetRecord(b);
    // Both items must be siblings with records, which the CanMove methods have checked. Keys 100
    // and 105 trade places and the sort shows the tasks the other way round. The new order lives
    // in the records, so it is stored with them.
    std::swap(ra->orderKey, rb->orderKey);
    HTREEITEM parent = GetParentItem(a);
    SortChildren(parent, FALSE);
    Changed(QovTodoTreeEvent::ChildrenChanged, parent);
}

BOOL CQovTodoTreeCtrl::MoveItemUp(HTREEITEM item) {
    if (!CanMoveItemUp(item)) return FALSE;
    SwapOrderKeys(item, GetPrevSiblingItem(item));
    return TRUE;
}

BOOL CQovTodoTreeCtrl::MoveItemDown(HTREEITEM item) {
    if (!CanMoveItemDown(item)) return FALSE;
    SwapOrderKeys(item, GetNextSiblingItem(item));
    return TRUE;
}

int CQovTodoTreeCtrl::GetItemLevel(HTREEITEM item) const {
    // A top-level item is on level 1; null gives 0.
    int level = 0;
    for (HTREEITEM up = item; up; up = GetParentItem(up)) ++level;
    return level;
}

int CQovTodoTreeCtrl::GetSubtreeLevels(HTREEITEM item) const {
    if (!item) return 0;
    // Walked without recursion: a subtree may be as deep as a list allows.
    int deepest = 1;
    int level = 1;
    HTREEITEM h = item;
    for (;;) {
        // Down to the first child as long as there is one, then on to the next sibling, climbing
        // where a level has ended.
        if (HTREEITEM child = GetChildItem(h)) {
            h = child;
            deepest = std::max(deepest, ++level);
            continue;
        }
        // The climb stops at the item itself, so its own siblings are not counted as part of the
        // subtree.
        while (h != item && !GetNextSiblingItem(h)) {
            h = GetParentItem(h);
            --level;
        }
        if (h == item) return deepest;
        h = GetNextSiblingItem(h);
    }
}

BOOL CQovTodoTreeCtrl::IndentTask(HTREEITEM item) {
    // An item on level 3 with two levels in its subtree reaches down to level 4 now and to 5
    // afterwards, the sum 3 + 2 that is held against the limit. Beyond it the owner is told and
    // nothing moves.
    if (!CanIndentItem(item)) return FALSE;
    // One level down for the whole subtree: a list deeper than the shared limit could not be stored.
    if (GetItemLevel(item) + GetSubtreeLevels(item) > MORVEK_TODO_MAX_LEVELS) {
        Notify(QovTodoTreeEvent::TooDeep, item);
        return FALSE;
    }
    HTREEITEM newParent = GetPrevSiblingItem(item);
    HTREEITEM oldParent = GetParentItem(item);
    // After the parent's last task, so a blank row among its children stays last.
    HTREEITEM copy = CopySubtree(item, newParent, LastTaskChild(newParent), this, FALSE, TRUE);
    if (!copy) return FALSE;
    // The new parent may have had no children until now and so was never opened.
    Expand(newParent, TVE_EXPAND);
    // The level it left first: the new parent keeps its place there.
    Changed(QovTodoTreeEvent::ChildrenChanged, oldParent);
    Changed(QovTodoTreeEvent::ChildrenChanged, newParent);
    return TRUE;
}

BOOL CQovTodoTreeCtrl::OutdentTask(HTREEITEM item) {
    if (!CanOutdentItem(item)) return FALSE;
    HTREEITEM parent = GetParentItem(item);
    HTREEITEM grandParent = GetParentItem(parent);
    // With FALSE this makes no row, it only asks for one.
    const BOOL targetHasBlank = EnsureBlankItem(grandParent, FALSE) != nullptr;
    // The item takes the siblings after it along, and they land right behind their old parent.
    // With a, b, c under P, moving b out leaves a under P, followed by b and c on P's level.
    std::vector<HTREEITEM> moving;
    for (HTREEITEM h = item; h; h = GetNextSiblingItem(h)) {
        // One blank row per level: the level above keeps its own and this one keeps its row.
        if (IsBlankItem(h) && targetHasBlank) continue;
        moving.push_back(h);
    }
    {
        CQovRedrawLock lock(m_hWnd);
        HTREEITEM first = nullptr;
        // From the last to the first, since each goes directly after the parent: c first, then b
        // in front of it. The last copy made is therefore the item itself, which is selected
        // below.
        for (auto it = moving.rbegin(); it != moving.rend(); ++it) {
            HTREEITEM copy = CopySubtree(*it, grandParent ? grandParent : TVI_ROOT, parent, this, FALSE, FALSE);
            if (copy) first = copy;
        }
        if (first) SelectItem(first);
    }
    // Sent after the block has ended the redraw lock, when both levels have their final tasks.
    Changed(QovTodoTreeEvent::ChildrenChanged, parent);
    Changed(QovTodoTreeEvent::ChildrenChanged, grandParent);
    return TRUE;
}

HWND CQovTodoTreeCtrl::SelectAndEdit(HTREEITEM item) {
    if (!item) return nullptr;
    SelectItem(item);
    EnsureVisible(item);
    return EditLabel(item);
}

HWND CQovTodoTreeCtrl::EditRefusedText(HTREEITEM item, const std::wstring& text) {
    // Opening the edit fills it with the record's text, so the refused text is set afterwards.
    // EditChangesText then sees it as a change.
    HWND edit = SelectAndEdit(item);
    if (!edit) return nullptr;
    ::SetWindowTextW(edit, text.c_str());
    ::SendMessageW(edit, EM_SETSEL, 0, -1);
    // Set last: opening this edit may end another one, and OnEndLabelEdit clears the member.
    m_hCorrecting = item;
    return edit;
}

void CQovTodoTreeCtrl::OpenBlankRow(HTREEITEM parent, HTREEITEM returnTo) {
    HTREEITEM blank = EnsureBlankItem(parent, TRUE);
    if (!blank) return;
    // Where the selection goes back to if the row is left without a text; OnAfterEdit uses it when
    // it deletes the row.
    m_hReturnTo = returnTo;
    SelectAndEdit(blank);
}

void CQovTodoTreeCtrl::NewTask() {
    HTREEITEM selected = GetFirstSelectedItem();
    // On the level of the selected task, or on the top level when nothing is selected.
    OpenBlankRow(selected ? GetParentItem(selected) : nullptr, selected);
}

void CQovTodoTreeCtrl::NewSubTask(HTREEITEM item) {
    // Below a blank row the task would not be stored.
    if (!item || !GetRecord(item) || IsBlankItem(item)) return;
    // A blank row like the root's: the sub-task exists once it has a text.
    OpenBlankRow(item, item);
}

void CQovTodoTreeCtrl::DeleteTask(HTREEITEM item) {
    // A blank row is no task: the level keeps its place for new ones.
    if (!item || !GetRecord(item) || IsBlankItem(item)) return;
    if (QovMessageBoxId1(IDS_QOVTASKS_DELETE_TASK, QovTaskTextExcerpt(GetRecord(item)->text), MB_YESNO | MB_ICONQUESTION,
                         m_hWnd) != IDYES)
        return;
    // Asked before the deletion, when the item can still name its parent. The sub-tasks go with
    // the item.
    HTREEITEM parent = GetParentItem(item);
    DeleteItem(item);
    Changed(QovTodoTreeEvent::ChildrenChanged, parent);
    NotifyScrollChanged();
}

void CQovTodoTreeCtrl::NotifyScrollChanged() {
    // Sent and not posted, so the parent has reacted before the caller goes on.
    if (HWND parent = IsWindow() ? GetParent() : nullptr) ::SendMessageW(parent, ::QovClientScrollChanged, 0, 0);
}

// ---- drawing ----

int CQovTodoTreeCtrl::GetItemHeight() {
    // At least the height of the completion image, and more where the font needs it. Without a
    // window there is no font to measure.
    if (!IsWindow()) return Scale(16);
    return std::max(Scale(16), QovGetFontLineHeight(m_hWnd, m_fontNormal.Handle()));
}

BOOL CQovTodoTreeCtrl::OnCreated() {
    ApplyItemHeight();
    // Missing images are logged but do not stop the window: the tasks can still be read and
    // edited.
    if (!SetNormalImageStrip(IDB_QOVTASKS_COMPLETION, 16, RGB(255, 0, 255))) MorvekLog(L"Failed to load the task images");
    return TRUE;
}

void CQovTodoTreeCtrl::GetDrawRect(RECT* rc) {
    // The width of a vertical scroll bar is taken off whether or not one shows, so the texts do
    // not shift when it appears.
    RECT window = WindowRect();
    *rc = RECT{0, 0, window.right - window.left - QovGetSystemMetricsForDpi(SM_CXVSCROLL, GetDpi()),
               window.bottom - window.top};
}

void CQovTodoTreeCtrl::DrawItemImage(HDC dc, HIMAGELIST images, HTREEITEM item, int x, int y) {
    const QOVTODOITEMDATA* record = GetRecord(item);
    if (!record || !images) return;
    // The completion is the image index, 0 to 5. A value from a list outside that range is drawn
    // as the nearest one: 9 as mixed, -1 as not started.
    const int image = std::clamp(record->completion, 0, QOV_TODO_MIXED);
    ::ImageList_Draw(images, image, dc, x, y, ILD_TRANSPARENT);
}

namespace {

bool IsImportant(int priority) { return priority == QOV_PRIORITY_IMPORTANT || priority == QOV_PRIORITY_URGENT_IMPORTANT; }
bool IsUrgent(int priority) { return priority == QOV_PRIORITY_URGENT || priority == QOV_PRIORITY_URGENT_IMPORTANT; }

}  // namespace

COLORREF QovGetTodoItemTextColor(const QOVTODOITEMDATA& record) {
    // COLORREF has red in the low byte, so 0x0000FF is red and 0x6464FF a lighter red. Done is
    // tested first: an urgent task that is done keeps a pale red, any other turns grey.
    if (record.completion == QOV_TODO_DONE) return IsUrgent(record.priority) ? 0x6464FF : 0x666666;
    if (IsUrgent(record.priority)) return 0x0000FF;
    return record.priority == QOV_PRIORITY_LOW ? 0x808080 : 0x000000;
}

void CQovTodoTreeCtrl::SelectItemFont(HDC dc, HTREEITEM item) {
    const QOVTODOITEMDATA* record = GetRecord(item);
    // Two marks that combine: struck out for done, bold for important. Priority 3 when done gets
    // both, while priority 2 is urgent but not important and shows that by its colour alone.
    const bool done = record && record->completion == QOV_TODO_DONE;
    const bool important = record && IsImportant(record->priority);
    HFONT font = done ? (important ? m_fontBoldStrike.Handle() : m_fontStrike.Handle())
                      : (important ? m_fontBold.Handle() : m_fontNormal.Handle());
    ::SelectObject(dc, font);
}

COLORREF CQovTodoTreeCtrl::GetItemTextColor(HTREEITEM item, BOOL hot) {
    // Highlighted (selected, or what a menu or a refused text points at): the skin's colours.
    if (GetItemDrawState(item, hot) != QOV_ITEM_NORMAL) return Base::GetItemTextColor(item, hot);
    const QOVTODOITEMDATA* record = GetRecord(item);
    if (!record) return 0;
    // Blue in COLORREF's byte order, which sets the prompt apart from real tasks.
    return record->blank ? 0xFF0000 : QovGetTodoItemTextColor(*record);
}

void CQovTodoTreeCtrl::DrawItemText(HDC dc, HTREEITEM item, RECT* rc, const std::wstring& text, BOOL hot) {
    const QOVTODOITEMDATA* record = GetRecord(item);
    if (!record || record->links.empty()) {
        // A rectangle left over from when the task had links would go on taking clicks.
        m_linkRects.erase(item);
        Base::DrawItemText(dc, item, rc, text, hot);
        return;
    }
    // The text, cut with an ellipsis when needed, leaves room for the link icon right after it.
    SIZE extent{};
    ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    // At 96 dpi a text 100 wide in a row of 300 ends at min(118, 300) - 16 = 102, and the icon
    // takes 102 to 118, two pixels after the text. In a row of 90 the text is cut at 74 and the
    // icon fills 74 to 90.
    const LONG width = rc->right - rc->left;
    const int size = Scale(16);
    rc->right = rc->left + std::min<LONG>(extent.cx + Scale(18), width) - size;
    Base::DrawItemText(dc, item, rc, text, hot);
    const int top = (rc->top + rc->bottom) / 2 - size / 2;
    RECT icon{rc->right, top, rc->right + size, top + size};
    if (HIMAGELIST images = GetImageList(TVSIL_NORMAL))
        ::ImageList_Draw(images, QOV_TODO_LINK_IMAGE, dc, icon.left, icon.top, ILD_TRANSPARENT);
    // Noted while drawing, for LinkIconAt: an icon can be hit only where it was last drawn.
    m_linkRects[item] = icon;
}

BOOL CQovTodoTreeCtrl::GetLinkIconRect(HTREEITEM item, RECT& rc) const {
    auto it = m_linkRects.find(item);
    if (it == m_linkRects.end()) return FALSE;
    rc = it->second;
    return TRUE;
}

HTREEITEM CQovTodoTreeCtrl::LinkIconAt(POINT pt) const {
    HTREEITEM item = HitTest(pt);
    RECT rc{};
    // The item under the point must also own the rectangle, so one noted before the list scrolled
    // does not answer for another row.
    return item && GetLinkIconRect(item, rc) && ::PtInRect(&rc, pt) ? item : nullptr;
}

// ---- context menu ----

HMENU CQovTodoTreeCtrl::LoadContextMenu(HTREEITEM) {
    // The tree destroys what it is given, so each menu is a fresh copy of the resource's pop-up.
    HMENU bar = ::LoadMenuW(QovGetResourceInstance(), MAKEINTRESOURCEW(IDR_QOVTASKS_TODO_ITEM));
    if (!bar) return nullptr;
    QovTranslateMenu(bar);
    HMENU popup = ::GetSubMenu(bar, 0);
    // Taken out of the bar first, because destroying a menu destroys the pop-ups still in it.
    if (popup) ::RemoveMenu(bar, 0, MF_BYPOSITION);
    ::DestroyMenu(bar);
    return popup;
}

void CQovTodoTreeCtrl::UpdateContextMenu(HTREEITEM item, HMENU menu) {
    auto enable = [menu](UINT id, BOOL on) {
        ::EnableMenuItem(menu, id, MF_BYCOMMAND | (on ? MF_ENABLED : (MF_GRAYED | MF_DISABLED)));
    };
    enable(ID_TASK_MOVE_UP, CanMoveItemUp(item));
    enable(ID_TASK_MOVE_DOWN, CanMoveItemDown(item));
    enable(ID_TASK_OUTDENT, CanOutdentItem(item));
    enable(ID_TASK_INDENT, CanIndentItem(item));
    enable(ID_TASK_NEW_SUB, item && !IsBlankItem(item));
    // Found by position: priority has to be the first entry of the pop-up and completion the
    // second.
    if (HMENU priority = ::GetSubMenu(menu, 0)) {
        if (UINT id = QovPriorityCommand(GetItemPriority(item)))
            ::CheckMenuRadioItem(priority, ID_TASK_PRIORITY_LOW, ID_TASK_PRIORITY_URGENT_IMPORTANT, id, MF_BYCOMMAND);
    }
    if (HMENU complete = ::GetSubMenu(menu, 1)) {
        const int completion = GetItemCompletion(item);
        // A mixed parent gets no mark, as the menu has no entry for a computed value.
        if (completion >= QOV_TODO_START && completion <= QOV_TODO_DONE)
            ::CheckMenuRadioItem(complete, ID_TASK_START, ID_TASK_DONE, ID_TASK_START + completion, MF_BYCOMMAND);
    }
    BuildMoveToMenu(GetItemCompletion(item), menu);
}

// ---- messages ----

LRESULT CQovTodoTreeCtrl::OnCommand(UINT, WPARAM wParam, LPARAM, BOOL& bHandled) {
    const UINT id = LOWORD(wParam);
    // Handled before the selection is read, as a new task needs none.
    if (id == ID_TASK_NEW) {
        NewTask();
        return 0;
    }
    HTREEITEM item = GetFirstSelectedItem();
    const int priority = QovCommandPriority(id);
    const int completion = CommandCompletion(id);
    if (priority != -2) {
        if (item) SetItemPriority(item, priority, TRUE);
    } else if (completion >= 0) {
        if (item) SetItemCompletion(item, completion, TRUE);
    } else {
        switch (id) {
        case ID_TASK_MOVE_UP: MoveItemUp(item); break;
        case ID_TASK_MOVE_DOWN: MoveItemDown(item); break;
        case ID_TASK_INDENT: IndentTask(item); break;
        case ID_TASK_OUTDENT: OutdentTask(item); break;
        case ID_TASK_NEW_SUB: NewSubTask(item); break;
        case ID_TASK_EDIT:
            if (item) EditLabel(item);
            break;
        case ID_TASK_DELETE: DeleteTask(item); break;
        case ID_TASK_CREATE_LINK: EditItemLinks(item); break;
        case ID_TASK_COPY_TOMORROW: CopyItemToDay(item, FALSE); break;
        case ID_TASK_COPY_TO_DAY: CopyItemToDay(item, TRUE); break;
        // What is neither a command above nor in one of the two ranges of target lists is passed
        // on as unhandled.
        default:
            if ((id >= ID_TASK_MOVE_TO_FIRST && id <= ID_TASK_MOVE_TO_LAST) ||
                (id >= ID_TASK_MORE_MOVE_TO_FIRST && id <= ID_TASK_MORE_MOVE_TO_LAST))
                OnMoveToList(id);
            else
                bHandled = FALSE;
            break;
        }
    }
    return 0;
}

LRESULT CQovTodoTreeCtrl::OnAddBlank(UINT, WPARAM, LPARAM, BOOL&) {
    // The task just typed is selected: the next one goes below it, at its level.
    NewTask();
    return 0;
}

LRESULT CQovTodoTreeCtrl::OnAfterEdit(UINT, WPARAM, LPARAM, BOOL&) {
    if (m_refused.item) {
        // Emptied before the edit opens again, so the message posted at the end of that edit does
        // not find the same refusal once more.
        const RefusedText refused = std::exchange(m_refused, RefusedText{});
        if (IsEditingLabel()) return 0;
        if (!EditRefusedText(refused.item, refused.text)) return 0;
        if (refused.other) {
            // Highlights the sibling that already has this text. OnEndLabelEdit takes the mark off
            // when the correction ends.
            SelectDropTarget(refused.other);
            m_hMarked = refused.other;
        }
        return 0;
    }
    // An open edit ends later and comes here again.
    if (IsEditingLabel()) return 0;
    // Moved out because DeleteItem leads through OnDeleteItem and ForgetItem to ForgetUnused,
    // which erases from the member while this loop runs.
    const std::vector<HTREEITEM> unused = std::move(m_unusedBlanks);
    m_unusedBlanks.clear();
    for (HTREEITEM blank : unused) {
        // Skips a row that has become a task since, and the top level's row, which stays.
        if (!IsBlankItem(blank) || !GetParentItem(blank)) continue;
        // Asked before the deletion, which moves the selection elsewhere.
        const BOOL selected = GetNextItem(nullptr, TVGN_CARET) == blank;
        HTREEITEM returnTo = m_hReturnTo;
        DeleteItem(blank);
        if (selected && returnTo) SelectItem(returnTo);
        NotifyScrollChanged();
    }
    return 0;
}

LRESULT CQovTodoTreeCtrl::OnScrollMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL&) {
    // The tree view scrolls first, so the parent finds the new position when it is told.
    LRESULT result = DefWindowProc(uMsg, wParam, lParam);
    NotifyScrollChanged();
    return result;
}

LRESULT CQovTodoTreeCtrl::OnKeyDown(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL&) {
    const bool ctrl = KeyDown(VK_CONTROL);
    const bool shift = KeyDown(VK_SHIFT);
    // Posted, so the command runs after the key message is finished and takes the same way through
    // OnCommand as one from the menu.
    auto post = [this](UINT command) { PostMessage(WM_COMMAND, MAKEWPARAM(command, 0), 0); };
    switch (wParam) {
    case VK_TAB: post(shift ? ID_TASK_OUTDENT : ID_TASK_INDENT); return 0;
    case VK_RETURN: post(shift ? ID_TASK_EDIT : ID_TASK_NEW); return 0;
    case VK_LEFT:
        // Without Ctrl the key is swallowed; the tree view would use it to collapse or to move the
        // selection.
        if (ctrl) post(ID_TASK_OUTDENT);
        return 0;
    case VK_RIGHT:
        if (ctrl) post(ID_TASK_INDENT);
        return 0;
    case VK_UP:
    case VK_DOWN:
        if (ctrl) {
            post(wParam == VK_UP ? ID_TASK_MOVE_UP : ID_TASK_MOVE_DOWN);
            return 0;
        }
        // Plain arrows go to the tree view below, and the parent is told, since moving the
        // selection may scroll.
        break;
    case VK_INSERT: post(ID_TASK_NEW_SUB); return 0;
    case VK_DELETE: post(ID_TASK_DELETE); return 0;
    case VK_F2: post(ID_TASK_EDIT); return 0;
    case '0': case '1': case '2': case '3': case '4': {
        static constexpr UINT kDigitCommands[] = {ID_TASK_PRIORITY_NORMAL, ID_TASK_PRIORITY_URGENT_IMPORTANT,
                                                  ID_TASK_PRIORITY_URGENT, ID_TASK_PRIORITY_IMPORTANT,
                                                  ID_TASK_PRIORITY_LOW};
        // The digit is a place in the table and not the priority value: Ctrl+1 sets 3, urgent and
        // important, Ctrl+3 sets 1, Ctrl+0 sets 0 and Ctrl+4 sets -1.
        if (ctrl) post(kDigitCommands[wParam - '0']);
        return 0;
    }
    case VK_PRIOR: case VK_NEXT: case VK_END: case VK_HOME: break;
    default: return DefWindowProc(uMsg, wParam, lParam);
    }
    LRESULT result = DefWindowProc(uMsg, wParam, lParam);
    NotifyScrollChanged();
    return result;
}

LRESULT CQovTodoTreeCtrl::OnSetCursor(UINT, WPARAM, LPARAM, BOOL&) {
    POINT pt{};
    ::GetCursorPos(&pt);
    ScreenToClient(&pt);
    if (HitTest(pt)) ::SetCursor(LinkIconAt(pt) ? m_hHand : m_hArrow);
    return TRUE;
}

LRESULT CQovTodoTreeCtrl::OnLButtonDown(UINT, WPARAM, LPARAM lParam, BOOL& bHandled) {
    // Through short to keep the sign, as a coordinate may be negative.
    POINT pt{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    UINT flags = 0;
    HTREEITEM item = HitTest(pt, &flags);
    // Left to the tree view unless a branch below claims the click, so a click on the completion
    // image also does what the tree view does with it.
    bHandled = FALSE;
    if (!item || !GetRecord(item)) return 0;
    if (LinkIconAt(pt) == item) {
        OpenItemLink(item);
        bHandled = TRUE;
    } else if (flags & TVHT_ONITEMICON) {
        // Any value but done becomes done, a mixed parent's included; done goes back to the start.
        // Sub-tasks and parents follow.
        SetItemCompletion(item, GetItemCompletion(item) == QOV_TODO_DONE ? QOV_TODO_START : QOV_TODO_DONE, TRUE);
    } else if ((flags & TVHT_ONITEMLABEL) && IsBlankItem(item)) {
        SetFocus();
        // One click is enough on a blank row, which is there to be typed in.
        SelectAndEdit(item);
        bHandled = TRUE;
    }
    return 0;
}

LRESULT CQovTodoTreeCtrl::OnDblClk(int, LPNMHDR, BOOL&) {
    // The notification carries no position, so the message's own is used: screen coordinates,
    // negative on a monitor to the left of the main one.
    const DWORD pos = ::GetMessagePos();
    POINT pt{static_cast<short>(LOWORD(pos)), static_cast<short>(HIWORD(pos))};
    ScreenToClient(&pt);
    UINT flags = 0;
    HTREEITEM item = HitTest(pt, &flags);
    // On the label only, so two quick clicks on the completion image do not open an edit.
    if (item && (flags & TVHT_ONITEMLABEL)) EditLabel(item);
    return 0;
}

LRESULT CQovTodoTreeCtrl::OnItemExpanding(int, LPNMHDR pnmh, BOOL&) {
    const auto* nm = reinterpret_cast<const NMTREEVIEWW*>(pnmh);
    // TRUE refuses the collapse: the levels stay open.
    return (nm->action & TVE_COLLAPSE) ? TRUE : FALSE;
}

// Some tree views collapse even when the notification refuses it: the item is opened again.
LRESULT CQovTodoTreeCtrl::OnItemExpanded(int, LPNMHDR pnmh, BOOL&) {
    const auto* nm = reinterpret_cast<const NMTREEVIEWW*>(pnmh);
    if ((nm->action & TVE_COLLAPSE) && nm->itemNew.hItem) Expand(nm->itemNew.hItem, TVE_EXPAND);
    return 0;
}

LRESULT CQovTodoTreeCtrl::OnBeginLabelEdit(int, LPNMHDR pnmh, BOOL&) {
    const auto* nm = reinterpret_cast<const NMTVDISPINFOW*>(pnmh);
    QOVTODOITEMDATA* record = GetRecord(nm->item.hItem);
    // TRUE stops the edit before it begins.
    if (!record) return TRUE;
    m_hEditing = nm->item.hItem;
    // A row opened again is in use, and a message still waiting from its last edit must not delete
    // it.
    ForgetUnused(nm->item.hItem);
    if (record->blank) SetItemText(nm->item.hItem, L"");
    if (HWND edit = GetEditControl()) {
        // As long a text as a task holds, all of it: the tree view's own copy of the label is cut
        // short, and a one-line edit would keep a stored text's first line only.
        QovTakeTextsWhole(edit);
        ::SetWindowTextW(edit, record->blank ? L"" : QovTextAsOneLine(record->text).c_str());
        // Read back from the edit instead of kept from above, so the later comparison is with
        // exactly what the control returns.
        m_editOpenedWith = CQovWindow(edit).GetWindowText();
    }
    return FALSE;
}

BOOL CQovTodoTreeCtrl::PlaceTypedTask(HTREEITEM item) {
    HTREEITEM prev = GetPrevSiblingItem(item);
    while (prev && IsBlankItem(prev)) prev = GetPrevSiblingItem(prev);
    const QOVTODOITEMDATA* before = GetRecord(prev);
    QOVTODOITEMDATA* record = GetRecord(item);
    // First on its level, with no task before it to compare with: its place is right.
    if (!before || !record) return FALSE;
    // The row's key is as old as the row, and keys written elsewhere may run ahead of this clock.
    if (record->orderKey <= before->orderKey) record->orderKey = before->orderKey + 1;
    // After a task with key 2000 a row with key 1500 gets 2001 and, at equal priority, is in
    // place: FALSE. After a low task, priority -1, the new one with 0 has to move up: the
    // comparison gives 1, the level is sorted and TRUE tells the caller to report the whole level.
    if (CompareItems(reinterpret_cast<LPARAM>(before), reinterpret_cast<LPARAM>(record)) <= 0) return FALSE;
    SortChildren(GetParentItem(item), FALSE);
    return TRUE;
}

HTREEITEM CQovTodoTreeCtrl::SiblingWithText(HTREEITEM item, const std::wstring& text) const {
    // Just the siblings count, without regard to case: "buy milk" is refused beside "Buy Milk" but
    // allowed on another level.
    for (HTREEITEM sibling = FirstChildOf(GetParentItem(item)); sibling; sibling = GetNextSiblingItem(sibling))
        if (sibling != item && !IsBlankItem(sibling) && wstr::EqualNoCase(GetItemText(sibling), text)) return sibling;
    return nullptr;
}

void CQovTodoTreeCtrl::ForgetUnused(HTREEITEM item) {
    m_unusedBlanks.erase(std::remove(m_unusedBlanks.begin(), m_unusedBlanks.end(), item), m_unusedBlanks.end());
}

LRESULT CQovTodoTreeCtrl::OnEndLabelEdit(int, LPNMHDR pnmh, BOOL&) {
    const auto* nm = reinterpret_cast<const NMTVDISPINFOW*>(pnmh);
    HTREEITEM item = nm->item.hItem;
    if (m_hMarked) {
        SelectDropTarget(nullptr);
        m_hMarked = nullptr;
    }
    m_hCorrecting = nullptr;
    m_hEditing = nullptr;
    QOVTODOITEMDATA* record = GetRecord(item);
    if (!record) return FALSE;
    // Cancelled: no text. Else the edit's own, whole: the tree view hands over a copy of a part.
    HWND edit = GetEditControl();
    const std::wstring text = !nm->item.pszText ? std::wstring()
                              : edit            ? CQovWindow(edit).GetWindowText()
                                                : std::wstring(nm->item.pszText);
    // Kept for the comparison below and cleared in the member, as no edit is open from here on.
    const std::wstring openedWith = std::exchange(m_editOpenedWith, std::wstring());
    // The tree view destroys its edit next, out of reach of what the edit was given at its start.
    QovStopTakingTextsWhole(edit);
    // What is left to do comes once the edit is over: the tree view still holds the item meanwhile.
    PostMessage(s_afterEdit, 0, 0);
    if (IsEmptyText(text)) {
        if (record->blank) {
            // The label was emptied when the edit began; this brings the prompt back.
            SetItemText(item, record->text.c_str());
            // The top level keeps its row for new tasks; another level's goes when nothing was typed.
            if (GetParentItem(item)) m_unusedBlanks.push_back(item);
        }
        return FALSE;
    }
    if (HTREEITEM same = SiblingWithText(item, text)) {
        if (record->blank) SetItemText(item, record->text.c_str());
        // The message posted above arrives after this handler has returned, so OnAfterEdit finds
        // the refusal and opens the edit again with the user's text.
        m_refused = RefusedText{item, same, text};
        Notify(QovTodoTreeEvent::TextRefused, same);
        return FALSE;
    }
    // Unchanged (some tree views send the text even then): nothing to store, the stored text stays
    // as it is, also where the edit showed it as one line.
    if (!record->blank && (text == record->text || text == openedWith)) return FALSE;
    record->text = text;
    record->modified = QovGetCurrentTime();
    SetItemText(item, text.c_str());
    if (record->blank) {
        // A new task among its siblings.
        record->blank = FALSE;
        // Stands behind the after-edit message in the queue, so the next row opens when that work
        // is done and tasks can be typed one after another. The flag is cleared before
        // PlaceTypedTask, since CompareItems would put a blank row last.
        PostMessage(::CQovTodoTreeCtrl_AddBlank, 0, 0);
        if (PlaceTypedTask(item))
            Changed(QovTodoTreeEvent::ChildrenChanged, GetParentItem(item));
        else
            Changed(QovTodoTreeEvent::Added, item);
    } else {
        // No sort is needed here: the text is no part of the order.
        Changed(QovTodoTreeEvent::Edited, item);
    }
    // Its label is set above, whole; the tree view would set the part it copied.
    return FALSE;
}
