// What the test of scripts/run.sh does inside the Wine prefix of the run it tests:
//   qov_run_driver type <text>   types the text as a task into the default list's window, with Enter
//                                after it as a user ends a task, and waits until the next row opens
//   qov_run_driver tasks <base>  writes the texts of the tasks of every list of the base, one a line
// Exit code 0 when done, 1 when not (said on standard error).
#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <string>
#include <vector>

#include "app/MorvekTodoLists.h"
#include "foundation/QovComCreate.h"
#include "kbclient/MorvekDatabase.h"
#include "kbclient/MorvekTodoItems.h"
#include "resources/QovTasksResource.h"
#include "winlayer/com.h"

namespace {

void Write(HANDLE to, const std::wstring& text) {
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0,
                                           nullptr, nullptr);
    std::string bytes(static_cast<size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), bytes.data(), size, nullptr,
                          nullptr);
    DWORD written = 0;
    ::WriteFile(to, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

int Fail(const std::wstring& why) {
    Write(::GetStdHandle(STD_ERROR_HANDLE), L"qov_run_driver: " + why + L"\n");
    return 1;
}

bool WaitFor(const std::function<bool()>& done, DWORD timeoutMs) {
    const ULONGLONG end = ::GetTickCount64() + timeoutMs;
    while (!done()) {
        if (::GetTickCount64() >= end) return false;
        ::Sleep(50);
    }
    return true;
}

BOOL CALLBACK FindTree(HWND child, LPARAM found) {
    if (::GetDlgCtrlID(child) != IDC_TODO_TREE) return TRUE;
    *reinterpret_cast<HWND*>(found) = child;
    return FALSE;
}

// The tree of the visible todo window titled as the default list.
BOOL CALLBACK FindDefaultList(HWND window, LPARAM found) {
    wchar_t title[256] = {};
    ::GetWindowTextW(window, title, 256);
    const std::wstring text = title;
    const std::wstring mark = L"(default)";
    if (!::IsWindowVisible(window) || text.size() < mark.size() ||
        text.compare(text.size() - mark.size(), mark.size(), mark) != 0)
        return TRUE;
    ::EnumChildWindows(window, FindTree, found);
    return *reinterpret_cast<HWND*>(found) == nullptr;
}

HWND EditOf(HWND tree) { return reinterpret_cast<HWND>(::SendMessageW(tree, TVM_GETEDITCONTROL, 0, 0)); }

std::wstring EditText(HWND tree) {
    wchar_t text[256] = {};
    if (HWND edit = EditOf(tree)) ::SendMessageW(edit, WM_GETTEXT, 256, reinterpret_cast<LPARAM>(text));
    return text;
}

int Type(const std::wstring& text) {
    HWND tree = nullptr;
    if (!WaitFor([&] { return ::EnumWindows(FindDefaultList, reinterpret_cast<LPARAM>(&tree)), tree != nullptr; },
                 30000))
        return Fail(L"no window of the default list");
    // The row a user types into: the one Enter left open, or the blank row at the end.
    if (!EditOf(tree)) {
        HTREEITEM last = reinterpret_cast<HTREEITEM>(::SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
        for (HTREEITEM i = last; i;
             i = reinterpret_cast<HTREEITEM>(::SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(i))))
            last = i;
        ::SendMessageW(tree, TVM_EDITLABELW, 0, reinterpret_cast<LPARAM>(last));
    }
    if (!WaitFor([&] { return EditOf(tree) != nullptr; }, 5000)) return Fail(L"no row to type into");
    HWND edit = EditOf(tree);
    ::SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    ::SendMessageW(edit, WM_KEYDOWN, VK_RETURN, 1);
    // The task is the window's once Enter opened the next, empty row.
    if (!WaitFor([&] { return EditOf(tree) != nullptr && EditText(tree).empty(); }, 5000))
        return Fail(L"Enter opened no next row after " + text);
    return 0;
}

void WriteTasks(const QovTodoItemArray& records, HANDLE out) {
    for (const QOVTODOITEMDATA& record : records) {
        Write(out, record.text + L"\n");
        WriteTasks(record.children, out);
    }
}

int Tasks(const std::wstring& base) {
    CQovComInit com;
    ComPtr<IQovDatabase> engine = QovCreateAppDllObject<IQovDatabase>(L"MorvekCore.dll", CLSID_QovDatabase);
    if (!engine) return Fail(L"no engine");
    CQovBstr error;
    if (FAILED(engine->Open(CQovBstr(base), nullptr, 0, error.Address())))
        return Fail(L"the base did not open: " + error.Text());
    {
        CMorvekDatabase db;
        db.Attach(engine.Get());
        std::vector<ComPtr<IQovDocument>> lists;
        MorvekGetTodoListDocuments(&db, MorvekGetTodoListLocation(), lists);
        for (const ComPtr<IQovDocument>& list : lists) {
            QovTodoItemArray records;
            MorvekGetTodoItems(list.Get(), records);
            WriteTasks(records, ::GetStdHandle(STD_OUTPUT_HANDLE));
        }
        db.Attach(nullptr);
    }
    engine->Close();
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const std::wstring command = argc > 1 ? argv[1] : L"";
    if (argc == 3 && command == L"type") return Type(argv[2]);
    if (argc == 3 && command == L"tasks") return Tasks(argv[2]);
    return Fail(L"usage: qov_run_driver type <text> | tasks <base folder>");
}
