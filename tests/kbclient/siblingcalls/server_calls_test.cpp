// The controls library's server exports called in process: without a product server each answers
// "not available", so tokens are empty and nothing is reported as done; and a document's custom ID.
#include <gtest/gtest.h>

#include "foundation/QovMd5.h"
#include "kbclient/MorvekDocumentParams.h"
#include "kbclient/MorvekServerCalls.h"
#include "tests/support/kb_fixture.h"

namespace {

TEST(ServerCalls, WithoutAServerThereIsNoTokenAndNoCertificate) {
    qtest::LogTail log;
    EXPECT_EQ(MorvekCallGetTokenFromServer(1), L"");
    EXPECT_EQ(MorvekCallGetTokenFromServer2(1, 2, 3), L"");
    std::wstring t1 = L"a", t2 = L"b", t3 = L"c", t4 = L"d", t5 = L"e", result = L"r";
    EXPECT_FALSE(MorvekCallGetCertFromServer(1, t1, t2, t3, t4, t5));
    EXPECT_EQ(t1 + t2 + t3 + t4 + t5, L"");  // copied back whatever the export answered
    EXPECT_FALSE(MorvekCallSetCertToServer(1, L"a", L"b", L"c", L"d", result));
    EXPECT_EQ(result, L"");
    EXPECT_TRUE(log.Has(L"No product server is available: MorvekGetTokenFromServer2"));
    EXPECT_TRUE(log.Has(L"No product server is available: MorvekSetCertToServer"));
}

using CustomID = kbdbt::KbFixture;

TEST_F(CustomID, IsTheUrlsDigestOrTheValueGiven) {
    ComPtr<IQovDocument> doc = NewDoc(L"/Web/", L"page");
    const std::wstring url = L"http://example.com/?a=1";
    EXPECT_EQ(MorvekGetUrlCustomID(url), QovGetStringMD5Text(url));
    ASSERT_TRUE(MorvekSetDocumentCustomIDFromUrl(doc.Get(), url));
    EXPECT_EQ(MorvekGetDocumentParam(doc.Get(), L"DocumentCustomID"), QovGetStringMD5Text(url));
    ASSERT_TRUE(MorvekSetDocumentCustomID(doc.Get(), L"mine"));
    EXPECT_EQ(MorvekGetDocumentParam(doc.Get(), L"DocumentCustomID"), L"mine");
    EXPECT_FALSE(MorvekSetDocumentCustomID(nullptr, L"x"));
}

}  // namespace
