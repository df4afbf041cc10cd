// URL texts: what parsing makes of them and the questions about their parts.
#include "foundation/QovURL.h"

#include <gtest/gtest.h>

#include "foundation/QovPath.h"
#include "tests/support/test_util.h"
#include "winlayer/strings.h"

namespace {

// The first three fields are the constructor's arguments in order; the last is the text GetURL
// must return.
struct ParseCase {
    const wchar_t* text;
    UINT codePage;
    bool unescape;
    const wchar_t* expected;
};

// Turns wide text into UTF-8 so that failure messages can print it through the narrow stream.
std::string Show(const std::wstring& s) { return wstr::ToUtf8(s); }

}  // namespace

TEST(UrlParse, Table) {
    // The unescape flag matters for web addresses: they keep "%20" until asked. A file URL loses
    // its escapes even with the flag off, as the first "a%20b.txt" row shows.
    const ParseCase cases[] = {
        {L"", 0, true, L""},
        // File URLs and drive paths become local paths.
        {L"file:///C:/dir/a%20b.txt", 0, false, L"C:\\dir\\a b.txt"},
        {L"C:\\dir\\file.txt", 0, true, L"C:\\dir\\file.txt"},
        {L"C:/dir/file.txt", 0, true, L"C:\\dir\\file.txt"},
        // An escaped "%" before "20" ends as a blank.
        {L"file:///C:/a%2520b.txt", 0, true, L"C:\\a b.txt"},
        // Scheme-relative addresses are web addresses.
        {L"//example.com/a/b.html", 0, true, L"http://example.com/a/b.html"},
        // Escapes stay unless asked to go.
        {L"http://example.com/a%20b.html", 0, false, L"http://example.com/a%20b.html"},
        {L"http://example.com/a%20b.html", 0, true, L"http://example.com/a b.html"},
        {L"http://example.com/x/../y.html", 0, true, L"http://example.com/y.html"},
        // Escaped UTF-8 bytes become the characters they encode.
        {L"http://example.com/%E4%B8%AD%E6%96%87.html", 65001, true, L"http://example.com/\x4E2D\x6587.html"},
        {L"http://example.com/%7Bid%7D", 0, true, L"http://example.com/{id}"},
        {L"about:blank", 0, true, L"about:blank"},
    };
    for (const ParseCase& c : cases) {
        CQovURL url(c.text, c.codePage, c.unescape);
        EXPECT_EQ(url.GetURL(), c.expected) << Show(c.text) << " -> " << Show(url.GetURL());
    }
}

TEST(UrlParse, LocalFileAndFilePath) {
    // SetURL is given slashes, a query or a fragment that a disk path can't have, so GetFilePath
    // must do the cleaning: "C:/x/page.html#top" has to come out as "C:\\x\\page.html". Text that
    // is not local gives an empty path.
    struct Case {
        const wchar_t* stored;  // as SetURL keeps it
        bool local;
        const wchar_t* path;
    } cases[] = {
        {L"C:\\x\\page.html", true, L"C:\\x\\page.html"},
        {L"C:/x/page.html#top", true, L"C:\\x\\page.html"},
        {L"file:///C:/x/page.html?q=1", true, L"C:\\x\\page.html"},
        {L"http://example.com/page.html", false, L""},
        {L"about:blank", false, L""},
        {L"", false, L""},
    };
    for (const Case& c : cases) {
        CQovURL url;
        url.SetURL(c.stored);
        EXPECT_EQ(url.IsLocalFile(), c.local) << Show(c.stored);
        EXPECT_EQ(url.GetFilePath(), c.path) << Show(c.stored);
    }
}

TEST(UrlNames, FileNameTable) {
    const std::wstring title50(50, L'n'), title51(51, L'n');
    struct Case {
        std::wstring stored;
        bool ok;
        std::wstring name;
    } cases[] = {
        {L"http://example.com/a/b.txt?x=1#f", true, L"b.txt"},
        {L"http://example.com/dir/", false, L""},
        {L"kv://article/?guid=1", false, L""},
        {L"KV://Article/?guid=1", false, L""},
        {L"kv://folder/name/", true, L"name"},
        {L"C:\\x\\doc.htm", true, L"doc.htm"},
        {L"noslash.png", true, L"noslash.png"},
        {L"http://example.com/a:b*c.txt", true, L"a-b-c.txt"},
        // A name that names a folder is no file name.
        {L"kv://x/..", false, L""},
        {L"..", false, L""},
        {L"http://example.com/.", false, L""},
        {L"http://example.com/" + title50 + L".txt", true, title50 + L".txt"},
    };
    for (const Case& c : cases) {
        CQovURL url;
        url.SetURL(c.stored);
        // The preset text shows that a refusal leaves the caller's string alone, rather than
        // clearing it.
        std::wstring name = L"untouched";
        EXPECT_EQ(url.GetFileName(name), c.ok) << Show(c.stored);
        EXPECT_EQ(name, c.ok ? c.name : L"untouched") << Show(c.stored);
    }
    // A title over 50 characters becomes the MD5 text of the whole name.
    CQovURL longName;
    // One character above the limit: the 50-character title in the table is kept as it is, this
    // one is hashed.
    longName.SetURL(L"http://example.com/" + title51 + L".txt");
    std::wstring name;
    ASSERT_TRUE(longName.GetFileName(name));
    // An MD5 text has 32 hexadecimal digits, and the four characters of ".txt" are kept after it.
    EXPECT_EQ(name.size(), 32u + 4u);
    EXPECT_TRUE(wstr::EndsWith(name, L".txt"));
    EXPECT_TRUE(QovIsPlainFileName(name));
}

