// Local copies and downloads. There is no network here: web downloads fail, and the tests check
// that they fail cleanly; local files and file URLs are copied for real.
// The loopback server's winsock2.h must come before windows.h.
#include "tests/foundation/urls/loopback_http.h"

#include "foundation/QovURL.h"

#include <gtest/gtest.h>
#include <wininet.h>

#include <vector>

#include "foundation/QovGlobal.h"
#include "foundation/QovPath.h"
#include "tests/support/log_tail.h"
#include "tests/support/test_util.h"
#include "winlayer/strings.h"

namespace {

// Nothing listens on the discard port of the loopback address: the connection is refused at once.
constexpr const wchar_t* kUnreachable = L"http://127.0.0.1:9/missing/report.txt";

std::wstring TempFolder() { return MorvekGetGlobal()->GetTempFolder(); }

bool IsInside(const std::wstring& path, const std::wstring& folder) {
    return wstr::StartsWithNoCase(QovGetLongPath(path), QovGetLongPath(folder));
}

}  // namespace

TEST(UrlCopy, LocalFileIsItsOwnCacheFile) {
    qtest::ScratchDir dir;
    const std::wstring file = dir / L"plain-name.txt";
    ASSERT_TRUE(qtest::WriteBytes(file, "content"));
    CQovURL url(L"file:///" + file, 0, true);
    EXPECT_EQ(url.GetCacheFile(false), file);
    EXPECT_EQ(url.GetLocalCopy(false), file);  // the name is usable as it is
    std::wstring copy;
    EXPECT_TRUE(url.GetLocalCopy(copy, true));
    EXPECT_EQ(copy, file);

    CQovURL missing(dir / L"none.txt", 0, true);
    EXPECT_EQ(missing.GetLocalCopy(true), L"");
    EXPECT_FALSE(missing.GetLocalCopy(copy, true));
    EXPECT_EQ(copy, L"");
}

TEST(UrlCopy, UnusableTitlesAreCopiedToTheTempFolder) {
    qtest::ScratchDir dir;
    struct Case {
        std::wstring title;
        bool renamed;
    } cases[] = {
        {L"has blank", true},
        {std::wstring(50, L'a'), false},
        {std::wstring(51, L'b'), true},
    };
    for (const Case& c : cases) {
        const std::wstring file = dir / (c.title + L".htm");
        ASSERT_TRUE(qtest::WriteBytes(file, "page " + wstr::ToUtf8(c.title)));
        CQovURL url(file, 0, true);
        const std::wstring copy = url.GetLocalCopy(false);
        if (!c.renamed) {
            EXPECT_EQ(copy, file);
            continue;
        }
        EXPECT_TRUE(IsInside(copy, TempFolder())) << wstr::ToUtf8(copy);
        EXPECT_EQ(QovExtractFileExt(copy), L".htm");
        EXPECT_EQ(QovExtractFileTitle(copy).size(), 32u) << wstr::ToUtf8(copy);
        EXPECT_EQ(qtest::ReadBytes(copy), qtest::ReadBytes(file));
        ::DeleteFileW(copy.c_str());
    }
}

TEST(UrlCopy, FileUrlDownloadsToTarget) {
    qtest::ScratchDir dir;
    const std::wstring source = dir / L"source.txt";
    ASSERT_TRUE(qtest::WriteBytes(source, "downloaded bytes"));
    const std::wstring target = dir / L"target.txt";
    ASSERT_TRUE(qtest::WriteBytes(target, "old"));
    CQovURL url;
    std::wstring fileUrl = L"file:///" + source;
    for (wchar_t& c : fileUrl)
        if (c == L'\\') c = L'/';
    url.SetURL(fileUrl);
    ASSERT_TRUE(url.DownloadToFile(target));
    EXPECT_EQ(qtest::ReadBytes(target), "downloaded bytes");
}

TEST(UrlCopy, FailedDownloadsLeaveNoFileAndLogOneLine) {
    qtest::ScratchDir dir;
    const std::wstring target = dir / L"report.txt";
    ASSERT_TRUE(qtest::WriteBytes(target, "old content"));
    CQovURL url(kUnreachable, 0, true);

    qtest::LogTail log;
    EXPECT_FALSE(url.DownloadToFile(target));
    EXPECT_FALSE(qtest::FileExists(target));  // the old file went first; nothing partial stays
    EXPECT_NE(log.Text().find(L"Failed to download file: http://127.0.0.1:9/missing/report.txt"),
              std::wstring::npos)
        << wstr::ToUtf8(log.Text());

    std::wstring path = L"unchanged";
    EXPECT_FALSE(url.DownloadToTempFile(path));
    EXPECT_EQ(url.GetCacheFile(true), L"");
    EXPECT_EQ(url.GetLocalCopy(true), L"");
    EXPECT_EQ(url.GetCacheFile(false), L"");  // not cached, and no download asked
}

