// A test tree on a real window: a pop-up parent that reflects the tree's notifications, and a
// final tree class that records what the framework calls.
#pragma once

#include "ui/QovTreeCtrl.h"

#include <gtest/gtest.h>

#include <map>
#include <new>
#include <string>
#include <vector>

namespace treetest {

class CParentWnd : public CQovWindowImpl<CParentWnd, CQovWindow, CQovWinTraits<WS_POPUP | WS_CLIPCHILDREN, 0>> {
public:
    QOV_BEGIN_MSG_MAP(CParentWnd)
        QOV_REFLECT_NOTIFICATIONS()
    QOV_END_MSG_MAP()
};

class CTestTree : public CQovTreeCtrlImpl<CTestTree>, public CQovTreeCtrlCoreCopyItemEvents<CTestTree> {
public:
    // Item data are indexes into names: a copy gets a fresh index with the same name.
    std::vector<std::wstring> data;
    std::vector<std::pair<HTREEITEM, LPARAM>> deleted;
    std::vector<UINT> commands;
    std::vector<HTREEITEM> selectedDuringCommand;
    HMENU (*menuFactory)() = nullptr;
    std::wstring infoTip;
    std::wstring secondText;
    // What the last paints drew.
    std::vector<HTREEITEM> drawnItems;
    std::map<HTREEITEM, BOOL> highlighted;
    std::vector<RECT> textRects, secondRects;

    // The copy of data that runs out of memory: 1 for the next one, 0 for none.
    int failingCopy = 0;

    LPARAM CopyItemData(HTREEITEM source) override {
        if (failingCopy && --failingCopy == 0) throw std::bad_alloc();
        LPARAM old = GetItemData(source);
        data.push_back(old >= 0 && old < static_cast<LPARAM>(data.size()) ? data[old] : L"?");
        return static_cast<LPARAM>(data.size() - 1);
    }
    std::wstring GetItemKey(HTREEITEM item) override { return GetItemText(item); }
    void OnDeleteItem(HTREEITEM item, LPARAM lParam) override { deleted.emplace_back(item, lParam); }
    int CompareItems(LPARAM a, LPARAM b) override { return data[a].compare(data[b]); }
    HMENU LoadContextMenu(HTREEITEM item) override { return menuFactory ? menuFactory() : nullptr; }
    std::wstring GetItemInfoTip(HTREEITEM item) override { return infoTip; }
    // 0: the framework's own row height.
    int itemHeight = 0;
    int GetItemHeight() override { return itemHeight ? itemHeight : CQovTreeCtrlImpl<CTestTree>::GetItemHeight(); }

    std::wstring GetItemSecondText(HTREEITEM item) override { return secondText; }
    void DrawItemBackground(HDC dc, HTREEITEM item, RECT* row, BOOL highlight, BOOL hot) override {
        highlighted[item] = highlight;
    }
    void DrawItemText(HDC dc, HTREEITEM item, RECT* rc, const std::wstring& text, BOOL hot) override {
        drawnItems.push_back(item);
        textRects.push_back(*rc);
        CQovTreeCtrlImpl<CTestTree>::DrawItemText(dc, item, rc, text, hot);
    }
    void DrawItemSecondText(HDC dc, HTREEITEM item, RECT* rc, const std::wstring& text, BOOL hot) override {
        secondRects.push_back(*rc);
        CQovTreeCtrlImpl<CTestTree>::DrawItemSecondText(dc, item, rc, text, hot);
    }
    void ClearPaintRecord() {
        drawnItems.clear();
        highlighted.clear();
        textRects.clear();
        secondRects.clear();
    }

    LRESULT OnCommand(UINT, WPARAM wParam, LPARAM, BOOL&) {
        commands.push_back(LOWORD(wParam));
        GetSelectedItems(selectedDuringCommand);
        return 0;
    }

    QOV_BEGIN_MSG_MAP(CTestTree)
        QOV_MESSAGE_HANDLER(WM_COMMAND, OnCommand)
        QOV_CHAIN_MSG_MAP(CQovTreeCtrlImpl<CTestTree>)
    QOV_END_MSG_MAP()

    // A child with its name as data.
    HTREEITEM Add(const std::wstring& text, HTREEITEM parent = TVI_ROOT) {
        data.push_back(text);
        return InsertItemWithData(parent, text, static_cast<LPARAM>(data.size() - 1));
    }
    std::wstring NameOf(HTREEITEM item) { return data[GetItemData(item)]; }
};

// "a(b c(d)) e": the children of each item in order, for comparing shapes.
inline std::wstring Shape(CTestTree& tree, HTREEITEM parent = TVI_ROOT) {
    std::wstring out;
    HTREEITEM child = parent == TVI_ROOT ? tree.GetRootItem() : tree.GetChildItem(parent);
    for (; child; child = tree.GetNextSiblingItem(child)) {
        if (!out.empty()) out += L" ";
        out += tree.GetItemText(child);
        if (tree.GetChildItem(child)) out += L"(" + Shape(tree, child) + L")";
    }
    return out;
}

// The nth item (from 0) with the text, in item order.
inline HTREEITEM Find(CTestTree& tree, const std::wstring& text, int nth = 0) {
    for (HTREEITEM item = QovTreeNextItemInOrder(tree, nullptr); item; item = QovTreeNextItemInOrder(tree, item))
        if (tree.GetItemText(item) == text && nth-- == 0) return item;
    return nullptr;
}

inline bool Expanded(CTestTree& tree, HTREEITEM item) {
    return (tree.GetItemState(item, TVIS_EXPANDED) & TVIS_EXPANDED) != 0;
}

constexpr DWORD kTreeStyle = WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_SHOWSELALWAYS;

struct TreeHost {
    CParentWnd parent;
    CTestTree tree;
    explicit TreeHost(DWORD style = kTreeStyle, int height = 200, int itemHeight = 0) {
        QovInitCommonControls();
        tree.itemHeight = itemHeight;
        parent.Create(nullptr, RECT{0, 0, 300, height + 20});
        tree.Create(parent, RECT{0, 0, 280, height}, nullptr, style, 0, 1);
        parent.ShowWindow(SW_SHOWNOACTIVATE);
    }
    ~TreeHost() {
        if (tree.IsWindow()) tree.DestroyWindow();
        if (parent.IsWindow()) parent.DestroyWindow();
    }
};

}  // namespace treetest