TEST(UrlNames, ExtensionsFromNameAndQuery) {
    CQovURL url;
    // The query brings a second spelling of ".txt" and a value without an extension, and the
    // fragment brings ".gif". None of these three may add an entry.
    url.SetURL(L"http://example.com/get.php?file=a.txt&img=dir/b.PNG&again=c.TXT&none=x#frag.gif");
    QovStringArray exts;
    EXPECT_TRUE(url.GetFileExts(exts));
    // The name's extension comes first, then those of the query values in order. Duplicates are
    // found without regard to case and the first spelling stays, so ".TXT" is dropped while ".PNG"
    // keeps its capitals.
    EXPECT_EQ(exts, (QovStringArray{L".php", L".txt", L".PNG"}));
    EXPECT_TRUE(url.HasFileExt({L".png"}));
    EXPECT_FALSE(url.HasFileExt({L".gif"}));
    // The single extension comes from the file name, not from the query values.
    EXPECT_EQ(url.GetFileExt(), L".php");
}

TEST(UrlParts, HostQueryAndPath) {
    // GetPath has two special results: with no slash after the host it returns the address without
    // query and fragment, and with nothing after that slash it returns an empty text. Without a
    // scheme there is no host, and "a/b?c" gives the path "b".
    struct Case {
        const wchar_t* stored;
        const wchar_t* host;
        const wchar_t* query;
        const wchar_t* path;
    } cases[] = {
        {L"http://example.com/a/b.html?x=1&y=2#top", L"example.com", L"x=1&y=2", L"a/b.html"},
        {L"http://example.com", L"example.com", L"", L"http://example.com"},
        {L"http://example.com?q#f", L"example.com", L"q", L"http://example.com"},
        {L"http://example.com/#f", L"example.com", L"", L""},
        {L"a/b?c", L"", L"c", L"b"},
    };
    for (const Case& c : cases) {
        CQovURL url;
        url.SetURL(c.stored);
        EXPECT_EQ(url.GetHostName(), c.host) << Show(c.stored);
        // The old value must be overwritten even when the URL has no query; GetQuery still returns
        // true then.
        std::wstring query = L"old";
        EXPECT_TRUE(url.GetQuery(query));
        EXPECT_EQ(query, c.query) << Show(c.stored);
        EXPECT_EQ(url.GetPath(), c.path) << Show(c.stored);
    }
}

TEST(UrlParts, BaseAndCombine) {
    CQovURL web(L"http://example.com/a/b.html?x=1#f", 0, true);
    // The base ends with its separator, so a relative name can be appended directly. The query and
    // fragment are gone.
    EXPECT_EQ(web.GetBaseURL().GetURL(), L"http://example.com/a/");
    CQovURL local(L"C:\\x\\y\\page.html", 0, true);
    EXPECT_EQ(local.GetBaseURL().GetURL(), L"C:\\x\\y\\");

    struct Case {
        const wchar_t* relative;
        const wchar_t* expected;
    } cases[] = {
        {L"c.png", L"http://example.com/a/c.png"},
        {L"../c.png", L"http://example.com/c.png"},
        // Scheme-relative text stays on the base's host.
        {L"//other/x.png", L"http://example.com/other/x.png"},
        {L"http://elsewhere.org/z", L"http://elsewhere.org/z"},
        // Local files and resource paths replace the URL.
        {L"C:\\pics\\p.png", L"C:\\pics\\p.png"},
        {L"%ResourceFilePath%/skin/a.png", L"%ResourceFilePath%/skin/a.png"},
    };
    for (const Case& c : cases) {
        // Combine changes the object it is called on, so a new base is built for each row.
        CQovURL url(L"http://example.com/a/b.html", 0, true);
        CQovURL other;
        // SetURL keeps the relative text as written. The constructor would already turn
        // "//other/x.png" into a web address on the host "other", and the row would test something
        // else.
        other.SetURL(c.relative);
        EXPECT_TRUE(url.Combine(other)) << Show(c.relative);
        EXPECT_EQ(url.GetURL(), c.expected) << Show(c.relative);
    }
}

