// The advertisement feed: request, parsing, the cache file and the clicked flags.
#include "exchange/QovAdsFeed.h"

#include "foundation/QovFileStream.h"
#include "foundation/QovGlobal.h"
#include "foundation/QovIniFile.h"
#include "foundation/QovMd5.h"
#include "foundation/QovPath.h"
#include "foundation/QovShell.h"
#include "foundation/QovTextFile.h"
#include "foundation/QovWebApi.h"
#include "winlayer/strings.h"

namespace {

// The empty test also keeps the modulo from dividing by zero. With 4 records and a tick count of
// 1003, 1003 % 4 = 3 picks the last one. On false, out keeps its old value.
bool PickByTick(const QovAdList& list, QovAdInfo& out) {
    if (list.empty()) return false;
    out = list[::GetTickCount() % list.size()];
    return true;
}

// The file's text loaded into a new document; its top-level element of that name.
bool LoadRoot(const std::wstring& file, CQovXMLDocument& document, const std::wstring* rootName,
              CQovXMLNode& root) {
    // The document belongs to the caller, so it is still there while the caller walks the root
    // found in it.
    std::wstring text;
    if (!QovLoadTextFile(file, text) || !document.LoadXML(text)) return false;
    // A null rootName accepts whatever the root is called: the cache's root is named after the
    // section given to QovUpdateAdsCache, which the cache readers are not told. A feed passes
    // L"Ads", and a file with another root fails.
    const std::wstring name = rootName ? *rootName : QovGetXmlRootElementName(document);
    return !name.empty() && document.FindRootElement(name, root);
}

}  // namespace

std::wstring QovGetAdsFeedUrl(const std::wstring& product, const std::wstring& pageUrl, const std::wstring& version) {
    const std::wstring v = version.empty() ? QovGetFileVersion(QovGetAppFileName()) : version;
    const std::wstring api = QovGetApiUrl(wstr::Lower(product), std::to_wstring(::GetUserDefaultLCID()), v, L"ad", L"");
    // An empty result is the signal QovDownloadAdsFeed tests for, so nothing may be appended to an
    // empty address.
    if (api.empty()) return {};
    // The page URL is one query value: escaped whole, so its "&" and "=" cannot add parameters.
    return api + L"&url=" + QovEscapeUrlValue(pageUrl) + L"&t=" + std::to_wstring(::GetTickCount());
}

bool QovDownloadAdsFeed(const std::wstring& product, const std::wstring& pageUrl, const std::wstring& targetFile,
                        const std::wstring& version) {
    const std::wstring url = QovGetAdsFeedUrl(product, pageUrl, version);
    if (url.empty()) {
        MorvekLog(L"The advertisement feed is not available: no web API address");
        return false;
    }
    std::wstring localFile;
    // A fetcher that reports success must also have named a file that exists. That file is deleted
    // once it has been copied, so a replacement fetcher has to hand out a copy it can spare.
    if (!QovFetchAdsUrl(url, localFile) || localFile.empty() || !QovIsFileExists(localFile)) return false;
    if (!QovCopyFile(localFile, targetFile, false)) {
        MorvekLog1(L"Failed to copy the advertisement feed to %1", targetFile);
        return false;
    }
    ::DeleteFileW(localFile.c_str());
    return true;
}

bool QovParseAdsFeed(const CQovXMLNode& element, QovAdList& out) {
    QovXmlNodeList children;
    if (!element.GetChildNodes(children)) return false;
    for (const auto& child : children) {
        // A new record for each child, so a child without one of the attributes cannot inherit the
        // previous child's value.
        QovAdInfo ad;
        if (child.GetAttributeText(L"Title", ad.Title) && child.GetAttributeText(L"URL", ad.URL) &&
            !ad.Title.empty() && !ad.URL.empty())
            out.push_back(ad);
    }
    // Unusable children are skipped without an error, so true may come with nothing added. The
    // pick functions then fail on the empty list.
    return true;
}

bool QovParseAdsFeedFile(const std::wstring& file, QovAdList& out) {
    CQovXMLDocument document;
    // Declared after the document, so the node is destroyed before it.
    CQovXMLNode ads;
    const std::wstring rootName = L"Ads";
    return LoadRoot(file, document, &rootName, ads) && QovParseAdsFeed(ads, out);
}

