/*
 * Drives the HTML document helpers with a fake document whose page, title, address and selection
 * are plain fields, then with real windows that serve such a document. The first tests set the
 * fake's fields, call a helper and read back its result or the changed markup. The window tests
 * build small window trees in this process. There a request sent as a registered message reaches
 * ServerProc, which packs the document held in g_served, and a small in-process marshaller turns
 * the packed form back into a pointer. That path needs the class factory registered and g_served
 * set before the window is asked, and both withdrawn before the document is released.
 */
#include "exchange/QovHtmlDocument.h"

#include <windows.h>
#include <oleacc.h>
#include <shlwapi.h>

#include <gtest/gtest.h>

#include <thread>

#include "foundation/QovTextFile.h"
#include "tests/exchange/htmldocument/fake_html_document.h"
#include "tests/support/test_util.h"

namespace {

// Gives each test a fresh document holding one reference, which TearDown gives back. The com
// member lives as long as the fixture object, so SetUp, the test body and TearDown all run within
// its lifetime.
class HtmlDocumentTest : public ::testing::Test {
protected:
    void SetUp() override { doc = new fake::Document; }
    void TearDown() override { doc->Release(); }
    fake::Document* doc = nullptr;
    CQovComInit com;
};

}  // namespace

TEST_F(HtmlDocumentTest, HighlightEveryOccurrence) {
    doc->page.html = L"one two <b>One</b> three one";
    EXPECT_TRUE(QovHtmlHighlightText(doc, L"one", false, false, L"color: red", L"hl"));
    // Matching ignores case here, yet the found text keeps its own: "One" stays "One" inside its
    // span. Every span gets the same id, which is what the removal helper later searches for.
    EXPECT_EQ(doc->page.html,
              L"<span id='hl' style='color: red'>one</span> two <b><span id='hl' style='color: red'>One</span></b> "
              L"three <span id='hl' style='color: red'>one</span>");
    // Neither whole word nor match case was asked for, so the search flags add up to 0.
    EXPECT_EQ(doc->body->lastRange->lastFlags, 0);
    // The spans change only the markup; the visible text must read as before.
    EXPECT_EQ(doc->page.Text(), L"one two One three one");

    const std::wstring before = doc->page.html;
    EXPECT_FALSE(QovHtmlHighlightText(doc, L"absent", true, true, L"s", L"hl"));
    EXPECT_EQ(doc->page.html, before);
    EXPECT_EQ(doc->body->lastRange->lastFlags, 6);  // whole word 2, match case 4
    // An empty search text is refused rather than matched at every position.
    EXPECT_FALSE(QovHtmlHighlightText(doc, L"", false, false, L"s", L"hl"));

    doc->page.html = L"x";
    // RGB puts red in the lowest byte, so RGB(255, 0, 0) is 0x0000FF as a number. The style needs
    // red first, so the bytes have to be reordered to give #FF0000.
    EXPECT_TRUE(QovHtmlHighlightTextInColor(doc, L"x", false, true, RGB(255, 0, 0), L"c"));
    EXPECT_EQ(doc->page.html,
              L"<span id='c' style='color: black; background-color: #FF0000; font-weight: bold'>x</span>");

    // A document without a body and a null document both report failure instead of being
    // dereferenced.
    doc->noBody = true;
    EXPECT_FALSE(QovHtmlHighlightText(doc, L"x", false, false, L"s", L"hl"));
    EXPECT_FALSE(QovHtmlHighlightText(nullptr, L"x", false, false, L"s", L"hl"));
}

TEST_F(HtmlDocumentTest, RemoveHighlightTakesOnlyItsSpans) {
    // Only the first element has both the tag SPAN and the id hl. The others differ in the id, in
    // the tag, or in the letter case of both, and have to stay untouched.
    auto* mine = new fake::Element(L"SPAN", L"hl", L"kept <b>text</b>");
    auto* other = new fake::Element(L"SPAN", L"other", L"x");
    auto* div = new fake::Element(L"DIV", L"hl", L"y");
    auto* lower = new fake::Element(L"span", L"HL", L"z");
    std::vector<CQovVariant> items;
    for (fake::Element* e : {mine, other, div, lower}) items.emplace_back(static_cast<IDispatch*>(e));
    // The collection may yield a variant that holds no object; the walk has to step over it.
    items.emplace_back(7);  // not an element
    doc->all = new fake::Collection(items);

    QovHtmlRemoveHighlight(doc, L"hl");
    EXPECT_TRUE(mine->replaced);
    // The span is replaced by its inner markup, so nested tags such as the b element survive.
    EXPECT_EQ(mine->outer, L"kept <b>text</b>");
    EXPECT_FALSE(other->replaced);
    EXPECT_FALSE(div->replaced);
    EXPECT_FALSE(lower->replaced);
    // The test's own references go last, because the replaced flags are read from the elements
    // above.
    for (fake::Element* e : {mine, other, div, lower}) e->Release();

    fake::Document* noAll = new fake::Document;
    QovHtmlRemoveHighlight(noAll, L"hl");  // quietly nothing
    noAll->Release();
}

