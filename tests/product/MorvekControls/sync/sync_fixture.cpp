/*
 * Runs sync rounds for the tests, in a child process or directly in this one, and records what the
 * child makes known through window messages. SetUp opens two knowledge bases, a target folder, a
 * listening window and two named events. Sync starts a child and waits for it, and ListenerProc
 * fills g_heard whenever the wait pumps messages, so a wait that did not pump would leave g_heard
 * empty. Snapshot and FolderBytes turn a knowledge base and the folder into maps that can be
 * compared whole. ArmHold has to come before the child starts, because a process gets its
 * environment at creation.
 */
#include "sync_fixture.h"

#include <algorithm>

#include "foundation/QovComCreate.h"
#include "foundation/QovDataStore.h"
#include "foundation/QovPath.h"
#include "foundation/QovSettings.h"
#include "foundation/QovTextFile.h"
#include "kbclient/MorvekMailbox.h"
#include "kbclient/MorvekPrograms.h"
#include "winlayer/strings.h"

namespace synct {

// Global because a window procedure has no fixture to write to. SetUp clears it for each test but
// Sync does not, so counts add up over all the runs of one test.
Heard g_heard;

// Windows gives every process in the session the same number for the same string, which is how the
// child and this window agree. The numbers are known only at run time, hence the if chain in
// ListenerProc instead of a switch.
UINT MsgBegin() { return ::RegisterWindowMessageW(L"MorvekSyncBegin"); }
UINT MsgEnd() { return ::RegisterWindowMessageW(L"MorvekSyncEnd"); }
UINT MsgStep() { return ::RegisterWindowMessageW(L"MorvekSyncStep"); }
UINT MsgProgress() { return ::RegisterWindowMessageW(L"MorvekSyncProgress"); }

namespace {

LRESULT CALLBACK ListenerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == MsgBegin()) {
        g_heard.messages.push_back(msg);
        // Asked while Begin is being handled. watchedPath must already name the base by then,
        // which Sync sees to; a test that builds a SyncProcess itself has to set it.
        if (MorvekIsSyncRunning(g_heard.watchedPath)) ++g_heard.mutexHeldAtBegin;
        return 1;
    }
    if (msg == MsgEnd()) {
        g_heard.messages.push_back(msg);
        g_heard.endResults.push_back(lParam);
        return 1;
    }
    if (msg == MsgStep()) {
        g_heard.messages.push_back(msg);
        g_heard.steps.push_back(lParam);
        return 1;
    }
    if (msg == MsgProgress()) {
        // Only the latest pair is kept and the message is not listed, so Count(MsgProgress())
        // stays 0.
        g_heard.lastProgress = {wParam, lParam};
        return 1;
    }
    if (msg == WM_COPYDATA) {
        MorvekObjectMessageInfo info;
        // The COPYDATASTRUCT is valid only during this call, so the GUID is stored as a string of
        // its own, normalized to compare equal to what MakeList returns.
        if (MorvekDecodeObjectMessage(reinterpret_cast<const COPYDATASTRUCT*>(lParam), info))
            g_heard.changedGuids.push_back(SyncNormalizeGuid(info.text));
        return TRUE;
    }
    return ::DefWindowProcW(hwnd, msg, wParam, lParam);
}

void Append(IQovTodoItemCollection* coll, const ComPtr<IQovTodoItem>& item) {
    ComPtr<IDispatch> d;
    item.As(&d);
    coll->Add(d.Get());
}

}  // namespace

int Count(UINT msg) { return static_cast<int>(std::count(g_heard.messages.begin(), g_heard.messages.end(), msg)); }

// Messages sent from another process are delivered inside PeekMessageW itself; posted ones go
// through DispatchMessageW. Returns as soon as the queue is empty and never blocks.
void Pump() {
    MSG m;
    while (::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&m);
}

SyncProcess::SyncProcess(const std::wstring& kbPath) {
    const std::wstring bin = qtest::ProgramFolder();
    std::wstring cmd = L"\"" + bin + L"Qov.exe\" \"" + bin + L"MorvekControls.dll\", MorvekSync /DatabasePath=" +
                       kbPath + L" /Background=1";
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    // Under a loaded Wine a start now and then fails at once; the run under test is the one that starts.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // CreateProcessW may write to the command line, so it gets the string's own buffer. The
        // null environment hands down this process's variables, among them the one ArmHold sets.
        if (::CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, bin.c_str(), &si, &m_pi)) {
            ::CloseHandle(m_pi.hThread);
            return;
        }
        // Keeps Started() false after a failed attempt. The error stays set even if a later
        // attempt succeeds, so StartError() means something only when Started() is false.
        m_pi = PROCESS_INFORMATION{};
        m_startError = ::GetLastError();
        ::Sleep(200);
    }
}

