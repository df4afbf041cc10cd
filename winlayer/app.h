// The application module and its message loops: message filters see every message before it is
// dispatched (the last one added first), idle handlers run once the queue has been emptied.
#pragma once

#include <windows.h>

#include <functional>
#include <map>
#include <mutex>
#include <vector>

class CQovMessageFilter {
public:
    // TRUE: the message is taken and not dispatched.
    virtual BOOL PreTranslateMessage(MSG* pMsg) = 0;

protected:
    ~CQovMessageFilter() = default;
};

class CQovIdleHandler {
public:
    virtual BOOL OnIdle() = 0;

protected:
    ~CQovIdleHandler() = default;
};

class CQovMessageLoop {
public:
    virtual ~CQovMessageLoop() = default;

    BOOL AddMessageFilter(CQovMessageFilter* filter);
    BOOL RemoveMessageFilter(CQovMessageFilter* filter);
    BOOL AddIdleHandler(CQovIdleHandler* handler);
    BOOL RemoveIdleHandler(CQovIdleHandler* handler);

    // The GetMessage loop; answers WM_QUIT's exit code.
    int Run();
    // Handles what is queued now, then runs the idle handlers once when anything came. FALSE when
    // WM_QUIT arrived (its code is in ExitCode). Never waits.
    BOOL PumpPending();
    // Pumps until done() holds, WM_QUIT arrives or timeoutMs passes; TRUE when done() held.
    BOOL RunUntil(const std::function<bool()>& done, DWORD timeoutMs = 5000);
    int ExitCode() const { return m_exitCode; }

    // The filters, last added first; TRUE when one took the message.
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    // The idle handlers in the order added.
    virtual BOOL OnIdle(int idleCount);

    // Messages that do not end an idle period (mouse moves that do not move, paints, the caret timer).
    static BOOL IsIdleMessage(const MSG* pMsg);

private:
    void Dispatch(MSG& msg);

    std::vector<CQovMessageFilter*> m_filters;
    std::vector<CQovIdleHandler*> m_idleHandlers;
    int m_exitCode = 0;
};

class CQovAppModule {
public:
    HINSTANCE GetModuleInstance() const;
    HINSTANCE GetResourceInstance() const;
    void SetResourceInstance(HINSTANCE instance) { m_resources = instance; }

    // One loop per thread; the loop is not owned.
    BOOL AddMessageLoop(CQovMessageLoop* loop);
    BOOL RemoveMessageLoop();
    CQovMessageLoop* GetMessageLoop(DWORD threadId = ::GetCurrentThreadId());

private:
    HINSTANCE m_resources = nullptr;
    std::mutex m_lock;
    std::map<DWORD, CQovMessageLoop*> m_loops;
};

// The process-wide module object.
CQovAppModule& QovGetAppModule();
