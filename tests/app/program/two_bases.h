// Two knowledge bases that the real QovTasks.exe synchronises through one folder, as the tests
// drive them: each base's lists read from here, the sync process run on either base with its end
// awaited, the program's own tray Sync and Exit, and typing into its trees.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/MorvekTodoLists.h"
#include "app/TodoDlg.h"
#include "foundation/QovSettings.h"
#include "kbclient/MorvekDocuments.h"
#include "kbclient/MorvekPrograms.h"
#include "tests/app/program/program_base.h"
#include "tests/app/program/program_sync.h"
#include "tests/app/program/program_windows.h"
#include "tests/support/kb_fixture.h"
#include "tests/support/real_program.h"
#include "winlayer/strings.h"

namespace qtest {

// The whole text of the open edit of a tree in another process.
inline std::wstring OpenEditText(HWND tree) {
    HWND edit = TreeEdit(tree);
    if (!edit) return L"<no edit>";
    std::wstring text(static_cast<size_t>(::SendMessageW(edit, WM_GETTEXTLENGTH, 0, 0)) + 1, L'\0');
    text.resize(static_cast<size_t>(
        ::SendMessageW(edit, WM_GETTEXT, static_cast<WPARAM>(text.size()), reinterpret_cast<LPARAM>(text.data()))));
    return text;
}

inline constexpr wchar_t kFirstList[] = L"New todo list";
inline constexpr wchar_t kFirstDefaultList[] = L"New todo list(default)";
// Long enough for the window's periodic save to have run once, wherever its period stood.
inline constexpr DWORD kOneSavePeriod = QOV_TODO_SAVE_PERIOD_MS + 5000;

// A write held open on a base from here (a transaction begun): every write of another process to it
// waits until this one ends.
class HeldWrite {
public:
    explicit HeldWrite(const std::wstring& base) : m_engine(kbdbt::OpenKb(base)) {
        if (m_engine && FAILED(m_engine->BeginUpdate())) Close();
    }
    ~HeldWrite() {
        if (m_engine) m_engine->EndUpdate();
        Close();
    }
    HeldWrite(const HeldWrite&) = delete;
    HeldWrite& operator=(const HeldWrite&) = delete;
    bool Held() const { return m_engine != nullptr; }

private:
    void Close() {
        if (m_engine) m_engine->Close();
        m_engine.Reset();
    }
    ComPtr<IQovDatabase> m_engine;
};

class TwoBases : public ::testing::Test {
protected:
    void SetUp() override {
        m_here = m_dir.Path() + L"here\\";
        m_there = m_dir.Path() + L"there\\";
        const std::wstring target = m_dir.Path() + L"target\\";
        ::CreateDirectoryW(target.c_str(), nullptr);
        // The base over there exists before its first sync, as a program's first start makes it.
        ComPtr<IQovDatabase> there = kbdbt::OpenKb(m_there);
        ASSERT_TRUE(there);
        there->Close();
        // The same folder for the program's syncs and for the ones started here, which run the sync
        // process of this test's folder; run when a test asks, never by the program's schedule.
        ASSERT_TRUE(m_settings.Use(target));
    }
    static std::wstring On(const std::wstring& base) { return L"/DatabasePath=" + base; }

