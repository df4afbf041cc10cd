/*
 * Gives the storage engine its shared helpers: text conversion, record encoding, store keys,
 * location paths, file access and the wrappers around store reads and writes. A write passes
 * through UpdateStore, which runs the caller's function in a store update, then calls IndexTitles
 * on the same batch, tells noted damage and tries to reopen a replaced store. FetchValue and
 * FetchRec keep an absent value (S_FALSE) apart from an unreadable one (a failure with a text).
 * Reopen counts and damage notes sit in mutex-guarded maps keyed by the store's address.
 */
#include "product/MorvekCore/engine/KbCommon.h"

#include "winlayer/strings.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <map>
#include <mutex>
#include <string_view>

namespace kbe {

namespace {
LONG g_liveObjects = 0;

// The low byte goes first whatever the machine's own order: 300 (0x12C) is stored as 2C 01 00 00.
void PutU32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
bool GetU32(const std::string& in, size_t& pos, uint32_t& v) {
    // The position is compared first because the unsigned subtraction would wrap for a position
    // past the end. On failure pos stays where it was.
    if (pos > in.size() || in.size() - pos < 4) return false;
    v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<unsigned char>(in[pos + i])) << (8 * i);
    pos += 4;
    return true;
}
}  // namespace

void ObjectCreated() { InterlockedIncrement(&g_liveObjects); }
void ObjectDestroyed() { InterlockedDecrement(&g_liveObjects); }
// Exchanging 0 for 0 changes nothing and returns the current count as an atomic read.
LONG LiveObjects() { return InterlockedCompareExchange(&g_liveObjects, 0, 0); }

HRESULT OutText(BSTR* out, const std::wstring& text) {
    if (!out) return E_POINTER;
    *out = ::SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT OutList(VARIANT* out, const std::vector<std::wstring>& items) {
    if (!out) return E_POINTER;
    ::VariantInit(out);
    SAFEARRAY* psa = ::SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(items.size()));
    if (!psa) return E_OUTOFMEMORY;
    for (LONG i = 0; i < static_cast<LONG>(items.size()); ++i) {
        CQovVariant v(items[i]);
        if (FAILED(::SafeArrayPutElement(psa, &i, v.Get()))) {
            ::SafeArrayDestroy(psa);
            return E_OUTOFMEMORY;
        }
    }
    // The variant gets its type only when the array is filled, so a failure above leaves the
    // caller an empty variant and no pointer to a destroyed array.
    out->vt = VT_ARRAY | VT_VARIANT;
    out->parray = psa;
    return S_OK;
}

// Stored texts keep every UTF-16 unit: a surrogate without its partner is written as the three bytes
// UTF-8 would give its code point (which the system's converter replaces with U+FFFD). Valid UTF-16
// gives plain UTF-8, so texts stored before read the same.
std::string U8(const std::wstring& s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        uint32_t c = static_cast<uint16_t>(s[i]);
        // A full pair is joined to one code point and its second unit consumed by ++i: D83D DE00
        // gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A unit that fails this test goes on
        // alone and takes the three-byte branch.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size() && static_cast<uint16_t>(s[i + 1]) >= 0xDC00 &&
            static_cast<uint16_t>(s[i + 1]) < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<uint16_t>(s[++i]) - 0xDC00);
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// Reverses U8, including the three-byte form of a lone surrogate, which is let through on purpose
// of the round trip. It does not fail on malformed input: a byte that starts no complete sequence
// becomes U+FFFD and decoding goes on at the next byte.
std::wstring W(const std::string& s) {
    std::wstring out;
    out.reserve(s.size());
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(s[i]); };
    const auto tail = [&](size_t i) { return i < s.size() && (byte(i) & 0xC0) == 0x80; };
    for (size_t i = 0; i < s.size();) {
        const uint8_t b = byte(i);
        uint32_t c = 0xFFFD;
        size_t n = 1;
        if (b < 0x80) {
            c = b;
        } else if (b >= 0xC2 && b < 0xE0 && tail(i + 1)) {
            c = (b & 0x1Fu) << 6 | (byte(i + 1) & 0x3Fu);
            n = 2;
        } else if (b >= 0xE0 && b < 0xF0 && tail(i + 1) && tail(i + 2)) {
            c = (b & 0x0Fu) << 12 | (byte(i + 1) & 0x3Fu) << 6 | (byte(i + 2) & 0x3Fu);
            n = 3;
            // An overlong form such as E0 80 80 is replaced as a whole: n is already 3, so it
            // yields one U+FFFD.
            if (c < 0x800) c = 0xFFFD;
        } else if (b >= 0xF0 && b < 0xF5 && tail(i + 1) && tail(i + 2) && tail(i + 3)) {
            c = (b & 0x07u) << 18 | (byte(i + 1) & 0x3Fu) << 12 | (byte(i + 2) & 0x3Fu) << 6 | (byte(i + 3) & 0x3Fu);
            n = 4;
            if (c < 0x10000 || c > 0x10FFFF) c = 0xFFFD;
        }
        i += n;
        if (c >= 0x10000) {
            // Splits the code point into its pair: 0x1F600 - 0x10000 = 0xF600, whose upper bits
            // 0x3D give D83D and lower ten bits 0x200 give DE00.
            out.push_back(static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<wchar_t>(c));
        }
    }
    return out;
}
std::wstring LowerW(const std::wstring& s) { return wstr::Lower(s); }
std::string Lower8(const std::wstring& s) { return U8(LowerW(s)); }
bool EqualNoCase(const std::wstring& a, const std::wstring& b) { return wstr::EqualNoCase(a, b); }

