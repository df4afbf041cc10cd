// Late-bound automation: properties and methods of an IDispatch object by name, objects by ProgID,
// script callbacks held in a VARIANT (DISPID 0), string lists as SAFEARRAYs and VARIANTs as text or
// integer. Nothing here logs; results are HRESULTs or booleans.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <string>

#include "foundation/QovDateTime.h"
#include "foundation/QovTypes.h"

// By-name calls: the DISPID is looked up first; a failed lookup is returned without a call.
// A result VARIANT belongs to the caller, who clears it.

// Object references and arrays are tried as DISPATCH_PROPERTYPUTREF first, then as PROPERTYPUT.
HRESULT QovDispPutProperty(IDispatch* disp, const std::wstring& name, const VARIANT& value);
HRESULT QovDispGetProperty(IDispatch* disp, const std::wstring& name, VARIANT* result);
// E_FAIL unless the value is a non-null VT_BSTR.
HRESULT QovDispGetPropertyString(IDispatch* disp, const std::wstring& name, std::wstring& text);
// E_FAIL unless the value is a non-null VT_DISPATCH; the caller owns the reference handed out.
HRESULT QovDispGetPropertyDispatch(IDispatch* disp, const std::wstring& name, IDispatch** object);
// E_FAIL unless the value is a VT_DATE other than 0.0.
HRESULT QovDispGetPropertyDate(IDispatch* disp, const std::wstring& name, CQovDateTime& value);
// The value converted to a 32-bit integer; the conversion's HRESULT when it has none.
HRESULT QovDispGetPropertyInt(IDispatch* disp, const std::wstring& name, int& value);

// Methods: the arguments are passed so that the method receives them in the order given, except
// for QovDispInvokeN, whose array goes to the platform unchanged (its first element is the last
// parameter).
HRESULT QovDispInvoke0(IDispatch* disp, const std::wstring& name, VARIANT* result);
HRESULT QovDispInvoke1(IDispatch* disp, const std::wstring& name, const VARIANT& arg, VARIANT* result);
HRESULT QovDispInvoke2(IDispatch* disp, const std::wstring& name, const VARIANT& arg1, const VARIANT& arg2,
                       VARIANT* result);
HRESULT QovDispInvokeN(IDispatch* disp, const std::wstring& name, VARIANT* args, UINT count, VARIANT* result);
// The same, for methods that answer an object: E_FAIL unless the answer is a non-null VT_DISPATCH.
HRESULT QovDispInvoke1Dispatch(IDispatch* disp, const std::wstring& name, const VARIANT& arg, IDispatch** object);
HRESULT QovDispInvoke2Dispatch(IDispatch* disp, const std::wstring& name, const VARIANT& arg1,
                               const VARIANT& arg2, IDispatch** object);
HRESULT QovDispInvokeNDispatch(IDispatch* disp, const std::wstring& name, VARIANT* args, UINT count,
                               IDispatch** object);

// Creates the ProgID's object (in process, handler, local or remote), runs it and asks for IDispatch.
bool QovCreateDispatchObject(const std::wstring& progId, IDispatch** object);

// Callbacks: E_FAIL unless the callback is a VT_DISPATCH; S_FALSE without a call for a null object.
// Up to two values arrive as the callback's first and second parameters; three or four values
// arrive in reverse order (the last value as the first parameter), as scripts of the product expect.
HRESULT QovInvokeCallback0(const VARIANT& callback, VARIANT* result);
HRESULT QovInvokeCallback1(const VARIANT& callback, const VARIANT& arg1, VARIANT* result);
HRESULT QovInvokeCallback2(const VARIANT& callback, const VARIANT& arg1, const VARIANT& arg2, VARIANT* result);
HRESULT QovInvokeCallback3(const VARIANT& callback, const VARIANT& arg1, const VARIANT& arg2,
                           const VARIANT& arg3, VARIANT* result);
HRESULT QovInvokeCallback4(const VARIANT& callback, const VARIANT& arg1, const VARIANT& arg2,
                           const VARIANT& arg3, const VARIANT& arg4, VARIANT* result);
// The same with the callback's answer dropped.
HRESULT QovCallCallback0(const VARIANT& callback);
HRESULT QovCallCallback1(const VARIANT& callback, const VARIANT& arg1);
HRESULT QovCallCallback2(const VARIANT& callback, const VARIANT& arg1, const VARIANT& arg2);

// Appends the VT_BSTR elements of a one-dimensional SAFEARRAY of VARIANT; false when the value is
// no array or an element is not a string (the texts before it stay appended).
bool QovVariantToStringArray(const VARIANT& value, QovStringArray& texts);
// A SAFEARRAY of VARIANT(VT_BSTR), lower bound 0; the old content of the initialised out VARIANT
// is freed.
bool QovStringArrayToVariant(const QovStringArray& texts, VARIANT* value);
// A string as it is; any other value converted to text by its type (empty when it has no text form).
std::wstring QovVariantToString(const VARIANT& value);
// The number whose plain decimal text is exactly QovVariantToString's text, else the default.
int QovVariantToInt(const VARIANT& value, int defaultValue);
