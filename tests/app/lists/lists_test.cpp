// Todo lists as documents: the one default list, the one-time migration of the older daily todo
// documents, completing a reminded event's task and the set of visible lists.
#include <gtest/gtest.h>

#include "app/MorvekTodoLists.h"
#include "kbclient/MorvekDocumentParams.h"
#include "kbclient/MorvekDocuments.h"
#include "tests/support/kb_fixture.h"
#include "winlayer/strings.h"

#include <algorithm>

namespace {

class TodoLists : public kbdbt::KbFixture {
protected:
    ComPtr<IQovDocument> List(const std::wstring& title, const wchar_t* flag = nullptr) {
        ComPtr<IQovDocument> doc = NewDoc(MorvekGetTodoListLocation(), title);
        if (flag) MorvekSetDocumentParam(doc.Get(), L"DefaultTodoList", flag);
        return doc;
    }
    std::wstring Flag(IQovDocument* doc) { return MorvekGetDocumentParam(doc, L"DefaultTodoList"); }
    ComPtr<IQovDocument> Daily(int daysBack, const QovTodoItemArray& tasks) {
        const CQovDateTime date = QovGetCurrentTime() - CQovDateTimeSpan(daysBack, 0, 0, 0);
        ComPtr<IQovDocument> doc = MorvekCreateDailyTodoDocument(&m_db, date, FALSE);
        if (doc) MorvekSetTodoItems(doc.Get(), tasks);
        return doc;
    }
    std::vector<std::wstring> Texts(IQovDocument* doc) {
        QovTodoItemArray items;
        MorvekGetTodoItems(doc, items);
        std::vector<std::wstring> texts;
        for (const QOVTODOITEMDATA& item : items) texts.push_back(item.text);
        return texts;
    }
};

TEST_F(TodoLists, LocationsAreBuiltFromTheirNames) {
    EXPECT_EQ(MorvekGetTodoListLocation(), L"/My Tasks/Inbox/");
    EXPECT_EQ(MorvekGetCompletedTodoListLocation(), L"/My Tasks/Completed/");
}

TEST_F(TodoLists, ExactlyOneListStaysTheDefault) {
    ComPtr<IQovDocument> a = List(L"A", L"0"), b = List(L"B", L"1"), c = List(L"C", L"1");
    ComPtr<IQovDocument> found = MorvekEnsureOneDefaultTodoList(&m_db);
    ASSERT_TRUE(found);
    EXPECT_EQ(MorvekGetDocumentTitle(found.Get()), L"B");
    EXPECT_EQ(Flag(b.Get()), L"1");
    EXPECT_EQ(Flag(c.Get()), L"0");
    EXPECT_EQ(Flag(a.Get()), L"0");
}

TEST_F(TodoLists, WithNoneFlaggedTheFirstBecomesTheDefault) {
    EXPECT_FALSE(MorvekEnsureOneDefaultTodoList(&m_db));
    ComPtr<IQovDocument> a = List(L"A"), b = List(L"B");
    MorvekEnsureOneDefaultTodoList(&m_db);
    EXPECT_EQ(Flag(a.Get()), L"1");
    EXPECT_EQ(Flag(b.Get()), L"");
}

TEST_F(TodoLists, TheMigrationTakesOpenTasksOfTheLastSevenDailyLists) {
    ComPtr<IQovDocument> target = List(L"Default", L"1");
    ASSERT_TRUE(MorvekSetTodoItems(target.Get(), {QOVTODOITEMDATA(L"Own task", 0, 0)}));
    ComPtr<IDispatch> eventDispatch;
    ASSERT_HRESULT_SUCCEEDED(m_engine->CreateCalendarEvent(CQovBstr(L"Dentist"), QovGetCurrentTime(),
                                                           QovGetCurrentTime(), &eventDispatch));
    ComPtr<IQovCalendarEvent> event;
    eventDispatch.As(&event);
    const std::wstring eventGuid = MorvekGetEventGUID(event.Get());
    // Ten daily lists within 61 days; the three oldest lie beyond the seven most recent.
    for (int i = 0; i < 10; ++i) {
        QOVTODOITEMDATA open(L"Open " + std::to_wstring(i), 0, 0);
        QOVTODOITEMDATA done(L"Done " + std::to_wstring(i), 4, 0);
        QOVTODOITEMDATA reminder(L"Reminder " + std::to_wstring(i), 0, 0);
        reminder.links = {eventGuid};
        ASSERT_TRUE(Daily(i * 5, {open, done, reminder}));
    }
    EXPECT_TRUE(MorvekRunUpdate4(&m_db, target.Get()));
    std::vector<std::wstring> texts = Texts(target.Get());
    ASSERT_EQ(texts.size(), 8u);
    EXPECT_EQ(texts[0], L"Own task");
    for (int i = 0; i < 7; ++i) EXPECT_NE(std::find(texts.begin(), texts.end(), L"Open " + std::to_wstring(i)), texts.end());
    EXPECT_EQ(m_db.GetMeta(L"QovTasks", L"Update4"), L"1");
    // Once done, never again.
    ASSERT_TRUE(MorvekSetTodoItems(target.Get(), {}));
    EXPECT_FALSE(MorvekRunUpdate4(&m_db, target.Get()));
    EXPECT_TRUE(Texts(target.Get()).empty());
}

TEST_F(TodoLists, WithoutDailyListsNothingIsWrittenButTheMigrationIsDone) {
    ComPtr<IQovDocument> target = List(L"Default", L"1");
    EXPECT_FALSE(MorvekRunUpdate4(&m_db, target.Get()));
    EXPECT_EQ(m_db.GetMeta(L"QovTasks", L"Update4"), L"1");
}

TEST_F(TodoLists, AFailedReadLeavesTheMigrationToRunAgain) {
    // The default list of another, closed knowledge base: its tasks cannot be read.
    qtest::ScratchDir other(L"kbother");
    ComPtr<IQovDocument> unreadable = kbdbt::DocumentOfClosedKb(other.Path() + L"kb\\", MorvekGetTodoListLocation(), L"Gone");
    ASSERT_TRUE(unreadable);
    Daily(0, {QOVTODOITEMDATA(L"Open", 0, 0)});
    EXPECT_FALSE(MorvekRunUpdate4(&m_db, unreadable.Get()));
    EXPECT_EQ(m_db.GetMeta(L"QovTasks", L"Update4"), L"");
}

TEST_F(TodoLists, TakingOpenTasksGoesFromTheLastAndSkipsDoneOnes) {
    QovTodoItemArray items = {QOVTODOITEMDATA(L"a", 0, 0), QOVTODOITEMDATA(L"b", 4, 0), QOVTODOITEMDATA(L"c", 2, 0)};
    items[0].children = {QOVTODOITEMDATA(L"a1", 4, 0)};
    QovTodoItemArray target;
    EXPECT_TRUE(MorvekTakeOpenTodoItems(&m_db, items, target));
    ASSERT_EQ(target.size(), 2u);
    EXPECT_EQ(target[0].text, L"c");
    EXPECT_EQ(target[1].text, L"a");
    EXPECT_EQ(target[1].children.size(), 1u);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].text, L"b");
    EXPECT_FALSE(MorvekTakeOpenTodoItems(&m_db, items, target));
}

