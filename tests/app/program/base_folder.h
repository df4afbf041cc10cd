// The real QovTasks.exe on a knowledge base in a scratch folder that tests move away behind Wine's
// back, as a drive, share or cloud folder that goes offline does: the base read from outside, tasks
// typed and stored, Exit ended without a box.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/MorvekTodoLists.h"
#include "app/TodoDlg.h"
#include "kbclient/MorvekDocuments.h"
#include "kbclient/MorvekTodoItems.h"
#include "tests/app/program/program_base.h"
#include "tests/support/real_program.h"
#include "tests/support/scratch_app.h"
#include "tests/support/test_util.h"
#include "tests/support/test_process.h"
#include "tests/support/unix_side.h"
#include "winlayer/com.h"
#include "winlayer/strings.h"

namespace qtest {

// The list a first start makes.
inline constexpr wchar_t kFirstListTitle[] = L"New todo list";

class BaseFolder : public ::testing::Test {
protected:
    std::wstring Base() const { return m_dir.Path() + L"kb\\"; }
    std::wstring Arguments() const { return L"/DatabasePath=" + Base(); }
    std::wstring CommandLine() const { return L"\"" + qtest::QovTasksPath() + L"\" " + Arguments(); }

    std::wstring Away() const { return m_dir.Path() + L"kb.away\\"; }
    // Renamed behind Wine's back, as a drive or share that goes away does it (from, to: in the scratch folder).
    bool MoveFolder(const std::string& from, const std::string& to) {
        const std::string dir = qtest::UnixPath(m_dir.Path());
        return qtest::RunUnix(L"mv", {dir + "/" + from, dir + "/" + to},
                               [&] { return qtest::FolderExists(m_dir.Path() + wstr::FromUtf8(to)); });
    }

    bool StoredHas(const std::wstring& text) {
        bool found = false;
        qtest::WithBaseLists(Base(), [&](CMorvekDatabase&, std::vector<ComPtr<IQovDocument>>& lists) {
            for (const ComPtr<IQovDocument>& list : lists) {
                QovTodoItemArray records;
                MorvekGetTodoItems(list.Get(), records);
                for (const QOVTODOITEMDATA& r : records) found = found || r.text == text;
            }
        });
        return found;
    }

    // Every list of the base with its tasks, "title: a b; ...".
    std::wstring AllLists() {
        std::wstring out;
        qtest::WithBaseLists(Base(), [&](CMorvekDatabase&, std::vector<ComPtr<IQovDocument>>& lists) {
            for (const ComPtr<IQovDocument>& list : lists) {
                QovTodoItemArray records;
                MorvekGetTodoItems(list.Get(), records);
                out += MorvekGetDocumentTitle(list.Get()) + L":";
                for (const QOVTODOITEMDATA& r : records) out += L" " + r.text;
                out += L"; ";
            }
        });
        return out;
    }

    // Types a task as the last row and leaves the next row that opens.
    static bool Type(HWND tree, const std::wstring& text) {
        if (!qtest::TypeTask(tree, qtest::TreeLast(tree), text)) return false;
        if (!WaitFor([&] { return qtest::TreeEdit(tree) != nullptr; }, 5000)) return false;
        ::SendMessageW(qtest::TreeEdit(tree), WM_KEYDOWN, VK_ESCAPE, 1);
        return WaitFor([&] { return qtest::TreeEdit(tree) == nullptr; }, 5000);
    }

    // The program's list once it is up, with a task typed and stored by the window's save.
    HWND ListWithStoredTask(RealProgram& program, const std::wstring& text) {
        HWND todo = nullptr;
        if (!WaitFor([&] { return (todo = program.ListWindow(kFirstListTitle)) != nullptr; }, 60000)) return nullptr;
        HWND tree = RealProgram::TreeOf(todo);
        if (!tree || !Type(tree, text)) return nullptr;
        ::PostMessageW(todo, WM_TIMER, QOV_TODO_SAVE_TIMER, 0);
        return WaitFor([&] { return StoredHas(text); }) ? todo : nullptr;
    }

    // "Before" stored, the folder moved away, then "While away" typed into the list whose save is
    // refused (and the user told so). The list's window, or null.
    HWND TypedWhileAway(RealProgram& program) {
        HWND todo = ListWithStoredTask(program, L"Before");
        if (!todo || !MoveFolder("kb", "kb.away") || !Type(RealProgram::TreeOf(todo), L"While away")) return nullptr;
        ::PostMessageW(todo, WM_TIMER, QOV_TODO_SAVE_TIMER, 0);
        return WaitFor([&] { return !qtest::NoticeOf(todo).empty(); }) ? todo : nullptr;
    }
    // Exit from the tray ends the program without a box about tasks it could not store.
    static void ExpectExitWithoutLoss(RealProgram& program) {
        ::PostMessageW(qtest::QovTasksMainWindow(), WM_COMMAND, ID_TRAY_EXIT, 0);
        std::vector<HWND> boxes;
        WaitFor([&] { return program.Wait(0) != -1 || !(boxes = qtest::ProcessDialogs(program.Id())).empty(); },
                30000);
        EXPECT_TRUE(boxes.empty()) << "Exit offers a loss: " << wstr::ToUtf8(qtest::ChildTexts(boxes[0]));
        EXPECT_NE(program.Wait(), -1);
    }

    CQovComInit m_com;
    qtest::ScratchDir m_dir{L"qovfolder"};
};

}  // namespace qtest
