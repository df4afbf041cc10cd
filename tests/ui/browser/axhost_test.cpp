// The ActiveX host: making controls by name (a URL, HTML text, a CLSID from a DLL without
// registration), the window-creation path, the script-error command and zoom events handed to the
// owner, and the ambient properties.
#include "ui/QovAxHostWindowEx.h"

#include <gtest/gtest.h>
#include <exdisp.h>
#include <mshtmdid.h>

#include <string>

#include "tests/fixtures/comdll/QovTestCom.h"
#include "tests/ui/browser/fake_dispatch.h"
#include "winlayer/com.h"
#include "winlayer/strings.h"

namespace {

constexpr const wchar_t* kTestDll = L"QovTestCom.dll";

std::wstring TestClsidText() {
    wchar_t text[40] = {};
    ::StringFromGUID2(CLSID_QovTestObject, text, 40);
    return text;
}

// Calls the function under test with an out pointer that is emptied first, so a null object after
// a failed call means that call left nothing, even when an earlier one had filled it. wasHtml is
// not reset here.
HRESULT Normalized(const std::wstring& name, const wchar_t* licence, const wchar_t* dll, ComPtr<IUnknown>& object,
                   bool& wasHtml) {
    CQovBstr lic(licence);
    return CQovAxHostWindowEx::CreateNormalizedObject(name.c_str(), IID_IUnknown,
                                                      reinterpret_cast<void**>(object.ReleaseAndGetAddressOf()), wasHtml,
                                                      lic, dll);
}

// Recognises the DLL's class by behaviour, not by pointer. The order of the conditions matters: a
// null object must not be asked, and v means nothing until GetValue has succeeded.
bool IsTestObject(const ComPtr<IUnknown>& object) {
    ComPtr<IQovTestValue> value;
    LONG v = 0;
    return object && SUCCEEDED(object.As(&value)) && SUCCEEDED(value->GetValue(&v)) && v == kQovTestValue;
}

// An owner (external UI handler) that records what the host hands it; it can leave out the
// script-error and zoom interfaces.
class FakeOwner : public qtest::FakeDispatch<IDocHostUIHandlerDispatch>, public IQovBrowserScriptError, public IZoomEvents {
public:
    // Both switches are read at every QueryInterface, so a test can take an interface away after
    // the owner was set and see that the host asks again for each event.
    bool answerScriptError = true;
    bool answerZoom = true;
    int scriptErrors = 0;
    VARIANT* lastIn = nullptr;
    ULONG zoom = 0;

    // The three COM bases each bring their own IUnknown methods. FakeDispatch overrides them for
    // its own base only, so they are overridden again here; without that the class stays abstract.
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override { return FakeDispatch::QueryInterface(riid, ppv); }
    // Constant counts: the owner lives on the stack and no Release ends it. A host that still
    // holds it after the test's scope ends holds a dead pointer, so the tests detach it first.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP ShowContextMenu(DWORD, DWORD, DWORD, IUnknown*, IDispatch*, HRESULT*) override { return S_FALSE; }
    STDMETHODIMP GetHostInfo(DWORD* flags, DWORD*) override {
        *flags = 0x1234;
        return S_OK;
    }
    STDMETHODIMP ShowUI(DWORD, IUnknown*, IUnknown*, IUnknown*, IUnknown*, HRESULT*) override { return S_FALSE; }
    STDMETHODIMP HideUI() override { return S_OK; }
    STDMETHODIMP UpdateUI() override { return S_OK; }
    STDMETHODIMP EnableModeless(VARIANT_BOOL) override { return S_OK; }
    STDMETHODIMP OnDocWindowActivate(VARIANT_BOOL) override { return S_OK; }
    STDMETHODIMP OnFrameWindowActivate(VARIANT_BOOL) override { return S_OK; }
    STDMETHODIMP ResizeBorder(long, long, long, long, IUnknown*, VARIANT_BOOL) override { return S_OK; }
    STDMETHODIMP TranslateAccelerator(DWORD_PTR, DWORD, DWORD_PTR, DWORD_PTR, BSTR, DWORD, HRESULT*) override { return S_FALSE; }
    STDMETHODIMP GetOptionKeyPath(BSTR*, DWORD) override { return S_FALSE; }
    STDMETHODIMP GetDropTarget(IUnknown*, IUnknown**) override { return S_FALSE; }
    STDMETHODIMP GetExternal(IDispatch**) override { return S_FALSE; }
    STDMETHODIMP TranslateUrl(DWORD, BSTR, BSTR*) override { return S_FALSE; }
    STDMETHODIMP FilterDataObject(IUnknown*, IUnknown**) override { return S_FALSE; }
    STDMETHODIMP OnScriptError(VARIANT* in) override {
        ++scriptErrors;
        lastIn = in;
        return E_FAIL;  // ignored by the host
    }
    STDMETHODIMP OnZoomPercentChanged(ULONG percent) override {
        zoom = percent;
        return E_FAIL;
    }

protected:
    // FakeDispatch::QueryInterface comes here for every IID except IUnknown and IDispatch, and
    // null becomes E_NOINTERFACE. The casts are needed before the pointer turns into void*: each
    // base has its own method table at its own offset, and a plain this would lead callers to the
    // wrong one.
    void* Answer(REFIID riid) override {
        if (riid == __uuidof(IQovBrowserScriptError) && answerScriptError) return static_cast<IQovBrowserScriptError*>(this);
        if (riid == __uuidof(IZoomEvents) && answerZoom) return static_cast<IZoomEvents*>(this);
        return nullptr;
    }
};

// Makes a host with no window and no control, enough to talk to its interfaces. The check is an
// EXPECT because a fatal gtest assertion may not be used in a function that returns a value.
ComPtr<IUnknown> NewHost() {
    ComPtr<IUnknown> host;
    EXPECT_EQ(CQovAxHostWindow::Create<CQovAxHostWindowEx>(nullptr, IID_IUnknown,
                                                            reinterpret_cast<void**>(host.GetAddressOf())),
              S_OK);
    return host;
}

const GUID kDocHostCommands = {0xF38BC242, 0xB950, 0x11D1, {0x89, 0x18, 0x00, 0xC0, 0x4F, 0xC2, 0xC8, 0x36}};

}  // namespace

