// AES-256-CBC with PKCS #5 padding and RSA with PKCS #1 padding, through the platform's CNG. Texts go
// in and come out as UTF-8; cipher texts and keys travel as base64.
#include <windows.h>
#include <bcrypt.h>
#include <wincrypt.h>

#include <string>
#include <vector>

#include "product/QovTools/QovToolsExports.h"
#include "product/QovTools/QovToolsResults.h"
#include "winlayer/strings.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Owns a CNG provider handle and closes it only if opening succeeded. Pass it by reference, as a
// copy would close the same handle again. Callers test Ok() before using Get().
class CAlgorithm {
public:
    explicit CAlgorithm(LPCWSTR id) { m_ok = BCRYPT_SUCCESS(::BCryptOpenAlgorithmProvider(&m_handle, id, nullptr, 0)); }
    ~CAlgorithm() {
        if (m_ok) ::BCryptCloseAlgorithmProvider(m_handle, 0);
    }
    bool Ok() const { return m_ok; }
    BCRYPT_ALG_HANDLE Get() const { return m_handle; }

private:
    BCRYPT_ALG_HANDLE m_handle = nullptr;
    bool m_ok = false;
};

// Owns a key handle that a CNG call fills in through the public field. Declare it after the
// CAlgorithm it comes from, so that the key is destroyed before the provider is closed.
class CKey {
public:
    ~CKey() {
        if (handle) ::BCryptDestroyKey(handle);
    }
    BCRYPT_KEY_HANDLE handle = nullptr;
};

// Takes the size in bytes and demands exactly two digits for each: with size 2, "0aFF" gives 0x0A
// and 0xFF, while "aFF" is refused for its length.
bool FromHex(const std::wstring& hex, size_t size, Bytes& out) {
    if (hex.size() != size * 2) return false;
    out.assign(size, 0);
    for (size_t i = 0; i < size; ++i) {
        const std::wstring pair = hex.substr(i * 2, 2);
        // The digits are checked first because wcstoul is more lenient: it would accept " 5" or
        // "+5" and turn "zz" into 0 without an error.
        if (pair.find_first_not_of(L"0123456789abcdefABCDEF") != std::wstring::npos) return false;
        out[i] = static_cast<unsigned char>(std::wcstoul(pair.c_str(), nullptr, 16));
    }
    return true;
}

// Asks for the length, then converts. An empty result stands both for empty input and for a failed
// conversion.
std::wstring ToBase64(const Bytes& bytes) {
    if (bytes.empty()) return std::wstring();
    DWORD size = 0;
    const DWORD flags = CRYPT_STRING_BASE64 | CRYPT_STRING_NOCRLF;
    if (!::CryptBinaryToStringW(bytes.data(), static_cast<DWORD>(bytes.size()), flags, nullptr, &size)) return {};
    std::wstring text(size, L'\0');
    if (!::CryptBinaryToStringW(bytes.data(), static_cast<DWORD>(bytes.size()), flags, text.data(), &size)) return {};
    // The first call counts the terminating zero, the second reports the length without it, so
    // this cuts the terminator off the text.
    text.resize(size);
    return wstr::Trim(text);
}

// A length of 0 tells the platform that the text is zero-terminated. Empty text counts as a
// failure, so callers never go on with a missing key or cipher text.
bool FromBase64(const std::wstring& text, Bytes& bytes) {
    DWORD size = 0;
    if (text.empty() || !::CryptStringToBinaryW(text.c_str(), 0, CRYPT_STRING_BASE64, nullptr, &size, nullptr, nullptr))
        return false;
    bytes.assign(size, 0);
    // The comma expression trims the buffer to the size really decoded and yields true, so the
    // trimming happens only after a successful conversion.
    return ::CryptStringToBinaryW(text.c_str(), 0, CRYPT_STRING_BASE64, bytes.data(), &size, nullptr, nullptr) &&
           (bytes.resize(size), true);
}

