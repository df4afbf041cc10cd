// One URL, normalised when it is built: a file URL or a drive path becomes a plain local path, any
// other URL a canonical, unescaped URL text. Answers questions about its parts and makes local
// copies of what it names, from the browser cache or by a download.
#pragma once

#include <windows.h>
#include <urlmon.h>

#include <string>

#include "foundation/QovTypes.h"

// The object is its own binding status callback during a download and passes the progress on to
// the global object. It is not reference counted: it lives on the stack or as a member and is
// never deleted through the interface.
class CQovURL : public IBindStatusCallback {
public:
    CQovURL() = default;
    CQovURL(const std::wstring& text, UINT codePage, bool unescape);
    // Copies the URL text only; the redirect text starts empty.
    CQovURL(const CQovURL& other) : m_url(other.m_url) {}
    CQovURL& operator=(const CQovURL& other) {
        m_url = other.m_url;
        m_redirect.clear();
        return *this;
    }

    // Stores the text as it stands, without parsing.
    void SetURL(const std::wstring& text) {
        m_url = text;
        m_redirect.clear();
    }
    const std::wstring& GetURL() const { return m_url; }
    // The last address a download started by this object was redirected to.
    std::wstring GetRedirectURL() const { return m_redirect; }

    bool IsDrivePath() const;
    bool IsLocalFile() const;
    // The local path (no fragment or query), or empty for a web URL.
    std::wstring GetFilePath() const;
    CQovURL GetBaseURL() const;
    // This URL becomes other resolved against it.
    bool Combine(const CQovURL& other);
    // A usable file name for what the URL names; false when it names none.
    bool GetFileName(std::wstring& name) const;
    std::wstring GetFileExt() const;
    // The extension of the name and those of the file names in the query.
    bool GetFileExts(QovStringArray& exts) const;
    bool HasFileExt(const QovStringArray& exts) const;
    std::wstring GetHostName() const;
    std::wstring GetQueryPart() const;
    bool GetQuery(std::wstring& query) const;
    std::wstring GetPath() const;
    bool IsSameURL(const std::wstring& text) const;
    bool IsSameURL(const CQovURL& other) const;

    // A local file holding the URL's content (the file itself, the cache entry or a download).
    std::wstring GetCacheFile(bool download);
    // The same under a plain name, copied into the temp folder when the cache name is not usable.
    std::wstring GetLocalCopy(bool download);
    bool GetLocalCopy(std::wstring& path, bool download);
    bool DownloadToTempFile(std::wstring& path);
    // Replaces target; a failed or cut-short download leaves no file there.
    bool DownloadToFile(const std::wstring& target);

    // IUnknown: no reference counting and no interfaces.
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override { return 1; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    // IBindStatusCallback: only the progress is taken.
    STDMETHODIMP OnStartBinding(DWORD, IBinding*) override { return E_NOTIMPL; }
    STDMETHODIMP GetPriority(LONG*) override { return E_NOTIMPL; }
    STDMETHODIMP OnLowResource(DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP OnProgress(ULONG progress, ULONG progressMax, ULONG statusCode, LPCWSTR statusText) override;
    STDMETHODIMP OnStopBinding(HRESULT, LPCWSTR) override { return E_NOTIMPL; }
    STDMETHODIMP GetBindInfo(DWORD*, BINDINFO*) override { return E_NOTIMPL; }
    STDMETHODIMP OnDataAvailable(DWORD, DWORD, FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    STDMETHODIMP OnObjectAvailable(REFIID, IUnknown*) override { return E_NOTIMPL; }

private:
    std::wstring m_url;
    std::wstring m_redirect;
};

// The platform's unescaping (4,096 characters).
std::wstring QovUrlUnescape(const std::wstring& text);
std::wstring QovRemoveUrlFragment(const std::wstring& text);
std::wstring QovGetUrlFragment(const std::wstring& text);
bool QovUrlHasEscapes(const std::wstring& text);
// Letters A-Z and a-z, digits and . - _ @ ( ) [ ] { } only; an empty text is plain.
bool QovIsPlainFileName(const std::wstring& name);
// A file name taken from a URL, made valid; false for a name that is empty, "." or "..", which
// would name a folder instead of a file in it.
bool QovMakeUrlFileName(std::wstring& name);
