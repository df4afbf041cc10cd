// Figures of the to-do program, as ratios measured in one run (medians and ranges of repeated
// timings, each run against its own baseline):
//  - start of QovTasks.exe until all 20 lists of 200 tasks are shown, in a knowledge base of 10,000
//    documents, over the start of a bare program until its 20 windows of the same size are shown
//    (goal <= 1.5); the bare program's one-window start is printed beside it. Both baselines are
//    taken before the program in each run, and the program ends by its tray's Exit, so that no
//    start follows a program killed with its tray icon (which under Wine delays the next one). The
//    knowledge base is made afresh in every run of the benchmark and each list's day change is
//    recorded as today's before every start, so no start moves the done tasks away on any day; the
//    rows the windows' trees hold and the program's top-level windows are printed for every start;
//  - a todo window's save of a 1,000-task list over the engine's one commit of the same tasks
//    (goal <= 2), median and range of three runs;
//  - the program's private memory with the 20 lists open over the bare 20-window program's
//    (goal <= 3), with the shares of the engine and of the tree controls, measured in a child
//    process that does only that part of the start; beside it the same start of the package's
//    stripped program (package/QovTasks/), whose debug information Wine does not hold in memory.
#include <windows.h>
#include <psapi.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/MorvekDayChange.h"
#include "app/MorvekTodoLists.h"
#include "app/QovTasksCommandLine.h"
#include "app/TodoDlg.h"
#include "benchmarks/bench_clock.h"
#include "foundation/QovComCreate.h"
#include "foundation/QovPath.h"
#include "kbclient/MorvekDatabaseEx.h"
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
    // The rows of the task trees in the shown windows, and how many windows had one.
    int treeRows = 0;
    int treeWindows = 0;
    // Its top-level windows, shown or not: under Wine each one costs server round trips at the start.
    int topLevel = 0;
};

// The top-level windows of a process that pass a test.
struct WindowSearch {
    DWORD pid;
    bool (*test)(HWND);
    std::vector<HWND> found;
};

BOOL CALLBACK CollectWindow(HWND hwnd, LPARAM p) {
    auto* search = reinterpret_cast<WindowSearch*>(p);
    DWORD owner = 0;
    ::GetWindowThreadProcessId(hwnd, &owner);
    if (owner == search->pid && search->test(hwnd)) search->found.push_back(hwnd);
    return TRUE;
}

