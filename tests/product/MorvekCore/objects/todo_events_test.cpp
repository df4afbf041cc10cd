// Todo item collections stored in documents, the move of completed items, and calendar events.
#include "tests/product/MorvekCore/objects/kb_test.h"

using namespace kbt;

namespace {

using MorvekCoreTodo = KbFixture;
using MorvekCoreEvents = KbFixture;

struct Task {
    std::wstring text;
    LONG priority = 0, completion = 0;
    std::wstring links;
    bool blank = false;
    DATE created = 0, modified = 0, completed = 0;
    LONGLONG order = 0;
    std::vector<Task> children;
    bool operator==(const Task&) const = default;
};

ComPtr<IDispatch> Build(const std::vector<Task>& tasks);

// Recurses once per level of the tree. The children go into the collection that the item itself
// hands out, so this relies on get_Children returning the item's own collection and not a copy.
void Fill(IQovTodoItemCollection* coll, const std::vector<Task>& tasks) {
    for (const auto& t : tasks) {
        auto item = Create<IQovTodoItem>(CLSID_QovTodoItem);
        item->put_Text(B(t.text));
        item->put_Priority(t.priority);
        item->put_Completion(t.completion);
        item->put_Links(B(t.links));
        item->put_Blank(t.blank ? VARIANT_TRUE : VARIANT_FALSE);
        item->put_Created(t.created);
        item->put_Modified(t.modified);
        item->put_Completed(t.completed);
        item->put_OrderKey(t.order);
        ComPtr<IDispatch> kids;
        item->get_Children(&kids);
        Fill(As<IQovTodoItemCollection>(kids).Get(), t.children);
        coll->Add(item.Get());
    }
}

ComPtr<IDispatch> Build(const std::vector<Task>& tasks) {
    auto coll = Create<IQovTodoItemCollection>(CLSID_QovTodoItemCollection);
    Fill(coll.Get(), tasks);
    ComPtr<IDispatch> d;
    coll.As(&d);
    return d;
}

std::vector<Task> Read(IDispatch* collection) {
    std::vector<Task> out;
    auto coll = As<IQovTodoItemCollection>(ComPtr<IDispatch>(collection));
    LONG n = 0;
    if (!coll || FAILED(coll->Count(&n))) return out;
    for (LONG i = 0; i < n; ++i) {
        ComPtr<IDispatch> d, kids;
        coll->Item(i, &d);
        auto item = As<IQovTodoItem>(d);
        Task t;
        CQovBstr text, links;
        VARIANT_BOOL blank = 0;
        item->get_Text(text.Address());
        item->get_Priority(&t.priority);
        item->get_Completion(&t.completion);
        item->get_Links(links.Address());
        item->get_Blank(&blank);
        item->get_Created(&t.created);
        item->get_Modified(&t.modified);
        item->get_Completed(&t.completed);
        item->get_OrderKey(&t.order);
        item->get_Children(&kids);
        t.text = text.Text();
        t.links = links.Text();
        // VARIANT_TRUE is -1, so a getter that answered 1 would read as false here and fail the
        // comparison.
        t.blank = blank == VARIANT_TRUE;
        t.children = Read(kids.Get());
        out.push_back(t);
    }
    return out;
}

// The S_OK check matters because Read turns a failed fetch into an empty vector, which would
// satisfy the tests that expect an empty list.
std::vector<Task> Stored(IQovDocument* doc) {
    ComPtr<IDispatch> items;
    EXPECT_EQ(doc->get_TodoItems(&items), S_OK);
    return Read(items.Get());
}

// Short form for tasks where only text, completion and children matter; the other fields keep
// their zero or empty defaults, which still take part in comparisons.
Task T(const std::wstring& text, LONG completion = 0, std::vector<Task> children = {}) {
    Task t;
    t.text = text;
    t.completion = completion;
    t.children = std::move(children);
    return t;
}

TEST_F(MorvekCoreTodo, ListsRoundTripWithEveryFieldToAnyDepth) {
    auto doc = NewDoc(L"/My Tasks/Inbox/", L"List");
    ASSERT_TRUE(doc);
    EXPECT_TRUE(Stored(doc.Get()).empty());  // no items yet: an empty list, not a failure

    // Each field differs from its default, so one that is dropped on the way to the store or back
    // makes the comparison fail.
    Task full;
    full.text = L"Call \x00C5sa; \"quoted\"";
    full.priority = -1;
    full.completion = 3;
    // The empty parts and the leading separator must come back as written, not tidied away.
    full.links = L";{A};;{B}";
    full.blank = true;
    full.created = Date(2026, 3, 1, 8, 0, 1);
    // The three dates differ from one another, so mixing up two of them shows.
    full.modified = Date(2026, 3, 2, 9, 0, 2);
    full.completed = Date(2026, 3, 3, 10, 0, 3);
    // The value 1772352001000007 does not fit in 32 bits, and its last digit is lost if it is cut
    // to thousands.
    full.order = 1772352001000LL * 1000 + 7;
    // Four levels deep along parent, child, grandchild and deep, with a sibling after the nested
    // branch. The last task has empty text and must still count as a task.
    std::vector<Task> tasks = {full, T(L"parent", 5, {T(L"child", 4, {T(L"grandchild", 0, {T(L"deep")})}), T(L"second")}),
                               T(L"")};
    ASSERT_EQ(doc->put_TodoItems(Build(tasks).Get()), S_OK);
    EXPECT_EQ(Stored(doc.Get()), tasks);

    // Another database object reads the same list; a second save replaces, not appends.
    auto other = OpenAnother();
    ComPtr<IDispatch> d;
    CQovBstr guid;
    doc->get_GUID(guid.Address());
    other->GetDocumentByGUID(guid, &d);
    EXPECT_EQ(Stored(As<IQovDocument>(d).Get()), tasks);
    ASSERT_EQ(doc->put_TodoItems(Build({T(L"only")}).Get()), S_OK);
    // Read through the document object fetched before this save, so it must not keep answering
    // with the list it returned earlier.
    EXPECT_EQ(Stored(As<IQovDocument>(d).Get()), std::vector<Task>{T(L"only")});
    ASSERT_EQ(doc->put_TodoItems(Build({}).Get()), S_OK);
    EXPECT_TRUE(Stored(doc.Get()).empty());
    other->Close();

    // A collection that contains itself is refused and the stored list stays.
    auto loop = Create<IQovTodoItemCollection>(CLSID_QovTodoItemCollection);
    // The item is put among its own children, so a walk down the tree would never reach a leaf;
    // the save has to refuse it instead of recursing forever.
    auto item = Create<IQovTodoItem>(CLSID_QovTodoItem);
    ComPtr<IDispatch> kids;
    item->get_Children(&kids);
    As<IQovTodoItemCollection>(kids)->Add(item.Get());
    loop->Add(item.Get());
    EXPECT_EQ(doc->put_TodoItems(loop.Get()), E_INVALIDARG);
    As<IQovTodoItemCollection>(kids)->Clear();  // break the cycle so both are freed
    // The last successful save stored an empty list, so empty here means the refused one left
    // nothing behind.
    EXPECT_TRUE(Stored(doc.Get()).empty());
    EXPECT_EQ(doc->put_TodoItems(doc.Get()), E_INVALIDARG);  // not a todo collection
}

TEST_F(MorvekCoreTodo, CollectionsCheckIndexAndElementKind) {
    auto coll = Create<IQovTodoItemCollection>(CLSID_QovTodoItemCollection);
    ComPtr<IDispatch> out;
    LONG n = -1;
    EXPECT_EQ(coll->Item(0, &out), E_INVALIDARG);
    EXPECT_EQ(coll->Item(-1, &out), E_INVALIDARG);
    EXPECT_EQ(coll->Item(0, nullptr), E_POINTER);
    EXPECT_EQ(coll->Add(nullptr), E_INVALIDARG);
    EXPECT_EQ(coll->Add(coll.Get()), E_INVALIDARG);
    EXPECT_EQ(coll->Count(nullptr), E_POINTER);
    coll->Add(Create<IQovTodoItem>(CLSID_QovTodoItem).Get());
    coll->Count(&n);
    // A count of 1 also proves that the two refused Add calls left no element behind.
    EXPECT_EQ(n, 1);
}

TEST_F(MorvekCoreTodo, MovingCompletedItemsTakesDoneTopLevelItemsWithTheirChildren) {
    auto list = NewDoc(L"/My Tasks/Inbox/", L"Work");
    auto done = NewDoc(L"/My Tasks/Completed/", L"[March 2026] Work");
    ASSERT_TRUE(list && done);
    // Completion 4 counts as done in this test. The mix covers a done parent with an open child
    // and an open parent with a done child.
    list->put_TodoItems(Build({T(L"open"), T(L"done 1", 4, {T(L"open child")}), T(L"open parent", 0, {T(L"done child", 4)}),
                               T(L"done 2", 4)}).Get());
    done->put_TodoItems(Build({T(L"earlier", 4)}).Get());

    ASSERT_EQ(m_db->MoveCompletedTodoItems(list.Get(), done.Get()), S_OK);
    // Only the top level decides: "done child" stays because its parent is open, while "open
    // child" leaves along with "done 1".
    EXPECT_EQ(Stored(list.Get()), (std::vector<Task>{T(L"open"), T(L"open parent", 0, {T(L"done child", 4)})}));
    // Moved items go after those already in the target and keep their order from the source list.
    EXPECT_EQ(Stored(done.Get()), (std::vector<Task>{T(L"earlier", 4), T(L"done 1", 4, {T(L"open child")}), T(L"done 2", 4)}));
    // Nothing left to move.
    EXPECT_EQ(m_db->MoveCompletedTodoItems(list.Get(), done.Get()), S_FALSE);

    // This target has never had a list stored, so the move has to create one rather than append.
    auto empty = NewDoc(L"/My Tasks/Completed/", L"[April 2026] Work");
    list->put_TodoItems(Build({T(L"x", 4)}).Get());
    ASSERT_EQ(m_db->MoveCompletedTodoItems(list.Get(), empty.Get()), S_OK);
    EXPECT_EQ(Stored(empty.Get()), std::vector<Task>{T(L"x", 4)});
    EXPECT_TRUE(Stored(list.Get()).empty());
    // Source and target must be different documents.
    EXPECT_EQ(m_db->MoveCompletedTodoItems(list.Get(), list.Get()), E_INVALIDARG);
}

// Texts calls Count and Item through IQovDocumentCollection, so the event collection must have
// these two methods at the same places in its interface.
std::vector<std::wstring> EventTitles(IDispatch* events) {
    return Texts<IQovCalendarEvent>(events, &IQovCalendarEvent::get_Title);
}

TEST_F(MorvekCoreEvents, EventsInAPeriodAndTheirStateAfterSave) {
    // "overnight" is created after "morning" but starts before it, so the expected titles below
    // show ordering by start time, not by creation.
    struct E {
        const wchar_t* title;
        DATE start, end;
    } events[] = {
        {L"yesterday", Date(2026, 3, 4, 9), Date(2026, 3, 4, 10)},
        {L"morning", Date(2026, 3, 5, 9), Date(2026, 3, 5, 10)},
        {L"overnight", Date(2026, 3, 4, 22), Date(2026, 3, 5, 2)},
        {L"evening", Date(2026, 3, 5, 23, 59, 59), Date(2026, 3, 6, 1)},
        {L"in three weeks", Date(2026, 3, 27, 9), Date(2026, 3, 27, 10)},
    };
    for (const auto& e : events) {
        ComPtr<IDispatch> d;
        ASSERT_EQ(m_db->CreateCalendarEvent(B(e.title), e.start, e.end, &d), S_OK);
    }
    // An event belongs to a period if they overlap, ends included. For 5 March, "overnight" counts
    // because it runs until 02:00 that day, and "evening" because it starts at 23:59:59, exactly
    // the period's end; "yesterday" ended the day before.
    struct Range {
        DATE from, to;
        std::vector<std::wstring> titles;
    } ranges[] = {
        {Date(2026, 3, 5), Date(2026, 3, 5, 23, 59, 59), {L"overnight", L"morning", L"evening"}},
        {Date(2026, 3, 4), Date(2026, 3, 26), {L"yesterday", L"overnight", L"morning", L"evening"}},
        {Date(2026, 3, 5, 23, 59, 59), Date(2026, 3, 5), {}},  // start after end: nothing
        {Date(2026, 4, 1), Date(2026, 5, 1), {}},
    };
    for (const auto& r : ranges) {
        ComPtr<IDispatch> found, docs;
        ASSERT_EQ(m_db->GetCalendarEvents(r.from, r.to, &found), S_OK);
        EXPECT_EQ(EventTitles(found.Get()), r.titles);
        // The document query must select the same events in the same order, so both results are
        // held against one list of titles.
        ASSERT_EQ(m_db->GetCalendarEventDocuments(r.from, r.to, &docs), S_OK);
        EXPECT_EQ(Texts<IQovDocument>(docs.Get(), &IQovDocument::get_Title), r.titles);
    }

    ComPtr<IDispatch> found, item, docDisp, back;
    // A period of zero length still finds the event that starts at that very moment.
    m_db->GetCalendarEvents(Date(2026, 3, 5, 9), Date(2026, 3, 5, 9), &found);
    EXPECT_EQ(EventTitles(found.Get()), std::vector<std::wstring>{L"morning"});
    As<IQovCalendarEventCollection>(found)->Item(0, &item);
    auto event = As<IQovCalendarEvent>(item);
    ASSERT_TRUE(event);
    // The starting values differ from the expected -1 and 0, so a getter that writes nothing is
    // caught.
    LONG reminder = 0, completed = 1;
    event->get_Reminder(&reminder);
    event->get_Completed(&completed);
    EXPECT_EQ(reminder, -1);
    EXPECT_EQ(completed, 0);

    // The event's GUID is its document's, and the document leads back to the event.
    CQovBstr guid, docGuid, occurrence;
    event->get_GUID(guid.Address());
    ASSERT_EQ(event->get_Document(&docDisp), S_OK);
    auto doc = As<IQovDocument>(docDisp);
    doc->get_GUID(docGuid.Address());
    EXPECT_EQ(guid.Text(), docGuid.Text());
    EXPECT_EQ(DocText(doc.Get(), &IQovDocument::get_Type), L"event");
    // CreateCalendarEvent was given no location, so this folder is the engine's own choice for
    // events.
    EXPECT_EQ(DocText(doc.Get(), &IQovDocument::get_Location), L"/My Events/");
    ASSERT_EQ(doc->get_Event(&back), S_OK);
    EXPECT_TRUE(As<IQovCalendarEvent>(back));
    auto plain = NewDoc(L"/My Notes/", L"plain");
    EXPECT_EQ(plain->get_Event(&back), S_FALSE);

    event->put_Reminder(900);
    event->put_Completed(VARIANT_TRUE);
    event->get_OccurrenceDate(occurrence.Address());
    EXPECT_TRUE(occurrence.Empty());
    event->put_OccurrenceDate(B(L"20260305"));
    // Unsaved changes stay in the object.
    auto fresh = [&] {
        // Fetches the document again by GUID and takes a new event from it, so the result shows
        // what is stored rather than what the object named event holds.
        ComPtr<IDispatch> d, e;
        m_db->GetDocumentByGUID(guid, &d);
        As<IQovDocument>(d)->get_Event(&e);
        return As<IQovCalendarEvent>(e);
    };
    // The object named event already holds 900, yet the stored reminder must still be -1 until
    // Save.
    fresh()->get_Reminder(&reminder);
    EXPECT_EQ(reminder, -1);
    ASSERT_EQ(event->Save(), S_OK);
    auto saved = fresh();
    saved->get_Reminder(&reminder);
    saved->get_Completed(&completed);
    saved->get_OccurrenceDate(occurrence.Address());
    EXPECT_EQ(reminder, 900);
    // Set as VARIANT_TRUE but read as a LONG, so the test accepts any nonzero value.
    EXPECT_NE(completed, 0);
    EXPECT_EQ(occurrence.Text(), L"20260305");

    // Reload picks up a change saved elsewhere and drops local edits.
    saved->put_Reminder(60);
    saved->Save();
    event->put_Reminder(5);
    ASSERT_EQ(event->Reload(), S_OK);
    event->get_Reminder(&reminder);
    // 60 is the value saved through the other object; 5 would mean the local edit survived, and
    // 900 that Reload kept this object's own last save.
    EXPECT_EQ(reminder, 60);
}

}  // namespace
