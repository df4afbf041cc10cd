/*
 * Runs a thread's message loop and keeps a process-wide table of loops by thread id. Run, which
 * waits for messages, and PumpPending, which does not, both pass what they take to Dispatch, where
 * a filter can keep a message from its window. RunUntil repeats PumpPending with short waits
 * between. The filter and handler lists hold plain pointers without a lock, so they belong to the
 * loop's own thread and an object must be removed before it is destroyed; the table of loops is
 * guarded by a mutex.
 */
#include "winlayer/app.h"

#include <algorithm>

#include "winlayer/window.h"

namespace {
template <class T>
BOOL AddOnce(std::vector<T*>& list, T* item) {
    // Refusing duplicates means a single removal takes an item out completely.
    if (!item || std::find(list.begin(), list.end(), item) != list.end()) return FALSE;
    list.push_back(item);
    return TRUE;
}
template <class T>
BOOL RemoveOne(std::vector<T*>& list, T* item) {
    auto it = std::find(list.begin(), list.end(), item);
    if (it == list.end()) return FALSE;
    list.erase(it);
    return TRUE;
}
constexpr UINT kSysTimer = 0x0118;  // the caret blink timer
}  // namespace

BOOL CQovMessageLoop::AddMessageFilter(CQovMessageFilter* filter) { return AddOnce(m_filters, filter); }
BOOL CQovMessageLoop::RemoveMessageFilter(CQovMessageFilter* filter) { return RemoveOne(m_filters, filter); }
BOOL CQovMessageLoop::AddIdleHandler(CQovIdleHandler* handler) { return AddOnce(m_idleHandlers, handler); }
BOOL CQovMessageLoop::RemoveIdleHandler(CQovIdleHandler* handler) { return RemoveOne(m_idleHandlers, handler); }

BOOL CQovMessageLoop::PreTranslateMessage(MSG* pMsg) {
    // A filter may remove itself or others while it runs: walk a copy, skipping those gone.
    std::vector<CQovMessageFilter*> filters = m_filters;
    for (auto it = filters.rbegin(); it != filters.rend(); ++it) {
        if (std::find(m_filters.begin(), m_filters.end(), *it) == m_filters.end()) continue;
        if ((*it)->PreTranslateMessage(pMsg)) return TRUE;
    }
    return FALSE;
}

BOOL CQovMessageLoop::OnIdle(int) {
    // The copy serves the same purpose as in PreTranslateMessage; a handler added during this pass
    // first runs in the next one.
    std::vector<CQovIdleHandler*> handlers = m_idleHandlers;
    for (CQovIdleHandler* h : handlers) {
        if (std::find(m_idleHandlers.begin(), m_idleHandlers.end(), h) == m_idleHandlers.end()) continue;
        h->OnIdle();
    }
    return FALSE;  // no more idle work: wait for the next message
}

BOOL CQovMessageLoop::IsIdleMessage(const MSG* pMsg) {
    switch (pMsg->message) {
    case WM_MOUSEMOVE:
    case WM_NCMOUSEMOVE:
    case WM_PAINT:
    case kSysTimer:
        return FALSE;
    default:
        return TRUE;
    }
}

void CQovMessageLoop::Dispatch(MSG& msg) {
    if (!PreTranslateMessage(&msg)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

int CQovMessageLoop::Run() {
    bool doIdle = true;
    int idleCount = 0;
    MSG msg{};
    for (;;) {
        // PM_NOREMOVE leaves the message for GetMessageW below. An override of OnIdle that returns
        // TRUE is called again, with counts 0, 1, 2 and so on, while the queue stays empty.
        while (doIdle && !::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            if (!OnIdle(idleCount++)) doIdle = false;
        }
        BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
        if (got == -1) continue;  // an invalid window handle; the loop goes on
        if (!got) break;
        Dispatch(msg);
        if (IsIdleMessage(&msg)) {
            doIdle = true;
            idleCount = 0;
        }
    }
    m_exitCode = static_cast<int>(msg.wParam);
    return m_exitCode;
}

BOOL CQovMessageLoop::PumpPending() {
    MSG msg{};
    bool any = false;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // The quit message is removed and not posted again, so the caller has to act on FALSE; the
        // idle handlers are skipped.
        if (msg.message == WM_QUIT) {
            m_exitCode = static_cast<int>(msg.wParam);
            return FALSE;
        }
        Dispatch(msg);
        if (IsIdleMessage(&msg)) any = true;
    }
    if (any) OnIdle(0);
    return TRUE;
}

BOOL CQovMessageLoop::RunUntil(const std::function<bool()>& done, DWORD timeoutMs) {
    DWORD start = ::GetTickCount();
    for (;;) {
        if (!PumpPending()) return done() ? TRUE : FALSE;
        if (done()) return TRUE;
        // Unsigned subtraction survives the tick counter's wrap: from 0xFFFFFFF0 to 0x10 is 0x20,
        // or 32 ms.
        DWORD elapsed = ::GetTickCount() - start;
        // Returning here keeps the remaining time below from wrapping under zero. The wait is
        // capped at 50 ms so that done() is polled even when no message comes; with 20 ms left it
        // is 20.
        if (elapsed >= timeoutMs) return FALSE;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, std::min<DWORD>(timeoutMs - elapsed, 50), QS_ALLINPUT);
    }
}

HINSTANCE CQovAppModule::GetModuleInstance() const { return QovGetModuleInstance(); }

HINSTANCE CQovAppModule::GetResourceInstance() const { return m_resources ? m_resources : QovGetModuleInstance(); }

BOOL CQovAppModule::AddMessageLoop(CQovMessageLoop* loop) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (!loop) return FALSE;
    // emplace does not replace: a second loop for the same thread is refused and the first stays.
    return m_loops.emplace(::GetCurrentThreadId(), loop).second ? TRUE : FALSE;
}

BOOL CQovAppModule::RemoveMessageLoop() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_loops.erase(::GetCurrentThreadId()) ? TRUE : FALSE;
}

CQovMessageLoop* CQovAppModule::GetMessageLoop(DWORD threadId) {
    // The lock covers the lookup alone, so the loop must outlive the caller's use of the pointer.
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_loops.find(threadId);
    return it == m_loops.end() ? nullptr : it->second;
}

HINSTANCE QovGetResourceInstance() { return QovGetAppModule().GetResourceInstance(); }

CQovAppModule& QovGetAppModule() {
    // Built on the first call, so static objects elsewhere can use it during their own
    // construction.
    static CQovAppModule module;
    return module;
}
