// Two bases meet in a first sync with no program running, each with its own default list; one base
// deletes a list while the real program on the other settles the default by clearing that list's
// mark. The settling is no edit: the list stays deleted on both bases.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/app/program/two_bases.h"

namespace {

using qtest::RealProgram;
using qtest::TwoBases;
using qtest::WaitFor;

TEST_F(TwoBases, SettlingTheDefaultsMarkDoesNotBringBackAListDeletedElsewhere) {
    std::wstring higher, lower;
    ASSERT_NO_FATAL_FAILURE(FirstStartOnBoth(higher, lower));
    for (const std::wstring& base : {m_here, m_there, m_here}) ASSERT_TRUE(SyncOf(base));
    std::vector<std::wstring> guids = Guids(m_here);
    ASSERT_EQ(guids.size(), 2u);
    ASSERT_EQ(DefaultLists(m_here), 2);
    // Of two lists marked default and both empty, the one with the lowest GUID stays default.
    std::sort(guids.begin(), guids.end(), [](const std::wstring& a, const std::wstring& b) {
        return wstr::Lower(a) < wstr::Lower(b);
    });
    const std::wstring kept = guids[0], unmarked = guids[1];
    ASSERT_TRUE(qtest::WithBaseLists(m_there, [&](CMorvekDatabase& db, std::vector<ComPtr<IQovDocument>>&) {
        ASSERT_TRUE(db.DeleteObject(unmarked));
    }));
    ASSERT_TRUE(SyncThere());

    RealProgram program(On(m_here));
    ASSERT_TRUE(WaitFor([&] { return DefaultLists(m_here) == 1; }, 10000)) << "the program settled no default";
    ASSERT_TRUE(SyncHere());
    EXPECT_TRUE(WaitFor([&] { return Guids(m_here) == std::vector<std::wstring>{kept}; }, 5000))
        << testing::PrintToString(Guids(m_here));
    ASSERT_TRUE(Exit(program));
    ASSERT_TRUE(SyncThere());
    EXPECT_EQ(Guids(m_there), std::vector<std::wstring>{kept});
}

}  // namespace