TEST_F(HtmlDocumentTest, TitleUrlBodyAndSelection) {
    doc->title = L"The title";
    doc->url = L"http://example.com/a";
    doc->page.html = L"<p>Body <i>text</i></p>";
    EXPECT_EQ(QovHtmlGetDocumentTitle(doc), L"The title");
    EXPECT_EQ(QovHtmlGetDocumentUrl(doc), L"http://example.com/a");
    std::wstring text;
    // The body text comes back without its tags: "Body <i>text</i>" is read as "Body text".
    EXPECT_TRUE(QovHtmlGetBodyText(doc, text));
    EXPECT_EQ(text, L"Body text");
    doc->noBody = true;
    EXPECT_FALSE(QovHtmlGetBodyText(doc, text));
    doc->url.clear();
    EXPECT_EQ(QovHtmlGetDocumentUrl(doc), L"");

    // Markup or text alone is enough for a selection. A selected image has markup but no text and
    // still counts; only when both are empty is nothing selected.
    struct Case {
        const wchar_t* html;
        const wchar_t* text;
        bool selected;
    } cases[] = {
        {L"<IMG src=\"a.png\">", L"", true},
        {L"", L"", false},
        {L"words", L"words", true},
    };
    for (const auto& c : cases) {
        // The test gives up the previous selection before overwriting the pointer; in the first
        // round there is none.
        if (doc->selection) doc->selection->Release();
        doc->selection = new fake::Selection(c.html, c.text);
        EXPECT_EQ(QovHtmlHasSelection(doc), c.selected) << c.html;
    }
    doc->selection->Release();
    // The pointer is cleared after the release so that the document does not hold a dead object,
    // and this also sets up the case of a document with no selection at all.
    doc->selection = nullptr;
    EXPECT_FALSE(QovHtmlHasSelection(doc));
}

TEST_F(HtmlDocumentTest, SupportedSources) {
    qtest::ScratchDir dir(L"htmlsrc");
    // Each page is stored as a real file and reached through the document's address. The Word
    // namespace, an XML declaration and a script that writes unescaped text make a page
    // unsupported.
    struct Case {
        const char* page;
        bool supported;
    } cases[] = {
        {"<html><body>plain</body></html>", true},
        {"<html xmlns:w=\"urn:schemas-microsoft-com:office:word\"><body>w</body></html>", false},
        {"<?xml version=\"1.0\"?><html/>", false},
        {"<script>document.write(unescape(\"%3Cp%3E\"))</script>", false},
        {"<html XMLNS:W='urn:schemas-microsoft-com:office:word'>", true},  // the quote must be a double quote
    };
    int n = 0;
    for (const auto& c : cases) {
        // The counter gives each case its own file, so no case can read the page of the one
        // before.
        const std::wstring path = dir / (L"p" + std::to_wstring(n++) + L".htm");
        ASSERT_TRUE(qtest::WriteBytes(path, c.page));
        // Escaping can make the address longer than the path, so the buffer has twice MAX_PATH
        // characters. The size passed in is counted in characters, not bytes.
        wchar_t url[MAX_PATH * 2];
        DWORD size = MAX_PATH * 2;
        ASSERT_EQ(::UrlCreateFromPathW(path.c_str(), url, &size, 0), S_OK);
        doc->url = url;
        std::wstring text;
        EXPECT_EQ(QovIsSupportedHtmlSource(doc, text), c.supported) << c.page;
        // The source text is handed back for unsupported pages too, so this check runs for every
        // case.
        EXPECT_EQ(wstr::ToUtf8(text), c.page);
    }
    std::wstring text;
    // With a missing file, an address that has no local copy, or no document, there is no source
    // to judge and the answer is false.
    doc->url = L"file:///C:/no/such/page.htm";
    EXPECT_FALSE(QovIsSupportedHtmlSource(doc, text));
    doc->url = L"http://never.cached.invalid/page.htm";
    EXPECT_FALSE(QovIsSupportedHtmlSource(doc, text));
    EXPECT_FALSE(QovIsSupportedHtmlSource(nullptr, text));
}

