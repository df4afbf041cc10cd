// Charset names and code-page information through the system's MLang object.
#include <windows.h>
#include <mlang.h>

#include "foundation/QovTextFile.h"
#include "winlayer/com.h"

namespace {

// Not in MinGW's import libraries.
constexpr IID kIidMultiLanguage = {0x275C23E1, 0x3747, 0x11D0, {0x9F, 0xEA, 0x00, 0xAA, 0x00, 0x3F, 0x86, 0x46}};

// Gives a null pointer on failure, for instance on a thread without COM; the two lookup helpers
// below accept null and return false.
ComPtr<IMultiLanguage> CreateMultiLanguage(DWORD context) {
    ComPtr<IMultiLanguage> ml;
    if (FAILED(::CoCreateInstance(CLSID_CMultiLanguage, nullptr, context, kIidMultiLanguage,
                                  reinterpret_cast<void**>(ml.GetAddressOf()))))
        ml.Reset();
    return ml;
}

// For the calls that may come from a thread without COM: initialise it for the one call.
class CComScope {
public:
    CComScope() : m_hr(::CoInitialize(nullptr)) {}
    ~CComScope() {
        // A thread that already had COM gets S_FALSE, which counts as success and must be balanced
        // too. If the thread uses another threading model the call fails, and nothing may be
        // undone.
        if (SUCCEEDED(m_hr)) ::CoUninitialize();
    }
    CComScope(const CComScope&) = delete;
    CComScope& operator=(const CComScope&) = delete;

private:
    HRESULT m_hr;
};

// The caller's structure is filled in only when this returns true, so it must not be read
// otherwise. Anything but S_OK counts as not found.
bool GetCharsetInfo(IMultiLanguage* ml, const std::wstring& charset, MIMECSETINFO& info) {
    if (!ml || charset.empty()) return false;
    CQovBstr name(charset);
    info = {};
    return ml->GetCharsetInfo(name, &info) == S_OK;
}

bool GetCodePageInfo(IMultiLanguage* ml, UINT codePage, MIMECPINFO& info) {
    if (!ml) return false;
    info = {};
    return ml->GetCodePageInfo(codePage, &info) == S_OK;
}

// The fixed-size name fields of MLang's structures need not be terminated.
template <size_t N>
std::wstring FieldText(const WCHAR (&field)[N]) {
    // Stops at the first null or at the end of the array, so a completely filled field is not read
    // past its end.
    size_t n = 0;
    while (n < N && field[n]) ++n;
    return std::wstring(field, n);
}

}  // namespace

UINT QovCharsetToCodePage(const std::wstring& charset) {
    MIMECSETINFO info;
    ComPtr<IMultiLanguage> ml = CreateMultiLanguage(CLSCTX_ALL);
    // The encoding's own code page is taken, not the family's: "iso-8859-1" gives 28591 rather
    // than 1252. 0 means unknown.
    return GetCharsetInfo(ml.Get(), charset, info) ? info.uiInternetEncoding : 0;
}

// Takes two lookups, name to code page and code page to GDI charset. The failure value 0 is also
// ANSI_CHARSET, so callers cannot tell the two apart.
BYTE QovCharsetToGdiCharset(const std::wstring& charset) {
    const UINT codePage = QovCharsetToCodePage(charset);
    if (!codePage) return 0;
    MIMECPINFO info;
    ComPtr<IMultiLanguage> ml = CreateMultiLanguage(CLSCTX_ALL);
    return GetCodePageInfo(ml.Get(), codePage, info) ? info.bGDICharset : 0;
}

std::string QovUnicodeToCharset(const std::wstring& charset, const std::wstring& text) {
    // An unknown charset is not reported here: the conversion is then called with code page 0,
    // which Windows defines as the system's ANSI code page.
    return QovUnicodeToMultiByte(QovCharsetToCodePage(charset), text);
}

std::wstring QovCharsetToUnicode(const std::wstring& charset, const std::string& text) {
    return QovMultiByteToUnicode(QovCharsetToCodePage(charset), text);
}

// On success the caller owns the string and frees it with SysFreeString. When the name is not
// found, *out is left untouched.
bool QovGetCanonicalCharset(const std::wstring& charset, BSTR* out) {
    if (!out) return false;
    // Declared before ml so that it is destroyed after it: the interface must be released before
    // CoUninitialize.
    CComScope com;
    MIMECSETINFO info;
    ComPtr<IMultiLanguage> ml = CreateMultiLanguage(CLSCTX_INPROC_SERVER);
    if (!GetCharsetInfo(ml.Get(), charset, info)) return false;
    *out = ::SysAllocString(FieldText(info.wszCharset).c_str());
    return *out != nullptr;
}

std::wstring QovGetDefaultWebCharset() {
    CComScope com;
    MIMECPINFO info;
    ComPtr<IMultiLanguage> ml = CreateMultiLanguage(CLSCTX_INPROC_SERVER);
    if (GetCodePageInfo(ml.Get(), ::GetACP(), info)) {
        std::wstring name = FieldText(info.wszWebCharset);
        // An empty name field is treated like a failed lookup and falls through to the fixed
        // default.
        if (!name.empty()) return name;
    }
    return L"iso-8859-1";
}

bool QovGetAnsiCodePageDescription(BSTR* out) {
    if (!out) return false;
    CComScope com;
    MIMECPINFO info;
    ComPtr<IMultiLanguage> ml = CreateMultiLanguage(CLSCTX_INPROC_SERVER);
    if (!GetCodePageInfo(ml.Get(), ::GetACP(), info)) return false;
    *out = ::SysAllocString(FieldText(info.wszDescription).c_str());
    return *out != nullptr;
}

// Turns a locale id into a language tag, such as 0x0409 into "en-us". It has no CComScope, so the
// calling thread must have COM ready; every failure gives an empty text.
std::wstring QovLcidToRfc1766(LCID lcid) {
    if (!lcid) return {};
    ComPtr<IMultiLanguage> ml = CreateMultiLanguage(CLSCTX_ALL);
    if (!ml) return {};
    CQovBstr name;
    if (ml->GetRfc1766FromLcid(lcid, name.Address()) != S_OK) return {};
    return name.Text();
}
