// The index saved beside a journal is believed only while the journal still holds what it describes:
// a journal rolled back to an older copy, or replaced by a longer one, then written to by a process
// that is killed, must reopen with exactly what was acknowledged.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <string>

#include "tests/product/MorvekCore/store/store_fixture.h"
#include "tests/support/test_child.h"
#include "tests/support/test_process.h"
#include "winlayer/strings.h"

using namespace kbtest;

namespace {

using Contents = std::map<std::string, std::string>;

// 30 KB, its bytes telling which write made it.
std::string BigValue(int salt, int i) {
    std::string v = wstr::FormatA("salt %d value %d;", salt, i);
    v.resize(30000, static_cast<char>('a' + (salt * 7 + i) % 26));
    return v;
}

void PutValues(kb::Store& store, Contents& model, const std::string& prefix, int salt, int from, int to) {
    for (int i = from; i < to; ++i) {
        const std::string key = prefix + std::to_string(i);
        ASSERT_TRUE(Put(store, key, BigValue(salt, i))) << key;
        model[key] = BigValue(salt, i);
    }
}

void ExpectContents(const std::wstring& folder, const Contents& model) {
    auto store = OpenStore(folder);
    ASSERT_TRUE(store);
    Contents seen;
    store->Scan("", [&](const std::string& k, const std::string& v) {
        seen[k] = v;
        return true;
    });
    EXPECT_EQ(seen.size(), model.size());
    for (const auto& [k, v] : model) {
        auto it = seen.find(k);
        if (it == seen.end()) ADD_FAILURE() << "missing " << k;
        else EXPECT_TRUE(it->second == v) << k << " holds " << it->second.substr(0, 24);
    }
    for (const auto& [k, v] : seen)
        if (!model.count(k)) ADD_FAILURE() << "extra " << k;
}

void CopyOver(const std::wstring& from, const std::wstring& to) {
    ASSERT_TRUE(CopyFileW(from.c_str(), to.c_str(), FALSE)) << GetLastError();
}

}  // namespace

// args: folder, key prefix, salt, first, end. Commits each value alone, then dies without closing.
QOV_TEST_CHILD(kb_commit_then_die) {
    if (argc < 5) return 2;
    std::wstring error;
    auto store = kb::Store::Open(wstr::FromAnsi(argv[0]), L"", error);
    if (!store) return 3;
    const int salt = std::atoi(argv[2]), to = std::atoi(argv[4]);
    for (int i = std::atoi(argv[3]); i < to; ++i)
        if (!Put(*store, argv[1] + std::to_string(i), BigValue(salt, i))) return 4;
    TerminateProcess(GetCurrentProcess(), 0);
    return 5;
}

TEST(KbStoreIndexTrust, AJournalThatNoLongerMatchesItsIndexReopensWithWhatWasAcknowledged) {
    // Each case leaves the folder's journal replaced (the index of the 80 values beside it) and says
    // what the folder holds then; a killed writer then commits 60 values.
    const struct {
        const char* name;
        const char* prefix;  // of the killed writer's keys
        int from;            // its first key number
        std::function<void(const std::wstring& folder, const std::wstring& copyAt20, Contents& model,
                           const Contents& at20)>
            replace;
    } cases[] = {
        {"a copy taken at 20 values put back, the same keys written again", "v/", 20,
         [](const std::wstring& folder, const std::wstring& copyAt20, Contents& model, const Contents& at20) {
             CopyOver(copyAt20, JournalOf(folder));
             model = at20;
         }},
        // Keys as long as the ones they follow: the journal grows back to the very length the index covers.
        {"a copy taken at 20 values put back, other keys written", "w/", 20,
         [](const std::wstring& folder, const std::wstring& copyAt20, Contents& model, const Contents& at20) {
             CopyOver(copyAt20, JournalOf(folder));
             model = at20;
         }},
        {"a longer copy that went on elsewhere from 20 values", "v/", 30,
         [](const std::wstring& folder, const std::wstring& copyAt20, Contents& model, const Contents& at20) {
             qtest::ScratchDir elsewhere(L"kb");
             CopyOver(copyAt20, elsewhere.Path() + L"store-1.kbj");
             model = at20;
             {
                 auto other = OpenStore(elsewhere.Path());
                 ASSERT_TRUE(other);
                 PutValues(*other, model, "x/", 3, 20, 95);
             }
             CopyOver(JournalOf(elsewhere.Path()), JournalOf(folder));
         }},
        {"a longer journal of another knowledge base", "v/", 40,
         [](const std::wstring& folder, const std::wstring&, Contents& model, const Contents&) {
             qtest::ScratchDir elsewhere(L"kb");
             model.clear();
             {
                 auto other = OpenStore(elsewhere.Path());
                 ASSERT_TRUE(other);
                 PutValues(*other, model, "v/", 4, 0, 100);
             }
             CopyOver(JournalOf(elsewhere.Path()), JournalOf(folder));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qtest::ScratchDir dir(L"kb"), saved(L"kb");
        const std::wstring copyAt20 = saved.Path() + L"at20.kbj";
        Contents model, at20;
        {
            auto store = OpenStore(dir.Path());
            ASSERT_TRUE(store);
            PutValues(*store, model, "v/", 1, 0, 20);
        }
        at20 = model;
        CopyOver(JournalOf(dir.Path()), copyAt20);
        {
            auto store = OpenStore(dir.Path());
            ASSERT_TRUE(store);
            PutValues(*store, model, "v/", 1, 20, 80);
        }
        const std::wstring journal = JournalOf(dir.Path());
        ASSERT_TRUE(Exists(journal.substr(0, journal.size() - 4) + L".kbx")) << "closing saves the index";
        c.replace(dir.Path(), copyAt20, model, at20);
        if (HasFatalFailure()) return;
        ExpectContents(dir.Path(), model);

        qtest::ChildProcess child;
        const int from = c.from, to = c.from + 60;
        ASSERT_TRUE(child.Start(qtest::ChildCommand(
            "kb_commit_then_die", qtest::QuotedFolder(dir.Path()) + L" " + wstr::FromAnsi(c.prefix) + L" 2 " +
                                      std::to_wstring(from) + L" " + std::to_wstring(to))));
        ASSERT_EQ(child.Wait(120000), 0u);
        for (int i = from; i < to; ++i) model[c.prefix + std::to_string(i)] = BigValue(2, i);
        ExpectContents(dir.Path(), model);
        ExpectContents(dir.Path(), model);  // and again, after an open that may have saved an index
        if (HasFailure()) return;
    }
}
