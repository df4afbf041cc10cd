// Thin wrappers over common and standard controls: each is a CQovWindow with the control's
// messages as calls. GetWndClassName names the system class (for creation and superclassing).
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <string>

#include "winlayer/window.h"

// A SCROLLINFO with its size set, asking for everything by default.
struct CQovScrollInfo : SCROLLINFO {
    // Without cbSize the scroll functions refuse the structure. A narrower mask on setting leaves
    // the other values alone: SIF_POS moves the thumb and keeps range and page.
    explicit CQovScrollInfo(UINT mask = SIF_ALL) : SCROLLINFO{} {
        cbSize = sizeof(SCROLLINFO);
        fMask = mask;
    }
};

// Adds no state to CQovWindow: the items live in the control, and an HTREEITEM is dead once its
// item or an ancestor is deleted.
class CQovTreeViewCtrl : public CQovWindow {
public:
    using CQovWindow::CQovWindow;
    static LPCWSTR GetWndClassName() { return WC_TREEVIEWW; }

    HTREEITEM InsertItem(const TVINSERTSTRUCTW* tvis) {
        return reinterpret_cast<HTREEITEM>(SendMessage(TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(tvis)));
    }
    HTREEITEM InsertItem(LPCWSTR text, HTREEITEM parent = TVI_ROOT, HTREEITEM after = TVI_LAST, LPARAM data = 0);
    // Takes the item's whole subtree with it. The parent window gets TVN_DELETEITEM for each item,
    // the place to free what the item data points to.
    BOOL DeleteItem(HTREEITEM item) { return static_cast<BOOL>(SendMessage(TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(item))); }
    BOOL DeleteAllItems() { return DeleteItem(TVI_ROOT); }
    // The lookups down to GetDropHilightItem are this message with different codes; null means
    // there is no such item. Where the code alone decides, they pass a null item.
    HTREEITEM GetNextItem(HTREEITEM item, UINT code) const {
        return reinterpret_cast<HTREEITEM>(SendMessage(TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(item)));
    }
    HTREEITEM GetRootItem() const { return GetNextItem(nullptr, TVGN_ROOT); }
    HTREEITEM GetChildItem(HTREEITEM item) const { return GetNextItem(item, TVGN_CHILD); }
    HTREEITEM GetNextSiblingItem(HTREEITEM item) const { return GetNextItem(item, TVGN_NEXT); }
    HTREEITEM GetPrevSiblingItem(HTREEITEM item) const { return GetNextItem(item, TVGN_PREVIOUS); }
    HTREEITEM GetParentItem(HTREEITEM item) const { return GetNextItem(item, TVGN_PARENT); }
    HTREEITEM GetFirstVisibleItem() const { return GetNextItem(nullptr, TVGN_FIRSTVISIBLE); }
    // Visible here means not hidden under a collapsed parent; the item may still be scrolled out
    // of view. The starting item must be visible itself.
    HTREEITEM GetNextVisibleItem(HTREEITEM item) const { return GetNextItem(item, TVGN_NEXTVISIBLE); }
    HTREEITEM GetPrevVisibleItem(HTREEITEM item) const { return GetNextItem(item, TVGN_PREVIOUSVISIBLE); }
    HTREEITEM GetSelectedItem() const { return GetNextItem(nullptr, TVGN_CARET); }
    HTREEITEM GetDropHilightItem() const { return GetNextItem(nullptr, TVGN_DROPHILITE); }
    // Looks for a real child, so an item that only shows a button through cChildren, its children
    // not yet inserted, gives FALSE.
    BOOL ItemHasChildren(HTREEITEM item) const { return GetChildItem(item) != nullptr; }
    // A null item clears the selection or the drop highlight, depending on code. The two are
    // separate, so a drag has to end with SelectDropTarget(nullptr).
    BOOL Select(HTREEITEM item, UINT code) { return static_cast<BOOL>(SendMessage(TVM_SELECTITEM, code, reinterpret_cast<LPARAM>(item))); }
    BOOL SelectItem(HTREEITEM item) { return Select(item, TVGN_CARET); }
    BOOL SelectDropTarget(HTREEITEM item) { return Select(item, TVGN_DROPHILITE); }
    // TVN_ITEMEXPANDING comes with the first expansion only; adding TVE_COLLAPSERESET to
    // TVE_COLLAPSE removes the children and lets it come again.
    BOOL Expand(HTREEITEM item, UINT code = TVE_EXPAND) { return static_cast<BOOL>(SendMessage(TVM_EXPAND, code, reinterpret_cast<LPARAM>(item))); }
    // Opens collapsed parents and scrolls as needed. FALSE is no sure sign of failure: it also
    // comes when parents were opened or nothing had to scroll.
    BOOL EnsureVisible(HTREEITEM item) { return static_cast<BOOL>(SendMessage(TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(item))); }