std::vector<HWND> WindowsOf(DWORD pid, bool (*test)(HWND)) {
    WindowSearch search{pid, test, {}};
    ::EnumWindows(&CollectWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

bool IsVisible(HWND hwnd) { return ::IsWindowVisible(hwnd) != FALSE; }
bool AnyWindow(HWND) { return true; }

BOOL CALLBACK MatchTaskTree(HWND child, LPARAM found) {
    if (::GetDlgCtrlID(child) != IDC_TODO_TREE) return TRUE;
    *reinterpret_cast<HWND*>(found) = child;
    return FALSE;
}

// The task tree of a todo window, at whatever depth below it.
HWND TaskTreeOf(HWND window) {
    HWND tree = nullptr;
    ::EnumChildWindows(window, &MatchTaskTree, reinterpret_cast<LPARAM>(&tree));
    return tree;
}

bool HasTaskTree(HWND hwnd) { return ::IsWindowVisible(hwnd) && TaskTreeOf(hwnd); }

bool IsMainWindow(HWND hwnd) {
    wchar_t name[64] = {};
    return ::GetClassNameW(hwnd, name, 64) && std::wstring(name) == QOVTASKS_MAIN_WINDOW_CLASS;
}

int VisibleWindows(DWORD pid) { return static_cast<int>(WindowsOf(pid, &IsVisible).size()); }

// How a started program is ended once it is measured.
enum class Ending { Kill, TrayExit };

// Under Wine a process killed while it has a tray icon delays the first window of the next program
// by about 2 s whenever Wine's desktop process manages its windows (a fresh prefix, a display with
// a window manager): that program's figure would hold the delay. The to-do program is therefore ended by
// its tray's Exit, which takes its icon away; only when it does not end in time is it killed, and
// the next start waits until the delay is over.
constexpr DWORD kExitWaitMs = 60000;
constexpr DWORD kAfterKillPauseMs = 5000;

bool EndedByExit(const PROCESS_INFORMATION& pi) {
    const std::vector<HWND> main = WindowsOf(pi.dwProcessId, &IsMainWindow);
    return !main.empty() && ::PostMessageW(main[0], WM_COMMAND, ID_TRAY_EXIT, 0) &&
           ::WaitForSingleObject(pi.hProcess, kExitWaitMs) == WAIT_OBJECT_0;
}

// Starts the program and waits until it shows the number of visible windows; then its memory.
Started StartAndWait(const std::wstring& commandLine, int windows, Ending ending, int& kills) {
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
    result.topLevel = static_cast<int>(WindowsOf(pi.dwProcessId, &AnyWindow).size());
    for (HWND window : WindowsOf(pi.dwProcessId, &HasTaskTree)) {
        result.treeRows += static_cast<int>(::SendMessageW(TaskTreeOf(window), TVM_GETCOUNT, 0, 0));
        ++result.treeWindows;
    }
    if (ending == Ending::Kill || !EndedByExit(pi)) {
        ::TerminateProcess(pi.hProcess, 0);
        ::WaitForSingleObject(pi.hProcess, 10000);
        if (ending == Ending::TrayExit) {
            ++kills;
            ::Sleep(kAfterKillPauseMs);
        }
    }
    ::CloseHandle(pi.hThread);
    ::CloseHandle(pi.hProcess);
    return result;
}

// Every fifth task is done, every tenth has a sub-task.
QovTodoItemArray MakeTasks(int count) {
    QovTodoItemArray tasks;
    for (int i = 0; i < count; ++i) {
        QOVTODOITEMDATA task(L"Task number " + std::to_wstring(i) + L" of the benchmark list", i % 5, i % 4 - 1);
        if (i % 10 == 0) task.children = {QOVTODOITEMDATA(L"Sub-task of " + std::to_wstring(i), 0, 0)};
        tasks.push_back(std::move(task));
    }
    return tasks;
}

// The tasks of one list, sub-tasks included, and the done ones among them.
void CountTasks(const QovTodoItemArray& records, int& tasks, int& done) {
    for (std::vector<const QovTodoItemArray*> open{&records}; !open.empty();) {
        const QovTodoItemArray* level = open.back();
        open.pop_back();
        for (const QOVTODOITEMDATA& task : *level) {
            ++tasks;
            if (task.completion == QOV_TODO_DONE) ++done;
            open.push_back(&task.children);
        }
    }
}

// The knowledge base of the start-up figure, made afresh: 20 visible lists of 200 tasks among
// 10,000 documents. A base left by an earlier run may have had a day change that moved the done
// tasks away.
bool BuildStartupKb(const std::wstring& folder) {
    QovDeleteFolderTree(folder);
    ComPtr<IQovDatabase> db = OpenKb(folder);
    if (!db) return false;
    LONG count = 0;
    db->get_DocumentCount(&count);
    if (count != 0) {
        db->Close();
        return false;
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

// The median and the range of a figure taken several times.
struct Spread {
    double median = 0, low = 0, high = 0;
};

Spread SpreadOf(const std::vector<double>& values) {
    Spread s;
    if (values.empty()) return s;
    s.median = Median(values);
    s.low = *std::min_element(values.begin(), values.end());
    s.high = *std::max_element(values.begin(), values.end());
    return s;
}

constexpr double kMiB = 1048576.0;

SIZE_T CommittedBytes() {
    PROCESS_MEMORY_COUNTERS_EX counters{};
    counters.cb = sizeof(counters);
    if (!::GetProcessMemoryInfo(::GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                                sizeof(counters)))
        return 0;
    return counters.PrivateUsage ? counters.PrivateUsage : counters.PagefileUsage;
}

// The child process of the memory shares: the engine's part of the start (the knowledge base open,
// the visible lists read), then the tree controls' part (one filled task tree per list, each in a
// hidden window of its own). Writes the two shares in bytes to the file.
int MemorySharesChild(const std::wstring& kb, const std::wstring& outFile) {
    CQovComInit com;
    QovInitCommonControls();
    const SIZE_T start = CommittedBytes();
    CMorvekDatabaseEx db;
    if (!db.Open(kb, L"")) return 2;
    QovStringArray guids;
    MorvekGetVisibleTodoLists(&db, guids);
    std::vector<QovTodoItemArray> lists;
    for (const std::wstring& guid : guids) {
        ComPtr<IQovDocument> doc = db.GetDocumentByGUID(guid);
        QovTodoItemArray records;
        if (doc && MorvekGetTodoItems(doc.Get(), records)) lists.push_back(std::move(records));
    }
    const SIZE_T engine = CommittedBytes();
    std::vector<std::unique_ptr<CQovWindow>> hosts;
    std::vector<std::unique_ptr<CQovTodoTreeCtrl>> trees;
    for (const QovTodoItemArray& records : lists) {
        auto host = std::make_unique<CQovWindow>();
        host->Create(L"STATIC", nullptr, RECT{0, 0, 300, 200}, nullptr, WS_POPUP);
        auto tree = std::make_unique<CQovTodoTreeCtrl>(&db);
        tree->Create(host->m_hWnd, RECT{0, 0, 290, 170}, nullptr, 0, 0, IDC_TODO_TREE);
        tree->InsertItems(records);
        tree->EnsureBlankItem(nullptr, TRUE);
        hosts.push_back(std::move(host));
        trees.push_back(std::move(tree));
    }
    const SIZE_T filled = CommittedBytes();
    FILE* out = _wfopen(outFile.c_str(), L"w");
    if (!out) return 3;
    fprintf(out, "%llu %llu %d\n", static_cast<unsigned long long>(engine - start),
            static_cast<unsigned long long>(filled - engine), static_cast<int>(lists.size()));
    fclose(out);
    for (auto& tree : trees) tree->DestroyWindow();
    for (auto& host : hosts) host->DestroyWindow();
    return 0;
}

// Each visible list's day change recorded as now's, so that the start about to come, on whatever
// day, moves none of its done tasks away. The number of lists it holds, 0 when it cannot be opened.
int RecordTodaysDayChange(const std::wstring& kb) {
    CMorvekDatabaseEx db;
    if (!db.Open(kb, L"")) return 0;
    QovStringArray guids;
    MorvekGetVisibleTodoLists(&db, guids);
    const CQovDateTime now = QovGetCurrentTime();
    int recorded = 0;
    for (const std::wstring& guid : guids) {
        ComPtr<IQovDocument> doc = db.GetDocumentByGUID(guid);
        if (doc && MorvekRecordDayChange(&db, doc.Get(), now)) ++recorded;
    }
    db.Close();
    return recorded;
}

BOOL RunChild(const std::wstring& commandLine) {
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    std::wstring line = commandLine;
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return FALSE;
    ::WaitForSingleObject(pi.hProcess, 300000);
    DWORD code = 1;
    ::GetExitCodeProcess(pi.hProcess, &code);
    ::CloseHandle(pi.hThread);
    ::CloseHandle(pi.hProcess);
    return code == 0;
}

void StartupFigures(const std::wstring& scratch) {
    const std::wstring kb = scratch + L"startup-kb\\";
    if (!BuildStartupKb(kb)) {
        printf("start-up: the knowledge base could not be built\n");
        return;
    }
    int tasksPerList = 0, donePerList = 0;
    CountTasks(MakeTasks(kTasksPerList), tasksPerList, donePerList);
    const std::wstring program = QovGetAppPath() + L"..\\QovTasks\\QovTasks.exe";
    const std::wstring packaged = QovGetAppPath() + L"..\\package\\QovTasks\\QovTasks.exe";
    const bool hasPackage = ::GetFileAttributesW(packaged.c_str()) != INVALID_FILE_ATTRIBUTES;
    const std::wstring bare = QovGetAppPath() + L"bench_barewindow.exe";
    constexpr int kRuns = 3;
    std::vector<double> programTimes, bareOneTimes, bareTimes, startRatios, oneRatios;
    std::vector<double> programBytes, bareBytes, memoryRatios;
    int kills = 0;
    std::vector<Started> programStarts;
    std::vector<double> packagedTimes, packagedBytes, packagedRatios;
    for (int run = 0; run < kRuns; ++run) {
        // The baselines first; the program then ends by its Exit, so none of them follows a kill.
        const Started one = StartAndWait(L"\"" + bare + L"\"", 1, Ending::Kill, kills);
        const Started b = StartAndWait(L"\"" + bare + L"\" " + std::to_wstring(kLists), kLists, Ending::Kill, kills);
        if (RecordTodaysDayChange(kb) != kLists) {
            printf("start-up: the day change of the %d lists could not be recorded\n", kLists);
            return;
        }
        const Started p = StartAndWait(L"\"" + program + L"\" /DatabasePath=" + kb, kLists, Ending::TrayExit, kills);
        programStarts.push_back(p);
        if (hasPackage && RecordTodaysDayChange(kb) == kLists) {
            const Started s = StartAndWait(L"\"" + packaged + L"\" /DatabasePath=" + kb, kLists, Ending::TrayExit, kills);
            programStarts.push_back(s);
            packagedTimes.push_back(s.seconds);
            packagedBytes.push_back(static_cast<double>(s.privateBytes) / kMiB);
            packagedRatios.push_back(b.privateBytes ? double(s.privateBytes) / double(b.privateBytes) : 0.0);
        }
        programTimes.push_back(p.seconds);
        bareOneTimes.push_back(one.seconds);
        bareTimes.push_back(b.seconds);
        startRatios.push_back(b.seconds > 0 ? p.seconds / b.seconds : 0.0);
        oneRatios.push_back(one.seconds > 0 ? p.seconds / one.seconds : 0.0);
        programBytes.push_back(static_cast<double>(p.privateBytes) / kMiB);
        bareBytes.push_back(static_cast<double>(b.privateBytes) / kMiB);
        memoryRatios.push_back(b.privateBytes ? double(p.privateBytes) / double(b.privateBytes) : 0.0);
    }
    const Spread pt = SpreadOf(programTimes), bt = SpreadOf(bareTimes), ot = SpreadOf(bareOneTimes);
    const Spread sr = SpreadOf(startRatios), orr = SpreadOf(oneRatios);
    printf("start to %d lists shown (%d tasks each, %d documents): %.3f s (%.3f-%.3f); bare program showing %d "
           "windows of the same size: %.3f s (%.3f-%.3f); ratio %.2f (%.2f-%.2f) (goal <= 1.5)\n",
           kLists, kTasksPerList, kDocuments, pt.median, pt.low, pt.high, kLists, bt.median, bt.low, bt.high, sr.median,
           sr.low, sr.high);
    printf("  bare program showing one window: %.3f s (%.3f-%.3f); start over it: %.2f (%.2f-%.2f)\n", ot.median, ot.low,
           ot.high, orr.median, orr.low, orr.high);
    // The workload a reader can check: the rows of the shown trees are the tasks written and one
    // new-task row per window, the same on every day.
    printf("  tasks written: %d in each list, %d of them done, %d in all; rows shown in the windows' task trees "
           "(tasks and one new-task row each):",
           tasksPerList, donePerList, tasksPerList * kLists);
    for (const Started& p : programStarts) printf(" %d in %d windows;", p.treeRows, p.treeWindows);
    printf(" expected %d in %d\n", (tasksPerList + 1) * kLists, kLists);
    printf("  top-level windows of the started program:");
    for (const Started& p : programStarts) printf(" %d", p.topLevel);
    printf("\n");
    if (kills > 0)
        printf("  the program did not end by its Exit in %d of %d runs: killed, and the next start waited %.0f s\n", kills,
               kRuns, kAfterKillPauseMs / 1000.0);
    const Spread pm = SpreadOf(programBytes), bm = SpreadOf(bareBytes), mr = SpreadOf(memoryRatios);
    printf("private memory with %d lists open: %.1f MiB (%.1f-%.1f); bare program with %d windows: %.1f MiB "
           "(%.1f-%.1f); ratio %.2f (%.2f-%.2f) (goal <= 3)\n",
           kLists, pm.median, pm.low, pm.high, kLists, bm.median, bm.low, bm.high, mr.median, mr.low, mr.high);
    if (packagedBytes.empty()) {
        printf("  the package's stripped program: not measured (no %ls)\n", packaged.c_str());
    } else {
        const Spread st = SpreadOf(packagedTimes), sm = SpreadOf(packagedBytes), sr2 = SpreadOf(packagedRatios);
        printf("  the package's stripped program: start %.3f s (%.3f-%.3f); private memory %.1f MiB (%.1f-%.1f); "
               "ratio %.2f (%.2f-%.2f)\n",
               st.median, st.low, st.high, sm.median, sm.low, sm.high, sr2.median, sr2.low, sr2.high);
    }
    // Where the memory goes: the engine's and the tree controls' shares, each from a child process
    // of its own, and what is left of the program's figure.
    std::vector<double> engineShares, treeShares;
    const std::wstring sharesFile = scratch + L"memory-shares.txt";
    const std::wstring self = QovGetAppPath() + L"bench_qovtasks.exe";
    for (int run = 0; run < kRuns; ++run) {
        ::DeleteFileW(sharesFile.c_str());
        // Without its last backslash: before a quote it would escape it.
        const std::wstring folder = kb.substr(0, kb.size() - 1);
        if (!RunChild(L"\"" + self + L"\" --memory-shares \"" + folder + L"\" \"" + sharesFile + L"\"")) continue;
        unsigned long long engine = 0, trees = 0;
        int lists = 0;
        if (FILE* in = _wfopen(sharesFile.c_str(), L"r")) {
            if (fscanf(in, "%llu %llu %d", &engine, &trees, &lists) == 3 && lists == kLists) {
                engineShares.push_back(static_cast<double>(engine) / kMiB);
                treeShares.push_back(static_cast<double>(trees) / kMiB);
            }
            fclose(in);
        }
    }
    if (engineShares.empty()) {
        printf("  memory shares: the child process failed\n");
        return;
    }
    const Spread es = SpreadOf(engineShares), ts = SpreadOf(treeShares);
    const double rest = pm.median - es.median - ts.median;
    printf("  shares of it: engine (knowledge base open, %d lists read) %.1f MiB (%.1f-%.1f); %d filled tree controls "
           "%.1f MiB (%.1f-%.1f); the rest %.1f MiB\n",
           kLists, es.median, es.low, es.high, kLists, ts.median, ts.low, ts.high, rest);
    if (bm.median > 0)
        printf("  floor: the bare program plus the engine and the trees is %.2f of the bare program; the rest over the "
               "bare program is %.2f\n",
               (bm.median + es.median + ts.median) / bm.median, rest / bm.median);
}

// A todo window's save of a 1,000-task list against one engine commit of the very tasks the save
// writes (read back from what it stored), in three runs of five saves and five commits each. Each
// run also shows where the save's time goes: creating the task objects from records, the commit, and
// the rest (the look for a version stored elsewhere, which reads the tasks back after the baseline's
// commit, and the list's own bookkeeping); and, apart, what the list's following of the typed task
// and of a change of the top level took before the save.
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
        // As after a task's text typed in the window: the tree names the task, the list follows the
        // change and the save stores the list's tasks, all 1,000.
        HTREEITEM typed = todo.Tree().GetRootItem();
        const CQovTodoTreeChange edited{QovTodoTreeEvent::Edited, typed, todo.Tree().GetRecord(typed)};
        todo.OnTreeChanged(edited);
        QovTodoItemArray stored;
        if (!todo.Save() || !MorvekGetTodoItems(doc.Get(), stored)) {
            printf("save: the list could not be saved or read back\n");
            todo.DestroyWindow();
            db.Attach(nullptr);
            engine->Close();
            return;
        }
        std::vector<double> ratios, saveTimes, commitTimes, buildTimes, followTimes, levelTimes;
        // A task typed into the top level's blank row is followed at once, but the next blank row sorts
        // that level again: the list reads the level again (not what is below its tasks).
        const CQovTodoTreeChange topLevel{QovTodoTreeEvent::ChildrenChanged, nullptr, nullptr};
        for (int run = 0; run < 3; ++run) {
            std::vector<double> saves, commits, builds;
            for (int i = 0; i < 5; ++i) {
                double t = QovBenchNow();
                todo.OnTreeChanged(edited);
                followTimes.push_back(QovBenchNow() - t);
                t = QovBenchNow();
                todo.OnTreeChanged(topLevel);
                levelTimes.push_back(QovBenchNow() - t);
                t = QovBenchNow();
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
        int tasks = 0, done = 0;
        CountTasks(stored, tasks, done);
        const Spread r = SpreadOf(ratios), s = SpreadOf(saveTimes), c = SpreadOf(commitTimes);
        const Spread build = SpreadOf(buildTimes);
        printf("saving a 1,000-task list (%u records written by both): %.4f s [%.4f-%.4f]; one engine commit of "
               "the same tasks: %.4f s [%.4f-%.4f]\n",
               static_cast<unsigned>(tasks), s.median, s.low, s.high, c.median, c.low, c.high);
        printf("  save / commit: median %.2f, range %.2f-%.2f over 3 runs (goal <= 2)\n", r.median, r.low, r.high);
        printf("  of a save: creating its task objects %.4f s [%.4f-%.4f], the commit %.4f s, the rest %.4f s\n",
               build.median, build.low, build.high, c.median, s.median - build.median - c.median);
        const Spread follow = SpreadOf(followTimes);
        const Spread level = SpreadOf(levelTimes);
        printf("  before it, the list following the typed task: %.4f s [%.4f-%.4f]; following a change of the top "
               "level (as the blank row after a new task): %.4f s [%.4f-%.4f]\n",
               follow.median, follow.low, follow.high, level.median, level.low, level.high);
        fflush(stdout);
        db.Attach(nullptr);
    }
    engine->Close();
}

}  // namespace

int main() {
    int argc = 0;
    if (LPWSTR* argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc)) {
        const bool shares = argc == 4 && std::wstring(argv[1]) == L"--memory-shares";
        const std::wstring kb = shares ? argv[2] : L"", out = shares ? argv[3] : L"";
        ::LocalFree(argv);
        if (shares) return MemorySharesChild(kb + L"\\", out);
    }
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