// The server announces more bytes than it sends; the platform reports that as a success.
TEST(UrlCopy, DownloadsCutShortLeaveNoFile) {
    using qtest::LoopbackHttp;
    LoopbackHttp server({
        {"/whole.txt", LoopbackHttp::Response("all of it", 9)},
        {"/cut.txt", LoopbackHttp::Response("0123456789", 1000)},
        {"/whole-temp.txt", LoopbackHttp::Response("temp copy", 9)},
        {"/cut-temp.txt", LoopbackHttp::Response("0123456789", 1000)},
    });
    ASSERT_TRUE(server.Ok());
    qtest::ScratchDir dir;
    const std::wstring target = dir / L"report.txt";

    CQovURL whole(server.Url(L"/whole.txt"), 0, true);
    ASSERT_TRUE(whole.DownloadToFile(target));
    EXPECT_EQ(qtest::ReadBytes(target), "all of it");

    qtest::LogTail log;
    CQovURL cut(server.Url(L"/cut.txt"), 0, true);
    EXPECT_FALSE(cut.DownloadToFile(target));
    EXPECT_EQ(qtest::FolderEntries(dir.Path()), std::vector<std::wstring>{});  // nothing beside it either
    EXPECT_NE(log.Text().find(L"Failed to download file: " + cut.GetURL()), std::wstring::npos)
        << wstr::ToUtf8(log.Text());

    // Through the cache: the partial entry must not be handed out later either.
    CQovURL cutTemp(server.Url(L"/cut-temp.txt"), 0, true);
    std::wstring path = L"unchanged";
    EXPECT_FALSE(cutTemp.DownloadToTempFile(path));
    EXPECT_EQ(cutTemp.GetCacheFile(false), L"");

    CQovURL wholeTemp(server.Url(L"/whole-temp.txt"), 0, true);
    ASSERT_TRUE(wholeTemp.DownloadToTempFile(path));
    EXPECT_TRUE(IsInside(path, TempFolder())) << wstr::ToUtf8(path);
    EXPECT_EQ(qtest::ReadBytes(path), "temp copy");
    EXPECT_EQ(qtest::ReadBytes(wholeTemp.GetCacheFile(false)), "temp copy");
    ::DeleteFileW(path.c_str());
    ::DeleteUrlCacheEntryW(wholeTemp.GetURL().c_str());
}

// A cache entry whose file name holds escapes is copied under its unescaped name; escapes of
// separators and dots must not lead the copy out of the temp folder.
TEST(UrlCopy, EscapedCacheNamesStayInTheTempFolder) {
    struct Case {
        const wchar_t* url;
        const wchar_t* cacheName;
        const wchar_t* copyName;  // empty: refused
    } cases[] = {
        {L"http://example.test/blank.txt", L"a%20b.txt", L"a b.txt"},
        {L"http://example.test/escape.txt", L"..%5C..%5Cescape.txt", L"..-..-escape.txt"},
        {L"http://example.test/dots", L"%2E%2E", L""},
    };
    for (const Case& c : cases) {
        wchar_t cached[MAX_PATH] = {};
        ASSERT_TRUE(::CreateUrlCacheEntryW(c.url, 0, L"txt", cached, 0)) << ::GetLastError();
        // The cache chose the file; put it beside that one under the escaped name.
        std::wstring file = QovExtractFilePath(cached) + c.cacheName;
        ASSERT_TRUE(qtest::WriteBytes(file, "cached"));
        FILETIME never{};
        ASSERT_TRUE(::CommitUrlCacheEntryW(c.url, file.c_str(), never, never, NORMAL_CACHE_ENTRY, nullptr, 0,
                                           nullptr, nullptr))
            << ::GetLastError();

        CQovURL url(c.url, 0, true);
        const std::wstring copy = url.GetCacheFile(false);
        if (*c.copyName) {
            EXPECT_EQ(copy, TempFolder() + c.copyName);
            EXPECT_EQ(qtest::ReadBytes(copy), "cached");
            ::DeleteFileW(copy.c_str());
        } else {
            EXPECT_EQ(copy, L"");
        }
        ::DeleteUrlCacheEntryW(c.url);
        ::DeleteFileW(file.c_str());
    }
    std::wstring above = TempFolder();
    QovGetParentPath(above);
    QovGetParentPath(above);
    EXPECT_FALSE(qtest::FileExists(above + L"escape.txt"));
}
