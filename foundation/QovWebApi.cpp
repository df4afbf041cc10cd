/*
 * Builds the product's web addresses from two configured base URLs and sends API requests with
 * them. A request starts from the API base: a fixed query template is appended, its markers are
 * filled one after the other, and the finished URL is either opened through the shell or
 * downloaded into the browser cache and read back as text. Base URLs and the support address are
 * kept in function-level statics once they are known. A missing base travels through the chain as
 * an empty text, and the functions that open or download stop on it.
 */
#include "foundation/QovWebApi.h"

#include <windows.h>

#include <shellapi.h>

#include <iterator>
#include <utility>
#include <vector>

#include "foundation/QovIdentity.h"
#include "foundation/QovPath.h"
#include "foundation/QovTextFile.h"
#include "winlayer/strings.h"

namespace {

// Each marker has a single digit because markers are found by plain text search: "%1" would also
// match the start of "%10".
const wchar_t kApiQuery[] = L"?p=%1&l=%2&v=%3&c=%4&a=%5&random=%6&cn=%7&plat=%8";

// A configuration value is read once it is set; while empty it is read again on every call.
std::wstring CachedBaseUrl(std::wstring& cache, const wchar_t* key) {
    // The cache does not record its key, so each key needs a static of its own in the calling
    // function.
    if (cache.empty()) {
        std::wstring value = QovGetOemValue(L"Common", key, TRUE);
        // The added slash lets callers append a query or path directly; an empty value stays empty
        // so that it still reads as not configured.
        if (!value.empty() && value.back() != L'/') value += L'/';
        cache = std::move(value);
    }
    return cache;
}

std::wstring ComputerName() {
    wchar_t buffer[260] = {};
    // On input size is the buffer's capacity, on return the length without the terminator, which
    // is why the text is built from it.
    DWORD size = static_cast<DWORD>(std::size(buffer));
    if (!::GetComputerNameW(buffer, &size)) return std::wstring();
    return std::wstring(buffer, size);
}

// The URL while its markers are replaced: escaped pieces are kept apart so that a later marker never
// matches inside them (an escaped "%5B" would otherwise take the argument's place).
struct UrlPiece {
    std::wstring text;
    // True for an inserted escaped value, which later calls of ReplaceMarker carry over unread.
    bool sealed;
};

// Rebuilds the list of pieces in order, so joining their texts gives the URL at any stage. Each
// open piece is searched by itself, and a marker is not recognised across a border between two
// pieces.
void ReplaceMarker(std::vector<UrlPiece>& pieces, const std::wstring& marker, const std::wstring& value,
                   bool seal) {
    std::vector<UrlPiece> result;
    for (auto& piece : pieces) {
        if (piece.sealed) {
            result.push_back(std::move(piece));
            continue;
        }
        // Without a seal the value melts into the open text, so later markers inside it are
        // replaced as well.
        if (!seal) {
            wstr::ReplaceAll(piece.text, marker, value);
            result.push_back(std::move(piece));
            continue;
        }
        size_t start = 0;
        // Cuts the piece at each hit: with the value "1.2", "&v=%3&c=%4" becomes open "&v=",
        // sealed "1.2" and open "&c=%4", where "%4" can still be found.
        for (size_t hit; (hit = piece.text.find(marker, start)) != std::wstring::npos; start = hit + marker.size()) {
            result.push_back({piece.text.substr(start, hit - start), false});
            result.push_back({value, true});
        }
        // The rest after the last hit, or the whole piece when the marker does not occur.
        result.push_back({piece.text.substr(start), false});
    }
    pieces = std::move(result);
}

using DownloadToCacheFileFn = HRESULT(WINAPI*)(IUnknown*, const wchar_t*, wchar_t*, DWORD, DWORD, void*);

// urlmon is loaded only by the one caller that downloads.
bool DownloadToCacheFile(const std::wstring& url, std::wstring& cacheFile) {
    // Blocks until the download ends. cacheFile is written only on success, and the library is
    // released whether or not the function was found.
    HMODULE urlmon = ::LoadLibraryW(L"urlmon.dll");
    if (!urlmon) return false;
    auto download = reinterpret_cast<DownloadToCacheFileFn>(
        reinterpret_cast<void*>(::GetProcAddress(urlmon, "URLDownloadToCacheFileW")));
    bool ok = false;
    if (download) {
        wchar_t path[1024] = {};
        ok = SUCCEEDED(download(nullptr, url.c_str(), path, static_cast<DWORD>(std::size(path)), 0, nullptr));
        if (ok) cacheFile = path;
    }
    ::FreeLibrary(urlmon);
    return ok;
}

}  // namespace

std::wstring QovGetHomeUrl() {
    static std::wstring cache;
    return CachedBaseUrl(cache, L"Home");
}

std::wstring QovGetSiteUrl() { return QovGetHomeUrl(); }

std::wstring QovSiteDomainFromHomeUrl(const std::wstring& homeUrl) {
    std::wstring domain = wstr::Lower(homeUrl);
    wstr::ReplaceAll(domain, L"http://", L"");
    wstr::ReplaceAll(domain, L"www.", L"");
    return wstr::Trim(domain, L"/");
}

