/*
 * Tests CMorvekDatabase in three states: a handle with no engine, a handle on an open knowledge
 * base, and a handle whose engine was closed underneath it. The first and last states are driven
 * by tables that pair a call with the log line it must leave, while the tests on an open base work
 * through KbFixture, where m_engine sets up or confirms what m_db reports. A LogTail has to be
 * created before the calls it watches, which is why most are made right ahead of them.
 */
#include <gtest/gtest.h>

#include <set>

#include "kbclient/MorvekDatabase.h"
#include "kbclient/MorvekDocuments.h"
#include "tests/support/kb_fixture.h"
#include "winlayer/strings.h"

namespace {

using kbdbt::KbFixture;

// Has to match the guard's log text character for character, spelling included, so a change here
// must go together with a change of the logged message. Both DatabaseUnattached tests compare
// against it.
const wchar_t kNotInitialized[] = L"Database have not been initialilized!";

TEST(DatabaseUnattached, GuardedListsLogAndKeepTheVector) {
    CMorvekDatabase db;
    qtest::LogTail log;
    // The list starts with one null entry, so a size of 1 after the failed call shows that it was
    // neither cleared nor added to.
    std::vector<ComPtr<IQovFolder>> folders(1);
    EXPECT_FALSE(db.GetRootFolders(folders));
    EXPECT_EQ(folders.size(), 1u);
    EXPECT_TRUE(log.Has(kNotInitialized));

    // A second tail, started after GetRootFolders has already logged the same guard text, so that
    // the match below has to come from the where queries.
    qtest::LogTail queries;
    ComPtr<IDispatch> found;
    std::vector<ComPtr<IQovDocument>> docs(2);
    // The type of the last argument picks the overload: an IDispatch pointer takes the result as a
    // collection object, and a vector takes it as separate documents. Both have to refuse, and the
    // vector must keep its two null entries.
    EXPECT_FALSE(db.GetDocumentsByWhere(L"DOCUMENT_TITLE='a'", found));
    EXPECT_FALSE(db.GetDocumentsByWhere(L"DOCUMENT_TITLE='a'", docs));
    EXPECT_EQ(docs.size(), 2u);
    EXPECT_TRUE(queries.Has(kNotInitialized)) << queries.Text();
}

// Every operation of an unattached handle fails without touching a missing object, and says so:
// the guard line, or the operation's own. None answers a success code or passes for an empty value
// without a line.
TEST(DatabaseUnattached, EveryOperationFailsAndSaysSo) {
    // Attach is not called on this handle in any case, and the whole table depends on that.
    CMorvekDatabase db;
    // A case folds the return value and the out-parameters of an operation into one bool that is
    // true when the operation failed in the expected way. That is why most calls are negated, and
    // why GetDocumentCount is compared with -1 and GetMetaInt64 with the default of 42 that was
    // passed in.
    struct Case {
        const char* what;
        // A plain function pointer will do because these lambdas capture nothing. A case that
        // needs out-parameters has to declare them inside its own body.
        bool (*call)(CMorvekDatabase&);
        const wchar_t* line;
    } cases[] = {
        {"IsOpened", [](CMorvekDatabase& d) { return !d.IsOpened(); }, kNotInitialized},
        {"Flush", [](CMorvekDatabase& d) { return !d.Flush(); }, kNotInitialized},
        {"DeleteObject", [](CMorvekDatabase& d) { return !d.DeleteObject(L"{x}"); }, kNotInitialized},
        {"GetRootFolder create", [](CMorvekDatabase& d) { return !d.GetRootFolder(L"My Tasks", TRUE); },
         kNotInitialized},
        {"BeginUpdate", [](CMorvekDatabase& d) { return d.BeginUpdate() == E_UNEXPECTED; }, kNotInitialized},
        {"EndUpdate", [](CMorvekDatabase& d) { return d.EndUpdate() == E_UNEXPECTED; }, kNotInitialized},
        {"GetObjectType", [](CMorvekDatabase& d) { return d.GetObjectType(L"{x}").empty(); }, kNotInitialized},
        {"SetInfo", [](CMorvekDatabase& d) { return !d.SetInfo(L"a", L"b"); }, kNotInitialized},
        {"GetDocumentCount", [](CMorvekDatabase& d) { return d.GetDocumentCount() == -1; }, kNotInitialized},
        {"SetFormatVersion", [](CMorvekDatabase& d) { return !d.SetFormatVersion(3); }, kNotInitialized},
        {"GetDatabaseGUID", [](CMorvekDatabase& d) { return d.GetDatabaseGUID().empty(); }, kNotInitialized},
        {"ClearMetaSection", [](CMorvekDatabase& d) { return !d.ClearMetaSection(L"s"); }, kNotInitialized},
        {"user id and name", [](CMorvekDatabase& d) { return d.GetKbUserId().empty() && d.GetKbUserName().empty(); },
         kNotInitialized},
        {"SetUserInfo", [](CMorvekDatabase& d) { return !d.SetUserInfo(L"a", L"b", L"c", L"d", 1, 2, 3); }, kNotInitialized},
        {"GetServerInfo",
         [](CMorvekDatabase& d) {
             // The first string starts as "keep" to tell an untouched output from one that was
             // cleared. The others are there to complete the call.
             std::wstring a = L"keep", b, c, e;
             return !d.GetServerInfo(a, b, c, e) && a == L"keep";
         },
         kNotInitialized},
        {"GetDocumentTypes",
         [](CMorvekDatabase& d) {
             QovStringArray types;
             return !d.GetDocumentTypes(types) && types.empty();
         },
         kNotInitialized},
        {"IsReadOnly: unknown is read-only", [](CMorvekDatabase& d) { return d.IsReadOnly() == TRUE; },
         kNotInitialized},
        {"GetDatabasePath", [](CMorvekDatabase& d) { return d.GetDatabasePath().empty(); }, kNotInitialized},
        {"GetDocumentByGUID", [](CMorvekDatabase& d) { return !d.GetDocumentByGUID(L"{x}"); }, kNotInitialized},
        {"Search",
         [](CMorvekDatabase& d) {
             // An IDispatch result selects one Search overload; the table for the closed base
             // passes an IQovDocumentCollection instead, so the two tables together cover both.
             ComPtr<IDispatch> r;
             return !d.Search(L"x", 0, 0, 0, r);
         },
         kNotInitialized},
        {"GetRecentDocuments",
         [](CMorvekDatabase& d) {
             std::vector<ComPtr<IQovDocument>> v;
             return !d.GetRecentDocuments(0, L"", 0, v);
         },
         kNotInitialized},
        {"GetVirtualFolderDocuments",
         [](CMorvekDatabase& d) {
             ComPtr<IDispatch> r;
             // The && stops at the first false, so the folder text is asked for only after the
             // document call has returned false. Both have to fail for the case to hold.
             return !d.GetVirtualFolderDocuments(L"Recent", r) && d.GetVirtualFolderText(L"Recent").empty();
         },
         kNotInitialized},
        {"GetMeta", [](CMorvekDatabase& d) { return d.GetMeta(L"s", L"k").empty() && !d.SetMeta(L"s", L"k", L"v"); },
         kNotInitialized},
        {"GetMetaInt64", [](CMorvekDatabase& d) { return d.GetMetaInt64(L"s", L"k", 42) == 42; }, kNotInitialized},
        {"user meta", [](CMorvekDatabase& d) { return d.GetUserDisplayName().empty() && d.GetUserPoints() == 0; },
         kNotInitialized},
        // Operations with a line of their own keep it.
        {"GetAllDocuments",
         [](CMorvekDatabase& d) {
             std::vector<ComPtr<IQovDocument>> v;
             return !d.GetAllDocuments(v);
         },
         L"Failed to get all documents!"},
        {"GetObjects", [](CMorvekDatabase& d) { return !d.GetObjects(L"document"); }, L"Failed to get objects: document"},
        {"GetFolderByLocation", [](CMorvekDatabase& d) { return !d.GetFolderByLocation(L"/A/", TRUE); },
         L"Failed to get folder: /A/"},
        {"GetDeletedItemsFolder", [](CMorvekDatabase& d) { return !d.GetDeletedItemsFolder(); },
         L"Failed to get deleted items folder!"},
        {"GetCalendarEvents",
         [](CMorvekDatabase& d) {
             // The range from 1 January to 1 February 2020 is well formed, so the failure comes
             // from the absent engine and not from the dates.
             std::vector<ComPtr<IQovCalendarEvent>> v;
             return !d.GetCalendarEvents(CQovDateTime(2020, 1, 1, 0, 0, 0), CQovDateTime(2020, 2, 1, 0, 0, 0), v);
         },
         L"Failed to get calendar events"},
    };
    // All cases share one handle, so a case must not leave it attached. SCOPED_TRACE puts the name
    // of the case into a failure message. The LogTail is made anew inside the loop because most
    // cases expect the same guard text, and a line left by an earlier case would otherwise satisfy
    // a later one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qtest::LogTail log;
        EXPECT_TRUE(c.call(db));
        EXPECT_TRUE(log.Has(c.line)) << log.Text();
    }
}

