// The owner-drawn tree: the system tree view (superclassed) painted entirely by overridable
// operations into a double buffer, with item moves (indent, outdent, whole subtrees), sorting by a
// comparison operation, a context menu per item and state keeping across a reload.
//
// The final tree T derives from CQovTreeCtrlImpl<T> and overrides the virtual operations of
// CQovTreeCtrlBase<T>; their order is fixed (the application relies on it).
//
// Sizes are given at 96 DPI and scaled for the tree's DPI (Scale); the fonts kept with
// KeepFontForDpi, the expand glyphs and the normal image strip follow "QovDpiChanged".
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <exception>
#include <string>
#include <type_traits>
#include <vector>

#include "foundation/QovGlobal.h"
#include "ui/QovRegisteredMessages.h"
#include "ui/QovScaledImages.h"
#include "ui/QovSkin.h"
#include "ui/QovTreeCtrlCore.h"
#include "ui/QovTreeState.h"
#include "ui/QovWindowHelpers.h"
#include "winlayer/controls.h"
#include "winlayer/dblbuf.h"
#include "winlayer/dpi.h"
#include "winlayer/gdi.h"
#include "winlayer/strings.h"
#include "winlayer/window.h"

// Shows a context menu and answers the chosen command (0 for none); TrackPopupMenu by default.
// Tests put their own in place so that no modal menu loop runs.
using QovTreeMenuTracker = UINT (*)(HMENU menu, UINT flags, int x, int y, HWND owner);
// Sets the tracker (null: the default) and answers the previous one.
QovTreeMenuTracker QovSetTreeMenuTracker(QovTreeMenuTracker tracker);
UINT QovTrackTreeMenu(HMENU menu, UINT flags, int x, int y, HWND owner);

// The two expand glyphs on their magenta mask, 16 x 16 at 96 DPI: 0 expanded, 1 collapsed.
BOOL QovCreateTreeExpandGlyphs(CQovImageList& images, UINT dpi = QOV_DPI_BASE);
// The tree view's indent at 96 DPI.
constexpr int QOV_TREE_INDENT = 19;

// Text of a tool tip copied into a notification's buffer of size chars: cut to size - 1.
void QovCopyTreeTipText(const std::wstring& text, wchar_t* buffer, int size);

// The beginning of an item's text that a row can show: no row is wider than this many units, and a
// text of any length is drawn by its beginning, never as nothing.
std::wstring QovShownTreeItemText(const CQovTreeViewCtrl& tree, HTREEITEM item);

template <class T>
class CQovTreeCtrlBase : public CQovTreeCtrlWithState<T>, public CQovSkinCustomItem {
public:
    using Events = CQovTreeCtrlCoreCopyItemEvents<T>;

    CQovTreeCtrlBase() {
        KeepFontForDpi(m_fontNormal, 0);
        KeepFontForDpi(m_fontBold, QOV_FONT_BOLD);
        KeepFontForDpi(m_fontSmall, QOV_FONT_SMALLER);
        QovCreateTreeExpandGlyphs(m_glyphs, m_nDpi);
    }

    // ---- virtual operations, in their fixed order (after those of the core and the state) ----

