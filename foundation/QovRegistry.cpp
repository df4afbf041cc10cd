/*
 * Reads, writes, deletes and lists registry values and keys through handles that live for a single
 * call. Numeric reads go through ReadExact and value writes through WriteValue, while text and raw
 * binary reads do their own size handling. The reads with a default are thin layers over those
 * that report success, so both accept and refuse the same data. Nothing is cached, so a call sees
 * the registry as it is at that moment.
 */
#include "foundation/QovRegistry.h"

#include <shlwapi.h>

#include <cstring>
#include <cwchar>

#include "foundation/QovIdentity.h"

namespace {

// Closes the key when the call that opened it returns.
class CRegKey {
public:
    CRegKey() = default;
    ~CRegKey() {
        if (m_key) ::RegCloseKey(m_key);
    }
    // A copy would hold the same handle and close it a second time.
    CRegKey(const CRegKey&) = delete;
    CRegKey& operator=(const CRegKey&) = delete;

    // One successful open per object: another would overwrite m_key and leave the first handle
    // open.
    bool OpenRead(HKEY root, const wchar_t* key) {
        if (::RegOpenKeyExW(root, key, 0, KEY_READ, &m_key) == ERROR_SUCCESS) return true;
        // The destructor tests m_key, so after a failed open it must be null rather than whatever
        // the call left there.
        m_key = nullptr;
        return false;
    }
    // Writes open the key, or create it with its whole path.
    bool OpenWrite(HKEY root, const wchar_t* key) {
        if (::RegOpenKeyExW(root, key, 0, KEY_ALL_ACCESS, &m_key) == ERROR_SUCCESS) return true;
        m_key = nullptr;
        if (::RegCreateKeyExW(root, key ? key : L"", 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                              &m_key, nullptr) == ERROR_SUCCESS)
            return true;
        m_key = nullptr;
        return false;
    }
    HKEY Get() const { return m_key; }

private:
    HKEY m_key = nullptr;
};

// REG_BINARY is not in this list, so ReadExact takes a 4-byte binary value as readily as a
// REG_DWORD; QovReadRegBinaryInt depends on that.
bool IsTextType(DWORD type) {
    return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ || type == REG_LINK;
}

// A number is taken only when the value holds exactly its size: a shorter value would leave bytes of
// the caller's variable in the result, and a text value's bytes are no number.
bool ReadExact(HKEY root, const wchar_t* key, const wchar_t* value, void* out, DWORD size) {
    CRegKey k;
    if (!k.OpenRead(root, key)) return false;
    // The data lands in a local first, so the caller's variable keeps its old value when the read
    // is refused. Eight bytes hold the largest number read here, a ULONGLONG.
    BYTE data[8] = {};
    DWORD type = REG_NONE;
    DWORD cb = size;
    if (size > sizeof(data)) return false;
    // A value larger than size fails here with ERROR_MORE_DATA; a shorter one succeeds and is
    // caught by the size check below.
    if (::RegQueryValueExW(k.Get(), value, nullptr, &type, data, &cb) != ERROR_SUCCESS) return false;
    // A REG_DWORD read as a ULONGLONG returns cb 4 against size 8 and is refused. The text "1"
    // with its terminator also takes 4 bytes, so for a DWORD only the type check turns it away.
    if (cb != size || IsTextType(type)) return false;
    std::memcpy(out, data, size);
    return true;
}

BOOL WriteValue(HKEY root, const wchar_t* key, const wchar_t* value, DWORD type, const void* data, DWORD cb) {
    CRegKey k;
    if (!k.OpenWrite(root, key)) return FALSE;
    return ::RegSetValueExW(k.Get(), value, 0, type, static_cast<const BYTE*>(data), cb) == ERROR_SUCCESS;
}

}  // namespace

