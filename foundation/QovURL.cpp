// Parsing a URL and the questions about its parts.
#include "foundation/QovURL.h"

#include <shlwapi.h>

#include <vector>

#include "foundation/QovGlobal.h"
#include "foundation/QovMd5.h"
#include "foundation/QovPath.h"
#include "foundation/QovStringList.h"
#include "foundation/QovTextFile.h"
#include "winlayer/strings.h"

namespace {

// Buffer size in characters, terminator included. A URL whose result does not fit makes the
// platform call fail, and the helpers then give an empty text instead of a cut one.
constexpr DWORD kUrlChars = 4096;
constexpr DWORD kPathChars = 1024;
constexpr DWORD kHostChars = 260;
// GetFileName replaces a title longer than this by its MD5 text.
constexpr size_t kMaxNameTitle = 50;

// Only capital hexadecimal digits match; "%25" goes before "%20", so an escaped "%" followed by
// "20" ends as a blank.
void ApplyEscapeTable(std::wstring& text) {
    // Each entry of the table starts with "%", so a text without one cannot match.
    if (text.find(L'%') == std::wstring::npos) return;
    static const wchar_t* const table[][2] = {
        {L"%5E", L"^"}, {L"%26", L"&"}, {L"%60", L"`"},  {L"%7B", L"{"},  {L"%7D", L"}"},
        {L"%7C", L"|"}, {L"%5D", L"]"}, {L"%5B", L"["},  {L"%22", L"\""}, {L"%3C", L"<"},
        {L"%3E", L">"}, {L"%5C", L"\\"}, {L"%25", L"%"}, {L"%20", L" "},
    };
    // Each row runs once over the whole text, so the order decides what is left: "%255E" becomes
    // "%5E" and stays so, because the "%5E" row has already run.
    for (const auto& row : table) wstr::ReplaceAll(text, row[0], row[1]);
}

// Empty when the platform cannot turn the URL into a path.
std::wstring PathFromUrl(const std::wstring& url) {
    std::vector<wchar_t> buf(kPathChars);
    DWORD len = kPathChars;
    // S_FALSE, the platform's answer for a text that is already a DOS path, passes this test, so
    // drive paths may come through here too.
    if (FAILED(::PathCreateFromUrlW(url.c_str(), buf.data(), &len, 0))) return std::wstring();
    return std::wstring(buf.data());
}

// Failure gives an empty text, which UnescapeW passes on, so the URL being built ends up empty.
std::wstring CanonicalizeW(const std::wstring& url) {
    std::vector<wchar_t> buf(kUrlChars);
    DWORD len = kUrlChars;
    if (FAILED(::UrlCanonicalizeW(url.c_str(), buf.data(), &len, 0))) return std::wstring();
    return std::wstring(buf.data());
}

// Works on a terminated copy because the platform writes in place; unescaping does not lengthen a
// text, so the copy is large enough. On failure the input comes back unchanged.
std::wstring UnescapeW(const std::wstring& url) {
    std::vector<wchar_t> buf(url.begin(), url.end());
    buf.push_back(L'\0');
    if (FAILED(::UrlUnescapeW(buf.data(), nullptr, nullptr, URL_UNESCAPE_INPLACE))) return url;
    return std::wstring(buf.data());
}

// Escaped bytes of a multi-byte encoding (UTF-8 above all) become the characters they encode.
std::wstring CanonicalizeEscaped(const std::wstring& url, UINT codePage, bool unescape) {
    // The detour through bytes lets several escapes form one character: "%C3%A9" unescapes to the
    // bytes C3 A9, which code page 65001 turns into a single "é". The wide functions would see two
    // characters.
    std::string bytes = QovUnicodeToMultiByte(CP_ACP, url);
    std::vector<char> buf(kUrlChars);
    DWORD len = kUrlChars;
    if (FAILED(::UrlCanonicalizeA(bytes.c_str(), buf.data(), &len, 0))) return std::wstring();
    if (unescape) ::UrlUnescapeA(buf.data(), nullptr, nullptr, URL_UNESCAPE_INPLACE);
    bytes = buf.data();
    // 0 means the caller named no code page, and 1200 is UTF-16, which cannot describe single
    // bytes; for both the page is detected from the unescaped bytes.
    if (codePage == 0 || codePage == 1200) codePage = QovDetectCodePage(bytes);
    return QovMultiByteToUnicode(codePage, bytes);
}

// Gives the text's size when nothing is found, so the result can go straight into resize or substr
// and then cuts nothing.
size_t FirstOf(const std::wstring& text, const wchar_t* chars) {
    size_t pos = text.find_first_of(chars);
    return pos == std::wstring::npos ? text.size() : pos;
}

}  // namespace

