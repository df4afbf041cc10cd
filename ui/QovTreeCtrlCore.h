// The root of the owner-drawn tree family: the move tests the final tree may narrow, and the
// interface through which a moved item's data is copied.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include "winlayer/controls.h"

// T is the final tree class; it derives (through CQovTreeCtrlImpl) from CQovTreeViewCtrl.
template <class T>
class CQovTreeCtrlCore {
public:
    virtual BOOL CanOutdentItem(HTREEITEM item) { return item && TreeWnd().GetParentItem(item) != nullptr; }
    virtual BOOL CanIndentItem(HTREEITEM item) { return item && TreeWnd().GetPrevSiblingItem(item) != nullptr; }

protected:
    CQovTreeViewCtrl& TreeWnd() { return *static_cast<T*>(this); }
    const CQovTreeViewCtrl& TreeWnd() const { return *static_cast<const T*>(this); }
};

// Implemented by a final tree whose item data must not be shared between an item and its copy: the
// source is deleted after the copy, and its data with it.
template <class T>
class CQovTreeCtrlCoreCopyItemEvents {
public:
    virtual LPARAM CopyItemData(HTREEITEM source) = 0;
};
