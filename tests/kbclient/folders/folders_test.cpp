/*
 * Exercises folder lookup, creation, classification, sort settings and document lists, both
 * through m_db and through the free functions that take a folder. The fixture helpers talk to the
 * engine directly, so the state is set up and checked without the code under test. Checks for side
 * effects matter as much as results here: a lookup that may not create must leave no folder
 * behind. The last test closes the engine and pairs each operation with the log lines it must
 * leave.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "kbclient/MorvekFolders.h"
#include "tests/support/kb_fixture.h"

namespace {

class Folders : public kbdbt::KbFixture {
protected:
    // Creates the folder and its missing parents, so it serves as the set-up step. It gives null
    // when the engine fails, for instance once the base is closed.
    ComPtr<IQovFolder> Location(const std::wstring& location) {
        ComPtr<IDispatch> d;
        ComPtr<IQovFolder> f;
        if (SUCCEEDED(m_engine->GetFolderByLocation(CQovBstr(location), VARIANT_TRUE, &d)) && d) d.As(&f);
        return f;
    }
    // Asks without creating, so it can be used to prove that an earlier call left nothing behind.
    // The result code is ignored because the pointer alone gives the answer.
    bool Exists(const std::wstring& location) {
        ComPtr<IDispatch> d;
        m_engine->GetFolderByLocation(CQovBstr(location), VARIANT_FALSE, &d);
        return d != nullptr;
    }
};

TEST_F(Folders, RootFolderByNameIgnoresCaseAndCreatesOnlyWhenAsked) {
    ASSERT_TRUE(Location(L"/My Tasks/"));
    ComPtr<IQovFolder> found = m_db.GetRootFolder(L"my tasks", FALSE);
    ASSERT_TRUE(found);
    EXPECT_EQ(MorvekGetFolderName(found.Get()), L"My Tasks");

    EXPECT_FALSE(m_db.GetRootFolder(L"Projects", FALSE));
    // The lookup without the create flag must not have made the folder as a side effect.
    EXPECT_FALSE(Exists(L"/Projects/"));
    ComPtr<IQovFolder> made = m_db.GetRootFolder(L"Projects", TRUE);
    ASSERT_TRUE(made);
    EXPECT_EQ(MorvekGetFolderLocation(made.Get()), L"/Projects/");

    // The call appends to the list: one null entry is there before, then "My Tasks" and "Projects"
    // are added, which makes 3.
    std::vector<ComPtr<IQovFolder>> roots(1);
    EXPECT_TRUE(m_db.GetRootFolders(roots));
    EXPECT_EQ(roots.size(), 3u);  // the one held before, then both roots
    EXPECT_FALSE(roots[0]);
}

TEST_F(Folders, LocationsAndRootCreation) {
    qtest::LogTail log;
    // Without the create flag, not even the parent /A/ may appear. With the flag, the next lookup
    // makes both levels at once.
    EXPECT_FALSE(m_db.GetFolderByLocation(L"/A/B/", FALSE));
    EXPECT_FALSE(Exists(L"/A/"));
    ComPtr<IQovFolder> b = m_db.GetFolderByLocation(L"/A/B/", TRUE);
    ASSERT_TRUE(b);
    EXPECT_EQ(MorvekGetFolderLocation(b.Get()), L"/A/B/");
    EXPECT_EQ(MorvekGetFolderName(b.Get()), L"B");
    EXPECT_EQ(log.Text(), L"");  // a missing folder is no failure

    ComPtr<IQovFolder> root;
    EXPECT_TRUE(m_db.CreateRootFolder(L"R1", FALSE, root));
    EXPECT_EQ(MorvekGetFolderLocation(root.Get()), L"/R1/");
    // The same pointer is passed again, so the location checked next shows that the call replaced
    // the folder it held.
    EXPECT_TRUE(m_db.CreateRootFolderEx(L"R2", TRUE, L"second", root));
    EXPECT_EQ(MorvekGetFolderLocation(root.Get()), L"/R2/");

    ComPtr<IQovFolder> deleted = m_db.GetDeletedItemsFolder();
    ASSERT_TRUE(deleted);
    EXPECT_EQ(MorvekGetFolderLocation(deleted.Get()), L"/Deleted Items/");
}

TEST_F(Folders, SubFolderByPathWalksNamesAndSkipsBlankPieces) {
    ComPtr<IQovFolder> top = Location(L"/Top/");
    ComPtr<IQovFolder> deep = Location(L"/Top/Mid/Leaf/");
    ASSERT_TRUE(top && deep);
    const std::wstring topLocation = MorvekGetFolderLocation(top.Get());
    // Paths are split at both kinds of slash and blank pieces are dropped, so "Mid/ /Leaf" gives
    // Mid and Leaf. A path with no usable piece returns the starting folder. Names match without
    // regard to case, but a piece such as " Mid" keeps its space and so finds nothing.
    struct Case {
        const wchar_t* path;
        const wchar_t* location;  // nullptr: no folder
    } cases[] = {
        {L"Mid/Leaf", L"/Top/Mid/Leaf/"},
        {L"/mid/leaf/", L"/Top/Mid/Leaf/"},
        {L"Mid\\Leaf", L"/Top/Mid/Leaf/"},
        {L"\\Mid//Leaf\\", L"/Top/Mid/Leaf/"},
        {L"Mid/ /Leaf", L"/Top/Mid/Leaf/"},
        {L"", L"/Top/"},
        {L"/ \\ /", L"/Top/"},
        {L"Mid/Missing", nullptr},
        {L" Mid", nullptr},  // pieces are not trimmed
    };
    for (const Case& c : cases) {
        // The path is narrowed character by character for the message, which works because the
        // paths in the table are plain ASCII.
        SCOPED_TRACE(testing::Message() << "path [" << std::string(c.path, c.path + wcslen(c.path)) << "]");
        ComPtr<IQovFolder> f = MorvekGetSubFolderByPath(top.Get(), c.path, FALSE);
        if (c.location) {
            ASSERT_TRUE(f);
            EXPECT_EQ(MorvekGetFolderLocation(f.Get()), c.location);
        } else {
            EXPECT_FALSE(f);
        }
    }
    EXPECT_FALSE(Exists(L"/Top/Mid/Missing/"));

    // With the create flag, both missing levels are made, first 2026 and then 03 inside it.
    ComPtr<IQovFolder> made = MorvekGetSubFolderByPath(top.Get(), L"2026\\03", TRUE);
    ASSERT_TRUE(made);
    EXPECT_EQ(MorvekGetFolderLocation(made.Get()), L"/Top/2026/03/");
    EXPECT_EQ(MorvekGetSubFolder(top.Get(), L"2026", FALSE) != nullptr, true);
}

TEST_F(Folders, SubFolderCreationAndParents) {
    ComPtr<IQovFolder> top = Location(L"/Top/");
    ComPtr<IQovFolder> sub;
    qtest::LogTail log;
    // An empty name is refused with its own log line, whose wording must be matched as it stands.
    EXPECT_FALSE(MorvekCreateSubFolder(top.Get(), L"", sub));
    EXPECT_TRUE(log.Has(L"Failed to create filder, sub folder name is empty"));
    EXPECT_TRUE(MorvekCreateSubFolder(top.Get(), L"Child", sub));
    EXPECT_EQ(MorvekGetFolderLocation(sub.Get()), L"/Top/Child/");

    std::vector<ComPtr<IQovFolder>> subs;
    EXPECT_TRUE(MorvekGetSubFolders(top.Get(), subs));
    EXPECT_EQ(subs.size(), 1u);

    EXPECT_EQ(MorvekGetFolderLocation(MorvekGetParentFolder(sub.Get()).Get()), L"/Top/");
    // A folder at the top level has no parent folder, so the answer is null, the same as for a
    // null folder.
    EXPECT_FALSE(MorvekGetParentFolder(top.Get()));
    EXPECT_FALSE(MorvekGetParentFolder(nullptr));
    EXPECT_EQ(MorvekGetFolderDatabase(sub.Get()).Get() != nullptr, true);
    EXPECT_FALSE(MorvekGetFolderDatabase(nullptr));
}

TEST_F(Folders, SystemFoldersAndUserFolders) {
    // The whole name is compared, ignoring case and without trimming. "My Task" and a name with a
    // leading space are therefore not reserved.
    struct Name {
        const wchar_t* name;
        BOOL reserved;
    } names[] = {
        {L"My Notes", TRUE}, {L"my journals", TRUE}, {L"MY EVENTS", TRUE}, {L"My Tasks", TRUE},
        {L"deleted items", TRUE}, {L"", FALSE}, {L"My Task", FALSE}, {L" My Notes", FALSE},
    };
    for (const Name& n : names) EXPECT_EQ(MorvekIsReservedFolderName(n.name), n.reserved) << n.reserved;

    // A reserved name counts only at the top level, so /Projects/My Notes/ is a user folder.
    // /Deleted Items/Old/ is a user folder too, although it lies within the deleted items, so the
    // two answers must be asked for separately.
    struct Folder {
        const wchar_t* location;
        BOOL user;
        BOOL root;
        BOOL deleted;
    } folders[] = {
        {L"/Projects/My Notes/", TRUE, FALSE, FALSE},
        {L"/Deleted Items/", FALSE, TRUE, TRUE},
        {L"/Deleted Items/Old/", TRUE, FALSE, TRUE},
        {L"/My Tasks/", FALSE, TRUE, FALSE},
        {L"/Projects/", TRUE, TRUE, FALSE},
    };
    for (const Folder& f : folders) {
        SCOPED_TRACE(testing::Message() << f.user << f.root << f.deleted);
        ComPtr<IQovFolder> folder = Location(f.location);
        ASSERT_TRUE(folder);
        EXPECT_EQ(MorvekIsUserFolder(folder.Get()), f.user);
        EXPECT_EQ(MorvekIsRootFolder(folder.Get()), f.root);
        EXPECT_EQ(MorvekIsInDeletedItems(folder.Get()), f.deleted);
    }
    EXPECT_FALSE(MorvekIsUserFolder(nullptr));
    EXPECT_FALSE(MorvekIsRootFolder(nullptr));
    EXPECT_FALSE(MorvekIsInDeletedItems(nullptr));
}

TEST_F(Folders, SortSettingsDefaultAndRoundTrip) {
    ComPtr<IQovFolder> f = Location(L"/Top/");
    EXPECT_EQ(MorvekGetFolderSortOrder(f.Get()), L"Desc");
    EXPECT_EQ(MorvekGetFolderSortBy(f.Get()), L"DateCreated");
    EXPECT_TRUE(MorvekSetFolderSortOrder(f.Get(), L"Asc"));
    EXPECT_TRUE(MorvekSetFolderSortBy(f.Get(), L"Title"));
    // The folder is fetched anew, which shows that the setting is stored with the folder and not
    // just held in the object f. The second fetch uses lower case and must reach the same folder.
    EXPECT_EQ(MorvekGetFolderSortOrder(Location(L"/Top/").Get()), L"Asc");
    EXPECT_EQ(MorvekGetFolderSortBy(Location(L"/top/").Get()), L"Title");
}

TEST_F(Folders, DocumentsOfAFolder) {
    NewDoc(L"/Top/", L"Alpha");
    NewDoc(L"/Top/", L"BETA");
    NewDoc(L"/Top/Sub/", L"Gamma");
    ComPtr<IQovFolder> f = Location(L"/Top/");
    // Gamma lies in a sub folder and is not included. The null entry plus Alpha and BETA gives 3,
    // with Alpha at index 1, while the collection counts 2.
    std::vector<ComPtr<IQovDocument>> docs(1);
    EXPECT_TRUE(MorvekGetFolderDocuments(f.Get(), docs));
    ASSERT_EQ(docs.size(), 3u);
    EXPECT_EQ(Title(docs[1].Get()), L"Alpha");
    ComPtr<IQovDocumentCollection> coll;
    EXPECT_TRUE(MorvekGetFolderDocuments(f.Get(), coll));
    LONG n = 0;
    coll->Count(&n);
    EXPECT_EQ(n, 2);

    // The titles are added in lower case to what the set already holds, so "BETA" arrives as
    // "beta" and "kept" stays.
    std::set<std::wstring> titles{L"kept"};
    EXPECT_TRUE(MorvekGetFolderDocumentTitleSet(f.Get(), titles));
    EXPECT_EQ(titles, (std::set<std::wstring>{L"kept", L"alpha", L"beta"}));

    m_engine->Close();
    qtest::LogTail log;
    EXPECT_FALSE(MorvekGetFolderDocumentTitleSet(f.Get(), titles));
    EXPECT_TRUE(log.Has(L"Failed to get documents by folder!"));
}

// Once the knowledge base is closed every engine call fails: each operation logs its own line.
TEST_F(Folders, EngineFailuresLogTheirLines) {
    // Both folders are fetched before the engine is closed, because Location would give null
    // afterwards.
    ComPtr<IQovFolder> top = Location(L"/Top/");
    ComPtr<IQovFolder> child = Location(L"/Top/Child/");
    m_engine->Close();
    struct Case {
        const char* what;
        // These lambdas capture the folders and the fixture by reference, so a plain function
        // pointer could not hold them.
        std::function<bool()> call;
        // An operation that first looks and then creates leaves two lines, one for each failed
        // step. An empty list means that the call must log nothing, as when the sort key falls
        // back to its default.
        std::vector<const wchar_t*> lines;
    } cases[] = {
        {"root folder", [&] { return !m_db.GetRootFolder(L"New", TRUE); },
         {L"Failed to get root folders", L"Failed to create folder: New"}},
        {"location", [&] { return !m_db.GetFolderByLocation(L"/Top/", FALSE); }, {L"Failed to get folder: /Top/"}},
        {"sub folder", [&] { return !MorvekGetSubFolder(top.Get(), L"Child", TRUE); },
         {L"Failed to get sub folders", L"Failed to create folder: Child"}},
        {"create sub folder",
         [&] {
             ComPtr<IQovFolder> f;
             return !MorvekCreateSubFolder(top.Get(), L"X", f);
         },
         {L"Failed to create folder: X"}},
        {"parent", [&] { return !MorvekGetParentFolder(child.Get()); }, {L"Failed to get parent folder"}},
        {"documents",
         [&] {
             std::vector<ComPtr<IQovDocument>> v;
             return !MorvekGetFolderDocuments(top.Get(), v);
         },
         {L"Failed to get documents by folder!"}},
        {"sort default", [&] { return MorvekGetFolderSortBy(top.Get()) == L"DateCreated"; }, {}},
        {"deleted items", [&] { return !MorvekIsInDeletedItems(child.Get()); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qtest::LogTail log;
        EXPECT_TRUE(c.call());
        for (const wchar_t* line : c.lines) EXPECT_TRUE(log.Has(line)) << log.Text();
        if (c.lines.empty()) {
            EXPECT_EQ(log.Text(), L"");
        }
    }
}

}  // namespace
