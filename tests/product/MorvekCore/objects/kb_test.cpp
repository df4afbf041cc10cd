/*
 * Gets COM objects from the DLL's own class factory and turns their out-parameters into plain C++
 * values for tests. OpenDatabase builds on CreateObject, and the fixture uses it both for m_db and
 * for further database objects on the same folder. SetUp has to succeed before NewDoc, which uses
 * m_db unchecked. NewDoc, Meta and DocText drop the HRESULT, so a test sees a failure there only
 * through the returned value.
 */
#include "tests/product/MorvekCore/objects/kb_test.h"

namespace kbt {

HRESULT CreateObject(REFCLSID clsid, REFIID riid, void** ppv) {
    // Loaded once and kept, as the product's loader does.
    static HMODULE dll = ::LoadLibraryW((qtest::ProgramFolder() + L"MorvekCore.dll").c_str());
    *ppv = nullptr;
    if (!dll) return HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);
    using GetClassObject = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
    auto get = reinterpret_cast<GetClassObject>(::GetProcAddress(dll, "DllGetClassObject"));
    if (!get) return E_NOINTERFACE;
    ComPtr<IClassFactory> factory;
    HRESULT hr = get(clsid, IID_IClassFactory, reinterpret_cast<void**>(factory.GetAddressOf()));
    if (FAILED(hr)) return hr;
    return factory->CreateInstance(nullptr, riid, ppv);
}

void KbFixture::SetUp() {
    m_db = OpenAnother();
    ASSERT_TRUE(m_db);
}

void KbFixture::TearDown() {
    // TearDown also runs after a failed SetUp, when m_db is still null.
    if (m_db) m_db->Close();
    m_db.Reset();
}

ComPtr<IQovDatabase> OpenDatabase(const std::wstring& folder) {
    auto db = Create<IQovDatabase>(CLSID_QovDatabase);
    if (!db) return nullptr;
    CQovBstr error;
    if (FAILED(db->Open(B(folder), nullptr, 0, error.Address()))) return nullptr;
    return db;
}

ComPtr<IQovDatabase> KbFixture::OpenAnother() { return OpenDatabase(Folder()); }

ComPtr<IQovDocument> KbFixture::NewDoc(const std::wstring& location, const std::wstring& title) {
    ComPtr<IDispatch> d;
    m_db->CreateDocument(B(location), B(title), &d);
    return As<IQovDocument>(d);
}

std::vector<std::wstring> ListItems(const VARIANT& v) {
    std::vector<std::wstring> out;
    if (v.vt != (VT_ARRAY | VT_VARIANT) || !v.parray) return out;
    // If the bound calls fail, 0 and -1 stay and the loop runs zero times.
    LONG lo = 0, hi = -1;
    ::SafeArrayGetLBound(v.parray, 1, &lo);
    ::SafeArrayGetUBound(v.parray, 1, &hi);
    for (LONG i = lo; i <= hi; ++i) {
        CQovVariant item;
        ::SafeArrayGetElement(v.parray, &i, item.Get());
        // The placeholder keeps later items at their positions and makes a wrong element type
        // visible in a comparison.
        out.push_back(item.Type() == VT_BSTR ? std::wstring(item.Get()->bstrVal) : L"<not a BSTR>");
    }
    return out;
}

std::wstring LastErrorText() {
    ComPtr<IErrorInfo> info;
    CQovBstr text;
    if (::GetErrorInfo(0, info.GetAddressOf()) == S_OK && info) info->GetDescription(text.Address());
    return text.Text();
}

std::wstring Meta(IQovDatabase* db, const std::wstring& section, const std::wstring& key) {
    CQovBstr v;
    db->GetMeta(B(section), B(key), v.Address());
    return v.Text();
}

std::wstring DocText(IQovDocument* doc, HRESULT (STDMETHODCALLTYPE IQovDocument::*get)(BSTR*)) {
    CQovBstr v;
    (doc->*get)(v.Address());
    return v.Text();
}

// A DATE counts days, with the time as a fraction: Date(2026, 3, 5, 12) gives 46086.5. Parts that
// form no valid date leave the result 0.
DATE Date(int y, int m, int d, int hh, int mm, int ss) {
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(y);
    st.wMonth = static_cast<WORD>(m);
    st.wDay = static_cast<WORD>(d);
    st.wHour = static_cast<WORD>(hh);
    st.wMinute = static_cast<WORD>(mm);
    st.wSecond = static_cast<WORD>(ss);
    DATE out = 0;
    ::SystemTimeToVariantTime(&st, &out);
    return out;
}

}  // namespace kbt
