// The task tree of a todo window: the owner-drawn tree with one task record per item, the blank
// "<New Task>" row that takes new tasks, label editing, keys, mouse, the context menu and the
// commands that change the structure, and the conversion of the items to and from records.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <map>
#include <string>
#include <vector>

#include "contracts/MorvekTodoLimits.h"
#include "kbclient/MorvekDatabase.h"
#include "kbclient/MorvekTodoItems.h"
#include "resources/QovTasksResource.h"
#include "ui/QovTreeCtrl.h"

// What the tree tells the window that shows it, after the fact. Each change names where it
// happened, so the window's list can follow it without reading the whole tree again.
enum class QovTodoTreeEvent {
    Edited,             // the item's own fields changed (a blank row: nothing of the tasks); no item: anything may have
    ChildrenChanged,    // tasks under the item (none: the top level) came, went, moved or were sorted again
    Added,              // the item, a blank row typed into, became a task where it stands
    CompletionChanged,  // the user changed the completion of the item's task, and so of its sub-tasks and parents
    MovedAway,          // a task went to another list and left this one (its level was told first)
    TooDeep,            // an indent was refused: it would nest tasks deeper than a list may hold
    TextRefused,        // a typed text was refused: the item, a task of the same level, has it already
};
struct CQovTodoTreeChange {
    QovTodoTreeEvent event;
    HTREEITEM item;
    const QOVTODOITEMDATA* record;  // the item's task; null when the item is gone
};

// The window that shows the tree: it keeps the list and reaches other lists and windows; the tree
// only shows the tasks and reports what the user did.
class CQovTodoTreeOwner {
public:
    virtual ~CQovTodoTreeOwner() = default;
    virtual void OnTreeChanged(const CQovTodoTreeChange& change) = 0;
    virtual ComPtr<IQovDocument> GetOwnerDocument() = 0;
    // The lists of a location a task may move to.
    virtual BOOL GetTodoLists(const std::wstring& location, std::vector<ComPtr<IQovDocument>>& documents) = 0;
    // TRUE once the target holds the task.
    virtual BOOL MoveTaskToList(const QOVTODOITEMDATA& record, IQovDocument* target) = 0;
    // TRUE once the day's list holds the task first.
    virtual BOOL CopyTaskToDay(const QOVTODOITEMDATA& record, const CQovDateTime& date) = 0;
    virtual void OpenDocumentWindow(IQovDocument* document) = 0;
};

// A task's text as a sentence names it: a long one by its beginning and "...", so that a box or a
// balloon (which holds 255 characters) shows the whole sentence.
std::wstring QovTaskTextExcerpt(const std::wstring& text);
// The same within most units, for a sentence that names more than one text.
std::wstring QovTextExcerpt(const std::wstring& text, size_t most);

// The image of the completion list that marks a task with links.
constexpr int QOV_TODO_LINK_IMAGE = 6;

// The text colour of a task by its completion and priority.
COLORREF QovGetTodoItemTextColor(const QOVTODOITEMDATA& record);

// The tree's fixed style: child, visible, clipping children, no horizontal scroll bar, selection
// always shown, label editing; whatever style the caller passes.
struct CQovTodoTreeTraits {
    static constexpr DWORD kStyle = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | TVS_NOHSCROLL | TVS_SHOWSELALWAYS |
                                    TVS_EDITLABELS;
    static DWORD GetWndStyle(DWORD) { return kStyle; }
    static DWORD GetWndExStyle(DWORD exStyle) { return exStyle; }
};
static_assert(CQovTodoTreeTraits::kStyle == 0x52008028);

