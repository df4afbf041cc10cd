// Texts come back unit for unit: surrogates without partners, NULs inside the length and characters
// outside the BMP, in titles, task texts, links, meta names and values, written by another process.
#include "tests/product/MorvekCore/objects/kb_test.h"
#include "tests/support/test_child.h"
#include "tests/support/test_process.h"
#include "winlayer/strings.h"

using namespace kbt;

namespace {

using MorvekCoreTexts = KbFixture;

const std::wstring kTexts[] = {
    std::wstring(L"a\xD800" L"b"),             // a high surrogate alone
    std::wstring(L"a\xD801" L"b"),             // differs from the one above only there
    std::wstring(L"\xDC00" L"lead"),           // a low surrogate alone, first
    std::wstring(L"pair reversed \xDC00\xD800"),
    std::wstring(L"ends high \xDBFF"),
    std::wstring(L"nul\0inside", 10),
    std::wstring(L"\0", 1),
    std::wstring(L"outside the BMP \xD83D\xDE00 \xD800\xDC00 \xDBFF\xDFFF"),
    std::wstring(L"\x01 one \xFFFD replacement \xFFFF"),
};

std::wstring Location(size_t i) { return L"/Texts/" + std::to_wstring(i) + L"/"; }

}  // namespace

// args: folder. Writes every text of the table: a document per text, titled with it, holding one task
// with it as text and links; and a meta value named and valued with it.
QOV_TEST_CHILD(kb_text_writer) {
    if (argc < 1) return 2;
    CQovComInit com;
    auto db = OpenDatabase(wstr::FromAnsi(argv[0]));
    if (!db) return 3;
    for (size_t i = 0; i < std::size(kTexts); ++i) {
        ComPtr<IDispatch> d;
        if (FAILED(db->CreateDocument(B(Location(i)), B(kTexts[i]), &d))) return 4;
        auto items = Create<IQovTodoItemCollection>(CLSID_QovTodoItemCollection);
        auto item = Create<IQovTodoItem>(CLSID_QovTodoItem);
        item->put_Text(B(kTexts[i]));
        item->put_Links(B(kTexts[i]));
        items->Add(item.Get());
        if (FAILED(As<IQovDocument>(d)->put_TodoItems(items.Get()))) return 5;
        if (FAILED(db->SetMeta(B(L"Texts"), B(kTexts[i]), B(kTexts[i])))) return 6;
    }
    db->Close();
    return 0;
}

TEST_F(MorvekCoreTexts, EveryUnitSurvivesTheStoredForm) {
    m_db->Close();
    ASSERT_EQ(qtest::RunProcess(qtest::ChildCommand("kb_text_writer", qtest::QuotedFolder(Folder()))), 0);
    auto db = OpenAnother();
    ASSERT_TRUE(db);
    for (size_t i = 0; i < std::size(kTexts); ++i) {
        const std::wstring& text = kTexts[i];
        SCOPED_TRACE(::testing::Message() << "text " << i);
        EXPECT_EQ(Meta(db.Get(), L"Texts", text), text);  // each name its own: none collide

        ComPtr<IDispatch> docs, d;
        const std::wstring condition = L"DOCUMENT_TITLE='" + text + L"' and DOCUMENT_LOCATION='" + Location(i) + L"'";
        ASSERT_EQ(db->GetDocumentsByWhere(B(condition), &docs), S_OK);
        auto found = As<IQovDocumentCollection>(docs);
        LONG n = 0;
        found->Count(&n);
        ASSERT_EQ(n, 1);
        found->Item(0, &d);
        auto doc = As<IQovDocument>(d);
        EXPECT_EQ(DocText(doc.Get(), &IQovDocument::get_Title), text);

        ComPtr<IDispatch> tasks, t;
        ASSERT_EQ(doc->get_TodoItems(&tasks), S_OK);
        As<IQovTodoItemCollection>(tasks)->Item(0, &t);
        auto task = As<IQovTodoItem>(t);
        ASSERT_TRUE(task);
        CQovBstr taskText, links;
        task->get_Text(taskText.Address());
        task->get_Links(links.Address());
        EXPECT_EQ(taskText.Text(), text);
        EXPECT_EQ(links.Text(), text);

        // The title alone, as a condition of its own, through the title index and through a scan.
        for (const std::wstring& where : {L"DOCUMENT_TITLE='" + text + L"'",
                                          L"DOCUMENT_TITLE='" + text + L"' and DOCUMENT_TITLE<>'x'"}) {
            ComPtr<IDispatch> byTitle;
            ASSERT_EQ(db->GetDocumentsByWhere(B(where), &byTitle), S_OK);
            EXPECT_EQ(Texts(byTitle.Get(), &IQovDocument::get_Title), std::vector<std::wstring>{text});
        }
    }
    db->Close();
}
