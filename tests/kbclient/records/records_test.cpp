// Task records without any window: the record's own rules, their round trip through the engine's
// todo item objects, and writes that must not report success when a task would be dropped.
#include <gtest/gtest.h>

#include <vector>

#include "kbclient/MorvekTodoItems.h"
#include "tests/fixtures/comdll/fake_collection.h"
#include "tests/support/kb_fixture.h"

namespace {

using kbdbt::KbFixture;

// The two records are built in declaration order, so the key of a must be the lower one whether or
// not the clock moves on between them.
TEST(TodoRecord, ALaterRecordSortsAfterAnEarlierOneOfTheSameSecond) {
    QOVTODOITEMDATA a, b;
    EXPECT_LT(a.orderKey, b.orderKey);
    // The exact step of 1 holds only when both stamps fall in one second. If the second changes in
    // between, the seconds part of the key changes too, so the check is skipped.
    if (QovDateTimeToTimeT(a.created) == QovDateTimeToTimeT(b.created)) {
        EXPECT_EQ(b.orderKey - a.orderKey, 1);
    }
    const CQovDateTime created(2026, 3, 1, 10, 0, 0);
    // The second argument is added to the seconds times 1000, so a key made with 7 lies 7 above
    // its own second's base and 993 below the next one's.
    EXPECT_EQ(QovMakeTodoOrderKey(created, 7), QovDateTimeToTimeT(created) * 1000 + 7);
}

// Tasks typed faster than a second apart are still told apart by their creation stamps, which stay
// within the second they were made in.
TEST(TodoRecord, RecordsMadeInARowHaveCreationStampsOfTheirOwn) {
    const DATE before = static_cast<DATE>(QovGetCurrentTime());
    // The vector builds its elements one after another, so index order is creation order, and the
    // two clock readings bracket all hundred.
    std::vector<QOVTODOITEMDATA> made(100);
    const DATE after = static_cast<DATE>(QovGetCurrentTime());
    for (size_t i = 1; i < made.size(); ++i)
        EXPECT_LT(static_cast<DATE>(made[i - 1].created), static_cast<DATE>(made[i].created)) << i;
    for (const QOVTODOITEMDATA& record : made) {
        EXPECT_GE(static_cast<DATE>(record.created), before);
        // A DATE counts days, so 2.0 / 86400 is two seconds: the stamps may run ahead of the later
        // clock reading, but by less than that.
        EXPECT_LT(static_cast<DATE>(record.created), after + 2.0 / 86400);
    }
}

TEST(TodoRecord, LinksTextSplitsAndJoins) {
    struct Case {
        const wchar_t* text;
        QovStringArray links;
    } cases[] = {
        {L"", {}},
        {L";{A};;{B}", {L"{A}", L"", L"{B}"}},
        {L"{A};{B};", {L"{A}", L"{B}"}},
        {L"{A}", {L"{A}"}},
    };
    // A separator at the start or end makes no link, while two in a row make an empty one:
    // ";{A};;{B}" gives {A}, an empty link and {B}.
    for (const Case& c : cases) {
        QOVTODOITEMDATA record;
        EXPECT_TRUE(record.SetLinksText(c.text));
        EXPECT_EQ(record.links, c.links) << c.text;
    }
    QOVTODOITEMDATA record;
    record.links = {L"{A}", L"{B}"};
    // Joining puts separators only between links, so the text ends without one.
    EXPECT_EQ(record.GetLinksText(), L"{A};{B}");
}

TEST(TodoRecord, LinkSearchGoesDepthFirstWithoutCase) {
    QovTodoItemArray records(2);
    records[1].children.resize(1);
    records[1].children[0].children.resize(1);
    // The only link sits two levels below the second record, so the search has to get past an
    // empty first record and go down through tasks that have no links themselves.
    records[1].children[0].children[0].links = {L"{ab-CD}"};
    EXPECT_TRUE(MorvekTodoItemsHaveLink(records, L"{AB-cd}"));
    EXPECT_FALSE(MorvekTodoItemsHaveLink(records, L"{other}"));
}

// The three stamps differ from each other, so a date stored in or loaded from the wrong field
// shows up in ExpectSame. The order key stays as the constructor left it.
QOVTODOITEMDATA Task(const std::wstring& text, int completion, int priority) {
    QOVTODOITEMDATA record(text, completion, priority);
    record.created = CQovDateTime(2026, 2, 3, 4, 5, 6);
    record.modified = CQovDateTime(2026, 2, 4, 5, 6, 7);
    record.completed = CQovDateTime(2026, 2, 5, 6, 7, 8);
    return record;
}

void ExpectSame(const QOVTODOITEMDATA& a, const QOVTODOITEMDATA& b) {
    EXPECT_EQ(a.text, b.text);
    EXPECT_EQ(a.completion, b.completion);
    EXPECT_EQ(a.priority, b.priority);
    EXPECT_EQ(a.links, b.links);
    EXPECT_EQ(a.blank, b.blank);
    EXPECT_EQ(a.created, b.created) << a.text;
    EXPECT_EQ(a.modified, b.modified);
    EXPECT_EQ(a.completed, b.completed);
    EXPECT_EQ(a.orderKey, b.orderKey);
    // A differing child count ends this call at once, because the loop below indexes both lists by
    // the size of the first.
    ASSERT_EQ(a.children.size(), b.children.size()) << a.text;
    for (size_t i = 0; i < a.children.size(); ++i) ExpectSame(a.children[i], b.children[i]);
}

using TodoStorage = KbFixture;

TEST_F(TodoStorage, EveryFieldSurvivesToAnyDepth) {
    QovTodoItemArray records = {Task(L"Plan the trip", 5, 3), Task(L"Water the plants", 4, -1)};
    // The empty link stands in the middle because one at either end would be lost when the links
    // text is split.
    records[0].links = {L"{11111111-2222-3333-4444-555555555555}", L"", L"{B}"};
    // This replaces the whole child list, so it has to come before the deeper levels are attached
    // below.
    records[0].children = {Task(L"Book the train", 2, 1), Task(L"Pack", 0, 0)};
    records[0].children[0].children = {Task(L"Compare prices", 4, 2)};
    // This is the fourth level: Plan the trip, Book the train, Compare prices, Ask Anna.
    records[0].children[0].children[0].children = {Task(L"Ask Anna", 1, 0)};
    records[1].blank = TRUE;
    ComPtr<IQovDocument> doc = NewDoc(L"/My Tasks/Inbox/", L"Trip");
    ASSERT_TRUE(doc);
    ASSERT_TRUE(MorvekSetTodoItems(doc.Get(), records));

    QovTodoItemArray loaded;
    ASSERT_TRUE(MorvekGetTodoItems(doc.Get(), loaded));
    ASSERT_EQ(loaded.size(), records.size());
    for (size_t i = 0; i < records.size(); ++i) ExpectSame(records[i], loaded[i]);
}

TEST_F(TodoStorage, ADocumentWithoutTasksLoadsEmptyAndReadsAppend) {
    ComPtr<IQovDocument> doc = NewDoc(L"/My Tasks/Inbox/", L"Empty");
    // The list starts with one record, so a size still at 1 shows that the read succeeded, added
    // nothing and did not clear what was there.
    QovTodoItemArray loaded(1);
    EXPECT_TRUE(MorvekGetTodoItems(doc.Get(), loaded));
    EXPECT_EQ(loaded.size(), 1u);
    EXPECT_FALSE(MorvekGetTodoItems(nullptr, loaded));
    EXPECT_FALSE(MorvekSetTodoItems(nullptr, loaded));
}

TEST_F(TodoStorage, AClosedKnowledgeBaseFailsTheReadAndKeepsTheTasks) {
    ComPtr<IQovDocument> doc = NewDoc(L"/My Tasks/Inbox/", L"Closed");
    ASSERT_TRUE(MorvekSetTodoItems(doc.Get(), {Task(L"Keep me", 0, 0)}));
    m_engine->Close();
    QovTodoItemArray loaded;
    EXPECT_FALSE(MorvekGetTodoItems(doc.Get(), loaded));
    // Even an empty list is refused here, so the failure comes from the closed knowledge base and
    // not from adding a task.
    EXPECT_FALSE(MorvekSetTodoItems(doc.Get(), {}));
}

// A collection whose Add refuses, and a todo item without a child collection.
class RefusingCollection : public qtest::FakeDispatchBase<IQovTodoItemCollection> {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        return Answer(iid, IID_IQovTodoItemCollection, out);
    }
    HRESULT STDMETHODCALLTYPE Clear() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Item(LONG, IDispatch**) override { return E_INVALIDARG; }
    HRESULT STDMETHODCALLTYPE Count(LONG* count) override {
        *count = 0;
        return S_OK;
    }
    // Clear and Count succeed, which leaves Add as the call that makes a write of one task fail.
    HRESULT STDMETHODCALLTYPE Add(IDispatch*) override { return E_FAIL; }
};

