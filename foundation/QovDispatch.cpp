/*
 * Calls COM automation objects by member name and moves values between VARIANTs and plain C++
 * types. A named call looks up the member's id, then invokes it with an argument array; the typed
 * getters check or convert the answer before handing it out. Callbacks skip the lookup and run the
 * object's default member. Argument arrays follow COM's order, last argument first, except where a
 * function says otherwise. Failures come back as HRESULT, false or a default value.
 */
#include "foundation/QovDispatch.h"

#include <ole2.h>

#include <climits>

#include "winlayer/com.h"

namespace {

HRESULT GetDispId(IDispatch* disp, const std::wstring& name, DISPID& id) {
    // Stops a null object here, before InvokeById, which uses the pointer without a check.
    if (!disp) return E_POINTER;
    LPOLESTR names[1] = {const_cast<LPOLESTR>(name.c_str())};
    return disp->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
}

HRESULT InvokeById(IDispatch* disp, DISPID id, WORD flags, VARIANT* args, UINT count, VARIANT* result) {
    // No named arguments. The array is read from the back: args[0] is the last parameter of the
    // member called.
    DISPPARAMS params = {args, nullptr, count, 0};
    return disp->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, result, nullptr, nullptr);
}

HRESULT InvokeByName(IDispatch* disp, const std::wstring& name, WORD flags, VARIANT* args, UINT count,
                     VARIANT* result) {
    DISPID id = DISPID_UNKNOWN;
    // Names are looked up afresh on each call, so an unknown member fails here and nothing is
    // invoked.
    const HRESULT hr = GetDispId(disp, name, id);
    if (FAILED(hr)) return hr;
    return InvokeById(disp, id, flags, args, count, result);
}

// Takes the object out of a call's answer; E_FAIL for anything but a non-null object.
HRESULT TakeDispatch(HRESULT hr, CQovVariant& answer, IDispatch** object) {
    // A failure of the call is passed on unchanged, and *object is not written. On success the
    // object gets a reference of its own, which the caller must release.
    if (FAILED(hr)) return hr;
    if (answer.Type() != VT_DISPATCH || !answer.Get()->pdispVal || !object) return E_FAIL;
    *object = answer.Get()->pdispVal;
    (*object)->AddRef();
    return S_OK;
}

// Argument arrays hold shallow copies of the caller's VARIANTs: the callee only reads them.
void PlaceArg(VARIANT& slot, const VARIANT& value) { slot = value; }

HRESULT InvokeCallback(const VARIANT& callback, VARIANT* args, UINT count, VARIANT* result) {
    if (callback.vt != VT_DISPATCH) return E_FAIL;
    // A null callback object counts as nothing to call. S_FALSE passes SUCCEEDED, so success alone
    // does not prove that the callback ran.
    if (!callback.pdispVal) return S_FALSE;
    // DISPID_VALUE is the default member; for a script function object that is the function
    // itself.
    return InvokeById(callback.pdispVal, DISPID_VALUE, DISPATCH_METHOD, args, count, result);
}

// The value as text, by the platform's conversion rules; invariant so the text does not follow
// the user's locale.
bool ChangeToText(const VARIANT& value, std::wstring& text) {
    CQovVariant converted;
    if (FAILED(::VariantChangeTypeEx(converted.Get(), const_cast<VARIANT*>(&value), LOCALE_INVARIANT, 0, VT_BSTR)))
        return false;
    const BSTR s = converted.Get()->bstrVal;
    // Takes the length from the BSTR so that embedded nulls survive; a null BSTR is an empty text.
    text.assign(s ? s : L"", s ? ::SysStringLen(s) : 0);
    return true;
}

}  // namespace

// Sets a property by value or, for some kinds of value, first by reference. The HRESULT returned
// is that of the attempt that succeeded or, if none did, of the last one.
HRESULT QovDispPutProperty(IDispatch* disp, const std::wstring& name, const VARIANT& value) {
    DISPID id = DISPID_UNKNOWN;
    HRESULT hr = GetDispId(disp, name, id);
    if (FAILED(hr)) return hr;
    VARIANT arg = value;
    // A property put must pass its new value as the argument named DISPID_PROPERTYPUT, hence one
    // argument and one name.
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params = {&arg, &named, 1, 1};
    const VARTYPE base = value.vt & VT_TYPEMASK;
    // Objects, arrays and by-reference values are tried as a reference first. The mask removes the
    // array and by-reference flags from the type, so those are tested on vt directly.
    const bool byRef = base == VT_UNKNOWN || base == VT_DISPATCH || (value.vt & (VT_ARRAY | VT_BYREF)) != 0;
    if (byRef) {
        hr = disp->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYPUTREF, &params, nullptr, nullptr,
                          nullptr);
        // An object that refuses the reference form gets the same value once more as an ordinary
        // put below.
        if (SUCCEEDED(hr)) return hr;
    }
    return disp->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, nullptr);
}

