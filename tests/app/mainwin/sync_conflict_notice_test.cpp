// Which lists the end of a sync names as its conflict copies (the new ones whose title ends in the
// copy's suffix) and as the new lists it brought, for a sync started here or anywhere else, and which
// of them a click on the balloon shows.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/QovSyncNotice.h"
#include "winlayer/strings.h"

namespace {

using Lists = std::vector<std::pair<std::wstring, std::wstring>>;

// Begun through Started, which is given the ids known beforehand, the notice compares them with
// the lists of a later moment. A list is told only if its id is unknown and its title ends in the
// suffix, so {b} stays silent although its title ends in it.
TEST(SyncNotice, NamesTheConflictCopiesNewSinceTheSyncStarted) {
    const std::wstring suffix = L" (conflict)";
    // Holds the same two ids that Started is given below, so passing it as the later state adds no
    // unknown id.
    const Lists before{{L"{a}", L"Groceries"}, {L"{b}", L"Work (conflict)"}};
    const struct {
        const char* name;
        // When false, Started is not called, and even an unknown id with a copy's title must give
        // no text.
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

TEST(SyncNotice, TellsOfTheCopiesAndNewListsOfEverySyncAndOffersToShowThem) {
    const std::wstring suffix = L" (conflict)";
    // Expected text of the four-list row: past three lists only two are named and the other 2
    // counted, and the title of 40 letters is cut to 30 plus three dots. It is built here because
    // a literal cannot repeat a letter, so that row holds nullptr.
    const std::wstring kFourLists = L"The sync brought the lists \"Holiday\", \"" + std::wstring(30, L'w') + L"..." +
                                    L"\" and 2 more from another computer. Click here to show them.";
    const struct {
        const char* name;
        bool begun;  // false: the end of a sync whose beginning was not seen
        Lists now;
        // Ids of lists that already have a window: {c} in here is neither told nor offered, though
        // it is new.
        std::set<std::wstring> shown;
        const wchar_t* says;
        // Ids a click opens, in the order of the lists and spelled as they came, such as {C}. A
        // copy told alone is among them although its text invites no click.
        std::vector<std::wstring> shows;
    } cases[] = {
        {"nothing new", true, {{L"{a}", L"Groceries"}}, {}, L"", {}},
        {"a new list", true, {{L"{a}", L"Groceries"}, {L"{C}", L"Holiday"}}, {},
         L"The sync brought the list \"Holiday\" from another computer. Click here to show it.", {L"{C}"}},
        {"a new list with a window here", true, {{L"{a}", L"Groceries"}, {L"{c}", L"Holiday"}}, {L"{c}"}, L"", {}},
        {"a copy alone, as it was always told", true, {{L"{a}", L"Groceries"}, {L"{c}", L"Groceries (conflict)"}}, {},
         L"\"Groceries\" was changed here and on another computer: one version is in \"Groceries\", the other in the "
         L"new list \"Groceries (conflict)\".",
         {L"{c}"}},
        {"a copy and two new lists", true,
         {{L"{a}", L"Groceries"}, {L"{c}", L"Groceries (conflict)"}, {L"{d}", L"Holiday"}, {L"{e}", L"Work"}}, {},
         L"\"Groceries\" was changed here and on another computer: one version is in \"Groceries\", the other in the "
         L"new list \"Groceries (conflict)\". The sync brought the lists \"Holiday\" and \"Work\" from another "
         L"computer. Click here to show them.",
         {L"{c}", L"{d}", L"{e}"}},
        {"three new lists, all named", true,
         {{L"{c}", L"Holiday"}, {L"{d}", L"Work"}, {L"{e}", L"Garden"}}, {},
         L"The sync brought the lists \"Holiday\", \"Work\" and \"Garden\" from another computer. Click here to "
         L"show them.",
         {L"{c}", L"{d}", L"{e}"}},
        {"past three, the rest counted and long titles cut", true,
         {{L"{c}", L"Holiday"}, {L"{d}", std::wstring(40, L'w')}, {L"{e}", L"Garden"}, {L"{f}", L"Car"}}, {},
         nullptr, {L"{c}", L"{d}", L"{e}", L"{f}"}},
        {"no beginning seen", false, {{L"{a}", L"Groceries"}, {L"{c}", L"Holiday"}}, {}, L"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CQovSyncNotice notice;
        // No row has {b} among its later lists, so a known list that is gone must not lead to any
        // text.
        if (c.begun) notice.Begun({L"{a}", L"{b}"});
        const QovSyncArrivals arrived = notice.Arrived(c.now, suffix, c.shown);
        // A null text in the row stands for kFourLists.
        EXPECT_EQ(wstr::ToUtf8(arrived.text), wstr::ToUtf8(c.says ? c.says : kFourLists.c_str()));
        EXPECT_EQ(arrived.lists, c.shows);
        // What it told is known from then on: the next sync's end tells it again only when new.
        notice.Begun({});
        // Begun was given no ids, so the silence has to come from what the first Arrived
        // remembered. That holds for the row without a beginning too: its lists were not told, yet
        // they count as known afterwards.
        EXPECT_EQ(wstr::ToUtf8(notice.Arrived(c.now, suffix, c.shown).text), "");
    }
}

}  // namespace