// The fixture hands over m_db already attached, so the first count includes its reference.
// Attaching the same engine again must release as much as it adds. If the count starts at 3, it is
// still 3 after two more calls to Attach and 2 after Attach(nullptr).
TEST_F(KbFixture, AttachHoldsOneReferenceAndNullEmpties) {
    const ULONG before = kbdbt::RefCount(m_engine.Get());
    m_db.Attach(m_engine.Get());
    m_db.Attach(m_engine.Get());
    EXPECT_EQ(kbdbt::RefCount(m_engine.Get()), before);
    EXPECT_EQ(m_db.GetDatabase().Get(), m_engine.Get());

    // Passing null detaches the handle and gives up its one reference. From then on it answers
    // like a handle that was never attached, here with an empty path.
    m_db.Attach(nullptr);
    EXPECT_EQ(kbdbt::RefCount(m_engine.Get()), before - 1);
    EXPECT_FALSE(m_db.GetDatabase());
    EXPECT_TRUE(m_db.GetDatabasePath().empty());
}

TEST_F(KbFixture, PathAndObjectLists) {
    // The comparison ignores case, as Windows paths do. The expected path ends in a backslash, and
    // "kb" is appended directly, so m_dir.Path() has to end in a separator as well.
    EXPECT_TRUE(wstr::EqualNoCase(m_db.GetDatabasePath(), m_dir.Path() + L"kb\\")) << m_db.GetDatabasePath();
    NewDoc(L"/A/", L"one");
    ComPtr<IQovDocumentCollection> docs;
    // GetObjects gives back a general object that must be converted to the collection type. The
    // ASSERT stops the test here because docs would be null in the call to Count below.
    ASSERT_TRUE(SUCCEEDED(m_db.GetObjects(L"document").As(&docs)));
    LONG n = 0;
    docs->Count(&n);
    EXPECT_EQ(n, 1);
    // The start date of 2000 lies well before the document made above. A non-null result is all
    // that is asked for here.
    EXPECT_TRUE(m_db.GetObjectsSince(L"document", CQovDateTime(2000, 1, 1, 0, 0, 0)));

    qtest::LogTail log;
    EXPECT_FALSE(m_db.GetObjects(L"no such kind"));
    EXPECT_FALSE(m_db.GetObjectsSince(L"no such kind", CQovDateTime::Now()));
    EXPECT_TRUE(log.Has(L"Failed to get objects: no such kind"));
}