    BOOL GetItem(TVITEMW* item) const { return static_cast<BOOL>(SendMessage(TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(item))); }
    BOOL SetItem(const TVITEMW* item) { return static_cast<BOOL>(SendMessage(TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(item))); }
    std::wstring GetItemText(HTREEITEM item) const;
    // At most maxUnits of the text, its beginning.
    std::wstring GetItemText(HTREEITEM item, size_t maxUnits) const;
    BOOL SetItemText(HTREEITEM item, LPCWSTR text);
    LPARAM GetItemData(HTREEITEM item) const;
    BOOL SetItemData(HTREEITEM item, LPARAM data);
    UINT GetItemState(HTREEITEM item, UINT mask) const {
        return static_cast<UINT>(SendMessage(TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item), mask));
    }
    BOOL SetItemState(HTREEITEM item, UINT state, UINT mask);
    BOOL GetItemImage(HTREEITEM item, int& image, int& selectedImage) const;
    BOOL SetItemImage(HTREEITEM item, int image, int selectedImage);
    // textOnly: the rectangle of the text, else the whole row.
    BOOL GetItemRect(HTREEITEM item, RECT* rc, BOOL textOnly) const;
    HTREEITEM HitTest(POINT pt, UINT* flags = nullptr) const;

    UINT GetCount() const { return static_cast<UINT>(SendMessage(TVM_GETCOUNT)); }
    // Counts the rows that fit fully in the window, not the items: a client height of 200 with
    // rows of 20 gives 10 even for 3 items.
    UINT GetVisibleCount() const { return static_cast<UINT>(SendMessage(TVM_GETVISIBLECOUNT)); }
    int GetItemHeight() const { return static_cast<int>(SendMessage(TVM_GETITEMHEIGHT)); }
    // Returns the former height; -1 restores the default. An odd height is rounded down without
    // TVS_NONEVENHEIGHT, so 21 becomes 20.
    int SetItemHeight(int cy) { return static_cast<int>(SendMessage(TVM_SETITEMHEIGHT, static_cast<WPARAM>(cy))); }
    UINT GetIndent() const { return static_cast<UINT>(SendMessage(TVM_GETINDENT)); }
    void SetIndent(UINT indent) { SendMessage(TVM_SETINDENT, indent); }
    HIMAGELIST GetImageList(int kind = TVSIL_NORMAL) const {
        return reinterpret_cast<HIMAGELIST>(SendMessage(TVM_GETIMAGELIST, static_cast<WPARAM>(kind)));
    }
    // Returns the list that was replaced. The control does not destroy it, so it stays with
    // whoever created it.
    HIMAGELIST SetImageList(HIMAGELIST list, int kind = TVSIL_NORMAL) {
        return reinterpret_cast<HIMAGELIST>(SendMessage(TVM_SETIMAGELIST, static_cast<WPARAM>(kind), reinterpret_cast<LPARAM>(list)));
    }
    COLORREF SetBkColor(COLORREF c) { return static_cast<COLORREF>(SendMessage(TVM_SETBKCOLOR, 0, static_cast<LPARAM>(c))); }
    COLORREF SetTextColor(COLORREF c) { return static_cast<COLORREF>(SendMessage(TVM_SETTEXTCOLOR, 0, static_cast<LPARAM>(c))); }
    HWND GetToolTips() const { return reinterpret_cast<HWND>(SendMessage(TVM_GETTOOLTIPS)); }
    HWND SetToolTips(HWND tip) { return reinterpret_cast<HWND>(SendMessage(TVM_SETTOOLTIPS, reinterpret_cast<WPARAM>(tip))); }
    BOOL SortChildren(HTREEITEM parent, BOOL recurse = FALSE) {
        return static_cast<BOOL>(SendMessage(TVM_SORTCHILDREN, recurse, reinterpret_cast<LPARAM>(parent)));
    }
    // The comparison gets the lParam of the two items, not their handles, so the items need data
    // that tells them apart. The parent is named in sort.
    BOOL SortChildrenCB(const TVSORTCB* sort, BOOL recurse = FALSE) {
        return static_cast<BOOL>(SendMessage(TVM_SORTCHILDRENCB, recurse, reinterpret_cast<LPARAM>(sort)));
    }
    // Needs TVS_EDITLABELS and the focus on the control. The edit window returned is gone when
    // editing ends, so its handle must not be kept.
    HWND EditLabel(HTREEITEM item) { return reinterpret_cast<HWND>(SendMessage(TVM_EDITLABELW, 0, reinterpret_cast<LPARAM>(item))); }
    HWND GetEditControl() const { return reinterpret_cast<HWND>(SendMessage(TVM_GETEDITCONTROL)); }
    BOOL EndEditLabelNow(BOOL cancel) { return static_cast<BOOL>(SendMessage(TVM_ENDEDITLABELNOW, cancel)); }
};