std::wstring NewGuidText() {
    GUID g{};
    ::CoCreateGuid(&g);
    wchar_t buf[64] = {};
    ::StringFromGUID2(g, buf, 64);
    return buf;
}

// Brings the spellings of a GUID to one key: trimmed, in braces, lower case. Text that already
// starts with a brace gets none added, and an empty text stays empty.
std::string GuidKey(const std::wstring& guid) {
    std::wstring g = wstr::Trim(guid);
    if (!g.empty() && g.front() != L'{') g = L"{" + g + L"}";
    return Lower8(g);
}

DATE NowDate() {
    SYSTEMTIME st{};
    ::GetLocalTime(&st);
    DATE d = 0;
    ::SystemTimeToVariantTime(&st, &d);
    return d;
}

std::string TimeOrderKey() {
    // 100-ns ticks plus a per-process step, so two keys made in one tick still keep their order.
    static LONG step = 0;
    FILETIME ft{};
    ::GetSystemTimeAsFileTime(&ft);
    unsigned long long t = (static_cast<unsigned long long>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    char buf[40];
    // The fixed width with leading zeros makes the byte order of the keys follow the number order;
    // unpadded, "10" would sort before "9".
    std::snprintf(buf, sizeof buf, "%016llx%04lx", t, static_cast<unsigned long>(InterlockedIncrement(&step) & 0xFFFF));
    return buf;
}

// Reads name length, name, value length, value until the bytes end. Empty input is a valid record
// without fields. On a cut-off input it returns false with the fields read so far still in rec,
// and a repeated name keeps its last value.
bool Rec::Decode(const std::string& bytes, Rec& rec) {
    rec.m_fields.clear();
    size_t pos = 0;
    while (pos < bytes.size()) {
        uint32_t n = 0, v = 0;
        // GetU32 leaves pos within the bytes, so the subtraction cannot wrap, and comparing the
        // remainder with n avoids the overflow that pos + n could have.
        if (!GetU32(bytes, pos, n) || bytes.size() - pos < n) return false;
        std::string name = bytes.substr(pos, n);
        pos += n;
        if (!GetU32(bytes, pos, v) || bytes.size() - pos < v) return false;
        rec.m_fields[name] = bytes.substr(pos, v);
        pos += v;
    }
    return true;
}

// Must stay in step with Decode. A field "a" holding "bc" takes 4 + 1 + 4 + 2 = 11 bytes; the
// lengths count UTF-8 bytes, not characters.
std::string Rec::Encode() const {
    std::string out;
    for (const auto& [name, value] : m_fields) {
        PutU32(out, static_cast<uint32_t>(name.size()));
        out += name;
        PutU32(out, static_cast<uint32_t>(value.size()));
        out += value;
    }
    return out;
}

std::wstring Rec::Text(const char* name) const {
    auto it = m_fields.find(name);
    return it == m_fields.end() ? std::wstring() : W(it->second);
}
void Rec::SetText(const char* name, const std::wstring& value) { m_fields[name] = U8(value); }
double Rec::Number(const char* name, double def) const {
    auto it = m_fields.find(name);
    // An empty value counts as absent and gives the default, but a text that is no number gives 0,
    // since strtod finds nothing to convert.
    if (it == m_fields.end() || it->second.empty()) return def;
    return std::strtod(it->second.c_str(), nullptr);
}
void Rec::SetNumber(const char* name, double value) {
    char buf[64];
    // Seventeen significant digits are enough for a double to come back from its text as the same
    // value.
    std::snprintf(buf, sizeof buf, "%.17g", value);
    m_fields[name] = buf;
}
long long Rec::Int(const char* name, long long def) const {
    auto it = m_fields.find(name);
    if (it == m_fields.end() || it->second.empty()) return def;
    return std::strtoll(it->second.c_str(), nullptr, 10);
}
void Rec::SetInt(const char* name, long long value) { m_fields[name] = std::to_string(value); }

// Writes a temporary file next to the target and moves it over the target only after all bytes are
// written and flushed, so a failed write leaves the former file in place. The process id in the
// name keeps two processes from sharing one temporary file.
bool WriteFileAtomic(const std::wstring& path, const std::string& bytes) {
    std::wstring tmp = path + L".tmp" + std::to_wstring(::GetCurrentProcessId());
    HANDLE h = ::CreateFileW(tmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    bool ok = true;
    size_t done = 0;
    while (ok && done < bytes.size()) {
        // Writes at most 16 MiB per call, which also keeps the length within a DWORD: 40 MiB go
        // out as 16, 16 and 8.
        DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 24)), written = 0;
        ok = ::WriteFile(h, bytes.data() + done, chunk, &written, nullptr) && written == chunk;
        done += written;
    }
    // The flush has to come before the move; otherwise the final name could point to content that
    // has not reached the disk.
    ok = ok && ::FlushFileBuffers(h);
    ::CloseHandle(h);
    if (ok) ok = ::MoveFileExW(tmp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!ok) ::DeleteFileW(tmp.c_str());
    return ok;
}