TEST_F(TodoLists, CompletingAnEventCompletesOnlyItsFirstOpenTask) {
    ComPtr<IDispatch> eventDispatch;
    ASSERT_HRESULT_SUCCEEDED(m_engine->CreateCalendarEvent(CQovBstr(L"Call"), QovGetCurrentTime(), QovGetCurrentTime(),
                                                           &eventDispatch));
    ComPtr<IQovCalendarEvent> event;
    eventDispatch.As(&event);
    QOVTODOITEMDATA first(L"First", 0, 0), second(L"Second", 0, 0);
    first.links = second.links = {wstr::Lower(MorvekGetEventGUID(event.Get()))};
    ComPtr<IQovDocument> daily = Daily(0, {first, second});
    ASSERT_TRUE(daily);
    EXPECT_TRUE(MorvekCompleteEventTodoItems(event.Get()));
    QovTodoItemArray items;
    ASSERT_TRUE(MorvekGetTodoItems(daily.Get(), items));
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].completion, 4);
    EXPECT_EQ(items[1].completion, 0);
}

TEST_F(TodoLists, VisibleListsRoundTrip) {
    EXPECT_TRUE(MorvekSetVisibleTodoLists(&m_db, {L"{A}", L"{B}"}));
    EXPECT_EQ(m_db.GetMeta(L"QovTodo", L"VisibleTodoLists"), L"{A};{B}");
    QovStringArray guids;
    EXPECT_TRUE(MorvekGetVisibleTodoLists(&m_db, guids));
    EXPECT_EQ(guids, (QovStringArray{L"{A}", L"{B}"}));
}

}  // namespace
