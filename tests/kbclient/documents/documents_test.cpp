/*
 * Follows documents through the free functions of MorvekDocuments: lookup, properties, plain text,
 * folder, export to a temporary HTML file and loading into a stream. Documents are made in the
 * fixture's base and checked against the engine or the file on disk. Several tests end by closing
 * the engine or blocking the file, to see that the same calls then fail with an empty result.
 */
#include <gtest/gtest.h>

#include "foundation/QovDataStore.h"
#include "foundation/QovFileStream.h"
#include "kbclient/MorvekDocuments.h"
#include "kbclient/MorvekFolders.h"
#include "tests/support/kb_fixture.h"
#include "winlayer/strings.h"

namespace {

using Documents = kbdbt::KbFixture;

TEST_F(Documents, LookupByGuidAndProperties) {
    ComPtr<IQovDocument> doc = NewDoc(L"/Notes/", L"First");
    ASSERT_TRUE(doc);
    doc->put_Type(CQovBstr(L"event"));
    const std::wstring guid = MorvekGetDocumentGUID(doc.Get());
    ASSERT_EQ(guid.size(), 38u);

    // The GUID is looked up in lower case but must come back in its stored form, so the search
    // ignores case and does not echo its argument.
    ComPtr<IQovDocument> found = m_db.GetDocumentByGUID(wstr::Lower(guid));
    ASSERT_TRUE(found);
    EXPECT_EQ(MorvekGetDocumentGUID(found.Get()), guid);
    EXPECT_EQ(MorvekGetDocumentTitle(found.Get()), L"First");
    EXPECT_EQ(MorvekGetDocumentLocation(found.Get()), L"/Notes/");
    EXPECT_EQ(MorvekGetDocumentType(found.Get()), L"event");
    EXPECT_TRUE(qtest::FileExists(MorvekGetDocumentFileName(found.Get())));
    EXPECT_FALSE(MorvekGetDocumentFileType(found.Get()).empty());

    qtest::LogTail log;
    EXPECT_FALSE(m_db.GetDocumentByGUID(L"{00000000-0000-0000-0000-000000000000}"));
    EXPECT_FALSE(m_db.GetDocumentByGUID(L""));
    EXPECT_EQ(log.Text(), L"");
}

TEST_F(Documents, TextFolderAndCreation) {
    ComPtr<IQovDocument> doc = NewDoc(L"/Notes/Sub/", L"Body");
    doc->SetBody(CQovBstr(L"<p>Hello &amp; bye</p>"), 0);
    // The text is the body without tags and with entities decoded, so &amp; becomes a single &.
    // Trim keeps the check independent of white space around the text.
    EXPECT_EQ(wstr::Trim(MorvekGetDocumentText(doc.Get(), 0)), L"Hello & bye");
    std::wstring text;
    EXPECT_TRUE(MorvekGetDocumentText(doc.Get(), 0, text));

    ComPtr<IQovFolder> folder = MorvekGetDocumentFolder(doc.Get());
    ASSERT_TRUE(folder);
    EXPECT_EQ(MorvekGetFolderLocation(folder.Get()), L"/Notes/Sub/");

    ComPtr<IQovDocument> made = MorvekCreateDocument(folder.Get(), L"Made here", L"");
    ASSERT_TRUE(made);
    EXPECT_EQ(MorvekGetDocumentLocation(made.Get()), L"/Notes/Sub/");
    EXPECT_EQ(MorvekGetDocumentTitle(made.Get()), L"Made here");

    // The folder and document pointers are still held after this, but the calls made through them
    // fail. This has to come last because nothing in the test can use the base afterwards.
    m_engine->Close();
    qtest::LogTail log;
    EXPECT_FALSE(MorvekCreateDocument(folder.Get(), L"Too late", L""));
    EXPECT_TRUE(log.Has(L"Failed to create document: Too late"));
    EXPECT_FALSE(MorvekGetDocumentFolder(doc.Get()));
    // The text ends after the colon because the check leaves out whatever the log names there.
    EXPECT_TRUE(log.Has(L"Failed to get the folder of the document: "));
    EXPECT_FALSE(MorvekGetDocumentText(doc.Get(), 0, text));
}

TEST_F(Documents, TempHtmlFileNamedByGuidAndNumber) {
    ComPtr<IQovDocument> doc = NewDoc(L"/Notes/", L"Html");
    doc->SetBody(CQovBstr(L"<p>x</p>"), 0);
    const std::wstring guid = MorvekGetDocumentGUID(doc.Get());
    const std::wstring one = MorvekSaveDocumentToTempHtml(doc.Get(), 1);
    const std::wstring two = MorvekSaveDocumentToTempHtml(doc.Get(), 2);
    // The name is the product's temp path, the GUID with its braces, an underscore, the number and
    // .htm. The number lets one document have several files side by side, and saving again under
    // the same number gives the same path.
    EXPECT_EQ(one, QovGetProductTempPath() + guid + L"_1.htm");
    EXPECT_EQ(two, QovGetProductTempPath() + guid + L"_2.htm");
    EXPECT_TRUE(qtest::FileExists(one));
    EXPECT_TRUE(qtest::FileExists(two));
    EXPECT_EQ(MorvekSaveDocumentToTempHtml(doc.Get(), 1), one);
    ::DeleteFileW(one.c_str());
    ::DeleteFileW(two.c_str());

    m_engine->Close();
    EXPECT_EQ(MorvekSaveDocumentToTempHtml(doc.Get(), 3), L"");
}

TEST_F(Documents, StreamHoldsTheFileFromTheStart) {
    ComPtr<IQovDocument> doc = NewDoc(L"/Notes/", L"Streamed");
    doc->SetBody(CQovBstr(L"<p>stream me</p>"), 0);
    const std::wstring path = MorvekGetDocumentFileName(doc.Get());
    // The expected bytes are read straight from the document's file, so that file must exist
    // before the stream is asked for.
    const std::string bytes = qtest::ReadBytes(path);
    ASSERT_FALSE(bytes.empty());

    ComPtr<IStream> stream = MorvekLoadDocumentToStream(doc.Get());
    ASSERT_TRUE(stream);
    // The buffer is 16 bytes longer than the file, so surplus data in the stream would show. A
    // file of 100 bytes gets a buffer of 116, and after the resize the string must be 100 bytes
    // long again. No seek comes before the read, so the stream has to arrive positioned at its
    // start.
    std::string read(bytes.size() + 16, '\0');
    ULONG got = 0;
    stream->Read(read.data(), static_cast<ULONG>(read.size()), &got);
    read.resize(got);
    EXPECT_EQ(read, bytes);

    // A folder where the file belongs keeps the engine from writing it again.
    ASSERT_TRUE(::DeleteFileW(path.c_str()));
    ASSERT_TRUE(::CreateDirectoryW(path.c_str(), nullptr));
    qtest::LogTail log;
    EXPECT_FALSE(MorvekLoadDocumentToStream(doc.Get()));
    EXPECT_TRUE(log.Has(path + L" does not exists!")) << log.Text();
    ::RemoveDirectoryW(path.c_str());
}

}  // namespace
