// The desktop window of one todo list: a small window of the framework whose body is the task tree
// and whose content is one list of /My Tasks/Inbox/. It keeps the list (the tasks, their document
// and what is not stored yet), tells it what the user did in the tree, stores it (each save one
// commit of the knowledge base), follows changes made elsewhere and asks its host for other lists.
#pragma once

#include <windows.h>

#include <string>

#include "app/MorvekTodoList.h"
#include "app/QovTodoListHost.h"
#include "app/QovTodoSettings.h"
#include "app/QovTodoTreeCtrl.h"
#include "kbclient/MorvekDatabase.h"
#include "kbclient/MorvekMailbox.h"
#include "resources/QovTasksResource.h"
#include "ui/MorvekSmallDlgBase.h"
#include "ui/QovIconButton.h"

constexpr UINT_PTR QOV_TODO_SAVE_TIMER = 101;
constexpr UINT QOV_TODO_SAVE_PERIOD_MS = 10000;
// A save that waits for the end of a task's edit looks this often whether it has ended.
constexpr UINT_PTR QOV_TODO_EDIT_TIMER = 102;
constexpr UINT QOV_TODO_EDIT_POLL_MS = 200;

class CTodoDlg : public CMorvekSmallDlgBase<CTodoDlg>,
                 public CMorvekObjectMessageHandler<CTodoDlg>,
                 public CQovTodoTreeOwner,
                 public IMorvekTodoListView {
public:
    using Base = CMorvekSmallDlgBase<CTodoDlg>;

    CTodoDlg(CMorvekDatabase* database, const std::wstring& title);
    ~CTodoDlg() override;

    // Overrides of the small-window base, in the base's order.
    std::wstring GetWindowTitle() override;
    RECT* GetCaptionRect(RECT* rc) override;
    void SetBackgroundColor(COLORREF color) override;
    void CreateControls() override;
    void RecalcLayout() override;
    void UpdateZOrderIcon() override;
    void HideWindow() override;
    BOOL SavePlacement() override;
    BOOL RestorePlacement() override;
    BOOL HasUnsavedChanges() override;
    BOOL Save() override;
    void UpdatePopupMenu(HMENU menu) override;
    // What the options page stored.
    BOOL ShowTaskbarButton() override { return QovGetShowTaskbarButtons(); }

    // The window made at the place it keeps: the document's stored place, else the one place a new
    // window gets. Not shown; OpenDocument or NewTodoList follows.
    HWND CreateInPlace(IQovDocument* document);
    // Keeps the document (may be empty) and loads it.
    virtual BOOL OpenDocument(IQovDocument* document);
    // A list without a document: only the blank row, nothing to store until a task is typed; the
    // row is open for typing once the window is first active.
    virtual void NewTodoList();
    virtual BOOL LoadDocument();
    // Saves, then loads again; nothing is loaded when the save failed. The new-task row's edit stays
    // open with what was typed into it.
    virtual BOOL Reload();
    virtual BOOL SaveTodoItems();
    virtual BOOL CreateDocument();
    virtual BOOL LoadTodoItems();
    virtual BOOL SaveLook();
    virtual BOOL LoadLook();
    // A document changed elsewhere (an object message).
    virtual BOOL OnDocumentModified(const std::wstring& guid);

    // What the task tree tells and asks its window.
    void OnTreeChanged(const CQovTodoTreeChange& change) override;
    ComPtr<IQovDocument> GetOwnerDocument() override { return m_list.GetDocument(); }
    BOOL GetTodoLists(const std::wstring& location, std::vector<ComPtr<IQovDocument>>& documents) override;
    BOOL MoveTaskToList(const QOVTODOITEMDATA& record, IQovDocument* target) override;
    BOOL CopyTaskToDay(const QOVTODOITEMDATA& record, const CQovDateTime& date) override;
    void OpenDocumentWindow(IQovDocument* document) override;

    // What the list asks of the window when the program changes it.
    void TakeOpenEdits() override;
    void ShowListChange(BOOL tasks, MorvekTodoSave saved) override;

    // The program around the window; none in a window of its own.
    void SetHost(IQovTodoListHost* host) { m_pHost = host; }
    const CMorvekTodoList& List() const { return m_list; }
    // The list, once it has taken the edits of the tree it could not follow one by one.
    CMorvekTodoList& ListWithTreeEdits();

    ComPtr<IQovDocument> GetDocument() const { return m_list.GetDocument(); }
    BOOL IsEditingLabel() const { return m_tree.IsEditingLabel(); }
    // Whether the user edits a task's own text. The edit of the new-task row, open after every Enter,
    // is not, nor the edit the tree opened again by itself with a refused text (the user may have
    // left it): both can be closed and opened again around a reload with what they hold, the caret
    // and selection where they stood.
    BOOL IsEditingTaskText() const;
    // Whether the window waits for the end of the edit of a task's text to catch up with its list.
    BOOL WaitsForEdit() const { return m_bWaitsForEdit; }
    // The list changed elsewhere while a task's text is edited: once the edit ends, the window stores
    // what it holds and shows the stored version.
    void WaitForEdit();
    // A reload would neither cut off the user's typing nor drop what is not stored yet.
    BOOL CanReload() { return !IsEditingTaskText() && !HasUnsavedChanges(); }
    // Whether the window holds what is not stored: unsaved changes, or an open edit whose text is
    // not taken yet.
    BOOL HasUnsavedChangesOrEdit() { return HasUnsavedChanges() || IsEditingLabel(); }
    // Stores what the window holds at the end of the program: the open edit's text becomes its task's
    // text first. FALSE, with why when asked, when anything is left unstored (a refused text too).
    BOOL SaveBeforeEnd(std::wstring* why = nullptr);
    // Its list was deleted elsewhere: what the window holds unsaved, an open edit's typed text
    // included, goes to a list of its own, and a window with nothing unsaved closes.
    void OnListDeleted();
    // Ctrl+Alt+Left, Right, Down dock left, right or not at all.
    BOOL PreTranslateDockKeys(MSG* msg);
    // Whether the last load failed: the list is not written until a load succeeds.
    BOOL LoadFailed() const { return m_list.LoadFailed(); }
    // Why what the window holds could not be stored; empty when nothing waits for a save.
    std::wstring SaveFailure() const;
    // The text that says so in the window; hidden otherwise.
    HWND NoticeWindow() const { return m_notice; }
    // What of its words the notice's band shows, and its tool tip that holds them whole when cut.
    std::wstring NoticeShownText() const;
    HWND NoticeTip() const { return m_noticeTip.m_hWnd; }
    CQovTodoTreeCtrl& Tree() { return m_tree; }
    // Whether the list holds every change of the tree without reading the tree again at the save.
    BOOL ListFollowsTree() const { return !m_bTreeAhead; }

    QOV_BEGIN_MSG_MAP(CTodoDlg)
        QOV_MESSAGE_HANDLER(WM_CREATE, OnCreate)
        QOV_MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        QOV_MESSAGE_HANDLER(WM_ACTIVATE, OnActivate)
        QOV_MESSAGE_HANDLER(WM_TIMER, OnTimer)
        QOV_MESSAGE_HANDLER(WM_CTLCOLORSTATIC, OnCtlColorStatic)
        QOV_MESSAGE_HANDLER(WM_DRAWITEM, OnDrawItem)
        QOV_COMMAND_HANDLER(IDC_TODO_NEW_LIST, 0, OnNewListButton)
        QOV_COMMAND_ID_HANDLER(ID_TODO_CHANGE_TITLE, OnChangeTitle)
        QOV_COMMAND_ID_HANDLER(ID_TODO_SET_DEFAULT, OnSetDefault)
        QOV_COMMAND_ID_HANDLER(QOV_ID_SMALLDLG_AUTO_HIDE, OnAutoHideCommand)
        QOV_CHAIN_MSG_MAP(Base)
        if (ProcessObjectMessage(uMsg, lParam, lResult)) return TRUE;
        QOV_REFLECT_NOTIFICATIONS()
    QOV_END_MSG_MAP()

    LRESULT OnCreate(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnActivate(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnTimer(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnCtlColorStatic(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDrawItem(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnNewListButton(WORD, WORD, HWND, BOOL&);
    LRESULT OnChangeTitle(WORD, WORD, HWND, BOOL&);
    LRESULT OnSetDefault(WORD, WORD, HWND, BOOL&);
    LRESULT OnAutoHideCommand(WORD, WORD, HWND, BOOL&);

protected:
    // The calendar event a task links to as its only link, or empty.
    ComPtr<IQovCalendarEvent> GetLinkedEvent(const QOVTODOITEMDATA* record);
    // A task marked done completes the calendar event it links to alone.
    void OnTaskCompleted(const QOVTODOITEMDATA* record);
    // The look's parameter written into a document.
    BOOL WriteLook(IQovDocument* document);
    // What the tree changed since the list last heard of it.
    void TakeTreeEdits();
    // One change of the tree, made in the list too; the list takes the whole tree at the next save
    // when it cannot follow.
    void FollowTree(const CQovTodoTreeChange& change);
    // The tree filled once with what the list holds.
    void ShowRecords();
    // What a save did, shown: a list read again, the user told of a conflict copy.
    BOOL ShowSaveResult(MorvekTodoSave result, BOOL lookWritten);
    // The edit of a new-task row, or a refused text given back to be corrected, closed for a moment
    // and opened again with what it held.
    struct COpenEdit {
        BOOL open = FALSE;
        BOOL focused = FALSE;
        std::wstring text;
        // The selection (the caret where both are one): the user goes on where the edit stood.
        DWORD selStart = 0;
        DWORD selEnd = 0;
        BOOL topLevel = TRUE;
        LONGLONG parentKey = 0;  // the order key of the task the row stood under
        LONGLONG taskKey = 0;    // the order key of the task whose refused text it holds; 0: a new-task row
    };
    COpenEdit SetOpenEditAside();
    void ReopenOpenEdit(const COpenEdit& edit);
    void CatchUpAfterEdit();
    void UpdateNotice();
    bool NoticeShown() const;
    // The least height the tree keeps below the notice: one row.
    int TreeRowHeight();
    BOOL WritePending(IQovDocument* document);
    BOOL ClearOtherDefaults();
    void KeepPending();
    void TellUser(const std::wstring& text);
    void TellNotDone(const std::wstring& text);
    // A reason to put in a sentence: without its full stop, never empty.
    static std::wstring Reason(std::wstring why);
    void ListsChanged();

    CMorvekDatabase* m_pDatabase;
    IQovTodoListHost* m_pHost = nullptr;
    CQovVistaIconButton m_btnNewList;
    CQovTodoTreeCtrl m_tree;
    CMorvekTodoList m_list;
    // The notice's band and its tool tip, made when first needed.
    BOOL MakeNotice();
    void SetNoticeTip(const std::wstring& text);
    HWND m_notice = nullptr;
    CQovToolTipCtrl m_noticeTip;
    HBRUSH m_hNoticeBrush = nullptr;
    // The tree is being filled from the list: not an edit.
    BOOL m_bFilling = FALSE;
    // The tree holds edits the list could not follow: it takes the whole tree before a save.
    BOOL m_bTreeAhead = FALSE;
    // A title and the default mark the user gave that the base did not take yet: shown, and stored
    // by the window's next save.
    std::wstring m_pendingTitle;
    BOOL m_bPendingDefault = FALSE;
    // The list had no stored place: the one it got is stored.
    BOOL m_bStorePlace = FALSE;
    // Made by CreateInPlace: the first placement finds the window where it belongs already.
    BOOL m_bCreatedInPlace = FALSE;
    // The window waits for the end of the edit of a task's text to store and read its list.
    BOOL m_bWaitsForEdit = FALSE;
    // A new list not activated yet: its first activation opens the row for its first task.
    BOOL m_bOpenNewRow = FALSE;
    // The user's last delete or move took the list's last task: a conflict copy goes when closed so.
    BOOL m_bEmptiedByUser = FALSE;

    RECT FirstPlace(IQovDocument* document);
};