std::wstring QovGetSiteDomain() { return QovSiteDomainFromHomeUrl(QovGetHomeUrl()); }

std::wstring QovGetSupportEmail() {
    static std::wstring cache;
    if (cache.empty()) {
        const std::wstring domain = QovGetSiteDomain();
        // Stored only when a domain is known; otherwise the cache stays empty and the next call
        // tries again, so no address without a domain is returned.
        if (!domain.empty()) cache = L"support@" + domain;
    }
    return cache;
}

std::wstring QovGetApiBaseUrl() {
    static std::wstring cache;
    return CachedBaseUrl(cache, L"API");
}

std::wstring QovBuildApiUrl(const std::wstring& baseUrl, const std::wstring& product, const std::wstring& lcid,
                            const std::wstring& version, const std::wstring& command,
                            const std::wstring& argument, int tickCount, const std::wstring& computerName) {
    if (baseUrl.empty()) return std::wstring();
    // The URL starts as one open piece and is split only by the two sealed values. Product, lcid,
    // command and argument go in as open text: an argument "%7" would end as the escaped computer
    // name.
    std::vector<UrlPiece> pieces{{baseUrl + kApiQuery, false}};
    ReplaceMarker(pieces, L"%1", wstr::Lower(product), false);
    ReplaceMarker(pieces, L"%2", lcid, false);
    ReplaceMarker(pieces, L"%3", QovEscapeUrlValue(version), true);
    ReplaceMarker(pieces, L"%4", command, false);
    ReplaceMarker(pieces, L"%5", argument, false);
    ReplaceMarker(pieces, L"%6", wstr::Format(L"%d", tickCount), false);
    ReplaceMarker(pieces, L"%7", QovEscapeUrlValue(computerName), true);
    ReplaceMarker(pieces, L"%8", L"x86", false);
    std::wstring url;
    for (const auto& piece : pieces) url += piece.text;
    return url;
}

std::wstring QovGetApiUrl(const std::wstring& product, const std::wstring& lcid, const std::wstring& version,
                          const std::wstring& command, const std::wstring& argument) {
    const std::wstring base = QovGetApiBaseUrl();
    // Tested before the tick count and computer name are read, since neither is needed without a
    // base.
    if (base.empty()) return std::wstring();
    // The tick count wraps into negative numbers after 24.8 days, as the server expects.
    const int ticks = static_cast<int>(::GetTickCount());
    // The tick count makes requests sent at different ticks differ in their URL, so a cached reply
    // to an earlier one is not found for them.
    return QovBuildApiUrl(base, product, lcid, version, command, argument, ticks, ComputerName());
}

void QovOpenApiUrl(const std::wstring& product, const std::wstring& lcid, const std::wstring& version,
                   const std::wstring& command, const std::wstring& argument) {
    const std::wstring url = QovGetApiUrl(product, lcid, version, command, argument);
    // The shell would open an empty text as the current folder.
    if (url.empty()) return;
    ::ShellExecuteW(nullptr, L"open", url.c_str(), nullptr, nullptr, SW_SHOW);
}

void QovOpenApiUrlForLcid(const std::wstring& product, int lcid, const std::wstring& version,
                          const std::wstring& command, const std::wstring& argument) {
    // The number goes in as decimal text: 0x0409 is sent as "1033".
    QovOpenApiUrl(product, wstr::Format(L"%d", lcid), version, command, argument);
}

// A missing base, a failed download, an unreadable file and an empty reply all give an empty text,
// so the caller cannot tell them apart.
std::wstring QovDownloadApiText(const std::wstring& product, int lcid, const std::wstring& version,
                                const std::wstring& command, const std::wstring& argument) {
    const std::wstring url = QovGetApiUrl(product, wstr::Format(L"%d", lcid), version, command, argument);
    if (url.empty()) return std::wstring();
    std::wstring cacheFile;
    if (!DownloadToCacheFile(url, cacheFile) || !QovIsFileExists(cacheFile)) return std::wstring();
    std::wstring text;
    if (!QovLoadTextFile(cacheFile, text)) return std::wstring();
    return text;
}

std::wstring QovGetProductApiUrl() {
    // The parameters l, v, c and a stay in the query without a value, while random, cn and plat
    // are still filled in.
    return QovGetApiUrl(wstr::Lower(QovGetInnerProductName()), L"", L"", L"", L"");
}

std::wstring QovEscapeUrlValue(const std::wstring& text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::wstring escaped;
    // Works on UTF-8 bytes, so one character can give several escapes: "é" is C3 A9 and becomes
    // "%C3%A9". The unsigned type keeps bytes above 0x7F positive when they index kHex.
    for (unsigned char byte : wstr::ToUtf8(text)) {
        const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                                (byte >= '0' && byte <= '9') || byte == '-' || byte == '_' || byte == '.' ||
                                byte == '~';
        if (unreserved) {
            escaped += static_cast<wchar_t>(byte);
        } else {
            escaped += L'%';
            // High half first: C3 gives index 12, "C", and then index 3, "3".
            escaped += static_cast<wchar_t>(kHex[byte >> 4]);
            escaped += static_cast<wchar_t>(kHex[byte & 0x0F]);
        }
    }
    return escaped;
}