class CQovToolTipCtrl : public CQovWindow {
public:
    using CQovWindow::CQovWindow;
    static LPCWSTR GetWndClassName() { return TOOLTIPS_CLASSW; }

    // A pop-up tool tip owned by owner.
    HWND Create(HWND owner, DWORD style = TTS_ALWAYSTIP | TTS_NOPREFIX);
    // A tool for a whole child window (TTF_IDISHWND) or a rectangle of owner with id.
    BOOL AddTool(HWND owner, HWND tool, LPCWSTR text, UINT flags = TTF_SUBCLASS);
    BOOL AddTool(HWND owner, UINT_PTR id, const RECT& rc, LPCWSTR text, UINT flags = TTF_SUBCLASS);
    void DelTool(HWND owner, UINT_PTR id);
    void UpdateTipText(HWND owner, UINT_PTR id, LPCWSTR text);
    void Activate(BOOL on) { SendMessage(TTM_ACTIVATE, on); }
    int SetMaxTipWidth(int width) { return static_cast<int>(SendMessage(TTM_SETMAXTIPWIDTH, 0, width)); }
    // Only the low 16 bits of ms get through: 70000 would arrive as 4464.
    void SetDelayTime(DWORD kind, int ms) { SendMessage(TTM_SETDELAYTIME, kind, MAKELPARAM(ms, 0)); }
    // Needed only for tools added without TTF_SUBCLASS; with that flag, the default of AddTool,
    // the control watches the mouse messages itself.
    void RelayEvent(MSG* msg) { SendMessage(TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(msg)); }
    int GetToolCount() const { return static_cast<int>(SendMessage(TTM_GETTOOLCOUNT)); }
    void Pop() { SendMessage(TTM_POP); }

private:
    static TTTOOLINFOW MakeInfo(HWND owner, UINT_PTR id, UINT flags, LPCWSTR text);
};

class CQovEdit : public CQovWindow {
public:
    using CQovWindow::CQovWindow;
    static LPCWSTR GetWndClassName() { return WC_EDITW; }

