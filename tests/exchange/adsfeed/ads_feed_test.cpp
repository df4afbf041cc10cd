/*
 * Checks how an advertisement feed is parsed, cached and filtered by tag and by earlier clicks,
 * and how it is fetched over the web API. The fixture tests work on small XML and ini files in a
 * scratch folder, inside the test program itself. Fetching needs an identity with an API address,
 * so that part runs as a child program: AdsFeedThroughTheWebApi writes an oem.ini, starts the
 * child "feed", and then judges the named values the child reported. In the child the order of
 * steps counts, because the real fetch has to run before the replacement fetcher is set.
 */
#include "exchange/QovAdsFeed.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "foundation/QovMd5.h"
#include "foundation/QovPath.h"
#include "tests/support/log_tail.h"
#include "tests/support/scratch_app.h"
#include "tests/support/test_child.h"
#include "tests/support/test_util.h"
#include "winlayer/com.h"
#include "winlayer/strings.h"

namespace {

// Three of the six records survive parsing. The one with an empty URL and the one without a Title
// are dropped, while the element names First and whatever do not matter. The root is written "ads"
// in small letters and is accepted all the same.
const char kFeed[] =
    "<?xml version=\"1.0\"?>\n"
    "<ads>\n"
    "  <First Title=\"[News] Daily\" URL=\"http://a/1\"/>\n"
    "  <whatever Title=\"[news]\" URL=\"http://a/2\"/>\n"
    "  <Ad Title=\"No url\" URL=\"\"/>\n"
    "  <Ad Title=\"about news\" URL=\"http://a/3\"/>\n"
    "  <Ad URL=\"http://a/4\"/>\n"
    "</ads>\n";

// Puts a bar behind each title, so one comparison covers number, order and text; an empty list
// gives an empty string.
std::wstring Titles(const QovAdList& list) {
    std::wstring out;
    for (const auto& ad : list) out += ad.Title + L"|";
    return out;
}

// The cache file as the feed's update writes it, made from the feed above.
std::string CacheOf(const char* section) {
    // Holds just the three usable records of kFeed, in the same order. Tests also compare a cache
    // file with this text byte for byte to show that a failed update left it alone.
    return std::string("<") + section +
           "><Ads><Ad Title=\"[News] Daily\" URL=\"http://a/1\"/><Ad Title=\"[news]\" URL=\"http://a/2\"/>"
           "<Ad Title=\"about news\" URL=\"http://a/3\"/></Ads></" + section + ">";
}

class AdsTest : public ::testing::Test {
protected:
    // Declared ahead of the folder and therefore destroyed after it, so COM is up for the whole
    // test body.
    CQovComInit m_com;
    qtest::ScratchDir m_dir{L"ads"};
};

}  // namespace

TEST_F(AdsTest, FeedRecordsNeedTitleAndUrl) {
    ASSERT_TRUE(qtest::WriteBytes(m_dir / L"feed.xml", kFeed));
    QovAdList list;
    EXPECT_TRUE(QovParseAdsFeedFile(m_dir / L"feed.xml", list));
    EXPECT_EQ(Titles(list), L"[News] Daily|[news]|about news|");
    EXPECT_EQ(list[0].URL, L"http://a/1");

    // The pick is random, so the test can only ask that the title is one of those parsed.
    QovAdInfo ad;
    EXPECT_TRUE(QovPickRandomAd(m_dir / L"feed.xml", ad));
    EXPECT_NE(Titles(list).find(ad.Title + L"|"), std::wstring::npos);

    // The record inside is complete, so it is the root's name that makes the parse fail.
    ASSERT_TRUE(qtest::WriteBytes(m_dir / L"other.xml", "<feed><Ad Title=\"t\" URL=\"u\"/></feed>"));
    QovAdList none;
    EXPECT_FALSE(QovParseAdsFeedFile(m_dir / L"other.xml", none));  // no "Ads" element
    // An Ads element without records is a valid feed and parses to an empty list, but there is
    // nothing to pick from it. Cut-off XML and a missing file do fail the parse.
    ASSERT_TRUE(qtest::WriteBytes(m_dir / L"empty.xml", "<Ads></Ads>"));
    EXPECT_TRUE(QovParseAdsFeedFile(m_dir / L"empty.xml", none));
    EXPECT_TRUE(none.empty());
    EXPECT_FALSE(QovPickRandomAd(m_dir / L"empty.xml", ad));
    ASSERT_TRUE(qtest::WriteBytes(m_dir / L"broken.xml", "<Ads><Ad"));
    EXPECT_FALSE(QovParseAdsFeedFile(m_dir / L"broken.xml", none));
    EXPECT_FALSE(QovParseAdsFeedFile(m_dir / L"missing.xml", none));
}

