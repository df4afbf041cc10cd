// The sync entry as the product runs it: Qov.exe in its own process, two knowledge bases meeting in
// one folder, and the broadcasts and object messages reaching a window of this process.
#include <gtest/gtest.h>

#include <algorithm>
#include <cwctype>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "foundation/QovComCreate.h"
#include "foundation/QovDataStore.h"
#include "foundation/QovSettings.h"
#include "foundation/QovTextFile.h"
#include "kbclient/MorvekMailbox.h"
#include "kbclient/MorvekPrograms.h"
#include "product/MorvekControls/sync/SyncExchange.h"
#include "tests/support/test_util.h"
#include "winlayer/com.h"

namespace {

const HRESULT kAlreadyRunning = HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS);
const HRESULT kNotAvailable = HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED);

// What the listening window saw, in order.
struct Heard {
    std::vector<UINT> messages;
    std::vector<LPARAM> endResults;
    std::vector<LPARAM> steps;
    std::pair<WPARAM, LPARAM> lastProgress{};
    std::vector<std::wstring> changedGuids;
    int mutexHeldAtBegin = 0;
    std::wstring watchedPath;
};
Heard g_heard;

UINT MsgBegin() { return ::RegisterWindowMessageW(L"MorvekSyncBegin"); }
UINT MsgEnd() { return ::RegisterWindowMessageW(L"MorvekSyncEnd"); }
UINT MsgStep() { return ::RegisterWindowMessageW(L"MorvekSyncStep"); }
UINT MsgProgress() { return ::RegisterWindowMessageW(L"MorvekSyncProgress"); }

LRESULT CALLBACK ListenerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == MsgBegin()) {
        g_heard.messages.push_back(msg);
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
        g_heard.lastProgress = {wParam, lParam};
        return 1;
    }
    if (msg == WM_COPYDATA) {
        MorvekObjectMessageInfo info;
        if (MorvekDecodeObjectMessage(reinterpret_cast<const COPYDATASTRUCT*>(lParam), info))
            g_heard.changedGuids.push_back(SyncNormalizeGuid(info.text));
        return TRUE;
    }
    return ::DefWindowProcW(hwnd, msg, wParam, lParam);
}

int Count(UINT msg) { return static_cast<int>(std::count(g_heard.messages.begin(), g_heard.messages.end(), msg)); }

void Pump() {
    MSG m;
    while (::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&m);
}

