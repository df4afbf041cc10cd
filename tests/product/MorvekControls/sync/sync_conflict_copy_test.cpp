// A conflict copy keeps the other side's version of a list, not the list's place among the others:
// a copy of the default list is not a second default, which the program would settle by GUID and so
// often move the default onto the copy.
#include <gtest/gtest.h>

#include <string>

#include "sync_fixture.h"
#include "winlayer/strings.h"

namespace {

using namespace synct;

std::wstring ParamOf(const SyncDocument& doc, const std::wstring& name) {
    for (const auto& [key, value] : doc.params)
        if (key == name) return value;
    return std::wstring();
}

TEST_F(SyncProcessTest, TheConflictCopyOfTheDefaultListIsNotADefaultList) {
    const std::wstring list = MakeList(m_a, L"Groceries", L"milk");
    ASSERT_HRESULT_SUCCEEDED(m_a.Doc(list)->SetParam(CQovBstr(L"DefaultTodoList"), CQovBstr(L"1")));
    EXPECT_EQ(S_OK, Sync(m_a));
    EXPECT_EQ(S_OK, Sync(m_b));
    RenameFirstTask(m_a, list, L"from A");
    RenameFirstTask(m_b, list, L"from B");
    EXPECT_EQ(S_OK, Sync(m_a));
    EXPECT_EQ(S_OK, Sync(m_b));
    EXPECT_EQ(S_OK, Sync(m_a));

    EXPECT_EQ(m_a.Snapshot(), m_b.Snapshot());
    const auto docs = m_b.Documents();
    ASSERT_EQ(2u, docs.size());
    for (const auto& [guid, doc] : docs) {
        SCOPED_TRACE(wstr::ToUtf8(doc.title));
        if (guid == list) {
            EXPECT_EQ(L"1", ParamOf(doc, L"DefaultTodoList"));
            EXPECT_EQ(L"from B", doc.todoItems.at(0).text);
        } else {
            EXPECT_EQ(L"Groceries (conflict)", doc.title);
            EXPECT_EQ(L"from A", doc.todoItems.at(0).text);
            EXPECT_NE(L"1", ParamOf(doc, L"DefaultTodoList"));
            EXPECT_FALSE(ParamOf(doc, L"Todo").empty()) << "the copy keeps the list's look";
        }
    }
}

}  // namespace
