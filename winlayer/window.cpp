#include "winlayer/window.h"

#include <prsht.h>

#include <map>
#include <mutex>
#include <unordered_map>

#include "winlayer/winlog.h"

extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace {

// The property that holds a window's object; an atom of our own so that no other code's property
// (or its use of GWLP_USERDATA) can clash with it.
LPCWSTR BindingProperty() {
    static const ATOM atom = ::GlobalAddAtomW(L"QovWindowObject");
    return MAKEINTATOM(atom);
}

// The same binding kept in the process as well: every message to one of our windows looks its object
// up, and under Wine a window property is a round trip to the server. The property stays for whoever
// reads it from outside this layer.
class CBindingTable {
public:
    // Never destroyed: windows may still get messages while the process ends.
    static CBindingTable& Get() {
        static CBindingTable* table = new CBindingTable;
        return *table;
    }
    void Set(HWND hWnd, void* obj) {
        ::AcquireSRWLockExclusive(&m_lock);
        m_objects[hWnd] = obj;
        ::ReleaseSRWLockExclusive(&m_lock);
        ::SetPropW(hWnd, BindingProperty(), reinterpret_cast<HANDLE>(obj));
    }
    void Remove(HWND hWnd) {
        ::AcquireSRWLockExclusive(&m_lock);
        m_objects.erase(hWnd);
        ::ReleaseSRWLockExclusive(&m_lock);
        ::RemovePropW(hWnd, BindingProperty());
    }
    void* Find(HWND hWnd) {
        ::AcquireSRWLockShared(&m_lock);
        auto it = m_objects.find(hWnd);
        void* obj = it != m_objects.end() ? it->second : nullptr;
        ::ReleaseSRWLockShared(&m_lock);
        return obj;
    }

private:
    SRWLOCK m_lock = SRWLOCK_INIT;
    std::unordered_map<HWND, void*> m_objects;
};

// Default procedures of our registered classes, for messages of windows that have no object (those
// before WM_NCCREATE, and windows of a superclass created by others, e.g. from a dialog template).
struct ClassProcs {
    std::mutex lock;
    std::map<ATOM, WNDPROC> procs;
};
ClassProcs& GetClassProcs() {
    static ClassProcs procs;
    return procs;
}

WNDPROC ClassDefaultProc(HWND hWnd) {
    ATOM atom = static_cast<ATOM>(::GetClassWord(hWnd, GCW_ATOM));
    ClassProcs& cp = GetClassProcs();
    std::lock_guard<std::mutex> guard(cp.lock);
    auto it = cp.procs.find(atom);
    return it != cp.procs.end() && it->second ? it->second : ::DefWindowProcW;
}

// The object that the window or dialog being created on this thread may bind. A window of one of
// our classes created by anyone else carries other create data, which is never taken for an object.
thread_local CQovWindowObject* t_pending = nullptr;

}  // namespace

HINSTANCE QovGetModuleInstance() { return reinterpret_cast<HINSTANCE>(&__ImageBase); }

// ---- CQovWindow ----

HWND CQovWindow::Create(LPCWSTR className, HWND hWndParent, const RECT& rc, LPCWSTR windowName, DWORD style,
                        DWORD exStyle, UINT_PTR idOrMenu, LPVOID createParam) {
    m_hWnd = ::CreateWindowExW(exStyle, className, windowName, style, rc.left, rc.top, rc.right - rc.left,
                               rc.bottom - rc.top, hWndParent, reinterpret_cast<HMENU>(idOrMenu),
                               QovGetModuleInstance(), createParam);
    if (!m_hWnd) QovWinLayerLog(L"Failed to create window of class %ls: %lu", HIWORD(reinterpret_cast<UINT_PTR>(className)) ? className : L"#atom", ::GetLastError());
    return m_hWnd;
}

BOOL CQovWindow::DestroyWindow() {
    if (!::DestroyWindow(m_hWnd)) return FALSE;
    m_hWnd = nullptr;
    return TRUE;
}

BOOL CQovWindow::ScreenToClient(RECT* rc) const {
    return ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(rc), 2) != 0 || ::GetLastError() == 0;
}

BOOL CQovWindow::ClientToScreen(RECT* rc) const {
    return ::MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<POINT*>(rc), 2) != 0 || ::GetLastError() == 0;
}

