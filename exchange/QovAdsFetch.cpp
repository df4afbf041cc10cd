// The feed's way to the network: URLMon's download through the browser cache, replaceable by tests.
#include "exchange/QovAdsFeed.h"

#include <windows.h>
#include <urlmon.h>

#include <utility>

#include "foundation/QovGlobal.h"

namespace {

// Forwards the download's progress to the global object; everything else is the default.
class CProgressCallback : public IBindStatusCallback {
public:
    // URLMon may ask for further interfaces; it gets E_NOINTERFACE and goes on without them.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (!object) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IBindStatusCallback) {
            *object = static_cast<IBindStatusCallback*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // Lives on the caller's stack for the one blocking download.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    // The count is a constant that never reaches 0, and nothing here deletes the object, since it
    // is a local variable of FetchThroughPlatform.
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    HRESULT STDMETHODCALLTYPE OnStartBinding(DWORD, IBinding*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetPriority(LONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnLowResource(DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnProgress(ULONG done, ULONG total, ULONG, LPCWSTR status) override {
        // The status text may be null, and a std::wstring must not be built from a null pointer.
        MorvekGetGlobal()->OnDownloadProgress(done, total, status ? status : L"");
        // S_OK lets the download go on; E_ABORT here would cancel it.
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnStopBinding(HRESULT, LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetBindInfo(DWORD*, BINDINFO*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnDataAvailable(DWORD, DWORD, FORMATETC*, STGMEDIUM*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnObjectAvailable(REFIID, IUnknown*) override { return S_OK; }
};

bool FetchThroughPlatform(const std::wstring& url, std::wstring& localFile) {
    // Room for 520 characters; the call below takes the size in characters, not bytes.
    wchar_t path[MAX_PATH * 2] = {};
    CProgressCallback progress;
    const HRESULT hr = ::URLDownloadToCacheFileW(nullptr, url.c_str(), path, MAX_PATH * 2, 0, &progress);
    if (FAILED(hr)) {
        MorvekLog1(L"Failed to download: %1", url);
        return false;
    }
    // Set on success only, so a failed download leaves the caller's path as it was.
    localFile = path;
    return true;
}

QovAdsFetcher& CurrentFetcher() {
    // Built on first use, so a fetcher can be set even while other files' static objects are still
    // being initialised.
    static QovAdsFetcher fetcher = FetchThroughPlatform;
    return fetcher;
}

}  // namespace

QovAdsFetcher QovSetAdsFetcher(QovAdsFetcher fetcher) {
    // Moving leaves the stored function in an unspecified state, so the next line has to assign it
    // in either case. An empty fetcher is never stored, because calling one would throw.
    QovAdsFetcher previous = std::move(CurrentFetcher());
    CurrentFetcher() = fetcher ? std::move(fetcher) : QovAdsFetcher(FetchThroughPlatform);
    return previous;
}

bool QovFetchAdsUrl(const std::wstring& url, std::wstring& localFile) { return CurrentFetcher()(url, localFile); }