// The steps build on each other: the counts, the deletion and the type list depend on the two
// documents made here, so new documents or deletions in between change the expected numbers.
TEST_F(KbFixture, PassThroughsReachTheEngine) {
    EXPECT_EQ(m_db.BeginUpdate(), S_OK);
    EXPECT_EQ(m_db.EndUpdate(), S_OK);
    EXPECT_TRUE(m_db.IsOpened());
    EXPECT_TRUE(m_db.Flush());
    EXPECT_FALSE(m_db.IsReadOnly());
    // A GUID in its braced text form has 32 hex digits, 4 hyphens and 2 braces, which makes 38
    // characters.
    EXPECT_EQ(m_db.GetDatabaseGUID().size(), 38u);

    ComPtr<IQovDocument> doc = NewDoc(L"/A/", L"one");
    ComPtr<IDispatch> d;
    // This document is made directly on the engine, so the count of 2 shows that m_db reads the
    // state of the engine and keeps no tally of its own calls. It also gets a type, which the type
    // lists below look for.
    m_engine->CreateDocument(CQovBstr(L"/A/"), CQovBstr(L"two"), &d);
    ComPtr<IQovDocument> two;
    d.As(&two);
    two->put_Type(CQovBstr(L"TodoList"));
    EXPECT_EQ(m_db.GetDocumentCount(), 2);
    // The GUID is read before the deletion because the later checks need it once the document is
    // gone.
    const std::wstring guid = MorvekGetDocumentGUID(doc.Get());
    EXPECT_EQ(m_db.GetObjectType(guid), L"document");
    EXPECT_TRUE(m_db.DeleteObject(guid));
    EXPECT_EQ(m_db.GetDocumentCount(), 1);
    EXPECT_FALSE(m_db.GetDocumentByGUID(guid));

    // The vector overload appends. "kept" stays at index 0 and at least one type from the base
    // follows it, hence a size of 2 or more.
    QovStringArray types{L"kept"};
    EXPECT_TRUE(m_db.GetDocumentTypes(types));
    ASSERT_GE(types.size(), 2u);
    EXPECT_EQ(types[0], L"kept");
    std::set<std::wstring> lower;
    EXPECT_TRUE(m_db.GetDocumentTypes(lower));
    EXPECT_EQ(lower.count(L"todolist"), 1u);

    // The fourth argument is the server address, which comes back as the first output of
    // GetServerInfo. The first two come back as the user id and user name.
    EXPECT_TRUE(m_db.SetUserInfo(L"uid", L"uname", L"Display", L"https://server/", 1, 2, 3));
    EXPECT_EQ(m_db.GetKbUserId(), L"uid");
    EXPECT_EQ(m_db.GetKbUserName(), L"uname");
    std::wstring url, kbGuid, kbName, kbType;
    EXPECT_TRUE(m_db.GetServerInfo(url, kbGuid, kbName, kbType));
    EXPECT_EQ(url, L"https://server/");

    // SetInfo and SetFormatVersion both write into the meta section KB_INFO, which is why GetMeta
    // can check them. The version is kept as text, so the number 7 reads back as "7".
    EXPECT_TRUE(m_db.SetInfo(L"Name", L"value"));
    EXPECT_EQ(m_db.GetMeta(L"KB_INFO", L"Name"), L"value");
    EXPECT_TRUE(m_db.SetFormatVersion(7));
    EXPECT_EQ(m_db.GetMeta(L"KB_INFO", L"Version"), L"7");
    EXPECT_TRUE(m_db.SetMeta(L"Sec", L"k", L"v"));
    // After its section is cleared, a key reads as an empty string, just as a key that was never
    // set.
    EXPECT_TRUE(m_db.ClearMetaSection(L"Sec"));
    EXPECT_EQ(m_db.GetMeta(L"Sec", L"k"), L"");
}

