// Reads, writes and argument edges of one store in one process.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "tests/product/MorvekCore/store/store_fixture.h"

using namespace kbtest;

TEST(KbStore, OpeningAMissingFolderCreatesItWithAnEmptyBase) {
    qtest::ScratchDir dir(L"kb");
    const std::wstring folder = dir / L"a\\b\\c";  // no trailing backslash, three missing levels
    auto store = OpenStore(folder);
    ASSERT_TRUE(store);
    EXPECT_TRUE(qtest::FileExists(JournalOf(folder + L"\\")));
    EXPECT_EQ(store->Folder(), folder + L"\\");
    int n = 0;
    // The comma expression counts the entry and returns true, which asks the scan to go on; an
    // empty prefix matches all keys.
    store->Scan("", [&](const std::string&, const std::string&) { return ++n, true; });
    EXPECT_EQ(n, 0);
}

// The first batch leaves doc/1 as "uno" and doc/3 as "three", since its erase of doc/2 comes after
// the put. The second then removes doc/3. The inner scope ends before the reopening, so the values
// checked come from the folder and not from memory.
TEST(KbStore, CommitsAreKeptAcrossReopenAndLaterOperationsWin) {
    qtest::ScratchDir dir(L"kb");
    {
        auto store = OpenStore(dir.Path());
        ASSERT_TRUE(store);
        kb::Store::Batch b;
        b.Put("doc/1", "one");
        b.Put("doc/2", "two");
        b.Put("doc/3", "three");
        b.Erase("doc/2");
        b.Put("doc/1", "uno");  // the last of a key's operations is what stays
        std::wstring error;
        ASSERT_TRUE(store->Commit(b, error));
        kb::Store::Batch c;
        c.Erase("doc/3");
        // Erasing a key that was never stored is accepted and does not fail the batch.
        c.Erase("never/there");
        c.Put("meta/x", "");
        ASSERT_TRUE(store->Commit(c, error));
        EXPECT_TRUE(store->Commit(kb::Store::Batch(), error));  // nothing to do is no failure
    }
    auto store = OpenStore(dir.Path());
    ASSERT_TRUE(store);
    EXPECT_EQ(GetOr(*store, "doc/1"), "uno");
    EXPECT_EQ(GetOr(*store, "doc/2"), "<none>");
    EXPECT_EQ(GetOr(*store, "doc/3"), "<none>");
    EXPECT_EQ(GetOr(*store, "meta/x"), "");  // empty value is not a missing key
}

TEST(KbStore, ScanVisitsThePrefixInByteOrderAndStopsOnRequest) {
    qtest::ScratchDir dir(L"kb");
    auto store = OpenStore(dir.Path());
    ASSERT_TRUE(store);
    kb::Store::Batch b;
    // "doc" and "do" are shorter than the prefix and "dog/a" differs at its last byte, so the
    // three must stay out. The byte 0xFF catches a signed comparison, which would sort "doc/\xff"
    // before "doc/a".
    for (const char* k : {"doc/b", "doc/a", "doc/\xff", "doc", "do", "dog/a", "doc/a/x"}) b.Put(k, k);
    std::wstring error;
    ASSERT_TRUE(store->Commit(b, error));

    std::vector<std::string> keys;
    store->Scan("doc/", [&](const std::string& k, const std::string& v) {
        EXPECT_EQ(k, v);
        keys.push_back(k);
        return true;
    });
    EXPECT_EQ(keys, (std::vector<std::string>{"doc/a", "doc/a/x", "doc/b", "doc/\xff"}));

    keys.clear();
    store->Scan("doc/", [&](const std::string& k, const std::string&) {
        keys.push_back(k);
        // Returns true for the first key and false for the second: the entry on which the visitor
        // stops has already been visited, hence two keys.
        return keys.size() < 2;
    });
    EXPECT_EQ(keys.size(), 2u);
}

TEST(KbStore, ScanToleratesWritesFromTheVisitor) {
    qtest::ScratchDir dir(L"kb");
    auto store = OpenStore(dir.Path());
    ASSERT_TRUE(store);
    kb::Store::Batch b;
    for (int i = 0; i < 10; ++i) b.Put("k/" + std::to_string(i), "v");
    std::wstring error;
    ASSERT_TRUE(store->Commit(b, error));
    int visited = 0;
    store->Scan("k/", [&](const std::string& k, const std::string&) {
        ++visited;
        // Without this the new keys would be replaced in turn by "k/0/new/new" and so on, and the
        // scan would not come to an end.
        if (k.ends_with("/new")) return true;
        kb::Store::Batch e;
        e.Erase(k);             // the visited entry goes away under the scan
        // "k/3/new" sorts after "k/3" and before "k/4", so the running scan still meets it: 10 old
        // keys and 10 new ones make 20 visits.
        e.Put(k + "/new", "");  // and a key right after it appears
        std::wstring err;
        EXPECT_TRUE(store->Commit(e, err));
        return true;
    });
    EXPECT_EQ(visited, 20);  // each old key and each new one once, nothing twice
    EXPECT_EQ(GetOr(*store, "k/3"), "<none>");
}