namespace {

// Lets the fake document travel through LresultFromObject and back within this process: the
// marshalled form is the object's address.
const CLSID kInProcessMarshal = {0x6c3f1a52, 0x8d1e, 0x4b7a, {0x9e, 0x43, 0x52, 0x1d, 0x07, 0x6a, 0x2f, 0x10}};

// Serves as both the custom marshaller and the class factory for the receiving side. COM asks the
// document for IMarshal, notes the class id from GetUnmarshalClass and lets MarshalInterface write
// the address. On the way back it creates that class through the registered factory and calls
// UnmarshalInterface. This works only because both ends share one address space.
class AddressMarshal : public IMarshal, public IClassFactory {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        // Both base interfaces derive from IUnknown, so the cast must name one of them. Using
        // IMarshal each time keeps the identity pointer the same.
        if (riid == IID_IUnknown || riid == IID_IMarshal) *out = static_cast<IMarshal*>(this);
        else if (riid == IID_IClassFactory) *out = static_cast<IClassFactory*>(this);
        else return *out = nullptr, E_NOINTERFACE;
        return S_OK;
    }
    // The counts are constants because the object is a member of the document and lives and dies
    // with it; it must never delete itself.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown*, REFIID riid, void** out) override {
        // No new object is made: the factory itself is the unmarshaller, and reading the stream
        // needs nothing from target.
        return QueryInterface(riid, out);
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetUnmarshalClass(REFIID, void*, DWORD, void*, DWORD, CLSID* clsid) override {
        *clsid = kInProcessMarshal;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetMarshalSizeMax(REFIID, void*, DWORD, void*, DWORD, DWORD* size) override {
        *size = sizeof(void*);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE MarshalInterface(IStream* stream, REFIID, void*, DWORD, void*, DWORD) override {
        // The interface pointer COM passes in is ignored; target is what travels. The added
        // reference belongs to the stream and keeps the object alive until UnmarshalInterface
        // takes it over.
        IUnknown* object = target;
        object->AddRef();
        return stream->Write(&object, sizeof object, nullptr);
    }
    HRESULT STDMETHODCALLTYPE UnmarshalInterface(IStream* stream, REFIID riid, void** out) override {
        IUnknown* object = nullptr;
        HRESULT hr = stream->Read(&object, sizeof object, nullptr);
        if (FAILED(hr) || !object) return E_FAIL;
        // The query comes before the release, so the caller's reference exists before the stream's
        // reference is dropped. In the other order the object could die in between.
        hr = object->QueryInterface(riid, out);
        object->Release();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE ReleaseMarshalData(IStream*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE DisconnectObject(DWORD) override { return S_OK; }
    // Borrowed, not counted. It must be set before the document is first marshalled.
    IUnknown* target = nullptr;
};

// A document that hands out its marshaller.
class MarshalledDocument : public fake::Document {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        // Without this answer COM would fall back to its standard marshalling instead of the
        // address form.
        if (riid == IID_IMarshal) return marshal.QueryInterface(riid, out);
        return fake::Document::QueryInterface(riid, out);
    }
    AddressMarshal marshal;
};

// The document ServerProc hands out; while it is null the window behaves like an ordinary one.
MarshalledDocument* g_served = nullptr;

LRESULT CALLBACK ServerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Registering the same name gives the same number throughout the session, so sender and
    // receiver agree on it without sharing a constant.
    static const UINT getObject = ::RegisterWindowMessageW(L"WM_HTML_GETOBJECT");
    if (message == getObject && g_served)
        return ::LresultFromObject(__uuidof(IHTMLDocument2), wParam, static_cast<IHTMLDocument2*>(g_served));
    return ::DefWindowProcW(window, message, wParam, lParam);
}

// Registering a class name a second time fails and the failure is ignored, so the first
// registration stays in force. A class name must therefore keep the same window procedure in all
// tests, as "Internet Explorer_Server" does.
HWND MakeWindow(const wchar_t* className, HWND parent, WNDPROC proc = ::DefWindowProcW) {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = proc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = className;
    ::RegisterClassW(&wc);
    return ::CreateWindowExW(0, className, L"", parent ? WS_CHILD : WS_POPUP, 0, 0, 50, 50, parent, nullptr,
                             wc.hInstance, nullptr);
}

}  // namespace

TEST(HtmlDocumentWindows, FindServerWindowsAndParents) {
    // The chain is top, middle, inner, server, so the search has to go down more than one level.
    HWND top = MakeWindow(L"QovTestTop", nullptr);
    HWND middle = MakeWindow(L"QovTestMiddle", top);
    HWND inner = MakeWindow(L"QovTestInner", middle);
    HWND server = MakeWindow(L"Internet Explorer_Server", inner, ServerProc);
    ASSERT_TRUE(top && middle && inner && server);

    EXPECT_TRUE(QovIsIEServerWindow(server));
    EXPECT_FALSE(QovIsIEServerWindow(inner));
    EXPECT_EQ(QovFindIEServerWindow(top), server);
    // A window that is itself a server window is its own answer.
    EXPECT_EQ(QovFindIEServerWindow(server), server);
    EXPECT_EQ(QovFindIEServerWindow(middle), server);
    HWND lone = MakeWindow(L"QovTestLone", nullptr);
    EXPECT_EQ(QovFindIEServerWindow(lone), nullptr);

    EXPECT_EQ(QovGetTopLevelParent(server), top);
    EXPECT_EQ(QovGetTopLevelParent(top), top);
    EXPECT_EQ(QovGetTopLevelParent(nullptr), nullptr);

    // The output starts as a non-null dummy value to prove that a failed call resets it to null.
    IHTMLDocument2* out = reinterpret_cast<IHTMLDocument2*>(1);
    EXPECT_FALSE(QovGetHtmlDocumentFromWindow(lone, &out));  // an ordinary window does not answer
    EXPECT_EQ(out, nullptr);
    ::DestroyWindow(lone);
    ::DestroyWindow(top);
}

TEST(HtmlDocumentWindows, DocumentThroughTheWindowMessage) {
    CQovComInit com;
    auto* served = new MarshalledDocument;
    // Set before the factory is registered and before any window can ask for the document.
    served->marshal.target = static_cast<IHTMLDocument2*>(served);
    served->title = L"Served";
    DWORD cookie = 0;
    // Registering the factory for this process lets COM find the class without a registry entry.
    // The cookie is needed to withdraw it.
    ASSERT_EQ(::CoRegisterClassObject(kInProcessMarshal, static_cast<IClassFactory*>(&served->marshal),
                                      CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie),
              S_OK);
    g_served = served;
    HWND top = MakeWindow(L"QovTestDocTop", nullptr);
    HWND server = MakeWindow(L"Internet Explorer_Server", top, ServerProc);
    HWND inside = MakeWindow(L"QovTestInside", server);

    IHTMLDocument2* out = nullptr;
    ASSERT_TRUE(QovGetHtmlDocumentFromWindow(server, &out));
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(QovHtmlGetDocumentTitle(out), L"Served");
    out->Release();

    // The focus window and then its parents are asked.
    ::SetFocus(inside);
    // The next call starts from the focus window, so its result means nothing unless the focus was
    // really set.
    ASSERT_EQ(::GetFocus(), inside);
    IHTMLDocument2* focused = nullptr;
    // The focused child only has the default procedure and yields no document, so its parent is
    // asked next. The window returned is the one that answered, not the one with the focus.
    EXPECT_EQ(QovGetFocusedHtmlDocument(&focused, top), server);
    ASSERT_NE(focused, nullptr);
    focused->Release();
    EXPECT_EQ(QovGetFocusedHtmlDocument(nullptr, top), nullptr);

    // Requests stop being served before the windows go, and the factory is revoked before the
    // final release because it is a member of the served document.
    g_served = nullptr;
    ::DestroyWindow(top);
    ::CoRevokeClassObject(cookie);
    served->Release();
}

TEST(HtmlDocumentWindows, AHungWindowIsGivenUpAfterASecond) {
    HANDLE created = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE release = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HWND hung = nullptr;
    // Messages from another thread reach a window only when its owner thread looks for them. This
    // owner just waits on an event, so a plain SendMessage to its window would block until the
    // wait ends.
    std::thread owner([&] {
        hung = MakeWindow(L"QovTestHung", nullptr);
        ::SetEvent(created);
        ::WaitForSingleObject(release, 10000);  // never looks at its messages meanwhile
        ::DestroyWindow(hung);
    });
    ::WaitForSingleObject(created, 10000);
    // The unsigned difference of two tick counts stays right even if the counter wraps in between.
    const DWORD start = ::GetTickCount();
    IHTMLDocument2* out = nullptr;
    EXPECT_FALSE(QovGetHtmlDocumentFromWindow(hung, &out));
    const DWORD elapsed = ::GetTickCount() - start;
    ::SetEvent(release);
    // The owner thread uses both events, so it has to finish before they are closed.
    owner.join();
    // The limit leaves room above one second for a slow machine, yet lies far below the owner's
    // ten-second wait.
    EXPECT_LT(elapsed, 2500u);
    EXPECT_EQ(out, nullptr);
    ::CloseHandle(created);
    ::CloseHandle(release);
}