    // Reads through two pointers, as the packed return value has 16 bits for each position and
    // 70000 would not fit. end is the position after the last selected character and equals start
    // when nothing is selected.
    void GetSel(int& start, int& end) const {
        DWORD s = 0, e = 0;
        SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
        start = static_cast<int>(s);
        end = static_cast<int>(e);
    }
    void SetSel(int start, int end) { SendMessage(EM_SETSEL, static_cast<WPARAM>(start), end); }
    // An end of -1 stands for the end of the text.
    void SetSelAll() { SetSel(0, -1); }
    void ReplaceSel(LPCWSTR text, BOOL canUndo = FALSE) { SendMessage(EM_REPLACESEL, canUndo, reinterpret_cast<LPARAM>(text)); }
    // Bounds what the user types, not text set by the program; 0 asks for the largest limit.
    void LimitText(int chars) { SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(chars)); }
    int GetLineCount() const { return static_cast<int>(SendMessage(EM_GETLINECOUNT)); }
    BOOL SetReadOnly(BOOL on = TRUE) { return static_cast<BOOL>(SendMessage(EM_SETREADONLY, on)); }
    BOOL GetModify() const { return static_cast<BOOL>(SendMessage(EM_GETMODIFY)); }
    void SetModify(BOOL on = TRUE) { SendMessage(EM_SETMODIFY, on); }
    BOOL Undo() { return static_cast<BOOL>(SendMessage(EM_UNDO)); }
    void SetMargins(int left, int right) { SendMessage(EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(left, right)); }
};

class CQovButton : public CQovWindow {
public:
    using CQovWindow::CQovWindow;
    static LPCWSTR GetWndClassName() { return WC_BUTTONW; }

    int GetCheck() const { return static_cast<int>(SendMessage(BM_GETCHECK)); }
    void SetCheck(int check) { SendMessage(BM_SETCHECK, static_cast<WPARAM>(check)); }
    UINT GetState() const { return static_cast<UINT>(SendMessage(BM_GETSTATE)); }
    void SetState(BOOL pushed) { SendMessage(BM_SETSTATE, pushed); }
    // Acts like a user's click, so the parent gets BN_CLICKED, which SetCheck does not cause.
    void Click() { SendMessage(BM_CLICK); }
    // The former image is returned and remains the caller's to destroy.
    HICON SetIcon(HICON icon) { return reinterpret_cast<HICON>(SendMessage(BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon))); }
    HBITMAP SetBitmap(HBITMAP bmp) { return reinterpret_cast<HBITMAP>(SendMessage(BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bmp))); }
};

class CQovStatic : public CQovWindow {
public:
    using CQovWindow::CQovWindow;
    static LPCWSTR GetWndClassName() { return WC_STATICW; }

    HICON SetIcon(HICON icon) { return reinterpret_cast<HICON>(SendMessage(STM_SETICON, reinterpret_cast<WPARAM>(icon))); }
    HICON GetIcon() const { return reinterpret_cast<HICON>(SendMessage(STM_GETICON)); }
    HBITMAP SetBitmap(HBITMAP bmp) { return reinterpret_cast<HBITMAP>(SendMessage(STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bmp))); }
};

class CQovScrollBar : public CQovWindow {
public:
    using CQovWindow::CQovWindow;
    static LPCWSTR GetWndClassName() { return WC_SCROLLBARW; }

    // SB_CTL addresses this window as a bar of its own, not a bar on a window's edge. si needs
    // cbSize and fMask set first, as CQovScrollInfo does.
    BOOL GetScrollInfo(SCROLLINFO* si) const { return ::GetScrollInfo(m_hWnd, SB_CTL, si); }
    // Returns the position after limiting: a range of 0 to 99 with a page of 10 allows 90 at most,
    // so asking for 95 gives 90. SetScrollPos returns the former position instead.
    int SetScrollInfo(const SCROLLINFO* si, BOOL redraw = TRUE) { return ::SetScrollInfo(m_hWnd, SB_CTL, si, redraw); }
    int GetScrollPos() const { return ::GetScrollPos(m_hWnd, SB_CTL); }
    int SetScrollPos(int pos, BOOL redraw = TRUE) { return ::SetScrollPos(m_hWnd, SB_CTL, pos, redraw); }
    BOOL SetScrollRange(int minPos, int maxPos, BOOL redraw = TRUE) { return ::SetScrollRange(m_hWnd, SB_CTL, minPos, maxPos, redraw); }
};

// Loads the common controls the layer wraps (tree view, tool tips, property sheets) once.
BOOL QovInitCommonControls();