TEST(UrlParts, SameUrl) {
    qtest::ScratchDir dir;
    const std::wstring longPath = dir / L"Long Name Document.html";
    ASSERT_TRUE(qtest::WriteBytes(longPath, "x"));
    // The short form spells the same file differently, so the comparison below has to go by the
    // file and not by its text.
    const std::wstring shortPath = QovGetShortPath(longPath);

    CQovURL local(longPath, 0, true);
    EXPECT_TRUE(local.IsSameURL(wstr::Upper(longPath)));
    EXPECT_TRUE(local.IsSameURL(shortPath)) << Show(shortPath);
    EXPECT_TRUE(local.IsSameURL(L"file:///" + longPath));
    // Web addresses are compared without regard to case over their whole length, the path
    // included: "A.html" equals "a.HTML".
    CQovURL web(L"http://Example.com/A.html", 0, true);
    EXPECT_TRUE(web.IsSameURL(L"HTTP://example.COM/a.HTML"));
    EXPECT_FALSE(web.IsSameURL(CQovURL(longPath, 0, true)));
    EXPECT_FALSE(web.IsSameURL(L"http://example.com/b.html"));
}

TEST(UrlText, FreeFunctions) {
    EXPECT_EQ(QovUrlUnescape(L"a%20b%2Fc"), L"a b/c");
    // The first "#" is the divider; a later one belongs to the fragment, which is why the next
    // check gives "x#y".
    EXPECT_EQ(QovRemoveUrlFragment(L"a.html#x#y"), L"a.html");
    EXPECT_EQ(QovGetUrlFragment(L"a.html#x#y"), L"x#y");
    EXPECT_EQ(QovGetUrlFragment(L"a.html"), L"");
    EXPECT_TRUE(QovUrlHasEscapes(L"a%b"));
    EXPECT_FALSE(QovUrlHasEscapes(L"ab"));
    // An empty name counts as plain, so a caller that needs a name must test for emptiness itself.
    EXPECT_TRUE(QovIsPlainFileName(L""));
    EXPECT_TRUE(QovIsPlainFileName(L"Az09.-_@()[]{}"));
    EXPECT_FALSE(QovIsPlainFileName(L"a b"));
    EXPECT_FALSE(QovIsPlainFileName(L"a%b"));
    EXPECT_FALSE(QovIsPlainFileName(L"\x00E4"));
}

TEST(UrlCallback, RedirectAndIdentity) {
    CQovURL url(L"http://example.com/a", 0, true);
    EXPECT_EQ(url.OnProgress(1, 2, BINDSTATUS_REDIRECTING, L"http://example.com/b"), S_OK);
    // The text that comes with this status is a cache path, not an address. Storing it would
    // overwrite the redirect target recorded one call earlier.
    EXPECT_EQ(url.OnProgress(1, 2, BINDSTATUS_DOWNLOADINGDATA, L"C:\\cache\\b"), S_OK);
    EXPECT_EQ(url.GetRedirectURL(), L"http://example.com/b");
    EXPECT_EQ(url.OnProgress(2, 2, BINDSTATUS_REDIRECTING, L"http://example.com/c"), S_OK);
    EXPECT_EQ(url.GetRedirectURL(), L"http://example.com/c");

    // A redirect belongs to the object that saw it: a copy takes the URL and starts with no
    // redirect.
    CQovURL copy(url);
    EXPECT_EQ(copy.GetURL(), url.GetURL());
    EXPECT_EQ(copy.GetRedirectURL(), L"");
    CQovURL assigned;
    // Both sides now hold a redirect, so the empty result shows that assignment drops the target's
    // own one and does not take over the source's.
    assigned.OnProgress(0, 0, BINDSTATUS_REDIRECTING, L"http://x/");
    assigned = url;
    EXPECT_EQ(assigned.GetRedirectURL(), L"");
    url.SetURL(L"other");
    EXPECT_EQ(url.GetRedirectURL(), L"");

    // Starts as a non-null pointer so that the check below proves the refused query clears it.
    void* itf = &url;
    EXPECT_EQ(url.QueryInterface(IID_IUnknown, &itf), E_NOTIMPL);
    EXPECT_EQ(itf, nullptr);
    // Both calls return 1 because no references are counted. The object lives as long as its C++
    // owner keeps it, and Release must not delete this local variable.
    EXPECT_EQ(url.AddRef(), 1u);
    EXPECT_EQ(url.Release(), 1u);
}
