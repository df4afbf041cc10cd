// Reads of a value whose bytes in the journal went bad under an open engine: each answers that the
// value cannot be read, never a padded, empty or absent one, and no file is made from it.
#include "tests/product/MorvekCore/objects/kb_test.h"

#include "tests/support/kb_damage.h"
#include "winlayer/strings.h"

#include <functional>

using namespace kbt;

namespace {

using MorvekCoreUnreadableValue = KbFixture;

const HRESULT kUnreadable = HRESULT_FROM_WIN32(ERROR_FILE_CORRUPT);

using qtest::Big;

}  // namespace

TEST_F(MorvekCoreUnreadableValue, EveryReadOfItAnswersThatItCannotBeRead) {
    const std::wstring journal = Folder() + L"store-1.kbj";
    ComPtr<IDispatch> d;
    ASSERT_EQ(m_db->GetFolderByLocation(B(L"/My Tasks/Inbox/"), VARIANT_TRUE, &d), S_OK);
    auto folder = As<IQovFolder>(d);
    auto doc = NewDoc(L"/My Tasks/Inbox/", L"Damaged notes");
    ASSERT_TRUE(folder && doc);
    ASSERT_EQ(m_db->SetMeta(B(L"QovTodo"), B(L"Big"), B(Big(L"META:"))), S_OK);
    ASSERT_EQ(folder->SetSetting(B(L"Sort"), B(L"Big"), B(Big(L"FSET:"))), S_OK);
    ASSERT_EQ(doc->SetParam(B(L"big"), B(Big(L"PARAM:"))), S_OK);
    ASSERT_EQ(doc->SetBody(B(L"<p>" + Big(L"BODY:") + L"</p>"), 0), S_OK);
    // Damage in the journal's last commit reads as a commit cut short: none of these is the last.
    ASSERT_EQ(m_db->SetMeta(B(L"QovTodo"), B(L"After"), B(L"1")), S_OK);
    const std::wstring file = Folder() + L"Documents\\" + DocText(doc.Get(), &IQovDocument::get_GUID) + L".htm";

    using Read = std::function<HRESULT(BSTR*)>;
    const struct {
        const char* name;
        const wchar_t* mark;  // of the value it reads
        const wchar_t* named;  // what the error names
        Read read;
    } reads[] = {
        {"GetMeta", L"META:", L"QovTodo/Big", [&](BSTR* v) { return m_db->GetMeta(B(L"QovTodo"), B(L"Big"), v); }},
        {"GetSetting", L"FSET:", L"Sort/Big", [&](BSTR* v) { return folder->GetSetting(B(L"Sort"), B(L"Big"), v); }},
        {"GetParam", L"PARAM:", L"\"Damaged notes\"", [&](BSTR* v) { return doc->GetParam(B(L"big"), v); }},
        {"GetBody", L"BODY:", L"\"Damaged notes\"", [&](BSTR* v) { return doc->GetBody(v); }},
        {"GetText", L"BODY:", L"\"Damaged notes\"", [&](BSTR* v) { return doc->GetText(0, v); }},
        {"get_FileName", L"BODY:", L"\"Damaged notes\"", [&](BSTR* v) { return doc->get_FileName(v); }},
    };
    for (const auto& r : reads) {
        if (std::string(r.name) == "get_FileName") continue;  // it would make the file now
        CQovBstr v;
        EXPECT_EQ(r.read(v.Address()), S_OK) << r.name;
        EXPECT_NE(v.Text().find(r.mark), std::wstring::npos) << r.name;
    }
    for (const wchar_t* mark : {L"META:", L"FSET:", L"PARAM:", L"BODY:"})
        ASSERT_NO_FATAL_FAILURE(qtest::DamageJournalValue(journal, mark, qtest::Damage::kFlip));

    for (const auto& r : reads) {
        SCOPED_TRACE(r.name);
        CQovBstr v;
        EXPECT_EQ(r.read(v.Address()), kUnreadable);
        EXPECT_EQ(v.Get(), nullptr) << wstr::ToUtf8(v.Text().substr(0, 40));
        EXPECT_NE(LastErrorText().find(r.named), std::wstring::npos);
    }
    EXPECT_EQ(::GetFileAttributesW(file.c_str()), INVALID_FILE_ATTRIBUTES) << "a file was made from the damaged body";
    // Other values of the same document still read.
    EXPECT_EQ(DocText(doc.Get(), &IQovDocument::get_Title), L"Damaged notes");
}

// The journal cut back into the body (another client rewriting it in place): no padded text.
TEST_F(MorvekCoreUnreadableValue, ABodyCutShortIsAFailureNotAPaddedText) {
    auto doc = NewDoc(L"/My Tasks/Inbox/", L"Cut");
    ASSERT_TRUE(doc);
    ASSERT_EQ(doc->SetBody(B(Big(L"CUT:")), 0), S_OK);
    ASSERT_NO_FATAL_FAILURE(qtest::DamageJournalValue(Folder() + L"store-1.kbj", L"CUT:", qtest::Damage::kCut));
    for (auto read : {&IQovDocument::GetBody, &IQovDocument::get_FileName}) {
        CQovBstr v;
        EXPECT_EQ((doc.Get()->*read)(v.Address()), kUnreadable);
        EXPECT_EQ(v.Get(), nullptr);
    }
    CQovBstr text;
    EXPECT_EQ(doc->GetText(0, text.Address()), kUnreadable);
    EXPECT_EQ(text.Get(), nullptr);
}

// The journal's own rewrite, once it has grown, goes on past the damaged body: every other document
// reads after it, and the damaged one still answers that it cannot be read, by its title.
TEST_F(MorvekCoreUnreadableValue, TheRewriteKeepsADamagedBodyAsAFailureAndEverythingElse) {
    auto damaged = NewDoc(L"/My Tasks/Inbox/", L"Damaged notes");
    auto busy = NewDoc(L"/My Tasks/Inbox/", L"Busy");
    ASSERT_TRUE(damaged && busy);
    ASSERT_EQ(damaged->SetBody(B(Big(L"KEPT:")), 0), S_OK);
    ASSERT_EQ(busy->SetBody(B(Big(L"OTHER:")), 0), S_OK);
    ASSERT_NO_FATAL_FAILURE(qtest::DamageJournalValue(Folder() + L"store-1.kbj", L"KEPT:", qtest::Damage::kFlip));
    const std::wstring large(1 << 20, L'b'), first = Folder() + L"store-1.kbj";
    int written = 0;
    for (; written < 16 && ::GetFileAttributesW(first.c_str()) != INVALID_FILE_ATTRIBUTES; ++written)
        ASSERT_EQ(m_db->SetMeta(B(L"QovTodo"), B(L"Large"), B(large + std::to_wstring(written))), S_OK);
    EXPECT_EQ(::GetFileAttributesW(first.c_str()), INVALID_FILE_ATTRIBUTES)
        << "the journal was never rewritten";

    CQovBstr body;
    EXPECT_EQ(damaged->GetBody(body.Address()), kUnreadable);
    EXPECT_EQ(body.Get(), nullptr);
    EXPECT_NE(LastErrorText().find(L"\"Damaged notes\""), std::wstring::npos);
    EXPECT_EQ(DocText(busy.Get(), &IQovDocument::GetBody), Big(L"OTHER:"));
    EXPECT_EQ(Meta(m_db.Get(), L"QovTodo", L"Large"), large + std::to_wstring(written - 1));
}