HRESULT QovDispGetProperty(IDispatch* disp, const std::wstring& name, VARIANT* result) {
    return InvokeByName(disp, name, DISPATCH_PROPERTYGET, nullptr, 0, result);
}

HRESULT QovDispGetPropertyString(IDispatch* disp, const std::wstring& name, std::wstring& text) {
    CQovVariant value;
    const HRESULT hr = QovDispGetProperty(disp, name, value.Get());
    if (FAILED(hr)) return hr;
    // No conversion takes place: a number or a null BSTR gives E_FAIL and leaves text as it was.
    if (value.Type() != VT_BSTR || !value.Get()->bstrVal) return E_FAIL;
    text.assign(value.Get()->bstrVal, ::SysStringLen(value.Get()->bstrVal));
    return S_OK;
}

HRESULT QovDispGetPropertyDispatch(IDispatch* disp, const std::wstring& name, IDispatch** object) {
    CQovVariant value;
    // The call runs while the arguments are evaluated. TakeDispatch receives value by reference
    // and therefore sees the answer filled in.
    return TakeDispatch(QovDispGetProperty(disp, name, value.Get()), value, object);
}

HRESULT QovDispGetPropertyDate(IDispatch* disp, const std::wstring& name, CQovDateTime& date) {
    CQovVariant value;
    const HRESULT hr = QovDispGetProperty(disp, name, value.Get());
    if (FAILED(hr)) return hr;
    // Zero, which as a date is midnight on 1899-12-30, is treated as no date. Texts that look like
    // dates are not converted.
    if (value.Type() != VT_DATE || value.Get()->date == 0.0) return E_FAIL;
    date = CQovDateTime(value.Get()->date);
    return S_OK;
}

HRESULT QovDispGetPropertyInt(IDispatch* disp, const std::wstring& name, int& number) {
    CQovVariant value;
    HRESULT hr = QovDispGetProperty(disp, name, value.Get());
    if (FAILED(hr)) return hr;
    // Converted by type: the raw bits of a string or a double are no number.
    hr = ::VariantChangeTypeEx(value.Get(), value.Get(), LOCALE_INVARIANT, 0, VT_I4);
    if (FAILED(hr)) return hr;
    // Reached after a successful conversion, so number keeps its old value when the text is not
    // numeric or does not fit 32 bits.
    number = value.Get()->lVal;
    return S_OK;
}

HRESULT QovDispInvoke0(IDispatch* disp, const std::wstring& name, VARIANT* result) {
    return InvokeByName(disp, name, DISPATCH_METHOD, nullptr, 0, result);
}

HRESULT QovDispInvoke1(IDispatch* disp, const std::wstring& name, const VARIANT& arg, VARIANT* result) {
    VARIANT args[1];
    PlaceArg(args[0], arg);
    return InvokeByName(disp, name, DISPATCH_METHOD, args, 1, result);
}

HRESULT QovDispInvoke2(IDispatch* disp, const std::wstring& name, const VARIANT& arg1, const VARIANT& arg2,
                       VARIANT* result) {
    VARIANT args[2];
    // The second argument goes into slot 0 because COM expects the arguments in reverse order.
    PlaceArg(args[0], arg2);
    PlaceArg(args[1], arg1);
    return InvokeByName(disp, name, DISPATCH_METHOD, args, 2, result);
}

// The array is passed on as it is, so the caller must already have put the last argument first.
HRESULT QovDispInvokeN(IDispatch* disp, const std::wstring& name, VARIANT* args, UINT count, VARIANT* result) {
    return InvokeByName(disp, name, DISPATCH_METHOD, args, count, result);
}

HRESULT QovDispInvoke1Dispatch(IDispatch* disp, const std::wstring& name, const VARIANT& arg, IDispatch** object) {
    CQovVariant answer;
    return TakeDispatch(QovDispInvoke1(disp, name, arg, answer.Get()), answer, object);
}

