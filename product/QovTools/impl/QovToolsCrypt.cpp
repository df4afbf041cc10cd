/*
 * Encrypts a text into one self-contained byte string and back, with file versions of both
 * directions on top. Each direction derives the key from the password and the salt in the header,
 * then lets BCrypt handle cipher text and tag together. InitAuthInfo gives both the same layout,
 * so a change to it changes the format and needs a new version. Outputs are swapped in only after
 * full success, so a failed call leaves the caller's value as it was.
 */
#include "product/QovTools/impl/QovToolsCrypt.h"

#include <bcrypt.h>

#include <cstring>

#include "foundation/QovAtomicFile.h"

namespace {

constexpr char kMagic[4] = {'Q', 'O', 'V', 'E'};
constexpr unsigned char kVersion = 1;
constexpr size_t kHeaderSize = 8;  // magic, version, three reserved zero bytes
constexpr size_t kSaltSize = 16;
constexpr size_t kNonceSize = 12;
constexpr size_t kTagSize = 16;
// 8 + 16 + 12 + 16 = 52 bytes come before the cipher text.
constexpr size_t kPrefixSize = kHeaderSize + kSaltSize + kNonceSize + kTagSize;
// The cipher text starts with the text's length: it is never empty, since an empty GCM input is not
// authenticated by every implementation (Wine's accepts any tag for it).
constexpr size_t kLengthSize = 4;
// Fixed by the version: a foreign file cannot make the reader spin on a huge count.
constexpr ULONGLONG kIterations = 100000;
// Larger files are no text of ours; refuse them before reading them into memory.
constexpr LONGLONG kMaxFileSize = 64LL * 1024 * 1024;

struct AlgHandle {
    BCRYPT_ALG_HANDLE h = nullptr;
    ~AlgHandle() { if (h) ::BCryptCloseAlgorithmProvider(h, 0); }
};
struct KeyHandle {
    BCRYPT_KEY_HANDLE h = nullptr;
    ~KeyHandle() { if (h) ::BCryptDestroyKey(h); }
};
// CreateFileW reports failure as INVALID_HANDLE_VALUE, not null, so that is the empty state here.
struct FileHandle {
    HANDLE h = INVALID_HANDLE_VALUE;
    ~FileHandle() { if (h != INVALID_HANDLE_VALUE) ::CloseHandle(h); }
};

HRESULT FromStatus(NTSTATUS status) { return BCRYPT_SUCCESS(status) ? S_OK : HRESULT_FROM_NT(status); }

PUCHAR Bytes(std::string& s, size_t offset = 0) { return reinterpret_cast<PUCHAR>(s.data() + offset); }

// The AES-256-GCM key for the password and salt.
HRESULT MakeKey(const std::wstring& password, const unsigned char* salt, KeyHandle& key) {
    AlgHandle hmac;
    // PBKDF2 needs its hash provider opened in HMAC mode; without the flag the derivation fails.
    HRESULT hr = FromStatus(::BCryptOpenAlgorithmProvider(&hmac.h, BCRYPT_SHA256_ALGORITHM, nullptr,
                                                          BCRYPT_ALG_HANDLE_HMAC_FLAG));
    if (FAILED(hr)) return hr;
    // The password's UTF-16LE bytes, so every text password maps to one key exactly.
    static UCHAR none = 0;
    // An empty password is accepted: it goes in as zero bytes, with a valid pointer to a dummy
    // byte.
    PUCHAR pw = password.empty() ? &none : reinterpret_cast<PUCHAR>(const_cast<wchar_t*>(password.data()));
    // 32 bytes make the 256-bit key.
    UCHAR derived[32] = {};
    hr = FromStatus(::BCryptDeriveKeyPBKDF2(hmac.h, pw, static_cast<ULONG>(password.size() * sizeof(wchar_t)),
                                            const_cast<PUCHAR>(salt), kSaltSize, kIterations, derived,
                                            sizeof(derived), 0));
    if (FAILED(hr)) return hr;
    AlgHandle aes;
    hr = FromStatus(::BCryptOpenAlgorithmProvider(&aes.h, BCRYPT_AES_ALGORITHM, nullptr, 0));
    if (SUCCEEDED(hr))
        hr = FromStatus(::BCryptSetProperty(aes.h, BCRYPT_CHAINING_MODE,
                                            reinterpret_cast<PUCHAR>(const_cast<wchar_t*>(BCRYPT_CHAIN_MODE_GCM)),
                                            sizeof(BCRYPT_CHAIN_MODE_GCM), 0));
    if (SUCCEEDED(hr))
        hr = FromStatus(::BCryptGenerateSymmetricKey(aes.h, &key.h, nullptr, 0, derived, sizeof(derived), 0));
    // The key object no longer needs the raw bytes, so they are wiped whether or not the AES steps
    // succeeded.
    SecureZeroMemory(derived, sizeof(derived));
    return hr;
}

// Header, salt and nonce are the authenticated data; the tag sits between them and the cipher text.
void InitAuthInfo(BCRYPT_AUTHENTICATED_CIPHER_MODE_INFO& info, std::string& file) {
    // The structure only points into file: authenticated data at bytes 0 to 35, the nonce within
    // it at 24 to 35, the tag at 36 to 51. The string must not be resized, swapped or destroyed
    // until the cipher call is done.
    BCRYPT_INIT_AUTH_MODE_INFO(info);
    info.pbAuthData = Bytes(file);
    info.cbAuthData = kHeaderSize + kSaltSize + kNonceSize;
    info.pbNonce = Bytes(file, kHeaderSize + kSaltSize);
    info.cbNonce = kNonceSize;
    info.pbTag = Bytes(file, kHeaderSize + kSaltSize + kNonceSize);
    info.cbTag = kTagSize;
}

}  // namespace

