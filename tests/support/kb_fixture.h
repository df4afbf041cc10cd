// A fresh knowledge base opened with the engine in the program folder (no registration), wrapped in
// a CMorvekDatabase; closed and removed with its scratch folder.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "foundation/QovComCreate.h"
#include "kbclient/MorvekDatabase.h"
#include "tests/support/log_tail.h"
#include "tests/support/test_util.h"

namespace kbdbt {

// With a password, a knowledge base made here keeps out opens with another non-empty one.
inline ComPtr<IQovDatabase> OpenKb(const std::wstring& folder, const std::wstring& password = L"") {
    ComPtr<IQovDatabase> db = QovCreateAppDllObject<IQovDatabase>(L"MorvekCore.dll", CLSID_QovDatabase);
    if (!db) return nullptr;
    CQovBstr error, secret(password.empty() ? nullptr : password.c_str());
    if (FAILED(db->Open(CQovBstr(folder), secret, 0, error.Address()))) return nullptr;
    return db;
}

// A document of a knowledge base that is closed again at once: every read of it fails, as a
// document whose store went away does.
inline ComPtr<IQovDocument> DocumentOfClosedKb(const std::wstring& folder, const std::wstring& location,
                                              const std::wstring& title) {
    ComPtr<IQovDatabase> db = OpenKb(folder);
    if (!db) return nullptr;
    ComPtr<IDispatch> d;
    ComPtr<IQovDocument> doc;
    if (SUCCEEDED(db->CreateDocument(CQovBstr(location), CQovBstr(title), &d)) && d) d.As(&doc);
    db->Close();
    return doc;
}

class KbFixture : public ::testing::Test {
protected:
    void SetUp() override {
        m_engine = OpenKb(m_dir.Path() + L"kb\\");
        ASSERT_TRUE(m_engine) << "MorvekCore.dll did not open a knowledge base";
        m_db.Attach(m_engine.Get());
    }
    void TearDown() override {
        m_db.Attach(nullptr);
        if (m_engine) m_engine->Close();
        m_engine.Reset();
    }
    // A document created through the engine itself, so the wrapper is not tested with its own output.
    ComPtr<IQovDocument> NewDoc(const std::wstring& location, const std::wstring& title) {
        ComPtr<IDispatch> d;
        ComPtr<IQovDocument> doc;
        if (SUCCEEDED(m_engine->CreateDocument(CQovBstr(location), CQovBstr(title), &d)) && d) d.As(&doc);
        return doc;
    }
    std::wstring Title(IQovDocument* doc) {
        CQovBstr t;
        if (doc) doc->get_Title(t.Address());
        return t.Text();
    }

    CQovComInit m_com;
    qtest::ScratchDir m_dir{L"kbdb"};
    ComPtr<IQovDatabase> m_engine;
    CMorvekDatabase m_db;
};

// Reference count of an object, read by one AddRef/Release pair.
inline ULONG RefCount(IUnknown* p) {
    p->AddRef();
    return p->Release();
}

}  // namespace kbdbt