TEST(AxHostCreate, ControlsByName) {
    CQovComInit com;
    ComPtr<IUnknown> object;
    bool wasHtml = true;
    EXPECT_EQ(CQovAxHostWindowEx::CreateNormalizedObject(L"x", IID_IUnknown, nullptr, wasHtml, nullptr, nullptr), E_POINTER);

    EXPECT_EQ(Normalized(L"", nullptr, kTestDll, object, wasHtml), S_OK);
    EXPECT_FALSE(object);
    EXPECT_FALSE(wasHtml);

    // A CLSID with a DLL name comes from that DLL, with no registration.
    EXPECT_EQ(Normalized(TestClsidText(), nullptr, kTestDll, object, wasHtml), S_OK);
    EXPECT_TRUE(IsTestObject(object));
    EXPECT_FALSE(wasHtml);
    // Without a DLL name (or an empty one) the registry is asked, which does not know the class.
    EXPECT_EQ(Normalized(TestClsidText(), nullptr, nullptr, object, wasHtml), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(Normalized(TestClsidText(), nullptr, L"", object, wasHtml), REGDB_E_CLASSNOTREG);
    // A licence key wins over the DLL: the registered class's factory is asked.
    EXPECT_EQ(Normalized(TestClsidText(), L"key", kTestDll, object, wasHtml), REGDB_E_CLASSNOTREG);
    EXPECT_FALSE(object);

    // A URL makes the WebBrowser, whatever DLL is named.
    EXPECT_EQ(Normalized(L"http://example.com/", nullptr, kTestDll, object, wasHtml), S_OK);
    // wasHtml is true for a URL as well as for HTML text, and false for a class made from its
    // CLSID.
    EXPECT_TRUE(wasHtml);
    ComPtr<IWebBrowser2> browser;
    EXPECT_TRUE(object && SUCCEEDED(object.As(&browser)));
    // HTML text (the prefix in any case) makes the HTML document, never the DLL's class.
    wasHtml = false;
    // The DLL is named and its CLSID stands inside the markup, so a search for a CLSID anywhere in
    // the name would find one; the prefix has to decide first. The call's own result is left
    // unasserted.
    Normalized(L"mshtml:<p>" + TestClsidText() + L"</p>", nullptr, kTestDll, object, wasHtml);
    EXPECT_TRUE(wasHtml);
    EXPECT_FALSE(IsTestObject(object));

    // The length is checked before the name is looked up: 255 characters end in E_FAIL, while 254
    // pass that check and fail later because the text is no class string. The limit thus lies
    // exactly between the two.
    EXPECT_EQ(Normalized(std::wstring(255, L'x'), nullptr, kTestDll, object, wasHtml), E_FAIL);
    EXPECT_EQ(Normalized(std::wstring(254, L'x'), nullptr, kTestDll, object, wasHtml), CO_E_CLASSSTRING);
    EXPECT_EQ(Normalized(L"{not a clsid}", nullptr, kTestDll, object, wasHtml), CO_E_CLASSSTRING);
}

namespace {

// A window whose WM_CREATE makes its control through the host's creation path.
class CHostedWnd : public CQovWindowImpl<CHostedWnd, CQovAxWindow, CQovWinTraits<WS_CHILD | WS_VISIBLE, 0>> {
public:
    QOV_DECLARE_WND_SUPERCLASS(nullptr, QOV_AXWIN_CLASS_NAME)
    const wchar_t* dll = kTestDll;

    QOV_BEGIN_MSG_MAP(CHostedWnd)
        QOV_MESSAGE_HANDLER(WM_CREATE, OnCreate)
    QOV_END_MSG_MAP()

    LRESULT OnCreate(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL&) {
        // The answer is WM_CREATE's own result. Windows ends the creation when it is -1 and the
        // caller gets a null window, which is how a name that makes no control turns into a failed
        // Create.
        return QovAxWindowOnCreate(m_hWnd, uMsg, wParam, lParam, dll);
    }
};

class CParentWnd : public CQovWindowImpl<CParentWnd, CQovWindow, CQovWinTraits<WS_POPUP, 0>> {
public:
    QOV_BEGIN_MSG_MAP(CParentWnd)
    QOV_END_MSG_MAP()
};

class AxHostWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QovAxWinInit());
        ASSERT_TRUE(parent.Create(nullptr, RECT{0, 0, 300, 200}));
    }
    void TearDown() override { parent.DestroyWindow(); }

    // Must stay the first member: members are built in order and destroyed in reverse, so COM is
    // initialised before the window exists and stays so until the window object is gone.
    CQovComInit com;
    CParentWnd parent;
};

}  // namespace