    static std::wstring Line(IQovDocument* list) { return ListLine(list); }
    // "title: task task" of every list of a base, in the base's order.
    std::vector<std::wstring> Lists(const std::wstring& base, const std::wstring& location = MorvekGetTodoListLocation()) {
        std::vector<std::wstring> out;
        qtest::WithBaseLists(base, [&](CMorvekDatabase&, std::vector<ComPtr<IQovDocument>>& lists) {
            for (const ComPtr<IQovDocument>& list : lists) out.push_back(Line(list.Get()));
        }, location);
        return out;
    }
    // The tasks of the one list of a base, whole; empty without exactly one list.
    std::vector<std::wstring> TasksOf(const std::wstring& base) {
        std::vector<std::wstring> texts;
        qtest::WithBaseLists(base, [&](CMorvekDatabase&, std::vector<ComPtr<IQovDocument>>& lists) {
            QovTodoItemArray items;
            if (lists.size() == 1 && MorvekGetTodoItems(lists[0].Get(), items))
                for (const QOVTODOITEMDATA& item : items) texts.push_back(item.text);
        });
        return texts;
    }
    bool Stored(const std::wstring& base, const std::wstring& title, const std::wstring& task) {
        bool found = false;
        qtest::WithBaseLists(base, [&](CMorvekDatabase&, std::vector<ComPtr<IQovDocument>>& lists) {
            for (const ComPtr<IQovDocument>& list : lists) {
                if (MorvekGetDocumentTitle(list.Get()) != title) continue;
                QovTodoItemArray items;
                MorvekGetTodoItems(list.Get(), items);
                for (const QOVTODOITEMDATA& item : items) found = found || item.text == task;
            }
        });
        return found;
    }
    int DefaultLists(const std::wstring& base) {
        int count = 0;
        qtest::WithBaseLists(base, [&](CMorvekDatabase&, std::vector<ComPtr<IQovDocument>>& lists) {
            for (const ComPtr<IQovDocument>& list : lists) count += MorvekIsDefaultTodoList(list.Get()) ? 1 : 0;
        });
        return count;
    }
    // "title: task task" of the lists of a base marked default.
    std::vector<std::wstring> Defaults(const std::wstring& base) {
        std::vector<std::wstring> out;
        qtest::WithBaseLists(base, [&](CMorvekDatabase&, std::vector<ComPtr<IQovDocument>>& lists) {
            for (const ComPtr<IQovDocument>& list : lists)
                if (MorvekIsDefaultTodoList(list.Get())) out.push_back(Line(list.Get()));
        });
        return out;
    }
    // The GUIDs of a base's lists.
    std::vector<std::wstring> Guids(const std::wstring& base) {
        std::vector<std::wstring> out;
        qtest::WithBaseLists(base, [&](CMorvekDatabase&, std::vector<ComPtr<IQovDocument>>& lists) {
            for (const ComPtr<IQovDocument>& list : lists) out.push_back(MorvekGetDocumentGUID(list.Get()));
        });
        return out;
    }
    // Another writer (a program, a sync) appends a task to the only list of a base, with no word to
    // a program running on it.
    static void AddTaskElsewhere(const std::wstring& base, const std::wstring& text) {
        ASSERT_TRUE(qtest::WithBaseLists(base, [&](CMorvekDatabase&, std::vector<ComPtr<IQovDocument>>& lists) {
            ASSERT_EQ(lists.size(), 1u);
            QovTodoItemArray items;
            ASSERT_TRUE(MorvekGetTodoItems(lists[0].Get(), items));
            items.emplace_back(text, 0, 0);
            ASSERT_TRUE(MorvekSetTodoItems(lists[0].Get(), items));
        }));
    }
    // Each base's first start makes its own empty default list; higher is then the base whose list
    // has the higher GUID, which the lowest GUID alone passes over.
    void FirstStartOnBoth(std::wstring& higher, std::wstring& lower) {
        for (const std::wstring& base : {m_here, m_there}) {
            RealProgram program(On(base));
            ASSERT_TRUE(TreeOf(program, kFirstList)) << "no list on " << testing::PrintToString(base);
            ASSERT_TRUE(Exit(program));
        }
        const std::vector<std::wstring> here = Guids(m_here), there = Guids(m_there);
        ASSERT_EQ(here.size(), 1u);
        ASSERT_EQ(there.size(), 1u);
        const bool hereHigher = wstr::Lower(here[0]) > wstr::Lower(there[0]);
        higher = hereHigher ? m_here : m_there;
        lower = hereHigher ? m_there : m_here;
    }
    // Another writer renames the first task of the list with the title on a base.
    static void RenameFirstTaskOn(const std::wstring& base, const std::wstring& title, const std::wstring& text) {
        ASSERT_TRUE(qtest::WithBaseLists(base, [&](CMorvekDatabase&, std::vector<ComPtr<IQovDocument>>& lists) {
            for (const ComPtr<IQovDocument>& list : lists) {
                if (MorvekGetDocumentTitle(list.Get()) != title) continue;
                QovTodoItemArray items;
                ASSERT_TRUE(MorvekGetTodoItems(list.Get(), items));
                ASSERT_FALSE(items.empty());
                items[0].text = text;
                ASSERT_TRUE(MorvekSetTodoItems(list.Get(), items));
            }
        }));
    }
    // The sync process on a base, started from here; a program running on it hears of its end.
    bool SyncOf(const std::wstring& base) {
        return m_syncs.After([&] { MorvekStartSync(base, TRUE); }, {m_here, m_there});
    }
    // The sync process on the base over there, started from here.
    bool SyncThere() { return SyncOf(m_there); }
    // The other base gets the only list of here, deletes it and sends that.
    void DeleteTheListThere() {
        ASSERT_TRUE(SyncHere());
        ASSERT_TRUE(SyncThere());
        ASSERT_TRUE(qtest::WithBaseLists(m_there, [](CMorvekDatabase& db, std::vector<ComPtr<IQovDocument>>& lists) {
            ASSERT_EQ(lists.size(), 1u);
            ASSERT_TRUE(db.DeleteObject(MorvekGetDocumentGUID(lists[0].Get())));
        }));
        ASSERT_TRUE(SyncThere());
    }
    // The program's own tray Sync.
    bool SyncHere() {
        return m_syncs.After([] { ::PostMessageW(qtest::QovTasksMainWindow(), WM_COMMAND, ID_TRAY_SYNC, 0); }, {m_here, m_there});
    }
    // The tree of the program's window on the list, once the window is up.
    static HWND TreeOf(RealProgram& program, const std::wstring& title) {
        HWND todo = nullptr;
        if (!WaitFor([&] { return (todo = program.ListWindow(title)) != nullptr; })) return nullptr;
        return RealProgram::TreeOf(todo);
    }
    // The tasks a tree shows, without its blank row (whose text its open edit holds), also when the
    // blank row is all the tree holds.
    static std::wstring Tasks(RealProgram& program, HWND tree) {
        const std::wstring shape = program.Shape(tree);
        for (const std::wstring blank : {L"<New Task>", L""}) {
            if (shape == blank) return L"";
            const std::wstring last = L" " + blank;
            if (shape.size() > last.size() && shape.compare(shape.size() - last.size(), last.size(), last) == 0)
                return shape.substr(0, shape.size() - last.size());
        }
        return shape;
    }
    // Types a task and leaves the next blank row open, as Enter leaves it.
    static bool TypeAndLeaveTheNextRowOpen(HWND tree, const std::wstring& task) {
        HWND open = qtest::TreeEdit(tree);
        if (!qtest::TypeTask(tree, open ? nullptr : qtest::TreeLast(tree), task)) return false;
        return WaitFor([&] { return qtest::TreeEdit(tree) != nullptr; }, 5000);
    }
    // Ends the program by its tray's Exit; false when it does not end.
    static bool Exit(RealProgram& program) {
        ::PostMessageW(qtest::QovTasksMainWindow(), WM_COMMAND, ID_TRAY_EXIT, 0);
        return program.Wait() != -1;
    }
    // Types a task into the tree of the first list here; true once it is stored.
    bool TypeAndStoreHere(HWND tree, const std::wstring& task) {
        return TypeAndLeaveTheRow(tree, task) &&
               WaitFor([&] { return Stored(m_here, kFirstList, task); }, kOneSavePeriod);
    }
    // The tree of the program's first list once a task typed into it is stored; null when not.
    HWND FirstTreeWithStoredTask(RealProgram& program, const std::wstring& task) {
        HWND tree = TreeOf(program, kFirstList);
        return tree && TypeAndStoreHere(tree, task) ? tree : nullptr;
    }
    // The same, and then the next row left too.
    static bool TypeAndLeaveTheRow(HWND tree, const std::wstring& task) {
        if (!TypeAndLeaveTheNextRowOpen(tree, task)) return false;
        qtest::EndTreeEdit(tree);
        return true;
    }

    CQovComInit m_com;
    SyncTargetSettings m_settings;
    qtest::ScratchDir m_dir{L"qovbases"};
    std::wstring m_here, m_there;
    SyncEnds m_syncs;
};

}  // namespace qtest
