// Local copies of what a URL names: the browser cache, downloads through URLMon, copies into the
// global object's temp folder.
#include "foundation/QovURL.h"

#include <wininet.h>

#include <vector>

#include "foundation/QovFileStream.h"
#include "foundation/QovGlobal.h"
#include "foundation/QovMd5.h"
#include "foundation/QovMessage.h"
#include "foundation/QovPath.h"
#include "winlayer/strings.h"

namespace {

constexpr DWORD kCacheEntryBytes = 8192;
constexpr size_t kMaxNameTitle = 50;

// The local file of the cache entry for url, or empty; an entry larger than the buffer counts as
// not cached.
std::wstring CachedFile(const std::wstring& url) {
    std::vector<unsigned char> buf(kCacheEntryBytes);
    auto* entry = reinterpret_cast<INTERNET_CACHE_ENTRY_INFOW*>(buf.data());
    DWORD size = kCacheEntryBytes;
    if (!::GetUrlCacheEntryInfoW(url.c_str(), entry, &size) || !entry->lpszLocalFileName) return std::wstring();
    return std::wstring(entry->lpszLocalFileName);
}

void LogDownloadFailure(const std::wstring& url, HRESULT hr) {
    MorvekLog(QovFormatMessage2(L"Failed to download file: %1, %2", url,
                                wstr::Format(L"0x%08x", static_cast<unsigned>(hr))));
}

// A download that failed may have left part of the file behind.
void RemovePartial(const std::wstring& path) {
    if (QovIsFileExists(path)) ::DeleteFileW(path.c_str());
}

// Watches a download for a body cut short: the platform reports fewer bytes than the server
// announced as success, which would leave a partial file as if complete. Passes the progress on to
// the URL when one is given.
class CDownloadWatch : public IBindStatusCallback {
public:
    explicit CDownloadWatch(CQovURL* url) : m_url(url) {}
    bool IsCutShort() const { return m_cutShort; }