// A started Qov.exe running the sync entry; this thread keeps answering messages while it waits.
class SyncProcess {
public:
    explicit SyncProcess(const std::wstring& kbPath) {
        const std::wstring bin = qtest::ProgramFolder();
        std::wstring cmd = L"\"" + bin + L"Qov.exe\" \"" + bin + L"MorvekControls.dll\", MorvekSync /DatabasePath=" +
                           kbPath + L" /Background=1";
        STARTUPINFOW si{};
        si.cb = sizeof(si);
        if (::CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, bin.c_str(), &si, &m_pi))
            ::CloseHandle(m_pi.hThread);
    }
    ~SyncProcess() {
        if (m_pi.hProcess) Wait();
    }
    bool Started() const { return m_pi.hProcess != nullptr; }
    // Pumps until the process ends; its exit code, or -1001 after the timeout.
    int Wait(DWORD timeoutMs = 60000) {
        if (!m_pi.hProcess) return -1000;
        const DWORD start = ::GetTickCount();
        int result = -1001;
        for (;;) {
            DWORD elapsed = ::GetTickCount() - start;
            if (elapsed >= timeoutMs) break;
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
    // Pumps until the condition holds or the process has ended.
    template <class F>
    bool PumpUntil(F condition, DWORD timeoutMs = 20000) {
        const DWORD start = ::GetTickCount();
        while (!condition()) {
            if (::GetTickCount() - start > timeoutMs || ::WaitForSingleObject(m_pi.hProcess, 0) == WAIT_OBJECT_0)
                return condition();
            ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
            Pump();
        }
        return true;
    }

private:
    PROCESS_INFORMATION m_pi{};
};

// One knowledge base of the test, open in this process while the sync process works on it too, as
// the to-do program keeps its own open.
struct TestKb {
    std::wstring path;
    ComPtr<IQovDatabase> db;

    bool Open() {
        db.Reset();
        if (FAILED(QovDllCreateInstance(qtest::ProgramFolder() + L"MorvekCore.dll", CLSID_QovDatabase, db.GetAddressOf())))
            return false;
        CQovBstr error;
        return SUCCEEDED(db->Open(CQovBstr(path), CQovBstr(L""), 0, error.Address()));
    }
    ComPtr<IQovDocument> Doc(const std::wstring& guid) {
        ComPtr<IDispatch> d;
        ComPtr<IQovDocument> doc;
        if (SUCCEEDED(db->GetDocumentByGUID(CQovBstr(guid), &d)) && d) d.As(&doc);
        return doc;
    }
    // Every document in its folder form, by GUID.
    std::map<std::wstring, std::wstring> Snapshot() {
        CSyncKnowledgeBase kb(db.Get(), L"");
        std::map<std::wstring, ComPtr<IQovDocument>> docs;
        std::map<std::wstring, std::wstring> out;
        std::set<std::wstring> excluded;
        EXPECT_TRUE(kb.ListDocuments(docs, excluded));
        for (auto& [guid, doc] : docs) {
            SyncDocument d;
            EXPECT_TRUE(kb.ReadDocument(doc.Get(), d));
            out[guid] = SyncFormatDocument(d);
        }
        return out;
    }
    std::vector<std::wstring> Titles() {
        std::vector<std::wstring> titles;
        for (auto& [guid, text] : Snapshot()) {
            SyncDocument d;
            SyncParseDocument(text, d);
            titles.push_back(d.title);
        }
        std::sort(titles.begin(), titles.end());
        return titles;
    }
};

ComPtr<IQovTodoItem> NewItem(const std::wstring& text, LONG priority, LONG completion) {
    ComPtr<IQovTodoItem> item = MorvekCreateTodoItemObject();
    if (!item) return item;
    item->put_Text(CQovBstr(text));
    item->put_Priority(priority);
    item->put_Completion(completion);
    item->put_Created(46000.25);
    item->put_Modified(46001.5);
    item->put_OrderKey(7);
    return item;
}

void Append(IQovTodoItemCollection* coll, const ComPtr<IQovTodoItem>& item) {
    ComPtr<IDispatch> d;
    item.As(&d);
    coll->Add(d.Get());
}

// A todo list: a parent task with two sub-tasks and a second task; the window look as a parameter.
std::wstring MakeList(TestKb& kb, const std::wstring& title, const std::wstring& taskPrefix) {
    ComPtr<IDispatch> d;
    ComPtr<IQovDocument> doc;
    EXPECT_HRESULT_SUCCEEDED(kb.db->CreateDocument(CQovBstr(L"/My Tasks/Inbox/"), CQovBstr(title), &d));
    EXPECT_HRESULT_SUCCEEDED(d.As(&doc));
    doc->put_Type(CQovBstr(L"todolist"));
    doc->SetBody(CQovBstr(L"<html><body>" + title + L"</body></html>"), 0);
    doc->SetParam(CQovBstr(L"Todo"), CQovBstr(L"Color=FFEE00/Opacity=80"));
    ComPtr<IQovTodoItemCollection> items = MorvekCreateTodoItemCollectionObject();
    ComPtr<IQovTodoItem> parent = NewItem(taskPrefix + L" parent", 3, 2);
    parent->put_Links(CQovBstr(L"{11111111-2222-3333-4444-555555555555}"));
    ComPtr<IDispatch> children;
    ComPtr<IQovTodoItemCollection> childColl;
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
    ASSERT_HRESULT_SUCCEEDED(doc->put_TodoItems(d.Get()));
}

std::wstring ReadLog() {
    std::wstring text;
    QovLoadTextFile(MorvekGetLogFileName(), text);
    return text;
}

class SyncProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASSW wc{};
        wc.lpfnWndProc = ListenerProc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = L"QovSyncTestListener";
        ::RegisterClassW(&wc);
        // A hidden top-level window: broadcasts reach it, message-only windows they would not.
        m_listener = ::CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                       wc.hInstance, nullptr);
        ASSERT_TRUE(m_listener);
        MorvekRegisterObjectMessageWindow(MORVEK_OBJECT_DOCUMENT, m_listener);
        g_heard = Heard();
        m_a.path = m_dir / L"kbA\\";
        m_b.path = m_dir / L"kbB\\";
        ASSERT_TRUE(m_a.Open());
        ASSERT_TRUE(m_b.Open());
        m_target = m_dir / L"target\\";
        ::CreateDirectoryW(m_target.c_str(), nullptr);
        SetSetting(L"TargetFolder", m_target);
        SetSetting(L"TestDelay", L"");
    }
    void TearDown() override {
        SetSetting(L"TargetFolder", L"");
        SetSetting(L"TestDelay", L"");
        for (TestKb* kb : {&m_a, &m_b})
            if (kb->db) kb->db->Close();
        MorvekUnregisterObjectMessageWindow(MORVEK_OBJECT_DOCUMENT, m_listener);
        ::DestroyWindow(m_listener);
    }
    static void SetSetting(const std::wstring& key, const std::wstring& value) {
        ASSERT_TRUE(MorvekGetSettings()->SetString(L"Sync", key, value));
    }
    int Sync(TestKb& kb) {
        g_heard.watchedPath = kb.path;
        SyncProcess p(kb.path);
        EXPECT_TRUE(p.Started());
        return p.Wait();
    }
    std::vector<std::wstring> FolderFiles() {
        std::vector<std::wstring> names;
        WIN32_FIND_DATAW fd;
        HANDLE h = ::FindFirstFileW((m_target + L"*").c_str(), &fd);
        if (h == INVALID_HANDLE_VALUE) return names;
        do {
            if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(fd.cFileName);
        } while (::FindNextFileW(h, &fd));
        ::FindClose(h);
        return names;
    }

    CQovComInit m_com;
    qtest::ScratchDir m_dir{L"sync"};
    TestKb m_a, m_b;
    std::wstring m_target;
    HWND m_listener = nullptr;
};