SyncProcess::~SyncProcess() {
    if (m_pi.hProcess) Wait();
}

// The exit code is handed out once: the handle is closed here, so a second call gives -1000, as
// does a process that never started. A failure HRESULT used as exit code comes back as the same
// negative int.
int SyncProcess::Wait(DWORD timeoutMs) {
    if (!m_pi.hProcess) return -1000;
    const DWORD start = ::GetTickCount();
    int result = -1001;
    for (;;) {
        // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 it
        // gives 32. The check below also keeps timeoutMs - elapsed from going under zero.
        DWORD elapsed = ::GetTickCount() - start;
        if (elapsed >= timeoutMs) break;
        // Wakes for the process (WAIT_OBJECT_0) or for message input (one higher). Without the
        // input part, a child that sends a message and waits for the answer would hang until the
        // timeout.
        DWORD r = ::MsgWaitForMultipleObjects(1, &m_pi.hProcess, FALSE, timeoutMs - elapsed, QS_ALLINPUT);
        Pump();
        if (r == WAIT_OBJECT_0) {
            DWORD code = 0;
            ::GetExitCodeProcess(m_pi.hProcess, &code);
            result = static_cast<int>(code);
            break;
        }
    }
    if (result == -1001) ::TerminateProcess(m_pi.hProcess, 1);
    Pump();
    ::CloseHandle(m_pi.hProcess);
    m_pi.hProcess = nullptr;
    return result;
}

// The process handle stays open whatever the result, so Wait or Kill can follow. False also covers
// a timeout and a process that never started.
bool SyncProcess::WaitHeld(HANDLE held, DWORD timeoutMs) {
    if (!m_pi.hProcess) return false;
    // The event comes first because the lowest signalled index is reported: a run that reached its
    // point and then ended still counts as held. The event is auto-reset, so a successful wait
    // uses up the signal.
    const HANDLE handles[2] = {held, m_pi.hProcess};
    const DWORD start = ::GetTickCount();
    for (;;) {
        DWORD elapsed = ::GetTickCount() - start;
        if (elapsed >= timeoutMs) return false;
        DWORD r = ::MsgWaitForMultipleObjects(2, handles, FALSE, timeoutMs - elapsed, QS_ALLINPUT);
        if (r == WAIT_OBJECT_0) return true;
        if (r == WAIT_OBJECT_0 + 1) return false;
        Pump();
    }
}

// TerminateProcess returns before the process is gone, so the wait lets its files and locks be
// released before the test goes on. With the handle cleared, the destructor has nothing left to
// wait for.
void SyncProcess::Kill() {
    if (!m_pi.hProcess) return;
    ::TerminateProcess(m_pi.hProcess, 0xDEAD);
    ::WaitForSingleObject(m_pi.hProcess, 20000);
    ::CloseHandle(m_pi.hProcess);
    m_pi.hProcess = nullptr;
}

bool TestKb::Open() {
    db.Reset();
    if (FAILED(QovDllCreateInstance(qtest::ProgramFolder() + L"MorvekCore.dll", CLSID_QovDatabase, db.GetAddressOf())))
        return false;
    CQovBstr error;
    return SUCCEEDED(db->Open(CQovBstr(path), CQovBstr(L""), 0, error.Address()));
}

// Does nothing on a base that was never opened or is already closed, so a test may close one early
// and TearDown can still call it.
void TestKb::Close() {
    if (db) db->Close();
    db.Reset();
}

// Null when there is no such document. The base must be open, as db is not checked.
ComPtr<IQovDocument> TestKb::Doc(const std::wstring& guid) {
    ComPtr<IDispatch> d;
    ComPtr<IQovDocument> doc;
    if (SUCCEEDED(db->GetDocumentByGUID(CQovBstr(guid), &d)) && d) d.As(&doc);
    return doc;
}

