/*
 * Fills the structures that the longer tree view and tool tip calls need and sends them to the
 * control. The item calls set a mask naming the fields they use and go through GetItem, SetItem or
 * InsertItem; the tool calls share MakeInfo. A tool is known by its owner and id together, so the
 * pair given to AddTool must be given again to change or remove it. QovInitCommonControls
 * registers the window classes and belongs before the first control is created.
 */
#include "winlayer/controls.h"

#include <climits>
#include <vector>

HTREEITEM CQovTreeViewCtrl::InsertItem(LPCWSTR text, HTREEITEM parent, HTREEITEM after, LPARAM data) {
    TVINSERTSTRUCTW tvis{};
    tvis.hParent = parent;
    tvis.hInsertAfter = after;
    tvis.item.mask = TVIF_TEXT | TVIF_PARAM;
    tvis.item.pszText = const_cast<LPWSTR>(text ? text : L"");
    tvis.item.lParam = data;
    return InsertItem(&tvis);
}

// The sizes run 255, 1023, 4095 and so on. A text of 300 units fills the first read, so it is read
// again with 1023 and returned. A text of exactly 255 also takes a second read, since a full
// result may be a cut one. The bound keeps the size within the int of cchTextMax.
std::wstring CQovTreeViewCtrl::GetItemText(HTREEITEM item) const {
    // The control tells no length; read more until the text ends short of what was asked, however
    // long: a task's text has no bound of its own.
    for (size_t size = 255; size < (static_cast<size_t>(INT_MAX) >> 2); size = size * 4 + 3) {
        std::wstring text = GetItemText(item, size);
        if (text.size() < size) return text;
    }
    return std::wstring();
}

std::wstring CQovTreeViewCtrl::GetItemText(HTREEITEM item, size_t maxUnits) const {
    std::vector<wchar_t> buf(maxUnits + 1, L'\0');
    TVITEMW tvi{};
    tvi.mask = TVIF_TEXT | TVIF_HANDLE;
    tvi.hItem = item;
    tvi.pszText = buf.data();
    // The count includes the terminator, hence the one element beyond maxUnits.
    tvi.cchTextMax = static_cast<int>(buf.size());
    if (!GetItem(&tvi)) return std::wstring();
    // Some controls hand back their own copy instead of filling the buffer.
    const wchar_t* text = tvi.pszText ? tvi.pszText : buf.data();
    // A pointer of the control's own may lead to a longer text, so the limit is applied again
    // here.
    return std::wstring(text, wcsnlen(text, maxUnits));
}

BOOL CQovTreeViewCtrl::SetItemText(HTREEITEM item, LPCWSTR text) {
    TVITEMW tvi{};
    tvi.mask = TVIF_TEXT | TVIF_HANDLE;
    tvi.hItem = item;
    tvi.pszText = const_cast<LPWSTR>(text ? text : L"");
    return SetItem(&tvi);
}

// A result of 0 means either a failed read or a stored 0.
LPARAM CQovTreeViewCtrl::GetItemData(HTREEITEM item) const {
    TVITEMW tvi{};
    tvi.mask = TVIF_PARAM | TVIF_HANDLE;
    tvi.hItem = item;
    return GetItem(&tvi) ? tvi.lParam : 0;
}

BOOL CQovTreeViewCtrl::SetItemData(HTREEITEM item, LPARAM data) {
    TVITEMW tvi{};
    tvi.mask = TVIF_PARAM | TVIF_HANDLE;
    tvi.hItem = item;
    tvi.lParam = data;
    return SetItem(&tvi);
}

// Only the bits in mask change: TVIS_BOLD in both arguments sets bold, a state of 0 with the same
// mask clears it.
BOOL CQovTreeViewCtrl::SetItemState(HTREEITEM item, UINT state, UINT mask) {
    TVITEMW tvi{};
    tvi.mask = TVIF_STATE | TVIF_HANDLE;
    tvi.hItem = item;
    tvi.state = state;
    tvi.stateMask = mask;
    return SetItem(&tvi);
}