BOOL CQovWindow::CenterWindow(HWND hWndCenter) {
    RECT rcWnd = WindowRect();
    RECT rcArea{};
    if (!hWndCenter) hWndCenter = (GetStyle() & WS_CHILD) ? GetParent() : ::GetWindow(m_hWnd, GW_OWNER);
    if (hWndCenter && !(GetStyle() & WS_CHILD)) {
        ::GetWindowRect(hWndCenter, &rcArea);
    } else if (hWndCenter) {
        ::GetClientRect(hWndCenter, &rcArea);
        ::MapWindowPoints(hWndCenter, ::GetParent(m_hWnd), reinterpret_cast<POINT*>(&rcArea), 2);
    } else {
        ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &rcArea, 0);
    }
    int w = rcWnd.right - rcWnd.left, h = rcWnd.bottom - rcWnd.top;
    int x = (rcArea.left + rcArea.right - w) / 2, y = (rcArea.top + rcArea.bottom - h) / 2;
    return ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

std::wstring CQovWindow::GetWindowText() const {
    int len = ::GetWindowTextLengthW(m_hWnd);
    if (len <= 0) return std::wstring();
    std::wstring text(static_cast<size_t>(len) + 1, L'\0');
    int got = ::GetWindowTextW(m_hWnd, text.data(), len + 1);
    text.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return text;
}

HWND CQovWindow::GetTopLevelParent() const {
    HWND h = m_hWnd;
    while (h && (::GetWindowLongPtrW(h, GWL_STYLE) & WS_CHILD)) h = ::GetParent(h);
    return h;
}

namespace {
BOOL ModifyStyleBits(HWND hWnd, int index, DWORD remove, DWORD add, UINT flags) {
    DWORD style = static_cast<DWORD>(::GetWindowLongPtrW(hWnd, index));
    DWORD next = (style & ~remove) | add;
    if (style == next) return FALSE;
    ::SetWindowLongPtrW(hWnd, index, static_cast<LONG_PTR>(next));
    if (flags)
        ::SetWindowPos(hWnd, nullptr, 0, 0, 0, 0,
                       SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED | flags);
    return TRUE;
}
}  // namespace

BOOL CQovWindow::ModifyStyle(DWORD remove, DWORD add, UINT flags) {
    return ModifyStyleBits(m_hWnd, GWL_STYLE, remove, add, flags);
}

BOOL CQovWindow::ModifyStyleEx(DWORD remove, DWORD add, UINT flags) {
    return ModifyStyleBits(m_hWnd, GWL_EXSTYLE, remove, add, flags);
}

// ---- CQovWndClassInfo ----

CQovWndClassInfo::CQovWndClassInfo(LPCWSTR className, UINT style, HBRUSH background)
    : m_style(style), m_background(background) {
    if (className) m_name = className;
    m_hCursor = ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
}

CQovWndClassInfo::CQovWndClassInfo(LPCWSTR className, LPCWSTR origClassName) : m_origName(origClassName) {
    if (className) m_name = className;
}

ATOM CQovWndClassInfo::Register(WNDPROC* superProc) {
    ClassProcs& cp = GetClassProcs();
    std::lock_guard<std::mutex> guard(cp.lock);
    if (m_atom) {
        *superProc = m_superProc;
        return m_atom;
    }
    // A class without a name is named after this object, which is unique in the process.
    if (m_name.empty()) {
        wchar_t buf[40];
        ::wsprintfW(buf, L"Qov:%p", static_cast<void*>(this));
        m_name = buf;
    }
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    HINSTANCE module = QovGetModuleInstance();
    if (!m_origName.empty()) {
        if (!::GetClassInfoExW(nullptr, m_origName.c_str(), &wc) && !::GetClassInfoExW(module, m_origName.c_str(), &wc)) {
            QovWinLayerLog(L"Failed to find window class %ls to superclass", m_origName.c_str());
            return 0;
        }
        m_superProc = wc.lpfnWndProc;
        wc.style &= ~CS_GLOBALCLASS;  // our copy belongs to this module only
        wc.cbSize = sizeof(wc);
    } else {
        m_superProc = ::DefWindowProcW;
        wc.style = m_style;
        wc.hCursor = m_hCursor;
        wc.hbrBackground = m_background;
        wc.hIcon = m_hIcon;
        wc.hIconSm = m_hIconSm;
    }
    wc.lpfnWndProc = CQovWindowObject::WindowProc;
    wc.hInstance = module;
    wc.lpszClassName = m_name.c_str();
    wc.lpszMenuName = nullptr;
    ATOM atom = ::RegisterClassExW(&wc);
    if (!atom && ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS) {
        WNDCLASSEXW existing{};
        existing.cbSize = sizeof(existing);
        atom = static_cast<ATOM>(::GetClassInfoExW(module, m_name.c_str(), &existing));
    }
    if (!atom) {
        QovWinLayerLog(L"Failed to register window class %ls: %lu", m_name.c_str(), ::GetLastError());
        return 0;
    }
    m_atom = atom;
    cp.procs[atom] = m_superProc;
    *superProc = m_superProc;
    return m_atom;
}

