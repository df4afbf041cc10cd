// Transactions through BeginUpdate and EndUpdate, and the change stamp of a document, seen from
// other database objects and other processes.
#include "tests/product/MorvekCore/objects/kb_test.h"
#include "tests/support/test_child.h"
#include "tests/support/test_process.h"
#include "winlayer/strings.h"

#include <functional>

using namespace kbt;

namespace {

using MorvekCoreTransactions = KbFixture;

// Checks that a document save made of several writes becomes visible in one step, and that a
// document's change stamp moves with its own changes. SaveList is the common unit of work: it
// derives all it writes from one revision word, so a half-applied save shows as a mix of two
// words. The tests wrap it in BeginUpdate and EndUpdate, then read back through the writing
// object, through a second database object, or after a child process did the writing. The two
// child entry points open the database themselves and can signal a milestone while their
// transaction is still open, which lets the parent act at a known moment.
ComPtr<IDispatch> Tasks(const std::vector<std::wstring>& texts) {
    auto coll = Create<IQovTodoItemCollection>(CLSID_QovTodoItemCollection);
    for (const auto& t : texts) {
        auto item = Create<IQovTodoItem>(CLSID_QovTodoItem);
        item->put_Text(B(t));
        coll->Add(item.Get());
    }
    ComPtr<IDispatch> d;
    coll.As(&d);
    return d;
}

// A failed read gives the single entry "<unreadable>", so it cannot pass for an empty list in a
// comparison.
std::vector<std::wstring> TaskTexts(IQovDocument* doc) {
    std::vector<std::wstring> out;
    ComPtr<IDispatch> d;
    if (FAILED(doc->get_TodoItems(&d))) return {L"<unreadable>"};
    return Texts<IQovTodoItem>(d.Get(), &IQovTodoItem::get_Text);
}

// The HRESULT is dropped, so callers cannot tell a failed read from an empty parameter. The
// deleted-document case further down compares with an empty text and accepts either.
std::wstring Param(IQovDocument* doc, const std::wstring& name) {
    CQovBstr v;
    doc->GetParam(B(name), v.Address());
    return v.Text();
}

// Uses EXPECT because ASSERT macros return without a value and do not compile in a function that
// returns one. After a failed call the test goes on, with -1 if the call wrote nothing.
LONGLONG StampOf(IQovDocument* doc) {
    LONGLONG stamp = -1;
    EXPECT_EQ(doc->get_ChangeStamp(&stamp), S_OK);
    return stamp;
}

// The lookup's HRESULT is dropped, so the returned pointer is the only sign of a failure; the
// child processes test it and exit with code 4.
ComPtr<IQovDocument> DocByGuid(IQovDatabase* db, const std::wstring& guid) {
    ComPtr<IDispatch> d;
    db->GetDocumentByGUID(B(guid), &d);
    return As<IQovDocument>(d);
}

// GetErrorInfo hands over the calling thread's error object and clears it. Call this straight
// after the failing call, on the same thread, and only once: a second call finds nothing and
// returns an empty text.
std::wstring ErrorText() {
    ComPtr<IErrorInfo> info;
    CQovBstr text;
    if (::GetErrorInfo(0, info.GetAddressOf()) == S_OK && info) info->GetDescription(text.Address());
    return text.Text();
}

// The save of one list as the program and the sync make it: items, parameters and a meta value.
HRESULT SaveList(IQovDatabase* db, IQovDocument* doc, const std::wstring& revision) {
    HRESULT hr = S_OK;
    // Keeps the first failure and still runs the remaining writes, so the result names the write
    // that broke first and not a consequence of it.
    auto check = [&](HRESULT r) {
        if (FAILED(r) && SUCCEEDED(hr)) hr = r;
    };
    check(doc->put_TodoItems(Tasks({L"first " + revision, L"second " + revision}).Get()));
    check(doc->SetParam(B(L"Todo"), B(L"Color=" + revision)));
    check(doc->SetBody(B(L"<p>" + revision + L"</p>"), 0));
    // The meta value belongs to the database and not to the document, so a transaction around this
    // function has to cover both.
    check(db->SetMeta(B(L"QovTodo"), B(L"Pos"), B(revision)));
    return hr;
}

TEST_F(MorvekCoreTransactions, ADocumentSaveIsOneCommitSeenWholeOrNotAtAll) {
    auto doc = NewDoc(L"/My Tasks/", L"List");
    ASSERT_TRUE(doc);
    ASSERT_EQ(SaveList(m_db.Get(), doc.Get(), L"old"), S_OK);
    auto other = OpenAnother();
    ASSERT_TRUE(other);
    // The same document as doc, reached through the second database object; from here on, seen
    // stands for what an outside reader gets.
    auto seen = DocByGuid(other.Get(), DocText(doc.Get(), &IQovDocument::get_GUID));
    ASSERT_TRUE(seen);
    const LONGLONG before = StampOf(seen.Get());

    ASSERT_EQ(m_db->BeginUpdate(), S_OK);
    ASSERT_EQ(SaveList(m_db.Get(), doc.Get(), L"new"), S_OK);
    // The writer reads its own writes; the other database object still sees the last commit.
    EXPECT_EQ(TaskTexts(doc.Get()), (std::vector<std::wstring>{L"first new", L"second new"}));
    EXPECT_EQ(Param(doc.Get(), L"Todo"), L"Color=new");
    EXPECT_EQ(Meta(m_db.Get(), L"QovTodo", L"Pos"), L"new");
    EXPECT_EQ(TaskTexts(seen.Get()), (std::vector<std::wstring>{L"first old", L"second old"}));
    EXPECT_EQ(Param(seen.Get(), L"Todo"), L"Color=old");
    EXPECT_EQ(Meta(other.Get(), L"QovTodo", L"Pos"), L"old");
    // The stamp belongs to the committed state as well: an outside reader must not see it move
    // while the content it reads is still the old one.
    EXPECT_EQ(StampOf(seen.Get()), before);
    ASSERT_EQ(m_db->EndUpdate(), S_OK);

    EXPECT_EQ(TaskTexts(seen.Get()), (std::vector<std::wstring>{L"first new", L"second new"}));
    EXPECT_EQ(Param(seen.Get(), L"Todo"), L"Color=new");
    EXPECT_EQ(DocText(seen.Get(), &IQovDocument::GetBody), L"<p>new</p>");
    EXPECT_EQ(Meta(other.Get(), L"QovTodo", L"Pos"), L"new");
    const LONGLONG after = StampOf(seen.Get());
    EXPECT_GT(after, before);
    // Both database objects report the same number after the commit, so a stamp read through one
    // can be compared with a stamp read through the other.
    EXPECT_EQ(StampOf(doc.Get()), after);
    other->Close();
}

// The cases share one document and run in table order. The first commits the title "nested", which
// the two abandoned ones must fall back to, and the last replaces it with "kept"; moving a row
// changes the expected titles.
TEST_F(MorvekCoreTransactions, NestingCancellingAndFailedWrites) {
    auto doc = NewDoc(L"/My Tasks/", L"List");
    auto gone = NewDoc(L"/My Tasks/", L"Deleted meanwhile");
    ASSERT_TRUE(doc && gone);
    ASSERT_EQ(SaveList(m_db.Get(), doc.Get(), L"old"), S_OK);
    // Deleted before any of the transactions starts, while the pointer stays alive, so a later
    // write through it fails inside an open transaction.
    ASSERT_EQ(gone->Delete(), S_OK);
    struct Case {
        const char* name;
        // Runs after SaveList and before the outer EndUpdate. An ASSERT that fails in here leaves
        // only the lambda, and the outer level is still ended by the loop.
        std::function<void()> inside;
        HRESULT outerEnd;
        const wchar_t* title;
    };
    const Case cases[] = {
        {"nested levels commit at the outermost end", [&] {
             ASSERT_EQ(m_db->BeginUpdate(), S_OK);
             EXPECT_EQ(doc->put_Title(B(L"nested")), S_OK);
             EXPECT_EQ(m_db->EndUpdate(), S_OK);
         }, S_OK, L"nested"},
        {"cancelled at the inner level", [&] {
             ASSERT_EQ(m_db->BeginUpdate(), S_OK);
             EXPECT_EQ(doc->put_Title(B(L"cancelled")), S_OK);
             // Cancelling the inner level dooms the whole transaction: the next write fails
             // although the outer level is still open, and the outer EndUpdate must still be
             // called and answers E_ABORT.
             EXPECT_EQ(m_db->CancelUpdate(), S_OK);
             EXPECT_TRUE(FAILED(doc->put_Title(B(L"after the cancel"))));
         }, E_ABORT, L"nested"},
        {"a write to a deleted document", [&] {
             // This write succeeds by itself. It is lost because the failed write after it makes
             // the outer EndUpdate abandon everything, the four writes of SaveList included.
             EXPECT_EQ(doc->put_Title(B(L"lost with the failure")), S_OK);
             EXPECT_TRUE(FAILED(gone->SetParam(B(L"Todo"), B(L"x"))));
         }, E_ABORT, L"nested"},
        {"an argument refused outright is no failure", [&] {
             // A null name is turned down before it counts as a failed write, so the transaction
             // stays usable and commits.
             EXPECT_EQ(doc->SetParam(nullptr, B(L"x")), E_INVALIDARG);
             EXPECT_EQ(doc->put_Title(B(L"kept")), S_OK);
         }, S_OK, L"kept"},
    };
    // The revision that reads must return. It becomes the first case's name, stays that through
    // the two E_ABORT cases, and ends as the last case's name.
    std::wstring committed = L"old";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring revision(c.name, c.name + strlen(c.name));
        ASSERT_EQ(m_db->BeginUpdate(), S_OK);
        EXPECT_EQ(SaveList(m_db.Get(), doc.Get(), revision), S_OK);
        c.inside();
        const HRESULT end = m_db->EndUpdate();
        EXPECT_EQ(end, c.outerEnd);
        // Fetched before the reads below, since a later call on this thread may replace or clear
        // the error object.
        if (FAILED(end)) {
            EXPECT_FALSE(ErrorText().empty());
        }
        EXPECT_EQ(DocText(doc.Get(), &IQovDocument::get_Title), c.title);
        // Nothing of an abandoned transaction is kept.
        if (SUCCEEDED(end)) committed = revision;
        EXPECT_EQ(Param(doc.Get(), L"Todo"), L"Color=" + committed);
        EXPECT_EQ(Meta(m_db.Get(), L"QovTodo", L"Pos"), committed);
    }
    // Outside a transaction every write is its own commit again.
    auto other = OpenAnother();
    ASSERT_TRUE(other);
    ASSERT_EQ(doc->put_Title(B(L"alone")), S_OK);
    EXPECT_EQ(DocText(DocByGuid(other.Get(), DocText(doc.Get(), &IQovDocument::get_GUID)).Get(), &IQovDocument::get_Title),
              L"alone");
    other->Close();
    // With no level open both calls are refused, which also shows that the loop left none behind,
    // not even after the cancelled case.
    EXPECT_EQ(m_db->EndUpdate(), E_UNEXPECTED);
    EXPECT_EQ(m_db->CancelUpdate(), E_UNEXPECTED);
}

