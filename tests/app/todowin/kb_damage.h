// Damages the stored tasks of every list of a closed knowledge base, as a broken disk or a foreign
// writer would: the documents, their titles and parameters stay readable, their tasks do not.
#pragma once

#include <string>

#include "product/MorvekCore/store/KbStore.h"
#include "tests/support/kb_fixture.h"

namespace kbdbt {

inline bool DamageStoredTasks(const std::wstring& folder) {
    std::wstring error;
    auto store = kb::Store::Open(folder, L"", error);
    if (!store) return false;
    int damaged = 0;
    const bool ok = store->Update(
        [&](kb::View& view, kb::Store::Batch& batch) {
            view.Scan("todo/", [&](const std::string& key, const std::string&) {
                // Seven tasks announced, none there.
                batch.Put(key, std::string("\x07\x00\x00\x00", 4));
                ++damaged;
                return true;
            });
            return true;
        },
        error);
    return ok && damaged > 0;
}

// A knowledge base whose stored tasks a test can damage.
class DamageableKbFixture : public KbFixture {
protected:
    // The knowledge base closed, its stored tasks damaged, and opened again; documents held before
    // are gone with the old database object.
    void DamageAndReopen() {
        m_db.Attach(nullptr);
        m_engine->Close();
        m_engine.Reset();
        ASSERT_TRUE(DamageStoredTasks(m_dir.Path() + L"kb\\"));
        m_engine = OpenKb(m_dir.Path() + L"kb\\");
        ASSERT_TRUE(m_engine);
        m_db.Attach(m_engine.Get());
    }
};

}  // namespace kbdbt