// Picks one of three routes: file URL, drive path, or any other URL. The file test comes first
// because the later steps expect a text that is not a file URL. An empty text leaves the object
// empty.
CQovURL::CQovURL(const std::wstring& text, UINT codePage, bool unescape) {
    if (text.empty()) return;
    std::wstring url = text;
    if (unescape) ApplyEscapeTable(url);
    if (::UrlIsW(url.c_str(), URLIS_FILEURL)) {
        m_url = PathFromUrl(url);
        ApplyEscapeTable(m_url);
        return;
    }
    // A colon as the second character marks a drive path. It is canonicalised like a URL, which
    // resolves "." and ".." steps, and then turned back into a path.
    if (url.size() >= 2 && url[1] == L':') {
        m_url = PathFromUrl(UnescapeW(CanonicalizeW(url)));
        return;
    }
    if (wstr::StartsWith(url, L"//")) url = L"http:" + url;
    // Only a text that still holds a "%" after the table needs the byte route and its code page;
    // the rest stays in wide characters throughout.
    if (url.find(L'%') != std::wstring::npos)
        m_url = CanonicalizeEscaped(url, codePage, unescape);
    else
        m_url = UnescapeW(CanonicalizeW(url));
    // Canonicalising can itself yield a file URL, so the result is tested again and reduced to a
    // plain path.
    if (IsLocalFile()) m_url = GetFilePath();
}

bool CQovURL::IsDrivePath() const { return m_url.size() >= 2 && m_url[1] == L':'; }

// Both forms are tested because SetURL stores a file URL without turning it into a path. An empty
// text is not handed to the platform.
bool CQovURL::IsLocalFile() const {
    return (!m_url.empty() && ::UrlIsW(m_url.c_str(), URLIS_FILEURL)) || IsDrivePath();
}

std::wstring CQovURL::GetFilePath() const {
    std::wstring path;
    if (IsDrivePath())
        path = m_url;
    else if (wstr::StartsWithNoCase(m_url, L"file:"))
        path = PathFromUrl(m_url);
    else
        return std::wstring();
    // Separators are unified first, then everything from the first "#" or "?" is dropped:
    // "C:/a/b.htm#top" gives "C:\a\b.htm".
    for (wchar_t& c : path)
        if (c == L'/') c = L'\\';
    path.resize(FirstOf(path, L"#?"));
    return path;
}

CQovURL CQovURL::GetBaseURL() const {
    if (IsLocalFile()) return CQovURL(QovExtractFilePath(GetFilePath()), 0, true);
    std::wstring text = m_url;
    text.resize(FirstOf(text, L"?"));
    text.resize(FirstOf(text, L"#"));
    size_t slash = text.rfind(L'/');
    if (slash != std::wstring::npos) text.resize(slash + 1);
    return CQovURL(text, 0, true);
}