HRESULT QovDispInvoke2Dispatch(IDispatch* disp, const std::wstring& name, const VARIANT& arg1,
                               const VARIANT& arg2, IDispatch** object) {
    CQovVariant answer;
    return TakeDispatch(QovDispInvoke2(disp, name, arg1, arg2, answer.Get()), answer, object);
}

HRESULT QovDispInvokeNDispatch(IDispatch* disp, const std::wstring& name, VARIANT* args, UINT count,
                               IDispatch** object) {
    CQovVariant answer;
    return TakeDispatch(QovDispInvokeN(disp, name, args, count, answer.Get()), answer, object);
}

// Creates the object registered under a ProgID and returns its IDispatch. On success the caller
// owns one reference. COM must already be initialised on the calling thread.
bool QovCreateDispatchObject(const std::wstring& progId, IDispatch** object) {
    if (!object) return false;
    *object = nullptr;
    CLSID clsid;
    if (FAILED(::CLSIDFromProgID(progId.c_str(), &clsid))) return false;
    ComPtr<IUnknown> unknown;
    const DWORD context = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;
    // Asks for IUnknown first, so OleRun can bring the object into its running state before
    // IDispatch is requested.
    if (FAILED(::CoCreateInstance(clsid, nullptr, context, IID_IUnknown,
                                  reinterpret_cast<void**>(unknown.GetAddressOf()))) ||
        !unknown)
        return false;
    ::OleRun(unknown.Get());
    // QueryInterface adds the reference that the caller receives; the one held in unknown is
    // separate.
    return SUCCEEDED(unknown->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(object))) && *object;
}

HRESULT QovInvokeCallback0(const VARIANT& callback, VARIANT* result) {
    // Without arguments the array may be null, since the count is 0.
    return InvokeCallback(callback, nullptr, 0, result);
}

HRESULT QovInvokeCallback1(const VARIANT& callback, const VARIANT& arg1, VARIANT* result) {
    VARIANT args[1];
    PlaceArg(args[0], arg1);
    return InvokeCallback(callback, args, 1, result);
}

HRESULT QovInvokeCallback2(const VARIANT& callback, const VARIANT& arg1, const VARIANT& arg2, VARIANT* result) {
    VARIANT args[2];
    // Reversed as in QovDispInvoke2, so the callback receives arg1 as its first parameter.
    PlaceArg(args[0], arg2);
    PlaceArg(args[1], arg1);
    return InvokeCallback(callback, args, 2, result);
}

// Three and four values go into the array in the order given; existing scripts rely on receiving
// them reversed.
HRESULT QovInvokeCallback3(const VARIANT& callback, const VARIANT& arg1, const VARIANT& arg2,
                           const VARIANT& arg3, VARIANT* result) {
    VARIANT args[3];
    // Slot 0 is the callee's last parameter, so a script function (a, b, c) gets arg3 as a and
    // arg1 as c.
    PlaceArg(args[0], arg1);
    PlaceArg(args[1], arg2);
    PlaceArg(args[2], arg3);
    return InvokeCallback(callback, args, 3, result);
}

HRESULT QovInvokeCallback4(const VARIANT& callback, const VARIANT& arg1, const VARIANT& arg2,
                           const VARIANT& arg3, const VARIANT& arg4, VARIANT* result) {
    VARIANT args[4];
    // Same order as with three values: the script's first parameter is arg4.
    PlaceArg(args[0], arg1);
    PlaceArg(args[1], arg2);
    PlaceArg(args[2], arg3);
    PlaceArg(args[3], arg4);
    return InvokeCallback(callback, args, 4, result);
}

HRESULT QovCallCallback0(const VARIANT& callback) {
    // Gives the callee somewhere to put its return value, which is then dropped. The HRESULT still
    // reaches the caller.
    CQovVariant result;
    return QovInvokeCallback0(callback, result.Get());
}

HRESULT QovCallCallback1(const VARIANT& callback, const VARIANT& arg1) {
    CQovVariant result;
    return QovInvokeCallback1(callback, arg1, result.Get());
}

HRESULT QovCallCallback2(const VARIANT& callback, const VARIANT& arg1, const VARIANT& arg2) {
    CQovVariant result;
    return QovInvokeCallback2(callback, arg1, arg2, result.Get());
}

