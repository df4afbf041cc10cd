#include "ui/QovTreeState.h"

namespace {
HTREEITEM NextOf(HWND tree, HTREEITEM item, UINT code) {
    return reinterpret_cast<HTREEITEM>(::SendMessageW(tree, TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(item)));
}
}  // namespace

HTREEITEM QovTreeNextItemInOrder(HWND tree, HTREEITEM item) {
    if (!item) return NextOf(tree, nullptr, TVGN_ROOT);
    if (HTREEITEM child = NextOf(tree, item, TVGN_CHILD)) return child;
    for (HTREEITEM up = item; up; up = NextOf(tree, up, TVGN_PARENT)) {
        if (HTREEITEM next = NextOf(tree, up, TVGN_NEXT)) return next;
    }
    return nullptr;
}

void QovTreeScrollTo(HWND tree, int horizontal, int vertical) {
    if (!::IsWindow(tree)) return;
    // The tree scrolls by whole items: making the item at the saved index the top one moves the
    // content and the thumb together.
    HTREEITEM top = NextOf(tree, nullptr, TVGN_ROOT);
    for (int i = 0; top && i < vertical; ++i) top = NextOf(tree, top, TVGN_NEXTVISIBLE);
    if (top) ::SendMessageW(tree, TVM_SELECTITEM, TVGN_FIRSTVISIBLE, reinterpret_cast<LPARAM>(top));
    if (horizontal >= 0 && horizontal <= 0x7FFF && ::GetScrollPos(tree, SB_HORZ) != horizontal) {
        ::SendMessageW(tree, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, horizontal), 0);
        ::SendMessageW(tree, WM_HSCROLL, MAKEWPARAM(SB_ENDSCROLL, 0), 0);
    }
}
