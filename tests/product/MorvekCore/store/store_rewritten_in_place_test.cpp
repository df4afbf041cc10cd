// A journal that another client rewrites in place under an open store (cut back, then written past
// its old length): values read from the journal by their place must not come from another record.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>

#include "tests/product/MorvekCore/store/store_fixture.h"
#include "winlayer/strings.h"

using namespace kbtest;

namespace {

// Every value ever committed under a key, by any client.
using History = std::map<std::string, std::set<std::string>>;

// Larger than what the store holds in memory, its bytes telling who wrote it; every value of one
// size, so that the records of both clients fall at the same places.
std::string Value(const char* who, int i, size_t size) {
    std::string v = wstr::FormatA("%s wrote %d;", who, i);
    v.resize(size, static_cast<char>('a' + i % 26));
    return v;
}

void PutAll(kb::Store& store, History& history, const std::string& prefix, const char* who, int from, int to,
            size_t size) {
    for (int i = from; i < to; ++i) {
        const std::string key = prefix + std::to_string(i);
        ASSERT_TRUE(Put(store, key, Value(who, i, size))) << key;
        history[key].insert(Value(who, i, size));
    }
}

uint64_t JournalSize(const std::wstring& folder) {
    WIN32_FILE_ATTRIBUTE_DATA d{};
    if (!GetFileAttributesExW(JournalOf(folder).c_str(), GetFileExInfoStandard, &d)) return 0;
    return (uint64_t(d.nFileSizeHigh) << 32) | d.nFileSizeLow;
}

// Cut in place, as a client that takes the journal back to an earlier length does.
bool CutJournal(const std::wstring& folder, uint64_t size) {
    HANDLE h = CreateFileW(JournalOf(folder).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(size);
    const bool ok = SetFilePointerEx(h, at, nullptr, FILE_BEGIN) && SetEndOfFile(h);
    CloseHandle(h);
    return ok;
}

std::map<std::string, std::string> ContentsOf(kb::Store& store) {
    std::map<std::string, std::string> seen;
    store.Scan("", [&](const std::string& k, const std::string& v) {
        seen[k] = v;
        return true;
    });
    return seen;
}

}  // namespace

TEST(KbStoreRewrittenInPlace, EveryReadAnswersACommittedValueOrFails) {
    constexpr size_t kSize = 600;
    const struct {
        const char* name;
        bool announced;  // the rewrite's commits moved the counter every store looks at before a read
        // Rewrites the folder's journal, which holds k0..k9 (A's, one record each); cutAt: its size
        // after five of them.
        std::function<void(const std::wstring& folder, uint64_t cutAt, History& history)> rewrite;
    } cases[] = {
        // The other client's records fall where A's were, numbered on from the cut: A's next look
        // finds a whole record just where its own last one ended.
        {"cut back, then other keys written by another store", true, [](const std::wstring& folder, uint64_t cutAt,
                                                                  History& history) {
             ASSERT_TRUE(CutJournal(folder, cutAt));
             auto other = OpenStore(folder);
             ASSERT_TRUE(other);
             PutAll(*other, history, "j", "B", 5, 15, kSize);
         }},
        {"cut back, then the same keys written again by another store", true, [](const std::wstring& folder,
                                                                           uint64_t cutAt, History& history) {
             ASSERT_TRUE(CutJournal(folder, cutAt));
             auto other = OpenStore(folder);
             ASSERT_TRUE(other);
             PutAll(*other, history, "k", "B", 5, 15, kSize);
         }},
        {"cut back, then longer values written by another store", true, [](const std::wstring& folder, uint64_t cutAt,
                                                                     History& history) {
             ASSERT_TRUE(CutJournal(folder, cutAt));
             auto other = OpenStore(folder);
             ASSERT_TRUE(other);
             PutAll(*other, history, "j", "B", 5, 12, kSize + 333);
         }},
        // A tool that copies another copy of the journal over it: nothing tells the open store.
        {"a longer copy that went on elsewhere copied over it", false, [](const std::wstring& folder, uint64_t cutAt,
                                                                   History& history) {
             qtest::ScratchDir elsewhere(L"kb");
             ASSERT_TRUE(RunUnix(L"cp", {UnixPath(JournalOf(folder)), UnixPath(elsewhere.Path()) + "/store-1.kbj"},
                                 [&] { return JournalSize(elsewhere.Path()) == JournalSize(folder); }));
             ASSERT_TRUE(CutJournal(elsewhere.Path(), cutAt));
             {
                 auto other = OpenStore(elsewhere.Path());
                 ASSERT_TRUE(other);
                 PutAll(*other, history, "j", "C", 5, 15, kSize);
             }
             const std::string to = UnixPath(JournalOf(folder));
             const uint64_t size = JournalSize(elsewhere.Path());
             ASSERT_TRUE(RunUnix(L"cp", {UnixPath(JournalOf(elsewhere.Path())), to},
                                 [&] { return JournalSize(folder) == size; }));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qtest::ScratchDir dir(L"kb");
        History history;
        auto store = OpenStore(dir.Path());
        ASSERT_TRUE(store);
        PutAll(*store, history, "k", "A", 0, 5, kSize);
        const uint64_t cutAt = JournalSize(dir.Path());
        PutAll(*store, history, "k", "A", 5, 10, kSize);
        ASSERT_TRUE(Put(*store, "small", "A's"));
        history["small"].insert("A's");
        EXPECT_EQ(GetOr(*store, "k7"), Value("A", 7, kSize));

        c.rewrite(dir.Path(), cutAt, history);
        if (HasFatalFailure()) return;

        std::map<std::string, std::string> now;
        {
            auto fresh = OpenStore(dir.Path());
            ASSERT_TRUE(fresh);
            now = ContentsOf(*fresh);
        }
        for (const auto& [key, values] : history) {
            std::string value;
            std::wstring error;
            const kb::Found found = store->Fetch(key, value, error);
            if (found == kb::Found::kYes) {
                EXPECT_TRUE(values.count(value)) << key << " reads \"" << value.substr(0, 16) << "\" ("
                                                 << value.size() << " bytes), which nobody committed under it";
                // A value read from the journal is what its records hold now, not an older one.
                if (key != "small" && now.count(key)) EXPECT_TRUE(value == now[key]) << key;
            } else if (found == kb::Found::kUnreadable) {
                EXPECT_FALSE(error.empty()) << key;
            }
            if (c.announced && now.count(key)) EXPECT_TRUE(found == kb::Found::kYes && value == now[key]) << key;
            if (c.announced && !now.count(key)) EXPECT_EQ(found, kb::Found::kNo) << key;
        }
        for (const auto& [key, value] : ContentsOf(*store))
            EXPECT_TRUE(history[key].count(value)) << "the scan gives " << key << " \"" << value.substr(0, 16)
                                                   << "\", which nobody committed under it";

        // The store writes on into the journal as it now is, and what it holds stays readable.
        ASSERT_TRUE(Put(*store, "after", Value("A", 99, kSize)));
        now["after"] = Value("A", 99, kSize);
        auto fresh = OpenStore(dir.Path());
        ASSERT_TRUE(fresh);
        auto later = ContentsOf(*fresh);
        now.erase("small"), later.erase("small");
        EXPECT_EQ(later, now);
        if (HasFailure()) return;
    }
}