bool CQovURL::Combine(const CQovURL& other) {
    // A resource path or a local file is complete in itself and replaces this URL instead of being
    // resolved against it.
    if (MorvekGetGlobal()->IsResourceFilePath(other.m_url) || other.IsLocalFile()) {
        m_url = other.m_url;
        return true;
    }
    // "//x" would name another host; resolved as "/x" it stays on this one.
    std::wstring relative = other.m_url;
    while (wstr::StartsWith(relative, L"//")) relative.erase(0, 1);
    std::vector<wchar_t> buf(kUrlChars);
    DWORD len = kUrlChars;
    // On failure this URL keeps its old value.
    if (FAILED(::UrlCombineW(m_url.c_str(), relative.c_str(), buf.data(), &len, 0))) return false;
    // Building a new object normalises the result, so a file URL made from a local base becomes a
    // plain path again.
    m_url = CQovURL(std::wstring(buf.data()), 0, false).m_url;
    return true;
}

// Leaves name untouched when it returns false. A drive path without a usable file name falls
// through to the URL rules below.
bool CQovURL::GetFileName(std::wstring& name) const {
    if (IsDrivePath()) {
        std::wstring fileName = QovExtractFileName(GetFilePath());
        if (!fileName.empty() && fileName != L"." && fileName != L"..") {
            name = fileName;
            return true;
        }
    }
    if (wstr::StartsWithNoCase(m_url, L"kv://article/?")) return false;
    std::wstring text = wstr::Left(m_url, kUrlChars - 1);
    text.resize(FirstOf(text, L"?"));
    text.resize(FirstOf(text, L"#"));
    if (wstr::StartsWithNoCase(text, L"kv://")) text = wstr::Trim(text, L"/");
    std::wstring found;
    size_t slash = text.rfind(L'/');
    if (slash == std::wstring::npos) {
        found = text;
    } else {
        found = text.substr(slash + 1);
        if (found.empty()) return false;
    }
    if (!QovMakeUrlFileName(found)) return false;
    // The digest keeps the name short and is the same for the same name; the extension is kept
    // because GetFileExt reads it from this result. A title of 50 characters stays, one of 51 is
    // replaced.
    if (QovExtractFileTitle(found).size() > kMaxNameTitle)
        found = QovGetStringMD5Text(found) + QovExtractFileExt(found);
    name = found;
    return true;
}

std::wstring CQovURL::GetFileExt() const {
    std::wstring name;
    if (!GetFileName(name)) return std::wstring();
    return QovExtractFileExt(name);
}

// Appends to exts without clearing it. Extensions from the query are added only when not yet in
// the list, and the result is true even when nothing was found.
bool CQovURL::GetFileExts(QovStringArray& exts) const {
    std::wstring ext = GetFileExt();
    if (!ext.empty()) exts.push_back(ext);
    std::wstring query;
    GetQuery(query);
    QovStringArray pieces;
    QovSplitText(query, L'&', pieces);
    for (std::wstring& piece : pieces) {
        // Separators become "_" so that each piece reads as one file name: "file=/img/a.png" turns
        // into "file__img_a.png" and gives ".png".
        for (wchar_t& c : piece)
            if (c == L':' || c == L'/' || c == L'\\' || c == L'=' || c == L'&') c = L'_';
        std::wstring pieceExt = QovExtractFileExt(piece);
        if (!pieceExt.empty() && QovFindInArray(exts, pieceExt) < 0) exts.push_back(pieceExt);
    }
    return true;
}

bool CQovURL::HasFileExt(const QovStringArray& exts) const {
    QovStringArray own;
    GetFileExts(own);
    for (const std::wstring& ext : own)
        if (QovFindInArray(exts, ext) >= 0) return true;
    return false;
}

namespace {
std::wstring UrlPart(const std::wstring& url, DWORD part, DWORD chars) {
    std::vector<wchar_t> buf(chars);
    DWORD len = chars;
    if (FAILED(::UrlGetPartW(url.c_str(), buf.data(), &len, part, 0))) return std::wstring();
    return std::wstring(buf.data());
}
}  // namespace

std::wstring CQovURL::GetHostName() const { return UrlPart(m_url, URL_PART_HOSTNAME, kHostChars); }