TEST_F(AxHostWindow, CreatesTheNamedControlAndReleasesTheHostWithTheWindow) {
    CHostedWnd wnd;
    ASSERT_TRUE(wnd.Create(parent, RECT{0, 0, 100, 100}, TestClsidText().c_str()));
    EXPECT_EQ(wnd.GetWindowText(), L"");  // the name is taken out of the window text
    ComPtr<IQovTestValue> control;
    ASSERT_EQ(wnd.QueryControl(control.GetAddressOf()), S_OK);
    LONG value = 0;
    control->GetValue(&value);
    EXPECT_EQ(value, kQovTestValue);

    ComPtr<IAxWinHostWindow> host;
    ASSERT_EQ(wnd.QueryHost(host.GetAddressOf()), S_OK);
    EXPECT_EQ(reinterpret_cast<IUnknown*>(wnd.GetWindowLongPtr(GWLP_USERDATA)) != nullptr, true);
    // Must come before the count is read. The control is still held at that point, so the zero
    // also shows that a live control keeps no reference to the host.
    wnd.DestroyWindow();
    // The window held the host; now only this test does.
    EXPECT_EQ(host.Reset(), 0u);
}

TEST_F(AxHostWindow, EmptyTextGivesAHostWithoutControlAndABadNameNoWindow) {
    CHostedWnd empty;
    ASSERT_TRUE(empty.Create(parent, RECT{0, 0, 100, 100}, L""));
    ComPtr<IUnknown> control;
    EXPECT_NE(empty.QueryControl(control.GetAddressOf()), S_OK);
    ComPtr<IAxWinHostWindow> host;
    EXPECT_EQ(empty.QueryHost(host.GetAddressOf()), S_OK);

    CHostedWnd bad;
    // A well-formed CLSID, but not one that kTestDll makes. The failure comes up through
    // WM_CREATE, so no empty window is left in its place.
    EXPECT_EQ(bad.Create(parent, RECT{0, 0, 100, 100}, L"{00000000-0000-0000-0000-0000000000A1}"), nullptr);
}

