// Figures of the to-do program, as ratios measured in one run (medians of repeated timings):
//  - start of QovTasks.exe until all 20 lists of 200 tasks are shown, in a knowledge base of 10,000
//    documents, over the start of a bare program until its one window is shown (goal <= 1.5);
//  - a todo window's save of a 1,000-task list over the engine's one commit of the same tasks
//    (goal <= 2), median and range of three runs;
//  - the program's private memory with the 20 lists open over the bare program's.
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "app/MorvekDayChange.h"
#include "app/MorvekTodoLists.h"
#include "app/TodoDlg.h"
#include "benchmarks/bench_clock.h"
#include "foundation/QovComCreate.h"
#include "foundation/QovPath.h"
#include "kbclient/MorvekDocuments.h"
#include "winlayer/controls.h"

namespace {

constexpr int kLists = 20;
constexpr int kTasksPerList = 200;
constexpr int kDocuments = 10000;

double Median(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return times.empty() ? 0.0 : times[times.size() / 2];
}

ComPtr<IQovDatabase> OpenKb(const std::wstring& folder) {
    ComPtr<IQovDatabase> db = QovCreateAppDllObject<IQovDatabase>(L"MorvekCore.dll", CLSID_QovDatabase);
    CQovBstr error;
    if (!db || FAILED(db->Open(CQovBstr(folder), nullptr, 0, error.Address()))) return nullptr;
    return db;
}

struct Started {
    double seconds = 0;
    SIZE_T privateBytes = 0;
};

struct WindowCount {
    DWORD pid;
    int n;
};

BOOL CALLBACK CountVisibleWindow(HWND hwnd, LPARAM p) {
    auto* c = reinterpret_cast<WindowCount*>(p);
    DWORD owner = 0;
    ::GetWindowThreadProcessId(hwnd, &owner);
    if (owner == c->pid && ::IsWindowVisible(hwnd)) ++c->n;
    return TRUE;
}

int VisibleWindows(DWORD pid) {
    WindowCount c{pid, 0};
    ::EnumWindows(&CountVisibleWindow, reinterpret_cast<LPARAM>(&c));
    return c.n;
}

// Starts the program and waits until it shows the number of visible windows; then its memory.
Started StartAndWait(const std::wstring& commandLine, int windows) {
    Started result;
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    std::wstring line = commandLine;
    const double t0 = QovBenchNow();
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return result;
    while (VisibleWindows(pi.dwProcessId) < windows && QovBenchNow() - t0 < 120) ::Sleep(2);
    result.seconds = QovBenchNow() - t0;
    // Let it settle before its memory is read.
    ::Sleep(500);
    PROCESS_MEMORY_COUNTERS_EX counters{};
    counters.cb = sizeof(counters);
    if (::GetProcessMemoryInfo(pi.hProcess, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters), sizeof(counters)))
        // Wine leaves PrivateUsage at 0; the committed private bytes are the page-file usage.
        result.privateBytes = counters.PrivateUsage ? counters.PrivateUsage : counters.PagefileUsage;
    ::TerminateProcess(pi.hProcess, 0);
    ::WaitForSingleObject(pi.hProcess, 10000);
    ::CloseHandle(pi.hThread);
    ::CloseHandle(pi.hProcess);
    return result;
}

QovTodoItemArray MakeTasks(int count) {
    QovTodoItemArray tasks;
    for (int i = 0; i < count; ++i) {
        QOVTODOITEMDATA task(L"Task number " + std::to_wstring(i) + L" of the benchmark list", i % 5, i % 4 - 1);
        if (i % 10 == 0) task.children = {QOVTODOITEMDATA(L"Sub-task of " + std::to_wstring(i), 0, 0)};
        tasks.push_back(std::move(task));
    }
    return tasks;
}

// The knowledge base of the start-up figure: 20 visible lists of 200 tasks among 10,000 documents.
bool BuildStartupKb(const std::wstring& folder) {
    ComPtr<IQovDatabase> db = OpenKb(folder);
    if (!db) return false;
    LONG count = 0;
    db->get_DocumentCount(&count);
    if (count >= kDocuments) {
        db->Close();
        return true;
    }
    const QovTodoItemArray tasks = MakeTasks(kTasksPerList);
    std::wstring visible;
    for (int i = 0; i < kLists; ++i) {
        ComPtr<IDispatch> d;
        db->CreateDocument(CQovBstr(MorvekGetTodoListLocation()), CQovBstr(L"List " + std::to_wstring(i)), &d);
        ComPtr<IQovDocument> doc;
        if (d) d.As(&doc);
        if (!doc || !MorvekSetTodoItems(doc.Get(), tasks)) return false;
        if (!visible.empty()) visible += L";";
        visible += MorvekGetDocumentGUID(doc.Get());
    }
    db->SetMeta(CQovBstr(L"QovTodo"), CQovBstr(L"VisibleTodoLists"), CQovBstr(visible));
    db->SetMeta(CQovBstr(L"QovTasks"), CQovBstr(L"Update4"), CQovBstr(L"1"));
    for (int i = kLists; i < kDocuments; ++i) {
        ComPtr<IDispatch> d;
        db->CreateDocument(CQovBstr(L"/My Notes/Bench " + std::to_wstring(i / 500) + L"/"),
                           CQovBstr(L"Note " + std::to_wstring(i)), &d);
        ComPtr<IQovDocument> doc;
        if (d) d.As(&doc);
        if (doc) doc->SetBody(CQovBstr(L"<p>Body of note " + std::to_wstring(i) + L"</p>"), 0);
    }
    db->Close();
    return true;
}