// The engine operation the sync creates received documents with.
TEST_F(SyncProcessTest, EngineCreatesADocumentWithAGivenGuidOnce) {
    const std::wstring guid = L"{6f1d2c3b-aaaa-4bbb-8ccc-0123456789ab}";
    ComPtr<IDispatch> d;
    ASSERT_HRESULT_SUCCEEDED(m_a.db->CreateDocumentWithGUID(CQovBstr(guid), CQovBstr(L"/A/B/"), CQovBstr(L"T"), &d));
    ComPtr<IQovDocument> doc = m_a.Doc(L"{6F1D2C3B-AAAA-4BBB-8CCC-0123456789AB}");
    ASSERT_TRUE(doc);
    CQovBstr location;
    doc->get_Location(location.Address());
    EXPECT_EQ(L"/A/B/", location.Text());
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS),
              m_a.db->CreateDocumentWithGUID(CQovBstr(guid), CQovBstr(L"/A/"), CQovBstr(L"again"), &d));
    EXPECT_FALSE(d);
    for (const wchar_t* bad : {L"", L"not a guid", L"6f1d2c3b-aaaa-4bbb-8ccc-0123456789ab", L"{6f1d2c3b-aaaa}"})
        EXPECT_EQ(E_INVALIDARG, m_a.db->CreateDocumentWithGUID(CQovBstr(bad), CQovBstr(L"/A/"), CQovBstr(L"x"), &d)) << bad;
    EXPECT_EQ(E_INVALIDARG, m_a.db->CreateDocumentWithGUID(CQovBstr(L"{7f1d2c3b-aaaa-4bbb-8ccc-0123456789ab}"),
                                                           CQovBstr(L"/"), CQovBstr(L"root"), &d));
    EXPECT_EQ(1L, [&] { LONG n = 0; m_a.db->get_DocumentCount(&n); return n; }());
}

