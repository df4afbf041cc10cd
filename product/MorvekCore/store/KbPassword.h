// The password verifier in the journal's header: PBKDF2-HMAC-SHA256 of the password with a random salt.
// Nothing is encrypted; the verifier only refuses a wrong password.
#pragma once

#include <string>

#include "product/MorvekCore/store/KbFormat.h"

namespace kb {

bool RandomBytes(void* data, size_t size);
// Fills the header's salt, iterations and verifier and sets its verifier flag.
bool MakeVerifier(const std::wstring& password, format::Header& header, std::wstring& error);
// False with an error when the check could not run; otherwise match says whether the password fits.
bool CheckVerifier(const std::wstring& password, const format::Header& header, bool& match,
                   std::wstring& error);

}  // namespace kb
