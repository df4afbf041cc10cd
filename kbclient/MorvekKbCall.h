// Small shared pieces of the knowledge-base wrapper files: flag and object conversions.
#pragma once

#include <windows.h>

#include <string>

#include "foundation/QovGlobal.h"
#include "foundation/QovMessage.h"
#include "winlayer/com.h"

namespace morvekkb {


inline VARIANT_BOOL ToVB(BOOL value) { return value ? VARIANT_TRUE : VARIANT_FALSE; }

// The object queried for the interface; empty for a null object or one that does not answer.
template <class T>
ComPtr<T> QueryAs(IUnknown* object) {
    ComPtr<T> result;
    if (object) object->QueryInterface(__uuidof(T), reinterpret_cast<void**>(result.GetAddressOf()));
    return result;
}

// A text property of an object (the result code ignored; a null BSTR is empty).
template <class T>
std::wstring ReadText(T* object, HRESULT (STDMETHODCALLTYPE T::*get)(BSTR*)) {
    CQovBstr text;
    if (object) (object->*get)(text.Address());
    return text.Text();
}

}  // namespace morvekkb