HRESULT QovToolsEncryptText(const std::wstring& password, const std::wstring& text, std::string& fileBytes) {
    const size_t plainSize = kLengthSize + text.size() * sizeof(wchar_t);
    // Keeps the whole file within the size the reader accepts, and so also keeps the casts to
    // ULONG and UINT32 below from losing digits.
    if (plainSize > static_cast<size_t>(kMaxFileSize) - kPrefixSize) return E_INVALIDARG;
    // The zero fill also sets the three reserved header bytes, which the reader requires to be
    // zero.
    std::string file(kPrefixSize + plainSize, '\0');
    std::memcpy(file.data(), kMagic, sizeof(kMagic));
    file[4] = static_cast<char>(kVersion);
    // Salt and nonce lie side by side, so one call fills both. They must be new for each
    // encryption, because GCM breaks down when a nonce is used twice under one key.
    HRESULT hr = FromStatus(::BCryptGenRandom(nullptr, Bytes(file, kHeaderSize), kSaltSize + kNonceSize,
                                              BCRYPT_USE_SYSTEM_PREFERRED_RNG));
    if (FAILED(hr)) return hr;
    KeyHandle key;
    hr = MakeKey(password, reinterpret_cast<const unsigned char*>(file.data() + kHeaderSize), key);
    if (FAILED(hr)) return hr;
    BCRYPT_AUTHENTICATED_CIPHER_MODE_INFO info;
    InitAuthInfo(info, file);
    // For "Hi" this is 4 bytes of length plus 4 of text, so 8 here and 60 in the file.
    std::string plain(plainSize, '\0');
    const UINT32 count = static_cast<UINT32>(text.size());
    std::memcpy(plain.data(), &count, kLengthSize);
    if (!text.empty()) std::memcpy(plain.data() + kLengthSize, text.data(), text.size() * sizeof(wchar_t));
    ULONG written = 0;
    // GCM adds no padding, so the output is as long as the input. The tag is written into file
    // through info.
    hr = FromStatus(::BCryptEncrypt(key.h, Bytes(plain), static_cast<ULONG>(plainSize), &info, nullptr, 0,
                                    Bytes(file, kPrefixSize), static_cast<ULONG>(plainSize), &written, 0));
    SecureZeroMemory(plain.data(), plain.size());
    if (FAILED(hr)) return hr;
    if (written != plainSize) return E_FAIL;
    fileBytes.swap(file);
    return S_OK;
}

