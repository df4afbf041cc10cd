// The web-browser host on a real window. The WebBrowser control is created here but renders
// nothing (there is no HTML engine), so its events are sent to the host's sink the way the
// control sends them: the sub-frame navigation filter as a table of URLs, the hooks' results, the
// back and forward states, the zoom memory. The host's document UI, script-error and download-
// control answers are asked of the host itself.
#include "ui/QovWebBrowser.h"

#include <gtest/gtest.h>
#include <exdispid.h>
#include <mshtmdid.h>

#include <vector>

#include "tests/support/test_util.h"
#include "tests/ui/browser/fake_dispatch.h"
#include "winlayer/com.h"
#include "winlayer/strings.h"

namespace {

class CParentWnd : public CQovWindowImpl<CParentWnd, CQovWindow, CQovWinTraits<WS_POPUP, 0>> {
public:
    QOV_BEGIN_MSG_MAP(CParentWnd)
    QOV_END_MSG_MAP()
};

// A browser window that records its hooks.
class CRecordingBrowser : public CAtlBrowser {
public:
    std::vector<std::wstring> navigations;
    // Not a one-shot, whatever the name says: the hook returns it for each navigation until a test
    // clears it.
    BOOL cancelNext = FALSE;
    std::vector<BYTE> lastPostData;
    int zoomChanges = 0;
    int scriptErrors = 0;
    int documentsCompleted = 0;
    VARIANT_BOOL navigateErrorAnswer = VARIANT_FALSE;
    BOOL engine = TRUE;  // this machine has none; the zoom rules are tested as if it had one

    BOOL OnBeforeNavigate2(IDispatch*, const std::wstring& url, long, const std::wstring&,
                           const std::vector<BYTE>& postData, const std::wstring&) override {
        navigations.push_back(url);
        lastPostData = postData;
        return cancelNext;
    }
    void OnZoomChanged() override { ++zoomChanges; }
    BOOL HasOpticalZoom() override { return engine; }
    void OnDocumentComplete(IDispatch*, const std::wstring&) override { ++documentsCompleted; }
    STDMETHODIMP OnScriptError(VARIANT*) override {
        ++scriptErrors;
        return S_OK;
    }
    VARIANT_BOOL OnNavigateError(IDispatch*, const std::wstring&, const std::wstring&, long) override {
        return navigateErrorAnswer;
    }
    BOOL OnNewWindow3(IDispatch**, DWORD, const std::wstring&, const std::wstring& url) override {
        return url == L"http://popup.example/";
    }
};

// A frame's document object: any dispatch other than the control.
using FakeFrame = qtest::FakeDispatch<>;

// Invokes one event on the sink with the arguments in the order the event declares them.
HRESULT Fire(IDispatch* sink, DISPID id, std::vector<VARIANT> args) {
    // Automation passes arguments last first, so {Long(CSC_NAVIGATEBACK), Bool(true)} reaches the
    // sink with the Bool in rgvarg[0] and the Long in rgvarg[1]. The VARIANTs are copied as plain
    // structures and never cleared here, so strings and objects in them stay with the caller.
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    DISPPARAMS params{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
    return sink->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
}

// The result points at the caller's VARIANT, which has to outlive the Fire call; the sink reads
// through the pointer and may write through it.
VARIANT ByRef(VARIANT* target) {
    VARIANT v;
    v.vt = VT_BYREF | VT_VARIANT;
    v.pvarVal = target;
    return v;
}
VARIANT BoolRef(VARIANT_BOOL* target) {
    VARIANT v;
    v.vt = VT_BYREF | VT_BOOL;
    v.pboolVal = target;
    return v;
}
// No AddRef and no matching Release: the pointer is only lent for the length of the call.
VARIANT Disp(IDispatch* d) {
    VARIANT v;
    v.vt = VT_DISPATCH;
    v.pdispVal = d;
    return v;
}
VARIANT Long(long value) {
    VARIANT v;
    v.vt = VT_I4;
    v.lVal = value;
    return v;
}
// VARIANT_TRUE is -1, so a C++ true, which is 1, must not be stored as it is.
VARIANT Bool(bool value) {
    VARIANT v;
    v.vt = VT_BOOL;
    v.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    return v;
}

class Browser : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(parent.Create(nullptr, RECT{0, 0, 400, 300}));
        ASSERT_TRUE(browser.Create(parent)) << "the browser window could not be created";
        ASSERT_TRUE(browser.m_spWebBrowser) << "the window holds no WebBrowser";
        // Naming the event sink base picks the IDispatch whose Invoke takes the browser's events;
        // this is what the tests hand to Fire. It is a bare pointer into browser with no reference
        // of its own.
        sink = static_cast<IDispatch*>(static_cast<CQovDispEventSink<CQovWebBrowserBase>*>(&browser));
    }
    void TearDown() override { parent.DestroyWindow(); }