// The setters accept a value and drop it, and the property getters leave the out value untouched,
// so this item serves for testing writes, not for reading values back.
class ChildlessItem : public qtest::FakeDispatchBase<IQovTodoItem> {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override { return Answer(iid, IID_IQovTodoItem, out); }
    HRESULT STDMETHODCALLTYPE get_Text(BSTR*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE put_Text(BSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE get_Priority(LONG*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE put_Priority(LONG) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE get_Completion(LONG*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE put_Completion(LONG) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE get_Links(BSTR*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE put_Links(BSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE get_Blank(VARIANT_BOOL*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE put_Blank(VARIANT_BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE get_Created(DATE*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE put_Created(DATE) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE get_Modified(DATE*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE put_Modified(DATE) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE get_Completed(DATE*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE put_Completed(DATE) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE get_OrderKey(LONGLONG*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE put_OrderKey(LONGLONG) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE get_Children(IDispatch** children) override {
        *children = nullptr;
        // S_FALSE counts as success under SUCCEEDED, so a caller learns that there is no child
        // collection only from the null pointer or the exact code.
        return S_FALSE;
    }
};

TEST_F(TodoStorage, AWriteThatWouldDropATaskFails) {
    ComPtr<IQovTodoItemCollection> refusing(new RefusingCollection);
    EXPECT_FALSE(MorvekFillTodoItemCollection({Task(L"Lost?", 0, 0)}, refusing.Get()));
    // With no tasks there is nothing to add, so the same collection lets the write succeed.
    EXPECT_TRUE(MorvekFillTodoItemCollection({}, refusing.Get()));

    ComPtr<IQovTodoItem> childless(new ChildlessItem);
    QOVTODOITEMDATA parent = Task(L"Parent", 0, 0);
    EXPECT_TRUE(MorvekWriteTodoItem(parent, childless.Get()));
    // The item stays the same and only the record gains a child, so the missing child collection
    // matters only once there is a child to lose.
    parent.children.push_back(Task(L"Child", 0, 0));
    EXPECT_FALSE(MorvekWriteTodoItem(parent, childless.Get()));
}

}  // namespace