// ---- binding ----

struct CQovBinding {
    static void Bind(CQovWindowObject* obj, HWND hWnd) {
        *obj->m_phWnd = hWnd;
        obj->m_bDestroyed = false;
        CBindingTable::Get().Set(hWnd, obj);
    }
    // Takes the object off its window; for a subclassed window the old procedure comes back, unless
    // someone subclassed after us (then our procedure stays and passes the window's messages on).
    static void Unbind(CQovWindowObject* obj, HWND hWnd) {
        CBindingTable::Get().Remove(hWnd);
        if (obj->m_bSubclassed) {
            if (reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(hWnd, GWLP_WNDPROC)) == obj->GetWindowProc())
                ::SetWindowLongPtrW(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(obj->m_pfnSuperWindowProc));
            obj->m_bSubclassed = false;
        }
    }
    static CQovWindowObject* TakePending(void* candidate) {
        if (!candidate || candidate != t_pending) return nullptr;
        t_pending = nullptr;
        return static_cast<CQovWindowObject*>(candidate);
    }
};

CQovWindowObject* CQovWindowObject::FromHandle(HWND hWnd) {
    if (!hWnd) return nullptr;
    return static_cast<CQovWindowObject*>(CBindingTable::Get().Find(hWnd));
}

WNDPROC CQovWindowObject::GetWindowProc() { return WindowProc; }

CQovWindowObject::~CQovWindowObject() {
    // An object that dies before its window leaves the window running without it.
    HWND hWnd = *m_phWnd;
    if (hWnd && ::IsWindow(hWnd) && FromHandle(hWnd) == this) {
        CBindingTable::Get().Remove(hWnd);
        if (m_bSubclassed && reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(hWnd, GWLP_WNDPROC)) == WindowProc)
            ::SetWindowLongPtrW(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuperWindowProc));
    }
    if (t_pending == this) t_pending = nullptr;
}

LRESULT CQovWindowObject::DefWindowProc(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (m_bDialog || !m_pfnSuperWindowProc) return 0;
    return ::CallWindowProcW(m_pfnSuperWindowProc, *m_phWnd, uMsg, wParam, lParam);
}

LRESULT CQovWindowObject::DefWindowProc() {
    if (!m_pCurrentMsg) return 0;
    return DefWindowProc(m_pCurrentMsg->message, m_pCurrentMsg->wParam, m_pCurrentMsg->lParam);
}

LRESULT CQovWindowObject::Route(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& handled) {
    MSG msg{hWnd, uMsg, wParam, lParam, 0, {0, 0}};
    const MSG* outer = m_pCurrentMsg;
    m_pCurrentMsg = &msg;
    ++m_nDepth;
    LRESULT result = 0;
    handled = ProcessWindowMessage(hWnd, uMsg, wParam, lParam, result, 0);
    m_pCurrentMsg = outer;
    // After a nested WM_NCDESTROY the window is gone: no default processing for the outer message.
    if (!handled && !m_bDialog && (!m_bDestroyed || uMsg == WM_NCDESTROY))
        result = ::CallWindowProcW(m_pfnSuperWindowProc, hWnd, uMsg, wParam, lParam);
    if (uMsg == WM_NCDESTROY) {
        CQovBinding::Unbind(this, hWnd);
        m_bDestroyed = true;
    }
    if (--m_nDepth == 0 && m_bDestroyed) {
        m_bDestroyed = false;
        *m_phWnd = nullptr;
        // Last use of the object here: OnFinalMessage may delete it.
        OnFinalMessage(hWnd);
    }
    return result;
}

