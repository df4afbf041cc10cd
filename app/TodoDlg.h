// The desktop window of one todo list: a small window of the framework whose body is the task tree
// and whose content is one document of /My Tasks/Inbox/. It loads the document, stores the tasks
// back (each save one commit of the knowledge base), follows changes made elsewhere and asks the
// main window for a new list.
#pragma once

#include <windows.h>

#include <string>

#include "app/QovTodoSettings.h"
#include "app/QovTodoTreeCtrl.h"
#include "kbclient/MorvekDatabase.h"
#include "kbclient/MorvekMailbox.h"
#include "resources/QovTasksResource.h"
#include "ui/MorvekSmallDlgBase.h"
#include "ui/QovIconButton.h"

constexpr UINT_PTR QOV_TODO_SAVE_TIMER = 101;
constexpr UINT QOV_TODO_SAVE_PERIOD_MS = 10000;

class CTodoDlg : public CMorvekSmallDlgBase<CTodoDlg>,
                 public CMorvekObjectMessageHandler<CTodoDlg>,
                 public CQovTodoTreeOwner {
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

    // Keeps the document (may be empty) and loads it.
    virtual BOOL OpenDocument(IQovDocument* document);
    // A list without a document: only the blank row, nothing to store until a task is typed.
    virtual void NewTodoList();
    virtual BOOL LoadDocument();
    // Saves, then loads again; nothing is loaded when the save failed.
    virtual BOOL Reload();
    virtual BOOL SaveTodoItems();
    virtual BOOL CreateDocument();
    virtual BOOL LoadTodoItems();
    virtual BOOL SaveLook();
    virtual BOOL LoadLook();
    // A document changed elsewhere (an object message).
    virtual BOOL OnDocumentModified(const std::wstring& guid);

    // What the task tree asks of its window.
    ComPtr<IQovDocument> GetOwnerDocument() override { return m_document; }
    BOOL SaveOwner() override { return Save(); }

    ComPtr<IQovDocument> GetDocument() const { return m_document; }
    BOOL IsEditingLabel() const { return m_tree.IsEditingLabel(); }
    // A reload would neither cut off the user's typing nor drop what is not stored yet.
    BOOL CanReload() { return !IsEditingLabel() && !HasUnsavedChanges(); }
    // Ctrl+Alt+Left, Right, Down dock left, right or not at all.
    BOOL PreTranslateDockKeys(MSG* msg);
    // Whether the last load failed: saving is refused until a load succeeds.
    BOOL LoadFailed() const { return m_bLoadFailed; }
    CQovTodoTreeCtrl& Tree() { return m_tree; }

    QOV_BEGIN_MSG_MAP(CTodoDlg)
        QOV_MESSAGE_HANDLER(WM_CREATE, OnCreate)
        QOV_MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        QOV_MESSAGE_HANDLER(WM_TIMER, OnTimer)
        QOV_REGISTERED_MESSAGE_HANDLER(::QovNotifyParentCommand, OnNotifyParentCommand)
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
    LRESULT OnTimer(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnNotifyParentCommand(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnNewListButton(WORD, WORD, HWND, BOOL&);
    LRESULT OnChangeTitle(WORD, WORD, HWND, BOOL&);
    LRESULT OnSetDefault(WORD, WORD, HWND, BOOL&);
    LRESULT OnAutoHideCommand(WORD, WORD, HWND, BOOL&);

protected:
    // The calendar event a task links to as its only link, or empty.
    ComPtr<IQovCalendarEvent> GetLinkedEvent(const QOVTODOITEMDATA* record);

    CMorvekDatabase* m_pDatabase;
    CQovVistaIconButton m_btnNewList;
    CQovTodoTreeCtrl m_tree;
    std::wstring m_strTitle;
    ComPtr<IQovDocument> m_document;
    BOOL m_bLoadFailed = FALSE;
};
