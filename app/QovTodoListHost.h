// What a todo window needs of the program around it: the lists there are, the window showing a
// list, note windows for linked documents, and the user told in a bubble. The main window is one;
// a todo window without one (as in tests) does without.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "contracts/MorvekCoreInterfaces.h"
#include "winlayer/com.h"

class CTodoDlg;

class IQovTodoListHost {
public:
    virtual ~IQovTodoListHost() = default;
    // The todo list documents of a location, in the engine's order.
    virtual BOOL GetTodoLists(const std::wstring& location, std::vector<ComPtr<IQovDocument>>& documents) = 0;
    // The window that holds the list (its window may be hidden or destroyed), or null.
    virtual CTodoDlg* FindTodoWindow(IQovDocument* document) = 0;
    // Shows a list in its window, making one when there is none.
    virtual void ShowTodoList(IQovDocument* document) = 0;
    // The set of lists shown changed, or a list got its document.
    virtual void TodoListsChanged() = 0;
    // The user asked for a new list.
    virtual void NewTodoList() = 0;
    // A linked document that is no calendar event, in a note window.
    virtual void OpenDocumentWindow(IQovDocument* document) = 0;
    // Tells the user something they must know, in a bubble.
    virtual void TellUser(const std::wstring& text) = 0;
};