HRESULT QovToolsDecryptText(const std::wstring& password, const std::string& fileBytes, std::wstring& text) {
    // The size test comes first, since the checks after it index into the header.
    if (fileBytes.size() < kPrefixSize || std::memcmp(fileBytes.data(), kMagic, sizeof(kMagic)) != 0)
        return QOVTOOLS_E_NOT_ENCRYPTED_FILE;
    if (static_cast<unsigned char>(fileBytes[4]) != kVersion || fileBytes[5] || fileBytes[6] || fileBytes[7])
        return QOVTOOLS_E_NOT_ENCRYPTED_FILE;
    const size_t cipherSize = fileBytes.size() - kPrefixSize;
    // A 60-byte file leaves 8 bytes of cipher text: 4 for the length and 4 for two characters. An
    // odd remainder cannot be whole UTF-16 units.
    if (cipherSize < kLengthSize || (cipherSize - kLengthSize) % sizeof(wchar_t) != 0)
        return QOVTOOLS_E_DAMAGED_OR_WRONG_PASSWORD;
    // BCrypt takes non-const pointers, so it works on a copy of the caller's bytes.
    std::string file = fileBytes;
    KeyHandle key;
    HRESULT hr = MakeKey(password, reinterpret_cast<const unsigned char*>(file.data() + kHeaderSize), key);
    if (FAILED(hr)) return hr;
    BCRYPT_AUTHENTICATED_CIPHER_MODE_INFO info;
    InitAuthInfo(info, file);
    std::string plain(cipherSize, '\0');
    ULONG written = 0;
    NTSTATUS status = ::BCryptDecrypt(key.h, Bytes(file, kPrefixSize), static_cast<ULONG>(cipherSize), &info,
                                      nullptr, 0, Bytes(plain), static_cast<ULONG>(cipherSize), &written, 0);
    // With a well-formed call the only failure left is a tag that does not match.
    UINT32 count = 0;
    if (BCRYPT_SUCCESS(status) && written == cipherSize) std::memcpy(&count, plain.data(), kLengthSize);
    // The stored length must match the real one exactly, so count can be used below to size the
    // copy.
    if (!BCRYPT_SUCCESS(status) || written != cipherSize || count != (cipherSize - kLengthSize) / sizeof(wchar_t)) {
        SecureZeroMemory(plain.data(), plain.size());
        return QOVTOOLS_E_DAMAGED_OR_WRONG_PASSWORD;
    }
    std::wstring result(count, L'\0');
    if (count) std::memcpy(result.data(), plain.data() + kLengthSize, count * sizeof(wchar_t));
    SecureZeroMemory(plain.data(), plain.size());
    text.swap(result);
    return S_OK;
}

HRESULT QovToolsEncryptTextToFile(const std::wstring& password, const std::wstring& text, const std::wstring& fileName) {
    std::string bytes;
    HRESULT hr = QovToolsEncryptText(password, text, bytes);
    if (FAILED(hr)) return hr;
    CQovAtomicFile file;
    // The steps stop at the first failure, and the error code is read at once, before another call
    // can replace it.
    if (!file.Open(fileName) || !file.Write(bytes.data(), bytes.size()) || !file.Commit()) {
        DWORD error = ::GetLastError();
        return error ? HRESULT_FROM_WIN32(error) : E_FAIL;
    }
    return S_OK;
}

HRESULT QovToolsDecryptTextFromFile(const std::wstring& password, const std::wstring& fileName, std::wstring& text) {
    FileHandle file;
    // Others may read the file meanwhile but not write to it, so its size holds between the check
    // and the read.
    file.h = ::CreateFileW(fileName.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file.h == INVALID_HANDLE_VALUE) return HRESULT_FROM_WIN32(::GetLastError());
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(file.h, &size)) return HRESULT_FROM_WIN32(::GetLastError());
    if (size.QuadPart > kMaxFileSize) return QOVTOOLS_E_NOT_ENCRYPTED_FILE;
    std::string bytes(static_cast<size_t>(size.QuadPart), '\0');
    DWORD read = 0;
    // An empty file skips the read and is then refused by QovToolsDecryptText as too short. A read
    // that returns fewer bytes than the size counts as a failure.
    if (!bytes.empty() && (!::ReadFile(file.h, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) ||
                           read != bytes.size()))
        return HRESULT_FROM_WIN32(ERROR_READ_FAULT);
    return QovToolsDecryptText(password, bytes, text);
}