BOOL CQovTreeViewCtrl::GetItemImage(HTREEITEM item, int& image, int& selectedImage) const {
    TVITEMW tvi{};
    tvi.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_HANDLE;
    tvi.hItem = item;
    if (!GetItem(&tvi)) return FALSE;
    image = tvi.iImage;
    selectedImage = tvi.iSelectedImage;
    return TRUE;
}

BOOL CQovTreeViewCtrl::SetItemImage(HTREEITEM item, int image, int selectedImage) {
    TVITEMW tvi{};
    tvi.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_HANDLE;
    tvi.hItem = item;
    tvi.iImage = image;
    tvi.iSelectedImage = selectedImage;
    return SetItem(&tvi);
}

// In a 64-bit build the handle covers left and top. FALSE comes for an item under a collapsed
// parent, and rc then holds no usable rectangle.
BOOL CQovTreeViewCtrl::GetItemRect(HTREEITEM item, RECT* rc, BOOL textOnly) const {
    // The item handle goes in through the rectangle itself.
    *reinterpret_cast<HTREEITEM*>(rc) = item;
    return static_cast<BOOL>(SendMessage(TVM_GETITEMRECT, textOnly, reinterpret_cast<LPARAM>(rc)));
}

HTREEITEM CQovTreeViewCtrl::HitTest(POINT pt, UINT* flags) const {
    TVHITTESTINFO hti{};
    hti.pt = pt;
    auto item = reinterpret_cast<HTREEITEM>(SendMessage(TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hti)));
    if (flags) *flags = hti.flags;
    return item;
}

HWND CQovToolTipCtrl::Create(HWND owner, DWORD style) {
    m_hWnd = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | style, CW_USEDEFAULT, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr, QovGetModuleInstance(), nullptr);
    return m_hWnd;
}

TTTOOLINFOW CQovToolTipCtrl::MakeInfo(HWND owner, UINT_PTR id, UINT flags, LPCWSTR text) {
    TTTOOLINFOW ti{};
    // The size every comctl32 takes: without a version-6 manifest the full size is refused.
    ti.cbSize = TTTOOLINFOW_V2_SIZE;
    ti.uFlags = flags;
    ti.hwnd = owner;
    ti.uId = id;
    ti.hinst = QovGetModuleInstance();
    ti.lpszText = const_cast<LPWSTR>(text ? text : L"");
    return ti;
}

// TTF_IDISHWND makes the control read uId as a window, so DelTool and UpdateTipText need the
// tool's handle as their id.
BOOL CQovToolTipCtrl::AddTool(HWND owner, HWND tool, LPCWSTR text, UINT flags) {
    TTTOOLINFOW ti = MakeInfo(owner, reinterpret_cast<UINT_PTR>(tool), flags | TTF_IDISHWND, text);
    return static_cast<BOOL>(SendMessage(TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti)));
}

BOOL CQovToolTipCtrl::AddTool(HWND owner, UINT_PTR id, const RECT& rc, LPCWSTR text, UINT flags) {
    TTTOOLINFOW ti = MakeInfo(owner, id, flags, text);
    ti.rect = rc;
    return static_cast<BOOL>(SendMessage(TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti)));
}

void CQovToolTipCtrl::DelTool(HWND owner, UINT_PTR id) {
    TTTOOLINFOW ti = MakeInfo(owner, id, 0, nullptr);
    SendMessage(TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
}

void CQovToolTipCtrl::UpdateTipText(HWND owner, UINT_PTR id, LPCWSTR text) {
    TTTOOLINFOW ti = MakeInfo(owner, id, 0, text);
    SendMessage(TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&ti));
}

BOOL QovInitCommonControls() {
    // Runs once; a failure is kept as well.
    static const BOOL done = [] {
        INITCOMMONCONTROLSEX icc{};
        icc.dwSize = sizeof(icc);
        icc.dwICC = ICC_TREEVIEW_CLASSES | ICC_BAR_CLASSES | ICC_TAB_CLASSES | ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES;
        return ::InitCommonControlsEx(&icc);
    }();
    return done;
}