    virtual int GetItemHeight() { return QovGetSystemMetricsForDpi(SM_CYMENU, m_nDpi) + Scale(2); }
    virtual void ApplyItemHeight() { this->TreeWnd().SetItemHeight(GetItemHeight()); }
    virtual BOOL OnCreated() {
        ApplyItemHeight();
        return TRUE;
    }
    virtual void OnDestroying() {}
    virtual void GetDrawRect(RECT* rc) { this->TreeWnd().GetClientRect(rc); }
    virtual std::wstring GetItemInfoTip(HTREEITEM item) { return std::wstring(); }
    virtual void ScrollLineUp() { this->TreeWnd().SendMessage(WM_VSCROLL, MAKEWPARAM(SB_LINEUP, 0), 0); }
    virtual void ScrollLineDown() { this->TreeWnd().SendMessage(WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), 0); }
    virtual void SelectItemFont(HDC dc, HTREEITEM item) {
        bool topLevel = this->TreeWnd().GetParentItem(item) == nullptr;
        ::SelectObject(dc, m_bBoldTopLevel && topLevel ? m_fontBold.Handle() : m_fontNormal.Handle());
    }
    virtual COLORREF GetItemTextColor(HTREEITEM item, BOOL hot) {
        return CQovSkinCustomItem::GetItemTextColor(GetItemDrawState(item, hot));
    }
    virtual COLORREF GetItemBkColor(HTREEITEM item, BOOL hot) {
        int state = GetItemDrawState(item, hot);
        return state == QOV_ITEM_NORMAL ? CLR_INVALID : GetItemBackground(state);
    }
    virtual void DrawItemBackground(HDC dc, HTREEITEM item, RECT* row, BOOL highlighted, BOOL hot) {}
    virtual void DrawItemText(HDC dc, HTREEITEM item, RECT* rc, const std::wstring& text, BOOL hot) {
        ::SetTextColor(dc, GetItemTextColor(item, hot));
        COLORREF bk = GetItemBkColor(item, hot);
        if (bk == CLR_INVALID) {
            ::SetBkMode(dc, TRANSPARENT);
        } else {
            ::SetBkMode(dc, OPAQUE);
            ::SetBkColor(dc, bk);
        }
        ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), rc, m_nItemTextFormat);
    }
    virtual void DrawItemSecondText(HDC dc, HTREEITEM item, RECT* rc, const std::wstring& text, BOOL hot) {
        int state = GetItemDrawState(item, hot);
        ::SetTextColor(dc, state != QOV_ITEM_NORMAL ? CQovSkinCustomItem::GetItemTextColor(state) : GetSecondLineText());
        HGDIOBJ old = ::SelectObject(dc, m_fontSmall.Handle());
        ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), rc, DT_VCENTER | DT_SINGLELINE);
        ::SelectObject(dc, old);
    }
    virtual void DrawItemImage(HDC dc, HIMAGELIST images, HTREEITEM item, int x, int y) {
        int image = -1, selectedImage = -1;
        this->TreeWnd().GetItemImage(item, image, selectedImage);
        ::ImageList_Draw(images, image, dc, x, y, ILD_TRANSPARENT);
    }
    virtual void GetSelectedItems(std::vector<HTREEITEM>& items) {
        items.clear();
        if (m_hHeldItem) {
            items.push_back(m_hHeldItem);
        } else if (HTREEITEM selected = this->TreeWnd().GetNextItem(nullptr, TVGN_CARET)) {
            items.push_back(selected);
        }
    }
    virtual int GetSelectedCount() {
        std::vector<HTREEITEM> items;
        GetSelectedItems(items);
        return static_cast<int>(items.size());
    }
    virtual HTREEITEM GetFirstSelectedItem() {
        std::vector<HTREEITEM> items;
        GetSelectedItems(items);
        return items.empty() ? nullptr : items.front();
    }
    virtual HTREEITEM GetSelectedItem() { return GetFirstSelectedItem(); }
    // The tree destroys the menu after use.
    virtual HMENU LoadContextMenu(HTREEITEM item) { return nullptr; }
    virtual void UpdateContextMenu(HTREEITEM item, HMENU menu) {}
    virtual std::wstring GetItemSecondText(HTREEITEM item) { return std::wstring(); }
    virtual int GetTextIndent(HTREEITEM item) { return 0; }
    virtual void OnDeleteItem(HTREEITEM item, LPARAM data) {}
    virtual int CompareItems(LPARAM data1, LPARAM data2) { return 0; }

    // ---- operations ----

    std::wstring GetItemText(HTREEITEM item) const { return item ? this->TreeWnd().GetItemText(item) : std::wstring(); }

    void InvalidateItem(HTREEITEM item) {
        RECT rc{};
        if (item && this->TreeWnd().GetItemRect(item, &rc, FALSE)) this->TreeWnd().InvalidateRect(&rc, TRUE);
    }

    void SortChildren(HTREEITEM parent, BOOL recursive) {
        HCURSOR old = ::SetCursor(::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_WAIT)));
        SortChildrenNow(parent, recursive);
        ::SetCursor(old);
    }

    HTREEITEM FindChildItem(HTREEITEM parent, const std::wstring& text, BOOL caseSensitive, BOOL insertIfMissing) {
        CQovTreeViewCtrl& tv = this->TreeWnd();
        for (HTREEITEM child = FirstChild(parent); child; child = tv.GetNextSiblingItem(child)) {
            std::wstring childText = GetItemText(child);
            if (caseSensitive ? childText == text : wstr::EqualNoCase(childText, text)) return child;
        }
        if (!insertIfMissing) return nullptr;
        TVINSERTSTRUCTW tvis{};
        tvis.hParent = parent ? parent : TVI_ROOT;
        tvis.hInsertAfter = TVI_LAST;
        tvis.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
        tvis.item.pszText = const_cast<LPWSTR>(text.c_str());
        tvis.item.iImage = -1;
        tvis.item.iSelectedImage = -1;
        return tv.InsertItem(&tvis);
    }

    HTREEITEM InsertItemWithData(HTREEITEM parent, const std::wstring& text, LPARAM data) {
        TVINSERTSTRUCTW tvis{};
        tvis.hParent = parent ? parent : TVI_ROOT;
        tvis.hInsertAfter = TVI_LAST;
        tvis.item.mask = TVIF_TEXT | TVIF_PARAM;
        tvis.item.pszText = const_cast<LPWSTR>(text.c_str());
        tvis.item.lParam = data;
        return this->TreeWnd().InsertItem(&tvis);
    }

    // Every descendant of item that has children; item itself is left as it is.
    void ExpandAll(HTREEITEM item, UINT code) {
        CQovTreeViewCtrl& tv = this->TreeWnd();
        for (HTREEITEM child = FirstChild(item); child; child = tv.GetNextSiblingItem(child)) {
            if (!tv.GetChildItem(child)) continue;
            tv.Expand(child, code);
            ExpandAll(child, code);
        }
    }

    // The item and its following siblings come, in order, right after their old parent. All or
    // nothing: FALSE, with a line, and the tree as it was when a copy cannot be made.
    BOOL OutdentItem(HTREEITEM item) {
        CQovTreeViewCtrl& tv = this->TreeWnd();
        HTREEITEM parent = item ? tv.GetParentItem(item) : nullptr;
        if (!parent) return FALSE;
        HTREEITEM grandParent = tv.GetParentItem(parent);
        CQovRedrawLock lock(tv.m_hWnd);
        return MoveSiblings(item, FALSE, grandParent ? grandParent : TVI_ROOT, parent, L"Failed to outdent tree items");
    }

    // The item (with itemOnly) or the item and its following siblings become the last children of
    // the previous sibling; all or nothing, as OutdentItem.
    BOOL IndentItem(HTREEITEM item, BOOL itemOnly) {
        CQovTreeViewCtrl& tv = this->TreeWnd();
        HTREEITEM newParent = item ? tv.GetPrevSiblingItem(item) : nullptr;
        if (!newParent) return FALSE;
        HTREEITEM after = LastChild(newParent);
        if (!after) after = TVI_FIRST;
        CQovRedrawLock lock(tv.m_hWnd);
        return MoveSiblings(item, itemOnly, newParent, after, L"Failed to indent tree items");
    }

    // Moves item with its subtree under newParent (NULL or TVI_ROOT: the root) after insertAfter.
    // NULL, and nothing changed, when the move is refused or the copy cannot be made.
    HTREEITEM CopySubtree(HTREEITEM item, HTREEITEM newParent, HTREEITEM insertAfter, Events* events,
                          BOOL selectNeighbour, BOOL selectCopy) {
        if (!item) return nullptr;
        CQovTreeViewCtrl& tv = this->TreeWnd();
        if (!newParent) newParent = TVI_ROOT;
        if (newParent != TVI_ROOT) {
            for (HTREEITEM up = newParent; up; up = tv.GetParentItem(up))
                if (up == item) return nullptr;
        }
        HTREEITEM neighbour = tv.GetNextSiblingItem(item);
        if (!neighbour) neighbour = tv.GetPrevSiblingItem(item);
        if (!neighbour) neighbour = tv.GetParentItem(item);
        if (!neighbour) neighbour = tv.GetRootItem();
        HTREEITEM copy = CopyItemTree(item, newParent, insertAfter, events);
        if (!copy) return nullptr;
        if (m_hHeldItem == item) m_hHeldItem = nullptr;
        tv.DeleteItem(item);
        if (neighbour == item) neighbour = tv.GetRootItem();  // a lone root item was moved
        if (selectNeighbour)
            tv.SelectItem(neighbour);
        else if (selectCopy)
            tv.SelectItem(copy);
        return copy;
    }

    // Shows the context menu of item at a screen point and sends the chosen command to the tree.
    void ShowContextMenu(HTREEITEM item, POINT pt) {
        CQovTreeViewCtrl& tv = this->TreeWnd();
        HMENU menu = LoadContextMenu(item);
        if (!menu) return;
        UpdateContextMenu(item, menu);
        UINT command = QovTrackTreeMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY, pt.x, pt.y, tv.m_hWnd);
        ::DestroyMenu(menu);
        if (command) tv.SendMessage(WM_COMMAND, MAKEWPARAM(command, 0), 0);
    }

    HTREEITEM GetHeldItem() const { return m_hHeldItem; }
    // Drawn as the selection: while a context menu is open, the item it acts on and no other.
    BOOL IsItemShownSelected(HTREEITEM item) const {
        if (m_hHeldItem) return item == m_hHeldItem;
        return (this->TreeWnd().GetItemState(item, TVIS_SELECTED) & TVIS_SELECTED) != 0;
    }

    // A size given at 96 DPI for the tree's DPI.
    int Scale(int value) const { return QovScaleForDpi(value, m_nDpi); }
    UINT GetDpi() const { return m_nDpi; }
    // Makes font from the menu font with the flags (QovCreateUIFont) for the tree's DPI, and again
    // whenever the DPI changes. The font must live as long as the tree object.
    void KeepFontForDpi(CQovFont& font, UINT flags) {
        QovCreateUIFontForDpi(font, flags, m_nDpi);
        m_dpiFonts.push_back(DpiFont{&font, flags});
    }
    // The tree's normal image list: the images of a bitmap strip, cx wide at 96 DPI on the mask
    // colour, scaled for the tree's DPI and again whenever it changes. FALSE when the bitmap cannot
    // be loaded.
    BOOL SetNormalImageStrip(UINT bitmapId, int cx, COLORREF mask) {
        m_nStripId = bitmapId;
        m_cxStrip = cx;
        m_clrStripMask = mask;
        return LoadNormalImageStrip();
    }
    // Everything sized for dpi: fonts, glyphs, images, indent and item height, then a repaint.
    void ApplyDpi(UINT dpi) {
        if (!dpi) return;
        // The fonts and glyphs are made for m_nDpi whenever it changes: a new window at that DPI
        // (the usual case) need not make them again.
        if (dpi != m_nDpi || m_glyphs.IsNull()) {
            m_nDpi = dpi;
            for (const DpiFont& f : m_dpiFonts) QovCreateUIFontForDpi(*f.font, f.flags, dpi);
            QovCreateTreeExpandGlyphs(m_glyphs, dpi);
        }
        if (!this->TreeWnd().IsWindow()) return;
        if (m_nStripId) LoadNormalImageStrip();
        this->TreeWnd().SetIndent(static_cast<UINT>(Scale(QOV_TREE_INDENT)));
        ApplyItemHeight();
        this->TreeWnd().Invalidate(TRUE);
    }

    // Paints the visible items into dc (client coordinates).
    void DrawTree(HDC hdc) {
        CQovTreeViewCtrl& tv = this->TreeWnd();
        RECT clip{};
        ::GetClipBox(hdc, &clip);
        int itemHeight = GetItemHeight();
        if (itemHeight <= 0) itemHeight = std::max(tv.GetItemHeight(), 1);
        HTREEITEM item = tv.GetFirstVisibleItem();
        int count = static_cast<int>(tv.GetVisibleCount()) + 1;
        if (!::IsRectEmpty(&clip)) {
            if (HTREEITEM top = tv.HitTest(POINT{clip.left, clip.top})) item = top;
            count = (clip.bottom - clip.top) / itemHeight + 2;
        }
        CQovSaveDC saved(hdc);
        RECT draw{};
        GetDrawRect(&draw);
        CQovDCHandle(hdc).FillSolidRect(draw, GetWindowBackground());
        ::SetBkMode(hdc, TRANSPARENT);
        HIMAGELIST images = tv.GetImageList(TVSIL_NORMAL);
        int iconWidth = 0, iconHeight = 0;
        if (images) ::ImageList_GetIconSize(images, &iconWidth, &iconHeight);
        bool buttons = (tv.GetStyle() & TVS_HASBUTTONS) != 0;
        for (; item && count > 0; --count, item = tv.GetNextVisibleItem(item)) {
            SelectItemFont(hdc, item);
            RECT itemText{};
            if (!tv.GetItemRect(item, &itemText, TRUE)) continue;
            UINT state = tv.GetItemState(item, TVIS_SELECTED | TVIS_DROPHILITED | TVIS_EXPANDED);
            RECT row = itemText;
            row.left = 0;
            row.right = draw.right;
            BOOL highlighted = IsItemShownSelected(item) || (state & TVIS_DROPHILITED);
            DrawItemBackground(hdc, item, &row, highlighted, FALSE);

            RECT textRect = itemText;
            textRect.right = draw.right;
            textRect.left += GetTextIndent(item);
            std::wstring text = QovShownTreeItemText(tv, item);
            SIZE extent{};
            ::GetTextExtentPoint32W(hdc, text.c_str(), static_cast<int>(text.size()), &extent);
            DrawItemText(hdc, item, &textRect, text, FALSE);
            std::wstring second = GetItemSecondText(item);
            if (!second.empty()) {
                RECT secondRect = textRect;
                secondRect.left = textRect.left + extent.cx + 4;
                DrawItemSecondText(hdc, item, &secondRect, second, FALSE);
            }

            int centre = (textRect.top + textRect.bottom) / 2;
            const int glyphSize = Scale(16);
            POINT glyph{textRect.left - glyphSize, centre - glyphSize / 2};
            int image = -1, selectedImage = -1;
            tv.GetItemImage(item, image, selectedImage);
            if (images && image >= 0 && image < 0x7FFF) {
                int x = textRect.left - iconWidth - 2;
                DrawItemImage(hdc, images, item, x, centre - iconHeight / 2);
                glyph.x = x - glyphSize;
            }
            if (buttons && tv.GetChildItem(item))
                m_glyphs.Draw((state & TVIS_EXPANDED) ? 0 : 1, hdc, glyph.x, glyph.y, ILD_TRANSPARENT);
        }
    }

    QOV_BEGIN_MSG_MAP(CQovTreeCtrlBase)
        QOV_MESSAGE_HANDLER(WM_CREATE, OnTreeCreate)
        QOV_MESSAGE_HANDLER(WM_DESTROY, OnTreeDestroy)
        QOV_MESSAGE_HANDLER(WM_HSCROLL, OnTreeHScroll)
        QOV_MESSAGE_HANDLER(WM_CONTEXTMENU, OnTreeContextMenu)
        QOV_MESSAGE_HANDLER(WM_RBUTTONDOWN, OnTreeRButtonDown)
        QOV_REFLECTED_NOTIFY_CODE_HANDLER(TVN_DELETEITEMW, OnTreeDeleteItem)
        QOV_REFLECTED_NOTIFY_CODE_HANDLER(TVN_DELETEITEMA, OnTreeDeleteItem)
        QOV_REFLECTED_NOTIFY_CODE_HANDLER(TVN_GETINFOTIPW, OnTreeGetInfoTip)
        QOV_REGISTERED_MESSAGE_HANDLER(QOV_UM_SKIN_CHANGED, OnTreeSkinChanged)
        QOV_REGISTERED_MESSAGE_HANDLER(::QovDpiChanged, OnTreeDpiChanged)
    QOV_END_MSG_MAP()

