// Small shared pieces of the knowledge-base wrapper files: flag and object conversions.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "foundation/QovGlobal.h"
#include "foundation/QovMessage.h"
#include "contracts/MorvekCoreInterfaces.h"
#include "kbclient/MorvekCollections.h"
#include "winlayer/com.h"

namespace morvekkb {

// Guard of the operations that must not run without a database object: TRUE when one is attached,
// else the one line every such operation writes.
inline BOOL IsAttached(IQovDatabase* database) {
    if (database) return TRUE;
    MorvekLog(L"Database have not been initialilized!");
    return FALSE;
}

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

// An object property (a collection, an owner) into an IDispatch pointer; a null object or an engine
// failure writes the line (when there is one) and gives FALSE with the pointer empty.
template <class T>
BOOL ReadObject(T* object, HRESULT (STDMETHODCALLTYPE T::*get)(IDispatch**), const wchar_t* failLine,
                ComPtr<IDispatch>& result) {
    result.Reset();
    if (!object || FAILED((object->*get)(&result))) {
        if (failLine) MorvekLog(failLine);
        result.Reset();
        return FALSE;
    }
    return TRUE;
}

// The object an engine call handed back, queried as T. A failed call writes the line with the name
// and gives an empty pointer; an object that does not answer as T is empty without a line.
template <class T>
ComPtr<T> TakeObject(HRESULT hr, const ComPtr<IDispatch>& object, const wchar_t* failLine, const std::wstring& name) {
    if (FAILED(hr)) {
        MorvekLog1(failLine, name);
        return nullptr;
    }
    return QueryAs<T>(object.Get());
}

// The same for a new object: its own line, with the name, when it does not answer as T.
template <class T>
BOOL TakeNewObject(HRESULT hr, const ComPtr<IDispatch>& created, const wchar_t* failLine, const wchar_t* queryLine,
                   const std::wstring& name, ComPtr<T>& out) {
    out = TakeObject<T>(hr, created, failLine, name);
    if (!out && SUCCEEDED(hr)) MorvekLog1(queryLine, name);
    return out ? TRUE : FALSE;
}

// An object property queried for the interface wanted; empty on any failure, no line.
template <class TResult, class T>
ComPtr<TResult> ReadObjectAs(T* object, HRESULT (STDMETHODCALLTYPE T::*get)(IDispatch**)) {
    ComPtr<IDispatch> result;
    if (!object || FAILED((object->*get)(&result))) return nullptr;
    return QueryAs<TResult>(result.Get());
}

// A collection property of an object, converted to a vector; an engine failure is the line.
template <class TObject, class TElement>
BOOL ReadList(TObject* object, HRESULT (STDMETHODCALLTYPE TObject::*get)(IDispatch**), const wchar_t* failLine,
              std::vector<ComPtr<TElement>>& items) {
    ComPtr<IDispatch> list;
    return ReadObject(object, get, failLine, list) && MorvekCollectionToVector(list.Get(), items);
}

// A collection result handed on as the document collection it must be.
inline BOOL AsDocumentCollection(BOOL ok, const ComPtr<IDispatch>& result, ComPtr<IQovDocumentCollection>& documents) {
    documents.Reset();
    if (!ok) return FALSE;
    documents = QueryAs<IQovDocumentCollection>(result.Get());
    return documents ? TRUE : FALSE;
}

}  // namespace morvekkb
