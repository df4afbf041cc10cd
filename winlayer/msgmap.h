// Message-map macros. A map is a ProcessWindowMessage member built from entries tried in order: the
// first entry whose handler leaves bHandled TRUE ends the search; a handler that wants later entries
// (and chained maps) to see the message sets bHandled = FALSE.
//
// Handler signatures:
//   LRESULT OnMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
//   LRESULT OnCommand(WORD wNotifyCode, WORD wID, HWND hWndCtl, BOOL& bHandled);
//   LRESULT OnNotify(int idCtrl, LPNMHDR pnmh, BOOL& bHandled);
#pragma once

#include <windows.h>

// Reflected notifications arrive at the child as the original message plus this base.
constexpr UINT QOV_OCM__BASE = WM_USER + 0x1C00;
// WM_COMMAND is 0x0111, so the reflected form is 0x2111. The two numbers differ, so a control's
// map can tell a command sent back to it from one sent by its own children, and the plain
// WM_COMMAND entries below do not match it.
constexpr UINT QOV_OCM_COMMAND = QOV_OCM__BASE + WM_COMMAND;
// WM_NOTIFY is 0x004E, which gives 0x204E. The notify macros cast lParam to LPNMHDR just after
// testing for one of these two numbers, so a new notify entry must keep that test first.
constexpr UINT QOV_OCM_NOTIFY = QOV_OCM__BASE + WM_NOTIFY;
// Owner-draw messages go to the parent window, although the control is often what knows how to
// paint and measure its items. WM_DRAWITEM is 0x002B, so the control sees 0x202B.
constexpr UINT QOV_OCM_DRAWITEM = QOV_OCM__BASE + WM_DRAWITEM;
constexpr UINT QOV_OCM_MEASUREITEM = QOV_OCM__BASE + WM_MEASUREITEM;
constexpr UINT QOV_OCM_COMPAREITEM = QOV_OCM__BASE + WM_COMPAREITEM;
constexpr UINT QOV_OCM_DELETEITEM = QOV_OCM__BASE + WM_DELETEITEM;
// For this message and the next, the list box acts on the result: -1 asks for its default action
// and -2 says the key was dealt with. A handler for the reflected form must therefore return a
// meaningful lResult.
constexpr UINT QOV_OCM_VKEYTOITEM = QOV_OCM__BASE + WM_VKEYTOITEM;
constexpr UINT QOV_OCM_CHARTOITEM = QOV_OCM__BASE + WM_CHARTOITEM;
// A scroll message names its scroll bar control in lParam. For a window's own standard scroll bars
// lParam is NULL, so there is no child to reflect to.
constexpr UINT QOV_OCM_HSCROLL = QOV_OCM__BASE + WM_HSCROLL;
constexpr UINT QOV_OCM_VSCROLL = QOV_OCM__BASE + WM_VSCROLL;
constexpr UINT QOV_OCM_PARENTNOTIFY = QOV_OCM__BASE + WM_PARENTNOTIFY;
// The colour messages carry their answer in the result: the handler returns a brush handle, which
// must reach the sender through lResult. A handler that sets bHandled = FALSE leaves the choice to
// a later entry.
constexpr UINT QOV_OCM_CTLCOLORBTN = QOV_OCM__BASE + WM_CTLCOLORBTN;
constexpr UINT QOV_OCM_CTLCOLOREDIT = QOV_OCM__BASE + WM_CTLCOLOREDIT;
constexpr UINT QOV_OCM_CTLCOLORLISTBOX = QOV_OCM__BASE + WM_CTLCOLORLISTBOX;
constexpr UINT QOV_OCM_CTLCOLORSTATIC = QOV_OCM__BASE + WM_CTLCOLORSTATIC;
constexpr UINT QOV_OCM_CTLCOLORSCROLLBAR = QOV_OCM__BASE + WM_CTLCOLORSCROLLBAR;
constexpr UINT QOV_OCM_CTLCOLORDLG = QOV_OCM__BASE + WM_CTLCOLORDLG;
constexpr UINT QOV_OCM_CTLCOLORMSGBOX = QOV_OCM__BASE + WM_CTLCOLORMSGBOX;
// WM_USER is 0x0400, and 0x0400 + 0x1C00 = 0x2000. The check stops the build if the sum moves,
// because sender and receiver must agree on the base. The messages listed above are all below
// 0x0400, so their reflected numbers stay between 0x2000 and 0x23FF.
static_assert(QOV_OCM__BASE == 0x2000);