TEST(AxHostCommands, ScriptErrorCommandGoesToTheOwner) {
    CQovComInit com;
    ComPtr<IUnknown> host = NewHost();
    ComPtr<IOleCommandTarget> target;
    ASSERT_EQ(host.As(&target), S_OK);
    CQovVariant in(L"error"), out;

    // The group is looked at before the command. The right id with a null group or a foreign one
    // gives 0x80040104, while in the right group an id the host does not handle gives 0x80040100;
    // 41 is the number after OLECMDID_SHOWSCRIPTERROR.
    EXPECT_EQ(target->Exec(nullptr, OLECMDID_SHOWSCRIPTERROR, 0, in.Get(), out.Get()),
              static_cast<HRESULT>(0x80040104));
    EXPECT_EQ(target->Exec(&IID_IUnknown, OLECMDID_SHOWSCRIPTERROR, 0, in.Get(), out.Get()),
              static_cast<HRESULT>(0x80040104));
    EXPECT_EQ(target->Exec(&kDocHostCommands, 41, 0, in.Get(), out.Get()), static_cast<HRESULT>(0x80040100));
    EXPECT_EQ(target->QueryStatus(&kDocHostCommands, 0, nullptr, nullptr), E_NOTIMPL);

    // No owner: handled all the same, so the browser shows nothing.
    EXPECT_EQ(target->Exec(&kDocHostCommands, OLECMDID_SHOWSCRIPTERROR, 0, in.Get(), out.Get()), S_OK);
    EXPECT_EQ(out.Type(), VT_BOOL);
    EXPECT_EQ(out.Get()->boolVal, VARIANT_FALSE);

    FakeOwner owner;
    ComPtr<IAxWinHostWindow> hostWindow;
    ASSERT_EQ(host.As(&hostWindow), S_OK);
    hostWindow->SetExternalUIHandler(&owner);
    EXPECT_EQ(target->Exec(&kDocHostCommands, OLECMDID_SHOWSCRIPTERROR, 0, in.Get(), nullptr), S_OK);
    EXPECT_EQ(owner.scriptErrors, 1);
    EXPECT_EQ(owner.lastIn, in.Get());
    owner.answerScriptError = false;
    // The owner is still set but no longer has the interface. The command stays handled, and the
    // count of 1 shows that nothing reached it.
    EXPECT_EQ(target->Exec(&kDocHostCommands, OLECMDID_SHOWSCRIPTERROR, 0, in.Get(), nullptr), S_OK);
    EXPECT_EQ(owner.scriptErrors, 1);
    // owner is declared after host and is destroyed first, and its AddRef holds nothing, so the
    // host has to let go of it here.
    hostWindow->SetExternalUIHandler(nullptr);
}

TEST(AxHostCommands, ZoomChangesGoToTheOwner) {
    CQovComInit com;
    ComPtr<IUnknown> host = NewHost();
    ComPtr<IZoomEvents> zoom;
    ASSERT_EQ(host.As(&zoom), S_OK);
    EXPECT_EQ(zoom->OnZoomPercentChanged(150), S_OK);  // no owner

    FakeOwner owner;
    ComPtr<IAxWinHostWindow> hostWindow;
    ASSERT_EQ(host.As(&hostWindow), S_OK);
    hostWindow->SetExternalUIHandler(&owner);
    EXPECT_EQ(zoom->OnZoomPercentChanged(125), S_OK);
    EXPECT_EQ(owner.zoom, 125u);
    owner.answerZoom = false;
    EXPECT_EQ(zoom->OnZoomPercentChanged(90), S_OK);
    EXPECT_EQ(owner.zoom, 125u);
    hostWindow->SetExternalUIHandler(nullptr);
}