TEST(KbStore, BinaryKeysAndLargeValuesRoundTrip) {
    qtest::ScratchDir dir(L"kb");
    std::string allBytes;
    for (int i = 0; i < 256; ++i) allBytes.push_back(static_cast<char>(i));
    const std::string zeros(1000, '\0');
    std::string big(12u << 20, '\0');  // larger than one read buffer and one write chunk
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 131) >> 3);
    const std::string longKey(1u << 20, 'k');
    {
        auto store = OpenStore(dir.Path());
        ASSERT_TRUE(store);
        // The empty string is an ordinary key, distinct from the empty prefix that Scan takes.
        ASSERT_TRUE(Put(*store, "", "empty key"));
        ASSERT_TRUE(Put(*store, zeros, allBytes));
        ASSERT_TRUE(Put(*store, allBytes, zeros));
        ASSERT_TRUE(Put(*store, "big", big));
        ASSERT_TRUE(Put(*store, longKey, "long key"));
    }
    auto store = OpenStore(dir.Path());
    ASSERT_TRUE(store);
    EXPECT_EQ(GetOr(*store, ""), "empty key");
    EXPECT_EQ(GetOr(*store, zeros), allBytes);
    EXPECT_EQ(GetOr(*store, allBytes), zeros);
    // Compared inside EXPECT_TRUE so that a mismatch does not print two values of 12 MB.
    EXPECT_TRUE(GetOr(*store, "big") == big);
    EXPECT_EQ(GetOr(*store, longKey), "long key");
    // One zero byte shorter than the stored key of 1000: keys are told apart by their full length
    // and not cut at the first zero.
    EXPECT_EQ(GetOr(*store, std::string(999, '\0')), "<none>");
}

// Large values are read from the journal when asked for: they must follow their records when the
// journal is rewritten, in the store that rewrites it and in another that reads it.
TEST(KbStore, ValuesOfEverySizeFollowARewrite) {
    qtest::ScratchDir dir(L"kb");
    auto store = OpenStore(dir.Path());
    auto other = OpenStore(dir.Path());
    ASSERT_TRUE(store && other);
    std::vector<std::string> values;
    // The round digit put in front adds a byte, so the stored sizes are 1, 2, 512, 513, 514, 4001
    // and 300001.
    for (size_t size : {0, 1, 511, 512, 513, 4000, 300000}) {
        std::string v(size, '\0');
        // The starting letter depends on the size: 511 begins with 'r', 512 with 's' and 513 with
        // 't'. A value read from a neighbour's place therefore shows as wrong.
        for (size_t i = 0; i < size; ++i) v[i] = static_cast<char>('a' + (i * 7 + size) % 26);
        values.push_back(v);
    }
    for (int round = 0; round < 2; ++round)  // the second round overwrites every value
        for (size_t i = 0; i < values.size(); ++i)
            ASSERT_TRUE(Put(*store, "v" + std::to_string(i), std::to_string(round) + values[i]));
    auto checkAll = [&](kb::Store& s) {
        for (size_t i = 0; i < values.size(); ++i) EXPECT_TRUE(GetOr(s, "v" + std::to_string(i)) == "1" + values[i]) << i;
        size_t seen = 0;
        s.Scan("v", [&](const std::string& k, const std::string& v) {
            EXPECT_TRUE(v == "1" + values[std::stoul(k.substr(1))]) << k;
            return ++seen, true;
        });
        EXPECT_EQ(seen, values.size());
    };
    // Makes the second store read the old journal before the rewrite, so that afterwards it has to
    // notice the change and find the values anew.
    checkAll(*other);
    std::wstring error;
    ASSERT_TRUE(store->Compact(error)) << Narrow(error);
    checkAll(*store);
    checkAll(*other);
    ASSERT_TRUE(Put(*other, "v0", "1" + values[0]));  // the other store writes into the new journal
    checkAll(*store);
}

