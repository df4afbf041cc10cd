/*
 * Checks how documents, folder and tag counts and calendar events are looked up in a knowledge
 * base. Most tests create documents through the fixture, query them through the database wrapper
 * and compare titles, GUIDs or counts. Results come back as IDispatch, as a typed collection or as
 * a vector, and vectors and lists are often filled beforehand to show whether a call appends or
 * replaces. The title tests follow a value from literal to condition to engine, to make sure that
 * it matches as data and is not read as part of the query.
 */
#include <gtest/gtest.h>

#include <map>

#include "foundation/QovDispatch.h"
#include "foundation/QovLiteral.h"
#include "kbclient/MorvekDocumentQueries.h"
#include "kbclient/MorvekDocuments.h"
#include "tests/support/kb_fixture.h"
#include "winlayer/strings.h"

namespace {

using Queries = kbdbt::KbFixture;

// A null entry shows up as "<null>" in the comparison instead of being passed on to the title
// reader.
std::vector<std::wstring> Titles(const std::vector<ComPtr<IQovDocument>>& docs) {
    std::vector<std::wstring> out;
    for (const auto& d : docs) out.push_back(d ? MorvekGetDocumentTitle(d.Get()) : L"<null>");
    return out;
}

// Takes IUnknown so that both the IDispatch and the typed results fit. A null pointer or an object
// that is no document collection gives -1, which keeps it apart from an empty collection with 0.
LONG CountOf(IUnknown* collection) {
    ComPtr<IQovDocumentCollection> c;
    LONG n = -1;
    if (collection && SUCCEEDED(collection->QueryInterface(IID_PPV_ARGS(&c)))) c->Count(&n);
    return n;
}

TEST(CountLists, LinesBecomeOrderedCounts) {
    // Each line is split at its first "=", so "1=a=b" names a=b. Lines without "=", without a
    // count before it or without a name after it are dropped. The counts are leading numbers: "
    // 7x" is 7, "abc" is 0, "9/x" is 9 and 0, and "6/7/8" gives 6 and 7. For a repeated name the
    // later line wins, so /A/ ends with 1 and not 3.
    const QovStringArray lines = {
        L"3=/A/",        L"2/5=/B/",   L"no equals",  L"=/C/",  L"4=",      L"1=a=b",    L" 7x=/D/",
        L"abc=/E/",      L"-2/3=/F/",  L"9/x=/G/",    L"1=/A/", L"6/7/8=/H/", L"",
    };
    // The entry already in the map must survive: the parser adds to the map and does not clear it.
    MorvekFolderCountMap folders{{L"/kept/", {1, 1}}};
    MorvekParseFolderDocumentCounts(lines, folders);
    const MorvekFolderCountMap wantFolders = {
        {L"/kept/", {1, 1}}, {L"/A/", {1, 0}}, {L"/B/", {2, 5}}, {L"a=b", {1, 0}}, {L"/D/", {7, 0}},
        {L"/E/", {0, 0}},    {L"/F/", {-2, 3}}, {L"/G/", {9, 0}}, {L"/H/", {6, 7}},
    };
    EXPECT_EQ(folders, wantFolders);

    // The same lines read as tag counts use only the first number, so "2/5=/B/" gives 2.
    MorvekTagCountMap tags;
    MorvekParseTagDocumentCounts(lines, tags);
    const MorvekTagCountMap wantTags = {
        {L"/A/", 1}, {L"/B/", 2}, {L"a=b", 1}, {L"/D/", 7}, {L"/E/", 0}, {L"/F/", -2}, {L"/G/", 9}, {L"/H/", 6},
    };
    EXPECT_EQ(tags, wantTags);
}

// A title holding "%2" and a quote must reach the engine as one literal and find only its document;
// a template filled in ascending order would have turned its "%2" into the location.
TEST_F(Queries, ConditionByTitleAndLocationIsOneLiteralPerValue) {
    const std::wstring title = L"50%2 it's", location = L"/My Tasks/Completed/";
    const std::wstring condition = MorvekGetTitleLocationCondition(title, location);
    // The quote in the title is doubled, as SQL asks for, and the "%2" stays in place.
    EXPECT_EQ(condition, L"DOCUMENT_TITLE='50%2 it''s' and DOCUMENT_LOCATION='/My Tasks/Completed/'");
    EXPECT_EQ(MorvekGetTitleLocationCondition(L"", L"/a'b/"), L"DOCUMENT_TITLE='' and DOCUMENT_LOCATION='/a''b/'");

    NewDoc(location, title);
    // This is the title that a fill in the wrong order would have searched for. The other two
    // documents differ from the wanted one in the title's end or in the location only, so each
    // half of the condition is needed.
    NewDoc(location, L"50/My Tasks/Completed/ it's");
    NewDoc(location, L"50%2 it");
    NewDoc(L"/Other/", title);
    // Holds one null entry beforehand; the single match is appended and therefore sits at index 1.
    std::vector<ComPtr<IQovDocument>> found(1);
    ASSERT_TRUE(m_db.GetDocumentsByWhere(condition, found));
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(MorvekGetDocumentTitle(found[1].Get()), title);
    EXPECT_EQ(MorvekGetDocumentLocation(found[1].Get()), location);

    qtest::LogTail log;
    ComPtr<IDispatch> none;
    EXPECT_FALSE(m_db.GetDocumentsByWhere(L"NOT A CONDITION", none));
    EXPECT_TRUE(log.Has(L"Failed to get documents by condition: NOT A CONDITION"));
}

// Every character of a title reaches the engine in its literal and is matched there, U+0000 and
// quotes included, and a "where" inside a title is no keyword of the SQL form: each title finds its
// own document and no other, not the one with the NUL left out nor the one cut at it.
TEST_F(Queries, ATitleFindsItsOwnDocumentWhateverItHolds) {
    const std::wstring location = L"/My Tasks/Completed/";
    // Titles with a NUL need their length spelled out, because a string built from a bare literal
    // ends at the first NUL. The length counts the NUL too: "mid", NUL and "dle" make 7.
    const std::wstring titles[] = {
        std::wstring(L"\0lead", 5),    std::wstring(L"mid\0dle", 7), std::wstring(L"end\0", 4),
        std::wstring(L"\0", 1),        std::wstring(L"it'\0s", 5),   std::wstring(L"'\0'", 3),
        std::wstring(L"\0\0''", 4),    L"Plan where to go",          L"x where DOCUMENT_TITLE<>''",
        std::wstring(L"a\0 where DOCUMENT_TITLE<>'b", 27),
    };
    std::map<std::wstring, std::wstring> guids;
    // Creates a title only once, as the shortened forms can coincide: both "'\0'" and "\0\0''"
    // become two quotes without their NULs. A second document would spoil the count of one match
    // per title.
    auto make = [&](const std::wstring& title) {
        if (title.empty() || guids.count(title)) return;
        ComPtr<IQovDocument> doc = NewDoc(location, title);
        ASSERT_TRUE(doc);
        guids[title] = MorvekGetDocumentGUID(doc.Get());
    };
    for (const std::wstring& title : titles) {
        make(title);
        std::wstring without;
        for (wchar_t c : title)
            if (c) without += c;
        // Adds the near misses. For "mid\0dle" these are "middle", with the NUL left out, and
        // "mid" from the next call, where c_str() ends the text at the NUL. An engine that loses
        // the NUL would find one of them.
        make(without);
        make(title.c_str());
    }
    // A second document with the same title elsewhere, so that the condition by title alone has to
    // find two and the one with the location still only one.
    NewDoc(L"/Other/", titles[1]);
    for (const std::wstring& title : titles) {
        // The length is part of the trace because a NUL does not show in the printed title.
        SCOPED_TRACE(testing::Message() << "title " << wstr::ToUtf8(title) << " of " << title.size());
        const std::wstring byTitle = L"DOCUMENT_TITLE=" + QovStringToSqlLiteral(title);
        for (const std::wstring& condition : {MorvekGetTitleLocationCondition(title, location), byTitle}) {
            std::vector<ComPtr<IQovDocument>> found;
            ASSERT_TRUE(m_db.GetDocumentsByWhere(condition, found));
            // Only the search by title alone for titles[1] matches in both folders. The checks
            // below expect the document from the completed folder as its first result.
            ASSERT_EQ(found.size(), condition == byTitle && title == titles[1] ? 2u : 1u);
            EXPECT_EQ(MorvekGetDocumentTitle(found[0].Get()), title);
            EXPECT_EQ(MorvekGetDocumentGUID(found[0].Get()), guids[title]);
        }
        std::vector<ComPtr<IQovDocument>> bySql;
        // The full statement has a "where" of its own, so titles that contain the word show
        // whether the statement is split at the right one.
        ASSERT_TRUE(m_db.GetDocumentsBySQL(L"select * from documents where " + byTitle +
                                               L" and DOCUMENT_LOCATION=" + QovStringToSqlLiteral(location),
                                           L"", bySql));
        ASSERT_EQ(bySql.size(), 1u);
        EXPECT_EQ(MorvekGetDocumentGUID(bySql[0].Get()), guids[title]);
    }
}

TEST_F(Queries, AllDocumentsTitlesUrlAndSql) {
    NewDoc(L"/A/", L"one");
    ComPtr<IQovDocument> two = NewDoc(L"/A/", L"two");
    two->put_URL(CQovBstr(L"http://example.com/page"));
    std::vector<ComPtr<IQovDocument>> all;
    EXPECT_TRUE(m_db.GetAllDocuments(all));
    EXPECT_EQ(all.size(), 2u);

    QovStringArray titles{L"kept"};
    EXPECT_TRUE(m_db.GetAllDocumentTitles(titles));
    ASSERT_EQ(titles.size(), 3u);  // the engine ends every title with a line feed: no empty last one
    EXPECT_EQ(titles[0], L"kept");

    std::vector<ComPtr<IQovDocument>> byUrl;
    // The scheme is given in upper case and still has to find the address that was stored in lower
    // case.
    EXPECT_TRUE(m_db.GetDocumentsByURL(L"HTTP://example.com/page", byUrl));
    EXPECT_EQ(Titles(byUrl), std::vector<std::wstring>{L"two"});
    std::vector<ComPtr<IQovDocument>> bySql;
    EXPECT_TRUE(m_db.GetDocumentsBySQL(L"select * from documents where DOCUMENT_TITLE='one'", L"", bySql));
    EXPECT_EQ(Titles(bySql), std::vector<std::wstring>{L"one"});
}

TEST_F(Queries, SearchAndRecentDocumentsInEveryForm) {
    ComPtr<IQovDocument> a = NewDoc(L"/A/", L"alpha");
    a->SetBody(CQovBstr(L"<p>needle inside</p>"), 0);
    NewDoc(L"/A/", L"beta");

    ComPtr<IDispatch> disp;
    // The word occurs only in the body of the first document and in lower case, so this covers
    // both the text search and its disregard of case.
    EXPECT_TRUE(m_db.Search(L"NEEDLE", 0, 0, 0, disp));
    EXPECT_EQ(CountOf(disp.Get()), 1);
    ComPtr<IQovDocumentCollection> coll;
    // The letter occurs in both titles, so both documents are expected in the typed form of the
    // call.
    EXPECT_TRUE(m_db.Search(L"a", 0, 0, 0, coll));
    EXPECT_EQ(CountOf(coll.Get()), 2);
    qtest::LogTail log;
    EXPECT_FALSE(m_db.Search(L"", 0, 0, 0, disp));
    EXPECT_TRUE(log.Has(L"Failed to search "));

    // With 1 as the first argument one of the two documents comes back; with 0 both do.
    EXPECT_TRUE(m_db.GetRecentDocuments(1, L"", 0, disp));
    EXPECT_EQ(CountOf(disp.Get()), 1);
    EXPECT_TRUE(m_db.GetRecentDocuments(0, L"", 0, coll));
    EXPECT_EQ(CountOf(coll.Get()), 2);
    // The blank entry stays and the two documents follow it, which makes 3.
    std::vector<ComPtr<IQovDocument>> recent(1);
    EXPECT_TRUE(m_db.GetRecentDocuments(0, L"", 0, recent));
    EXPECT_EQ(recent.size(), 3u);
}

TEST_F(Queries, VirtualFoldersAndCounts) {
    ComPtr<IQovDocument> list = NewDoc(L"/My Tasks/", L"list");
    list->put_Type(CQovBstr(L"todolist"));
    NewDoc(L"/My Tasks/Sub/", L"note");
    QovStringArray names;
    EXPECT_TRUE(m_db.GetVirtualFolders(names));
    EXPECT_EQ(names, (QovStringArray{L"Recent", L"Events", L"TodoLists"}));
    std::vector<ComPtr<IQovDocument>> lists;
    EXPECT_TRUE(m_db.GetVirtualFolderDocuments(L"TodoLists", lists));
    EXPECT_EQ(Titles(lists), std::vector<std::wstring>{L"list"});
    EXPECT_EQ(m_db.GetVirtualFolderText(L"TodoLists"), L"Daily Todo Lists");
    // A folder the engine does not know fails, and says which.
    qtest::LogTail log;
    ComPtr<IQovDocumentCollection> none;
    EXPECT_FALSE(m_db.GetVirtualFolderDocuments(L"No such", none));
    EXPECT_FALSE(none);
    EXPECT_TRUE(log.Has(L"Failed to get virtual folder documents: No such")) << log.Text();

    // Unlike the line parser, which keeps what the map holds, this call starts from an empty map:
    // the old entry must be gone.
    MorvekFolderCountMap folders{{L"stale", {9, 9}}};
    EXPECT_TRUE(m_db.GetFolderDocumentCounts(0, folders));
    EXPECT_EQ(folders.count(L"stale"), 0u);
    // The first number counts the folder's own documents and the second includes its subfolders:
    // /My Tasks/ holds one itself and two together with Sub.
    EXPECT_EQ(folders[L"/My Tasks/"], std::make_pair(1, 2));
    EXPECT_EQ(folders[L"/My Tasks/Sub/"], std::make_pair(1, 1));

    ComPtr<IDispatch> tag;
    ASSERT_TRUE(SUCCEEDED(m_engine->CreateTag(CQovBstr(L"work"), nullptr, &tag)));
    list->AddTag(tag.Get());
    ComPtr<IQovTag> t;
    tag.As(&t);
    CQovBstr tagGuid;
    t->get_GUID(tagGuid.Address());
    MorvekTagCountMap tags;
    EXPECT_TRUE(m_db.GetTagDocumentCounts(0, tags));
    // The counts are keyed by the GUID of the tag and not by its name "work".
    EXPECT_EQ(tags, (MorvekTagCountMap{{tagGuid.Text(), 1}}));
}

TEST_F(Queries, CalendarEventsOfAPeriod) {
    const CQovDateTime start(2026, 3, 10, 9, 0, 0), end(2026, 3, 10, 10, 0, 0);
    ComPtr<IDispatch> created;
    ASSERT_TRUE(SUCCEEDED(m_engine->CreateCalendarEvent(CQovBstr(L"Meeting"), start, end, &created)));

    // The period covers the whole day, and the event from 9 to 10 lies inside it. The events and
    // their documents are asked for with the same limits.
    const CQovDateTime from(2026, 3, 10, 0, 0, 0), to(2026, 3, 10, 23, 59, 59);
    std::vector<ComPtr<IQovCalendarEvent>> events;
    EXPECT_TRUE(m_db.GetCalendarEvents(from, to, events));
    ASSERT_EQ(events.size(), 1u);
    std::vector<ComPtr<IQovDocument>> docs;
    EXPECT_TRUE(m_db.GetCalendarEventDocuments(from, to, docs));
    ASSERT_EQ(docs.size(), 1u);

    ComPtr<IQovDocument> doc = MorvekGetEventDocument(events[0].Get());
    ASSERT_TRUE(doc);
    EXPECT_EQ(MorvekGetDocumentType(doc.Get()), L"event");
    // The name of an event object is the GUID of the document behind it, which ties the two result
    // lists together.
    EXPECT_EQ(MorvekGetObjectName(events[0].Get()), MorvekGetDocumentGUID(docs[0].Get()));
    EXPECT_FALSE(MorvekGetEventDocument(nullptr));
    // The cast gives the null pointer an interface type, which a bare nullptr does not have.
    EXPECT_EQ(MorvekGetObjectName(static_cast<IQovCalendarEvent*>(nullptr)), L"");

    std::vector<ComPtr<IQovCalendarEvent>> reversed;
    EXPECT_TRUE(m_db.GetCalendarEvents(to, from, reversed));  // passed as given; the engine finds none
    EXPECT_TRUE(reversed.empty());
    // The day after the meeting, to show that the limits do exclude events.
    std::vector<ComPtr<IQovCalendarEvent>> otherDay;
    EXPECT_TRUE(m_db.GetCalendarEvents(CQovDateTime(2026, 3, 11, 0, 0, 0), CQovDateTime(2026, 3, 11, 23, 59, 59),
                                       otherDay));
    EXPECT_TRUE(otherDay.empty());
}

}  // namespace