    // BeforeNavigate2 as the control sends it; the Cancel it leaves.
    VARIANT_BOOL BeforeNavigate(IDispatch* disp, const std::wstring& url, SAFEARRAY* postData = nullptr) {
        CQovVariant vUrl(url), vFlags(0), vTarget(L""), vPost, vHeaders(L"");
        if (postData) {
            // The array goes in without a copy and the test that makes it does not destroy it, so
            // it is left to the variant from here on. Without an array vPost stays empty, which
            // stands for a navigation without post data.
            vPost.Get()->vt = VT_ARRAY | VT_UI1;
            vPost.Get()->parray = postData;
        }
        VARIANT_BOOL cancel = VARIANT_FALSE;
        Fire(sink, DISPID_BEFORENAVIGATE2,
             {Disp(disp), ByRef(vUrl.Get()), ByRef(vFlags.Get()), ByRef(vTarget.Get()), ByRef(vPost.Get()),
              ByRef(vHeaders.Get()), BoolRef(&cancel)});
        return cancel;
    }
    // The control's own dispatch as the event's first argument marks the top-level document;
    // another one, such as frame, marks a sub-frame.
    IDispatch* Top() { return browser.m_spWebBrowser.Get(); }
    ComPtr<IUnknown> Host() {
        ComPtr<IUnknown> host;
        browser.QueryHost(IID_IUnknown, reinterpret_cast<void**>(host.GetAddressOf()));
        return host;
    }

    // Order matters: members are destroyed from last to first, so the browser goes before its
    // parent window object, and COM stays initialised until both are gone.
    CQovComInit com;
    CParentWnd parent;
    CRecordingBrowser browser;
    IDispatch* sink = nullptr;
    FakeFrame frame;
};

}  // namespace

TEST_F(Browser, SubFrameNavigationsOnlyToExistingHarmlessLocalFiles) {
    qtest::ScratchDir dir;
    // run.exe, code.js and anim.gif are written to disk as well, so their refusal is due to the
    // extension and not to a missing file.
    for (const wchar_t* name : {L"page.HTML", L"notes.txt", L"pic.png", L"pic.bmp", L"pic.jpg", L"old.htm",
                                L"anim.gif", L"run.exe", L"code.js"})
        ASSERT_TRUE(qtest::WriteBytes(dir / name, "x"));
    std::wstring fileUrl = L"file:///" + dir.Path();
    for (wchar_t& c : fileUrl)
        if (c == L'\\') c = L'/';

    struct Case {
        std::wstring url;
        bool cancelled;
    } cases[] = {
        {fileUrl + L"page.HTML", false},  // the extension is compared in lower case
        {dir / L"old.htm", false},
        {dir / L"notes.txt", false},
        {dir / L"pic.png", false},
        {dir / L"pic.bmp", false},
        {fileUrl + L"pic.jpg", false},
        {fileUrl + L"anim.gif", true},
        {dir / L"run.exe", true},
        {dir / L"code.js", true},
        {dir / L"missing.html", true},
        {dir.Path(), true},  // a folder
        {fileUrl, true},
        {L"file://fileserver/share/page.htm", true},  // another computer's files, asked nothing
        {L"file:////fileserver/share/page.htm", true},
        {L"\\\\fileserver\\share\\page.htm", true},
        {L"http://example.com/frame.html", false},
        {L"https://example.com/a.gif", false},
        {L"about:blank", false},
    };
    for (const Case& c : cases) {
        browser.navigations.clear();
        EXPECT_EQ(BeforeNavigate(&frame, c.url), c.cancelled ? VARIANT_TRUE : VARIANT_FALSE) << wstr::ToUtf8(c.url);
        // A refused frame never reaches the hook.
        EXPECT_EQ(browser.navigations.size(), c.cancelled ? 0u : 1u) << wstr::ToUtf8(c.url);
    }
    // The top-level document is never filtered.
    EXPECT_EQ(BeforeNavigate(Top(), fileUrl + L"anim.gif"), VARIANT_FALSE);
    EXPECT_EQ(BeforeNavigate(Top(), dir / L"missing.html"), VARIANT_FALSE);
}

