/*
 * Calls the controls library's token and certificate exports, and builds or opens web addresses
 * that carry a token. Each export call goes through CallControlsExport, which loads the library,
 * runs a lambda holding the arguments and unloads it again. The token functions feed the address
 * functions, which escape the argument before MorvekGetWebApiUrl or MorvekOpenWebApiUrl takes it.
 * The custom ID functions at the end work without the library.
 */
#include "kbclient/MorvekServerCalls.h"

#include "foundation/QovMd5.h"
#include "foundation/QovMessage.h"
#include "foundation/QovWebApi.h"
#include "kbclient/MorvekDocumentParams.h"
#include "kbclient/MorvekPrograms.h"
#include "kbclient/MorvekSiblingCalls.h"
#include "winlayer/com.h"

namespace {

// Loads the library by its full path, calls the export through call(fn) and frees the library.
template <class Fn, class Call>
HRESULT CallControlsExport(const char* name, Call call) {
    // With a full path, this flag makes Windows look for the library's own dependencies in the
    // library's folder instead of this program's.
    HMODULE module = ::LoadLibraryExW(MorvekGetControlsDllPath().c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!module) return E_FAIL;
    // The cast is unchecked: the Fn type must match the export's parameters and calling convention
    // exactly, or the call corrupts the stack or its arguments.
    auto fn = reinterpret_cast<Fn>(::GetProcAddress(module, name));
    // The export has to finish before FreeLibrary, as its code may be unmapped afterwards. Only
    // data that does not live in the module, such as BSTRs, may leave the call.
    HRESULT hr = fn ? call(fn) : E_FAIL;
    ::FreeLibrary(module);
    return hr;
}

using TokenFn = HRESULT(WINAPI*)(LONG, BSTR*, BSTR*);
using Token2Fn = HRESULT(WINAPI*)(LONG, LONG, LONG, BSTR*, BSTR*);
using GetCertFn = HRESULT(WINAPI*)(LONG, BSTR*, BSTR*, BSTR*, BSTR*, BSTR*);
using SetCertFn = HRESULT(WINAPI*)(LONG, BSTR, BSTR, BSTR, BSTR, BSTR*);

// The name and the token are escaped together, so the pair travels as one argument value of the
// request.
std::wstring TokenArgument(const std::wstring& token) {
    return QovEscapeUrlValue(QovFormatMessage1(L"token=%1", token));
}

}  // namespace

// The export fills two strings, but only the first is handed on; the second is received because
// the signature demands it.
std::wstring MorvekCallGetTokenFromServer(LONG value) {
    CQovBstr token, second;
    HRESULT hr = CallControlsExport<TokenFn>(
        "MorvekGetTokenFromServer", [&](TokenFn fn) { return fn(value, token.Address(), second.Address()); });
    return SUCCEEDED(hr) ? token.Text() : std::wstring();
}

std::wstring MorvekCallGetTokenFromServer2(LONG a, LONG b, LONG c) {
    CQovBstr token, second;
    HRESULT hr = CallControlsExport<Token2Fn>(
        "MorvekGetTokenFromServer2", [&](Token2Fn fn) { return fn(a, b, c, token.Address(), second.Address()); });
    return SUCCEEDED(hr) ? token.Text() : std::wstring();
}

BOOL MorvekCallGetCertFromServer(LONG value, std::wstring& text1, std::wstring& text2, std::wstring& text3,
                                 std::wstring& text4, std::wstring& text5) {
    CQovBstr t1, t2, t3, t4, t5;
    // Tells an export that was never reached from one that ran and failed, as both can end in
    // E_FAIL. If it was never reached, the caller's five strings stay untouched.
    bool called = false;
    HRESULT hr = CallControlsExport<GetCertFn>("MorvekGetCertFromServer", [&](GetCertFn fn) {
        called = true;
        return fn(value, t1.Address(), t2.Address(), t3.Address(), t4.Address(), t5.Address());
    });
    if (!called) return FALSE;
    text1 = t1.Text();
    text2 = t2.Text();
    text3 = t3.Text();
    text4 = t4.Text();
    text5 = t5.Text();
    return SUCCEEDED(hr);
}

BOOL MorvekCallSetCertToServer(LONG value, const std::wstring& text1, const std::wstring& text2,
                               const std::wstring& text3, const std::wstring& text4, std::wstring& result) {
    CQovBstr out;
    bool called = false;
    HRESULT hr = CallControlsExport<SetCertFn>("MorvekSetCertToServer", [&](SetCertFn fn) {
        called = true;
        // The temporary BSTRs live until the end of this statement, so they outlast the call but
        // no longer; the export must copy what it wants to keep.
        return fn(value, CQovBstr(text1), CQovBstr(text2), CQovBstr(text3), CQovBstr(text4), out.Address());
    });
    if (!called) return FALSE;
    result = out.Text();
    return SUCCEEDED(hr);
}

std::wstring MorvekGetWebApiUrlWithToken(const std::wstring& command, LONG value) {
    return MorvekGetWebApiUrl(command, TokenArgument(MorvekCallGetTokenFromServer(value)));
}

// The extra text is joined on before the escaping: token T1 and extra "a=b" give "token=T1&a=b",
// which is then escaped as one value. The caller must therefore pass the extra text unescaped.
std::wstring MorvekGetWebApiUrlWithTokenEx(const std::wstring& command, const std::wstring& extra, LONG value) {
    const std::wstring argument = L"token=" + MorvekCallGetTokenFromServer(value) + L"&" + extra;
    return MorvekGetWebApiUrl(command, QovEscapeUrlValue(argument));
}

// The result is dropped, so the caller does not learn whether the page opened; MorvekOpenWebApiUrl
// logs a failure.
void MorvekOpenTokenWebApiUrl(const std::wstring& command, const std::wstring& token) {
    MorvekOpenWebApiUrl(command, TokenArgument(token));
}

void MorvekOpenWebApiUrlWithToken(const std::wstring& command, LONG value) {
    MorvekOpenTokenWebApiUrl(command, MorvekCallGetTokenFromServer(value));
}

// The address is hashed as given, with no tidying here, so callers should use one spelling of an
// address if they want one ID.
std::wstring MorvekGetUrlCustomID(const std::wstring& url) { return QovGetStringMD5Text(url); }

BOOL MorvekSetDocumentCustomIDFromUrl(IQovDocument* document, const std::wstring& url) {
    return MorvekSetDocumentCustomID(document, MorvekGetUrlCustomID(url));
}

// A null document answers FALSE before the parameter is touched.
BOOL MorvekSetDocumentCustomID(IQovDocument* document, const std::wstring& value) {
    return document && MorvekSetDocumentParam(document, L"DocumentCustomID", value);
}