LRESULT CALLBACK CQovWindowObject::WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    CQovWindowObject* obj = FromHandle(hWnd);
    if (!obj && uMsg == WM_NCCREATE) {
        obj = CQovBinding::TakePending(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        if (obj) CQovBinding::Bind(obj, hWnd);
    }
    // A stale binding (the object has moved on to another window) or none: nothing of ours runs.
    if (!obj || *obj->m_phWnd != hWnd || obj->m_bDestroyed) {
        if (obj) CBindingTable::Get().Remove(hWnd);
        return ::CallWindowProcW(ClassDefaultProc(hWnd), hWnd, uMsg, wParam, lParam);
    }
    BOOL handled = FALSE;
    return obj->Route(hWnd, uMsg, wParam, lParam, handled);
}

namespace {
// Messages whose answer a dialog procedure returns itself instead of through DWLP_MSGRESULT.
bool DialogAnswersDirectly(UINT uMsg) {
    switch (uMsg) {
    case WM_COMPAREITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_INITDIALOG:
    case WM_QUERYDRAGICON:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
        return true;
    default:
        return false;
    }
}

}  // namespace

INT_PTR CALLBACK CQovWindowObject::DialogProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    CQovWindowObject* obj = FromHandle(hWnd);
    if (!obj && uMsg == WM_INITDIALOG) {
        obj = CQovBinding::TakePending(reinterpret_cast<void*>(lParam));
        if (obj) CQovBinding::Bind(obj, hWnd);
    }
    if (!obj || *obj->m_phWnd != hWnd || obj->m_bDestroyed) return FALSE;
    if (uMsg == WM_INITDIALOG) lParam = obj->m_lInitParam;
    BOOL handled = FALSE;
    LRESULT result = obj->Route(hWnd, uMsg, wParam, lParam, handled);
    if (!handled) return FALSE;
    if (DialogAnswersDirectly(uMsg)) return static_cast<INT_PTR>(result);
    if (::IsWindow(hWnd)) ::SetWindowLongPtrW(hWnd, DWLP_MSGRESULT, result);
    return TRUE;
}

INT_PTR CALLBACK CQovWindowObject::PropPageProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    // Pages are created by the sheet when first shown; the page object rides in PROPSHEETPAGE::lParam.
    if (uMsg == WM_INITDIALOG && !FromHandle(hWnd) && lParam) {
        auto* obj = reinterpret_cast<CQovWindowObject*>(reinterpret_cast<const PROPSHEETPAGEW*>(lParam)->lParam);
        if (obj) {
            CQovBinding::Bind(obj, hWnd);
            obj->m_lInitParam = lParam;
        }
    }
    return DialogProc(hWnd, uMsg, wParam, lParam);
}

void CQovWindowObject::ExpectDialog(LPARAM initParam) {
    m_bDialog = true;
    m_pfnSuperWindowProc = nullptr;
    m_lInitParam = initParam;
    t_pending = this;
}

void CQovWindowObject::DoneCreating(const CQovWindowObject* obj) {
    if (t_pending == obj) t_pending = nullptr;
}

HWND CQovWindowObject::CreateBound(ATOM atom, WNDPROC superProc, HWND hWndParent, const RECT& rc, LPCWSTR windowName,
                                   DWORD style, DWORD exStyle, UINT_PTR idOrMenu) {
    if (*m_phWnd) {
        QovWinLayerLog(L"Window object already has a window");
        return nullptr;
    }
    m_pfnSuperWindowProc = superProc ? superProc : ::DefWindowProcW;
    m_bDialog = false;
    int x = rc.left, y = rc.top, cx = rc.right - rc.left, cy = rc.bottom - rc.top;
    if (rc.left == CW_USEDEFAULT) x = y = cx = cy = CW_USEDEFAULT;
    t_pending = this;
    HWND hWnd = ::CreateWindowExW(exStyle, MAKEINTATOM(atom), windowName, style, x, y, cx, cy, hWndParent,
                                  reinterpret_cast<HMENU>(idOrMenu), QovGetModuleInstance(), this);
    DWORD error = ::GetLastError();
    // Once bound, a window that failed after WM_NCCREATE has been through OnFinalMessage, which may
    // have deleted this object: then nothing of it may be touched here.
    bool bound = t_pending != this;
    if (!bound) t_pending = nullptr;
    if (!hWnd) {
        QovWinLayerLog(L"Failed to create window: %lu", error);
        if (!bound) *m_phWnd = nullptr;
    }
    return hWnd;
}