// Reads through the same class that SyncHere gives to the exchange, so the tests see a document as
// the sync does. A document that cannot be read fails the test but keeps its entry.
std::map<std::wstring, SyncDocument> TestKb::Documents() {
    CSyncKnowledgeBase kb(db.Get(), L"");
    std::map<std::wstring, ComPtr<IQovDocument>> docs;
    std::map<std::wstring, SyncDocument> out;
    std::set<std::wstring> excluded;
    EXPECT_TRUE(kb.ListDocuments(docs, excluded));
    for (auto& [guid, doc] : docs) EXPECT_TRUE(kb.ReadDocument(doc.Get(), out[guid]));
    return out;
}

// The text leaves out ancestors and the end line, so two bases compare equal on content alone,
// whatever versions it was built on.
std::map<std::wstring, std::wstring> TestKb::Snapshot() {
    std::map<std::wstring, std::wstring> out;
    for (const auto& [guid, doc] : Documents()) out[guid] = SyncFormatDocument(doc);
    return out;
}

std::vector<std::wstring> TestKb::Titles() {
    std::vector<std::wstring> titles;
    for (const auto& [guid, doc] : Documents()) titles.push_back(doc.title);
    std::sort(titles.begin(), titles.end());
    return titles;
}

ComPtr<IQovTodoItem> NewItem(const std::wstring& text, LONG priority, LONG completion) {
    ComPtr<IQovTodoItem> item = MorvekCreateTodoItemObject();
    if (!item) return item;
    item->put_Text(CQovBstr(text));
    item->put_Priority(priority);
    item->put_Completion(completion);
    // Fixed values make every run build the same task. As OLE dates, .25 is 06:00 and .5 is noon,
    // and both fractions are exact in binary, so they can be compared without rounding.
    item->put_Created(46000.25);
    item->put_Modified(46001.5);
    item->put_OrderKey(7);
    return item;
}

// EXPECT instead of ASSERT throughout, since ASSERT can only be used in functions returning void;
// a failed step is reported and the function goes on.
std::wstring NewGroceries(TestKb& kb, const QovTodoItemArray& tasks) {
    ComPtr<IDispatch> d;
    ComPtr<IQovDocument> doc;
    EXPECT_HRESULT_SUCCEEDED(kb.db->CreateDocument(CQovBstr(L"/My Tasks/Inbox/"), CQovBstr(L"Groceries"), &d));
    EXPECT_HRESULT_SUCCEEDED(d.As(&doc));
    EXPECT_HRESULT_SUCCEEDED(doc->put_Type(CQovBstr(L"todolist")));
    EXPECT_HRESULT_SUCCEEDED(doc->SetParam(CQovBstr(L"Todo"), CQovBstr(L"c=FFFFFF/ts=0/lk=0/mh=112")));
    EXPECT_TRUE(MorvekSetTodoItems(doc.Get(), tasks));
    CQovBstr guid;
    doc->get_GUID(guid.Address());
    return SyncNormalizeGuid(guid.Text());
}

// A task "a" with sub-task "b", followed by "c", gives "a >b c": the recursion returns ">b", which
// is joined by a space before "c" is added.
std::wstring ShownTasks(const QovTodoItemArray& tasks, const std::wstring& indent) {
    std::wstring out;
    for (const QOVTODOITEMDATA& task : tasks) {
        out += (out.empty() ? L"" : L" ") + indent + task.text;
        const std::wstring below = ShownTasks(task.children, indent + L">");
        if (!below.empty()) out += L" " + below;
    }
    return out;
}

