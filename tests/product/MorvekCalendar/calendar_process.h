// MorvekCalendar.exe in a process of its own, and the parts of its window that a test drives from
// outside: the list (read and selected through memory of the calendar's process, since list-view
// messages carry pointers) and the buttons.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

namespace caltest {

class CalendarProcess {
public:
    // Starts the program with the arguments; the window shows without taking the activation.
    explicit CalendarProcess(const std::wstring& arguments);
    ~CalendarProcess();
    CalendarProcess(const CalendarProcess&) = delete;
    CalendarProcess& operator=(const CalendarProcess&) = delete;

    bool Started() const { return m_process != nullptr; }
    HANDLE Process() const { return m_process; }
    // Its visible top-level window, waited for (null when none came or the process ended).
    HWND WaitForWindow(DWORD timeoutMs = 15000);
    // Its visible top-level window other than those, titled so (null: any title), waited for.
    HWND WaitForOtherWindow(std::vector<HWND> except, const wchar_t* title = nullptr, DWORD timeoutMs = 10000);
    // The exit code once it ended (-1001 when it did not in time).
    int WaitForExit(DWORD timeoutMs = 15000);

private:
    HANDLE m_process = nullptr;
    DWORD m_id = 0;
};

// A child of the window by class and text (text null: any).
HWND ChildOf(HWND window, const wchar_t* className, const wchar_t* text = nullptr);

class RemoteList {
public:
    RemoteList(HANDLE process, HWND list);
    ~RemoteList();
    RemoteList(const RemoteList&) = delete;
    RemoteList& operator=(const RemoteList&) = delete;

    int Count() const;
    std::wstring Text(int item, int column) const;
    std::vector<std::wstring> Row(int item, int columns = 5) const;
    int FindTitle(const std::wstring& title) const;  // the row whose column 2 is the title, or -1
    void Select(int item);

private:
    HANDLE m_process;
    HWND m_list;
    void* m_remote = nullptr;
};

// Counts the "Morvek_CalendarEventModified" messages that reach a hidden top-level window of this
// process.
class BroadcastCounter {
public:
    BroadcastCounter();
    ~BroadcastCounter();
    BroadcastCounter(const BroadcastCounter&) = delete;
    BroadcastCounter& operator=(const BroadcastCounter&) = delete;

    // Pumps this thread's messages until at least count arrived; false when they did not in time.
    bool WaitFor(int count, DWORD timeoutMs = 5000);
    int Count() const;

private:
    HWND m_window = nullptr;
};

}  // namespace caltest
