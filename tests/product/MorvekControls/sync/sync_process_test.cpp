// The sync entry as the product runs it: Qov.exe in its own process, two knowledge bases meeting in
// one folder, and the broadcasts and object messages reaching a window of this process.
#include <gtest/gtest.h>

#include <algorithm>
#include <cwctype>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "contracts/MorvekTodoLimits.h"
#include "kbclient/MorvekPrograms.h"
#include "kbclient/MorvekTodoItems.h"
#include "sync_fixture.h"
#include "tests/support/todo_trees.h"

namespace {

using namespace synct;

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
    ArmHold(1);  // before the list is sent
    MakeList(m_a, L"Groceries", L"milk");
    g_heard.watchedPath = m_a.path;
    SyncProcess first(m_a.path);
    ASSERT_TRUE(first.Started());
    ASSERT_TRUE(first.WaitHeld(m_held));
    ASSERT_TRUE(first.PumpUntil([] { return Count(MsgBegin()) == 1; }));
    EXPECT_EQ(1, g_heard.mutexHeldAtBegin);

    // The same knowledge base under another spelling: the same mutex, so nothing happens.
    std::wstring upper = m_a.path;
    std::transform(upper.begin(), upper.end(), upper.begin(), ::towupper);
    SyncProcess second(upper);
    EXPECT_EQ(kAlreadyRunning, second.Wait());
    EXPECT_TRUE(MorvekIsSyncRunning(m_a.path));

