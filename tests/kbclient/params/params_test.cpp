/*
 * Checks the typed readers and writers of document parameters, the recent-document mark and the
 * typed meta values of the database. The fixture supplies the engine, the database wrapper and a
 * document, and the tests set or read the raw parameter text through the engine's own interface,
 * so a reader is not judged by its matching writer. Where a test closes the engine to reach the
 * failure answers, that step follows the checks that need a working document. The case without
 * oem.ini depends on the program folder, so it runs as a child process from a scratch folder.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "foundation/QovIdentity.h"
#include "foundation/QovPath.h"
#include "kbclient/MorvekDocumentParams.h"
#include "tests/support/kb_fixture.h"
#include "tests/support/test_child.h"
#include "winlayer/strings.h"

namespace {

// Every test gets its own document, so a parameter left by one test cannot answer for a missing
// one in another.
class Params : public kbdbt::KbFixture {
protected:
    void SetUp() override {
        KbFixture::SetUp();
        m_doc = NewDoc(L"/My Tasks/", L"list");
        ASSERT_TRUE(m_doc);
    }
    // An ASSERT that fails in here leaves only this helper; the test that called it is marked as
    // failed but carries on.
    void Put(const std::wstring& name, const std::wstring& value) {
        ASSERT_TRUE(SUCCEEDED(m_doc->SetParam(CQovBstr(name), CQovBstr(value))));
    }
    // Reads the text as the engine holds it, past the typed readers, so a writer's exact text form
    // can be compared.
    std::wstring Stored(const std::wstring& name) {
        CQovBstr v;
        m_doc->GetParam(CQovBstr(name), v.Address());
        return v.Text();
    }
    ComPtr<IQovDocument> m_doc;
};

// The order of the two times does not matter. Meant for results that fall back to the current
// time, which no test can name exactly.
double SecondsApart(const CQovDateTime& a, const CQovDateTime& b) {
    return std::fabs((a - b).GetTotalSeconds());
}

TEST_F(Params, TypedReadersTakeTheDefaultOnlyForAnEmptyValue) {
    struct IntCase {
        const wchar_t* stored;
        int want;
    } ints[] = {{L"42abc", 42}, {L"abc", 0}, {L"", 7}, {L" -5", -5}, {L"0x10", 0}, {L"12", 12}};
    // The default 7 comes back for the empty value alone. Other text gives its leading number,
    // with blanks before it skipped: "42abc" is 42, "0x10" stops at the x and is 0, and "abc" has
    // no digits and is 0, not 7.
    for (const IntCase& c : ints) {
        Put(L"n", c.stored);
        EXPECT_EQ(MorvekGetDocumentParamInt(m_doc.Get(), L"n", 7), c.want) << c.want;
    }
    EXPECT_EQ(MorvekGetDocumentParamInt(m_doc.Get(), L"missing", 7), 7);

    struct BoolCase {
        const wchar_t* stored;
        BOOL want;
    } bools[] = {{L"1", TRUE}, {L"0", FALSE}, {L"abc", FALSE}, {L"", TRUE}, {L"2", TRUE}, {L"-1", TRUE}};
    // The default is TRUE here, so the FALSE for "abc" shows that text without a number counts as
    // 0 and does not fall back. A number other than 0, such as 2 or -1, is TRUE.
    for (const BoolCase& c : bools) {
        Put(L"b", c.stored);
        EXPECT_EQ(MorvekGetDocumentParamBool(m_doc.Get(), L"b", TRUE), c.want) << c.want;
    }

    // The text is in red, green, blue order, while a COLORREF keeps red in its lowest byte.
    // "CBFEC5" must therefore become 0x00C5FECB and not the number its digits spell.
    Put(L"c", L"CBFEC5");
    EXPECT_EQ(MorvekGetDocumentParamColor(m_doc.Get(), L"c", 0), RGB(0xCB, 0xFE, 0xC5));
    EXPECT_EQ(MorvekGetDocumentParamColor(m_doc.Get(), L"none", RGB(1, 2, 3)), RGB(1, 2, 3));

    const CQovDateTime fallback(2001, 2, 3, 4, 5, 6);
    Put(L"t", L"2026-03-10 09:05:07");
    EXPECT_EQ(MorvekGetDocumentParamTime(m_doc.Get(), L"t", fallback), CQovDateTime(2026, 3, 10, 9, 5, 7));
    // Text that is present but is no time gives the current time, not the caller's fallback; the
    // fallback is kept for a missing value. Five seconds leave room for a slow run.
    Put(L"t", L"yesterday");
    EXPECT_LT(SecondsApart(MorvekGetDocumentParamTime(m_doc.Get(), L"t", fallback), CQovDateTime::Now()), 5.0);
    EXPECT_EQ(MorvekGetDocumentParamTime(m_doc.Get(), L"none", fallback), fallback);
}

TEST_F(Params, TypedWritersStoreTheirTextForms) {
    EXPECT_TRUE(MorvekSetDocumentParamInt(m_doc.Get(), L"n", -12));
    EXPECT_EQ(Stored(L"n"), L"-12");
    // A BOOL may hold any int. The 5 has to be stored as "1", since other code compares with that
    // exact text.
    EXPECT_TRUE(MorvekSetDocumentParamBool(m_doc.Get(), L"b", 5));
    EXPECT_EQ(Stored(L"b"), L"1");
    EXPECT_TRUE(MorvekSetDocumentParamBool(m_doc.Get(), L"b", FALSE));
    EXPECT_EQ(Stored(L"b"), L"0");
    EXPECT_TRUE(MorvekSetDocumentParamColor(m_doc.Get(), L"c", RGB(0xCB, 0xFE, 0xC5)));
    EXPECT_EQ(Stored(L"c"), L"CBFEC5");
    EXPECT_TRUE(MorvekSetDocumentParamTime(m_doc.Get(), L"t", CQovDateTime(2026, 3, 10, 9, 5, 7)));
    EXPECT_EQ(Stored(L"t"), L"2026-03-10 09:05:07");
    // The 1980 time does not survive: read back, the stored text gives the current time. The
    // comparison holds for a stored current time as well as for text that cannot be read as one.
    EXPECT_TRUE(MorvekSetDocumentParamTime(m_doc.Get(), L"t", CQovDateTime(1980, 1, 1, 0, 0, 0)));
    EXPECT_LT(SecondsApart(QovStringToDateTimeOrNow(Stored(L"t")), CQovDateTime::Now()), 5.0);
    EXPECT_TRUE(MorvekSetDocumentParam(m_doc.Get(), L"Todo", L"x=1"));
    EXPECT_EQ(MorvekGetDocumentParam(m_doc.Get(), L"todo"), L"x=1");

    // From here on the document's engine is closed. Writers must report FALSE and the reader must
    // give empty text, even for "n", which was stored above.
    m_engine->Close();
    EXPECT_FALSE(MorvekSetDocumentParamInt(m_doc.Get(), L"n", 1));
    EXPECT_EQ(MorvekGetDocumentParam(m_doc.Get(), L"n"), L"");
}

TEST_F(Params, ListAppendsAndTheFirstEntryOfANameWins) {
    CQovParamList list;
    // The list starts with one entry, so the checks can tell appending from replacing. A missing
    // parameter leaves it at 1, and the two entries split at "/" bring it to 3. A lookup takes the
    // first match, so width stays 5 although 300 was added later.
    list.ParseText(L"width=5");
    EXPECT_FALSE(MorvekGetDocumentParamList(m_doc.Get(), L"Todo", list));
    EXPECT_EQ(list.size(), 1u);
    Put(L"Todo", L"width=300/height=200");
    EXPECT_TRUE(MorvekGetDocumentParamList(m_doc.Get(), L"Todo", list));
    EXPECT_EQ(list.size(), 3u);
    EXPECT_EQ(list.GetInt(L"width", 0), 5);
    EXPECT_EQ(list.GetInt(L"height", 0), 200);
}

TEST_F(Params, ParameterListsAndRecords) {
    Put(L"b", L"2");
    Put(L"a", L"1");
    // The one blank record stands for earlier content: results are appended from index 1 on. The
    // parameters were stored as b, a but are expected as a, b.
    std::vector<MorvekParamRecord> records(1);
    EXPECT_TRUE(MorvekGetDocumentParamPairs(m_doc.Get(), records));
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[1].group, L"");
    EXPECT_EQ(records[1].name, L"a");
    EXPECT_EQ(records[1].value, L"1");
    EXPECT_EQ(records[2].name, L"b");

    m_engine->Close();
    qtest::LogTail log;
    EXPECT_FALSE(MorvekGetDocumentParamPairs(m_doc.Get(), records));
    // The failed call must leave the vector as it was, with neither a cleared nor a partly filled
    // result.
    EXPECT_EQ(records.size(), 3u);
    EXPECT_TRUE(log.Has(L"Failed to get document params!"));
}

TEST_F(Params, RecentDocumentMarkIsExactlyOne) {
    struct Case {
        const wchar_t* stored;
        BOOL recent;
    } cases[] = {{L"1", TRUE}, {L"01", FALSE}, {L" 1", FALSE}, {L"1 ", FALSE}, {L"", FALSE}, {L"2", FALSE}};
    // The mark is compared as text and not read as a number, so "01", " 1" and "2" do not count,
    // though the typed BOOL reader takes "2" as TRUE.
    for (const Case& c : cases) {
        Put(L"RecentDocument", c.stored);
        EXPECT_EQ(MorvekIsRecentDocument(m_doc.Get()), c.recent) << c.recent;
    }
    EXPECT_TRUE(MorvekSetRecentDocument(m_doc.Get(), TRUE));
    EXPECT_EQ(Stored(L"RecentDocument"), L"1");
    // Clearing the mark stores empty text rather than "0".
    EXPECT_TRUE(MorvekSetRecentDocument(m_doc.Get(), FALSE));
    EXPECT_EQ(Stored(L"RecentDocument"), L"");
    EXPECT_FALSE(MorvekIsRecentDocument(nullptr));
    EXPECT_FALSE(MorvekSetRecentDocument(nullptr, TRUE));
    m_engine->Close();
    EXPECT_TRUE(MorvekSetRecentDocument(m_doc.Get(), TRUE));  // whatever the engine answers
}

TEST_F(Params, MetaValuesTypedAndUserInfo) {
    EXPECT_EQ(m_db.GetMetaInt64(L"S", L"big", -3), -3);
    // The value is 2^53 + 1, which a double cannot hold. A conversion through floating point would
    // come back as 9007199254740992.
    EXPECT_TRUE(m_db.SetMetaInt64(L"S", L"big", 9007199254740993LL));
    EXPECT_EQ(m_db.GetMeta(L"S", L"big"), L"9007199254740993");
    EXPECT_EQ(m_db.GetMetaInt64(L"S", L"big", 0), 9007199254740993LL);
    m_db.SetMeta(L"S", L"odd", L"-5x");
    EXPECT_EQ(m_db.GetMetaInt64(L"S", L"odd", 0), -5);

    const struct {
        const wchar_t* key;
        const wchar_t* value;
    } info[] = {{L"user_type", L"vip"}, {L"display_name", L"Ann"}, {L"ncik_name", L"annie"},
                {L"user_level_name", L"Gold"}, {L"user_points", L"120 points"}};
    // The keys have to match the spelling the getters look up, ncik_name included. The points are
    // stored as text with a unit, and the getter takes the leading number, 120.
    for (const auto& i : info) ASSERT_TRUE(m_db.SetMeta(L"SERVER_INFO", i.key, i.value));
    EXPECT_EQ(m_db.GetUserType(), L"vip");
    EXPECT_EQ(m_db.GetUserDisplayName(), L"Ann");
    EXPECT_EQ(m_db.GetUserNickName(), L"annie");
    EXPECT_EQ(m_db.GetUserLevelName(), L"Gold");
    EXPECT_EQ(m_db.GetUserPoints(), 120);
}

TEST_F(Params, ServerChoiceIsStoredWhenOemIniExists) {
    // With oem.ini present the choice is read from the database and written to it; with no value
    // stored yet the answer is FALSE.
    ASSERT_TRUE(QovOemIniExists());
    EXPECT_FALSE(m_db.IsUseQovServer());
    EXPECT_TRUE(m_db.SetUseQovServer(TRUE));
    EXPECT_EQ(m_db.GetMeta(L"Sync", L"UseQovServer"), L"1");
    EXPECT_TRUE(m_db.IsUseQovServer());
    EXPECT_TRUE(m_db.SetUseQovServer(FALSE));
    EXPECT_EQ(m_db.GetMeta(L"Sync", L"UseQovServer"), L"0");
    EXPECT_FALSE(m_db.IsUseQovServer());
}

// Runs from a program folder without oem.ini: the server is always used and nothing is stored.
// Nothing on this path may ask for the product name (without an identity file that ends the process).
QOV_TEST_CHILD(params_no_oem) {
    // Stands before the engine pointer because locals are destroyed in reverse order: the pointer
    // is released while COM is still initialised.
    CQovComInit com;
    ComPtr<IQovDatabase> engine = kbdbt::OpenKb(QovGetAppPath() + L"kb\\");
    if (!engine) return 10;
    CMorvekDatabase db;
    db.Attach(engine.Get());
    // Each check below owns one bit, so the exit code tells which ones failed: 6, for example,
    // means the checks for 2 and 4.
    int failures = 0;
    // The stored "0" says the opposite of the answer expected next, so a TRUE cannot have come
    // from the database.
    if (!engine || FAILED(engine->SetMeta(CQovBstr(L"Sync"), CQovBstr(L"UseQovServer"), CQovBstr(L"0")))) return 11;
    if (!db.IsUseQovServer()) failures |= 1;
    if (!db.SetUseQovServer(TRUE)) failures |= 2;
    if (db.GetMeta(L"Sync", L"UseQovServer") != L"0") failures |= 4;
    // Now the same the other way round: with "1" stored, a request for FALSE must report success
    // and still leave the "1" in place.
    engine->SetMeta(CQovBstr(L"Sync"), CQovBstr(L"UseQovServer"), CQovBstr(L"1"));
    if (!db.SetUseQovServer(FALSE)) failures |= 8;
    if (db.GetMeta(L"Sync", L"UseQovServer") != L"1") failures |= 16;
    engine->Close();
    return failures;
}

TEST(ServerChoice, WithoutOemIniTheServerIsAlwaysUsed) {
    qtest::ScratchDir folder(L"nooem");
    // The child has to run from a copy, since the program folder it looks in for oem.ini follows
    // from where its executable lies. MorvekCore.dll goes beside it.
    const std::wstring exe = folder / L"params.exe";
    ASSERT_TRUE(::CopyFileW(qtest::SelfPath().c_str(), exe.c_str(), FALSE));
    ASSERT_TRUE(::CopyFileW((qtest::ProgramFolder() + L"MorvekCore.dll").c_str(),
                            (folder / L"MorvekCore.dll").c_str(), FALSE));
    ASSERT_FALSE(qtest::FileExists(folder / L"oem.ini"));
    EXPECT_EQ(qtest::RunProcess(L"\"" + exe + L"\" --child=params_no_oem", 60000, folder.Path()), 0);
}

}  // namespace
