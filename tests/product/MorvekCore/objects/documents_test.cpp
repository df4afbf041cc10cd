// Folders by location, documents and their properties and parameters, tags, and the queries the
// knowledge-base client passes.
#include "product/MorvekCore/store/KbStore.h"
#include "tests/product/MorvekCore/objects/kb_test.h"
#include "winlayer/strings.h"

using namespace kbt;

namespace {

using MorvekCoreFolders = KbFixture;
using MorvekCoreDocuments = KbFixture;
using MorvekCoreQueries = KbFixture;

// Returns an empty pointer when the folder is absent. The optional hr tells a plain miss, S_FALSE,
// from an error.
ComPtr<IQovFolder> FolderAt(IQovDatabase* db, const std::wstring& location, bool create, HRESULT* hr = nullptr) {
    ComPtr<IDispatch> d;
    HRESULT r = db->GetFolderByLocation(B(location), create ? VARIANT_TRUE : VARIANT_FALSE, &d);
    if (hr) *hr = r;
    return As<IQovFolder>(d);
}

std::wstring Location(IQovFolder* f) {
    CQovBstr v;
    f->get_Location(v.Address());
    return v.Text();
}

// Keeps the order of the collection, and most callers compare whole lists, so a changed order
// fails them too.
std::vector<std::wstring> Titles(IDispatch* docs) { return Texts<IQovDocument>(docs, &IQovDocument::get_Title); }

TEST_F(MorvekCoreFolders, LocationsResolveWhateverTheirSpelling) {
    HRESULT hr = S_OK;
    // Without the create flag a lookup must not leave a folder behind, and absence is reported as
    // S_FALSE.
    EXPECT_FALSE(FolderAt(m_db.Get(), L"/My Tasks/Inbox/", false, &hr));
    EXPECT_EQ(hr, S_FALSE);
    auto inbox = FolderAt(m_db.Get(), L"/My Tasks/Inbox/", true);
    ASSERT_TRUE(inbox);
    // The spellings vary one thing at a time: letter case, missing outer separators, backslashes,
    // doubled separators. All must lead to the folder created above.
    struct Case {
        const wchar_t* spelling;
    } cases[] = {{L"/My Tasks/Inbox/"}, {L"/my tasks/INBOX/"}, {L"My Tasks/Inbox"}, {L"\\My Tasks\\Inbox\\"}, {L"//My Tasks//Inbox//"}};
    for (const auto& c : cases) {
        auto f = FolderAt(m_db.Get(), c.spelling, false);
        ASSERT_TRUE(f) << c.spelling;
        EXPECT_EQ(Location(f.Get()), L"/My Tasks/Inbox/") << c.spelling;  // the case it was created with
    }

    CQovBstr name;
    inbox->get_Name(name.Address());
    EXPECT_EQ(name.Text(), L"Inbox");
    // Starts as the opposite of the expected answer, so a call that writes nothing fails the
    // check.
    VARIANT_BOOL root = VARIANT_TRUE;
    inbox->get_IsRoot(&root);
    EXPECT_EQ(root, VARIANT_FALSE);
    ComPtr<IDispatch> parentDisp;
    ASSERT_EQ(inbox->get_Parent(&parentDisp), S_OK);
    auto parent = As<IQovFolder>(parentDisp);
    EXPECT_EQ(Location(parent.Get()), L"/My Tasks/");
    parent->get_IsRoot(&root);
    EXPECT_EQ(root, VARIANT_TRUE);
    ComPtr<IDispatch> none;
    // The level above a root folder is no folder: S_FALSE and no object.
    EXPECT_EQ(parent->get_Parent(&none), S_FALSE);

    VARIANT_BOOL within = VARIANT_FALSE;
    inbox->IsIn(parentDisp.Get(), &within);
    EXPECT_EQ(within, VARIANT_TRUE);
    ComPtr<IDispatch> inboxDisp;
    inbox.As(&inboxDisp);
    // Asked the other way round: a parent is not inside its child. within still holds TRUE from
    // the first question, so the call must really write FALSE.
    parent->IsIn(inboxDisp.Get(), &within);
    EXPECT_EQ(within, VARIANT_FALSE);

    ComPtr<IDispatch> sub;
    ASSERT_EQ(inbox->CreateSubFolder(B(L"2026-03"), &sub), S_OK);
    EXPECT_EQ(Location(As<IQovFolder>(sub).Get()), L"/My Tasks/Inbox/2026-03/");
    // A separator in the name would make two levels out of one subfolder, so it is refused.
    EXPECT_EQ(inbox->CreateSubFolder(B(L"a/b"), &sub), E_INVALIDARG);

    ComPtr<IDispatch> deleted, roots, subs;
    ASSERT_EQ(m_db->get_DeletedItemsFolder(&deleted), S_OK);
    ASSERT_EQ(m_db->get_RootFolders(&roots), S_OK);
    EXPECT_EQ(Texts<IQovFolder>(roots.Get(), &IQovFolder::get_Name), (std::vector<std::wstring>{L"Deleted Items", L"My Tasks"}));
    ASSERT_EQ(parent->get_SubFolders(&subs), S_OK);
    // Lists direct children only: 2026-03 lies one level deeper, under Inbox, and does not appear.
    EXPECT_EQ(Texts<IQovFolder>(subs.Get(), &IQovFolder::get_Name), (std::vector<std::wstring>{L"Inbox"}));
}

// Only "/" and "\" part a location: every other unit, U+0000 included, belongs to a folder's name.
TEST_F(MorvekCoreFolders, EveryOtherUnitBelongsToTheFolderName) {
    // Built from a count and a character, because a literal holding just U+0000 would be taken as
    // an empty string.
    const std::wstring nul(1, L'\0');
    const struct {
        std::wstring location, name, parent;  // parent empty: a root folder
    } cases[] = {
        {L"/Plain/", L"Plain", L""},
        {L"/My Tasks/Sub/", L"Sub", L"/My Tasks/"},
        {L"/A" + nul + L"B/", L"A" + nul + L"B", L""},
        {L"/My Tasks/" + nul + L"/", nul, L"/My Tasks/"},
        {L"/My Tasks/" + nul + L"x" + nul + L"/", nul + L"x" + nul, L"/My Tasks/"},
    };
    for (const auto& c : cases) {
        // The trace gives the index of the case, since names with U+0000 print badly. The
        // subtraction works only because c is a reference into the array; with a copy it would
        // mean nothing.
        SCOPED_TRACE(&c - cases);
        // Creating also makes the missing levels above: /My Tasks/ is never asked for by itself,
        // yet it is the parent in three of the cases.
        auto folder = FolderAt(m_db.Get(), c.location, true);
        ASSERT_TRUE(folder);
        EXPECT_EQ(Location(folder.Get()), c.location);
        CQovBstr name;
        folder->get_Name(name.Address());
        EXPECT_EQ(name.Text(), c.name);
        ComPtr<IDispatch> parent;
        EXPECT_EQ(folder->get_Parent(&parent), c.parent.empty() ? S_FALSE : S_OK);
        if (parent) EXPECT_EQ(Location(As<IQovFolder>(parent).Get()), c.parent);
    }
}

TEST_F(MorvekCoreFolders, SettingsAreKeptPerFolder) {
    auto a = FolderAt(m_db.Get(), L"/A/", true), b = FolderAt(m_db.Get(), L"/B/", true);
    CQovBstr v;
    EXPECT_EQ(a->GetSetting(B(L"Sort"), B(L"SortBy"), v.Address()), S_FALSE);
    ASSERT_EQ(a->SetSetting(B(L"Sort"), B(L"SortBy"), B(L"Title")), S_OK);
    a->GetSetting(B(L"Sort"), B(L"SortBy"), v.Address());
    EXPECT_EQ(v.Text(), L"Title");
    // v still holds "Title" from the read before, so the empty result shows both that folder B has
    // no such setting and that a miss clears the old text.
    b->GetSetting(B(L"Sort"), B(L"SortBy"), v.Address());
    EXPECT_TRUE(v.Empty());
}

TEST_F(MorvekCoreDocuments, CreateReadChangeAndDelete) {
    auto doc = NewDoc(L"/My Tasks/Inbox/", L"Work");
    ASSERT_TRUE(doc);
    std::wstring guid = DocText(doc.Get(), &IQovDocument::get_GUID);
    // 38 characters: 32 hex digits, 4 hyphens and the 2 braces.
    ASSERT_EQ(guid.size(), 38u);
    EXPECT_EQ(guid.front(), L'{');
    EXPECT_EQ(guid.back(), L'}');
    EXPECT_EQ(DocText(doc.Get(), &IQovDocument::get_Location), L"/My Tasks/Inbox/");

    struct Prop {
        // The calling convention belongs to the pointer type; without it the methods would not
        // match on 32-bit Windows.
        HRESULT (STDMETHODCALLTYPE IQovDocument::*put)(BSTR);
        HRESULT (STDMETHODCALLTYPE IQovDocument::*get)(BSTR*);
        const wchar_t* value;
    } props[] = {
        {&IQovDocument::put_Title, &IQovDocument::get_Title, L"Work (renamed)"},
        {&IQovDocument::put_Type, &IQovDocument::get_Type, L"event"},
        {&IQovDocument::put_FileType, &IQovDocument::get_FileType, L".txt"},
        {&IQovDocument::put_URL, &IQovDocument::get_URL, L"http://example.invalid/x"},
        {&IQovDocument::put_Author, &IQovDocument::get_Author, L"me"},
    };
    // All properties are set before any is read back, so a setter that wrote into another property
    // would be noticed.
    for (const auto& p : props) ASSERT_EQ((doc.Get()->*p.put)(B(p.value)), S_OK) << p.value;

    // A second object of the same document, found by a GUID in other letter case, sees every change.
    std::wstring lower = guid;
    for (auto& c : lower) c = static_cast<wchar_t>(towlower(c));
    ComPtr<IDispatch> againDisp;
    ASSERT_EQ(m_db->GetDocumentByGUID(B(lower), &againDisp), S_OK);
    auto again = As<IQovDocument>(againDisp);
    for (const auto& p : props) EXPECT_EQ(DocText(again.Get(), p.get), p.value);

    ASSERT_EQ(doc->SetBody(B(L"<p>Buy&nbsp;milk &amp; bread</p>"), 0), S_OK);
    CQovBstr text, file;
    doc->GetText(0, text.Address());
    // The text is the body without its tags and with entities resolved; the non-breaking space
    // comes out as an ordinary one.
    EXPECT_EQ(text.Text(), L"Buy milk & bread");
    // The name is the path of a file on disk that holds the body as it was given, markup included,
    // which is why the raw bytes are searched.
    ASSERT_EQ(doc->get_FileName(file.Address()), S_OK);
    std::string bytes = qtest::ReadBytes(file.Text());
    EXPECT_NE(bytes.find("<p>Buy&nbsp;milk &amp; bread</p>"), std::string::npos);
    std::wstring html = m_dir.Path() + L"copy.htm";
    ASSERT_EQ(doc->SaveToHtml(B(html), 0), S_OK);
    EXPECT_EQ(qtest::ReadBytes(html), bytes);
    // The file follows the body.
    doc->SetBody(B(L"<p>later</p>"), 0);
    // The name is asked for again after the change instead of reusing the old one, so the check
    // holds whether or not the path stays the same.
    doc->get_FileName(file.Address());
    EXPECT_NE(qtest::ReadBytes(file.Text()).find("later"), std::string::npos);

    ComPtr<IDispatch> dbDisp, folderDisp;
    ASSERT_EQ(doc->get_Database(&dbDisp), S_OK);
    EXPECT_TRUE(As<IQovDatabase>(dbDisp));
    ASSERT_EQ(doc->get_Folder(&folderDisp), S_OK);
    EXPECT_EQ(Location(As<IQovFolder>(folderDisp).Get()), L"/My Tasks/Inbox/");

    // From here on the second object, again, refers to a document that no longer exists. Its calls
    // must fail, while a lookup by GUID is a plain miss.
    ASSERT_EQ(doc->Delete(), S_OK);
    ComPtr<IDispatch> gone;
    EXPECT_EQ(m_db->GetDocumentByGUID(B(guid), &gone), S_FALSE);
    EXPECT_FALSE(gone);
    CQovBstr title;
    EXPECT_LT(again->get_Title(title.Address()), 0);
}

TEST_F(MorvekCoreDocuments, ParametersByNameWithoutCase) {
    auto doc = NewDoc(L"/My Tasks/Inbox/", L"List");
    ASSERT_TRUE(doc);
    // A row says what to set and then under which spelling to read it. The last row sets nothing
    // and covers a name that was never there.
    struct Case {
        const wchar_t *set, *value, *read, *expect;
        HRESULT hr;
    } cases[] = {
        {L"DefaultTodoList", L"1", L"DefaultTodoList", L"1", S_OK},
        {L"Todo", L"Color=C5FECB/Opacity=80", L"todo", L"Color=C5FECB/Opacity=80", S_OK},
        {L"CompletedTodoList", L"0", L"COMPLETEDTODOLIST", L"0", S_OK},
        {L"RecentDocument", L"", L"RecentDocument", L"", S_FALSE},  // empty removes
        {nullptr, nullptr, L"Missing", L"", S_FALSE},
    };
    // All rows are set before the first read, so parameters that got in each other's way would
    // show.
    for (const auto& c : cases) {
        if (c.set) {
            ASSERT_EQ(doc->SetParam(B(c.set), B(c.value)), S_OK) << c.set;
        }
    }
    for (const auto& c : cases) {
        CQovBstr v;
        EXPECT_EQ(doc->GetParam(B(c.read), v.Address()), c.hr) << c.read;
        EXPECT_EQ(v.Text(), c.expect) << c.read;
    }
    ComPtr<IDispatch> params;
    ASSERT_EQ(doc->get_Params(&params), S_OK);
    // The list comes sorted by name, not in the order of setting, and keeps the spelling used when
    // setting. RecentDocument is absent because its empty value removed it.
    EXPECT_EQ(Texts<IQovDocumentParam>(params.Get(), &IQovDocumentParam::get_Name),
              (std::vector<std::wstring>{L"CompletedTodoList", L"DefaultTodoList", L"Todo"}));
    // The values follow the same order as the names, so both lists can be matched by position.
    EXPECT_EQ(Texts<IQovDocumentParam>(params.Get(), &IQovDocumentParam::get_Value),
              (std::vector<std::wstring>{L"0", L"1", L"Color=C5FECB/Opacity=80"}));
}

TEST_F(MorvekCoreDocuments, TagsAndTagCollections) {
    ComPtr<IDispatch> homeDisp, workDisp, childDisp, found;
    ASSERT_EQ(m_db->CreateTag(B(L"Home"), B(L"h"), &homeDisp), S_OK);
    // With the flag set, a tag that does not exist is created. The next lookup has it off and
    // finds Home by another letter case.
    ASSERT_EQ(m_db->GetTagByName(B(L"work"), VARIANT_TRUE, &workDisp), S_OK);
    ASSERT_EQ(m_db->GetTagByName(B(L"HOME"), VARIANT_FALSE, &found), S_OK);
    // Checks the helper itself: no collection gives an empty list.
    EXPECT_EQ(Texts<IQovTag>(nullptr, &IQovTag::get_Name).size(), 0u);
    CQovBstr name;
    As<IQovTag>(found)->get_Name(name.Address());
    EXPECT_EQ(name.Text(), L"Home");
    EXPECT_EQ(m_db->GetTagByName(B(L"Garden"), VARIANT_FALSE, &found), S_FALSE);
    // Kitchen sits below Home. Document C will carry only Kitchen, which separates the queries for
    // a tag itself from those that include its children.
    ASSERT_EQ(As<IQovTag>(homeDisp)->CreateChildTag(B(L"Kitchen"), nullptr, &childDisp), S_OK);

    auto a = NewDoc(L"/My Notes/", L"A"), b = NewDoc(L"/My Notes/", L"B"), c = NewDoc(L"/Other/", L"C");
    a->AddTag(homeDisp.Get());
    a->AddTag(workDisp.Get());
    b->AddTag(homeDisp.Get());
    c->AddTag(childDisp.Get());
    EXPECT_EQ(a->AddTag(homeDisp.Get()), S_FALSE);  // already there

    ComPtr<IDispatch> tags;
    ASSERT_EQ(a->get_Tags(&tags), S_OK);
    EXPECT_EQ(Texts<IQovTag>(tags.Get(), &IQovTag::get_Name).size(), 2u);

    // A tag collection made by the caller, as the tags-in-folder query is given one.
    auto query = Create<IQovTagCollection>(CLSID_QovTagCollection);
    ASSERT_TRUE(query);
    ComPtr<IDispatch> queryDisp, docs, folder;
    query.As(&queryDisp);
    // A collection without tags finds no documents, rather than all of them.
    ASSERT_EQ(m_db->GetDocumentsByTags(queryDisp.Get(), &docs), S_OK);
    EXPECT_TRUE(Titles(docs.Get()).empty());
    EXPECT_EQ(query->Add(a.Get()), E_INVALIDARG);  // a document is no tag
    // queryDisp is the same object as query, so each tag added here changes what the following
    // queries ask for.
    query->Add(homeDisp.Get());
    m_db->GetDocumentsByTags(queryDisp.Get(), &docs);
    // C is missing because a tag in the collection does not stand for its child tags.
    EXPECT_EQ(Titles(docs.Get()), (std::vector<std::wstring>{L"A", L"B"}));
    query->Add(workDisp.Get());
    m_db->GetDocumentsByTags(queryDisp.Get(), &docs);
    // A document needs every tag of the collection: A has both, B only Home.
    EXPECT_EQ(Titles(docs.Get()), (std::vector<std::wstring>{L"A"}));
    m_db->GetFolderByLocation(B(L"/Other/"), VARIANT_FALSE, &folder);
    // A would match the tags but lies in /My Notes/, so restricting the query to /Other/ leaves
    // nothing.
    m_db->GetDocumentsByTagsInFolder(folder.Get(), queryDisp.Get(), &docs);
    EXPECT_TRUE(Titles(docs.Get()).empty());
    m_db->GetDocumentsByTagGroup(homeDisp.Get(), &docs);
    // A tag group does reach down to child tags, so C joins through Kitchen.
    EXPECT_EQ(Titles(docs.Get()), (std::vector<std::wstring>{L"A", L"B", L"C"}));

    VARIANT counts;
    ASSERT_EQ(m_db->GetTagDocumentCounts(0, &counts), S_OK);
    auto lines = ListItems(counts);
    ::VariantClear(&counts);
    CQovBstr homeGuid;
    As<IQovTag>(homeDisp)->get_GUID(homeGuid.Address());
    // Each line is a count, an equals sign and the GUID of the tag. Home counts 2, for A and B; C,
    // tagged through the child, is not included.
    EXPECT_NE(std::find(lines.begin(), lines.end(), L"2=" + homeGuid.Text()), lines.end());

    ComPtr<IDispatch> groups;
    m_db->get_TagGroups(&groups);
    // Only top-level tags are groups: Home and work, not Kitchen.
    EXPECT_EQ(Texts<IQovTag>(groups.Get(), &IQovTag::get_Name).size(), 2u);
}

TEST_F(MorvekCoreDocuments, StylesAndAttachments) {
    ComPtr<IDispatch> style, styles, att, atts, owner;
    ASSERT_EQ(m_db->CreateStyle(B(L"Red"), B(L"d"), 0xFF, 0, VARIANT_TRUE, 2, &style), S_OK);
    auto doc = NewDoc(L"/My Notes/", L"Styled");
    ASSERT_EQ(doc->put_Style(style.Get()), S_OK);
    ComPtr<IDispatch> got;
    ASSERT_EQ(doc->get_Style(&got), S_OK);
    CQovBstr name;
    As<IQovStyle>(got)->get_Name(name.Address());
    EXPECT_EQ(name.Text(), L"Red");
    m_db->get_AllStyles(&styles);
    EXPECT_EQ(Texts<IQovStyle>(styles.Get(), &IQovStyle::get_Name), (std::vector<std::wstring>{L"Red"}));

    std::wstring source = m_dir.Path() + L"note.txt";
    ASSERT_TRUE(qtest::WriteBytes(source, "attached bytes"));
    ASSERT_EQ(doc->AddAttachment(B(source), &att), S_OK);
    // Both are kept in strings of their own, because they are needed after the document and its
    // attachment are gone.
    CQovBstr file, guid;
    As<IQovDocumentAttachment>(att)->get_FileName(file.Address());
    As<IQovDocumentAttachment>(att)->get_GUID(guid.Address());
    EXPECT_EQ(qtest::ReadBytes(file.Text()), "attached bytes");
    ASSERT_EQ(m_db->GetAttachmentByGUID(guid, &got), S_OK);
    As<IQovDocumentAttachment>(got)->get_Document(&owner);
    EXPECT_EQ(DocText(As<IQovDocument>(owner).Get(), &IQovDocument::get_Title), L"Styled");
    doc->get_Attachments(&atts);
    // The attachment is named after the file alone, without the folder it came from.
    EXPECT_EQ(Texts<IQovDocumentAttachment>(atts.Get(), &IQovDocumentAttachment::get_Name), (std::vector<std::wstring>{L"note.txt"}));
    EXPECT_EQ(doc->AddAttachment(B(m_dir.Path() + L"missing.txt"), &att), E_INVALIDARG);

    // Deleting the document takes its attachments and their files with it.
    ASSERT_EQ(doc->Delete(), S_OK);
    EXPECT_EQ(m_db->GetAttachmentByGUID(guid, &got), S_FALSE);
    // Looks at the path noted before the deletion, since the attachment can no longer be asked for
    // it.
    EXPECT_FALSE(qtest::FileExists(file.Text()));
}

TEST_F(MorvekCoreQueries, ConditionsLocationsAndSearch) {
    auto inbox1 = NewDoc(L"/My Tasks/Inbox/", L"Work");
    auto inbox2 = NewDoc(L"/My Tasks/Inbox/", L"Home");
    // This title and the next differ only in the letter case of one name, which lets the
    // conditions below show that titles are compared exactly.
    auto done = NewDoc(L"/My Tasks/Completed/", L"[March 2026] Bob's list");
    auto other = NewDoc(L"/My Tasks/Completed/", L"[March 2026] bob's list");
    ASSERT_TRUE(inbox1 && inbox2 && done && other);
    inbox2->SetBody(B(L"<p>needle in a haystack</p>"), 0);

    ComPtr<IDispatch> docs;
    ASSERT_EQ(m_db->GetDocumentsByLocation(B(L"/my tasks/inbox/"), &docs), S_OK);
    EXPECT_EQ(Titles(docs.Get()), (std::vector<std::wstring>{L"Work", L"Home"}));  // creation order

    // Inside a quoted value '' stands for one apostrophe. Field names, the word and, and locations
    // ignore letter case; titles do not. In the last row the doubled quotes keep everything inside
    // the value, so it asks for the title x' or '1'='1 and finds none.
    struct Case {
        const wchar_t* condition;
        std::vector<std::wstring> titles;
    } cases[] = {
        {L"DOCUMENT_TITLE='[March 2026] Bob''s list' and DOCUMENT_LOCATION='/My Tasks/Completed/'", {L"[March 2026] Bob's list"}},
        {L"document_title = '[March 2026] Bob''s list' AND document_location = '/MY TASKS/completed/'", {L"[March 2026] Bob's list"}},
        {L"DOCUMENT_TITLE='Work' and DOCUMENT_LOCATION='/My Tasks/Completed/'", {}},
        {L"DOCUMENT_LOCATION='/My Tasks/Inbox/'", {L"Work", L"Home"}},
        {L"DOCUMENT_TITLE='x'' or ''1''=''1'", {}},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(m_db->GetDocumentsByWhere(B(c.condition), &docs), S_OK) << c.condition;
        EXPECT_EQ(Titles(docs.Get()), c.titles) << c.condition;
    }
    // Refused as a whole instead of being answered in part: a value that is never closed, an
    // unknown field, a condition joined with or, and an empty one.
    for (const wchar_t* bad : {L"DOCUMENT_TITLE='open", L"NO_SUCH_FIELD='a'", L"DOCUMENT_TITLE='a' or DOCUMENT_TITLE='b'", L""})
        EXPECT_EQ(m_db->GetDocumentsByWhere(B(bad), &docs), E_INVALIDARG) << bad;

    ASSERT_EQ(m_db->GetDocumentsBySQL(B(L"select * from documents where DOCUMENT_TITLE='Home'"), nullptr, &docs), S_OK);
    EXPECT_EQ(Titles(docs.Get()), (std::vector<std::wstring>{L"Home"}));
    // Found through its body, in another letter case; the title Home does not contain the word.
    ASSERT_EQ(m_db->Search(B(L"NEEDLE"), 0, 0, 0, &docs), S_OK);
    EXPECT_EQ(Titles(docs.Get()), (std::vector<std::wstring>{L"Home"}));
    ASSERT_EQ(m_db->Search(B(L"bob"), 0, 1, 0, &docs), S_OK);
    // Two titles contain the word when letter case is ignored, but with 1 as the third argument
    // one document is expected.
    EXPECT_EQ(Titles(docs.Get()).size(), 1u);

    CQovBstr titles;
    ASSERT_EQ(m_db->GetAllDocumentTitles(titles.Address()), S_OK);
    // Every title ends with a newline, the last one as well, so the text can be cut at newlines
    // without treating the end specially.
    EXPECT_EQ(titles.Text(), L"Work\nHome\n[March 2026] Bob's list\n[March 2026] bob's list\n");
    VARIANT counts;
    ASSERT_EQ(m_db->GetFolderDocumentCounts(0, &counts), S_OK);
    auto lines = ListItems(counts);
    ::VariantClear(&counts);
    // The first number counts documents in the folder itself, the second those below it as well:
    // /My Tasks/ holds none directly but 4 in its two subfolders. Lines are ordered by location.
    EXPECT_EQ(lines, (std::vector<std::wstring>{L"0/4=/My Tasks/", L"2/2=/My Tasks/Completed/", L"2/2=/My Tasks/Inbox/"}));
    LONG n = 0;
    m_db->get_DocumentCount(&n);
    EXPECT_EQ(n, 4);
}

// Title conditions are answered from an index that every change of a title keeps, and that a
// knowledge base written before it had one gets at its next open.
TEST_F(MorvekCoreQueries, TitleLookupsFollowEveryChangeAndOlderBasesGetTheirIndex) {
    // Returns how many documents have the title. It goes into the quoted value as it is, so titles
    // passed here must not contain an apostrophe.
    auto byTitle = [&](IQovDatabase* db, const std::wstring& title) {
        ComPtr<IDispatch> docs;
        EXPECT_EQ(db->GetDocumentsByWhere(B(L"DOCUMENT_TITLE='" + title + L"'"), &docs), S_OK);
        return Titles(docs.Get()).size();
    };
    auto a = NewDoc(L"/My Tasks/Inbox/", L"Same");
    auto b = NewDoc(L"/My Tasks/Inbox/", L"Same");
    auto c = NewDoc(L"/My Tasks/Inbox/", L"Other");
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(byTitle(m_db.Get(), L"Same"), 2u);
    EXPECT_EQ(byTitle(m_db.Get(), L"same"), 0u);  // titles compare exactly
    ASSERT_EQ(a->put_Title(B(L"Renamed")), S_OK);
    ASSERT_EQ(c->Delete(), S_OK);
    // A title changed inside an update that is then cancelled: the index entry has to be undone
    // together with the title.
    ASSERT_EQ(m_db->BeginUpdate(), S_OK);
    ASSERT_EQ(b->put_Title(B(L"Abandoned")), S_OK);
    ASSERT_EQ(m_db->CancelUpdate(), S_OK);
    // What is left: a was renamed, c was deleted, and b went back from Abandoned to Same. So Same
    // has 1, Renamed 1, and the other two titles 0.
    EXPECT_EQ(byTitle(m_db.Get(), L"Same"), 1u);
    EXPECT_EQ(byTitle(m_db.Get(), L"Renamed"), 1u);
    EXPECT_EQ(byTitle(m_db.Get(), L"Other"), 0u);
    EXPECT_EQ(byTitle(m_db.Get(), L"Abandoned"), 0u);

    // As a base written before the index: its entries and its mark gone.
    m_db->Close();
    {
        std::wstring error;
        // The store is opened directly, beneath the COM objects, which is why the database was
        // closed first. The block ends its use before the base is opened again.
        auto store = kb::Store::Open(Folder(), L"", error);
        ASSERT_TRUE(store);
        ASSERT_TRUE(store->Update([](kb::View& view, kb::Store::Batch& batch) {
            // The comma drops the result of Erase and hands true to the scan for every key.
            view.Scan("ttl/", [&](const std::string& k, const std::string&) { return batch.Erase(k), true; });
            // The mark has to go along with the entries: it is how the next open can tell that the
            // index must be built.
            batch.Erase("idx/title");
            return true;
        }, error));
    }
    m_db = OpenAnother();
    ASSERT_TRUE(m_db);
    // The same counts as before closing, so the index was rebuilt from the documents themselves.
    EXPECT_EQ(byTitle(m_db.Get(), L"Same"), 1u);
    EXPECT_EQ(byTitle(m_db.Get(), L"Renamed"), 1u);
}

TEST_F(MorvekCoreQueries, DailyTodoDocumentFollowsItsDateParameter) {
    ComPtr<IDispatch> found;
    // The time of day is passed on purpose: only the date may matter, as the stored parameter has
    // none.
    EXPECT_EQ(m_db->GetDailyTodoDocument(Date(2026, 3, 5, 15, 30), &found), S_FALSE);
    auto daily = NewDoc(L"/My Notes/2026-03/", L"Thursday, March 5, 2026 Todo List");
    daily->put_Type(B(L"todolist"));
    // This parameter decides the day. The title names a date too, but it stays the same when the
    // parameter moves the list to the 6th below.
    daily->SetParam(B(L"todolist_date"), B(L"2026-03-05"));
    ASSERT_EQ(m_db->GetDailyTodoDocument(Date(2026, 3, 5, 15, 30), &found), S_OK);
    EXPECT_EQ(DocText(As<IQovDocument>(found).Get(), &IQovDocument::get_Type), L"todolist");
    EXPECT_EQ(m_db->GetDailyTodoDocument(Date(2026, 3, 6), &found), S_FALSE);
    daily->SetParam(B(L"todolist_date"), B(L"2026-03-06"));
    // Moving to a new date must also take the document away from the old one, not just add it to
    // the new.
    EXPECT_EQ(m_db->GetDailyTodoDocument(Date(2026, 3, 5), &found), S_FALSE);
    EXPECT_EQ(m_db->GetDailyTodoDocument(Date(2026, 3, 6), &found), S_OK);
    daily->Delete();
    EXPECT_EQ(m_db->GetDailyTodoDocument(Date(2026, 3, 6), &found), S_FALSE);
}

TEST_F(MorvekCoreQueries, OfTheDailyTodoDocumentsOfADateTheLowestGuidIsTakenWhateverTheOrderTheyCameIn) {
    // Two bases that each made the day's list hold both once synchronised, each getting the other's
    // last: both must reach the same one.
    const std::wstring low = L"{0000000A-0000-0000-0000-000000000000}", high = L"{0000000b-0000-0000-0000-000000000000}";
    const DATE day = Date(2026, 3, 5, 9, 0);
    auto guidOf = [&](IQovDatabase* db) {
        ComPtr<IDispatch> found;
        // Any result other than S_OK, errors included, becomes the same marker, so a failure
        // cannot pass for a GUID.
        if (db->GetDailyTodoDocument(day, &found) != S_OK) return std::wstring(L"<none>");
        return DocText(As<IQovDocument>(found).Get(), &IQovDocument::get_GUID);
    };
    for (const bool lowFirst : {true, false}) {
        SCOPED_TRACE(lowFirst ? "the lower GUID dated first" : "the higher GUID dated first");
        std::vector<ComPtr<IQovDocument>> made;
        // The same two GUIDs come in both orders. If the document dated first or last were taken,
        // one of the two rounds would fail.
        for (const std::wstring& guid : lowFirst ? std::vector<std::wstring>{low, high} : std::vector<std::wstring>{high, low}) {
            ComPtr<IDispatch> d;
            ASSERT_EQ(m_db->CreateDocumentWithGUID(B(guid), B(L"/My Notes/2026-03/"), B(L"Day"), &d), S_OK);
            made.push_back(As<IQovDocument>(d));
            // Set right after each creation, so the order of dating is the order of the list.
            ASSERT_EQ(made.back()->SetParam(B(L"todolist_date"), B(L"2026-03-05")), S_OK);
        }
        // Letter case is ignored because the GUID may be returned in another case than it was
        // given.
        EXPECT_TRUE(wstr::EqualNoCase(guidOf(m_db.Get()), low));
        // Without it, the other one; without either, none.
        ComPtr<IDispatch> d;
        ASSERT_EQ(m_db->GetDocumentByGUID(B(low), &d), S_OK);
        ASSERT_EQ(As<IQovDocument>(d)->Delete(), S_OK);
        EXPECT_TRUE(wstr::EqualNoCase(guidOf(m_db.Get()), high));
        ASSERT_EQ(m_db->GetDocumentByGUID(B(high), &d), S_OK);
        // The second document is moved to another day rather than deleted, so both ways of leaving
        // a date are covered.
        ASSERT_EQ(As<IQovDocument>(d)->SetParam(B(L"todolist_date"), B(L"2026-03-06")), S_OK);
        EXPECT_EQ(guidOf(m_db.Get()), L"<none>");
        // Deleted after all, so that the next round can create documents with the same GUIDs.
        ASSERT_EQ(As<IQovDocument>(d)->Delete(), S_OK);
    }

    // A daily list stored before every one of a date was indexed is still found.
    auto older = NewDoc(L"/My Notes/2026-03/", L"Older");
    ASSERT_EQ(older->SetParam(B(L"todolist_date"), B(L"2026-03-05")), S_OK);
    const std::wstring olderGuid = DocText(older.Get(), &IQovDocument::get_GUID);
    m_db->Close();
    {
        std::wstring error;
        auto store = kb::Store::Open(Folder(), L"", error);
        ASSERT_TRUE(store);
        ASSERT_TRUE(store->Update([](kb::View& view, kb::Store::Batch& batch) {
            view.Scan("days/", [&](const std::string& k, const std::string&) { return batch.Erase(k), true; });
            return true;
        }, error));
    }
    m_db = OpenAnother();
    ASSERT_TRUE(m_db);
    EXPECT_EQ(guidOf(m_db.Get()), olderGuid);
}

}  // namespace
