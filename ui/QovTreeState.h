// Keeping a tree's expanded items, selection and scroll position while its items are deleted and
// inserted again (a reload). Items are matched by the text key the final tree gives, not by handle.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <map>
#include <memory>
#include <string>

#include "ui/QovTreeCtrlCore.h"
#include "ui/QovWindowHelpers.h"

// The next item after item in the order the state is saved and restored in: first child (expanded
// or not), else next sibling, else the next sibling of the nearest ancestor that has one; NULL at
// the end. NULL starts at the first root item.
HTREEITEM QovTreeNextItemInOrder(HWND tree, HTREEITEM item);
// Scrolls the content (not only the thumb) to saved scroll positions: vertical is the index of the
// top item among the visible items, horizontal a pixel offset.
void QovTreeScrollTo(HWND tree, int horizontal, int vertical);

// A store of tree state.
template <class T>
class CQovTreeCtrlStateBase {
public:
    virtual void SetScrollPos(int horizontal, int vertical) = 0;
    virtual void SetItemState(T& tree, HTREEITEM item, BOOL expanded, BOOL selected) = 0;
    virtual void GetScrollPos(int& horizontal, int& vertical) = 0;
    virtual void GetItemState(T& tree, HTREEITEM item, BOOL& expanded, BOOL& selected) = 0;
    virtual BOOL HasData() = 0;
    // The key of the item at the top of the view: a refill that adds items above it keeps it there.
    virtual void SetTopKey(const std::wstring&) {}
    virtual std::wstring GetTopKey() { return std::wstring(); }
    virtual ~CQovTreeCtrlStateBase() = default;
};

template <class T>
class CQovTreeCtrlState_Memory : public CQovTreeCtrlStateBase<T> {
public:
    void SetScrollPos(int horizontal, int vertical) override {
        m_nHorzPos = horizontal;
        m_nVertPos = vertical;
    }
    void SetItemState(T& tree, HTREEITEM item, BOOL expanded, BOOL selected) override {
        std::wstring key = tree.GetItemKey(item);
        m_expanded[key] = expanded ? 1 : 0;
        if (selected) m_selectedKey = key;
    }
    void GetScrollPos(int& horizontal, int& vertical) override {
        horizontal = m_nHorzPos;
        vertical = m_nVertPos;
    }
    void GetItemState(T& tree, HTREEITEM item, BOOL& expanded, BOOL& selected) override {
        std::wstring key = tree.GetItemKey(item);
        selected = key == m_selectedKey;
        auto it = m_expanded.find(key);
        expanded = it != m_expanded.end() ? it->second : 0;
    }
    BOOL HasData() override { return !m_expanded.empty(); }
    void SetTopKey(const std::wstring& key) override { m_topKey = key; }
    std::wstring GetTopKey() override { return m_topKey; }

private:
    std::map<std::wstring, int> m_expanded;
    std::wstring m_topKey;
    int m_nHorzPos = 0;
    int m_nVertPos = 0;
    std::wstring m_selectedKey;
};

template <class T>
class CQovTreeCtrlWithState : public CQovTreeCtrlCore<T> {
public:
    virtual std::wstring GetItemKey(HTREEITEM item) { return std::wstring(); }

    virtual void SaveState(CQovTreeCtrlStateBase<T>& store) {
        T& tree = *static_cast<T*>(this);
        CQovTreeViewCtrl& tv = this->TreeWnd();
        HWND hWnd = tv.m_hWnd;
        HTREEITEM selected = tv.GetNextItem(nullptr, TVGN_CARET);
        for (HTREEITEM item = QovTreeNextItemInOrder(hWnd, nullptr); item; item = QovTreeNextItemInOrder(hWnd, item)) {
            bool hasChildren = tv.GetChildItem(item) != nullptr;
            if (!hasChildren && item != selected) continue;
            BOOL expanded = (tv.GetItemState(item, TVIS_EXPANDED) & TVIS_EXPANDED) != 0;
            store.SetItemState(tree, item, expanded, item == selected);
        }
        store.SetScrollPos(::GetScrollPos(hWnd, SB_HORZ), ::GetScrollPos(hWnd, SB_VERT));
        store.SetTopKey(TopItemKey());
    }
    // The key of the item at the top of the view; empty for an empty tree.
    std::wstring TopItemKey() {
        HTREEITEM top = this->TreeWnd().GetNextItem(nullptr, TVGN_FIRSTVISIBLE);
        return top ? static_cast<T*>(this)->GetItemKey(top) : std::wstring();
    }
    // Puts the item of the key at the top of the view, or, where it is gone, the item at the index
    // vertical; horizontal is a pixel offset.
    void ScrollKeyToTop(const std::wstring& key, int horizontal, int vertical) {
        T& tree = *static_cast<T*>(this);
        HWND hWnd = this->TreeWnd().m_hWnd;
        QovTreeScrollTo(hWnd, horizontal, vertical);
        if (key.empty()) return;
        for (HTREEITEM item = QovTreeNextItemInOrder(hWnd, nullptr); item; item = QovTreeNextItemInOrder(hWnd, item))
            if (tree.GetItemKey(item) == key) {
                this->TreeWnd().Select(item, TVGN_FIRSTVISIBLE);
                return;
            }
    }

    virtual BOOL RestoreState(CQovTreeCtrlStateBase<T>& store) {
        // For a tree class of a local namespace with no store in sight, GCC devirtualizes this call
        // to nothing and then warns about it.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif
        if (!store.HasData()) return FALSE;
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
        T& tree = *static_cast<T*>(this);
        CQovTreeViewCtrl& tv = this->TreeWnd();
        HWND hWnd = tv.m_hWnd;
        for (HTREEITEM item = QovTreeNextItemInOrder(hWnd, nullptr); item; item = QovTreeNextItemInOrder(hWnd, item)) {
            BOOL expanded = FALSE, selected = FALSE;
            store.GetItemState(tree, item, expanded, selected);
            if (tv.GetChildItem(item)) tv.Expand(item, expanded ? TVE_EXPAND : TVE_COLLAPSE);
            if (selected) tv.Select(item, TVGN_CARET);
        }
        int horizontal = 0, vertical = 0;
        store.GetScrollPos(horizontal, vertical);
        // Setting the scroll bar alone would move the thumb and leave the items where they are.
        ScrollKeyToTop(store.GetTopKey(), horizontal, vertical);
        return TRUE;
    }
};

// While it lives the tree does not redraw; it saves the tree's state on construction and restores
// it on destruction. The caller deletes and re-inserts the items meanwhile.
template <class T>
class CQovTreeCtrlStateKeeper {
public:
    explicit CQovTreeCtrlStateKeeper(T& tree)
        : m_tree(tree), m_store(std::make_unique<CQovTreeCtrlState_Memory<T>>()), m_lock(tree.m_hWnd) {
        m_tree.SaveState(*m_store);
    }
    CQovTreeCtrlStateKeeper(const CQovTreeCtrlStateKeeper&) = delete;
    CQovTreeCtrlStateKeeper& operator=(const CQovTreeCtrlStateKeeper&) = delete;
    ~CQovTreeCtrlStateKeeper() {
        m_tree.RestoreState(*m_store);
        m_lock.Unlock();
    }

private:
    T& m_tree;
    std::unique_ptr<CQovTreeCtrlState_Memory<T>> m_store;
    CQovRedrawLock m_lock;
};
