/*
 * Drives the calendar program from outside: it starts the process, polls for its windows, and
 * reads or selects rows of its list through memory allocated inside that process. RemoteList
 * borrows the process handle that CalendarProcess owns, so the process object must outlive the
 * list object. BroadcastCounter keeps its message number and count in globals that its window
 * procedure updates, so only one counter can be in use at a time. Its count moves on when the
 * thread that created it handles messages.
 */
#include "tests/product/MorvekCalendar/calendar_process.h"

#include <algorithm>

#include "tests/support/test_util.h"

namespace caltest {

namespace {

// Carries the conditions into the EnumWindows callback and the result back out. A null except or
// title means that condition is not applied.
struct Search {
    DWORD process;
    HWND found;
    const std::vector<HWND>* except = nullptr;
    const wchar_t* title = nullptr;
};

// TRUE lets the enumeration go on, and FALSE ends it at the first window that meets every
// condition.
BOOL CALLBACK FindVisibleWindowOf(HWND window, LPARAM param) {
    auto* search = reinterpret_cast<Search*>(param);
    DWORD process = 0;
    ::GetWindowThreadProcessId(window, &process);
    if (process != search->process || !::IsWindowVisible(window)) return TRUE;
    if (search->except && std::find(search->except->begin(), search->except->end(), window) != search->except->end())
        return TRUE;
    if (search->title) {
        // Holds 255 characters and the terminator, so a window with a longer title cannot match.
        wchar_t text[256] = {};
        ::GetWindowTextW(window, text, 256);
        if (std::wstring(text) != search->title) return TRUE;
    }
    search->found = window;
    return FALSE;
}

UINT g_message = 0;
int g_count = 0;

LRESULT CALLBACK CounterProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // A g_message of 0 would equal WM_NULL, so nothing is counted until a message has been
    // registered.
    if (g_message != 0 && message == g_message) ++g_count;
    return ::DefWindowProcW(window, message, wParam, lParam);
}

// Room for the text in the other process, terminator included: at most 511 characters of a cell
// come back.
constexpr int kTextChars = 512;

}  // namespace

CalendarProcess::CalendarProcess(const std::wstring& arguments) {
    // The program path is quoted because it may contain spaces. The arguments are appended as they
    // are, so a caller quotes its own where needed.
    std::wstring command = L"\"" + qtest::ProgramFolder() + L"MorvekCalendar.exe\" " + arguments;
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = SW_SHOWNOACTIVATE;
    PROCESS_INFORMATION pi{};
    // On failure m_process stays null: Started() is false and the waiting methods return at once.
    if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return;
    ::CloseHandle(pi.hThread);
    m_process = pi.hProcess;
    m_id = pi.dwProcessId;
}

CalendarProcess::~CalendarProcess() {
    if (!m_process) return;
    // A timeout of 0 only asks whether the process still runs. Termination is not immediate, so a
    // bounded wait follows before the handle is closed.
    if (::WaitForSingleObject(m_process, 0) == WAIT_TIMEOUT) ::TerminateProcess(m_process, 99);
    ::WaitForSingleObject(m_process, 5000);
    ::CloseHandle(m_process);
}

HWND CalendarProcess::WaitForWindow(DWORD timeoutMs) {
    if (!m_process) return nullptr;
    // The window is filled and shown before the program first waits for input.
    ::WaitForInputIdle(m_process, timeoutMs);
    // This count starts after the wait for input idle, which may have used up timeoutMs already,
    // so a call can take about twice that long. Waiting on the process serves as the 20 ms pause
    // and also ends the loop early when the process exits.
    for (DWORD waited = 0;; waited += 20) {
        Search search{m_id, nullptr};
        ::EnumWindows(FindVisibleWindowOf, reinterpret_cast<LPARAM>(&search));
        if (search.found) return search.found;
        if (waited >= timeoutMs || ::WaitForSingleObject(m_process, 20) != WAIT_TIMEOUT) return nullptr;
    }
}

HWND CalendarProcess::WaitForOtherWindow(std::vector<HWND> except, const wchar_t* title, DWORD timeoutMs) {
    if (!m_process) return nullptr;
    for (DWORD waited = 0;; waited += 20) {
        Search search{m_id, nullptr, &except, title};
        ::EnumWindows(FindVisibleWindowOf, reinterpret_cast<LPARAM>(&search));
        if (search.found) return search.found;
        if (waited >= timeoutMs || ::WaitForSingleObject(m_process, 20) != WAIT_TIMEOUT) return nullptr;
    }
}