TEST_F(AdsTest, ClickedAdsOfATagAreNotOffered) {
    const std::wstring cache = m_dir / L"cache.xml", ini = m_dir / L"clicks.ini";
    // QovLoadAdsCache is not told the section name, so it has to find the records below whatever
    // root element the cache has.
    ASSERT_TRUE(qtest::WriteBytes(cache, CacheOf("AnySection")));

    QovAdList list;
    EXPECT_TRUE(QovLoadAdsCache(cache, list));
    EXPECT_EQ(Titles(list), L"[News] Daily|[news]|about news|");

    list.clear();
    EXPECT_TRUE(QovGetUnclickedAdsByTag(cache, L"NEWS", ini, list));
    EXPECT_EQ(Titles(list), L"[News] Daily|[news]|");  // the bracketed tag in any case; not "about news"

    EXPECT_FALSE(QovIsAdClicked(ini, L"http://a/1"));
    QovSetAdClicked(ini, L"http://a/1", true);
    EXPECT_TRUE(QovIsAdClicked(ini, L"http://a/1"));
    // Reads the ini file directly to pin the stored form: section Clicked, the MD5 text of the URL
    // as key, "1" as value. A URL could not be the key itself, as an ini key ends at its first
    // "=".
    wchar_t value[8] = {};
    ::GetPrivateProfileStringW(L"Clicked", QovGetStringMD5Text(std::wstring(L"http://a/1")).c_str(), L"", value, 8,
                               ini.c_str());
    EXPECT_STREQ(value, L"1");

    list.clear();
    QovGetUnclickedAdsByTag(cache, L"news", ini, list);
    EXPECT_EQ(Titles(list), L"[news]|");
    // The stale entry shows that the call replaces the list's contents and does not append to
    // them.
    list = {{L"stale", L"entry"}};
    EXPECT_TRUE(QovGetUnclickedAdsByTag(cache, L"", ini, list));  // every record, clicked or not
    EXPECT_EQ(Titles(list), L"[News] Daily|[news]|about news|");

    QovAdInfo ad;
    EXPECT_TRUE(QovPickUnclickedAdByTag(cache, L"news", ini, ad));
    EXPECT_EQ(ad.URL, L"http://a/2");
    EXPECT_FALSE(QovPickUnclickedAdByTag(cache, L"sport", ini, ad));
    QovSetAdClicked(ini, L"http://a/1", false);
    EXPECT_FALSE(QovIsAdClicked(ini, L"http://a/1"));

    EXPECT_TRUE(QovPickRandomCachedAd(cache, ad));
    EXPECT_FALSE(QovPickRandomCachedAd(m_dir / L"missing.xml", ad));
    // An empty tag matches every record, yet a cache that cannot be read is still a failure and
    // not an empty success.
    EXPECT_FALSE(QovGetUnclickedAdsByTag(m_dir / L"missing.xml", L"", ini, list));
}

TEST_F(AdsTest, WithoutAnApiAddressNothingIsFetched) {
    // The test program's identity names no API address.
    bool fetched = false;
    // The lambda notes the call and claims success, so a wrongly made fetch would show. It refers
    // to a local variable, which is why the previous fetcher is put back before the test ends.
    QovAdsFetcher previous = QovSetAdsFetcher([&](const std::wstring&, std::wstring&) { return fetched = true; });
    qtest::LogTail log;
    const std::wstring cache = m_dir / L"cache.xml";
    ASSERT_TRUE(qtest::WriteBytes(cache, CacheOf("S")));
    EXPECT_FALSE(QovDownloadAdsFeed(L"Qov", L"http://page/", m_dir / L"target.xml", L"1.0"));
    EXPECT_FALSE(QovUpdateAdsCache(L"Qov", L"http://page/", cache, L"S", L"1.0"));
    EXPECT_FALSE(fetched);
    EXPECT_TRUE(log.Has(L"The advertisement feed is not available: no web API address"));
    EXPECT_FALSE(qtest::FileExists(m_dir / L"target.xml"));
    EXPECT_EQ(qtest::ReadBytes(cache), CacheOf("S"));
    QovSetAdsFetcher(previous);
}