// Sends a control notification back to the control it came from (as QOV_OCM__BASE + uMsg). Leaves
// bHandled FALSE when the message is not a notification or names no child window.
LRESULT QovReflectNotifications(HWND hWndParent, UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
// For a control: a reflected message nobody handled gets the default processing of the original.
BOOL QovDefaultReflectionHandler(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult);

// A class may hold several maps: map 0 is the default, QOV_ALT_MSG_MAP(n) starts map n (a member
// chained with QOV_CHAIN_MSG_MAP_ALT_MEMBER picks it).
#define QOV_BEGIN_MSG_MAP(theClass)                                                                  \
public:                                                                                              \
    BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,  \
                              DWORD dwMsgMapID = 0) {                                                \
        BOOL bHandled = TRUE;                                                                        \
        (void)hWnd;                                                                                  \
        (void)uMsg;                                                                                  \
        (void)wParam;                                                                                \
        (void)lParam;                                                                                \
        (void)lResult;                                                                               \
        (void)bHandled;                                                                              \
        switch (dwMsgMapID) {                                                                        \
        case 0:

// The leading break closes the map before it; without it, a message that map 0 did not take would
// fall into map n. The number becomes a case label, so it must be a constant, differ from the
// other maps of the class and not be 0.
#define QOV_ALT_MSG_MAP(msgMapID) \
    break;                        \
    case msgMapID:

// msg may be any expression, evaluated each time: registered messages are compared with the value
// their variable holds at run time.
#define QOV_MESSAGE_HANDLER(msg, func)                                \
    if (uMsg == static_cast<UINT>(msg)) {                             \
        bHandled = TRUE;                                              \
        lResult = func(uMsg, wParam, lParam, bHandled);               \
        if (bHandled) return TRUE;                                    \
    }

// A registered message whose registration failed holds 0; it must not catch WM_NULL.
#define QOV_REGISTERED_MESSAGE_HANDLER(msgVar, func)                  \
    if (static_cast<UINT>(msgVar) != 0 && uMsg == static_cast<UINT>(msgVar)) { \
        bHandled = TRUE;                                              \
        lResult = func(uMsg, wParam, lParam, bHandled);               \
        if (bHandled) return TRUE;                                    \
    }

// Both ends are included, and the handler reads uMsg to learn which message came. Equal ends match
// a single message, and a first value above the last matches nothing.
#define QOV_MESSAGE_RANGE_HANDLER(msgFirst, msgLast, func)                                      \
    if (uMsg >= static_cast<UINT>(msgFirst) && uMsg <= static_cast<UINT>(msgLast)) {            \
        bHandled = TRUE;                                                                        \
        lResult = func(uMsg, wParam, lParam, bHandled);                                         \
        if (bHandled) return TRUE;                                                              \
    }

// wParam holds the ID in its low word and the notification code in its high word: 0x00010064 is ID
// 100 with code 1. Menu choices arrive with code 0 and accelerators with code 1, both with a NULL
// window handle, so an entry for code 0 (BN_CLICKED) also takes a menu item with the same ID.
#define QOV_COMMAND_HANDLER(id, code, func)                                                       \
    if (uMsg == WM_COMMAND && LOWORD(wParam) == static_cast<WORD>(id) &&                          \
        HIWORD(wParam) == static_cast<WORD>(code)) {                                              \
        bHandled = TRUE;                                                                          \
        lResult = func(HIWORD(wParam), LOWORD(wParam), reinterpret_cast<HWND>(lParam), bHandled); \
        if (bHandled) return TRUE;                                                                \
    }

// The code is not tested, so an edit control with this ID gets here on focus changes as well as on
// text changes. The handler must look at wNotifyCode if that matters, and an entry for one
// particular code has to come before this one to be tried first.
#define QOV_COMMAND_ID_HANDLER(id, func)                                                          \
    if (uMsg == WM_COMMAND && LOWORD(wParam) == static_cast<WORD>(id)) {                          \
        bHandled = TRUE;                                                                          \
        lResult = func(HIWORD(wParam), LOWORD(wParam), reinterpret_cast<HWND>(lParam), bHandled); \
        if (bHandled) return TRUE;                                                                \
    }

// Matches whatever the ID, so the handler tells senders apart by wID or hWndCtl. With code 0 it
// also takes menu choices, since their high word is 0.
#define QOV_COMMAND_CODE_HANDLER(code, func)                                                      \
    if (uMsg == WM_COMMAND && HIWORD(wParam) == static_cast<WORD>(code)) {                        \
        bHandled = TRUE;                                                                          \
        lResult = func(HIWORD(wParam), LOWORD(wParam), reinterpret_cast<HWND>(lParam), bHandled); \
        if (bHandled) return TRUE;                                                                \
    }

// Both ends are included and are cut to 16 bits before the comparison. An idLast of 0x10005
// becomes 5, so a range starting at 100 would then match nothing.
#define QOV_COMMAND_RANGE_HANDLER(idFirst, idLast, func)                                          \
    if (uMsg == WM_COMMAND && LOWORD(wParam) >= static_cast<WORD>(idFirst) &&                     \
        LOWORD(wParam) <= static_cast<WORD>(idLast)) {                                            \
        bHandled = TRUE;                                                                          \
        lResult = func(HIWORD(wParam), LOWORD(wParam), reinterpret_cast<HWND>(lParam), bHandled); \
        if (bHandled) return TRUE;                                                                \
    }

// The message test must stay first: lParam points to an NMHDR just for WM_NOTIFY, and && stops
// before reading it otherwise. The cast to UINT matters because common control codes are negative
// numbers held unsigned; NM_CLICK, -2, is compared as 0xFFFFFFFE. The match uses idFrom from the
// header, while the handler's idCtrl comes from wParam.
#define QOV_NOTIFY_HANDLER(id, cd, func)                                                        \
    if (uMsg == WM_NOTIFY && reinterpret_cast<LPNMHDR>(lParam)->idFrom == static_cast<UINT_PTR>(id) && \
        reinterpret_cast<LPNMHDR>(lParam)->code == static_cast<UINT>(cd)) {                     \
        bHandled = TRUE;                                                                        \
        lResult = func(static_cast<int>(wParam), reinterpret_cast<LPNMHDR>(lParam), bHandled);  \
        if (bHandled) return TRUE;                                                              \
    }

// Takes every code the control sends, so the handler usually switches on pnmh->code and sets
// bHandled = FALSE for codes it does not want; otherwise later entries and chained maps miss them.
#define QOV_NOTIFY_ID_HANDLER(id, func)                                                         \
    if (uMsg == WM_NOTIFY && reinterpret_cast<LPNMHDR>(lParam)->idFrom == static_cast<UINT_PTR>(id)) { \
        bHandled = TRUE;                                                                        \
        lResult = func(static_cast<int>(wParam), reinterpret_cast<LPNMHDR>(lParam), bHandled);  \
        if (bHandled) return TRUE;                                                              \
    }

// Matches a code from any sender, so a handler meant for one control has to check pnmh->hwndFrom
// or idFrom itself.
#define QOV_NOTIFY_CODE_HANDLER(cd, func)                                                       \
    if (uMsg == WM_NOTIFY && reinterpret_cast<LPNMHDR>(lParam)->code == static_cast<UINT>(cd)) { \
        bHandled = TRUE;                                                                        \
        lResult = func(static_cast<int>(wParam), reinterpret_cast<LPNMHDR>(lParam), bHandled);  \
        if (bHandled) return TRUE;                                                              \
    }

// Both ends are included. IDs are compared at full pointer width here, not cut to 16 bits as in
// the command range.
#define QOV_NOTIFY_RANGE_HANDLER(idFirst, idLast, func)                                         \
    if (uMsg == WM_NOTIFY && reinterpret_cast<LPNMHDR>(lParam)->idFrom >= static_cast<UINT_PTR>(idFirst) && \
        reinterpret_cast<LPNMHDR>(lParam)->idFrom <= static_cast<UINT_PTR>(idLast)) {           \
        bHandled = TRUE;                                                                        \
        lResult = func(static_cast<int>(wParam), reinterpret_cast<LPNMHDR>(lParam), bHandled);  \
        if (bHandled) return TRUE;                                                              \
    }

// Reflected notifications, as a control sees them.
#define QOV_REFLECTED_COMMAND_CODE_HANDLER(code, func)                                            \
    if (uMsg == QOV_OCM_COMMAND && HIWORD(wParam) == static_cast<WORD>(code)) {                   \
        bHandled = TRUE;                                                                          \
        lResult = func(HIWORD(wParam), LOWORD(wParam), reinterpret_cast<HWND>(lParam), bHandled); \
        if (bHandled) return TRUE;                                                                \
    }

// A plain WM_NOTIFY, such as one a list view gets from its own header control, is 0x004E and does
// not match here. A control may need both kinds of entry.
#define QOV_REFLECTED_NOTIFY_CODE_HANDLER(cd, func)                                             \
    if (uMsg == QOV_OCM_NOTIFY && reinterpret_cast<LPNMHDR>(lParam)->code == static_cast<UINT>(cd)) { \
        bHandled = TRUE;                                                                        \
        lResult = func(static_cast<int>(wParam), reinterpret_cast<LPNMHDR>(lParam), bHandled);  \
        if (bHandled) return TRUE;                                                              \
    }

// The class name is written out, so the call goes to that base's map 0 even when this class has a
// map of its own. FALSE lets the search go on with the next entry. Entries placed above the chain
// override the base's handlers.
#define QOV_CHAIN_MSG_MAP(theChainClass)                                                  \
    if (theChainClass::ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult)) return TRUE;

// Runs one numbered map of the base. A number the base does not have reaches its default case and
// returns FALSE, so the search simply goes on.
#define QOV_CHAIN_MSG_MAP_ALT(theChainClass, msgMapID)                                              \
    if (theChainClass::ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult, msgMapID)) return TRUE;