TEST(KbStore, UpdateReadsModifiesAndCanCancel) {
    qtest::ScratchDir dir(L"kb");
    auto store = OpenStore(dir.Path());
    ASSERT_TRUE(store);
    ASSERT_TRUE(Put(*store, "n", "1"));
    std::wstring error;
    ASSERT_TRUE(store->Update([](kb::View& view, kb::Store::Batch& batch) {
        std::string v;
        // Reading and writing happen in one callback, so the increment from "1" to "2" rests on
        // the value it read; returning false gives the update up.
        if (!view.Get("n", v)) return false;
        batch.Put("n", std::to_string(std::stoi(v) + 1));
        return true;
    }, error));
    EXPECT_EQ(GetOr(*store, "n"), "2");

    const uint64_t before = store->CommitCounter();
    // Filled beforehand to show that a cancelled update clears it. False with an empty text means
    // cancelled, while false with a text means failed.
    error = L"stale";
    EXPECT_FALSE(store->Update([](kb::View&, kb::Store::Batch& batch) {
        batch.Put("n", "cancelled");
        return false;
    }, error));
    EXPECT_TRUE(error.empty());
    EXPECT_EQ(GetOr(*store, "n"), "2");
    // A cancelled update leaves the counter where it was, so a changed counter points to a real
    // commit.
    EXPECT_EQ(store->CommitCounter(), before);
    ASSERT_TRUE(Put(*store, "n", "3"));
    EXPECT_NE(store->CommitCounter(), before);
}

TEST(KbStore, EverythingFailsCleanlyAfterClose) {
    qtest::ScratchDir dir(L"kb");
    auto store = OpenStore(dir.Path());
    ASSERT_TRUE(store);
    ASSERT_TRUE(Put(*store, "k", "v"));
    store->Close();
    // A second Close must be harmless.
    store->Close();
    std::string v;
    EXPECT_FALSE(store->Get("k", v));
    int n = 0;
    store->Scan("", [&](const std::string&, const std::string&) { return ++n, true; });
    EXPECT_EQ(n, 0);
    std::wstring error;
    kb::Store::Batch b;
    b.Put("k", "w");
    EXPECT_FALSE(store->Commit(b, error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(store->Update([](kb::View&, kb::Store::Batch&) { return true; }, error));
    EXPECT_FALSE(store->Compact(error));
    // A closed store reports 0 here instead of its last counter.
    EXPECT_EQ(store->CommitCounter(), 0u);
    EXPECT_FALSE(store->IsOpen());
}

TEST(KbStore, ClosingInsideAnUpdateReleasesTheLock) {
    qtest::ScratchDir dir(L"kb");
    auto a = OpenStore(dir.Path());
    auto b = OpenStore(dir.Path());
    ASSERT_TRUE(a && b);
    std::wstring error;
    EXPECT_FALSE(a->Update([&](kb::View&, kb::Store::Batch& batch) {
        batch.Put("k", "v");
        // The callback closes its own store and still asks for the commit by returning true;
        // Update must answer false with a text.
        a->Close();
        return true;
    }, error));
    EXPECT_FALSE(error.empty());
    // Another thread must get the lock now, not after this one ends.
    bool committed = false;
    // Run on another thread because a lock that belongs to its thread could let this one in again
    // and hide that it is still held. The join comes before committed is read, so the two threads
    // do not race on it.
    std::thread t([&] { committed = Put(*b, "k", "from b"); });
    t.join();
    EXPECT_TRUE(committed);
}

TEST(KbStore, BadFolderArgumentsAreRefusedWithAText) {
    qtest::ScratchDir dir(L"kb");
    ASSERT_TRUE(qtest::WriteBytes(dir / L"plainfile", "x"));
    // The explicit length 3 keeps the embedded zero, which would otherwise end the text at "a".
    // The last two cases name an existing file and a folder beneath that file.
    const std::wstring cases[] = {L"", std::wstring(L"a\0b", 3), dir / L"plainfile", dir / L"plainfile\\sub"};
    for (const auto& folder : cases) {
        std::wstring error;
        EXPECT_FALSE(kb::Store::Open(folder, L"", error)) << Narrow(folder);
        EXPECT_FALSE(error.empty()) << Narrow(folder);
    }
}

// The path grows to at least 300 characters, beyond the 260 of MAX_PATH, and is opened twice to
// cover both creating the folder and finding it again.
TEST(KbStore, FolderPathsLongerThanMaxPathWork) {
    qtest::ScratchDir dir(L"kb");
    std::wstring folder = dir.Path();
    while (folder.size() < 300) folder += L"level-of-a-long-path\\";
    {
        auto store = OpenStore(folder);
        ASSERT_TRUE(store);
        ASSERT_TRUE(Put(*store, "k", "v"));
    }
    auto store = OpenStore(folder);
    ASSERT_TRUE(store);
    EXPECT_EQ(GetOr(*store, "k"), "v");
}