    STDMETHODIMP QueryInterface(REFIID, void** ppv) override {
        if (ppv) *ppv = nullptr;
        return E_NOTIMPL;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 1; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP OnStartBinding(DWORD, IBinding*) override { return E_NOTIMPL; }
    STDMETHODIMP GetPriority(LONG*) override { return E_NOTIMPL; }
    STDMETHODIMP OnLowResource(DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP OnProgress(ULONG progress, ULONG progressMax, ULONG statusCode, LPCWSTR statusText) override {
        if (statusCode == BINDSTATUS_ENDDOWNLOADDATA) m_cutShort = progressMax > 0 && progress < progressMax;
        return m_url ? m_url->OnProgress(progress, progressMax, statusCode, statusText) : S_OK;
    }
    STDMETHODIMP OnStopBinding(HRESULT, LPCWSTR) override { return E_NOTIMPL; }
    STDMETHODIMP GetBindInfo(DWORD*, BINDINFO*) override { return E_NOTIMPL; }
    STDMETHODIMP OnDataAvailable(DWORD, DWORD, FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    STDMETHODIMP OnObjectAvailable(REFIID, IUnknown*) override { return E_NOTIMPL; }

private:
    CQovURL* m_url;
    bool m_cutShort = false;
};

// URLDownloadToFileW watched for a body cut short; a failure leaves no file at path.
HRESULT WatchedDownload(const std::wstring& url, const std::wstring& path, CQovURL* progress) {
    CDownloadWatch watch(progress);
    HRESULT hr = ::URLDownloadToFileW(nullptr, url.c_str(), path.c_str(), 0, &watch);
    if (SUCCEEDED(hr) && watch.IsCutShort()) hr = INET_E_DOWNLOAD_FAILURE;
    if (FAILED(hr)) RemovePartial(path);
    return hr;
}

}  // namespace

std::wstring CQovURL::GetCacheFile(bool download) {
    if (IsLocalFile()) return GetFilePath();
    std::wstring url = m_url;
    if (wstr::StartsWithNoCase(url, L"http:")) url.replace(0, 5, L"http:");
    for (wchar_t& c : url)
        if (c == L'\\') c = L'/';
    std::wstring path = CachedFile(QovRemoveUrlFragment(url));
    if ((path.empty() || !QovIsFileExists(path)) && download) {
        if (!DownloadToTempFile(path)) return std::wstring();
    }
    if (path.empty() || !QovIsFileExists(path)) return std::wstring();
    if (path.find(L'%') != std::wstring::npos) {
        // The unescaped name may hold separators and dots: only a plain name inside the temp folder.
        std::wstring name = QovUrlUnescape(QovExtractFileName(path));
        if (!QovMakeUrlFileName(name)) {
            MorvekLog1(L"Failed to copy cache file: %1", path);
            return std::wstring();
        }
        std::wstring copy = MorvekGetGlobal()->GetTempFolder() + name;
        if (!QovCopyFile(path, copy, false)) return std::wstring();
        path = copy;
    }
    return path;
}

bool CQovURL::DownloadToTempFile(std::wstring& path) {
    m_redirect.clear();
    wchar_t cacheFile[MAX_PATH] = {};
    CDownloadWatch watch(this);
    HRESULT hr = ::URLDownloadToCacheFileW(nullptr, m_url.c_str(), cacheFile, MAX_PATH, 0, &watch);
    if (SUCCEEDED(hr) && watch.IsCutShort()) {
        // The cache would hand the partial entry out again.
        ::DeleteUrlCacheEntryW(QovRemoveUrlFragment(m_url).c_str());
        RemovePartial(cacheFile);
        hr = INET_E_DOWNLOAD_FAILURE;
    }
    if (FAILED(hr)) {
        LogDownloadFailure(m_url, hr);
        return false;
    }
    std::wstring name = QovExtractFileName(cacheFile);
    if (!QovMakeUrlFileName(name)) name = QovGetStringMD5Text(m_url);
    path = MorvekGetGlobal()->GetTempFolder() + name;
    if (QovIsFileExists(cacheFile)) {
        path = QovCopyFileToUniqueName(cacheFile, path);
        return !path.empty();
    }
    QovMakeUniqueFileName(path);
    hr = WatchedDownload(m_url, path, this);
    if (FAILED(hr)) {
        LogDownloadFailure(m_url, hr);
        return false;
    }
    return true;
}

bool CQovURL::DownloadToFile(const std::wstring& target) {
    if (QovIsFileExists(target) && !::DeleteFileW(target.c_str())) {
        MorvekLog1(L"Failed to delete file: %1", target);
        return false;
    }
    // Downloaded beside the target and moved into place whole, so the target never holds a part.
    std::wstring part = target + L".part";
    QovMakeUniqueFileName(part);
    HRESULT hr = WatchedDownload(m_url, part, nullptr);
    if (SUCCEEDED(hr) && !::MoveFileExW(part.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        hr = HRESULT_FROM_WIN32(::GetLastError());
        RemovePartial(part);
    }
    if (FAILED(hr)) {
        LogDownloadFailure(m_url, hr);
        return false;
    }
    return QovIsFileExists(target);
}

std::wstring CQovURL::GetLocalCopy(bool download) {
    std::wstring cache = GetCacheFile(download);
    if (cache.empty() || !QovIsFileExists(cache)) return std::wstring();
    const std::wstring cacheTitle = QovExtractFileTitle(cache);
    std::wstring title = cacheTitle;
    for (wchar_t& c : title)
        if (c == L'%') c = L'_';
    if (title.size() > kMaxNameTitle || !QovIsPlainFileName(title)) title = QovGetStringMD5Text(title);
    QovMakeValidFileName(title);
    if (title == cacheTitle) return cache;
    std::wstring name = title + QovExtractFileExt(cache);
    if (!QovMakeUrlFileName(name)) return std::wstring();
    return QovCopyFileToUniqueName(cache, MorvekGetGlobal()->GetTempFolder() + name);
}

bool CQovURL::GetLocalCopy(std::wstring& path, bool download) {
    path = GetLocalCopy(download);
    return !path.empty() && QovIsFileExists(path);
}