// Appends the array's texts to texts without emptying it first. If an element fails, the ones
// before it have already been added, so a caller should ignore texts when the answer is false.
bool QovVariantToStringArray(const VARIANT& value, QovStringArray& texts) {
    if (!(value.vt & VT_ARRAY)) return false;
    // A by-reference array sits behind one more pointer, which may itself be null.
    SAFEARRAY* psa = (value.vt & VT_BYREF) ? (value.pparray ? *value.pparray : nullptr) : value.parray;
    if (!psa || ::SafeArrayGetDim(psa) != 1) return false;
    // Elements are read by their declared type; an array of plain BSTRs is read as well.
    const VARTYPE elementType = value.vt & VT_TYPEMASK;
    if (elementType != VT_VARIANT && elementType != VT_BSTR) return false;
    // Bounds are inclusive and the lower one need not be 0. An empty array has its upper bound one
    // below the lower, so the loop does not run.
    LONG lower = 0, upper = -1;
    if (FAILED(::SafeArrayGetLBound(psa, 1, &lower)) || FAILED(::SafeArrayGetUBound(psa, 1, &upper))) return false;
    for (LONG i = lower; i <= upper; ++i) {
        // A fresh VARIANT on each pass, because SafeArrayGetElement writes a copy into it without
        // clearing what was there.
        CQovVariant element;
        if (elementType == VT_BSTR) {
            CQovBstr text;
            if (FAILED(::SafeArrayGetElement(psa, &i, text.Address()))) return false;
            texts.push_back(text.Text());
            continue;
        }
        if (FAILED(::SafeArrayGetElement(psa, &i, element.Get()))) return false;
        // One element that is not a string fails the whole conversion; numbers are not turned into
        // text here.
        if (element.Type() != VT_BSTR) return false;
        const BSTR s = element.Get()->bstrVal;
        texts.emplace_back(s ? s : L"", s ? ::SysStringLen(s) : 0);
    }
    return true;
}

// The array is filled completely before value is touched, so a failure leaves the caller's VARIANT
// as it was. The old content is cleared on success, so value must have been initialised.
bool QovStringArrayToVariant(const QovStringArray& texts, VARIANT* value) {
    if (!value) return false;
    CQovSafeArray psa;
    if (!psa.Create(VT_VARIANT, static_cast<ULONG>(texts.size()))) return false;
    for (LONG i = 0; i < static_cast<LONG>(texts.size()); ++i) {
        CQovVariant element(texts[static_cast<size_t>(i)]);
        // SafeArrayPutElement stores a copy, so element can go at the end of each pass.
        if (FAILED(::SafeArrayPutElement(psa.Get(), &i, element.Get()))) return false;
    }
    ::VariantClear(value);
    value->vt = VT_ARRAY | VT_VARIANT;
    // Detaching hands the array over to value; from then on clearing value frees it.
    value->parray = psa.Detach();
    return true;
}

std::wstring QovVariantToString(const VARIANT& value) {
    // Strings are taken directly, without a conversion. Other types go through ChangeToText, and a
    // failed conversion gives an empty text.
    if (value.vt == VT_BSTR) {
        const BSTR s = value.bstrVal;
        return std::wstring(s ? s : L"", s ? ::SysStringLen(s) : 0);
    }
    std::wstring text;
    return ChangeToText(value, text) ? text : std::wstring();
}

// Goes through text, so numbers and strings obey one rule: both the integer 42 and the string "42"
// give 42. An empty text, which also stands for a failed conversion, gives the default.
int QovVariantToInt(const VARIANT& value, int defaultValue) {
    const std::wstring text = QovVariantToString(value);
    if (text.empty()) return defaultValue;
    // Only the plain decimal form: no sign but a leading minus, no blanks, no leading zeros.
    size_t pos = 0;
    const bool negative = text[0] == L'-';
    if (negative) pos = 1;
    if (pos >= text.size()) return defaultValue;
    // A single 0 is accepted, while 007 and -0 give the default.
    if (text[pos] == L'0' && (text.size() - pos > 1 || negative)) return defaultValue;
    long long number = 0;
    for (; pos < text.size(); ++pos) {
        const wchar_t c = text[pos];
        if (c < L'0' || c > L'9') return defaultValue;
        number = number * 10 + (c - L'0');
        // Checked after each digit, so number cannot overflow its 64 bits. One above INT_MAX is
        // let through because -2147483648 needs it; the range test below turns it down when there
        // is no minus.
        if (number > static_cast<long long>(INT_MAX) + 1) return defaultValue;
    }
    if (negative) number = -number;
    if (number < INT_MIN || number > INT_MAX) return defaultValue;
    return static_cast<int>(number);
}