// A closed knowledge base answers every call with a failure: the engine-failure lines show.
TEST_F(KbFixture, ClosedDatabaseFailsWithTheOperationsLines) {
    // The engine is closed but m_db stays attached to it. The calls therefore get past the guard
    // for a missing engine and fail inside it, which brings out the line of the operation itself
    // in place of kNotInitialized.
    m_engine->Close();
    struct Case {
        const char* what;
        bool (*call)(CMorvekDatabase&);
        const wchar_t* line;
    } cases[] = {
        {"root folders",
         [](CMorvekDatabase& d) {
             std::vector<ComPtr<IQovFolder>> v;
             return !d.GetRootFolders(v);
         },
         L"Failed to get root folders"},
        {"where",
         [](CMorvekDatabase& d) {
             ComPtr<IDispatch> r;
             return !d.GetDocumentsByWhere(L"DOCUMENT_TITLE='a'", r);
         },
         L"Failed to get documents by condition: DOCUMENT_TITLE='a'"},
        {"search",
         [](CMorvekDatabase& d) {
             ComPtr<IQovDocumentCollection> r;
             return !d.Search(L"needle", 0, 0, 0, r);
         },
         L"Failed to search needle"},
        {"recent",
         [](CMorvekDatabase& d) {
             ComPtr<IDispatch> r;
             return !d.GetRecentDocuments(0, L"", 0, r);
         },
         L"Failed to get recent documents"},
        {"titles",
         [](CMorvekDatabase& d) {
             QovStringArray v;
             return !d.GetAllDocumentTitles(v);
         },
         L"Failed to get all documents title!"},
        {"url",
         [](CMorvekDatabase& d) {
             std::vector<ComPtr<IQovDocument>> v;
             return !d.GetDocumentsByURL(L"http://x/", v);
         },
         L"Failed to get documents from url: http://x/"},
        {"sql",
         [](CMorvekDatabase& d) {
             std::vector<ComPtr<IQovDocument>> v;
             return !d.GetDocumentsBySQL(L"select", L"", v);
         },
         L"Failed to get documents from sql: select"},
        {"virtual folders",
         [](CMorvekDatabase& d) {
             QovStringArray v;
             return !d.GetVirtualFolders(v);
         },
         L"Failed to get virtual folders"},
        {"folder counts",
         [](CMorvekDatabase& d) {
             // The map goes in with one old entry and has to come out empty. A failed count clears
             // its output, unlike GetRootFolders on an unattached handle, which leaves the vector
             // as it was, so a caller cannot mistake stale counts for fresh ones.
             MorvekFolderCountMap m{{L"old", {1, 1}}};
             return !d.GetFolderDocumentCounts(0, m) && m.empty();
         },
         L"Failed to get all folders document count!"},
        {"tag counts",
         [](CMorvekDatabase& d) {
             MorvekTagCountMap m{{L"old", 1}};
             return !d.GetTagDocumentCounts(0, m) && m.empty();
         },
         L"Failed to get all tags document count!"},
        {"event documents",
         [](CMorvekDatabase& d) {
             std::vector<ComPtr<IQovDocument>> v;
             return !d.GetCalendarEventDocuments(CQovDateTime::Now(), CQovDateTime::Now(), v);
         },
         L"Failed to get calendar events"},
        {"create root folder",
         [](CMorvekDatabase& d) {
             // Besides the false result, the folder pointer has to stay null, so a caller that
             // tests the pointer also sees the failure.
             ComPtr<IQovFolder> f;
             return !d.CreateRootFolderEx(L"R", TRUE, L"", f) && !f;
         },
         L"Failed to create root folder: R"},
        // The pass-throughs: a failure is never an empty or zero answer without a line.
        {"begin update", [](CMorvekDatabase& d) { return FAILED(d.BeginUpdate()); }, L"Failed to begin update"},
        {"flush", [](CMorvekDatabase& d) { return !d.Flush(); }, L"Failed to flush knowledge base"},
        {"delete", [](CMorvekDatabase& d) { return !d.DeleteObject(L"{x}"); }, L"Failed to delete object: {x}"},
        {"object type", [](CMorvekDatabase& d) { return d.GetObjectType(L"{x}").empty(); },
         L"Failed to get object type: {x}"},
        {"document count", [](CMorvekDatabase& d) { return d.GetDocumentCount() == -1; },
         L"Failed to get document count"},
        {"read-only: unknown is read-only", [](CMorvekDatabase& d) { return d.IsReadOnly() == TRUE; },
         L"Failed to get whether the knowledge base is read-only"},
        {"path", [](CMorvekDatabase& d) { return d.GetDatabasePath().empty(); }, L"Failed to get database path"},
        {"guid", [](CMorvekDatabase& d) { return d.GetDatabaseGUID().empty(); },
         L"Failed to get knowledge base GUID"},
        {"user id", [](CMorvekDatabase& d) { return d.GetKbUserId().empty(); },
         L"Failed to get knowledge base user id"},
        {"info", [](CMorvekDatabase& d) { return !d.SetInfo(L"Name", L"v"); }, L"Failed to set knowledge base info: Name"},
        {"format version", [](CMorvekDatabase& d) { return !d.SetFormatVersion(7); },
         L"Failed to set format version: 7"},
        {"clear meta", [](CMorvekDatabase& d) { return !d.ClearMetaSection(L"Sec"); }, L"Failed to clear meta section: Sec"},
        {"user info", [](CMorvekDatabase& d) { return !d.SetUserInfo(L"uid", L"", L"", L"", 0, 0, 0); },
         L"Failed to set user info: uid"},
        {"server info",
         [](CMorvekDatabase& d) {
             // As with the unattached handle, a failed GetServerInfo must leave the caller's
             // string alone.
             std::wstring url = L"keep", guid, name, type;
             return !d.GetServerInfo(url, guid, name, type) && url == L"keep";
         },
         L"Failed to get server info"},
        {"document types",
         [](CMorvekDatabase& d) {
             std::set<std::wstring> types;
             return !d.GetDocumentTypes(types) && types.empty();
         },
         L"Failed to get document types"},
        {"meta", [](CMorvekDatabase& d) { return d.GetMeta(L"Sec", L"k").empty(); }, L"Failed to get meta value: Sec/k"},
        {"set meta", [](CMorvekDatabase& d) { return !d.SetMeta(L"Sec", L"k", L"v"); },
         L"Failed to set meta value: Sec/k"},
        {"document", [](CMorvekDatabase& d) { return !d.GetDocumentByGUID(L"{x}"); }, L"Failed to get document: {x}"},
        {"virtual folder text", [](CMorvekDatabase& d) { return d.GetVirtualFolderText(L"Recent").empty(); },
         L"Failed to get virtual folder text: Recent"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qtest::LogTail log;
        EXPECT_TRUE(c.call(m_db));
        EXPECT_TRUE(log.Has(c.line)) << log.Text();
    }
    // False is an ordinary answer from IsOpened for a closed base, so no log line is asked of it
    // here.
    EXPECT_FALSE(m_db.IsOpened());
    EXPECT_FALSE(m_db.SetMeta(L"s", L"k", L"v"));
}

// A GUID the base does not hold is an answer: no document, and no failure line.
TEST_F(KbFixture, AnUnknownDocumentIsNotAFailure) {
    qtest::LogTail log;
    // The GUID is well formed and the base is open, so the lookup works and just finds nothing.
    // One LogTail spans both calls, so its empty text covers the two of them.
    EXPECT_FALSE(m_db.GetDocumentByGUID(L"{00000000-0000-0000-0000-000000000001}"));
    EXPECT_EQ(m_db.GetObjectType(L"{00000000-0000-0000-0000-000000000001}"), L"");
    EXPECT_EQ(log.Text(), L"");
}

}  // namespace