TEST_F(SyncProcessTest, OneBeginEndPairWithTheMutexHeldAndASecondStartRefused) {
    SetSetting(L"TestDelay", L"4000");
    MakeList(m_a, L"Groceries", L"milk");
    g_heard.watchedPath = m_a.path;
    SyncProcess first(m_a.path);
    ASSERT_TRUE(first.Started());
    ASSERT_TRUE(first.PumpUntil([] { return Count(MsgBegin()) == 1; }));
    EXPECT_EQ(1, g_heard.mutexHeldAtBegin);

    // The same knowledge base under another spelling: the same mutex, so nothing happens.
    std::wstring upper = m_a.path;
    std::transform(upper.begin(), upper.end(), upper.begin(), ::towupper);
    SyncProcess second(upper);
    EXPECT_EQ(kAlreadyRunning, second.Wait());
    EXPECT_TRUE(MorvekIsSyncRunning(m_a.path));

    EXPECT_EQ(S_OK, first.Wait());
    EXPECT_FALSE(MorvekIsSyncRunning(m_a.path));
    ::Sleep(200);
    Pump();
    EXPECT_EQ(1, Count(MsgBegin()));
    EXPECT_EQ(1, Count(MsgEnd()));
    // Begin, the three steps, End, in that order; the last progress covers every document.
    ASSERT_EQ(5u, g_heard.messages.size());
    EXPECT_EQ(MsgBegin(), g_heard.messages.front());
    EXPECT_EQ(MsgEnd(), g_heard.messages.back());
    EXPECT_EQ((std::vector<LPARAM>{1, 2, 3}), g_heard.steps);
    EXPECT_EQ((std::pair<WPARAM, LPARAM>{1, 1}), g_heard.lastProgress);
    EXPECT_EQ(S_OK, static_cast<HRESULT>(g_heard.endResults[0]));
}

