/*
 * Tests the event sink that turns an IDispatch call into a message sent to a window. EventWindow
 * plays the receiver: it notes the arguments, fills in a result and returns the answer a test has
 * chosen. Args and CallSink build the Invoke call with a chosen member id and argument count. The
 * tests then compare the sink's HRESULT and result with what the window received and answered.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kbclient/QovControlEventSink.h"
#include "winlayer/com.h"

namespace {

// A window that answers the control-event message as the test tells it.
struct EventWindow {
    LRESULT answer = 0;
    int received = 0;
    std::vector<std::wstring> texts;  // the record's four arguments, in record order

    EventWindow() {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = &Proc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        // Each EventWindow registers this class again; later attempts fail because it exists
        // already, which does no harm, so the result is not looked at.
        wc.lpszClassName = L"QovTestEventWindow";
        ::RegisterClassW(&wc);
        hwnd = ::CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~EventWindow() { ::DestroyWindow(hwnd); }

    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        static const UINT events = ::RegisterWindowMessageW(L"QOV_UM_CONTROLEVENTS");
        // Null for messages that arrive while CreateWindowExW is still running, before the pointer
        // is stored; those go to DefWindowProcW. The object must stay at one address afterwards.
        auto* self = reinterpret_cast<EventWindow*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (msg != events || !self) return ::DefWindowProcW(hwnd, msg, wParam, lParam);
        ++self->received;
        auto* record = reinterpret_cast<QOVCONTROLEVENTDATA*>(lParam);
        self->texts.clear();
        for (VARIANT& v : record->varArgs)
            self->texts.push_back(v.vt == VT_BSTR ? std::wstring(v.bstrVal) : L"?");
        // Filled in whatever the answer is, so the test with a negative answer shows that the sink
        // drops this value.
        record->varResult.vt = VT_I4;
        record->varResult.lVal = 99;
        return self->answer;
    }

    HWND hwnd = nullptr;
};

// DISPPARAMS lists arguments from last to first, hence the order of the texts.
struct Args {
    CQovVariant v[4] = {CQovVariant(L"last"), CQovVariant(L"third"), CQovVariant(L"second"), CQovVariant(L"first")};
    // Plain copies that share the strings owned by v, so they must not be cleared themselves.
    VARIANT raw[4];
    DISPPARAMS params;
    explicit Args(UINT count) {
        for (int i = 0; i < 4; ++i) raw[i] = *v[i].Get();
        // Points into this object, so an Args must not be copied. A count below 4 simply hides the
        // later entries.
        params = {raw, nullptr, count, 0};
    }
};

HRESULT CallSink(IDispatch* sink, DISPID id, UINT count, VARIANT* result) {
    Args args(count);
    return sink->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &args.params, result, nullptr, nullptr);
}

TEST(ControlEventSink, AnswersOnlyItsOwnInterfaces) {
    ComPtr<CQovControlEventSink> sink(new CQovControlEventSink(nullptr, L"editor"));
    EXPECT_EQ(sink->GetName(), L"editor");
    ComPtr<IUnknown> unknown;
    ComPtr<IDispatch> dispatch;
    EXPECT_EQ(sink.As(&unknown), S_OK);
    EXPECT_EQ(sink.As(&dispatch), S_OK);
    EXPECT_EQ(unknown.Get(), static_cast<IUnknown*>(sink.Get()));
    // Starts as a non-null value so that the null written on refusal can be seen.
    void* other = reinterpret_cast<void*>(1);
    EXPECT_EQ(sink->QueryInterface(IID_IStream, &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
}

TEST(ControlEventSink, RefusesBeforeSending) {
    EventWindow window;
    ASSERT_NE(window.hwnd, nullptr);
    ComPtr<CQovControlEventSink> sink(new CQovControlEventSink(window.hwnd, L"s"));
    CQovVariant result;
    EXPECT_EQ(CallSink(sink.Get(), 1, 4, result.Get()), E_NOTIMPL);
    EXPECT_EQ(CallSink(sink.Get(), DISPID_VALUE, 3, result.Get()), E_INVALIDARG);
    EXPECT_EQ(window.received, 0);

    ComPtr<CQovControlEventSink> unbound(new CQovControlEventSink(nullptr, L"s"));
    // With no window the sink returns S_OK even for an id and a count that the bound sink refuses.
    EXPECT_EQ(CallSink(unbound.Get(), 7, 1, result.Get()), S_OK);
    EXPECT_EQ(result.Type(), VT_EMPTY);
}

TEST(ControlEventSink, WindowAnswerDecidesResult) {
    EventWindow window;
    ASSERT_NE(window.hwnd, nullptr);
    ComPtr<CQovControlEventSink> sink(new CQovControlEventSink(window.hwnd, L"s"));

    CQovVariant result;
    window.answer = 0;
    ASSERT_EQ(CallSink(sink.Get(), DISPID_VALUE, 4, result.Get()), S_OK);
    // The sink passes the arguments on in DISPPARAMS order, without turning them round.
    EXPECT_EQ(window.texts, (std::vector<std::wstring>{L"last", L"third", L"second", L"first"}));
    EXPECT_EQ(result.Type(), VT_I4);
    EXPECT_EQ(result.Get()->lVal, 99);

    // A negative answer is returned as it is and the result stays untouched.
    CQovVariant untouched(L"before");
    window.answer = -1;
    EXPECT_EQ(CallSink(sink.Get(), DISPID_VALUE, 4, untouched.Get()), static_cast<HRESULT>(-1));
    EXPECT_EQ(untouched.Type(), VT_BSTR);

    // Without a result VARIANT the answer itself comes back.
    window.answer = 1;
    // S_FALSE is 1, the window's answer.
    EXPECT_EQ(CallSink(sink.Get(), DISPID_VALUE, 4, nullptr), S_FALSE);
    EXPECT_EQ(window.received, 3);
}

}  // namespace