int CalendarProcess::WaitForExit(DWORD timeoutMs) {
    // The two negative results tell a process that never started (-1000) from one that is still
    // running (-1001).
    if (!m_process) return -1000;
    if (::WaitForSingleObject(m_process, timeoutMs) != WAIT_OBJECT_0) return -1001;
    DWORD code = 0;
    ::GetExitCodeProcess(m_process, &code);
    return static_cast<int>(code);
}

HWND ChildOf(HWND window, const wchar_t* className, const wchar_t* text) {
    // Looks at direct children only and returns the first match.
    return ::FindWindowExW(window, nullptr, className, text);
}

RemoteList::RemoteList(HANDLE process, HWND list) : m_process(process), m_list(list) {
    // One block serves both uses: an LVITEMW at its start and 512 characters of text behind it.
    m_remote = ::VirtualAllocEx(process, nullptr, sizeof(LVITEMW) + kTextChars * sizeof(wchar_t),
                                MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
}

RemoteList::~RemoteList() {
    if (m_remote) ::VirtualFreeEx(m_process, m_remote, 0, MEM_RELEASE);
}

int RemoteList::Count() const { return static_cast<int>(::SendMessageW(m_list, LVM_GETITEMCOUNT, 0, 0)); }

std::wstring RemoteList::Text(int item, int column) const {
    if (!m_remote) return L"<no remote memory>";
    // An address in the other process: it is computed here but must never be dereferenced here.
    auto* remoteText = reinterpret_cast<wchar_t*>(static_cast<char*>(m_remote) + sizeof(LVITEMW));
    LVITEMW lv{};
    lv.iSubItem = column;
    lv.pszText = remoteText;
    lv.cchTextMax = kTextChars;
    // The structure is copied as raw bytes, so both processes must have the same pointer size. It
    // is written again for each cell, since Select uses the same block.
    if (!::WriteProcessMemory(m_process, m_remote, &lv, sizeof(lv), nullptr)) return L"<write failed>";
    const int length = static_cast<int>(
        ::SendMessageW(m_list, LVM_GETITEMTEXTW, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(m_remote)));
    // The list answers with the number of characters without the terminator; 0 stands for an empty
    // cell as well as for no answer.
    if (length <= 0) return std::wstring();
    std::wstring text(static_cast<size_t>(length), L'\0');
    if (!::ReadProcessMemory(m_process, remoteText, text.data(), text.size() * sizeof(wchar_t), nullptr))
        return L"<read failed>";
    return text;
}

std::vector<std::wstring> RemoteList::Row(int item, int columns) const {
    std::vector<std::wstring> row;
    for (int column = 0; column < columns; ++column) row.push_back(Text(item, column));
    return row;
}

// Compares whole titles and returns the first match, so titles in a test should differ.
int RemoteList::FindTitle(const std::wstring& title) const {
    for (int i = 0; i < Count(); ++i)
        if (Text(i, 2) == title) return i;
    return -1;
}

// The row must exist: the list view takes an item of -1, which FindTitle returns for no match, to
// mean all rows.
void RemoteList::Select(int item) {
    LVITEMW lv{};
    // The mask names the bits to change; without it the list would ignore the state.
    lv.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    lv.state = LVIS_SELECTED | LVIS_FOCUSED;
    if (m_remote && ::WriteProcessMemory(m_process, m_remote, &lv, sizeof(lv), nullptr))
        ::SendMessageW(m_list, LVM_SETITEMSTATE, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(m_remote));
}

BroadcastCounter::BroadcastCounter() {
    // By name, as the product's other programs know it.
    g_message = ::RegisterWindowMessageW(L"Morvek_CalendarEventModified");
    g_count = 0;
    WNDCLASSW wc{};
    wc.lpfnWndProc = CounterProc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = L"CalendarTestBroadcastCounter";
    ::RegisterClassW(&wc);
    // Top-level although never shown, because HWND_BROADCAST does not reach child or message-only
    // windows.
    m_window = ::CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance,
                                 nullptr);
}

BroadcastCounter::~BroadcastCounter() {
    if (m_window) ::DestroyWindow(m_window);
}

// The count runs from construction, not from the last call: after a successful WaitFor(1), the
// next single message is awaited with WaitFor(2).
bool BroadcastCounter::WaitFor(int count, DWORD timeoutMs) {
    const DWORD start = ::GetTickCount();
    while (g_count < count) {
        const DWORD waited = ::GetTickCount() - start;
        // Also keeps the subtraction in the wait below from going under zero and turning into a
        // huge timeout.
        if (waited >= timeoutMs) return false;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, timeoutMs - waited, QS_ALLINPUT);
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
    }
    return true;
}

// Does not pump messages, so a broadcast still waiting in the queue is not included.
int BroadcastCounter::Count() const { return g_count; }

}  // namespace caltest