bool QovPickRandomAd(const std::wstring& feedFile, QovAdInfo& out) {
    QovAdList list;
    return QovParseAdsFeedFile(feedFile, list) && PickByTick(list, out);
}

bool QovUpdateAdsCache(const std::wstring& product, const std::wstring& pageUrl, const std::wstring& cacheFile,
                       const std::wstring& section, const std::wstring& version) {
    const std::wstring download = MorvekGetGlobal()->GetTempFolder() + std::to_wstring(::GetTickCount()) + L".xml";
    QovAdList ads;
    // The feed is fetched and parsed in full before the cache is opened. A reply with the right
    // root but no usable records still passes, and the cache is then saved with an empty list.
    if (!QovDownloadAdsFeed(product, pageUrl, download, version) || !QovParseAdsFeedFile(download, ads)) return false;

    CQovXMLDocument document;
    // A missing cache file is no error: the document just starts out empty.
    if (QovIsFileExists(cacheFile)) document.LoadFromFile(cacheFile, true);
    CQovXMLNode root, list;
    if (!document.GetRootElement(section, root) || !root.GetChildNode(L"Ads", list)) return false;
    // The new feed replaces the old records instead of being merged with them. Up to SaveToFile
    // the changes exist only in memory, which is why the early return in the loop does no harm to
    // the file.
    list.DeleteChildNodes();
    for (const auto& ad : ads) {
        CQovXMLNode node;
        if (!list.AppendChild(L"Ad", node)) return false;
        node.SetAttributeText(L"Title", ad.Title);
        node.SetAttributeText(L"URL", ad.URL);
    }
    return document.SaveToFile(cacheFile);
}

bool QovLoadAdsCache(const std::wstring& cacheFile, QovAdList& out) {
    CQovXMLDocument document;
    CQovXMLNode root, ads;
    return LoadRoot(cacheFile, document, nullptr, root) && root.FindChildNode(L"Ads", ads) &&
           QovParseAdsFeed(ads, out);
}

bool QovPickRandomCachedAd(const std::wstring& cacheFile, QovAdInfo& out) {
    QovAdList list;
    return QovLoadAdsCache(cacheFile, list) && PickByTick(list, out);
}

bool QovIsAdClicked(const std::wstring& iniFile, const std::wstring& url) {
    // The URL is hashed because an INI key ends at the first "=", which URLs often contain. A URL
    // with no entry counts as not clicked.
    return QovGetProfileBool(iniFile, L"Clicked", QovGetStringMD5Text(url), false);
}

void QovSetAdClicked(const std::wstring& iniFile, const std::wstring& url, bool clicked) {
    // Clearing the flag writes 0 and leaves the key in place; QovIsAdClicked reads that the same
    // as a missing key.
    QovWriteProfileInt(iniFile, L"Clicked", QovGetStringMD5Text(url), clicked ? 1 : 0);
}

bool QovGetUnclickedAdsByTag(const std::wstring& cacheFile, const std::wstring& tag, const std::wstring& iniFile,
                             QovAdList& out) {
    QovAdList cached;
    if (!QovLoadAdsCache(cacheFile, cached)) return false;
    if (tag.empty()) {
        // This replaces what out held and keeps clicked records too, while the tagged path below
        // appends to it.
        out = cached;
        return true;
    }
    // The closing bracket is part of the prefix, so the whole tag has to match: "news" finds
    // "[News] Sale" but not "[newsletter] Sale".
    const std::wstring prefix = L"[" + tag + L"]";
    for (const auto& ad : cached)
        if (!QovIsAdClicked(iniFile, ad.URL) && wstr::StartsWithNoCase(ad.Title, prefix)) out.push_back(ad);
    return true;
}

bool QovPickUnclickedAdByTag(const std::wstring& cacheFile, const std::wstring& tag, const std::wstring& iniFile,
                             QovAdInfo& out) {
    // Starts empty, so the pick is made among this call's matches only. When each one has been
    // clicked, the list stays empty and the result is false.
    QovAdList list;
    return QovGetUnclickedAdsByTag(cacheFile, tag, iniFile, list) && PickByTick(list, out);
}
