// Tags, styles and attachments through the wrapper, against the real engine; objects made by a second
// process are seen by the first.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <functional>
#include <set>

#include "foundation/QovPath.h"
#include "kbclient/MorvekAttachments.h"
#include "kbclient/MorvekCollections.h"
#include "kbclient/MorvekDocuments.h"
#include "kbclient/MorvekStyles.h"
#include "kbclient/MorvekTags.h"
#include "tests/support/kb_fixture.h"
#include "tests/support/test_child.h"
#include "winlayer/comobject.h"
#include "winlayer/strings.h"

namespace {

using qtest::LogTail;

// Each test gets the knowledge base and scratch folder of the shared fixture; the helpers only
// shorten the setup.
class Tags : public kbdbt::KbFixture {
protected:
    // A failed creation is reported but does not end the test, so the pointer returned can be
    // null.
    ComPtr<IQovTag> Tag(const std::wstring& name) {
        ComPtr<IQovTag> tag;
        EXPECT_TRUE(m_db.CreateTag(name, L"text of " + name, tag));
        return tag;
    }
    // The bytes are first written to a file in the scratch folder, because the engine takes
    // attachments by path. The file's name becomes the attachment's name.
    ComPtr<IQovDocumentAttachment> Attach(IQovDocument* doc, const std::wstring& name, const std::string& bytes) {
        const std::wstring source = m_dir / name;
        qtest::WriteBytes(source, bytes);
        ComPtr<IDispatch> d;
        ComPtr<IQovDocumentAttachment> attachment;
        // The engine hands back a plain IDispatch, which has to be asked for the attachment
        // interface. A failure at either step gives null without a test failure, so callers check
        // the result themselves.
        if (SUCCEEDED(doc->AddAttachment(CQovBstr(source), &d)) && d) d.As(&attachment);
        return attachment;
    }
};

TEST_F(Tags, GroupsChildrenNamesTextsAndLookups) {
    ComPtr<IQovTag> work = Tag(L"Work"), home = Tag(L"Home");
    ComPtr<IQovTag> urgent;
    ASSERT_TRUE(MorvekCreateChildTag(work.Get(), L"Urgent", L"soon", urgent));

    // The list starts with an entry to show that the call adds to it and does not clear it. Urgent
    // must not appear: only tags without a parent are groups.
    QovStringArray groups{L"kept"};
    ASSERT_TRUE(m_db.GetTagGroupNames(groups));
    EXPECT_EQ(std::set<std::wstring>(groups.begin(), groups.end()),
              (std::set<std::wstring>{L"kept", L"Work", L"Home"}));  // appended, the old entry kept
    QovStringArray all, texts, children;
    ASSERT_TRUE(m_db.GetAllTagNames(all));
    // Counts children too: Work, Home and Urgent.
    EXPECT_EQ(all.size(), 3u);
    ASSERT_TRUE(m_db.GetAllTagTexts(texts));
    EXPECT_NE(std::find(texts.begin(), texts.end(), L"soon"), texts.end());
    ASSERT_TRUE(MorvekGetChildTagNames(work.Get(), children));
    EXPECT_EQ(children, QovStringArray{L"Urgent"});
    EXPECT_EQ(MorvekGetTagText(nullptr), L"");

    // Tag names are found without regard to case. GUIDs are compared, not pointers, since two
    // lookups need not return the same object.
    EXPECT_EQ(MorvekGetTagGUID(m_db.GetTagByName(L"work", FALSE).Get()), MorvekGetTagGUID(work.Get()));
    // Created after the lookups above so that the log has to be empty for this one miss.
    LogTail log;
    EXPECT_FALSE(m_db.GetTagByName(L"Nowhere", FALSE));
    EXPECT_EQ(log.Text(), L"");  // not found is no failure
    // TRUE asks for a missing tag to be created, with the third argument as its text.
    ComPtr<IQovTag> made = m_db.GetTagByNameEx(L"Made", TRUE, L"second");
    ASSERT_TRUE(made);
    EXPECT_EQ(MorvekGetTagText(made.Get()), L"second");
    EXPECT_EQ(MorvekGetTagName(m_db.GetTagByGUID(MorvekGetTagGUID(urgent.Get())).Get()), L"Urgent");
    EXPECT_FALSE(m_db.GetTagByGUID(L"{00000000-0000-0000-0000-000000000000}"));

    ComPtr<IQovTag> refused;
    EXPECT_FALSE(m_db.CreateTag(L"", L"", refused));  // the engine refuses a nameless tag
    EXPECT_TRUE(log.Has(L"Failed to create tag: "));
}

TEST_F(Tags, DocumentTagsAndTheirText) {
    ComPtr<IQovTag> a = Tag(L"A"), b = Tag(L"B");
    ComPtr<IQovDocument> tagged = NewDoc(L"/Notes/", L"tagged"), plain = NewDoc(L"/Notes/", L"plain");
    ASSERT_TRUE(SUCCEEDED(tagged->AddTag(a.Get())) && SUCCEEDED(tagged->AddTag(b.Get())));

    // The old text shows that a successful call replaces the value. Names are joined with "; " in
    // one string.
    std::wstring text = L"old";
    ASSERT_TRUE(MorvekGetDocumentTagsText(tagged.Get(), text));
    EXPECT_EQ(text, L"A; B");
    // A document without tags is a success with an empty text, unlike the deleted document below,
    // where the call fails and the text is left alone.
    ASSERT_TRUE(MorvekGetDocumentTagsText(plain.Get(), text));
    EXPECT_EQ(text, L"");
    QovStringArray guids;
    ASSERT_TRUE(MorvekGetDocumentTagGUIDs(tagged.Get(), guids));
    EXPECT_EQ(guids, (QovStringArray{MorvekGetTagGUID(a.Get()), MorvekGetTagGUID(b.Get())}));

    std::vector<ComPtr<IQovDocument>> docs;
    ASSERT_TRUE(MorvekGetTagDocuments(a.Get(), docs));
    ASSERT_EQ(docs.size(), 1u);
    EXPECT_EQ(Title(docs[0].Get()), L"tagged");
    // The same function name also has a form that fills a collection; the vector form above suits
    // loops.
    ComPtr<IQovDocumentCollection> collection;
    EXPECT_TRUE(MorvekGetTagDocuments(b.Get(), collection));
    EXPECT_TRUE(collection);

    // A document that is gone: the tags cannot be read and the text stays as it was.
    ASSERT_TRUE(SUCCEEDED(plain->Delete()));
    text = L"kept";
    LogTail log;
    EXPECT_FALSE(MorvekGetDocumentTagsText(plain.Get(), text));
    EXPECT_EQ(text, L"kept");
    EXPECT_TRUE(log.Has(L"Failed to get document tags"));
}

TEST_F(Tags, DocumentsByTagsInAFolderAndByTagGroup) {
    // Neither document gets this tag itself, only its child, so the group search below finds them
    // only if it follows the children.
    ComPtr<IQovTag> group = Tag(L"Group");
    ComPtr<IQovTag> child;
    ASSERT_TRUE(MorvekCreateChildTag(group.Get(), L"Child", L"", child));
    // "inside" lies in a subfolder of /Work/. A count of 1 for /Work/ therefore shows two things:
    // subfolders are included, and /Other/ is not.
    ComPtr<IQovDocument> inside = NewDoc(L"/Work/Sub/", L"inside"), outside = NewDoc(L"/Other/", L"outside");
    inside->AddTag(child.Get());
    outside->AddTag(child.Get());
    ComPtr<IQovFolder> work = m_db.GetFolderByLocation(L"/Work/", FALSE);
    ASSERT_TRUE(work);

    ComPtr<IQovDocumentCollection> found;
    ASSERT_TRUE(m_db.GetDocumentsByTagsInFolder(work.Get(), {child}, found));
    LONG count = 0;
    found->Count(&count);
    EXPECT_EQ(count, 1);
    // An empty list of tags still goes to the engine, as an empty collection.
    ASSERT_TRUE(m_db.GetDocumentsByTagsInFolder(work.Get(), {}, found));
    EXPECT_TRUE(found);

    // The group search returns an IDispatch, which MorvekCollectionToVector turns into typed
    // documents.
    ComPtr<IDispatch> byGroup;
    ASSERT_TRUE(m_db.GetDocumentsByTagGroup(group.Get(), byGroup));
    std::vector<ComPtr<IQovDocument>> docs;
    ASSERT_TRUE(MorvekCollectionToVector(byGroup.Get(), docs));
    EXPECT_EQ(docs.size(), 2u);

    LogTail log;
    // A null argument gives FALSE and a log line with the name of the method, so a caller's
    // mistake can be traced.
    EXPECT_FALSE(m_db.GetDocumentsByTagGroup(nullptr, byGroup));
    EXPECT_FALSE(m_db.GetDocumentsByTags(nullptr, byGroup));
    EXPECT_TRUE(log.Has(L"NULL Pointer: CMorvekDatabase::GetDocumentsByTagGroup"));
    EXPECT_TRUE(log.Has(L"NULL Pointer: CMorvekDatabase::GetDocumentsByTags"));
}

TEST_F(Tags, StylesByExactNameAndTheirDocuments) {
    ComPtr<IQovStyle> style;
    // The last values are the bold flag and the flag index, read back in the next two lines.
    ASSERT_TRUE(m_db.CreateStyle(L"Important", L"about", RGB(1, 2, 3), RGB(4, 5, 6), TRUE, 2, style));
    EXPECT_EQ(MorvekGetStyleFlagIndex(style.Get()), 2);
    EXPECT_TRUE(MorvekGetStyleBold(style.Get()));
    EXPECT_EQ(MorvekGetObjectName(m_db.GetStyleByName(L"Important").Get()), L"Important");
    // Unlike tags, where "work" finds "Work".
    EXPECT_FALSE(m_db.GetStyleByName(L"important"));  // names compare with case
    EXPECT_EQ(MorvekGetStyleGUID(m_db.GetStyleByGUID(MorvekGetStyleGUID(style.Get())).Get()),
              MorvekGetStyleGUID(style.Get()));
    QovStringArray names;
    ASSERT_TRUE(m_db.GetAllStyleNames(names));
    EXPECT_EQ(names, QovStringArray{L"Important"});

    ComPtr<IQovDocument> doc = NewDoc(L"/Work/", L"styled");
    ASSERT_TRUE(SUCCEEDED(doc->put_Style(style.Get())));
    std::vector<ComPtr<IQovDocument>> docs;
    ASSERT_TRUE(MorvekGetStyleDocuments(style.Get(), docs));
    ASSERT_EQ(docs.size(), 1u);
    ComPtr<IQovDocumentCollection> inFolder;
    // The folder is a temporary whose reference is held until the end of the full expression, so
    // the raw pointer from Get stays valid during the call. It must not be kept beyond it.
    ASSERT_TRUE(m_db.GetDocumentsByStyleInFolder(m_db.GetFolderByLocation(L"/Work/", FALSE).Get(), style.Get(), inFolder));
    LogTail log;
    EXPECT_FALSE(m_db.GetDocumentsByStyleInFolder(nullptr, nullptr, inFolder));
    EXPECT_TRUE(log.Has(L"NULL Pointer: CMorvekDatabase::GetDocumentsByStyleInFolder"));
}

TEST_F(Tags, AttachmentsTheirFilesOwnersAndStreams) {
    ComPtr<IQovDocument> doc = NewDoc(L"/Work/", L"owner");
    ComPtr<IQovDocumentAttachment> first = Attach(doc.Get(), L"report.docx", "report");
    ComPtr<IQovDocumentAttachment> second = Attach(doc.Get(), L"notes.txt", "notes");
    ASSERT_TRUE(first && second);

    const std::wstring folder = MorvekGetAttachmentsFolder(m_db.GetDatabasePath());
    const std::wstring file = MorvekGetAttachmentFileName(first.Get());
    // rfind with position 0 can only match at the very start, so this is a prefix test: the file
    // lies below the attachments folder.
    EXPECT_EQ(file.rfind(folder, 0), 0u) << file;
    EXPECT_EQ(qtest::ReadBytes(file), "report");
    QovStringArray files, allFiles;
    ASSERT_TRUE(MorvekGetDocumentAttachmentFileNames(doc.Get(), files));
    EXPECT_EQ(files.size(), 2u);
    ASSERT_TRUE(m_db.GetAllAttachmentFileNames(allFiles));
    EXPECT_EQ(allFiles.size(), 2u);
    // As with the lists, the entry already in the set has to survive.
    std::set<std::wstring> names{L"kept"};
    ASSERT_TRUE(MorvekGetDocumentAttachmentNameSet(doc.Get(), names));
    EXPECT_EQ(names, (std::set<std::wstring>{L"kept", L"report.docx", L"notes.txt"}));
    EXPECT_EQ(MorvekGetAttachmentDocumentTitle(second.Get()), L"owner");
    EXPECT_EQ(MorvekGetObjectName(m_db.GetAttachmentByGUID(MorvekGetAttachmentGUID(second.Get())).Get()), L"notes.txt");

    ComPtr<IStream> stream = MorvekLoadAttachmentToStream(second.Get());
    ASSERT_TRUE(stream);
    char buffer[16] = {};
    // The stream returns bytes without a closing zero, so the text is built with the count
    // actually read: 5 of the 16 in the buffer.
    ULONG read = 0;
    stream->Read(buffer, sizeof(buffer), &read);
    EXPECT_EQ(std::string(buffer, read), "notes");
    // Released before the file is deleted, because an open stream could keep DeleteFileW from
    // succeeding.
    stream.Reset();

    ASSERT_TRUE(::DeleteFileW(MorvekGetAttachmentFileName(second.Get()).c_str()));
    LogTail log;
    // The stored name is still returned for a file that has gone; only loading fails, with the
    // full path in the log.
    EXPECT_FALSE(MorvekLoadAttachmentToStream(second.Get()));
    EXPECT_TRUE(log.Has(MorvekGetAttachmentFileName(second.Get()) + L" does not exists!"));
}

// An attachment whose stored file name another copy of the knowledge base wrote: it belongs to a real
// document but names a file of its own choosing.
struct NoLiveCount {
    static void Created() {}
    static void Destroyed() {}
};

// Gives the receiver a newly allocated string, which it has to free, as COM requires of out
// parameters.
HRESULT Out(BSTR* v, const std::wstring& text) {
    *v = ::SysAllocString(text.c_str());
    return S_OK;
}

// Implements the attachment interface without the engine, so the test can choose a file name that
// the engine itself would not have to produce. GUID and name are fixed texts, because only the
// owner and the file name matter to the checks.
class ForeignAttachment : public CQovComDispatch<IQovDocumentAttachment, NoLiveCount> {
public:
    ForeignAttachment(IQovDocument* owner, std::wstring file) : m_owner(owner), m_file(std::move(file)) {}
    STDMETHODIMP get_GUID(BSTR* v) override { return Out(v, L"{foreign}"); }
    STDMETHODIMP get_Name(BSTR* v) override { return Out(v, L"x"); }
    // QueryInterface adds the reference the receiver later releases. The owner is a real document,
    // so code that looks at it works as usual.
    STDMETHODIMP get_Document(IDispatch** v) override { return m_owner->QueryInterface(IID_PPV_ARGS(v)); }
    STDMETHODIMP get_FileName(BSTR* v) override { return Out(v, m_file); }
    STDMETHODIMP Delete() override { return E_NOTIMPL; }

private:
    // Holds a reference, so the document lives at least as long as the attachment that points to
    // it.
    ComPtr<IQovDocument> m_owner;
    std::wstring m_file;
};

TEST_F(Tags, AttachmentFilesNeverLeaveTheAttachmentsFolder) {
    ComPtr<IQovDocument> doc = NewDoc(L"/Work/", L"owner");
    const std::wstring folder = MorvekGetAttachmentsFolder(m_db.GetDatabasePath());
    const std::wstring outside = m_dir / L"secret.txt";
    qtest::WriteBytes(outside, "secret");
    // The path begins with the attachments folder, so a comparison of beginnings alone would
    // accept it; only following the ".." pieces shows that it leads out. The target's kind of name
    // is ordinary, so nothing else would stop it.
    ComPtr<IQovDocumentAttachment> foreign(new ForeignAttachment(doc.Get(), folder + L"..\\..\\secret.txt"));
    LogTail log;
    EXPECT_EQ(MorvekGetAttachmentFileName(foreign.Get()), L"");
    EXPECT_FALSE(MorvekLoadAttachmentToStream(foreign.Get()));
    EXPECT_TRUE(log.Has(L"Refused attachment file outside the attachments folder: " + folder + L"..\\..\\secret.txt"));

    struct Case {
        const wchar_t* stored;
        const wchar_t* resolved;  // below the folder; null: refused
    };
    // Only a relative path made of ordinary pieces is accepted. "sub/a.txt" comes back with a
    // backslash, so callers see one form. Refused are pieces that climb, even where an earlier
    // piece would make up for a part of it, as well as roots, drives, shares, device paths, stream
    // names, empty pieces and a path that ends without a file name.
    const Case cases[] = {
        {L"{g}\\a.txt", L"{g}\\a.txt"},      // relative: taken below the folder
        {L"sub/a.txt", L"sub\\a.txt"},
        {L"..\\a.txt", nullptr},
        {L"{g}\\..\\..\\a.txt", nullptr},
        {L"{g}\\. .\\a.txt", nullptr},       // Windows reads ". ." as ".."
        {L"\\Windows\\win.ini", nullptr},   // rooted
        {L"C:\\Windows\\win.ini", nullptr}, // another drive path
        {L"C:a.txt", nullptr},              // drive-relative
        {L"\\\\server\\share\\a", nullptr},
        {L"\\\\?\\C:\\a", nullptr},
        {L"{g}\\a.txt:stream", nullptr},
        {L"{g}\\\\a.txt", nullptr},          // an empty piece
        {L"{g}\\", nullptr},
        {L"", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // Starts with a text so that the check below can tell an emptied result from an untouched
        // one.
        std::wstring path = L"x";
        const BOOL ok = MorvekResolveAttachmentPath(folder, c.stored, path);
        EXPECT_EQ(ok, c.resolved != nullptr);
        EXPECT_EQ(path, c.resolved ? folder + c.resolved : L"");
        // The same relative text after the folder itself.
        if (*c.stored) {
            // An absolute path is judged by what follows the folder, so it must get the same
            // answer as the relative form. The empty case is left out because it would be the bare
            // folder.
            EXPECT_EQ(MorvekResolveAttachmentPath(folder, folder + c.stored, path), ok);
        }
    }
}

TEST(TagsUnattached, GuardedOperationsLogAndFail) {
    // Never attached to an engine, which is the state all of these calls have to survive.
    CMorvekDatabase db;
    std::vector<ComPtr<IQovTag>> tags;
    std::vector<ComPtr<IQovStyle>> styles;
    std::vector<ComPtr<IQovDocumentAttachment>> attachments;
    QovStringArray texts;
    struct Case {
        const char* what;
        std::function<BOOL()> call;
    };
    const Case cases[] = {
        {"tag groups", [&] { return db.GetTagGroups(tags); }},
        {"all tags", [&] { return db.GetAllTags(tags); }},
        {"tag names", [&] { return db.GetAllTagNames(texts); }},
        {"styles", [&] { return db.GetAllStyles(styles); }},
        {"style names", [&] { return db.GetAllStyleNames(texts); }},
        {"attachments", [&] { return db.GetAllAttachments(attachments); }},
        {"attachment files", [&] { return db.GetAllAttachmentFileNames(texts); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new one for each call: the message is the same every time, and an earlier one must not
        // count for a later call.
        LogTail log;
        EXPECT_FALSE(c.call());
        EXPECT_TRUE(log.Has(L"Database have not been initialilized!"));
    }
    // The lists are shared by the cases and checked once at the end: a call that fails must not
    // leave anything in them.
    EXPECT_TRUE(tags.empty() && styles.empty() && attachments.empty() && texts.empty());
    // Lookups return an object and have no BOOL, so a null pointer is their failure.
    EXPECT_FALSE(db.GetStyleByName(L"x"));
    EXPECT_FALSE(db.GetTagByGUID(L"{x}"));
    EXPECT_FALSE(db.GetAttachmentByGUID(L"{x}"));
}

// argv[0]: a knowledge-base folder; argv[1]: a document's GUID. Adds a tag, a style and an attachment.
QOV_TEST_CHILD(add_tag_style_attachment) {
    // Each way to fail has its own exit code: 2 for arguments, 3 for opening, 4 for the document,
    // tag or style, 5 for the attachment. The parent's check for 0 then shows which step went
    // wrong.
    if (argc < 2) return 2;
    CQovComInit com;
    ComPtr<IQovDatabase> engine = kbdbt::OpenKb(wstr::FromUtf8(argv[0]));
    if (!engine) return 3;
    CMorvekDatabase db;
    db.Attach(engine.Get());
    ComPtr<IQovTag> tag;
    ComPtr<IQovStyle> style;
    ComPtr<IQovDocument> doc = db.GetDocumentByGUID(wstr::FromUtf8(argv[1]));
    // Evaluated from left to right, so nothing is created when the document cannot be found.
    if (!doc || !db.CreateTag(L"FromChild", L"", tag) || !db.CreateStyle(L"ChildStyle", L"", 0, 0, FALSE, 0, style))
        return 4;
    // The source file is deleted as soon as it has been added. The parent can read the content
    // later only because the knowledge base keeps a copy of its own.
    const std::wstring source = QovGetTempPath() + L"child_attachment.txt";
    qtest::WriteBytes(source, "from the child");
    ComPtr<IDispatch> attachment;
    // Kept until the end so that the file is removed and the engine closed even if adding failed.
    HRESULT hr = doc->AddAttachment(CQovBstr(source), &attachment);
    ::DeleteFileW(source.c_str());
    doc->AddTag(tag.Get());
    engine->Close();
    return SUCCEEDED(hr) ? 0 : 5;
}

TEST_F(Tags, ObjectsMadeByAnotherProcessAreSeen) {
    ComPtr<IQovDocument> doc = NewDoc(L"/Work/", L"shared");
    const std::wstring guid = MorvekGetDocumentGUID(doc.Get());
    std::wstring folder = m_db.GetDatabasePath();
    QovPathRemoveBackslash(folder);  // a backslash before the closing quote would escape it
    // RunProcess returns the exit code, so the child has finished before the lookups below. The
    // folder is quoted because it may contain blanks; a GUID has none.
    ASSERT_EQ(qtest::RunProcess(qtest::ChildCommand("add_tag_style_attachment", L"\"" + folder + L"\" " + guid)), 0);
    // The parent had its knowledge base open before the child wrote to it, so these lookups must
    // not answer from an older picture.
    EXPECT_TRUE(m_db.GetTagByName(L"FromChild", FALSE));
    EXPECT_TRUE(m_db.GetStyleByName(L"ChildStyle"));
    std::wstring text;
    ASSERT_TRUE(MorvekGetDocumentTagsText(doc.Get(), text));
    EXPECT_EQ(text, L"FromChild");
    QovStringArray files;
    ASSERT_TRUE(MorvekGetDocumentAttachmentFileNames(doc.Get(), files));
    // Fatal, because the next line reads the first entry.
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(qtest::ReadBytes(files[0]), "from the child");
}

}  // namespace