void StartupFigures(const std::wstring& scratch) {
    const std::wstring kb = scratch + L"startup-kb\\";
    if (!BuildStartupKb(kb)) {
        printf("start-up: the knowledge base could not be built\n");
        return;
    }
    const std::wstring program = QovGetAppPath() + L"..\\QovTasks\\QovTasks.exe";
    const std::wstring bare = QovGetAppPath() + L"bench_barewindow.exe";
    std::vector<double> programTimes, bareTimes;
    SIZE_T programBytes = 0, bareBytes = 0;
    for (int run = 0; run < 3; ++run) {
        Started p = StartAndWait(L"\"" + program + L"\" /DatabasePath=" + kb, kLists);
        Started b = StartAndWait(L"\"" + bare + L"\"", 1);
        programTimes.push_back(p.seconds);
        bareTimes.push_back(b.seconds);
        programBytes = std::max(programBytes, p.privateBytes);
        bareBytes = std::max(bareBytes, b.privateBytes);
    }
    const double pt = Median(programTimes), bt = Median(bareTimes);
    printf("start to %d lists shown (%d tasks each, %d documents): %.3f s; bare window: %.3f s; ratio %.2f (goal <= 1.5)\n",
           kLists, kTasksPerList, kDocuments, pt, bt, bt > 0 ? pt / bt : 0.0);
    printf("private memory with %d lists open: %.1f MiB; bare window: %.1f MiB; ratio %.2f\n", kLists,
           programBytes / 1048576.0, bareBytes / 1048576.0, bareBytes ? double(programBytes) / double(bareBytes) : 0.0);
}

struct Spread {
    double median, low, high;
};

Spread SpreadOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? Spread{0, 0, 0} : Spread{values[values.size() / 2], values.front(), values.back()};
}

// A todo window's save of a 1,000-task list against one engine commit of the very tasks the save
// writes (read back from what it stored), in three runs of five saves and five commits each. Each
// run also shows where the save's time goes: creating the task objects from records, the commit, and
// the rest (collecting the records from the window).
void SaveFigures(const std::wstring& scratch) {
    ComPtr<IQovDatabase> engine = OpenKb(scratch + L"save-kb\\");
    if (!engine) {
        printf("save: no knowledge base\n");
        return;
    }
    {
        CMorvekDatabase db;
        db.Attach(engine.Get());
        ComPtr<IDispatch> d;
        engine->CreateDocument(CQovBstr(MorvekGetTodoListLocation()), CQovBstr(L"Thousand"), &d);
        ComPtr<IQovDocument> doc;
        d.As(&doc);
        // Today's day change is done before the tasks arrive, so opening the window moves none of the
        // done tasks away: the save writes all 1,000.
        MorvekRunDayChange(&db, doc.Get(), QovGetCurrentTime());
        MorvekSetTodoItems(doc.Get(), MakeTasks(1000));
        CTodoDlg todo(&db, L"");
        todo.Create(nullptr);
        todo.OpenDocument(doc.Get());
        todo.Tree().SetModified(TRUE);
        QovTodoItemArray stored;
        if (!todo.Save() || !MorvekGetTodoItems(doc.Get(), stored)) {
            printf("save: the list could not be saved or read back\n");
            todo.DestroyWindow();
            db.Attach(nullptr);
            engine->Close();
            return;
        }
        std::vector<double> ratios, saveTimes, commitTimes, buildTimes;
        for (int run = 0; run < 3; ++run) {
            std::vector<double> saves, commits, builds;
            for (int i = 0; i < 5; ++i) {
                todo.Tree().SetModified(TRUE);
                double t = QovBenchNow();
                todo.Save();
                saves.push_back(QovBenchNow() - t);
                ComPtr<IQovTodoItemCollection> collection = MorvekCreateTodoItemCollection(stored);
                t = QovBenchNow();
                doc->put_TodoItems(collection.Get());
                commits.push_back(QovBenchNow() - t);
                t = QovBenchNow();
                collection = MorvekCreateTodoItemCollection(stored);
                builds.push_back(QovBenchNow() - t);
            }
            const double s = SpreadOf(saves).median, c = SpreadOf(commits).median;
            ratios.push_back(c > 0 ? s / c : 0.0);
            saveTimes.push_back(s);
            commitTimes.push_back(c);
            buildTimes.push_back(SpreadOf(builds).median);
        }
        todo.DestroyWindow();
        size_t tasks = 0;
        for (std::vector<const QovTodoItemArray*> open{&stored}; !open.empty();) {
            const QovTodoItemArray* level = open.back();
            open.pop_back();
            tasks += level->size();
            for (const QOVTODOITEMDATA& task : *level) open.push_back(&task.children);
        }
        const Spread r = SpreadOf(ratios), s = SpreadOf(saveTimes), c = SpreadOf(commitTimes);
        const Spread build = SpreadOf(buildTimes);
        printf("saving a 1,000-task list (%u records written by both): %.4f s [%.4f-%.4f]; one engine commit of "
               "the same tasks: %.4f s [%.4f-%.4f]\n",
               static_cast<unsigned>(tasks), s.median, s.low, s.high, c.median, c.low, c.high);
        printf("  save / commit: median %.2f, range %.2f-%.2f over 3 runs (goal <= 2)\n", r.median, r.low, r.high);
        printf("  of a save: creating its task objects %.4f s [%.4f-%.4f], the commit %.4f s, the rest %.4f s\n",
               build.median, build.low, build.high, c.median, s.median - build.median - c.median);
        fflush(stdout);
        db.Attach(nullptr);
    }
    engine->Close();
}

}  // namespace

int main() {
    CQovComInit com;
    QovInitCommonControls();
    wchar_t temp[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, temp);
    const std::wstring scratch = std::wstring(temp) + L"bench_qovtasks\\";
    ::CreateDirectoryW(scratch.c_str(), nullptr);
    SaveFigures(scratch);
    StartupFigures(scratch);
    return 0;
}
