// The real QovTasks.exe with several windows while the user types without a pause: the other base's
// tasks come in by syncs whose ends reload every window, another window is hidden meanwhile, and the
// text being typed is a new task's row one time and a task's own text (F2) the next. Every key goes
// into the edit it was typed into. QOV_TYPING_SYNC_CYCLES sets how many rounds run.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/program/two_bases.h"

namespace {

using qtest::RealProgram;
using qtest::TwoBases;
using qtest::WaitFor;

const wchar_t* const kLists[] = {L"Home", L"Work", L"Shop"};

int Cycles() {
    const char* set = std::getenv("QOV_TYPING_SYNC_CYCLES");
    const int cycles = set ? std::atoi(set) : 0;
    return cycles > 0 ? cycles : 6;
}

// The keys typed into a window's thread, one every 40 ms, each to whatever has the focus as it
// comes, as a keyboard gives them; typing goes on until told to stop.
class Typist {
public:
    explicit Typist(HWND window) : m_thread(::GetWindowThreadProcessId(window, nullptr)) {
        m_worker = std::thread([this] {
            for (size_t i = 0; !m_stop || i % 26 != 0; ++i) {
                const wchar_t key = static_cast<wchar_t>(L'a' + i % 26);
                GUITHREADINFO info{};
                info.cbSize = sizeof(info);
                if (::GetGUIThreadInfo(m_thread, &info) && info.hwndFocus) ::SendMessageW(info.hwndFocus, WM_CHAR, key, 1);
                m_typed += key;
                ::Sleep(40);
            }
        });
    }
    // Everything typed, once the last key went.
    std::wstring Stop() {
        m_stop = true;
        m_worker.join();
        return m_typed;
    }

private:
    DWORD m_thread;
    std::atomic<bool> m_stop{false};
    std::wstring m_typed;
    std::thread m_worker;
};

// The keys of typed that are not in text after its start, in their order.
size_t Lost(const std::wstring& text, const std::wstring& start, const std::wstring& typed) {
    if (text.compare(0, start.size(), start) != 0) return typed.size();
    size_t at = start.size(), found = 0;
    for (wchar_t key : typed)
        if (at < text.size() && text[at] == key) {
            ++at;
            ++found;
        }
    return typed.size() - found;
}

class TypingSyncs : public TwoBases {
protected:
    void AddTaskTo(const std::wstring& base, const std::wstring& title, const std::wstring& text) {
        ASSERT_TRUE(qtest::WithBaseLists(base, [&](CMorvekDatabase&, std::vector<ComPtr<IQovDocument>>& lists) {
            for (const ComPtr<IQovDocument>& list : lists) {
                if (MorvekGetDocumentTitle(list.Get()) != title) continue;
                QovTodoItemArray items;
                ASSERT_TRUE(MorvekGetTodoItems(list.Get(), items));
                items.emplace_back(text, 0, 0);
                ASSERT_TRUE(MorvekSetTodoItems(list.Get(), items));
            }
        }));
    }
};

TEST_F(TypingSyncs, KeysTypedAroundSyncsHidesAndShowsOfSeveralWindowsAllReachTheirEdit) {
    ASSERT_TRUE(qtest::WithBaseLists(m_here, [](CMorvekDatabase& db, std::vector<ComPtr<IQovDocument>>&) {
        for (const wchar_t* title : kLists) {
            ComPtr<IQovDocument> list = MorvekCreateTodoListDocument(&db, MorvekGetTodoListLocation(), title);
            ASSERT_TRUE(list);
            ASSERT_TRUE(MorvekSetTodoItems(list.Get(), {QOVTODOITEMDATA(std::wstring(title) + L" task", 0, 0)}));
        }
    }));
    RealProgram program(On(m_here));
    ASSERT_TRUE(WaitFor([] { return qtest::QovTasksMainWindow() != nullptr; }));
    // Each list in a window of its own, all kept visible from then on.
    ::PostMessageW(qtest::QovTasksMainWindow(), WM_COMMAND, ID_TRAY_SHOW_ALL_TODO_LISTS, 0);
    std::vector<HWND> windows;
    for (const wchar_t* title : kLists) {
        HWND todo = nullptr;
        ASSERT_TRUE(WaitFor([&] { return (todo = program.ListWindow(title)) != nullptr; })) << "no window " << wstr::ToUtf8(title);
        windows.push_back(todo);
    }
    ASSERT_TRUE(SyncHere());
    ASSERT_TRUE(SyncThere());

    // Another start hands over to the running program, which shows its windows (the hidden one too):
    // the last of them active, the one the user then types into. (The start itself brings the
    // program's hidden main window to the front first, which ends an edit as any other activation.)
    auto anotherStart = [&] {
        RealProgram second(On(m_here));
        return second.Wait(30000) == 0;
    };
    size_t lost = 0;
    std::vector<std::string> where;
    const int cycles = Cycles();
    for (int cycle = 0; cycle < cycles; ++cycle) {
        SCOPED_TRACE(cycle);
        ASSERT_TRUE(anotherStart());
        HWND todo = nullptr;
        ASSERT_TRUE(WaitFor([&] {
            todo = ::GetForegroundWindow();
            return std::find(windows.begin(), windows.end(), todo) != windows.end();
        })) << "no todo window active";
        const size_t typedAt = static_cast<size_t>(std::find(windows.begin(), windows.end(), todo) - windows.begin());
        HWND other = windows[(typedAt + 1) % windows.size()];
        HWND tree = RealProgram::TreeOf(todo);
        ASSERT_TRUE(tree);
        const bool f2 = cycle % 2 == 1;
        qtest::SelectTreeItem(tree, f2 ? qtest::TreeRoot(tree) : qtest::TreeLast(tree));
        ::SendMessageW(tree, TVM_EDITLABELW, 0, reinterpret_cast<LPARAM>(qtest::TreeSelection(tree)));
        ASSERT_TRUE(WaitFor([&] { return qtest::TreeEdit(tree) != nullptr; }, 5000)) << "no edit";
        const std::wstring start = (f2 ? L"Edited " : L"New ") + std::to_wstring(cycle) + L" ";
        HWND edit = qtest::TreeEdit(tree);
        ::SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(start.c_str()));
        ::SendMessageW(edit, EM_SETSEL, start.size(), start.size());

        Typist typist(todo);
        ASSERT_NO_FATAL_FAILURE(AddTaskTo(m_there, kLists[typedAt], L"There " + std::to_wstring(cycle)));
        ASSERT_NO_FATAL_FAILURE(AddTaskTo(m_there, kLists[(typedAt + 2) % windows.size()], L"Also " + std::to_wstring(cycle)));
        ASSERT_TRUE(SyncThere());
        ASSERT_TRUE(SyncOf(m_here));
        // Another window hidden while the keys go on, and the moments after a sync's end.
        ::PostMessageW(other, WM_COMMAND, IDCANCEL, 0);
        ::Sleep(600);
        const std::wstring typed = typist.Stop();
        const std::wstring text = qtest::OpenEditText(tree);
        const size_t missing = Lost(text, start, typed);
        if (missing) where.push_back((f2 ? "F2 " : "row ") + std::to_string(cycle) + ": " + wstr::ToUtf8(text));
        lost += missing;
        if (HWND open = qtest::TreeEdit(tree)) ::SendMessageW(open, WM_KEYDOWN, VK_RETURN, 1);
        qtest::EndTreeEdit(tree);
    }
    EXPECT_EQ(lost, 0u) << testing::PrintToString(where);
    ASSERT_TRUE(Exit(program));
}

}  // namespace
