// The record of what a base exchanged, through the real sync process: found again when the folder is
// reached by another path; without one, nothing typed is deleted or split off; settling the default's
// mark is no edit that undoes a deletion; a record the engine cannot read stops that list; files of
// an older program written after this base's own are told.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "foundation/QovFolderIdentity.h"
#include "foundation/QovMd5.h"
#include "kbclient/MorvekTodoItems.h"
#include "sync_fixture.h"
#include "tests/support/unix_side.h"
#include "winlayer/strings.h"

namespace {

using namespace synct;

bool Exists(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

class SyncRecordTest : public SyncProcessTest {
protected:
    void TearDown() override {
        for (const std::string& link : m_links) qtest::RunUnix(L"rm", {"-f", link}, [] { return true; });
        SyncProcessTest::TearDown();
    }

    static std::wstring NewList(TestKb& kb, const std::wstring& title, const std::vector<std::wstring>& texts) {
        QovTodoItemArray tasks;
        for (const auto& text : texts) tasks.emplace_back(text, QOV_TODO_START, QOV_PRIORITY_NORMAL);
        ComPtr<IDispatch> d;
        ComPtr<IQovDocument> doc;
        EXPECT_HRESULT_SUCCEEDED(kb.db->CreateDocument(CQovBstr(L"/My Tasks/Inbox/"), CQovBstr(title), &d));
        EXPECT_HRESULT_SUCCEEDED(d.As(&doc));
        EXPECT_HRESULT_SUCCEEDED(doc->put_Type(CQovBstr(L"todolist")));
        EXPECT_TRUE(MorvekSetTodoItems(doc.Get(), tasks));
        CQovBstr guid;
        doc->get_GUID(guid.Address());
        return SyncNormalizeGuid(guid.Text());
    }
    static void Append(TestKb& kb, const std::wstring& guid, const std::wstring& text) {
        ComPtr<IQovDocument> doc = kb.Doc(guid);
        ASSERT_TRUE(doc);
        QovTodoItemArray tasks;
        ASSERT_TRUE(MorvekGetTodoItems(doc.Get(), tasks));
        tasks.emplace_back(text, QOV_TODO_START, QOV_PRIORITY_NORMAL);
        ASSERT_TRUE(MorvekSetTodoItems(doc.Get(), tasks));
    }
    static void Delete(TestKb& kb, const std::wstring& guid) {
        ASSERT_HRESULT_SUCCEEDED(kb.db->DeleteObject(CQovBstr(guid)));
    }
    // The list's task texts, sorted; empty when the base has no such list.
    static std::vector<std::wstring> Tasks(TestKb& kb, const std::wstring& guid) {
        const auto docs = kb.Documents();
        std::vector<std::wstring> texts;
        if (!docs.count(guid)) return texts;
        for (const auto& task : docs.at(guid).todoItems) texts.push_back(task.text);
        std::sort(texts.begin(), texts.end());
        return texts;
    }
    // The meta section the base keeps its record in for the folder the sync process is pointed at.
    std::wstring KeySection() const { return L"MorvekSync_" + QovGetStringMD5Text(QovGetFolderKeyText(m_target)); }
    // Points the sync process at another path of the folder.
    void Reach(const std::wstring& path) {
        m_target = path;
        SetSetting(L"TargetFolder", m_target);
    }
    std::wstring NewDriveFor(const std::wstring& folder) {
        const std::wstring drive = qtest::FreeDrive();
        m_links.push_back(qtest::DosDevice(drive));
        EXPECT_TRUE(qtest::RunUnix(L"ln", {"-s", qtest::UnixPath(folder), m_links.back()},
                                   [&] { return Exists(drive + L"\\"); }));
        return drive + L"\\";
    }

    std::vector<std::string> m_links;
};

// B adds a task to one list and deletes two; then the folder is reached by another path and A adds a
// task to the first list and to one B deleted. Each base goes on with its own record: the lists merge
// with no copy, the list deleted there and unchanged here goes, the one changed here is kept.
TEST_F(SyncRecordTest, ABaseFindsItsRecordAgainWhenTheFolderIsReachedByAnotherPath) {
    const struct {
        const char* name;
        bool moved;  // otherwise reached through a new drive letter
    } cases[] = {{"the folder moved", true}, {"another drive letter", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring tag = std::to_wstring(&c - cases);
        TestKb& a = NewKb(L"pathA" + tag);
        TestKb& b = NewKb(L"pathB" + tag);
        UseTarget(L"path" + tag + L"\\");
        const std::wstring groceries = NewList(a, L"Groceries", {L"milk", L"bread"});
        const std::wstring gone = NewList(a, L"Gone", {L"g1"});
        const std::wstring typed = NewList(a, L"Typed", {L"t1"});
        ASSERT_EQ(S_OK, Sync(a));
        ASSERT_EQ(S_OK, Sync(b));
        ASSERT_NO_FATAL_FAILURE(Append(b, groceries, L"eggs"));
        ASSERT_NO_FATAL_FAILURE(Delete(b, gone));
        ASSERT_NO_FATAL_FAILURE(Delete(b, typed));
        ASSERT_EQ(S_OK, Sync(b));

        if (c.moved) {
            std::wstring moved = m_target.substr(0, m_target.size() - 1) + L" moved\\";
            ASSERT_TRUE(::MoveFileW(m_target.c_str(), moved.c_str()));
            Reach(moved);
        } else {
            Reach(NewDriveFor(m_target));
        }
        ASSERT_NO_FATAL_FAILURE(Append(a, groceries, L"tea"));
        ASSERT_NO_FATAL_FAILURE(Append(a, typed, L"t2"));
        for (TestKb* kb : {&a, &b, &a}) ASSERT_EQ(S_OK, Sync(*kb));

        for (TestKb* kb : {&a, &b}) {
            SCOPED_TRACE(wstr::ToUtf8(kb->path));
            EXPECT_EQ((std::vector<std::wstring>{L"Groceries", L"Typed"}), kb->Titles());
            EXPECT_EQ((std::vector<std::wstring>{L"bread", L"eggs", L"milk", L"tea"}), Tasks(*kb, groceries));
            EXPECT_EQ((std::vector<std::wstring>{L"t1", L"t2"}), Tasks(*kb, typed));
            EXPECT_EQ(a.Snapshot(), kb->Snapshot());
        }
        a.Close();
        b.Close();
    }
}

// The folder's key (its final path) can change under the path A reaches it by (under Wine a drive
// letter made for a folder above it can do that): the record kept under the path's text is the one A
// goes on with, its history too, so that a version built on an earlier one still merges.
TEST_F(SyncRecordTest, ARecordKeptUnderThePathsTextKeepsItsHistoryWhenTheFoldersKeyChanges) {
    TestKb& a = NewKb(L"keyA");
    UseTarget(L"key\\");
    const std::wstring list = NewList(a, L"Groceries", {L"milk"});
    ASSERT_EQ(S_OK, Sync(a));
    for (const wchar_t* text : {L"bread", L"eggs"}) {
        ASSERT_NO_FATAL_FAILURE(Append(a, list, text));
        ASSERT_EQ(S_OK, Sync(a));
    }
    // The path now leads on to the folder elsewhere, whose final path is another.
    const std::wstring path = m_target.substr(0, m_target.size() - 1);
    const std::wstring before = KeySection();
    m_links.push_back(qtest::UnixPath(path));
    ASSERT_TRUE(::MoveFileW(path.c_str(), (path + L" real").c_str()));
    ASSERT_TRUE(qtest::RunUnix(L"ln", {"-s", qtest::UnixPath(path + L" real"), m_links.back()},
                               [&] { return Exists(m_target); }));
    ASSERT_NE(before, KeySection());
    CSyncKnowledgeBase side(a.db.Get(), m_target);
    ASSERT_TRUE(side.FindRecord(m_target, std::set<std::wstring>{list}));
    std::vector<SyncPastVersion> history;
    ASSERT_TRUE(side.GetHistory(list, history));
    EXPECT_EQ(2u, history.size());
    a.Close();
}

// B deletes one list and adds to another; A, which changed both, has lost its record (as a base
// meeting the folder afresh): nothing A typed is deleted, nothing is split into a copy.
TEST_F(SyncRecordTest, WithoutARecordNoTypedTaskIsDeletedAndBothSidesAreKept) {
    const std::wstring deleted = NewList(m_a, L"Deleted there", {L"d1"});
    const std::wstring changed = NewList(m_a, L"Changed both", {L"c1", L"c2"});
    ASSERT_EQ(S_OK, Sync(m_a));
    ASSERT_EQ(S_OK, Sync(m_b));
    ASSERT_NO_FATAL_FAILURE(Delete(m_b, deleted));
    ASSERT_NO_FATAL_FAILURE(Append(m_b, changed, L"from B"));
    ASSERT_EQ(S_OK, Sync(m_b));
    ASSERT_NO_FATAL_FAILURE(Append(m_a, deleted, L"typed on A"));
    ASSERT_NO_FATAL_FAILURE(Append(m_a, changed, L"from A"));
    for (const std::wstring& guid : {deleted, changed})
        for (const wchar_t* part : {L"", L"_Exchanged", L"_History", L"_Lineage"})
            ASSERT_HRESULT_SUCCEEDED(m_a.db->SetMeta(CQovBstr(KeySection() + part), CQovBstr(guid), CQovBstr(L"")));

    ASSERT_EQ(S_OK, Sync(m_a));
    EXPECT_NE(ReadLog().find(L"Sync: " + deleted + L" was deleted on another computer, and there is no record"),
              std::wstring::npos);
    ASSERT_EQ(S_OK, Sync(m_b));
    ASSERT_EQ(S_OK, Sync(m_a));
    for (TestKb* kb : {&m_a, &m_b}) {
        SCOPED_TRACE(wstr::ToUtf8(kb->path));
        EXPECT_EQ((std::vector<std::wstring>{L"Changed both", L"Deleted there"}), kb->Titles());
        EXPECT_EQ((std::vector<std::wstring>{L"d1", L"typed on A"}), Tasks(*kb, deleted));
        EXPECT_EQ((std::vector<std::wstring>{L"c1", L"c2", L"from A", L"from B"}), Tasks(*kb, changed));
        EXPECT_EQ(m_a.Snapshot(), kb->Snapshot());
    }
}

// Two bases meet with a default list each; one base's program settles the default by clearing the
// mark of one list, which the other base deleted meanwhile. Whichever syncs first, the list stays
// deleted on both.
TEST_F(SyncRecordTest, SettlingTheDefaultsMarkDoesNotUndoADeletion) {
    for (const bool settledFirst : {false, true}) {
        SCOPED_TRACE(settledFirst ? "the settled mark synced first" : "the deletion synced first");
        const std::wstring tag = settledFirst ? L"1" : L"0";
        TestKb& a = NewKb(L"markA" + tag);
        TestKb& b = NewKb(L"markB" + tag);
        UseTarget(L"mark" + tag + L"\\");
        const std::wstring listA = NewList(a, L"Tasks A", {L"a1"});
        const std::wstring listB = NewList(b, L"Tasks B", {L"b1"});
        ASSERT_HRESULT_SUCCEEDED(a.Doc(listA)->SetParam(CQovBstr(L"DefaultTodoList"), CQovBstr(L"1")));
        ASSERT_HRESULT_SUCCEEDED(b.Doc(listB)->SetParam(CQovBstr(L"DefaultTodoList"), CQovBstr(L"1")));
        for (TestKb* kb : {&a, &b, &a}) ASSERT_EQ(S_OK, Sync(*kb));
        ASSERT_EQ((std::vector<std::wstring>{L"Tasks A", L"Tasks B"}), b.Titles());

        ASSERT_HRESULT_SUCCEEDED(b.Doc(listB)->SetParam(CQovBstr(L"DefaultTodoList"), CQovBstr(L"0")));
        ASSERT_NO_FATAL_FAILURE(Delete(a, listB));
        for (TestKb* kb : settledFirst ? std::vector<TestKb*>{&b, &a, &b} : std::vector<TestKb*>{&a, &b, &a})
            ASSERT_EQ(S_OK, Sync(*kb));
        for (TestKb* kb : {&a, &b})
            EXPECT_EQ(std::vector<std::wstring>{L"Tasks A"}, kb->Titles()) << wstr::ToUtf8(kb->path);
        a.Close();
        b.Close();
    }
}

// One byte of a list's recorded version (a value long enough to carry a checksum) changed in the
// journal of the closed base, past its saved index: that list is a failure of the run, told, and
// nothing of it is sent; the other list goes as ever.
TEST_F(SyncRecordTest, ARecordTheEngineCannotReadStopsItsListAndNoOther) {
    // Enough for the base to save its index when it closes: the next open reads the journal through it.
    ASSERT_HRESULT_SUCCEEDED(
        m_a.db->SetMeta(CQovBstr(L"TestBulk"), CQovBstr(L"x"), CQovBstr(std::wstring(1500000, L'b'))));
    std::vector<std::wstring> many;
    for (int i = 0; i < 40; ++i) many.push_back(L"damaged-zone task number " + std::to_wstring(100 + i));
    const std::wstring damaged = NewList(m_a, L"Damaged", many);
    const std::wstring sound = NewList(m_a, L"Sound", {L"s1"});
    ASSERT_EQ(S_OK, Sync(m_a));
    m_a.Close();

    WIN32_FIND_DATAW fd;
    HANDLE found = ::FindFirstFileW((m_a.path + L"store-*.kbj").c_str(), &fd);
    ASSERT_NE(found, INVALID_HANDLE_VALUE);
    ::FindClose(found);
    const std::wstring journal = m_a.path + fd.cFileName;
    std::string bytes = qtest::ReadBytes(journal);
    // The last copy of the task texts is the version the sync recorded, written after the list.
    const size_t at = bytes.rfind("damaged-zone task number 120");
    ASSERT_NE(at, std::string::npos);
    HANDLE h = ::CreateFileW(journal.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    LARGE_INTEGER pos{};
    pos.QuadPart = static_cast<LONGLONG>(at);
    const char flipped = static_cast<char>(bytes[at] ^ 0x20);
    DWORD written = 0;
    ASSERT_TRUE(::SetFilePointerEx(h, pos, nullptr, FILE_BEGIN) && ::WriteFile(h, &flipped, 1, &written, nullptr));
    ::CloseHandle(h);
    ASSERT_TRUE(m_a.Open());
    {
        // An engine that answers the damaged value as absent leaves the sync nothing to tell.
        CQovBstr value;
        const HRESULT hr = m_a.db->GetMeta(CQovBstr(KeySection() + L"_Exchanged"), CQovBstr(damaged), value.Address());
        if (hr == S_FALSE && value.Text().empty())
            GTEST_SKIP() << "this engine reads a damaged value as an absent one";
    }
    const auto before = FolderBytes();
    ASSERT_NO_FATAL_FAILURE(Append(m_a, damaged, L"after the damage"));
    ASSERT_NO_FATAL_FAILURE(Append(m_a, sound, L"s2"));
    EXPECT_EQ(E_FAIL, Sync(m_a));
    EXPECT_NE(ReadLog().find(L"Sync: cannot read the sync state of " + damaged), std::wstring::npos);
    const auto after = FolderBytes();
    const std::wstring damagedFile = SyncFileNameOf(damaged), soundFile = SyncFileNameOf(sound);
    EXPECT_TRUE(before.at(damagedFile) == after.at(damagedFile)) << "sent from a record that did not read";
    EXPECT_TRUE(before.at(soundFile) != after.at(soundFile));
}

// The engine's answer for one meta key, put in place of its GetMeta for the life of the object: what
// it answers for a value it could not read.
class DamagedMeta {
public:
    using GetMeta = HRESULT(STDMETHODCALLTYPE*)(IQovDatabase*, BSTR, BSTR, BSTR*);
    DamagedMeta(IQovDatabase* db, const std::wstring& key, HRESULT hr, const std::wstring& text) {
        s_key = key;
        s_hr = hr;
        s_text = text;
        m_slot = *reinterpret_cast<GetMeta**>(db) + kGetMetaSlot;
        DWORD was = 0;
        ::VirtualProtect(m_slot, sizeof(*m_slot), PAGE_READWRITE, &was);
        s_real = *m_slot;
        *m_slot = &Answer;
        ::VirtualProtect(m_slot, sizeof(*m_slot), was, &was);
    }
    ~DamagedMeta() {
        DWORD was = 0;
        ::VirtualProtect(m_slot, sizeof(*m_slot), PAGE_READWRITE, &was);
        *m_slot = s_real;
        ::VirtualProtect(m_slot, sizeof(*m_slot), was, &was);
    }

private:
    static constexpr int kGetMetaSlot = 15;  // IUnknown, IDispatch, then the interface's own from 7
    static HRESULT STDMETHODCALLTYPE Answer(IQovDatabase* db, BSTR section, BSTR key, BSTR* value) {
        if (!key || s_key != key) return s_real(db, section, key, value);
        *value = s_text.empty() ? nullptr : ::SysAllocStringLen(s_text.data(), static_cast<UINT>(s_text.size()));
        return s_hr;
    }
    static inline GetMeta s_real = nullptr;
    static inline std::wstring s_key, s_text;
    static inline HRESULT s_hr = S_OK;
    GetMeta* m_slot = nullptr;
};

// Whatever way the engine answers that it could not read a list's record (a failure, or S_FALSE with
// the part it read), the exchange takes it as a failure of that list: counted, and nothing of the
// list written either way; the other list goes as ever.
TEST_F(SyncRecordTest, AnyAnswerOfAValueNotReadIsAFailureOfThatList) {
    const struct {
        const char* name;
        HRESULT hr;
        std::wstring text;
    } cases[] = {{"a failure", HRESULT_FROM_WIN32(ERROR_FILE_CORRUPT), L""},
                 {"S_FALSE with a part", S_FALSE,
                  std::wstring(L"QovSyncDocument 2\r\nGUID=") + std::wstring(20, L'\0')}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring tag = std::to_wstring(&c - cases);
        TestKb& kb = NewKb(L"unread" + tag);
        UseTarget(L"unread" + tag + L"\\");
        const std::wstring unread = NewList(kb, L"Unread", {L"u1"});
        const std::wstring sound = NewList(kb, L"Sound", {L"s1"});
        ASSERT_EQ(S_OK, SyncHere(kb));
        ASSERT_NO_FATAL_FAILURE(Append(kb, unread, L"u2"));
        ASSERT_NO_FATAL_FAILURE(Append(kb, sound, L"s2"));
        const auto before = FolderBytes();
        const auto local = kb.Snapshot();
        SyncCounts counts;
        {
            DamagedMeta damage(kb.db.Get(), unread, c.hr, c.text);
            EXPECT_EQ(E_FAIL, SyncHere(kb, &counts));
        }
        EXPECT_EQ(1, counts.failed);
        EXPECT_EQ(1, counts.sent);
        const auto after = FolderBytes();
        EXPECT_TRUE(before.at(SyncFileNameOf(unread)) == after.at(SyncFileNameOf(unread)));
        EXPECT_TRUE(before.at(SyncFileNameOf(sound)) != after.at(SyncFileNameOf(sound)));
        EXPECT_EQ(local.at(unread), kb.Snapshot().at(unread));
        kb.Close();
    }
}

// A file of an older program (no Ancestors line) put in the folder after this base wrote its own is
// told, through the log and the run's result; one of an older time is not. Either is still taken.
TEST_F(SyncRecordTest, AFileOfAnOlderProgramWrittenAfterThisBasesOwnIsTold) {
    const std::wstring own = NewList(m_a, L"Own", {L"o1"});
    ASSERT_EQ(S_OK, Sync(m_a));
    const struct {
        const char* name;
        bool before;  // its time is before this base's first file
        HRESULT result;
    } cases[] = {{"an old file", true, S_OK}, {"written since", false, HRESULT_FROM_WIN32(ERROR_REVISION_MISMATCH)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ::Sleep(50);
        SyncDocument doc;
        doc.guid = SyncNormalizeGuid(L"{5e1f0c2a-0000-4000-8000-00000000000" + std::to_wstring(&c - cases) + L"}");
        doc.title = L"From an older program";
        doc.location = L"/My Tasks/Inbox/";
        doc.type = L"todolist";
        const std::wstring path = m_target + SyncFileNameOf(doc.guid);
        ASSERT_TRUE(SyncWriteDocumentFile(path, doc));
        if (c.before) {
            HANDLE h = ::CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                                     nullptr);
            ASSERT_NE(h, INVALID_HANDLE_VALUE);
            FILETIME old{0, 0x01D00000};  // 2015
            ASSERT_TRUE(::SetFileTime(h, nullptr, nullptr, &old));
            ::CloseHandle(h);
        }
        const size_t told = g_heard.endResults.size();
        EXPECT_EQ(c.result, static_cast<HRESULT>(Sync(m_a)));
        ASSERT_EQ(told + 1, g_heard.endResults.size());
        EXPECT_EQ(c.result, static_cast<HRESULT>(g_heard.endResults.back()));
        EXPECT_TRUE(m_a.Doc(doc.guid)) << "the list is taken all the same";
        if (c.before) continue;
        EXPECT_NE(ReadLog().find(L"written by an older version of the program after this base wrote its own"),
                  std::wstring::npos);
        // Once this base wrote over it, nothing is told.
        ASSERT_NO_FATAL_FAILURE(Append(m_a, doc.guid, L"sent"));
        Sync(m_a);
        EXPECT_EQ(S_OK, Sync(m_a));
    }
    EXPECT_TRUE(m_a.Doc(own));
}

}  // namespace