TEST(AxHostInterfaces, AnswersItsInterfacesAndForwardsTheDocumentHost) {
    CQovComInit com;
    ComPtr<IUnknown> host = NewHost();
    // Base interfaces are listed next to the ones derived from them, such as IOleWindow beside
    // IOleInPlaceSiteWindowless, because QueryInterface compares IIDs and each must be answered by
    // name; asking for the derived one proves nothing about its base.
    for (const IID& iid : {IID_IDispatch, __uuidof(IAxWinHostWindow), __uuidof(IAxWinHostWindowLic),
                           __uuidof(IQovAxWinHostWindowLic), IID_IOleClientSite, IID_IOleInPlaceSiteWindowless,
                           IID_IOleInPlaceSiteEx, IID_IOleInPlaceSite, IID_IOleWindow, IID_IOleControlSite,
                           IID_IOleContainer, IID_IObjectWithSite, IID_IServiceProvider,
                           __uuidof(IAxWinAmbientDispatchEx), __uuidof(IAxWinAmbientDispatch), IID_IDocHostUIHandler,
                           IID_IOleCommandTarget, __uuidof(IZoomEvents), IID_IAdviseSink}) {
        ComPtr<IUnknown> itf;
        EXPECT_EQ(host->QueryInterface(iid, reinterpret_cast<void**>(itf.GetAddressOf())), S_OK);
        // One identity for all of them.
        ComPtr<IUnknown> identity;
        itf->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(identity.GetAddressOf()));
        // COM compares objects by their IUnknown pointer, so each interface has to lead back to
        // the same one that NewHost was given.
        EXPECT_EQ(identity.Get(), host.Get());
    }
    ComPtr<IUnknown> none;
    EXPECT_EQ(host->QueryInterface(IID_IPersist, reinterpret_cast<void**>(none.GetAddressOf())), E_NOINTERFACE);

    ComPtr<IDocHostUIHandler> ui;
    ASSERT_EQ(host.As(&ui), S_OK);
    DOCHOSTUIINFO info{};
    info.cbSize = sizeof(info);
    EXPECT_EQ(ui->GetHostInfo(&info), S_OK);
    EXPECT_EQ(info.dwFlags, static_cast<DWORD>(DOCHOSTUIFLAG_NO3DBORDER));
    POINT pt{1, 2};
    EXPECT_EQ(ui->ShowContextMenu(0, &pt, nullptr, nullptr), S_FALSE);  // the control's own menu

    FakeOwner owner;
    ComPtr<IAxWinHostWindow> hostWindow;
    ASSERT_EQ(host.As(&hostWindow), S_OK);
    hostWindow->SetExternalUIHandler(&owner);
    // The same structure is asked again and its flags change from the host's own to the owner's,
    // so the question is forwarded when it is asked and the owner's answer wins.
    EXPECT_EQ(ui->GetHostInfo(&info), S_OK);
    EXPECT_EQ(info.dwFlags, 0x1234u);
    hostWindow->SetExternalUIHandler(nullptr);
}

namespace {

// An ambient dispatch of the host's user: answers one property.
class FakeAmbient : public qtest::FakeDispatch<> {
public:
    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* result, EXCEPINFO*, UINT*) override {
        if (id != DISPID_AMBIENT_USERAGENT) return DISP_E_MEMBERNOTFOUND;
        // result is treated as a pure out value: what it held is overwritten and not freed. The
        // new string passes to the caller, which has to free it.
        result->vt = VT_BSTR;
        result->bstrVal = ::SysAllocString(L"agent");
        return S_OK;
    }
};

HRESULT GetAmbient(IDispatch* disp, DISPID id, CQovVariant& result) {
    DISPPARAMS none{};
    return disp->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, result.Address(), nullptr, nullptr);
}

}  // namespace

TEST(AxHostAmbient, KnownPropertiesAndTheUsersDispatch) {
    CQovComInit com;
    ComPtr<IUnknown> host = NewHost();
    ComPtr<IDispatch> disp;
    ASSERT_EQ(host.As(&disp), S_OK);
    CQovVariant v;
    ASSERT_EQ(GetAmbient(disp.Get(), DISPID_AMBIENT_USERMODE, v), S_OK);
    EXPECT_EQ(v.Type(), VT_BOOL);
    EXPECT_EQ(v.Get()->boolVal, VARIANT_TRUE);
    ASSERT_EQ(GetAmbient(disp.Get(), DISPID_AMBIENT_FONT, v), S_OK);
    EXPECT_EQ(v.Type(), VT_DISPATCH);
    // The host has no answer of its own for the user agent. The same request succeeds further
    // down, so that string can only come from the user's dispatch.
    EXPECT_EQ(GetAmbient(disp.Get(), DISPID_AMBIENT_USERAGENT, v), DISP_E_MEMBERNOTFOUND);

    ComPtr<IAxWinAmbientDispatchEx> ambient;
    ASSERT_EQ(host.As(&ambient), S_OK);
    ambient->put_BackColor(RGB(1, 2, 3));
    ASSERT_EQ(GetAmbient(disp.Get(), DISPID_AMBIENT_BACKCOLOR, v), S_OK);
    EXPECT_EQ(v.Get()->lVal, static_cast<LONG>(RGB(1, 2, 3)));

    FakeAmbient mine;
    ambient->SetAmbientDispatch(&mine);
    ASSERT_EQ(GetAmbient(disp.Get(), DISPID_AMBIENT_USERAGENT, v), S_OK);
    EXPECT_EQ(CQovBstr(v.Get()->bstrVal).Text(), L"agent");
    EXPECT_EQ(GetAmbient(disp.Get(), DISPID_AMBIENT_DLCONTROL, v), DISP_E_MEMBERNOTFOUND);
    // mine dies before ambient and host, which were declared earlier, so it is detached while it
    // still exists.
    ambient->SetAmbientDispatch(nullptr);
}