TEST_F(Browser, HookResultsBecomeTheEventsCancel) {
    browser.cancelNext = TRUE;
    EXPECT_EQ(BeforeNavigate(Top(), L"http://example.com/"), VARIANT_TRUE);
    browser.cancelNext = FALSE;

    SAFEARRAY* post = ::SafeArrayCreateVector(VT_UI1, 0, 3);
    BYTE* data = nullptr;
    ::SafeArrayAccessData(post, reinterpret_cast<void**>(&data));
    // The pointer is valid only between access and unaccess, and an array left locked cannot be
    // destroyed, so the bytes are written and the lock is dropped before the array is handed on.
    data[0] = 'a', data[1] = '=', data[2] = '1';
    ::SafeArrayUnaccessData(post);
    EXPECT_EQ(BeforeNavigate(Top(), L"http://example.com/form", post), VARIANT_FALSE);
    EXPECT_EQ(browser.lastPostData, (std::vector<BYTE>{'a', '=', '1'}));

    VARIANT_BOOL cancel = VARIANT_FALSE;
    IDispatch* newWindow = nullptr;
    VARIANT ppDisp;
    ppDisp.vt = VT_BYREF | VT_DISPATCH;
    ppDisp.ppdispVal = &newWindow;
    VARIANT flags;
    flags.vt = VT_UI4;
    flags.ulVal = 6;
    CQovVariant context(L"http://example.com/"), popup(L"http://popup.example/"), other(L"http://other.example/");
    Fire(sink, DISPID_NEWWINDOW3, {ppDisp, BoolRef(&cancel), flags, *context.Get(), *popup.Get()});
    EXPECT_EQ(cancel, VARIANT_TRUE);
    // cancel still holds the true from the call before and is not reset, so the sink has to write
    // false for an allowed window and not merely leave the value alone.
    Fire(sink, DISPID_NEWWINDOW3, {ppDisp, BoolRef(&cancel), flags, *context.Get(), *other.Get()});
    EXPECT_EQ(cancel, VARIANT_FALSE);

    CQovVariant url(L"http://example.com/x"), target(L""), status(404);
    browser.navigateErrorAnswer = VARIANT_TRUE;
    Fire(sink, DISPID_NAVIGATEERROR,
         {Disp(Top()), ByRef(url.Get()), ByRef(target.Get()), ByRef(status.Get()), BoolRef(&cancel)});
    EXPECT_EQ(cancel, VARIANT_TRUE);

    EXPECT_EQ(Fire(sink, 9999, {}), DISP_E_MEMBERNOTFOUND);
}

TEST_F(Browser, BackAndForwardStates) {
    Fire(sink, DISPID_COMMANDSTATECHANGE, {Long(CSC_NAVIGATEFORWARD), Bool(true)});
    Fire(sink, DISPID_COMMANDSTATECHANGE, {Long(CSC_NAVIGATEBACK), Bool(true)});
    EXPECT_TRUE(browser.m_bCanGoForward);
    EXPECT_TRUE(browser.m_bCanGoBack);
    // A change of neither direction: its false must not be taken for the back state, which stays
    // true.
    Fire(sink, DISPID_COMMANDSTATECHANGE, {Long(CSC_UPDATECOMMANDS), Bool(false)});
    EXPECT_TRUE(browser.m_bCanGoBack);
    Fire(sink, DISPID_COMMANDSTATECHANGE, {Long(CSC_NAVIGATEBACK), Bool(false)});
    EXPECT_FALSE(browser.m_bCanGoBack);
}

