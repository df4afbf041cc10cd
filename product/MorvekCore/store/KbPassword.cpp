/*
 * Turns a password and a salt into a digest kept in a journal header, and derives it again later
 * to compare. MakeVerifier puts the salt and the iteration count in the header before deriving,
 * because CheckVerifier must feed the same two values to Derive to get the same bytes. Both work
 * on the header in memory only; reading and writing the file is left to the caller.
 */
#include "product/MorvekCore/store/KbPassword.h"

#include <windows.h>
#include <bcrypt.h>

#include <cstring>

#include "winlayer/strings.h"

namespace kb {
namespace {

// Stored with each new verifier, so a change here leaves existing headers checkable while their
// count is at most 50 times this.
constexpr uint32_t kIterations = 100000;

bool Derive(const std::wstring& password, const uint8_t* salt, size_t saltSize, uint32_t iterations,
            uint8_t* out, size_t outSize, std::wstring& error) {
    BCRYPT_ALG_HANDLE alg = nullptr;
    NTSTATUS st = BCryptOpenAlgorithmProvider(&alg, BCRYPT_SHA256_ALGORITHM, nullptr,
                                              BCRYPT_ALG_HANDLE_HMAC_FLAG);
    if (st < 0) {
        error = wstr::Format(L"Cannot check the knowledge base password (status 0x%08lx).",
                             static_cast<unsigned long>(st));
        return false;
    }
    std::string bytes = wstr::ToUtf8(password);
    st = BCryptDeriveKeyPBKDF2(alg, reinterpret_cast<PUCHAR>(bytes.data()), static_cast<ULONG>(bytes.size()),
                               const_cast<PUCHAR>(salt), static_cast<ULONG>(saltSize), iterations, out,
                               static_cast<ULONG>(outSize), 0);
    // Cleared before the status is looked at, so the failure path wipes this copy too.
    SecureZeroMemory(bytes.data(), bytes.size());
    BCryptCloseAlgorithmProvider(alg, 0);
    if (st < 0) {
        error = wstr::Format(L"Cannot check the knowledge base password (status 0x%08lx).",
                             static_cast<unsigned long>(st));
        return false;
    }
    return true;
}

}  // namespace

bool RandomBytes(void* data, size_t size) {
    return BCryptGenRandom(nullptr, static_cast<PUCHAR>(data), static_cast<ULONG>(size),
                           BCRYPT_USE_SYSTEM_PREFERRED_RNG) >= 0;
}

// The flag is added last: when the derivation fails, salt and iterations have changed but no
// verifier is claimed.
bool MakeVerifier(const std::wstring& password, format::Header& header, std::wstring& error) {
    if (!RandomBytes(header.salt, sizeof(header.salt))) {
        error = L"Cannot make a salt for the knowledge base password.";
        return false;
    }
    header.iterations = kIterations;
    if (!Derive(password, header.salt, sizeof(header.salt), header.iterations, header.verifier,
                sizeof(header.verifier), error))
        return false;
    header.flags |= format::kFlagVerifier;
    return true;
}

// Does not look at the verifier flag: the caller must, as a header without it has nothing to
// compare.
bool CheckVerifier(const std::wstring& password, const format::Header& header, bool& match,
                   std::wstring& error) {
    match = false;
    // A damaged count must not make the open spin for hours.
    if (header.iterations == 0 || header.iterations > 50 * kIterations) {
        // The limit is 50 * 100000: a count of 5000000 still runs, 5000001 is refused.
        error = L"The knowledge base's password verifier is damaged.";
        return false;
    }
    uint8_t got[sizeof(header.verifier)];
    if (!Derive(password, header.salt, sizeof(header.salt), header.iterations, got, sizeof(got), error))
        return false;
    uint8_t diff = 0;  // no early exit: the time says nothing about how much matched
    for (size_t i = 0; i < sizeof(got); ++i) diff |= got[i] ^ header.verifier[i];
    SecureZeroMemory(got, sizeof(got));
    match = diff == 0;
    return true;
}

}  // namespace kb