// With the prefix "milk", ShownTasks would show the tree as "milk parent >milk child one >milk
// child two milk second". The parent is at index 0, the task RenameFirstTask changes.
std::wstring MakeList(TestKb& kb, const std::wstring& title, const std::wstring& taskPrefix,
                      const std::wstring& location) {
    ComPtr<IDispatch> d;
    ComPtr<IQovDocument> doc;
    EXPECT_HRESULT_SUCCEEDED(kb.db->CreateDocument(CQovBstr(location), CQovBstr(title), &d));
    EXPECT_HRESULT_SUCCEEDED(d.As(&doc));
    doc->put_Type(CQovBstr(L"todolist"));
    doc->SetBody(CQovBstr(L"<html><body>" + title + L"</body></html>"), 0);
    doc->SetParam(CQovBstr(L"Todo"), CQovBstr(L"Color=FFEE00/Opacity=80"));
    ComPtr<IQovTodoItemCollection> items = MorvekCreateTodoItemCollectionObject();
    ComPtr<IQovTodoItem> parent = NewItem(taskPrefix + L" parent", 3, 2);
    parent->put_Links(CQovBstr(L"{11111111-2222-3333-4444-555555555555}"));
    ComPtr<IDispatch> children;
    ComPtr<IQovTodoItemCollection> childColl;
    // The sub-tasks are added to the collection the parent hands out and are not put back, so this
    // relies on it being the parent's own collection.
    parent->get_Children(&children);
    children.As(&childColl);
    Append(childColl.Get(), NewItem(taskPrefix + L" child one", 1, 4));
    Append(childColl.Get(), NewItem(taskPrefix + L" child two", 0, 0));
    Append(items.Get(), parent);
    Append(items.Get(), NewItem(taskPrefix + L" second", 2, 1));
    ComPtr<IDispatch> itemsDispatch;
    items.As(&itemsDispatch);
    EXPECT_HRESULT_SUCCEEDED(doc->put_TodoItems(itemsDispatch.Get()));
    CQovBstr guid;
    doc->get_GUID(guid.Address());
    return SyncNormalizeGuid(guid.Text());
}

// A failed ASSERT leaves only this helper; the test calling it carries on, already marked as
// failed.
void RenameFirstTask(TestKb& kb, const std::wstring& guid, const std::wstring& text) {
    ComPtr<IQovDocument> doc = kb.Doc(guid);
    ASSERT_TRUE(doc);
    ComPtr<IDispatch> d, first;
    ComPtr<IQovTodoItemCollection> items;
    ComPtr<IQovTodoItem> item;
    ASSERT_HRESULT_SUCCEEDED(doc->get_TodoItems(&d));
    ASSERT_HRESULT_SUCCEEDED(d.As(&items));
    ASSERT_HRESULT_SUCCEEDED(items->Item(0, &first));
    ASSERT_HRESULT_SUCCEEDED(first.As(&item));
    item->put_Text(CQovBstr(text));
    // The renamed task belongs to the collection in d, and putting that whole collection back is
    // what hands the change to the document.
    ASSERT_HRESULT_SUCCEEDED(doc->put_TodoItems(d.Get()));
}

std::wstring ReadLog() {
    std::wstring text;
    QovLoadTextFile(MorvekGetLogFileName(), text);
    return text;
}

// Works on its own copy. Parsing each text first confines the lower-casing to the location: "/MY
// TASKS/inbox/" becomes "/my tasks/inbox/" while titles and bodies keep their case.
std::map<std::wstring, std::wstring> FoldedCase(std::map<std::wstring, std::wstring> snapshot) {
    for (auto& [guid, text] : snapshot) {
        SyncDocument doc;
        EXPECT_TRUE(SyncParseDocument(text, doc));
        doc.location = wstr::Lower(doc.location);
        text = SyncFormatDocument(doc);
    }
    return snapshot;
}

void SyncProcessTest::SetUp() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = ListenerProc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    // The class lasts as long as the process, so from the second test on registering it fails and
    // the window is made from the first registration.
    wc.lpszClassName = L"QovSyncTestListener";
    ::RegisterClassW(&wc);
    // A hidden top-level window: broadcasts reach it, message-only windows they would not.
    m_listener = ::CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                   wc.hInstance, nullptr);
    ASSERT_TRUE(m_listener);
    MorvekRegisterObjectMessageWindow(MORVEK_OBJECT_DOCUMENT, m_listener);
    g_heard = Heard();
    // Both events are auto-reset and start unsignalled. The names let another process open them,
    // and ArmHold below needs both handles.
    m_held = ::CreateEventW(nullptr, FALSE, FALSE, L"QovSyncTestHeld");
    m_go = ::CreateEventW(nullptr, FALSE, FALSE, L"QovSyncTestGo");
    ASSERT_TRUE(m_held && m_go);
    m_a.path = m_dir / L"kbA\\";
    m_b.path = m_dir / L"kbB\\";
    ASSERT_TRUE(m_a.Open());
    ASSERT_TRUE(m_b.Open());
    UseTarget(L"target\\");
    ArmHold(0);
}

void SyncProcessTest::UseTarget(const std::wstring& name) {
    m_target = QovGetLongPath(m_dir / name);
    ::CreateDirectoryW(m_target.c_str(), nullptr);
    // FolderFiles and FolderBytes append names straight to m_target, so it has to end in a
    // backslash.
    QovPathAddBackslash(m_target);
    SetSetting(L"TargetFolder", m_target);
}