    ::SetEvent(m_go);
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

// Only a test that waits for the hold can arm it: neither the old settings key nor a variable left
// in the environment without a waiting test stops a sync.
TEST_F(SyncProcessTest, NoSettingAndNoStrayVariableStopsASync) {
    MakeList(m_a, L"Groceries", L"milk");
    SetSetting(L"TestHoldAt", L"1");
    {
        SyncProcess p(m_a.path);
        EXPECT_EQ(S_OK, p.Wait(30000));
    }
    EXPECT_EQ(WAIT_TIMEOUT, ::WaitForSingleObject(m_held, 0)) << "the settings key held the run";
    SetSetting(L"TestHoldAt", L"");

    ::CloseHandle(m_held);
    ::CloseHandle(m_go);
    m_held = m_go = nullptr;
    ::SetEnvironmentVariableW(L"QOV_SYNC_TEST_HOLD_AT", L"1");
    {
        SyncProcess p(m_a.path);
        EXPECT_EQ(S_OK, p.Wait(30000)) << "a run stopped without a test waiting for it";
    }
    m_held = ::CreateEventW(nullptr, FALSE, FALSE, L"QovSyncTestHeld");
    m_go = ::CreateEventW(nullptr, FALSE, FALSE, L"QovSyncTestGo");
    ASSERT_TRUE(m_held && m_go);
    ArmHold(0);
    EXPECT_EQ(1u, FolderFiles().size()) << "the runs sent the list";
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

// U+0000 in a title, a folder name, the tasks, the body and a parameter: both sides end up holding
// what the folder holds, so neither takes its own list read back for a change made elsewhere, and a
// second round writes nothing anywhere.
TEST_F(SyncProcessTest, TextsHoldingNulCrossWholeAndASecondRoundWritesNothing) {
    const std::wstring nul(1, L'\0');
    const std::wstring title = L"Groceries" + nul + L" and more", location = L"/My Tasks/In" + nul + L"box/";
    const std::wstring list = MakeList(m_a, title, nul + L"milk", location);
    ComPtr<IQovDocument> doc = m_a.Doc(list);
    ASSERT_TRUE(doc);
    ASSERT_HRESULT_SUCCEEDED(doc->SetBody(CQovBstr(L"<p>a" + nul + L"b\\0</p>" + nul), 0));
    ASSERT_HRESULT_SUCCEEDED(doc->SetParam(CQovBstr(L"Note"), CQovBstr(nul + L"\\" + nul)));
    const auto made = m_a.Snapshot();
    const SyncDocument madeDoc = m_a.Documents().at(list);
    EXPECT_EQ(title, madeDoc.title);
    EXPECT_EQ(location, madeDoc.location);
    EXPECT_EQ(nul + L"milk parent", madeDoc.todoItems.at(0).text);
    auto stamp = [&](TestKb& kb) {
        LONGLONG value = 0;
        EXPECT_HRESULT_SUCCEEDED(kb.Doc(list)->get_ChangeStamp(&value));
        return value;
    };
    const LONGLONG stampMade = stamp(m_a);

    EXPECT_EQ(S_OK, Sync(m_a));
    EXPECT_EQ(S_OK, Sync(m_b));
    EXPECT_EQ(S_OK, Sync(m_a));
    EXPECT_EQ(stampMade, stamp(m_a)) << "the sender's own list was written over";
    EXPECT_EQ(made, m_a.Snapshot());
    EXPECT_EQ(made, m_b.Snapshot());
    SyncDocument inFolder;
    ASSERT_TRUE(SyncReadDocumentFile(m_target + SyncFileNameOf(list), list, inFolder));
    EXPECT_EQ(made.at(list), SyncFormatDocument(inFolder));

    const LONGLONG stampB = stamp(m_b);
    ExpectARoundThatWritesNothing();
    EXPECT_EQ(stampMade, stamp(m_a));
    EXPECT_EQ(stampB, stamp(m_b));
}

TEST_F(SyncProcessTest, ChangeOnOneSideWinsAndBothSidesKeepLocalPlusConflictCopy) {
    const std::wstring list = MakeList(m_a, L"Groceries", L"milk");
    EXPECT_EQ(S_OK, SyncHere(m_a));
    EXPECT_EQ(S_OK, SyncHere(m_b));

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
    EXPECT_EQ(S_OK, SyncHere(m_a));
    EXPECT_EQ(S_OK, SyncHere(m_b));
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
    EXPECT_EQ(S_OK, SyncHere(m_a));
    EXPECT_EQ(S_OK, SyncHere(m_b));
    EXPECT_FALSE(m_a.Doc(drop));
    EXPECT_FALSE(m_b.Doc(drop));
    EXPECT_TRUE(m_b.Doc(keep));
    EXPECT_EQ(m_a.Snapshot(), m_b.Snapshot());
}

// A deletion meeting an edit made on the other side since the last exchange: the edit is kept on
// both sides rather than lost.
TEST_F(SyncProcessTest, EditAfterTheOtherSideDeletedIsKept) {
    const std::wstring list = MakeList(m_a, L"Groceries", L"milk");
    EXPECT_EQ(S_OK, SyncHere(m_a));
    EXPECT_EQ(S_OK, SyncHere(m_b));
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
    EXPECT_EQ(S_OK, SyncHere(m_a));
    EXPECT_EQ(S_OK, SyncHere(m_b));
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
    EXPECT_EQ(S_OK, SyncHere(m_a));
    EXPECT_EQ(S_OK, SyncHere(m_b));

    // The folder's copy goes bad while A changes the list: the bad file is neither a deletion nor
    // something to write over.
    const std::wstring path = m_target + SyncFileNameOf(list);
    const std::string garbage = qtest::Utf16Bytes(L"not a document", true);
    ASSERT_TRUE(qtest::WriteBytes(path, garbage));
    RenameFirstTask(m_a, list, L"changed in A");
    auto before = m_a.Snapshot();

    g_heard = Heard();
    EXPECT_EQ(kSkipped, Sync(m_a));
    EXPECT_EQ(before, m_a.Snapshot());                              // not deleted, not changed
    EXPECT_EQ(garbage, qtest::ReadBytes(path));  // not overwritten
    EXPECT_NE(std::wstring::npos, ReadLog().find(L"Sync: cannot read " + path + L" (not a document file); skipped"));
    EXPECT_EQ(1, Count(MsgEnd()));
    EXPECT_EQ(kSkipped, static_cast<HRESULT>(g_heard.endResults.at(0)));

    // Once readable again the exchange goes on: A's change reaches B.
    ASSERT_TRUE(::DeleteFileW(path.c_str()));
    EXPECT_EQ(S_OK, SyncHere(m_a));
    EXPECT_EQ(S_OK, SyncHere(m_b));
    EXPECT_EQ(m_a.Snapshot(), m_b.Snapshot());
}

// A file nested far beyond any list (once enough to overflow every client's stack) is refused and
// left in place; the files after it still sync, and the run says that it failed.
TEST_F(SyncProcessTest, NestedFileIsRefusedAndTheNextFilesStillSync) {
    const std::wstring list = MakeList(m_a, L"Groceries", L"milk");
    EXPECT_EQ(S_OK, SyncHere(m_a));
    // Listed first: the exchange goes in GUID order.
    const std::wstring nestedGuid = L"{00000000-1111-4222-8333-444444444444}";
    std::wstring text = L"QovSyncDocument 1\r\nGUID=" + nestedGuid + L"\r\nTitle=deep\r\nLocation=/A/\r\nType=\r\nBody=";
    for (int depth = 0; depth < 20000; ++depth)
        text += L"\r\nTodo=" + std::to_wstring(depth) +
                L"\tt\t0\t0\t\t0\t0000000000000000\t0000000000000000\t0000000000000000\t0000000000000000";
    const std::wstring nestedPath = m_target + SyncFileNameOf(nestedGuid);
    const std::string bytes = qtest::Utf16Bytes(text, true);
    ASSERT_TRUE(qtest::WriteBytes(nestedPath, bytes));

    g_heard = Heard();
    EXPECT_EQ(kSkipped, Sync(m_b));
    EXPECT_EQ(kSkipped, static_cast<HRESULT>(g_heard.endResults.at(0)));
    EXPECT_TRUE(m_b.Doc(list));
    EXPECT_FALSE(m_b.Doc(nestedGuid));
    EXPECT_EQ(m_a.Snapshot(), m_b.Snapshot());
    EXPECT_EQ(bytes, qtest::ReadBytes(nestedPath));
    EXPECT_NE(std::wstring::npos,
              ReadLog().find(L"Sync: cannot read " + nestedPath + L" (tasks nested deeper than 10000 levels); skipped"));
}

// Lists as deep as a user can make them cross from one knowledge base to another through two sync
// processes whole; a folder file one level deeper than the limit is refused with its reason while
// the lists beside it are taken.
TEST_F(SyncProcessTest, DeepListsCrossWholeAndOnePastTheLimitIsRefused) {
    const int depths[] = {100, 255, 300, 1000, 10000};
    std::map<std::wstring, int> lists;
    for (int depth : depths) {
        SCOPED_TRACE(depth);
        ComPtr<IDispatch> d;
        ComPtr<IQovDocument> doc;
        ASSERT_HRESULT_SUCCEEDED(
            m_a.db->CreateDocument(CQovBstr(L"/My Tasks/Inbox/"), CQovBstr(L"Depth " + std::to_wstring(depth)), &d));
        ASSERT_HRESULT_SUCCEEDED(d.As(&doc));
        ASSERT_HRESULT_SUCCEEDED(doc->put_Type(CQovBstr(L"todolist")));
        ASSERT_TRUE(MorvekSetTodoItems(doc.Get(), qtest::DeepTodoTree(depth)));
        CQovBstr guid;
        ASSERT_HRESULT_SUCCEEDED(doc->get_GUID(guid.Address()));
        lists[SyncNormalizeGuid(guid.Text())] = depth;
    }
    EXPECT_EQ(S_OK, Sync(m_a));

    SyncDocument tooDeep;
    tooDeep.guid = L"{00000000-1111-4222-8333-555555555555}";
    tooDeep.title = L"Too deep";
    tooDeep.location = L"/My Tasks/Inbox/";
    tooDeep.type = L"todolist";
    tooDeep.todoItems = qtest::DeepTodoTree(MORVEK_TODO_MAX_LEVELS + 1);
    const std::wstring tooDeepPath = m_target + SyncFileNameOf(tooDeep.guid);
    ASSERT_TRUE(qtest::WriteBytes(tooDeepPath, qtest::Utf16Bytes(SyncFormatDocument(tooDeep), true)));

    EXPECT_EQ(kSkipped, Sync(m_b));
    auto received = m_b.Documents();
    for (const auto& [guid, depth] : lists) {
        SCOPED_TRACE(depth);
        ASSERT_EQ(1u, received.count(guid));
        EXPECT_EQ(depth, QovTodoItemLevels(received[guid].todoItems));
        EXPECT_TRUE(QovSameTodoItems(qtest::DeepTodoTree(depth), received[guid].todoItems));
    }
    EXPECT_FALSE(m_b.Doc(tooDeep.guid));
    EXPECT_NE(std::wstring::npos, ReadLog().find(L"Sync: cannot read " + tooDeepPath +
                                                 L" (tasks nested deeper than 10000 levels); skipped"));
}

// One folder spelt /Projects/ on one side and /projects/ on the other: the knowledge base keeps each
// side's spelling, and the sync must take that for the same location, or each run rewrites both.
TEST_F(SyncProcessTest, FolderInAnotherCaseSettlesAfterOneRound) {
    const std::wstring fromA = MakeList(m_a, L"Plan", L"plan", L"/Projects/");
    const std::wstring fromB = MakeList(m_b, L"Ideas", L"idea", L"/projects/");
    EXPECT_EQ(S_OK, SyncHere(m_a));
    EXPECT_EQ(S_OK, SyncHere(m_b));
    EXPECT_EQ(S_OK, SyncHere(m_a));
    const auto a = m_a.Snapshot(), b = m_b.Snapshot();
    ASSERT_EQ(2u, a.size());
    EXPECT_EQ(FoldedCase(a), FoldedCase(b));
    const auto files = FolderBytes();

    g_heard.changedGuids.clear();
    EXPECT_EQ(S_OK, Sync(m_b));
    EXPECT_EQ(S_OK, Sync(m_a));
    EXPECT_TRUE(g_heard.changedGuids.empty());
    EXPECT_EQ(a, m_a.Snapshot());
    EXPECT_EQ(b, m_b.Snapshot());
    EXPECT_EQ(files, FolderBytes());
    EXPECT_EQ(1u, a.count(fromB));
    EXPECT_EQ(1u, b.count(fromA));
}

// B's sync has read Groceries and decided what to do with it when the program saves an edit of it:
// whatever A did meanwhile, the edit stays the main version on both sides, and A's version, where it
// has one, is kept as a copy.
TEST_F(SyncProcessTest, ListSavedWhileTheSyncDecidesIsKept) {
    const struct {
        const char* name;
        bool aDeletes;    // else A edits the first task
        bool bEditsToo;   // B has an edit of its own not yet synced: a conflict
    } cases[] = {
        {"B would take A's version", false, false},
        {"B would delete the list", true, false},
        {"B would keep A's version as a copy", false, true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring tag = std::to_wstring(++n);
        TestKb& a = NewKb(L"savedA" + tag);
        TestKb& b = NewKb(L"savedB" + tag);
        UseTarget(L"savedT" + tag + L"\\");
        const std::wstring list = MakeList(a, L"Groceries", L"milk");
        EXPECT_EQ(S_OK, SyncHere(a));
        EXPECT_EQ(S_OK, SyncHere(b));
        if (c.aDeletes)
            ASSERT_HRESULT_SUCCEEDED(a.db->DeleteObject(CQovBstr(list)));
        else
            RenameFirstTask(a, list, L"from A");
        EXPECT_EQ(S_OK, SyncHere(a));
        if (c.bEditsToo) RenameFirstTask(b, list, L"from B");

        ArmHold(1);  // read, decided, before its write
        SyncProcess p(b.path);
        ASSERT_TRUE(p.WaitHeld(m_held));
        RenameFirstTask(b, list, L"saved during the sync");
        ::SetEvent(m_go);
        EXPECT_EQ(S_OK, p.Wait());
        ArmHold(0);
        EXPECT_EQ(S_OK, SyncHere(a));

        const auto docs = b.Documents();
        EXPECT_EQ(a.Snapshot(), b.Snapshot());
        ASSERT_EQ(c.aDeletes ? 1u : 2u, docs.size());
        EXPECT_EQ(L"saved during the sync", docs.at(list).todoItems.at(0).text);
        for (const auto& [guid, doc] : docs)
            if (guid != list) {
                EXPECT_EQ(L"Groceries (conflict)", doc.title);
                EXPECT_EQ(L"from A", doc.todoItems.at(0).text);
            }
    }
}

// Two knowledge bases (two machines, say) syncing with one folder at once: the later run must wait
// for the earlier, or it reads a file the earlier is about to replace and one side's edit is lost.
TEST_F(SyncProcessTest, SyncsOfTwoKnowledgeBasesTakeTurnsWithTheFolder) {
    const std::wstring list = MakeList(m_a, L"Groceries", L"milk");
    EXPECT_EQ(S_OK, SyncHere(m_a));
    EXPECT_EQ(S_OK, SyncHere(m_b));
    RenameFirstTask(m_a, list, L"from A");
    RenameFirstTask(m_b, list, L"from B");

    ArmHold(1);  // A has read the folder and is about to send its version
    SyncProcess first(m_a.path);
    ASSERT_TRUE(first.WaitHeld(m_held));
    ArmHold(0);
    const size_t logBefore = ReadLog().size();
    SyncProcess second(m_b.path);
    EXPECT_TRUE(second.PumpUntil([&] {
        return ReadLog().find(L"Sync: waiting for another sync of " + m_target, logBefore) != std::wstring::npos;
    }));
    ::SetEvent(m_go);
    EXPECT_EQ(S_OK, first.Wait());
    EXPECT_EQ(S_OK, second.Wait());
    EXPECT_EQ(S_OK, SyncHere(m_a));

    const auto docs = m_a.Documents();
    EXPECT_EQ(m_a.Snapshot(), m_b.Snapshot());
    ASSERT_EQ(2u, docs.size());
    EXPECT_EQ(L"from B", docs.at(list).todoItems.at(0).text);
    for (const auto& [guid, doc] : docs) {
        if (guid != list) {
            EXPECT_EQ(L"from A", doc.todoItems.at(0).text);
        }
    }
}

}  // namespace
