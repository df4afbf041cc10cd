// Loads MorvekCore.dll by path (no registration) and offers short forms of the calls the tests repeat.
#pragma once

#include "contracts/MorvekCoreInterfaces.h"
#include "tests/support/test_util.h"
#include "winlayer/com.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kbt {

HRESULT CreateObject(REFCLSID clsid, REFIID riid, void** ppv);

template <class T>
ComPtr<T> Create(REFCLSID clsid) {
    ComPtr<T> p;
    CreateObject(clsid, __uuidof(T), reinterpret_cast<void**>(p.GetAddressOf()));
    return p;
}

template <class T>
ComPtr<T> As(const ComPtr<IDispatch>& d) {
    ComPtr<T> p;
    if (d) d.As(&p);
    return p;
}

inline CQovBstr B(const std::wstring& s) { return CQovBstr(s); }

// A database object opened on a folder; null when it cannot be opened.
ComPtr<IQovDatabase> OpenDatabase(const std::wstring& folder);

// A database object opened on a fresh folder; closed and removed with the folder.
class KbFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    ComPtr<IQovDatabase> OpenAnother();
    ComPtr<IQovDocument> NewDoc(const std::wstring& location, const std::wstring& title);
    std::wstring Folder() const { return m_dir.Path() + L"kb\\"; }

    CQovComInit m_com;
    qtest::ScratchDir m_dir{L"kbobj"};
    ComPtr<IQovDatabase> m_db;
};

// Texts of a collection's elements read through a getter.
template <class Elem>
std::vector<std::wstring> Texts(IDispatch* collection, HRESULT (STDMETHODCALLTYPE Elem::*get)(BSTR*)) {
    std::vector<std::wstring> out;
    if (!collection) return out;
    auto* coll = reinterpret_cast<IQovDocumentCollection*>(collection);
    LONG n = 0;
    coll->Count(&n);
    for (LONG i = 0; i < n; ++i) {
        ComPtr<IDispatch> item;
        ComPtr<Elem> e;
        CQovBstr t;
        if (SUCCEEDED(coll->Item(i, &item)) && SUCCEEDED(item.As(&e))) (e.Get()->*get)(t.Address());
        out.push_back(t.Text());
    }
    return out;
}

std::vector<std::wstring> ListItems(const VARIANT& v);
// The description of the calling thread's last error info (taken: a second call gives nothing).
std::wstring LastErrorText();
std::wstring Meta(IQovDatabase* db, const std::wstring& section, const std::wstring& key);
std::wstring DocText(IQovDocument* doc, HRESULT (STDMETHODCALLTYPE IQovDocument::*get)(BSTR*));
DATE Date(int y, int m, int d, int hh = 0, int mm = 0, int ss = 0);

}  // namespace kbt