class CQovTodoTreeCtrl : public CQovTreeCtrlImpl<CQovTodoTreeCtrl, CQovTodoTreeTraits>,
                         public CQovTreeCtrlCoreCopyItemEvents<CQovTodoTreeCtrl> {
public:
    using Base = CQovTreeCtrlImpl<CQovTodoTreeCtrl, CQovTodoTreeTraits>;

    explicit CQovTodoTreeCtrl(CMorvekDatabase* database = nullptr);
    ~CQovTodoTreeCtrl() override;

    // Own virtual operations, in their fixed order.
    virtual void OnItemCompletionChanged(HTREEITEM item, int oldValue, int newValue);
    virtual void OnItemPriorityChanged(HTREEITEM item, int oldValue, int newValue) {}
    virtual void DeleteItemData(QOVTODOITEMDATA* record);
    virtual BOOL CanMoveItemUp(HTREEITEM item);
    virtual BOOL CanMoveItemDown(HTREEITEM item);

    // Overrides of the tree family.
    BOOL CanOutdentItem(HTREEITEM item) override;
    BOOL CanIndentItem(HTREEITEM item) override;
    std::wstring GetItemKey(HTREEITEM item) override;
    int GetItemHeight() override;
    BOOL OnCreated() override;
    void GetDrawRect(RECT* rc) override;
    void SelectItemFont(HDC dc, HTREEITEM item) override;
    COLORREF GetItemTextColor(HTREEITEM item, BOOL hot) override;
    void DrawItemText(HDC dc, HTREEITEM item, RECT* rc, const std::wstring& text, BOOL hot) override;
    void DrawItemImage(HDC dc, HIMAGELIST images, HTREEITEM item, int x, int y) override;
    HMENU LoadContextMenu(HTREEITEM item) override;
    void UpdateContextMenu(HTREEITEM item, HMENU menu) override;
    void OnDeleteItem(HTREEITEM item, LPARAM data) override;
    int CompareItems(LPARAM data1, LPARAM data2) override;
    COLORREF GetWindowBackground() override { return m_clrBackground; }
    LPARAM CopyItemData(HTREEITEM source) override;

    void SetDatabase(CMorvekDatabase* database) { m_pDatabase = database; }
    void SetOwner(CQovTodoTreeOwner* owner) { m_pOwner = owner; }
    void SetBackColor(COLORREF color);
    // Set: the owner hears of an edit.
    void SetModified(BOOL modified);
    BOOL IsModified() const { return m_bModified; }
    // Whether a task's text is being edited.
    BOOL IsEditingLabel() const;
    // Whether the open edit is one the tree opened again by itself, for a refused text to be
    // corrected: the user may have left it long ago.
    BOOL IsCorrectingRefusedText() const { return m_hCorrecting && IsEditingLabel(); }
    // Opens the item's edit again with a refused text to be corrected (selected: the next keys
    // replace it, Escape gives it up).
    HWND EditRefusedText(HTREEITEM item, const std::wstring& text);
    // A refused text that waits to come back in its row's edit, or NULL.
    const std::wstring* PendingRefusedText() const { return m_refused.item ? &m_refused.text : nullptr; }
    // Whether the open edit, or a refused text waiting for it, holds a text the user typed that
    // would make a task (blanks alone make none).
    BOOL HoldsTypedText() const;
    // Whether the open edit holds another text than the one it was opened with.
    BOOL EditChangesText() const;
    // The item whose label is being edited, or NULL: not always the selected one.
    HTREEITEM EditedItem() const { return IsEditingLabel() ? m_hEditing : nullptr; }
    // Whether LoadItems would keep the open edit of a blank row open, with what is typed in it: the
    // tasks it stands under are among the records.
    BOOL KeepsOpenRow(const QovTodoItemArray& records);
    // The kept edit moved with its row after a refill (and the scroll the caller gave back).
    void PlaceOpenRowEdit();

    // The record of an item (owned by the item); null for none.
    QOVTODOITEMDATA* GetRecord(HTREEITEM item) const;
    BOOL IsBlankItem(HTREEITEM item) const;
    // The first blank child of parent (NULL: the root); inserted last when missing and insert is set.
    // A blank row is no task: it comes and goes without a change the owner hears of.
    HTREEITEM EnsureBlankItem(HTREEITEM parent, BOOL insert);

    // A copy of the record (its children not taken) as a child of parent, sorted among its siblings.
    // The insertions tell the owner nothing: whoever inserts keeps the owner's records in step.
    HTREEITEM InsertItem(HTREEITEM parent, const QOVTODOITEMDATA& record);
    // Every record with its children, under the root.
    BOOL InsertItems(const QovTodoItemArray& records);
    // The whole content of a list just read, built once in its final state: the records sorted and
    // expanded, the blank row last under the root; nothing counts as a change. The caller keeps the
    // tree from redrawing meanwhile. A blank row being typed in stays, its edit open, where KeepsOpenRow
    // says so: the items around it are built again.
    BOOL LoadItems(const QovTodoItemArray& records);
    // The item and its sub-items that are no blank rows, as one record.
    BOOL ItemToRecord(HTREEITEM item, QOVTODOITEMDATA& record);
    BOOL GetRecords(QovTodoItemArray& records);
    // Brings records that held what the tree showed before the change up to date with it, reading
    // only the items the change names. FALSE when they cannot follow it (then take GetRecords).
    BOOL ApplyChange(const CQovTodoTreeChange& change, QovTodoItemArray& records);
    // Gives records read from a list the form and order LoadItems shows them in, so that records and
    // items are alike: every record a task (blank rows are never stored), one without a text given a
    // text that says so, every level sorted.
    static void SortAsShown(QovTodoItemArray& records);
    ComPtr<IQovTodoItemCollection> GetTodoItemCollection();

    void SetItemCompletion(HTREEITEM item, int value, BOOL notify);
    int GetItemCompletion(HTREEITEM item) const;
    void SetItemPriority(HTREEITEM item, int value, BOOL notify);
    int GetItemPriority(HTREEITEM item) const;

    // The structure commands, also reached through WM_COMMAND.
    BOOL MoveItemUp(HTREEITEM item);
    BOOL MoveItemDown(HTREEITEM item);
    BOOL IndentTask(HTREEITEM item);
    BOOL OutdentTask(HTREEITEM item);
    void NewTask();
    void NewSubTask(HTREEITEM item);
    void DeleteTask(HTREEITEM item);
    // Sends the scroll notification to the parent.
    void NotifyScrollChanged();

    // Links and other lists.
    // The links dialog for the item's record; TRUE when its links were replaced.
    BOOL EditItemLinks(HTREEITEM item);
    // The one link at once; with several, a menu of the linked documents.
    void OpenItemLink(HTREEITEM item);
    void OpenLink(const std::wstring& guid);
    // Where the item's link icon was last drawn (client coordinates); FALSE for none.
    BOOL GetLinkIconRect(HTREEITEM item, RECT& rc) const;
    // The "Move to" submenu at the context menu's third place: the other lists of the folder the
    // task belongs in (the completed lists for a done task).
    void BuildMoveToMenu(int completion, HMENU menu);
    // Moves the item with its sub-tasks to the end of the target list; it leaves this list only once
    // the target holds it.
    BOOL MoveItemToList(HTREEITEM item, IQovDocument* target);
    // Puts the item with its sub-tasks first in the daily todo document of the date.
    BOOL CopyItemToTodoList(HTREEITEM item, const CQovDateTime& date);
    // Levels of the item (a top-level task is 1) and of its subtree (the item alone is 1).
    int GetItemLevel(HTREEITEM item) const;
    int GetSubtreeLevels(HTREEITEM item) const;
    const std::map<UINT, ComPtr<IQovDocument>>& MoveToTargets() const { return m_moveTargets; }

    QOV_BEGIN_MSG_MAP(CQovTodoTreeCtrl)
        QOV_MESSAGE_HANDLER(WM_COMMAND, OnCommand)
        QOV_REGISTERED_MESSAGE_HANDLER(::CQovTodoTreeCtrl_AddBlank, OnAddBlank)
        QOV_REGISTERED_MESSAGE_HANDLER(s_afterEdit, OnAfterEdit)
        QOV_MESSAGE_HANDLER(WM_VSCROLL, OnScrollMessage)
        QOV_MESSAGE_HANDLER(WM_MOUSEWHEEL, OnScrollMessage)
        QOV_MESSAGE_HANDLER(WM_KEYDOWN, OnKeyDown)
        QOV_MESSAGE_HANDLER(WM_SETCURSOR, OnSetCursor)
        QOV_MESSAGE_HANDLER(WM_LBUTTONDOWN, OnLButtonDown)
        QOV_REFLECTED_NOTIFY_CODE_HANDLER(NM_DBLCLK, OnDblClk)
        QOV_REFLECTED_NOTIFY_CODE_HANDLER(TVN_ITEMEXPANDINGW, OnItemExpanding)
        QOV_REFLECTED_NOTIFY_CODE_HANDLER(TVN_ITEMEXPANDEDW, OnItemExpanded)
        QOV_REFLECTED_NOTIFY_CODE_HANDLER(TVN_BEGINLABELEDITW, OnBeginLabelEdit)
        QOV_REFLECTED_NOTIFY_CODE_HANDLER(TVN_ENDLABELEDITW, OnEndLabelEdit)
        QOV_CHAIN_MSG_MAP(Base)
    QOV_END_MSG_MAP()

    LRESULT OnCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    LRESULT OnAddBlank(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    // Posted at the end of every label edit: what must wait until the tree view is done with it.
    LRESULT OnAfterEdit(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    LRESULT OnScrollMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    LRESULT OnKeyDown(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    LRESULT OnSetCursor(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    LRESULT OnLButtonDown(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    LRESULT OnDblClk(int idCtrl, LPNMHDR pnmh, BOOL& bHandled);
    LRESULT OnItemExpanding(int idCtrl, LPNMHDR pnmh, BOOL& bHandled);
    LRESULT OnItemExpanded(int idCtrl, LPNMHDR pnmh, BOOL& bHandled);
    LRESULT OnBeginLabelEdit(int idCtrl, LPNMHDR pnmh, BOOL& bHandled);
    LRESULT OnEndLabelEdit(int idCtrl, LPNMHDR pnmh, BOOL& bHandled);

protected:
    CMorvekDatabase* m_pDatabase = nullptr;
    BOOL m_bModified = FALSE;
    COLORREF m_clrBackground = 0xC5FECB;
    HCURSOR m_hArrow = nullptr;
    HCURSOR m_hHand = nullptr;
    CQovFont m_fontStrike;
    CQovFont m_fontBoldStrike;
    std::map<HTREEITEM, RECT> m_linkRects;
    CQovTodoTreeOwner* m_pOwner = nullptr;
    std::map<UINT, ComPtr<IQovDocument>> m_moveTargets;

private:
    static const UINT s_afterEdit;
    // A text refused for a duplicate, given back to its row's edit.
    struct RefusedText {
        HTREEITEM item = nullptr;
        HTREEITEM other = nullptr;  // the task of the level that has it
        std::wstring text;
    };
    RefusedText m_refused;
    // Blank rows below the top level left without a text: they go once no edit holds them.
    std::vector<HTREEITEM> m_unusedBlanks;
    // Where the selection goes back to when the blank row opened from it goes unused.
    HTREEITEM m_hReturnTo = nullptr;
    // Drop-highlighted while the refused text is edited again.
    HTREEITEM m_hMarked = nullptr;
    // The item whose edit the tree opened again for a refused text.
    HTREEITEM m_hCorrecting = nullptr;
    // The item of the open edit.
    HTREEITEM m_hEditing = nullptr;
    // Where the kept edit stood from its row's label before a refill.
    POINT m_editFromRow{};
    // The blank row with the edit and the tasks it stands under, the top level's first; empty when
    // the records do not hold those tasks.
    std::vector<HTREEITEM> OpenRowPath(const QovTodoItemArray& records);
    // The children of parent built again from records around the one kept item of path[depth], and
    // so on down the path.
    BOOL RefillAround(HTREEITEM parent, const QovTodoItemArray& records, const std::vector<HTREEITEM>& path,
                      size_t depth);
    // The text the open edit was opened with: an edit that ends with it changed nothing.
    std::wstring m_editOpenedWith;
    void ForgetItem(HTREEITEM item);
    void ForgetUnused(HTREEITEM item);
    // The blank row of parent's level, selected and edited.
    void OpenBlankRow(HTREEITEM parent, HTREEITEM returnTo);
    // A task just typed into a blank row, given a place after the task before it that a reload keeps:
    // an order key above that task's, and the level sorted when its priority puts it higher (TRUE).
    BOOL PlaceTypedTask(HTREEITEM item);
    // Another task of the item's level with the text (ignoring case), or NULL.
    HTREEITEM SiblingWithText(HTREEITEM item, const std::wstring& text) const;

    HTREEITEM FirstChildOf(HTREEITEM parent) const;
    // The last child of parent that is no blank row, or TVI_FIRST when there is none.
    HTREEITEM LastTaskChild(HTREEITEM parent) const;
    HTREEITEM InsertUnsorted(HTREEITEM parent, const QOVTODOITEMDATA& record);
    // Inserted last under parent, which is expanded; not sorted.
    HTREEITEM InsertLast(HTREEITEM parent, const QOVTODOITEMDATA& record);
    // The record with its sub-tasks after the item after (TVI_LAST: last); NULL when it fails.
    HTREEITEM InsertRecordTree(HTREEITEM parent, HTREEITEM after, const QOVTODOITEMDATA& record, BOOL topLevel);
    BOOL AllDescendantsHave(HTREEITEM item, int value) const;
    void Notify(QovTodoTreeEvent event, HTREEITEM item);
    // A change made here: modified, and the owner told where.
    void Changed(QovTodoTreeEvent event, HTREEITEM item);
    // The index of the item and of each of its parents among their sibling tasks, top level first;
    // FALSE for a blank row or an item below one.
    BOOL GetTaskPath(HTREEITEM item, std::vector<size_t>& path) const;
    // The records of the children of parent (NULL: the top level); null when records hold no such place.
    QovTodoItemArray* ChildRecords(HTREEITEM parent, QovTodoItemArray& records) const;
    // The children of parent as records again: those whose fields are unchanged keep their sub-tasks,
    // the others are read from their items.
    BOOL ApplyLevel(HTREEITEM parent, QovTodoItemArray& records);
    // Completion changes go down to sub-tasks and up to parents without a notice each.
    BOOL m_bQuiet = FALSE;
    void SetDescendantsCompletion(HTREEITEM item, int value);
    void SwapOrderKeys(HTREEITEM a, HTREEITEM b);
    // The item's edit, or NULL.
    HWND SelectAndEdit(HTREEITEM item);
    HTREEITEM LinkIconAt(POINT pt) const;
    void CopyItemToDay(HTREEITEM item, BOOL chooseDay);
    void OnMoveToList(UINT id);
};

// The command of a priority (-1 to 3) and back; 0 / -2 outside.
UINT QovPriorityCommand(int priority);
int QovCommandPriority(UINT command);
