// The exports that need what this machine lacks answer 'not available' with a line in the log; the
// ones that work here do their job: ciphers, the screen, page readers and their callbacks.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>

#include "contracts/QovToolsInterfaces.h"
#include "tests/product/QovTools/tools_dll.h"
#include "tests/support/test_util.h"
#include "winlayer/com.h"

namespace {

// Calls an export by name through its type; E_NOTIMPL when it is missing.
template <class... Args>
HRESULT Call(const char* name, Args... args) {
    // The function type is built from the deduced argument types, so each argument has to be
    // passed as exactly what the export takes. String literals decay to const wchar_t*, and
    // callers write LONG(2048) or HWND(nullptr) because a bare 2048 or nullptr would deduce int or
    // nullptr_t and call through another signature.
    auto fn = reinterpret_cast<HRESULT(WINAPI*)(Args...)>(tools::Export(name));
    return fn ? fn(args...) : E_NOTIMPL;
}

// Points the library's log into a scratch folder for each test. The DLL stays loaded for the whole
// program, so the log name outlives a test; TearDown resets it while m_dir still exists, before
// the members are destroyed.
class ToolsExports : public ::testing::Test {
protected:
    void SetUp() override { tools::CallText("QovToolsSetLogFileName", m_log.c_str()); }
    void TearDown() override { tools::CallText("QovToolsSetLogFileName", nullptr); }
    // Looks for the line's UTF-16 bytes anywhere in the raw file, so other lines around it do not
    // matter and a missing or empty log simply gives no match.
    bool Logged(const std::wstring& line) const {
        return qtest::ReadBytes(m_log).find(qtest::Utf16Bytes(line, false)) != std::string::npos;
    }
    qtest::ScratchDir m_dir{L"exp"};
    // Has to stay below m_dir, since members are initialised in declaration order and this one is
    // built from it.
    std::wstring m_log = m_dir / L"tools.log";
};

TEST_F(ToolsExports, WhatNeedsAServerARendererOrAReaderIsNotAvailable) {
    // The value 1 is only a marker that is compared and never dereferenced or freed; it tells an
    // untouched out parameter from a cleared one.
    BSTR text = reinterpret_cast<BSTR>(1);  // must come back null
    IDispatch* object = reinterpret_cast<IDispatch*>(1);
    struct Case {
        // Kept narrow because GetProcAddress takes narrow names; it is widened further down to
        // compare with the log.
        const char* name;
        std::function<HRESULT()> call;
        const wchar_t* why;
    };
    // Each row wraps one call with its own signature behind the same HRESULT() form. Rows with an
    // out parameter capture text or object by reference, so they see the markers the loop puts
    // back before each call.
    const Case cases[] = {
        {"QovToolsHtmlContentRulesManagerDlg", [] { return Call("QovToolsHtmlContentRulesManagerDlg", HWND(nullptr)); }, L"there is no product server"},
        {"QovToolsHtmlContentRulesDownloadAll", [] { return Call("QovToolsHtmlContentRulesDownloadAll", HWND(nullptr)); }, L"there is no product server"},
        {"QovToolsHtmlContentRulesUploadAll", [] { return Call("QovToolsHtmlContentRulesUploadAll", HWND(nullptr)); }, L"there is no product server"},
        {"QovToolsURLDownloadToTempFile", [&] { return Call("QovToolsURLDownloadToTempFile", L"http://x/", &text); }, L"there is no network"},
        {"QovToolsURLDownloadGetHtmlText", [&] { return Call("QovToolsURLDownloadGetHtmlText", L"http://x/", &text); }, L"there is no network"},
        {"QovToolsFTSDeleteDocument", [] { return Call("QovToolsFTSDeleteDocument", L"C:\\kb\\", L"{g}"); }, L"there is no full-text search service"},
        {"QovToolsFTSUpdateDocument", [] { return Call("QovToolsFTSUpdateDocument", L"C:\\kb\\", L"{g}", L"t"); }, L"there is no full-text search service"},
        {"QovToolsFTSSearchDocument", [&] { return Call("QovToolsFTSSearchDocument", L"C:\\kb\\", L"t", &text); }, L"there is no full-text search service"},
        {"QovToolsDocumentGetSelection", [&] { return Call("QovToolsDocumentGetSelection", static_cast<IDispatch*>(nullptr), &text); }, L"there is no HTML renderer"},
        {"QovToolsRunScript", [] { return Call("QovToolsRunScript", L"a.js", L""); }, L"there is no HTML renderer"},
        {"QovToolsRunScript2", [&] { return Call("QovToolsRunScript2", L"a.js", L"", &text); }, L"there is no HTML renderer"},
        {"QovToolsParseHtml", [&] { return Call("QovToolsParseHtml", L"<p>", &object); }, L"there is no HTML renderer"},
        {"QovToolsDocument2Mht", [] { return Call("QovToolsDocument2Mht", static_cast<IDispatch*>(nullptr), L"a.mht"); }, L"there is no MIME library"},
        {"QovToolsHtml2Mht", [] { return Call("QovToolsHtml2Mht", L"a.htm", L"a.mht"); }, L"there is no MIME library"},
        {"QovToolsMht2Html", [&] { return Call("QovToolsMht2Html", L"a.mht", L"", &text); }, L"there is no MIME library"},
        {"QovToolsLoadMime", [&] { return Call("QovToolsLoadMime", L"a.eml", &object); }, L"there is no MIME library"},
        {"QovToolsCreateMimeMessageCreator", [&] { return Call("QovToolsCreateMimeMessageCreator", &object); }, L"there is no MIME library"},
        {"QovToolsPDF2Html", [&] { return Call("QovToolsPDF2Html", L"a.pdf", &text); }, L"there is no PDF reader"},
        {"QovToolsPDF2Text", [&] { return Call("QovToolsPDF2Text", L"a.pdf", &text); }, L"there is no PDF reader"},
        {"QovToolsCreateHtmlEditor", [&] { return Call("QovToolsCreateHtmlEditor", HWND(nullptr), &object); }, L"there is no HTML renderer"},
        {"QovToolsCreateHtmlDocumentByHtmlText", [&] { return Call("QovToolsCreateHtmlDocumentByHtmlText", L"<p>", &object); }, L"there is no HTML renderer"},
        {"QovToolsCreateHtmlDocumentByHtmlFileName", [&] { return Call("QovToolsCreateHtmlDocumentByHtmlFileName", L"a.htm", &object); }, L"there is no HTML renderer"},
        {"QovToolsHtmlDocumentToHtmlResourceFile", [] { return Call("QovToolsHtmlDocumentToHtmlResourceFile", static_cast<IDispatch*>(nullptr), L"a"); }, L"there is no HTML renderer"},
        {"QovToolsHtmlResourceFileGetExtInfo", [&] { return Call("QovToolsHtmlResourceFileGetExtInfo", L"a", &text); }, L"there is no HTML renderer"},
        {"QovToolsHtmlResourceFileToHtmlDocument", [&] { return Call("QovToolsHtmlResourceFileToHtmlDocument", L"a", &object); }, L"there is no HTML renderer"},
        {"QovToolsHtmlResourceFileClearFiles", [] { return Call("QovToolsHtmlResourceFileClearFiles", L"a"); }, L"there is no HTML renderer"},
        {"QovToolsPublishHtml", [] { return Call("QovToolsPublishHtml", L"a.htm", L"t"); }, L"there is no product server"},
        {"QovToolsSetSecuteText", [] { return Call("QovToolsSetSecuteText", L"t"); }, L"there is no product server"},
        {"QovToolsHtmlResource2HtmlResource", [] { return Call("QovToolsHtmlResource2HtmlResource", L"a", L"b"); }, L"there is no HTML renderer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An earlier row may have nulled the pointers, so both markers are set again; otherwise a
        // null left from that row would hide what this export did.
        text = reinterpret_cast<BSTR>(1);
        object = reinterpret_cast<IDispatch*>(1);
        EXPECT_EQ(c.call(), QOVTOOLS_E_NOT_AVAILABLE);
        // Null and the untouched marker both pass. A row uses at most one of the two pointers, for
        // example QovToolsParseHtml takes only object and leaves text at 1; what fails here is any
        // other value, which would be a result handed out by a call that reported none.
        EXPECT_TRUE(text == nullptr || text == reinterpret_cast<BSTR>(1));
        EXPECT_TRUE(object == nullptr || object == reinterpret_cast<IDispatch*>(1));
        // Widens character by character, which is enough because export names are plain ASCII.
        const std::wstring name(c.name, c.name + strlen(c.name));
        // The expected line starts with the export's own name, so a line logged by an earlier row
        // with the same reason cannot satisfy this one.
        EXPECT_TRUE(Logged(name + L": not available here: " + c.why));
    }
}

TEST_F(ToolsExports, AesRoundTripsAndRefusesAWrongKey) {
    // Key and vector are hex text: 64 digits for the 32 bytes of AES-256 and 32 digits for one
    // 16-byte block.
    const wchar_t key[] = L"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";
    const wchar_t iv[] = L"0f0e0d0c0b0a09080706050403020100";
    CQovBstr cipher, plain;
    ASSERT_EQ(Call("QovToolsEncrypt_AES256_CBC_PKCS5", key, iv, L"Grüße, 16 bytes+", cipher.Address()), S_OK);
    EXPECT_EQ(cipher.Length() % 4, 0u);  // base64 of 32 bytes (padding adds a whole block)
    // Base64 gives four characters per three bytes, so 32 bytes make 11 groups, 44 characters. Had
    // the 16 characters been encrypted as UTF-16, they would fill 32 bytes, padding would add a
    // third block, and 48 bytes would give 64 characters.
    EXPECT_EQ(cipher.Length(), 44u);
    ASSERT_EQ(Call("QovToolsDecrypt_AES256_CBC_PKCS5", key, iv, cipher.Get(), plain.Address()), S_OK);
    EXPECT_EQ(plain.Text(), L"Grüße, 16 bytes+");

    // Differs from the right key in its first byte only.
    const wchar_t other[] = L"ff0102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";
    EXPECT_LT(Call("QovToolsDecrypt_AES256_CBC_PKCS5", other, iv, cipher.Get(), plain.Address()), 0);
    // plain held the text of the successful call before, so null shows that a failed decryption
    // leaves no earlier text behind.
    EXPECT_EQ(plain.Get(), nullptr);
    EXPECT_EQ(Call("QovToolsEncrypt_AES256_CBC_PKCS5", L"short", iv, L"x", cipher.Address()), E_INVALIDARG);
}

TEST_F(ToolsExports, RsaRoundTripsOrSaysItIsNotAvailable) {
    CQovBstr publicKey, privateKey, cipher, plain;
    // The bit count is cast to LONG because its type becomes part of the signature Call uses.
    const HRESULT hr = Call("QovToolsGenerateKeyPair_RSA", LONG(2048), publicKey.Address(), privateKey.Address());
    // RSA depends on the platform, so its absence skips the test instead of failing it, but only
    // after the log has been seen to give the reason.
    if (hr == QOVTOOLS_E_NOT_AVAILABLE) {
        EXPECT_TRUE(Logged(L"QovToolsGenerateKeyPair_RSA: not available here: the platform's cryptography has no RSA"));
        GTEST_SKIP() << "the platform has no RSA";
    }
    ASSERT_EQ(hr, S_OK);
    ASSERT_EQ(Call("QovToolsEncrypt_RSA", publicKey.Get(), L"secret text", cipher.Address()), S_OK);
    ASSERT_EQ(Call("QovToolsDecrypt_RSA", privateKey.Get(), cipher.Get(), plain.Address()), S_OK);
    EXPECT_EQ(plain.Text(), L"secret text");
    // Comes last because it passes the key strings as outputs again, and the round trip above
    // still needed them.
    EXPECT_EQ(Call("QovToolsGenerateKeyPair_RSA", LONG(100), publicKey.Address(), privateKey.Address()), E_INVALIDARG);
}

TEST_F(ToolsExports, TheScreenIsCapturedAsABitmapFile) {
    const std::wstring file = m_dir / L"screen.bmp";
    ASSERT_EQ(Call("QovToolsScreenCaptureToFile", file.c_str()), S_OK);
    const std::string bytes = qtest::ReadBytes(file);
    // 54 bytes are the 14-byte file header plus the 40-byte info header. The assertion also guards
    // the width read below, which needs bytes 18 to 21.
    ASSERT_GT(bytes.size(), 54u);
    EXPECT_EQ(bytes.substr(0, 2), "BM");
    // The width follows the info header's 4-byte size field, at 14 + 4 = 18.
    const LONG width = *reinterpret_cast<const LONG*>(bytes.data() + 18);
    // The virtual screen spans all monitors, so capturing just the primary one fails here when
    // others widen the desktop.
    EXPECT_EQ(width, ::GetSystemMetrics(SM_CXVIRTUALSCREEN));
}

TEST_F(ToolsExports, PageReadersAndTagEdits) {
    CQovBstr out;
    // The attribute is asked for in capitals and written in small letters: names match regardless
    // of case.
    EXPECT_EQ(Call("QovToolsTagGetAttribute", L"<a href='x'>", L"HREF", out.Address()), S_OK);
    EXPECT_EQ(out.Text(), L"x");
    // A missing attribute is S_FALSE, which still counts as success for SUCCEEDED, so callers have
    // to compare with S_OK to know that they got a value.
    EXPECT_EQ(Call("QovToolsTagGetAttribute", L"<a href='x'>", L"title", out.Address()), S_FALSE);
    EXPECT_EQ(Call("QovToolsTagSetAttribute", L"<a href='x'>", L"title", L"T", out.Address()), S_OK);
    // A new attribute goes at the end in double quotes, while the existing one keeps its single
    // quotes.
    EXPECT_EQ(out.Text(), L"<a href='x' title=\"T\">");
    EXPECT_EQ(Call("QovToolsTagSetAttribute", L"no tag", L"title", L"T", out.Address()), E_INVALIDARG);
    EXPECT_EQ(Call("QovToolsHtml2Text", L"<p>a</p><p>b</p>", out.Address()), S_OK);
    // The line break stands between the paragraphs only; none follows the last.
    EXPECT_EQ(out.Text(), L"a\r\nb");
    VARIANT images;
    EXPECT_EQ(Call("QovToolsHtml2TextAndImage", L"x<img src=a.png>y<img src='b.gif'>", out.Address(), &images), S_OK);
    EXPECT_EQ(out.Text(), L"xy");
    // An assertion, because parray may only be read once the variant is known to hold an array.
    ASSERT_EQ(images.vt, VT_ARRAY | VT_VARIANT);
    LONG upper = -1;
    ::SafeArrayGetUBound(images.parray, 1, &upper);
    // The bound is the last index, so 1 stands for the two images of a zero-based array; the
    // starting -1 would show a failed query.
    EXPECT_EQ(upper, 1);
    ::VariantClear(&images);

    const std::wstring file = m_dir / L"u.txt";
    qtest::WriteBytes(file, qtest::Utf16Bytes(L"wide text", true));
    EXPECT_EQ(Call("QovToolsLoadUnicodeTextFromFile", file.c_str(), out.Address()), S_OK);
    EXPECT_EQ(out.Text(), L"wide text");
    EXPECT_LT(Call("QovToolsLoadUnicodeTextFromFile", (m_dir / L"none.txt").c_str(), out.Address()), 0);
    // The cast gives Call the interface pointer type; with no receiver for the callbacks the
    // export refuses the call.
    EXPECT_EQ(Call("QovToolsExtractTags", L"<p>", L"p", L"", L"", static_cast<IQovToolsExtractTagsEvents*>(nullptr)),
              E_POINTER);
}

}  // namespace