TEST_F(Browser, ZoomIsRememberedOnceAndAppliedWhenTheNextDocumentCompletes) {
    browser.m_dwLastNavigateTick = ::GetTickCount();
    browser.SetZoom(150, TRUE);  // right after a navigation request: nothing set
    EXPECT_EQ(browser.zoomChanges, 0);
    EXPECT_EQ(browser.m_nPendingZoom, 150);
    // FALSE skips the waiting, so the hook runs at once although the tick is just as fresh. The
    // 150 already waiting is not replaced by 120.
    browser.SetZoom(120, FALSE);
    EXPECT_EQ(browser.zoomChanges, 1);
    EXPECT_EQ(browser.m_nPendingZoom, 150);  // only the first percent is kept

    CQovVariant url(L"about:blank");
    // Completion of the top document applies the waiting 150, which makes the second zoom change,
    // and sets the field to 0; the repeat that follows finds nothing to apply.
    Fire(sink, DISPID_DOCUMENTCOMPLETE, {Disp(Top()), ByRef(url.Get())});
    EXPECT_EQ(browser.documentsCompleted, 1);
    EXPECT_EQ(browser.zoomChanges, 2);
    EXPECT_EQ(browser.m_nPendingZoom, 0);
    Fire(sink, DISPID_DOCUMENTCOMPLETE, {Disp(Top()), ByRef(url.Get())});
    EXPECT_EQ(browser.zoomChanges, 2);
    browser.m_nPendingZoom = 10;  // 10 or below is no zoom
    Fire(sink, DISPID_DOCUMENTCOMPLETE, {Disp(Top()), ByRef(url.Get())});
    EXPECT_EQ(browser.zoomChanges, 2);
    EXPECT_EQ(browser.m_nPendingZoom, 10);

    // Without an engine nothing at all happens, not even the remembering.
    browser.engine = FALSE;
    browser.m_nPendingZoom = -1;
    browser.SetZoom(150, FALSE);
    EXPECT_EQ(browser.zoomChanges, 2);
    EXPECT_EQ(browser.m_nPendingZoom, -1);
}

TEST_F(Browser, DocumentHostFlagsAndContextMenu) {
    EXPECT_EQ(browser.GetHostFlags(), 0x40000u | 0x10u);
    browser.m_bNo3DBorder = TRUE;
    EXPECT_EQ(browser.GetHostFlags(), 0x40000u | 0x10u | 0x4u);
    browser.m_bDisableScriptInactive = FALSE;
    browser.m_bNoScroll = browser.m_bDialog = browser.m_bOpenNewWindow = TRUE;
    // 0x10 goes with m_bDisableScriptInactive, and the three new settings add 0x8, 0x1 and 0x20,
    // which gives 0x4002D. 0x40000 is there in all three combinations tried.
    EXPECT_EQ(browser.GetHostFlags(), 0x40000u | 0x4u | 0x8u | 0x1u | 0x20u);

    // Asked through the host, as the control asks.
    ComPtr<IDocHostUIHandler> ui;
    ASSERT_EQ(Host().As(&ui), S_OK);
    DOCHOSTUIINFO info{};
    info.cbSize = sizeof(info);
    info.dwDoubleClick = 77;
    ASSERT_EQ(ui->GetHostInfo(&info), S_OK);
    EXPECT_EQ(info.dwFlags, browser.GetHostFlags());
    POINT pt{5, 5};
    EXPECT_EQ(ui->ShowContextMenu(CONTEXT_MENU_DEFAULT, &pt, nullptr, nullptr), S_FALSE);
    browser.m_bNoContextMenu = TRUE;
    EXPECT_EQ(ui->ShowContextMenu(CONTEXT_MENU_DEFAULT, &pt, nullptr, nullptr), S_OK);
    // Two results are in play: the call's own HRESULT, and the answer written to ret, which starts
    // as a failure so that the write is visible.
    HRESULT ret = E_FAIL;
    EXPECT_EQ(browser.ShowContextMenu(0, 0, 0, nullptr, nullptr, &ret), S_OK);
    EXPECT_EQ(ret, S_OK);

    // The page gets no external object and URLs are not translated.
    IDispatch* external = &frame;
    EXPECT_EQ(ui->GetExternal(&external), S_FALSE);
    // external came in pointing at frame, so null shows that the host clears the out pointer and
    // does not leave the caller's old value in it.
    EXPECT_EQ(external, nullptr);
    LPWSTR out = nullptr;
    EXPECT_EQ(ui->TranslateUrl(0, const_cast<LPWSTR>(L"http://x/"), &out), S_FALSE);
    EXPECT_EQ(out, nullptr);
}