std::wstring CQovURL::GetQueryPart() const { return UrlPart(m_url, URL_PART_QUERY, kUrlChars); }

// Takes what lies between the first "?" and the following "#". A URL without a query gives true
// and an empty text, so the result does not tell the two apart.
bool CQovURL::GetQuery(std::wstring& query) const {
    query.clear();
    size_t mark = m_url.find(L'?');
    if (mark == std::wstring::npos) return true;
    query = m_url.substr(mark + 1);
    query.resize(FirstOf(query, L"#"));
    return true;
}

std::wstring CQovURL::GetPath() const {
    size_t end = FirstOf(m_url, L"?#");
    size_t scheme = m_url.find(L"://");
    size_t slash = scheme == std::wstring::npos ? m_url.find(L'/') : m_url.find(L'/', scheme + 3);
    if (slash == std::wstring::npos) return m_url.substr(0, end);
    if (end <= slash) return std::wstring();
    return m_url.substr(slash + 1, end - slash - 1);
}

bool CQovURL::IsSameURL(const std::wstring& text) const { return IsSameURL(CQovURL(text, 0, true)); }

// Local files are compared by their long paths, so a short 8.3 name can match its long form.
// Letter case is ignored in both comparisons.
bool CQovURL::IsSameURL(const CQovURL& other) const {
    if (IsLocalFile() && other.IsLocalFile())
        return wstr::EqualNoCase(QovGetLongPath(GetFilePath()), QovGetLongPath(other.GetFilePath()));
    return wstr::EqualNoCase(m_url, other.m_url);
}

STDMETHODIMP CQovURL::QueryInterface(REFIID, void** ppv) {
    if (ppv) *ppv = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP CQovURL::OnProgress(ULONG progress, ULONG progressMax, ULONG statusCode, LPCWSTR statusText) {
    std::wstring status = wstr::FromPtr(statusText);
    // With this status code the text is the new address; a later redirect overwrites an earlier
    // one.
    if (statusCode == BINDSTATUS_REDIRECTING) m_redirect = status;
    MorvekGetGlobal()->OnDownloadProgress(progress, progressMax, status);
    return S_OK;
}

// ---- free functions ----

std::wstring QovUrlUnescape(const std::wstring& text) {
    std::vector<wchar_t> buf(kUrlChars);
    // At most 4,095 characters are copied, so the zero-filled buffer keeps its terminator.
    size_t n = text.size() < kUrlChars - 1 ? text.size() : kUrlChars - 1;
    std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n), buf.begin());
    ::UrlUnescapeW(buf.data(), nullptr, nullptr, URL_UNESCAPE_INPLACE);
    return std::wstring(buf.data());
}

std::wstring QovRemoveUrlFragment(const std::wstring& text) { return text.substr(0, FirstOf(text, L"#")); }

std::wstring QovGetUrlFragment(const std::wstring& text) {
    size_t mark = text.find(L'#');
    return mark == std::wstring::npos ? std::wstring() : text.substr(mark + 1);
}

bool QovUrlHasEscapes(const std::wstring& text) { return text.find(L'%') != std::wstring::npos; }

bool QovIsPlainFileName(const std::wstring& name) {
    for (wchar_t c : name) {
        // wcschr also finds the terminating zero of its list, so a zero character counts as plain
        // here and is rejected separately below.
        bool plain = (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9') ||
                     wcschr(L".-_@()[]{}", c) != nullptr;
        if (!plain || c == L'\0') return false;
    }
    return true;
}

bool QovMakeUrlFileName(std::wstring& name) {
    // A valid file name may still hold a backslash; taken from a URL it would name a folder.
    for (wchar_t& c : name)
        if (c == L'\\') c = L'-';
    QovMakeValidFileName(name);
    // Tested last because making the name valid can change it. The name has been altered even when
    // the result is false.
    return !name.empty() && name != L"." && name != L"..";
}
