// Token and certificate exchange with the product's server. This product has no such server: each
// call says so in the log and answers "not available", leaving its out texts empty.
#include "contracts/MorvekControlsInterfaces.h"
#include "product/MorvekControls/controls/ControlsModule.h"

namespace {

HRESULT NotAvailable(const wchar_t* name, std::initializer_list<BSTR*> outs) {
    for (BSTR* out : outs)
        if (out) *out = nullptr;
    MorvekLog(std::wstring(L"No product server is available: ") + name);
    return HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED);
}

}  // namespace

extern "C" HRESULT WINAPI MorvekGetTokenFromServer(LONG, BSTR* token, BSTR* second) {
    return NotAvailable(L"MorvekGetTokenFromServer", {token, second});
}

extern "C" HRESULT WINAPI MorvekGetTokenFromServer2(LONG, LONG, LONG, BSTR* token, BSTR* second) {
    return NotAvailable(L"MorvekGetTokenFromServer2", {token, second});
}

extern "C" HRESULT WINAPI MorvekGetCertFromServer(LONG, BSTR* text1, BSTR* text2, BSTR* text3,
                                                                        BSTR* text4, BSTR* text5) {
    return NotAvailable(L"MorvekGetCertFromServer", {text1, text2, text3, text4, text5});
}

extern "C" HRESULT WINAPI MorvekSetCertToServer(LONG, BSTR, BSTR, BSTR, BSTR, BSTR* result) {
    return NotAvailable(L"MorvekSetCertToServer", {result});
}