BOOL QovReadRegString(HKEY root, const wchar_t* key, const wchar_t* value, wchar_t* buffer, DWORD byteSize) {
    // Rounded down to whole characters: a byteSize of 7 gives 3 units, and 6 bytes are offered to
    // the registry.
    const DWORD units = byteSize / sizeof(wchar_t);
    if (!buffer || units == 0) return FALSE;
    CRegKey k;
    DWORD cb = units * sizeof(wchar_t);
    if (!k.OpenRead(root, key) ||
        ::RegQueryValueExW(k.Get(), value, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &cb) != ERROR_SUCCESS) {
        // A failed query may leave partial data behind, so the caller gets an empty text instead.
        buffer[0] = 0;
        return FALSE;
    }
    // The value may lack its terminator or end in half a character: end the text ourselves, and fail
    // when the buffer has no room left for the terminator.
    const DWORD got = cb / sizeof(wchar_t);
    // A terminator anywhere in the data is enough; for a REG_MULTI_SZ the caller therefore sees
    // the first string.
    if (std::wmemchr(buffer, L'\0', got)) return TRUE;
    // With 4 units, an unterminated "abc" gives got 3 and the terminator goes to buffer[3]. With 3
    // units the same value fills the buffer and fails. An odd count such as 5 bytes gives got 2,
    // and the terminator overwrites the stray half.
    if (got < units) {
        buffer[got] = 0;
        return TRUE;
    }
    buffer[0] = 0;
    return FALSE;
}

BOOL QovReadRegDWORD(HKEY root, const wchar_t* key, const wchar_t* value, DWORD& out) {
    return ReadExact(root, key, value, &out, sizeof(out));
}

BOOL QovReadRegQWORD(HKEY root, const wchar_t* key, const wchar_t* value, ULONGLONG& out) {
    return ReadExact(root, key, value, &out, sizeof(out));
}

BOOL QovReadRegBool(HKEY root, const wchar_t* key, const wchar_t* value, BOOL& out) {
    DWORD data = 0;
    if (!ReadExact(root, key, value, &data, sizeof(data))) return FALSE;
    // Set only after a successful read, and normalised to 0 or 1 whatever the stored number was.
    out = data != 0;
    return TRUE;
}

BOOL QovReadRegBinary(HKEY root, const wchar_t* key, const wchar_t* value, void* buffer, DWORD byteSize,
                      DWORD* bytesRead) {
    if (bytesRead) *bytesRead = 0;
    CRegKey k;
    if (!k.OpenRead(root, key)) return FALSE;
    // With a null buffer the query succeeds and returns the value's size, so a caller can ask for
    // the size first. With a buffer that is too small the call fails and bytesRead stays 0. The
    // value's type is not checked.
    DWORD cb = buffer ? byteSize : 0;
    if (::RegQueryValueExW(k.Get(), value, nullptr, nullptr, static_cast<BYTE*>(buffer), &cb) != ERROR_SUCCESS)
        return FALSE;
    if (bytesRead) *bytesRead = cb;
    return TRUE;
}

BOOL QovReadRegBinaryInt(HKEY root, const wchar_t* key, const wchar_t* value, int& out) {
    return ReadExact(root, key, value, &out, sizeof(out));
}

std::wstring QovGetRegString(HKEY root, const wchar_t* key, const wchar_t* value, const wchar_t* def) {
    wchar_t buffer[1024] = {};
    if (QovReadRegString(root, key, value, buffer, 1024)) return buffer;
    return def ? def : L"";
}

DWORD QovGetRegDWORD(HKEY root, const wchar_t* key, const wchar_t* value, DWORD def) {
    DWORD data = 0;
    // The default stands for a failed read only; a stored 0 is returned as 0.
    return QovReadRegDWORD(root, key, value, data) ? data : def;
}

ULONGLONG QovGetRegQWORD(HKEY root, const wchar_t* key, const wchar_t* value, ULONGLONG def) {
    ULONGLONG data = 0;
    return QovReadRegQWORD(root, key, value, data) ? data : def;
}

BOOL QovGetRegBool(HKEY root, const wchar_t* key, const wchar_t* value, BOOL def) {
    BOOL data = FALSE;
    return QovReadRegBool(root, key, value, data) ? data : def;
}

int QovGetRegBinaryInt(HKEY root, const wchar_t* key, const wchar_t* value, int def) {
    int data = 0;
    return QovReadRegBinaryInt(root, key, value, data) ? data : def;
}

BOOL QovWriteRegString(HKEY root, const wchar_t* key, const wchar_t* value, const wchar_t* text) {
    if (!text) text = L"";
    // REG_SZ data includes its terminator: "abc" is written as (3 + 1) * 2 = 8 bytes, and a null
    // text as the 2 bytes of an empty one.
    const DWORD cb = static_cast<DWORD>((std::wcslen(text) + 1) * sizeof(wchar_t));
    return WriteValue(root, key, value, REG_SZ, text, cb);
}