// The argument must be an object, so a pointer is passed as *p. The member gets this window's hWnd
// along with the message, while its handlers work on the member's own state.
#define QOV_CHAIN_MSG_MAP_MEMBER(theChainMember)                                             \
    if ((theChainMember).ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult)) return TRUE;

// Lets one helper object serve several windows: each window chains it with a different number, and
// the number picks the entries that run.
#define QOV_CHAIN_MSG_MAP_ALT_MEMBER(theChainMember, msgMapID)                                          \
    if ((theChainMember).ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult, msgMapID)) return TRUE;

// There is no message test, so whatever gets this far is passed on and bHandled alone decides
// whether the search ends. Place it after the parent's own command and notify entries, or the
// controls get those notifications first.
#define QOV_REFLECT_NOTIFICATIONS()                                              \
    {                                                                            \
        bHandled = TRUE;                                                         \
        lResult = ::QovReflectNotifications(hWnd, uMsg, wParam, lParam, bHandled);     \
        if (bHandled) return TRUE;                                               \
    }

// Belongs after the reflected entries, since a message it answers goes no further. It does not use
// bHandled; the function's return value ends the search.
#define QOV_DEFAULT_REFLECTION_HANDLER()                                                      \
    if (::QovDefaultReflectionHandler(hWnd, uMsg, wParam, lParam, lResult)) return TRUE;

// The default case covers a map number the class lacks. Callers must go by the BOOL: after FALSE,
// lResult may still hold what a declining handler returned. Members declared after the map are
// public until the next access specifier, because the opening macro switched to public.
#define QOV_END_MSG_MAP() \
    break;                \
    default:              \
        break;            \
        }                 \
        return FALSE;     \
        }