// Runs in a process of its own, with the scratch application's folder as its program folder. It
// judges nothing itself: results go into the report by name, a bool as "1" or "0", and the parent
// test compares them.
QOV_TEST_CHILD(feed) {
    qtest::ChildReport report(argc, argv);
    CQovComInit com;
    const std::wstring folder = QovGetAppPath();
    const std::wstring cache = folder + L"cache.xml";
    qtest::WriteBytes(cache, CacheOf("Section"));

    // The platform's own fetch: nothing listens on the address, so it ends with a clear failure.
    const DWORD start = ::GetTickCount();
    report.Add(L"platform", QovUpdateAdsCache(L"QovTest", L"http://page/?a=1&b=2", cache, L"Section", L"2.5"));
    // Unsigned subtraction gives the right span even when the tick count wraps round to zero in
    // between.
    report.Add(L"platformMs", std::to_wstring(::GetTickCount() - start));
    report.Add(L"cacheKept", qtest::ReadBytes(cache) == CacheOf("Section"));

    // A fetch that answers with a feed.
    std::wstring askedUrl;
    // The fetcher below refers to this string, so assigning a new reply later changes what the
    // next update receives.
    std::string reply = kFeed;
    QovSetAdsFetcher([&](const std::wstring& url, std::wstring& local) {
        askedUrl = url;
        local = folder + L"fetched.xml";
        return qtest::WriteBytes(local, reply);
    });
    report.Add(L"update", QovUpdateAdsCache(L"QovTest", L"http://page/?a=1&b=2", cache, L"Section", L"2.5"));
    report.Add(L"url", askedUrl);
    report.Add(L"fetchedDeleted", !qtest::FileExists(folder + L"fetched.xml"));
    QovAdList list;
    QovLoadAdsCache(cache, list);
    report.Add(L"cached", Titles(list));
    CQovXMLDocument document;
    document.LoadFromFile(cache, true);
    report.Add(L"root", QovGetXmlRootElementName(document));

    reply = "<Ads/>";
    report.Add(L"emptyUpdate", QovUpdateAdsCache(L"QovTest", L"x", cache, L"Section", L"2.5"));
    CQovXMLDocument emptied;
    emptied.LoadFromFile(cache, true);
    CQovXMLNode ads;
    // The node is asked for children only once the path was found; otherwise ads would not have
    // been filled.
    report.Add(L"emptyAds", emptied.FindNodeByPath(L"Section/Ads", ads) && !ads.HasChildNodes());

    reply = "<Ads><Ad";
    // By now the cache is the emptied one, so the comparison needs this snapshot and not CacheOf.
    const std::string before = qtest::ReadBytes(cache);
    report.Add(L"badUpdate", QovUpdateAdsCache(L"QovTest", L"x", cache, L"Section", L"2.5"));
    report.Add(L"badKept", qtest::ReadBytes(cache) == before);
    return 0;
}

TEST(AdsFeedThroughTheWebApi, FetchesCachesAndKeepsTheCacheOnFailure) {
    qtest::ScratchApp app(L"QovTest", L"QovDocsAds");
    // The API address is port 1 of the local machine, so the first update meets a refused
    // connection and needs no network.
    app.Write(L"oem.ini", L"[Common]\r\nProductName=QovTest\r\nInnerProductName=QovDocsAds\r\nAPI=http://127.0.0.1:1/api\r\n");
    ASSERT_EQ(app.Run("feed"), 0);
    EXPECT_EQ(app.Report(L"platform"), L"0");
    // A generous limit: it tells a fetch that fails from one that hangs, and is no measure of
    // speed.
    EXPECT_LT(std::stoi(app.Report(L"platformMs")), 30000);
    EXPECT_EQ(app.Report(L"cacheKept"), L"1");

    EXPECT_EQ(app.Report(L"update"), L"1");
    const std::wstring url = app.Report(L"url");
    // Position 0 means the URL starts with this text: the API address gains a "/" and the product
    // name is in small letters. The checked pieces stop right after l=, random= and t=, so the
    // values of those parameters are left open.
    EXPECT_EQ(url.find(L"http://127.0.0.1:1/api/?p=qovtest&l="), 0u) << url;
    EXPECT_NE(url.find(L"&v=2.5&c=ad&a=&random="), std::wstring::npos) << url;
    // The page URL is one escaped value: its "&" cannot add parameters to the request.
    EXPECT_NE(url.find(L"&plat=x86&url=http%3A%2F%2Fpage%2F%3Fa%3D1%26b%3D2&t="), std::wstring::npos) << url;
    EXPECT_EQ(app.Report(L"fetchedDeleted"), L"1");
    EXPECT_EQ(app.Report(L"cached"), L"[News] Daily|[news]|about news|");
    EXPECT_EQ(app.Report(L"root"), L"Section");
    EXPECT_EQ(app.Report(L"emptyUpdate"), L"1");
    EXPECT_EQ(app.Report(L"emptyAds"), L"1");
    EXPECT_EQ(app.Report(L"badUpdate"), L"0");
    EXPECT_EQ(app.Report(L"badKept"), L"1");
}