BOOL QovWriteRegDWORD(HKEY root, const wchar_t* key, const wchar_t* value, DWORD data) {
    return WriteValue(root, key, value, REG_DWORD, &data, sizeof(data));
}

BOOL QovWriteRegQWORD(HKEY root, const wchar_t* key, const wchar_t* value, ULONGLONG data) {
    return WriteValue(root, key, value, REG_QWORD, &data, sizeof(data));
}

BOOL QovWriteRegBool(HKEY root, const wchar_t* key, const wchar_t* value, BOOL data) {
    return QovWriteRegDWORD(root, key, value, data ? 1 : 0);
}

BOOL QovWriteRegBinary(HKEY root, const wchar_t* key, const wchar_t* value, const void* bytes, DWORD byteCount) {
    // Null bytes store an empty value, whatever byteCount says.
    return WriteValue(root, key, value, REG_BINARY, bytes, bytes ? byteCount : 0);
}

BOOL QovWriteRegBinaryInt(HKEY root, const wchar_t* key, const wchar_t* value, int data) {
    return WriteValue(root, key, value, REG_BINARY, &data, sizeof(data));
}

std::wstring QovGetRegKeyPath() { return L"Software\\" + QovGetInnerProductName(); }

BOOL QovDeleteRegValue(HKEY root, const wchar_t* key, const wchar_t* value) {
    HKEY h = nullptr;
    if (::RegOpenKeyExW(root, key, 0, KEY_ALL_ACCESS, &h) != ERROR_SUCCESS) return FALSE;
    // The result is kept so that the handle is closed on success and on failure alike.
    const LONG rc = ::RegDeleteValueW(h, value);
    ::RegCloseKey(h);
    return rc == ERROR_SUCCESS;
}

BOOL QovDeleteRegKey(HKEY root, const wchar_t* key) {
    // An empty or null path would name the root itself.
    if (!key || !*key) return FALSE;
    // SHDeleteKeyW removes the sub-keys too, where RegDeleteKeyW would refuse a key that has any.
    return ::SHDeleteKeyW(root, key) == ERROR_SUCCESS;
}

BOOL QovRegKeyExists(HKEY root, const wchar_t* key) {
    CRegKey k;
    // Existence means that the key can be opened for reading; one the user has no right to read
    // counts as missing.
    return k.OpenRead(root, key);
}

BOOL QovRegValueExists(HKEY root, const wchar_t* key, const wchar_t* value) {
    CRegKey k;
    return k.OpenRead(root, key) &&
           ::RegQueryValueExW(k.Get(), value, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

BOOL QovCreateRegKey(HKEY root, const wchar_t* key) {
    CRegKey k;
    return k.OpenWrite(root, key);
}

namespace {

// Names of 260 characters or more do not fit and are skipped.
BOOL EnumNames(HKEY root, const wchar_t* key, bool subKeys, QovStringArray& names) {
    CRegKey k;
    DWORD keyCount = 0, valueCount = 0;
    if (!k.OpenRead(root, key) ||
        ::RegQueryInfoKeyW(k.Get(), nullptr, nullptr, nullptr, &keyCount, nullptr, nullptr, &valueCount, nullptr,
                           nullptr, nullptr, nullptr) != ERROR_SUCCESS)
        return FALSE;
    const DWORD count = subKeys ? keyCount : valueCount;
    for (DWORD i = 0; i < count; ++i) {
        wchar_t name[260];
        // Both an input and an output: the call replaces the buffer size with the name's length,
        // so it must be set to 260 again in each round.
        DWORD cch = 260;
        const LONG rc = subKeys ? ::RegEnumKeyExW(k.Get(), i, name, &cch, nullptr, nullptr, nullptr, nullptr)
                                : ::RegEnumValueW(k.Get(), i, name, &cch, nullptr, nullptr, nullptr, nullptr);
        // On success cch excludes the terminator, so the longest name that fits has 259
        // characters. A failing index is passed over and the loop goes on.
        if (rc == ERROR_SUCCESS) names.emplace_back(name, cch);
    }
    return TRUE;
}

}  // namespace

BOOL QovEnumRegKeys(HKEY root, const wchar_t* key, QovStringArray& names) {
    return EnumNames(root, key, true, names);
}

BOOL QovEnumRegValues(HKEY root, const wchar_t* key, QovStringArray& names) {
    return EnumNames(root, key, false, names);
}