TEST_F(Browser, ScriptErrorsStaySilent) {
    ComPtr<IOleCommandTarget> target;
    ASSERT_EQ(Host().As(&target), S_OK);
    const GUID group = {0xF38BC242, 0xB950, 0x11D1, {0x89, 0x18, 0x00, 0xC0, 0x4F, 0xC2, 0xC8, 0x36}};
    CQovVariant out;
    // The host is given no error details and must still call the browser's OnScriptError. The
    // false in out is not the recorder's doing, since that method writes nothing.
    EXPECT_EQ(target->Exec(&group, OLECMDID_SHOWSCRIPTERROR, 0, nullptr, out.Get()), S_OK);
    EXPECT_EQ(browser.scriptErrors, 1);
    EXPECT_EQ(out.Get()->boolVal, VARIANT_FALSE);
}

TEST_F(Browser, ActiveContentOffIsTheDownloadControlTheHostAnswers) {
    ComPtr<IDispatch> ambient;
    ASSERT_EQ(Host().As(&ambient), S_OK);
    DISPPARAMS none{};
    CQovVariant v;
    EXPECT_EQ(ambient->Invoke(DISPID_AMBIENT_DLCONTROL, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, v.Address(), nullptr,
                              nullptr),
              DISP_E_MEMBERNOTFOUND);  // the control's own defaults
    // Set after the window and its control exist, and the next request already sees it: the answer
    // is worked out when asked and not kept from creation.
    browser.m_bNoActiveContent = TRUE;
    ASSERT_EQ(ambient->Invoke(DISPID_AMBIENT_DLCONTROL, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, v.Address(), nullptr,
                              nullptr),
              S_OK);
    ASSERT_EQ(v.Type(), VT_I4);
    const DWORD flags = static_cast<DWORD>(v.Get()->lVal);
    for (DWORD off : {DLCTL_NO_SCRIPTS, DLCTL_NO_JAVA, DLCTL_NO_RUNACTIVEXCTLS, DLCTL_NO_DLACTIVEXCTLS})
        EXPECT_TRUE(flags & off) << std::hex << off;
    EXPECT_TRUE(flags & DLCTL_DLIMAGES);
}

TEST(BrowserWithoutWindow, NavigationFailsButStampsTheTick) {
    CRecordingBrowser browser;
    browser.m_dwLastNavigateTick = 0;
    const BYTE post[] = {'x'};
    // No window and so no control: the call fails, but the tick is stamped all the same. Navigate2
    // below follows the same rule.
    EXPECT_EQ(browser.Navigate(L"http://example.com/", 0, nullptr, post, 1, nullptr), E_FAIL);
    EXPECT_NE(browser.m_dwLastNavigateTick, 0u);
    browser.m_dwLastNavigateTick = 0;
    EXPECT_EQ(browser.Navigate2(L"about:blank"), E_FAIL);
    EXPECT_NE(browser.m_dwLastNavigateTick, 0u);
    EXPECT_FALSE(browser.GetDocument());
    EXPECT_EQ(browser.ExecDocumentCommand(nullptr, OLECMDID_OPTICAL_ZOOM, 0, nullptr, nullptr), E_FAIL);
    EXPECT_EQ(browser.GetHostFlags(), 0x40010u);
}

TEST(BrowserWindow, ShowsNothingButLivesAndDiesCleanly) {
    CQovComInit com;
    CParentWnd parent;
    ASSERT_TRUE(parent.Create(nullptr, RECT{0, 0, 400, 300}));
    {
        CAtlBrowser browser;
        browser.m_bNo3DBorder = TRUE;
        browser.m_bSilent = TRUE;
        browser.m_bNoActiveContent = TRUE;
        // m_bSilent has to be set before this, because creation passes it to the control:
        // get_Silent below reports it without a further call.
        ASSERT_TRUE(browser.Create(parent, L"about:blank"));
        browser.MoveWindow(10, 10, 200, 100);
        VARIANT_BOOL silent = VARIANT_FALSE;
        ASSERT_TRUE(browser.m_spWebBrowser);
        browser.m_spWebBrowser->get_Silent(&silent);
        EXPECT_EQ(silent, VARIANT_TRUE);
        // The browser's object outlives nothing: destroying it takes the window along.
    }
    // The inner block has ended, so the browser's destructor ran while parent was still alive; no
    // child left means it destroyed its window itself.
    EXPECT_EQ(::GetWindow(parent, GW_CHILD), nullptr);
    parent.DestroyWindow();
}