protected:
    // Items without a parent are drawn bold while this is set.
    BOOL m_bBoldTopLevel = TRUE;
    UINT m_nItemTextFormat = DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
    CQovFont m_fontNormal;
    CQovFont m_fontBold;
    CQovFont m_fontSmall;
    CQovImageList m_glyphs;
    // The item a context menu was opened on while another was selected; only while the menu is open.
    HTREEITEM m_hHeldItem = nullptr;
    // Until the tree is a window, the system's; then the window's or the one "QovDpiChanged" gave.
    UINT m_nDpi = QovGetSystemDpi();
    CQovImageList m_normalImages;

    // Item state for colours: drop-highlighted but not selected counts as selected without focus.
    int GetItemDrawState(HTREEITEM item, BOOL hot) {
        CQovTreeViewCtrl& tv = this->TreeWnd();
        const BOOL selected = IsItemShownSelected(item);
        if (!selected && (tv.GetItemState(item, TVIS_DROPHILITED) & TVIS_DROPHILITED)) return QOV_ITEM_SELECTED_NO_FOCUS;
        return QovGetItemDrawState(tv.m_hWnd, selected, hot);
    }

private:
    struct DpiFont {
        CQovFont* font;
        UINT flags;
    };
    std::vector<DpiFont> m_dpiFonts;
    UINT m_nStripId = 0;
    int m_cxStrip = 16;
    COLORREF m_clrStripMask = CLR_NONE;

    T* Final() { return static_cast<T*>(this); }

    BOOL LoadNormalImageStrip() {
        if (!this->TreeWnd().IsWindow()) return FALSE;
        CQovImageList images;
        if (!QovLoadScaledImageStrip(images, QovGetResourceInstance(), m_nStripId, m_cxStrip, m_clrStripMask, m_nDpi))
            return FALSE;
        this->TreeWnd().SetImageList(images, TVSIL_NORMAL);
        m_normalImages.Attach(images.Detach());
        // A new image list may widen the indent to the images' width.
        this->TreeWnd().SetIndent(static_cast<UINT>(Scale(QOV_TREE_INDENT)));
        return TRUE;
    }

    Events* CopyEvents() {
        if constexpr (std::is_convertible_v<T*, Events*>)
            return Final();
        else
            return nullptr;
    }

    HTREEITEM FirstChild(HTREEITEM parent) {
        CQovTreeViewCtrl& tv = this->TreeWnd();
        return !parent || parent == TVI_ROOT ? tv.GetRootItem() : tv.GetChildItem(parent);
    }

    HTREEITEM LastChild(HTREEITEM parent) {
        HTREEITEM last = nullptr;
        for (HTREEITEM child = FirstChild(parent); child; child = this->TreeWnd().GetNextSiblingItem(child)) last = child;
        return last;
    }

    std::vector<HTREEITEM> ItemAndFollowing(HTREEITEM item) {
        std::vector<HTREEITEM> items;
        for (HTREEITEM h = item; h; h = this->TreeWnd().GetNextSiblingItem(h)) items.push_back(h);
        return items;
    }

    // The item (and without itemOnly its following siblings) with their subtrees go, in their order,
    // under newParent after `after`; the item's copy ends selected. Every copy is made before any
    // source goes, so a copy that cannot be made (or the string and container classes running out
    // of memory) takes back the copies made so far: the line, FALSE, and the tree as it was.
    BOOL MoveSiblings(HTREEITEM item, BOOL itemOnly, HTREEITEM newParent, HTREEITEM after, const wchar_t* failLine) {
        CQovTreeViewCtrl& tv = this->TreeWnd();
        std::vector<HTREEITEM> moving, copies;
        bool complete = false;
        try {
            moving = itemOnly ? std::vector<HTREEITEM>{item} : ItemAndFollowing(item);
            copies.reserve(moving.size());
            complete = true;
            for (auto it = moving.rbegin(); it != moving.rend() && complete; ++it) {
                HTREEITEM copy = CopyItemTree(*it, newParent, after, CopyEvents());
                if (copy) copies.push_back(copy);
                complete = copy != nullptr;
            }
        } catch (const std::exception&) {
            complete = false;
        }
        if (!complete) {
            for (HTREEITEM copy : copies) tv.DeleteItem(copy);
            MorvekLog(failLine);
            return FALSE;
        }
        for (HTREEITEM source : moving) {
            if (m_hHeldItem == source) m_hHeldItem = nullptr;
            tv.DeleteItem(source);
        }
        tv.SelectItem(copies.back());
        return TRUE;
    }

    // A copy of source and its subtree; a copy that fails part way is taken back whole.
    HTREEITEM CopyItemTree(HTREEITEM source, HTREEITEM parent, HTREEITEM after, Events* events) {
        CQovTreeViewCtrl& tv = this->TreeWnd();
        TVITEMW from{};
        from.mask = TVIF_HANDLE | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_STATE | TVIF_PARAM;
        from.hItem = source;
        from.stateMask = TVIS_STATEIMAGEMASK | TVIS_EXPANDED;
        if (!tv.GetItem(&from)) return nullptr;
        std::wstring text = GetItemText(source);
        TVINSERTSTRUCTW tvis{};
        tvis.hParent = parent;
        tvis.hInsertAfter = after;
        tvis.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM | TVIF_STATE;
        tvis.item.pszText = const_cast<LPWSTR>(text.c_str());
        tvis.item.iImage = from.iImage;
        tvis.item.iSelectedImage = from.iSelectedImage;
        tvis.item.state = from.state & TVIS_STATEIMAGEMASK;
        tvis.item.stateMask = TVIS_STATEIMAGEMASK;
        // Without events the data moves with the item: the source's deletion does not free it.
        tvis.item.lParam = events ? events->CopyItemData(source) : from.lParam;
        HTREEITEM copy = tv.InsertItem(&tvis);
        if (!copy) return nullptr;
        // Until the last child is copied, the copy goes again on every way out, an exception's too.
        struct Undo {
            CQovTreeViewCtrl& tv;
            HTREEITEM item;
            ~Undo() {
                if (item) tv.DeleteItem(item);
            }
        } undo{tv, copy};
        for (HTREEITEM child = tv.GetChildItem(source); child; child = tv.GetNextSiblingItem(child))
            if (!CopyItemTree(child, copy, TVI_LAST, events)) return nullptr;
        undo.item = nullptr;
        if (tv.GetChildItem(copy)) tv.Expand(copy, (from.state & TVIS_EXPANDED) ? TVE_EXPAND : TVE_COLLAPSE);
        return copy;
    }

    static int CALLBACK CompareThunk(LPARAM data1, LPARAM data2, LPARAM tree) {
        return reinterpret_cast<T*>(tree)->CompareItems(data1, data2);
    }

    void SortChildrenNow(HTREEITEM parent, BOOL recursive) {
        CQovTreeViewCtrl& tv = this->TreeWnd();
        TVSORTCB sort{};
        sort.hParent = parent ? parent : TVI_ROOT;
        sort.lpfnCompare = &CompareThunk;
        sort.lParam = reinterpret_cast<LPARAM>(Final());
        tv.SortChildrenCB(&sort, FALSE);
        if (!recursive) return;
        for (HTREEITEM child = FirstChild(parent); child; child = tv.GetNextSiblingItem(child))
            if (tv.GetChildItem(child)) SortChildrenNow(child, TRUE);
    }

    void InvalidateRowOverDrawWidth(HTREEITEM item) {
        RECT rc{}, draw{};
        if (!item || !this->TreeWnd().GetItemRect(item, &rc, FALSE)) return;
        GetDrawRect(&draw);
        rc.left = draw.left;
        rc.right = draw.right;
        this->TreeWnd().InvalidateRect(&rc, TRUE);
    }

    LRESULT OnTreeCreate(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL&) {
        LRESULT result = Final()->DefWindowProc(uMsg, wParam, lParam);
        if (result == -1) return result;
        ApplyDpi(QovGetWindowDpi(this->TreeWnd().m_hWnd));
        OnCreated();
        return result;
    }

    LRESULT OnTreeDpiChanged(UINT, WPARAM wParam, LPARAM, BOOL&) {
        if (static_cast<UINT>(wParam) != m_nDpi) ApplyDpi(static_cast<UINT>(wParam));
        return 0;
    }

    LRESULT OnTreeDestroy(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL&) {
        OnDestroying();
        return Final()->DefWindowProc(uMsg, wParam, lParam);
    }

    LRESULT OnTreeHScroll(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL&) {
        LRESULT result = Final()->DefWindowProc(uMsg, wParam, lParam);
        InvalidateRowOverDrawWidth(this->TreeWnd().GetNextItem(nullptr, TVGN_CARET));
        return result;
    }

    LRESULT OnTreeContextMenu(UINT, WPARAM, LPARAM lParam, BOOL&) {
        CQovTreeViewCtrl& tv = this->TreeWnd();
        POINT pt{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        std::vector<HTREEITEM> selected;
        GetSelectedItems(selected);
        HTREEITEM item = nullptr;
        if (pt.x == -1 && pt.y == -1) {
            // From the keyboard: the selected item's menu, below its text.
            item = tv.GetNextItem(nullptr, TVGN_CARET);
            RECT rc{};
            if (item && tv.GetItemRect(item, &rc, TRUE)) {
                pt = POINT{rc.left, rc.bottom};
            } else {
                rc = tv.ClientRect();
                pt = POINT{rc.left, rc.top};
            }
            tv.ClientToScreen(&pt);
        } else {
            POINT client = pt;
            tv.ScreenToClient(&client);
            item = tv.HitTest(client);
            // Below the items: the menu of the selected item, which the commands act on and which
            // stays highlighted.
            if (!item) item = tv.GetNextItem(nullptr, TVGN_CARET);
        }
        bool isSelected = std::find(selected.begin(), selected.end(), item) != selected.end();
        HTREEITEM held = item && !isSelected ? item : nullptr;
        m_hHeldItem = held;
        if (held) {
            // Marked as a Windows tree marks the target of a right click: highlighted in place of the
            // selection, which comes back when the menu is done.
            tv.SelectDropTarget(held);
            InvalidateItem(held);
            for (HTREEITEM h : selected) InvalidateItem(h);
            tv.UpdateWindow();
        }
        ShowContextMenu(item, pt);
        m_hHeldItem = nullptr;
        if (held) {
            tv.SelectDropTarget(nullptr);
            // The command may have deleted items: repaint everything rather than touch old handles.
            tv.Invalidate(TRUE);
            tv.UpdateWindow();
        }
        return 0;
    }

    // A right click only takes the focus: it neither selects an item nor sends NM_RCLICK.
    LRESULT OnTreeRButtonDown(UINT, WPARAM, LPARAM, BOOL&) {
        this->TreeWnd().SetFocus();
        return 0;
    }

    LRESULT OnTreeDeleteItem(int, LPNMHDR pnmh, BOOL&) {
        auto* nm = reinterpret_cast<NMTREEVIEWW*>(pnmh);
        if (nm->itemOld.hItem == m_hHeldItem) m_hHeldItem = nullptr;
        OnDeleteItem(nm->itemOld.hItem, nm->itemOld.lParam);
        nm->itemOld.lParam = 0;
        return 0;
    }

    LRESULT OnTreeGetInfoTip(int, LPNMHDR pnmh, BOOL&) {
        auto* tip = reinterpret_cast<NMTVGETINFOTIPW*>(pnmh);
        std::wstring text = GetItemInfoTip(tip->hItem);
        if (!text.empty()) QovCopyTreeTipText(text, tip->pszText, tip->cchTextMax);
        return 0;
    }

    // The skin is not reloaded: this re-reads the same colours for the item name.
    LRESULT OnTreeSkinChanged(UINT, WPARAM, LPARAM, BOOL& bHandled) {
        SetItemName(GetItemName());
        bHandled = FALSE;
        return 0;
    }
};

// The tree window: a superclass of the system tree view painted through a double buffer.
template <class T, class TWinTraits = CQovControlWinTraits>
class CQovTreeCtrlImpl : public CQovWindowImpl<T, CQovTreeViewCtrl, TWinTraits>,
                         public CQovTreeCtrlBase<T>,
                         public CQovDoubleBufferImpl<T> {
public:
    QOV_DECLARE_WND_SUPERCLASS(nullptr, CQovTreeViewCtrl::GetWndClassName())

    // The family's forms take the place of the plain tree view's.
    using CQovTreeCtrlBase<T>::GetItemText;
    using CQovTreeCtrlBase<T>::GetItemHeight;
    using CQovTreeCtrlBase<T>::GetSelectedItem;
    using CQovTreeCtrlBase<T>::SortChildren;

    void DoPaint(HDC dc) { this->DrawTree(dc); }

    QOV_BEGIN_MSG_MAP(CQovTreeCtrlImpl)
        QOV_CHAIN_MSG_MAP(CQovDoubleBufferImpl<T>)
        QOV_CHAIN_MSG_MAP(CQovTreeCtrlBase<T>)
        QOV_DEFAULT_REFLECTION_HANDLER()
    QOV_END_MSG_MAP()
};
