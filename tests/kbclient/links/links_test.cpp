// Link texts to documents and attachments: written, read as tables of cases, and looked up in a real
// knowledge base.
#include <gtest/gtest.h>

#include "kbclient/MorvekAttachments.h"
#include "kbclient/MorvekDocuments.h"
#include "kbclient/MorvekLinks.h"
#include "tests/support/kb_fixture.h"

namespace {

// Well formed, but belonging to no document, so a lookup with it can miss only because nothing is
// found.
const wchar_t kGuid[] = L"{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}";

TEST(LinkTexts, Reading) {
    // One row states what every reader must answer for one link. The two open flags also choose
    // the expected GUID of the typed readers below.
    struct Case {
        const wchar_t* link;
        BOOL kbLink;          // MorvekIsQovLink
        const wchar_t* command;
        BOOL openDocument;
        BOOL openAttachment;
        const wchar_t* guid;  // MorvekGetLinkGUID
    };
    // In the morvek rows the type parameter gives the command: "Document" is read as open_document
    // whatever its case, while "folder" gives unknown_command and its GUID is read all the same.
    const Case cases[] = {
        {L"qov:open_document?guid={A}", TRUE, L"open_document", TRUE, FALSE, L"{A}"},
        {L"QOV:OPEN_DOCUMENT?GUID={A}", TRUE, L"OPEN_DOCUMENT", TRUE, FALSE, L"{A}"},  // the case as written
        {L"qov:open_attachment?guid= {B} ", TRUE, L"open_attachment", FALSE, TRUE, L"{B}"},
        {L"qov:open_document?guid={A}#part", TRUE, L"open_document", TRUE, FALSE, L"{A}"},
        {L"qov:open_document?x=1?guid={A}", TRUE, L"open_document", TRUE, FALSE, L""},  // split after the first "?"
        {L"qov:open_document?x=1&guid={A}&guid={C}", TRUE, L"open_document", TRUE, FALSE, L"{A}"},
        {L"qov:open_document", TRUE, L"open_document", TRUE, FALSE, L""},
        {L"qov:x", TRUE, L"", FALSE, FALSE, L""},  // the prefix and one more character
        {L"qov:xy", TRUE, L"xy", FALSE, FALSE, L""},
        {L"qov:", TRUE, L"", FALSE, FALSE, L""},
        {L"morvek://kb/x?type=Document&guid={D}", TRUE, L"open_document", TRUE, FALSE, L"{D}"},
        {L"MORVEK://kb?type=attachment&GUID={E}", TRUE, L"open_attachment", FALSE, TRUE, L"{E}"},
        {L"morvek://kb?type=folder&guid={F}", TRUE, L"unknown_command", FALSE, FALSE, L"{F}"},
        {L"morvek://kb/no-question", TRUE, L"unknown_command", FALSE, FALSE, L""},
        {L"http://example.com/?guid={G}", FALSE, L"", FALSE, FALSE, L""},
        {L"", FALSE, L"", FALSE, FALSE, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        EXPECT_EQ(MorvekIsQovLink(c.link), c.kbLink);
        EXPECT_EQ(MorvekGetLinkCommand(c.link), c.command);
        EXPECT_EQ(MorvekIsOpenDocumentLink(c.link), c.openDocument);
        EXPECT_EQ(MorvekIsOpenAttachmentLink(c.link), c.openAttachment);
        EXPECT_EQ(MorvekGetLinkGUID(c.link), c.guid);
        // The typed readers give a GUID only if the command fits. For the {F} row
        // MorvekGetLinkGUID answers {F}, yet both of these answer empty text.
        EXPECT_EQ(MorvekGetDocumentGUIDFromLink(c.link), c.openDocument ? c.guid : L"");
        EXPECT_EQ(MorvekGetAttachmentGUIDFromLink(c.link), c.openAttachment ? c.guid : L"");
    }
    // Narrower than MorvekIsQovLink, which accepts both prefixes; this one refuses "qov:".
    EXPECT_TRUE(MorvekIsMorvekLink(L"Morvek://x"));
    EXPECT_FALSE(MorvekIsMorvekLink(L"qov:open_document"));
}

TEST(LinkTexts, ParametersKeepWhatFollowsAHash) {
    // The GUID reader cuts at "#"; the parameter reader does not.
    const std::wstring link = L"qov:open_document?guid={A}#part&x=1";
    // The value runs on to the next "&", so "#part" stays in it and x=1 after the hash still
    // counts as a parameter.
    EXPECT_EQ(MorvekGetLinkParam(link, L"guid"), L"{A}#part");
    EXPECT_EQ(MorvekGetLinkGUID(link), L"{A}");
    // Parameter names match in any case: "X" finds x=1.
    EXPECT_EQ(MorvekGetLinkParam(link, L"X"), L"1");
    EXPECT_EQ(MorvekGetLinkParam(link, L"missing"), L"");
    EXPECT_EQ(MorvekGetLinkParam(L"qov:open_document", L"guid"), L"");
    // The parameter is there, but the link has neither prefix, so nothing is read from it.
    EXPECT_EQ(MorvekGetLinkParam(L"file:///x?guid={A}", L"guid"), L"");
}

using Links = kbdbt::KbFixture;

TEST_F(Links, WrittenForDocumentsAndAttachmentsAndFoundAgain) {
    ComPtr<IQovDocument> doc = NewDoc(L"/Notes/", L"linked");
    const std::wstring file = m_dir / L"a.txt";
    qtest::WriteBytes(file, "a");
    ComPtr<IDispatch> d;
    ComPtr<IQovDocumentAttachment> attachment;
    // AddAttachment hands back a plain IDispatch, so the attachment interface has to be queried
    // for. The assertion ends the test before a null attachment could be used.
    ASSERT_TRUE(SUCCEEDED(doc->AddAttachment(CQovBstr(file), &d)) && SUCCEEDED(d.As(&attachment)));

    const std::wstring docLink = MorvekGetDocumentLink(doc.Get());
    const std::wstring attLink = MorvekGetAttachmentLink(attachment.Get());
    EXPECT_EQ(docLink, L"qov:open_document?guid=" + MorvekGetDocumentGUID(doc.Get()));
    EXPECT_EQ(attLink, L"qov:open_attachment?guid=" + MorvekGetAttachmentGUID(attachment.Get()));

    EXPECT_EQ(Title(m_db.GetDocumentFromLink(docLink).Get()), L"linked");
    EXPECT_EQ(MorvekGetObjectName(m_db.GetAttachmentFromLink(attLink).Get()), L"a.txt");
    // Started after the two lookups that succeed, so the empty text at the end speaks for the
    // three misses alone.
    qtest::LogTail log;
    // The GUID in each link does exist; the lookup refuses it because the command names the other
    // kind of object.
    EXPECT_FALSE(m_db.GetDocumentFromLink(attLink));
    EXPECT_FALSE(m_db.GetAttachmentFromLink(docLink));
    EXPECT_FALSE(m_db.GetDocumentFromLink(std::wstring(L"qov:open_document?guid=") + kGuid));
    EXPECT_EQ(log.Text(), L"");
}

}  // namespace