// The terminator is not part of the bytes, so an empty text gives an empty vector; the AES
// encryption handles that case by passing a null input pointer.
Bytes Utf8(LPCWSTR text) {
    const std::string utf8 = wstr::ToUtf8(QovToolsText(text));
    return Bytes(utf8.begin(), utf8.end());
}

std::wstring FromUtf8(const Bytes& bytes) {
    // The length is passed along because decrypted bytes carry no terminating zero.
    return wstr::FromUtf8(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// One CNG call, asked for its output's size first. Some builds of the platform cannot size an RSA
// decryption; the call then gets a buffer of the largest size it can need.
template <class Call>
bool Run(Call call, Bytes& out, ULONG largest = 0) {
    ULONG size = 0;
    // A null buffer makes the CNG call report only the size it needs. With largest left at 0, a
    // failure here is final.
    if (!BCRYPT_SUCCESS(call(nullptr, 0, &size))) {
        if (!largest) return false;
        size = largest;
    }
    out.assign(size, 0);
    // Here size goes in as the room available and comes back as the bytes written. Decryption can
    // need less than it asked for: 32 bytes of cipher text may leave only 20 of plain text once
    // the padding is gone, hence the resize below.
    if (!BCRYPT_SUCCESS(call(out.data(), size, &size))) return false;
    out.resize(size);
    return true;
}

// The AES key, with CBC chaining; false for a key or IV that is not hexadecimal of its size.
bool AesKey(const CAlgorithm& aes, LPCWSTR keyHex, LPCWSTR ivHex, CKey& key, Bytes& iv) {
    Bytes keyBytes;
    // 32 bytes make an AES-256 key and 16 bytes an IV of one AES block, so the texts must have 64
    // and 32 digits.
    if (!FromHex(QovToolsText(keyHex), 32, keyBytes) || !FromHex(QovToolsText(ivHex), 16, iv)) return false;
    const wchar_t* mode = BCRYPT_CHAIN_MODE_CBC;
    // The mode is set on the provider before the key is generated, because the key takes its
    // chaining mode from there. The length is in bytes and includes the terminating zero.
    if (!BCRYPT_SUCCESS(::BCryptSetProperty(aes.Get(), BCRYPT_CHAINING_MODE, reinterpret_cast<PUCHAR>(const_cast<wchar_t*>(mode)),
                                            static_cast<ULONG>((wcslen(mode) + 1) * sizeof(wchar_t)), 0)))
        return false;
    return BCRYPT_SUCCESS(::BCryptGenerateSymmetricKey(aes.Get(), &key.handle, nullptr, 0, keyBytes.data(),
                                                       static_cast<ULONG>(keyBytes.size()), 0));
}

// Bad base64 and a blob that the platform refuses both give E_INVALIDARG. The blob type must match
// the key's content: a public blob does not import as a full private one.
HRESULT ImportRsa(const CAlgorithm& rsa, LPCWSTR blobText, LPCWSTR blobType, CKey& key) {
    Bytes blob;
    if (!FromBase64(QovToolsText(blobText), blob)) return E_INVALIDARG;
    return BCRYPT_SUCCESS(::BCryptImportKeyPair(rsa.Get(), nullptr, blobType, &key.handle, blob.data(),
                                                static_cast<ULONG>(blob.size()), 0))
               ? S_OK
               : E_INVALIDARG;
}

const wchar_t kNoRsa[] = L"the platform's cryptography has no RSA";

// One RSA operation with PKCS #1 padding under a key given as a blob of its type.
HRESULT RunRsa(const wchar_t* exportName, LPCWSTR keyText, LPCWSTR blobType, bool encrypt, const Bytes& input,
               Bytes& output) {
    CAlgorithm rsa(BCRYPT_RSA_ALGORITHM);
    if (!rsa.Ok()) return QovToolsNotAvailable(exportName, kNoRsa);
    CKey key;
    HRESULT hr = ImportRsa(rsa, keyText, blobType, key);
    if (FAILED(hr)) return hr;
    // The CNG calls take a non-const input pointer, so they work on a copy of the caller's bytes.
    Bytes data = input;
    // Run may call this twice, first for the size. The fallback size matters for decryption: under
    // a 2048-bit key the cipher text is 256 bytes, so a buffer of 256 holds whatever plain text
    // was in it.
    const bool done = Run([&](PUCHAR out, ULONG size, ULONG* written) {
        return encrypt ? ::BCryptEncrypt(key.handle, data.data(), static_cast<ULONG>(data.size()), nullptr, nullptr, 0, out,
                                         size, written, BCRYPT_PAD_PKCS1)
                       : ::BCryptDecrypt(key.handle, data.data(), static_cast<ULONG>(data.size()), nullptr, nullptr, 0, out,
                                         size, written, BCRYPT_PAD_PKCS1);
    }, output, static_cast<ULONG>(data.size()));  // the plain text is never longer than the cipher text
    if (done) return S_OK;
    // PKCS #1 padding takes at least 11 bytes, so a 2048-bit key accepts at most 256 - 11 = 245
    // bytes of UTF-8. Longer text is not split into blocks but fails here.
    return encrypt ? QovToolsFail(exportName, L"the text does not fit the key, or RSA failed", E_INVALIDARG)
                   : QovToolsFail(exportName, L"wrong key or damaged cipher text", HRESULT_FROM_WIN32(ERROR_DECRYPTION_FAILED));
}

}  // namespace

QOVTOOLS_API HRESULT WINAPI QovToolsEncrypt_AES256_CBC_PKCS5(LPCWSTR keyHex, LPCWSTR ivHex, LPCWSTR plain,
                                                             BSTR* cipherBase64) {
    if (!cipherBase64) return E_POINTER;
    *cipherBase64 = nullptr;
    CAlgorithm aes(BCRYPT_AES_ALGORITHM);
    CKey key;
    Bytes iv;
    if (!aes.Ok()) return QovToolsNotAvailable(L"QovToolsEncrypt_AES256_CBC_PKCS5", L"the platform's cryptography has no AES");
    if (!AesKey(aes, keyHex, ivHex, key, iv)) return E_INVALIDARG;
    Bytes input = Utf8(plain), output;
    // Each of Run's two calls starts from a fresh copy of the IV, so the sizing call cannot
    // disturb the real one. Padding is always added: 5 bytes of text give 16 of cipher text, 16
    // give 32, and an empty text gives one full block.
    if (!Run([&](PUCHAR out, ULONG size, ULONG* written) {
            Bytes chain = iv;  // the call moves the IV along
            return ::BCryptEncrypt(key.handle, input.empty() ? nullptr : input.data(), static_cast<ULONG>(input.size()),
                                   nullptr, chain.data(), static_cast<ULONG>(chain.size()), out, size, written,
                                   BCRYPT_BLOCK_PADDING);
        }, output))
        return QovToolsFail(L"QovToolsEncrypt_AES256_CBC_PKCS5", L"the encryption failed", E_FAIL);
    return QovToolsOutText(cipherBase64, ToBase64(output));
}

QOVTOOLS_API HRESULT WINAPI QovToolsDecrypt_AES256_CBC_PKCS5(LPCWSTR keyHex, LPCWSTR ivHex, LPCWSTR cipherBase64,
                                                             BSTR* plain) {
    if (!plain) return E_POINTER;
    *plain = nullptr;
    CAlgorithm aes(BCRYPT_AES_ALGORITHM);
    CKey key;
    Bytes iv, input, output;
    if (!aes.Ok()) return QovToolsNotAvailable(L"QovToolsDecrypt_AES256_CBC_PKCS5", L"the platform's cryptography has no AES");
    // CBC output is made of whole 16-byte blocks, so any other length is refused as a bad argument
    // before decryption is tried.
    if (!AesKey(aes, keyHex, ivHex, key, iv) || !FromBase64(QovToolsText(cipherBase64), input) || input.size() % 16)
        return E_INVALIDARG;
    // A wrong key usually shows up as invalid padding, just as damaged data does, so one error
    // covers both causes.
    if (!Run([&](PUCHAR out, ULONG size, ULONG* written) {
            Bytes chain = iv;
            return ::BCryptDecrypt(key.handle, input.data(), static_cast<ULONG>(input.size()), nullptr, chain.data(),
                                   static_cast<ULONG>(chain.size()), out, size, written, BCRYPT_BLOCK_PADDING);
        }, output))
        return QovToolsFail(L"QovToolsDecrypt_AES256_CBC_PKCS5", L"wrong key or damaged cipher text",
                            HRESULT_FROM_WIN32(ERROR_DECRYPTION_FAILED));
    return QovToolsOutText(plain, FromUtf8(output));
}

QOVTOOLS_API HRESULT WINAPI QovToolsGenerateKeyPair_RSA(LONG bits, BSTR* publicKey, BSTR* privateKey) {
    if (!publicKey || !privateKey) return E_POINTER;
    *publicKey = *privateKey = nullptr;
    // Sizes go in steps of 64 bits: 2048 passes, 2000 does not.
    if (bits < 1024 || bits > 16384 || bits % 64) return E_INVALIDARG;
    CAlgorithm rsa(BCRYPT_RSA_ALGORITHM);
    CKey key;
    // A generated key cannot be used or exported until it is finalized. The short-circuit order
    // keeps each call from running on a handle that the step before failed to provide.
    if (!rsa.Ok() || !BCRYPT_SUCCESS(::BCryptGenerateKeyPair(rsa.Get(), &key.handle, static_cast<ULONG>(bits), 0)) ||
        !BCRYPT_SUCCESS(::BCryptFinalizeKeyPair(key.handle, 0)))
        return QovToolsNotAvailable(L"QovToolsGenerateKeyPair_RSA", kNoRsa);
    Bytes pub, priv;
    auto exportAs = [&](LPCWSTR type, Bytes& out) {
        return Run([&](PUCHAR buffer, ULONG size, ULONG* written) {
            return ::BCryptExportKey(key.handle, nullptr, type, buffer, size, written, 0);
        }, out);
    };
    // Both blobs are exported before either result is set, so an export failure leaves both
    // outputs null.
    if (!exportAs(BCRYPT_RSAPUBLIC_BLOB, pub) || !exportAs(BCRYPT_RSAFULLPRIVATE_BLOB, priv))
        return QovToolsNotAvailable(L"QovToolsGenerateKeyPair_RSA", kNoRsa);
    HRESULT hr = QovToolsOutText(publicKey, ToBase64(pub));
    if (SUCCEEDED(hr)) hr = QovToolsOutText(privateKey, ToBase64(priv));
    return hr;
}

QOVTOOLS_API HRESULT WINAPI QovToolsEncrypt_RSA(LPCWSTR publicKey, LPCWSTR plain, BSTR* cipherBase64) {
    if (!cipherBase64) return E_POINTER;
    *cipherBase64 = nullptr;
    Bytes output;
    // The key must be the public blob that QovToolsGenerateKeyPair_RSA returns, and the whole text
    // must fit into one RSA operation.
    HRESULT hr = RunRsa(L"QovToolsEncrypt_RSA", publicKey, BCRYPT_RSAPUBLIC_BLOB, true, Utf8(plain), output);
    return FAILED(hr) ? hr : QovToolsOutText(cipherBase64, ToBase64(output));
}

QOVTOOLS_API HRESULT WINAPI QovToolsDecrypt_RSA(LPCWSTR privateKey, LPCWSTR cipherBase64, BSTR* plain) {
    if (!plain) return E_POINTER;
    *plain = nullptr;
    Bytes input, output;
    if (!FromBase64(QovToolsText(cipherBase64), input)) return E_INVALIDARG;
    // This needs the full private blob from QovToolsGenerateKeyPair_RSA; a public key text fails
    // at import with E_INVALIDARG.
    HRESULT hr = RunRsa(L"QovToolsDecrypt_RSA", privateKey, BCRYPT_RSAFULLPRIVATE_BLOB, false, input, output);
    return FAILED(hr) ? hr : QovToolsOutText(plain, FromUtf8(output));
}