void SyncProcessTest::TearDown() {
    // The stored setting outlives the fixture, so it is blanked here rather than left pointing
    // into this test's scratch folder.
    SetSetting(L"TargetFolder", L"");
    ArmHold(0);
    // Closed here, before the fixture's members are destroyed, so that no base is still open when
    // m_dir goes.
    for (TestKb* kb : {&m_a, &m_b}) kb->Close();
    for (TestKb& kb : m_more) kb.Close();
    ::CloseHandle(m_held);
    ::CloseHandle(m_go);
    // Unregistered while the window still exists, so no destroyed window stays on the list.
    MorvekUnregisterObjectMessageWindow(MORVEK_OBJECT_DOCUMENT, m_listener);
    ::DestroyWindow(m_listener);
}

void SyncProcessTest::SetSetting(const std::wstring& key, const std::wstring& value) {
    ASSERT_TRUE(MorvekGetSettings()->SetString(L"Sync", key, value));
}

// Affects only processes started afterwards. Point 4 sets the variable to "4"; 0 removes it.
// Resetting both events drops a signal left by an earlier run, which would otherwise end the next
// wait at once.
void SyncProcessTest::ArmHold(int point) {
    // The sync process inherits the variable; it reads it only while this test's events exist.
    ::SetEnvironmentVariableW(L"QOV_SYNC_TEST_HOLD_AT", point ? std::to_wstring(point).c_str() : nullptr);
    ::ResetEvent(m_held);
    ::ResetEvent(m_go);
}

// If the start fails, the test is marked as failed and Wait returns -1000.
int SyncProcessTest::Sync(TestKb& kb) {
    g_heard.watchedPath = kb.path;
    SyncProcess p(kb.path);
    EXPECT_TRUE(p.Started()) << "the sync process did not start: error " << p.StartError();
    return p.Wait();
}

HRESULT SyncProcessTest::SyncHere(TestKb& kb, SyncCounts* counts) {
    CSyncKnowledgeBase side(kb.db.Get(), m_target);
    CSyncExchange exchange(side, m_target, nullptr);
    SyncCounts own;
    // Both choices are existing objects, so Run fills the caller's counts directly; own only takes
    // them when the caller passed null.
    return exchange.Run(counts ? *counts : own);
}

std::vector<std::wstring> SyncProcessTest::FolderFiles() {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW fd;
    HANDLE h = ::FindFirstFileW((m_target + L"*.qovsync").c_str(), &fd);
    // A folder without matching files and a missing folder both give an empty list.
    if (h == INVALID_HANDLE_VALUE) return names;
    do {
        // The pattern alone does not prove a document file: the name must also hold a valid GUID,
        // so "zz1b2c3d-....qovsync" is left out.
        if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !SyncGuidOfFileName(fd.cFileName).empty())
            names.push_back(fd.cFileName);
    } while (::FindNextFileW(h, &fd));
    ::FindClose(h);
    // The order in which Windows lists files is not fixed, so sorting lets tests compare the list
    // directly.
    std::sort(names.begin(), names.end());
    return names;
}

std::map<std::wstring, std::string> SyncProcessTest::FolderBytes() {
    std::map<std::wstring, std::string> files;
    for (const auto& name : FolderFiles()) files[name] = qtest::ReadBytes(m_target + name);
    return files;
}

// The two bases must already be in step. The counts catch a run that rewrites a file with the same
// bytes, and the byte comparison catches a change the counts miss.
void SyncProcessTest::ExpectARoundThatWritesNothing() {
    const auto files = FolderBytes();
    for (TestKb* kb : {&m_b, &m_a}) {
        SyncCounts counts;
        EXPECT_EQ(S_OK, SyncHere(*kb, &counts));
        EXPECT_EQ(0, counts.received + counts.sent + counts.conflicts + counts.deleted);
        EXPECT_TRUE(counts.changedGuids.empty());
    }
    EXPECT_EQ(files, FolderBytes());
}

TestKb& SyncProcessTest::NewKb(const std::wstring& name) {
    // A deque keeps references to its elements valid when one is added at the end, so a test can
    // hold several of the returned bases at once.
    m_more.emplace_back();
    TestKb& kb = m_more.back();
    kb.path = m_dir / (name + L"\\");
    EXPECT_TRUE(kb.Open());
    return kb;
}

}  // namespace synct