bool ReadWholeFile(const std::wstring& path, std::string& bytes) {
    HANDLE h = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size{};
    // The limit of 2 GiB keeps the size within the DWORD that ReadFile takes, so the single read
    // below can cover the whole file; a larger file is refused.
    bool ok = ::GetFileSizeEx(h, &size) && size.QuadPart < (1LL << 31);
    if (ok) {
        bytes.resize(static_cast<size_t>(size.QuadPart));
        DWORD read = 0;
        // An empty file succeeds without a read. Fewer bytes than the size taken above is a
        // failure, though bytes may then hold partial content.
        ok = bytes.empty() || (::ReadFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) && read == bytes.size());
    }
    ::CloseHandle(h);
    return ok;
}

bool EnsureFolder(const std::wstring& folder) {
    for (size_t i = 0; i < folder.size(); ++i) {
        // Index 2 is the separator of a drive root such as "C:\", which needs no creating. Results
        // are ignored because a folder that exists already also makes the call fail; the
        // attributes read at the end decide.
        if ((folder[i] == L'\\' || folder[i] == L'/') && i > 2) ::CreateDirectoryW(folder.substr(0, i).c_str(), nullptr);
    }
    DWORD a = ::GetFileAttributesW(folder.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// Escapes a text so that no zero byte is left in it, which lets a zero byte end a key part. Zero
// becomes 01 01 and 01 becomes 01 02, so different texts keep different keys and their byte order
// is unchanged.
std::string KeyPart(const std::wstring& text) {
    std::string in = U8(text), out;
    out.reserve(in.size());
    for (char c : in) {
        if (c == '\0') out += "\x01\x01";
        else if (c == '\x01') out += "\x01\x02";
        else out.push_back(c);
    }
    return out;
}

namespace key {
namespace {
// Built by count, because a string made from the literal "\0" would be empty.
const std::string kSep(1, '\0');
}
// The closing separator makes this usable as a scan prefix: "meta/a" plus zero does not match the
// keys of a section "ab". Without it, one section's scan would run into the other's.
std::string MetaSection(const std::wstring& section) { return "meta/" + KeyPart(section) + kSep; }
std::string Meta(const std::wstring& section, const std::wstring& name) { return MetaSection(section) + KeyPart(name); }
// Locations are lowered before they become keys, so spellings that differ only in case meet in one
// entry. Meta sections and names keep their case.
std::string Folder(const std::wstring& location) { return std::string(kFolderPrefix) + KeyPart(LowerW(location)); }
std::string FolderSetting(const std::wstring& location, const std::wstring& section, const std::wstring& name) {
    return "fset/" + KeyPart(LowerW(location)) + kSep + KeyPart(section) + kSep + KeyPart(name);
}
std::string Doc(const std::string& guidKey) { return kDocPrefix + guidKey; }
std::string LocationIndex(const std::wstring& location) { return "loc/" + KeyPart(LowerW(location)) + kSep; }
std::string Body(const std::string& guidKey) { return kBodyPrefix + guidKey; }
std::string Titles(const std::wstring& title) { return "ttl/" + KeyPart(title) + kSep; }
std::string Params(const std::string& guidKey) { return "par/" + guidKey + kSep; }
std::string Param(const std::string& guidKey, const std::wstring& name) { return Params(guidKey) + KeyPart(LowerW(name)); }
std::string Todo(const std::string& guidKey) { return "todo/" + guidKey; }
std::string Tag(const std::string& guidKey) { return kTagPrefix + guidKey; }
std::string Style(const std::string& guidKey) { return kStylePrefix + guidKey; }
std::string Attachment(const std::string& guidKey) { return kAttachmentPrefix + guidKey; }
std::string DocAttachments(const std::string& docKey) { return "datt/" + docKey + kSep; }
std::string Event(const std::string& guidKey) { return kEventPrefix + guidKey; }
std::string Day(const std::wstring& dateText) { return "day/" + KeyPart(dateText); }
std::string DayDocs(const std::wstring& dateText) { return "days/" + KeyPart(dateText) + kSep; }
}  // namespace key

// Runs of separators and separators at either end give no empty parts: "/a//b/" split at "/" gives
// "a" and "b".
std::vector<std::wstring> SplitNonEmpty(const std::wstring& text, const wchar_t* separators) {
    // Not wcschr: it finds the terminator too, and a U+0000 in a text is a unit like any other.
    const std::wstring_view seps(separators);
    std::vector<std::wstring> parts;
    std::wstring cur;
    for (wchar_t ch : text) {
        if (seps.find(ch) != std::wstring_view::npos) {
            if (!cur.empty()) parts.push_back(cur);
            cur.clear();
        } else {
            cur.push_back(ch);
        }
    }
    if (!cur.empty()) parts.push_back(cur);
    return parts;
}

std::vector<std::wstring> LocationNames(const std::wstring& location) { return SplitNonEmpty(location, L"/\\"); }

// Gives a location one form, with a slash at both ends: "a\b" becomes "/a/b/", and an empty text
// becomes "/".
std::wstring NormalizeLocation(const std::wstring& location) {
    std::wstring out = L"/";
    for (const auto& n : LocationNames(location)) out += n + L"/";
    return out;
}

// "/a/b/" gives "/a/". A location with one name gives an empty text, as the root does, and not
// "/".
std::wstring ParentLocation(const std::wstring& location) {
    auto names = LocationNames(location);
    if (names.size() <= 1) return std::wstring();
    std::wstring out = L"/";
    for (size_t i = 0; i + 1 < names.size(); ++i) out += names[i] + L"/";
    return out;
}

std::wstring LocationLeaf(const std::wstring& location) {
    auto names = LocationNames(location);
    return names.empty() ? std::wstring() : names.back();
}

// Attaches the text to the calling thread as COM error info and returns hr unchanged, even when
// the error object could not be made, so callers can return the result directly.
HRESULT Failure(HRESULT hr, const std::wstring& text) {
    ComPtr<ICreateErrorInfo> create;
    if (SUCCEEDED(::CreateErrorInfo(create.GetAddressOf()))) {
        create->SetDescription(const_cast<LPOLESTR>(text.c_str()));
        create->SetSource(const_cast<LPOLESTR>(L"MorvekCore"));
        ComPtr<IErrorInfo> info;
        if (SUCCEEDED(create.As(&info))) ::SetErrorInfo(0, info.Get());
    }
    return hr;
}

HRESULT CommitBatch(kb::Store* store, const kb::Store::Batch& batch) {
    return UpdateStore(store, [&](kb::View&, kb::Store::Batch& out) {
        out = batch;
        return S_OK;
    });
}

// Runs fn inside the store's update and translates the outcome. A failure from fn comes back as
// its own code; a failure of the store itself comes back as E_FAIL with the store's text as error
// info.
HRESULT UpdateStore(kb::Store* store, const std::function<HRESULT(kb::View&, kb::Store::Batch&)>& fn) {
    if (!store) return E_UNEXPECTED;
    HRESULT hr = S_OK;
    std::wstring error;
    bool ok = store->Update(
        [&](kb::View& view, kb::Store::Batch& batch) {
            // hr is captured by reference so that the code from fn outlives the callback, which
            // can hand the store only true or false.
            hr = fn(view, batch);
            if (FAILED(hr)) return false;
            // Runs after fn so that it sees the caller's finished batch.
            IndexTitles(view, batch);
            return true;
        },
        error);
    if (FAILED(hr)) {
        store->Fail(wstr::Format(L"A write inside the transaction failed (0x%08lx).", static_cast<unsigned long>(hr)));
        return hr;
    }
    // Within an outer transaction the damage notes stay queued, and a later call outside one tells
    // them.
    if (!store->InTransaction()) TellDamage(store);
    // Returns hr and not S_OK, so another success code from fn, such as S_FALSE, reaches the
    // caller.
    if (ok) return hr;
    store->Fail(error);
    ReopenIfReplaced(store);
    return Failure(E_FAIL, error);
}

namespace {

// Kept beside the store, which knows nothing of it: a store opened later at the same address only
// counts on, and a reader compares counts taken within one store's life.
std::mutex g_reopensLock;
std::map<const kb::Store*, LONG> g_reopens;

}  // namespace

bool ReopenIfReplaced(kb::Store* store) {
    if (!store->Replaced() || store->InTransaction()) return false;
    // This write is refused, as the caller is told; the next goes to the knowledge base the folder holds
    // now, where the caller's own checks (a list changed meanwhile) apply as to any other writer's.
    std::wstring why;
    if (!store->Reopen(why)) return false;
    std::lock_guard<std::mutex> lock(g_reopensLock);
    // Counted only after a successful reopen, so a reader that sees a changed count knows the
    // store was reopened in between.
    ++g_reopens[store];
    return true;
}

LONG ReopenCount(kb::Store* store) {
    std::lock_guard<std::mutex> lock(g_reopensLock);
    // Looks up without the index operator, which would add an entry for each store merely asked
    // about.
    const auto found = g_reopens.find(store);
    return found == g_reopens.end() ? 0 : found->second;
}

// Answers false alike for an absent, an unreadable and an undecodable record. Where the difference
// matters, FetchRec keeps it.
bool ReadRec(kb::Store* store, const std::string& key, Rec& rec) {
    std::string bytes;
    return store && store->Get(key, bytes) && Rec::Decode(bytes, rec);
}

bool ReadRec(kb::View& view, const std::string& key, Rec& rec) {
    std::string bytes;
    return view.Get(key, bytes) && Rec::Decode(bytes, rec);
}

void LogLine(const std::wstring& text) { ::OutputDebugStringW((L"MorvekCore: " + text + L"\n").c_str()); }

namespace {

// The keys that belong to one document, and what each holds of it.
const std::pair<const char*, const wchar_t*> kDocKeys[] = {
    {"doc/", L""}, {"body/", L"the text of"}, {"todo/", L"the tasks of"}, {"par/", L"a setting of"}};

// The readable form of a key: its parts joined by "/", the escapes undone.
std::wstring KeyText(const std::string& key) {
    std::string out;
    for (size_t i = 0; i < key.size(); ++i) {
        // Undoes KeyPart: the byte after 01 is consumed by ++i, 01 giving zero and another value
        // giving 01.
        if (key[i] == '\0') out += '/';
        else if (key[i] == '\x01' && i + 1 < key.size()) out += key[++i] == '\x01' ? '\0' : '\x01';
        else out += key[i];
    }
    return W(out);
}

HRESULT Unreadable(kb::Store* store, const std::string& key, const std::wstring& why) {
    std::wstring text = wstr::Format(L"The knowledge base cannot read %ls, so it is not used: %ls",
                                     DescribeKey(store, key).c_str(), why.c_str());
    LogLine(text);
    return Failure(kUnreadableValue, text);
}

HRESULT Answer(kb::Store* store, const std::string& key, kb::Found found, std::string& value, const std::wstring& why) {
    if (found == kb::Found::kYes) return S_OK;
    // Drops whatever the fetch may have left, so a caller that overlooks the result does not work
    // with partial bytes.
    value.clear();
    return found == kb::Found::kNo ? S_FALSE : Unreadable(store, key, why);
}

}  // namespace

std::wstring DescribeKey(kb::Store* store, const std::string& key) {
    for (const auto& [prefix, what] : kDocKeys) {
        const size_t n = std::strlen(prefix);
        if (key.compare(0, n, prefix) != 0) continue;
        // Cuts a setting's key at the separator before its name. With no separator, find gives
        // npos, and npos - n is still longer than the key, so substr takes the rest.
        const std::string guidKey = key.substr(n, key.find('\0', n) - n);
        std::string bytes;
        std::wstring ignored;
        Rec rec;
        // The document's own record cannot name it: it is the one that cannot be read.
        if (store && what[0] && store->Fetch(key::Doc(guidKey), bytes, ignored) == kb::Found::kYes &&
            Rec::Decode(bytes, rec) && !rec.Text("title").empty())
            return wstr::Format(L"%ls the document \"%ls\"", what, rec.Text("title").c_str());
        return wstr::Format(L"%ls the document %ls", what[0] ? what : L"the record of", W(guidKey).c_str());
    }
    return L"the value " + KeyText(key);
}

HRESULT FetchValue(kb::Store* store, const std::string& key, std::string& value) {
    value.clear();
    if (!store) return E_UNEXPECTED;
    std::wstring why;
    // The value and the reason go by reference, so Answer sees what Fetch wrote to them, whatever
    // order the arguments are evaluated in.
    return Answer(store, key, store->Fetch(key, value, why), value, why);
}

HRESULT FetchValue(const kb::View& view, const std::string& key, std::string& value) {
    value.clear();
    std::wstring why;
    // With no store to look a title up in, a failure names the document by its GUID key.
    return Answer(nullptr, key, view.Fetch(key, value, why), value, why);
}

// A value that cannot be read still counts as held; only a definite "not there" gives false. A
// caller looking for a free key therefore does not take a damaged one for free.
bool Holds(const kb::View& view, const std::string& key) {
    std::string ignored;
    std::wstring why;
    return view.Fetch(key, ignored, why) != kb::Found::kNo;
}

bool Holds(kb::Store* store, const std::string& key) {
    std::string ignored;
    std::wstring why;
    return store && store->Fetch(key, ignored, why) != kb::Found::kNo;
}

namespace {

std::mutex g_damageLock;
std::map<const kb::Store*, std::vector<std::pair<std::string, std::wstring>>> g_damage;

}  // namespace

void WatchDamage(kb::Store* store) {
    // The listener only queues the report; TellDamage describes it later, since that can mean
    // reading the store again. It keeps the bare pointer, so it must not be called after the store
    // is gone.
    store->SetDamageListener([store](const std::string& key, const std::wstring& why) {
        std::lock_guard<std::mutex> lock(g_damageLock);
        g_damage[store].emplace_back(key, why);
    });
}

void TellDamage(kb::Store* store) {
    std::vector<std::pair<std::string, std::wstring>> found;
    {
        std::lock_guard<std::mutex> lock(g_damageLock);
        auto at = g_damage.find(store);
        if (at == g_damage.end()) return;
        // The list is taken out under the lock and described after its release: DescribeKey reads
        // the store, and a listener call on that path would need this same non-recursive mutex.
        found.swap(at->second);
        g_damage.erase(at);
    }
    for (const auto& [key, why] : found)
        LogLine(wstr::Format(L"The knowledge base journal was rewritten with %ls kept as it is, damaged: %ls",
                             DescribeKey(store, key).c_str(), why.c_str()));
}

// Removes the notes under this address, which a store created later at the same place would
// otherwise inherit.
void ForgetDamage(kb::Store* store) {
    std::lock_guard<std::mutex> lock(g_damageLock);
    g_damage.erase(store);
}

KbContext::~KbContext() {
    // The destructor body runs before the members are destroyed, so the address is dropped from
    // the map while the context still holds its store.
    if (store) ForgetDamage(store.get());
}

HRESULT FetchRec(kb::Store* store, const std::string& key, Rec& rec) {
    std::string bytes;
    HRESULT hr = FetchValue(store, key, bytes);
    // S_FALSE for an absent record passes through here with rec untouched, so callers must compare
    // with S_OK; SUCCEEDED would accept a record that was not filled.
    if (hr != S_OK) return hr;
    return Rec::Decode(bytes, rec) ? S_OK : Unreadable(store, key, L"its record does not decode.");
}

}  // namespace kbe