TEST_F(SyncProcessTest, WithoutTargetNotAvailableButStillBeginAndEnd) {
    MakeList(m_a, L"Alone", L"a");
    const std::wstring missing = m_dir / L"unplugged\\";
    const struct {
        std::wstring target;
        HRESULT result;
        const wchar_t* logLine;
    } cases[] = {
        {L"", kNotAvailable, L"Sync: not available"},
        // A folder that is not there now is never started afresh.
        {missing, HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND), L"Sync: target folder not found"},
        // Relative: it would name the sync process's working folder (the program folder here).
        {L".\\", HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND), L"Sync: target folder not found: .\\"},
    };
    for (const auto& c : cases) {
        g_heard = Heard();
        SetSetting(L"TargetFolder", c.target);
        EXPECT_EQ(c.result, Sync(m_a));
        EXPECT_EQ(1, Count(MsgBegin()));
        EXPECT_EQ(1, Count(MsgEnd()));
        EXPECT_EQ(c.result, static_cast<HRESULT>(g_heard.endResults.at(0)));
        EXPECT_NE(std::wstring::npos, ReadLog().find(c.logLine));
    }
    EXPECT_TRUE(FolderFiles().empty());
    EXPECT_EQ(::GetFileAttributesW(missing.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(SyncProcessTest, TwoKnowledgeBasesEndUpWithTheSameListsAndTasks) {
    const std::wstring groceries = MakeList(m_a, L"Groceries", L"milk");
    const std::wstring work = MakeList(m_b, L"Work", L"report");
    ComPtr<IDispatch> event;
    ASSERT_HRESULT_SUCCEEDED(m_a.db->CreateCalendarEvent(CQovBstr(L"Dentist"), 46000.5, 46000.6, &event));
    EXPECT_EQ(S_OK, Sync(m_a));
    EXPECT_EQ(S_OK, Sync(m_b));
    EXPECT_EQ(S_OK, Sync(m_a));

    auto a = m_a.Snapshot(), b = m_b.Snapshot();
    EXPECT_EQ(2u, a.size());
    EXPECT_EQ(a, b);  // title, location, type, body, parameters and every task field
    EXPECT_EQ(1u, a.count(groceries));
    EXPECT_EQ(1u, a.count(work));
    // Calendar events are more than a document: they stay where they are.
    EXPECT_EQ(2u, FolderFiles().size());
    LONG countB = 0;
    m_b.db->get_DocumentCount(&countB);
    EXPECT_EQ(2, countB);
    // Windows listed for documents heard which ones changed: B got Groceries, A got Work.
    std::set<std::wstring> heard(g_heard.changedGuids.begin(), g_heard.changedGuids.end());
    EXPECT_EQ((std::set<std::wstring>{groceries, work}), heard);

    // Nothing changed: a further round changes nothing and tells no window.
    g_heard.changedGuids.clear();
    EXPECT_EQ(S_OK, Sync(m_b));
    EXPECT_EQ(S_OK, Sync(m_a));
    EXPECT_TRUE(g_heard.changedGuids.empty());
    EXPECT_EQ(a, m_a.Snapshot());
}

TEST_F(SyncProcessTest, ChangeOnOneSideWinsAndBothSidesKeepLocalPlusConflictCopy) {
    const std::wstring list = MakeList(m_a, L"Groceries", L"milk");
    EXPECT_EQ(S_OK, Sync(m_a));
    EXPECT_EQ(S_OK, Sync(m_b));

    // One side: B renames a task and retitles the list; A takes both.
    RenameFirstTask(m_b, list, L"oat milk");
    m_b.Doc(list)->put_Title(CQovBstr(L"Shopping"));
    EXPECT_EQ(S_OK, Sync(m_b));
    EXPECT_EQ(S_OK, Sync(m_a));
    EXPECT_EQ(m_a.Snapshot(), m_b.Snapshot());
    EXPECT_EQ(std::vector<std::wstring>{L"Shopping"}, m_a.Titles());

    // Both sides: A syncs its change first, B meets it with a change of its own.
    RenameFirstTask(m_a, list, L"from A");
    RenameFirstTask(m_b, list, L"from B");
    EXPECT_EQ(S_OK, Sync(m_a));
    EXPECT_EQ(S_OK, Sync(m_b));
    EXPECT_EQ(S_OK, Sync(m_a));
    auto a = m_a.Snapshot();
    EXPECT_EQ(a, m_b.Snapshot());
    ASSERT_EQ(2u, a.size());
    EXPECT_NE(std::wstring::npos, a[list].find(L"Todo=0\tfrom B\t"));  // B's own version stays
    for (auto& [guid, text] : a) {
        if (guid == list) continue;
        SyncDocument copy;
        ASSERT_TRUE(SyncParseDocument(text, copy));
        EXPECT_EQ(L"Shopping (conflict)", copy.title);
        EXPECT_EQ(L"/My Tasks/Inbox/", copy.location);
        EXPECT_EQ(L"from A", copy.todoItems.at(0).text);
        EXPECT_EQ(2u, copy.todoItems.at(0).children.size());
    }
}

TEST_F(SyncProcessTest, DeletionStaysDeleted) {
    const std::wstring keep = MakeList(m_a, L"Keep", L"k");
    const std::wstring drop = MakeList(m_a, L"Drop", L"d");
    EXPECT_EQ(S_OK, Sync(m_a));
    EXPECT_EQ(S_OK, Sync(m_b));
    ASSERT_TRUE(m_b.Doc(drop));

    ASSERT_HRESULT_SUCCEEDED(m_a.db->DeleteObject(CQovBstr(drop)));
    EXPECT_EQ(S_OK, Sync(m_a));
    SyncDocument tomb;
    ASSERT_TRUE(SyncReadDocumentFile(m_target + SyncFileNameOf(drop), drop, tomb));
    EXPECT_TRUE(tomb.deleted);

    g_heard.changedGuids.clear();
    EXPECT_EQ(S_OK, Sync(m_b));
    EXPECT_FALSE(m_b.Doc(drop));
    EXPECT_EQ(std::vector<std::wstring>{drop}, g_heard.changedGuids);
    // Further rounds do not bring it back on either side.
    EXPECT_EQ(S_OK, Sync(m_a));
    EXPECT_EQ(S_OK, Sync(m_b));
    EXPECT_FALSE(m_a.Doc(drop));
    EXPECT_FALSE(m_b.Doc(drop));
    EXPECT_TRUE(m_b.Doc(keep));
    EXPECT_EQ(m_a.Snapshot(), m_b.Snapshot());
}

// A deletion meeting an edit made on the other side since the last exchange: the edit is kept on
// both sides rather than lost.
TEST_F(SyncProcessTest, EditAfterTheOtherSideDeletedIsKept) {
    const std::wstring list = MakeList(m_a, L"Groceries", L"milk");
    EXPECT_EQ(S_OK, Sync(m_a));
    EXPECT_EQ(S_OK, Sync(m_b));
    ASSERT_HRESULT_SUCCEEDED(m_a.db->DeleteObject(CQovBstr(list)));
    RenameFirstTask(m_b, list, L"still needed");
    EXPECT_EQ(S_OK, Sync(m_a));
    EXPECT_EQ(S_OK, Sync(m_b));
    EXPECT_EQ(S_OK, Sync(m_a));
    ASSERT_TRUE(m_a.Doc(list));
    EXPECT_EQ(m_a.Snapshot(), m_b.Snapshot());
    EXPECT_NE(std::wstring::npos, m_a.Snapshot()[list].find(L"Todo=0\tstill needed\t"));
}

// A file that cannot be written must not be recorded as exchanged: the next run would otherwise
// take the folder's old version for the newer one and undo the change.
TEST_F(SyncProcessTest, FailedWriteIsRetriedNotRecorded) {
    const std::wstring list = MakeList(m_a, L"Groceries", L"milk");
    EXPECT_EQ(S_OK, Sync(m_a));
    EXPECT_EQ(S_OK, Sync(m_b));
    const std::wstring path = m_target + SyncFileNameOf(list);
    RenameFirstTask(m_a, list, L"changed in A");
    auto changed = m_a.Snapshot();
    ASSERT_TRUE(::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(E_FAIL, Sync(m_a));
    EXPECT_NE(std::wstring::npos, ReadLog().find(L"Sync: cannot write " + path));
    ASSERT_TRUE(::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(changed, m_a.Snapshot());
    EXPECT_EQ(S_OK, Sync(m_a));
    EXPECT_EQ(changed, m_a.Snapshot());
    EXPECT_EQ(S_OK, Sync(m_b));
    EXPECT_EQ(changed, m_b.Snapshot());
}

TEST_F(SyncProcessTest, UnreadableFileIsReportedAndSkippedNeverTakenAsDeletion) {
    const std::wstring list = MakeList(m_a, L"Groceries", L"milk");
    EXPECT_EQ(S_OK, Sync(m_a));
    EXPECT_EQ(S_OK, Sync(m_b));

    // The folder's copy goes bad while A changes the list: the bad file is neither a deletion nor
    // something to write over.
    const std::wstring path = m_target + SyncFileNameOf(list);
    const std::string garbage = qtest::Utf16Bytes(L"not a document", true);
    ASSERT_TRUE(qtest::WriteBytes(path, garbage));
    RenameFirstTask(m_a, list, L"changed in A");
    auto before = m_a.Snapshot();

    g_heard = Heard();
    EXPECT_EQ(S_FALSE, Sync(m_a));
    EXPECT_EQ(before, m_a.Snapshot());                              // not deleted, not changed
    EXPECT_EQ(garbage, qtest::ReadBytes(path));  // not overwritten
    EXPECT_NE(std::wstring::npos, ReadLog().find(L"Sync: cannot read " + path + L"; skipped"));
    EXPECT_EQ(1, Count(MsgEnd()));
    EXPECT_EQ(S_FALSE, static_cast<HRESULT>(g_heard.endResults.at(0)));

    // Once readable again the exchange goes on: A's change reaches B.
    ASSERT_TRUE(::DeleteFileW(path.c_str()));
    EXPECT_EQ(S_OK, Sync(m_a));
    EXPECT_EQ(S_OK, Sync(m_b));
    EXPECT_EQ(m_a.Snapshot(), m_b.Snapshot());
}

}  // namespace
