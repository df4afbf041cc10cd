// A small client of the product's advertisement feed: asks the web API for the advertisements that
// suit a page, keeps the answer in a local XML cache, picks one at random and remembers in an INI
// file which were clicked, so that clicked advertisements of a tag are not offered again.
//
// Feed reply: a root element "Ads" whose children (any name) carry "Title" and "URL". Cache file:
// <section>/Ads/Ad elements with the same attributes, in feed order. A title may begin with a tag
// in square brackets ("[tag] ...").
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "exchange/QovXml.h"

struct QovAdInfo {
    std::wstring URL;
    std::wstring Title;
};
using QovAdList = std::vector<QovAdInfo>;

// How the feed is fetched: the URL into a local file whose path is handed out. The default asks the
// platform (URLMon, through the browser cache) and reports progress to the global object.
using QovAdsFetcher = std::function<bool(const std::wstring& url, std::wstring& localFile)>;
// Returns the previous fetcher; an empty one puts the platform's back.
QovAdsFetcher QovSetAdsFetcher(QovAdsFetcher fetcher);
// Through the current fetcher.
bool QovFetchAdsUrl(const std::wstring& url, std::wstring& localFile);

// The request: the web API URL (command "ad", the user's default LCID, the version or the program
// file's) with "&url=" and the page URL escaped as one query value, then "&t=" and the tick count.
// Empty when the product has no API address.
std::wstring QovGetAdsFeedUrl(const std::wstring& product, const std::wstring& pageUrl, const std::wstring& version);
// Fetches the feed into the target file; false, with a log line, when there is no API address or
// the fetch fails (the target is then untouched).
bool QovDownloadAdsFeed(const std::wstring& product, const std::wstring& pageUrl, const std::wstring& targetFile,
                        const std::wstring& version);

// One record per child with non-empty "Title" and "URL"; false only when the children cannot be read.
bool QovParseAdsFeed(const CQovXMLNode& element, QovAdList& out);
bool QovParseAdsFeedFile(const std::wstring& file, QovAdList& out);
// Record number (tick count mod record count).
bool QovPickRandomAd(const std::wstring& feedFile, QovAdInfo& out);

// Downloads the feed and rewrites the cache's advertisements with it. Any failure before the save
// leaves the cache file as it was.
bool QovUpdateAdsCache(const std::wstring& product, const std::wstring& pageUrl, const std::wstring& cacheFile,
                       const std::wstring& section, const std::wstring& version);
bool QovLoadAdsCache(const std::wstring& cacheFile, QovAdList& out);
bool QovPickRandomCachedAd(const std::wstring& cacheFile, QovAdInfo& out);

// [Clicked] <MD5 text of the URL> = 1 or 0.
bool QovIsAdClicked(const std::wstring& iniFile, const std::wstring& url);
void QovSetAdClicked(const std::wstring& iniFile, const std::wstring& url, bool clicked);
// With an empty tag every cached record; otherwise the unclicked ones whose title begins with
// "[tag]" (without regard to case), appended in cache order.
bool QovGetUnclickedAdsByTag(const std::wstring& cacheFile, const std::wstring& tag, const std::wstring& iniFile,
                             QovAdList& out);
bool QovPickUnclickedAdByTag(const std::wstring& cacheFile, const std::wstring& tag, const std::wstring& iniFile,
                             QovAdInfo& out);