BOOL CQovWindowObject::SubclassWindow(HWND hWnd) {
    if (*m_phWnd || !::IsWindow(hWnd) || FromHandle(hWnd)) return FALSE;
    WNDPROC proc = GetWindowProc();
    WNDPROC old = reinterpret_cast<WNDPROC>(::SetWindowLongPtrW(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc)));
    if (!old) return FALSE;
    m_pfnSuperWindowProc = old;
    m_bDialog = false;
    m_bSubclassed = true;
    CQovBinding::Bind(this, hWnd);
    return TRUE;
}

HWND CQovWindowObject::UnsubclassWindow() {
    HWND hWnd = *m_phWnd;
    if (!m_bSubclassed || !hWnd) return nullptr;
    // Someone subclassed on top of us: taking our procedure out would cut theirs off too.
    if (reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(hWnd, GWLP_WNDPROC)) != GetWindowProc()) return nullptr;
    CQovBinding::Unbind(this, hWnd);
    m_pfnSuperWindowProc = ::DefWindowProcW;
    *m_phWnd = nullptr;
    return hWnd;
}

// ---- reflection ----

LRESULT QovReflectNotifications(HWND hWndParent, UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
    HWND child = nullptr;
    switch (uMsg) {
    case WM_COMMAND:
        child = reinterpret_cast<HWND>(lParam);
        break;
    case WM_NOTIFY:
        if (lParam) child = reinterpret_cast<LPNMHDR>(lParam)->hwndFrom;
        break;
    case WM_PARENTNOTIFY:
        switch (LOWORD(wParam)) {
        case WM_CREATE:
        case WM_DESTROY:
            child = reinterpret_cast<HWND>(lParam);
            break;
        default:
            child = ::GetDlgItem(hWndParent, HIWORD(wParam));
            break;
        }
        break;
    case WM_DRAWITEM:
        if (wParam && lParam) child = reinterpret_cast<LPDRAWITEMSTRUCT>(lParam)->hwndItem;
        break;
    case WM_MEASUREITEM:
        if (wParam && lParam) child = ::GetDlgItem(hWndParent, reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam)->CtlID);
        break;
    case WM_COMPAREITEM:
        if (wParam && lParam) child = reinterpret_cast<LPCOMPAREITEMSTRUCT>(lParam)->hwndItem;
        break;
    case WM_DELETEITEM:
        if (wParam && lParam) child = reinterpret_cast<LPDELETEITEMSTRUCT>(lParam)->hwndItem;
        break;
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
        child = reinterpret_cast<HWND>(lParam);
        break;
    default:
        break;
    }
    // Menus (no child), and a parent's own messages sent to itself, are not reflected.
    if (!child || child == hWndParent || !::IsWindow(child)) {
        bHandled = FALSE;
        return 1;
    }
    return ::SendMessageW(child, QOV_OCM__BASE + uMsg, wParam, lParam);
}

BOOL QovDefaultReflectionHandler(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult) {
    switch (uMsg) {
    case QOV_OCM_COMMAND:
    case QOV_OCM_NOTIFY:
    case QOV_OCM_PARENTNOTIFY:
    case QOV_OCM_DRAWITEM:
    case QOV_OCM_MEASUREITEM:
    case QOV_OCM_COMPAREITEM:
    case QOV_OCM_DELETEITEM:
    case QOV_OCM_VKEYTOITEM:
    case QOV_OCM_CHARTOITEM:
    case QOV_OCM_HSCROLL:
    case QOV_OCM_VSCROLL:
    case QOV_OCM_CTLCOLORBTN:
    case QOV_OCM_CTLCOLORDLG:
    case QOV_OCM_CTLCOLOREDIT:
    case QOV_OCM_CTLCOLORLISTBOX:
    case QOV_OCM_CTLCOLORMSGBOX:
    case QOV_OCM_CTLCOLORSCROLLBAR:
    case QOV_OCM_CTLCOLORSTATIC:
        lResult = ::DefWindowProcW(hWnd, uMsg - QOV_OCM__BASE, wParam, lParam);
        return TRUE;
    default:
        return FALSE;
    }
}