// Rows depend on the ones before them: the parameter is set before it is removed, and the
// attachment added by one row is the one the next deletes.
TEST_F(MorvekCoreTransactions, TheChangeStampMovesWithEveryChangeOfTheDocumentOnly) {
    auto doc = NewDoc(L"/My Tasks/", L"List");
    auto otherDoc = NewDoc(L"/My Tasks/", L"Another");
    ASSERT_TRUE(doc && otherDoc);
    const std::wstring file = m_dir / L"attached.txt";
    ASSERT_TRUE(qtest::WriteBytes(file, "attached"));
    ComPtr<IDispatch> folder, attachment;
    // Created ahead of the table, so the row that moves the document measures MoveTo alone.
    ASSERT_EQ(m_db->GetFolderByLocation(B(L"/Elsewhere/"), VARIANT_TRUE, &folder), S_OK);
    struct Case {
        const char* name;
        std::function<HRESULT()> change;
        bool moves;
    };
    const Case cases[] = {
        {"todo items", [&] { return doc->put_TodoItems(Tasks({L"a"}).Get()); }, true},
        {"a parameter", [&] { return doc->SetParam(B(L"Todo"), B(L"v")); }, true},
        {"a parameter removed", [&] { return doc->SetParam(B(L"Todo"), B(L"")); }, true},
        {"an attachment added", [&] { return doc->AddAttachment(B(file), &attachment); }, true},
        {"an attachment removed", [&] { return As<IQovDocumentAttachment>(attachment)->Delete(); }, true},
        {"the body", [&] { return doc->SetBody(B(L"<p>b</p>"), 0); }, true},
        {"the title", [&] { return doc->put_Title(B(L"Renamed")); }, true},
        {"the folder", [&] { return doc->MoveTo(folder.Get()); }, true},
        {"reads", [&] { return doc->GetParam(B(L"Todo"), CQovBstr().Address()); }, false},
        {"another document", [&] { return otherDoc->SetParam(B(L"Todo"), B(L"v")); }, false},
        {"a meta value", [&] { return m_db->SetMeta(B(L"S"), B(L"k"), B(L"v")); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LONGLONG before = StampOf(doc.Get());
        // Accepts success codes other than S_OK, because the rows are about the stamp and not
        // about the exact result.
        EXPECT_TRUE(SUCCEEDED(c.change()));
        // Only the direction is checked; how far one change moves the stamp is left open.
        if (c.moves) EXPECT_GT(StampOf(doc.Get()), before);
        else EXPECT_EQ(StampOf(doc.Get()), before);
    }
    ASSERT_EQ(doc->Delete(), S_OK);
    LONGLONG stamp = 0;
    EXPECT_TRUE(FAILED(doc->get_ChangeStamp(&stamp)));
    // Asked of the document that still exists, so E_POINTER can only come from the null argument
    // and not from the deletion.
    EXPECT_EQ(otherDoc->get_ChangeStamp(nullptr), E_POINTER);
}

// args: folder, document GUID [, milestone]. Changes the document as a save of the sync would, inside
// a transaction; given a milestone, it reports it instead of ending the transaction and waits to be
// killed.
QOV_TEST_CHILD(kb_save_document) {
    // The exit code tells the step that failed: 2 arguments, 3 opening, 4 document or BeginUpdate,
    // 5 the writes, 6 EndUpdate.
    if (argc < 2) return 2;
    // Declared first so that it is destroyed last, after the COM pointers below have been
    // released.
    CQovComInit com;
    auto db = OpenDatabase(wstr::FromAnsi(argv[0]));
    if (!db) return 3;
    auto doc = DocByGuid(db.Get(), wstr::FromAnsi(argv[1]));
    if (!doc || FAILED(db->BeginUpdate())) return 4;
    if (FAILED(SaveList(db.Get(), doc.Get(), L"child"))) return 5;
    if (argc > 2) {
        // Signalled after the writes and before any commit, so the kill lands on a transaction
        // with all its changes pending.
        qtest::Milestone(wstr::FromAnsi(argv[2])).Reach();
        Sleep(INFINITE);
    }
    return SUCCEEDED(db->EndUpdate()) ? 0 : 6;
}

TEST_F(MorvekCoreTransactions, AnotherProcessesSaveMovesTheStampAndAKilledOneLeavesTheDocumentOld) {
    auto doc = NewDoc(L"/My Tasks/", L"List");
    ASSERT_TRUE(doc);
    ASSERT_EQ(SaveList(m_db.Get(), doc.Get(), L"old"), S_OK);
    const LONGLONG before = StampOf(doc.Get());
    // Ends with a space so that a milestone name can be appended. Without one the child gets two
    // arguments and takes the path that commits.
    const std::wstring args = qtest::QuotedFolder(Folder()) + L" " + DocText(doc.Get(), &IQovDocument::get_GUID) + L" ";

    qtest::Milestone reached;
    qtest::ChildProcess killed;
    ASSERT_TRUE(killed.Start(qtest::ChildCommand("kb_save_document", args + reached.Name())));
    // Killing before the milestone could hit a child that had written nothing yet, and the checks
    // below would then prove nothing.
    ASSERT_TRUE(reached.WaitReached(killed, 30000));
    killed.Kill();
    EXPECT_EQ(TaskTexts(doc.Get()), (std::vector<std::wstring>{L"first old", L"second old"}));
    EXPECT_EQ(Param(doc.Get(), L"Todo"), L"Color=old");
    EXPECT_EQ(DocText(doc.Get(), &IQovDocument::GetBody), L"<p>old</p>");
    EXPECT_EQ(Meta(m_db.Get(), L"QovTodo", L"Pos"), L"old");
    EXPECT_EQ(StampOf(doc.Get()), before);

    // Succeeds only if the killed process left nothing behind that keeps the next writer out.
    EXPECT_EQ(qtest::RunProcess(qtest::ChildCommand("kb_save_document", args)), 0);
    EXPECT_EQ(TaskTexts(doc.Get()), (std::vector<std::wstring>{L"first child", L"second child"}));
    EXPECT_EQ(Param(doc.Get(), L"Todo"), L"Color=child");
    EXPECT_GT(StampOf(doc.Get()), before);
}

// args: folder, document GUID, "delete" or a todolist_date, milestone. Makes the change inside a
// transaction, reports the milestone, and ends the transaction a moment later: a write of the parent
// started meanwhile waits for it.
QOV_TEST_CHILD(kb_hold_change) {
    if (argc < 4) return 2;
    CQovComInit com;
    auto db = OpenDatabase(wstr::FromAnsi(argv[0]));
    if (!db) return 3;
    auto doc = DocByGuid(db.Get(), wstr::FromAnsi(argv[1]));
    if (!doc || FAILED(db->BeginUpdate())) return 4;
    const std::string change = argv[2];
    if (FAILED(change == "delete" ? doc->Delete() : doc->SetParam(B(L"todolist_date"), B(wstr::FromAnsi(argv[2])))))
        return 5;
    qtest::Milestone(wstr::FromAnsi(argv[3])).Reach();
    // Leaves the parent time to start its write while this transaction is open. Should the parent
    // start later, the results it expects are the same.
    Sleep(300);
    return SUCCEEDED(db->EndUpdate()) ? 0 : 6;
}

// A write that reads first reads what another process committed while it waited for the lock: no
// parameter or attachment of a document deleted meanwhile, no day index entry left stale.
TEST_F(MorvekCoreTransactions, WritesThatReadFirstReadUnderTheLock) {
    const std::wstring source = m_dir.Path() + L"note.txt";
    ASSERT_TRUE(qtest::WriteBytes(source, "attached"));
    const struct {
        const char* name;
        // Passed on the child's command line between spaces, so it must be a single word.
        const char* childChange;  // "delete": the write must fail
        std::function<HRESULT(IQovDocument*)> write;
        std::function<void(IQovDocument*)> check;
    } cases[] = {
        {"a parameter of a deleted document", "delete",
         [](IQovDocument* doc) { return doc->SetParam(B(L"Todo"), B(L"Color=1")); },
         [](IQovDocument* doc) { EXPECT_EQ(Param(doc, L"Todo"), L""); }},
        {"an attachment of a deleted document", "delete",
         [&](IQovDocument* doc) {
             ComPtr<IDispatch> att;
             return doc->AddAttachment(B(source), &att);
         },
         [&](IQovDocument*) {
             ComPtr<IDispatch> all;
             ASSERT_EQ(m_db->get_AllAttachments(&all), S_OK);
             LONG n = -1;
             As<IQovDocumentAttachmentCollection>(all)->Count(&n);
             // Counts the attachments of the whole database, which works because no case here adds
             // one successfully.
             EXPECT_EQ(n, 0);
         }},
        {"two processes setting the date", "2026-03-07",
         [](IQovDocument* doc) { return doc->SetParam(B(L"todolist_date"), B(L"2026-03-09")); },
         [&](IQovDocument*) {
             // The date goes from the 5th to the 7th in the child and to the 9th here. A write
             // that read the old date before getting the lock would take out the entry of the 5th
             // and leave the 7th behind. The earlier cases' documents also had the 5th, so their
             // deletion must have cleared it too.
             ComPtr<IDispatch> found;
             EXPECT_EQ(m_db->GetDailyTodoDocument(Date(2026, 3, 5), &found), S_FALSE);
             EXPECT_EQ(m_db->GetDailyTodoDocument(Date(2026, 3, 7), &found), S_FALSE);
             EXPECT_EQ(m_db->GetDailyTodoDocument(Date(2026, 3, 9), &found), S_OK);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto doc = NewDoc(L"/My Notes/2026-03/", L"Daily");
        ASSERT_TRUE(doc);
        ASSERT_EQ(doc->SetParam(B(L"todolist_date"), B(L"2026-03-05")), S_OK);
        qtest::Milestone reached;
        qtest::ChildProcess child;
        ASSERT_TRUE(child.Start(qtest::ChildCommand(
            "kb_hold_change", qtest::QuotedFolder(Folder()) + L" " + DocText(doc.Get(), &IQovDocument::get_GUID) +
                                  L" " + wstr::FromAnsi(c.childChange) + L" " + reached.Name())));
        ASSERT_TRUE(reached.WaitReached(child, 30000));
        // Started while the child holds its transaction, so it returns only after the child has
        // ended it, and its result reflects the child's change.
        const HRESULT hr = c.write(doc.Get());
        if (std::string(c.childChange) == "delete") EXPECT_TRUE(FAILED(hr));
        else EXPECT_EQ(hr, S_OK);
        // Exit code 0 confirms that the child's change was committed; otherwise the checks that
        // follow would rest on a change that never happened.
        EXPECT_EQ(child.Wait(30000), 0u);
        c.check(doc.Get());
    }
}

}  // namespace
