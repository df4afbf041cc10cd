// Which lists the end of a sync started here names as its conflict copies: the new ones whose title
// ends in the copy's suffix, and only for a sync this window started.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/QovSyncNotice.h"
#include "winlayer/strings.h"

namespace {

using Lists = std::vector<std::pair<std::wstring, std::wstring>>;

TEST(SyncNotice, NamesTheConflictCopiesNewSinceTheSyncStarted) {
    const std::wstring suffix = L" (conflict)";
    const Lists before{{L"{a}", L"Groceries"}, {L"{b}", L"Work (conflict)"}};
    const struct {
        const char* name;
        bool started;
        Lists now;
        const wchar_t* says;  // empty: nothing told
    } cases[] = {
        {"nothing new", true, {{L"{a}", L"Groceries"}}, L""},
        {"a new list that is no copy", true, {{L"{a}", L"Groceries"}, {L"{c}", L"Shop"}}, L""},
        {"a copy there was before", true, before, L""},
        {"one new copy", true, {{L"{a}", L"Groceries"}, {L"{C}", L"Groceries (conflict)"}},
         L"\"Groceries\" was changed here and on another computer: one version is in \"Groceries\", the other in "
         L"the new list \"Groceries (conflict)\"."},
        {"two new copies", true, {{L"{c}", L"Groceries (conflict)"}, {L"{d}", L"Home (conflict)"}},
         L"2 lists were changed here and on another computer: one version of each stays, the other is in the new "
         L"list of its title ending in \"(conflict)\"."},
        {"no sync started here", false, {{L"{c}", L"Groceries (conflict)"}}, L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CQovSyncNotice notice;
        if (c.started) notice.Started(false, {L"{a}", L"{b}"});
        EXPECT_EQ(wstr::ToUtf8(notice.ConflictCopies(c.now, suffix)), wstr::ToUtf8(c.says));
    }
}

}  // namespace
