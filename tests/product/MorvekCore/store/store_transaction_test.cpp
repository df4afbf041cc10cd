// Transactions: writes held back until the outermost End, seen by the writer's own reads, abandoned
// whole, and nothing of them left by a writer killed inside.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "tests/product/MorvekCore/store/store_fixture.h"
#include "tests/support/test_child.h"
#include "tests/support/test_process.h"
#include "winlayer/strings.h"

using namespace kbtest;

namespace {

// Flattens each pair to "key=value" in the order Scan delivers it, so a single vector comparison
// checks keys, values, order and the absence of extra keys. The callback returns true to keep the
// scan going.
std::vector<std::string> Keys(kb::Store& store, const std::string& prefix) {
    std::vector<std::string> keys;
    store.Scan(prefix, [&](const std::string& k, const std::string& v) {
        keys.push_back(k + "=" + v);
        return true;
    });
    return keys;
}

// Goes through a batch of one erase and Commit, so inside a transaction it is held back like a
// Put. The error text is dropped; callers learn only whether it worked.
bool Erase(kb::Store& store, const std::string& key) {
    kb::Store::Batch b;
    b.Erase(key);
    std::wstring error;
    return store.Commit(b, error);
}

}  // namespace

TEST(KbStoreTransactions, WritesWaitForTheOutermostEndAndTheWriterSeesThem) {
    qtest::ScratchDir dir(L"kb");
    auto writer = OpenStore(dir.Path());
    auto other = OpenStore(dir.Path());
    ASSERT_TRUE(writer && other);
    ASSERT_TRUE(Put(*writer, "k/a", "old a"));
    ASSERT_TRUE(Put(*writer, "k/c", "old c"));
    // Read after both setup commits, so any later change of the counter comes from the transaction
    // alone.
    const uint64_t counter = other->CommitCounter();

    std::wstring error;
    ASSERT_TRUE(writer->Begin(error));
    ASSERT_TRUE(Put(*writer, "k/b", "new b"));
    ASSERT_TRUE(Erase(*writer, "k/a"));
    ASSERT_TRUE(writer->Begin(error));  // nested
    // Update's view has to include the pending writes: k/b was put and k/a erased in this same
    // transaction. That gives k/d "saw new b" and k/c "a gone"; a view of committed data alone
    // would give "saw nothing" and "a still there".
    ASSERT_TRUE(writer->Update([](kb::View& view, kb::Store::Batch& batch) {
        std::string v;
        batch.Put("k/d", view.Get("k/b", v) ? "saw " + v : "saw nothing");
        batch.Put("k/c", view.Get("k/a", v) ? "a still there" : "a gone");
        return true;
    }, error));
    ASSERT_TRUE(writer->End(error));  // inner: nothing written yet
    // One level is still open. The writer's scan lays pending writes over committed ones: k/a
    // drops out, k/c is replaced, k/b and k/d appear, while the other store still sees the two old
    // values.
    EXPECT_EQ(Keys(*writer, "k/"), (std::vector<std::string>{"k/b=new b", "k/c=a gone", "k/d=saw new b"}));
    EXPECT_EQ(GetOr(*writer, "k/a"), "<none>");
    EXPECT_EQ(Keys(*other, "k/"), (std::vector<std::string>{"k/a=old a", "k/c=old c"}));
    EXPECT_EQ(other->CommitCounter(), counter);

    ASSERT_TRUE(writer->End(error)) << Narrow(error);
    EXPECT_NE(other->CommitCounter(), counter);
    EXPECT_EQ(Keys(*other, "k/"), (std::vector<std::string>{"k/b=new b", "k/c=a gone", "k/d=saw new b"}));
    // Both stores are closed first, so the last check reads what the folder holds and not what an
    // open store remembers.
    writer.reset();
    other.reset();
    auto again = OpenStore(dir.Path());
    ASSERT_TRUE(again);
    EXPECT_EQ(Keys(*again, "k/"), (std::vector<std::string>{"k/b=new b", "k/c=a gone", "k/d=saw new b"}));
}

TEST(KbStoreTransactions, ACancelOrAFailureAbandonsTheWholeTransaction) {
    struct Case {
        const char* name;
        void (*abandon)(kb::Store&);
        bool innerEndFails;  // whether the level that abandoned it is still to be ended
    };
    // Cancel itself closes the inner level, so one End remains. Fail only marks the transaction,
    // so both levels still have to be ended, and each End returns false.
    const Case cases[] = {
        {"cancel at the inner level", [](kb::Store& s) { EXPECT_TRUE(s.Cancel()); }, false},
        {"a failed write", [](kb::Store& s) { s.Fail(L"a write failed"); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qtest::ScratchDir dir(L"kb");
        auto store = OpenStore(dir.Path());
        ASSERT_TRUE(store);
        ASSERT_TRUE(Put(*store, "k", "old"));
        bool afterRan = false;
        std::wstring error;
        ASSERT_TRUE(store->Begin(error));
        ASSERT_TRUE(Put(*store, "k", "new"));
        // Registered inside the transaction, so it has to be dropped along with the writes;
        // afterRan must still be false at the end.
        store->AfterCommit([&] { afterRan = true; });
        ASSERT_TRUE(store->Begin(error));
        c.abandon(*store);
        EXPECT_FALSE(Put(*store, "k2", "refused"));  // writes of an abandoned transaction fail at once
        if (c.innerEndFails) {
            EXPECT_FALSE(store->End(error));
        }
        bool abandoned = false;
        // Cleared so that the text checked below can only come from the outer End, not from the
        // inner one that failed before it.
        error.clear();
        EXPECT_FALSE(store->End(error, &abandoned));
        EXPECT_TRUE(abandoned);
        EXPECT_FALSE(error.empty());
        EXPECT_FALSE(store->InTransaction());
        EXPECT_FALSE(afterRan);
        EXPECT_EQ(GetOr(*store, "k"), "old");
        EXPECT_FALSE(store->End(error));  // no transaction left to end
        EXPECT_FALSE(store->Cancel());
        // The lock is free again: another store writes at once, and this one writes on its own.
        auto other = OpenStore(dir.Path());
        ASSERT_TRUE(other && Put(*other, "k", "other"));
        ASSERT_TRUE(Put(*store, "k2", "after"));
        EXPECT_EQ(GetOr(*other, "k2"), "after");
    }
}

TEST(KbStoreTransactions, AnotherWriterWaitsForTheTransaction) {
    qtest::ScratchDir dir(L"kb");
    auto a = OpenStore(dir.Path());
    auto b = OpenStore(dir.Path());
    ASSERT_TRUE(a && b);
    ASSERT_TRUE(Put(*a, "n", "0"));
    std::wstring error;
    ASSERT_TRUE(a->Begin(error));
    ASSERT_TRUE(Put(*a, "n", "1"));
    // b's read-modify-write cannot slip in between a's read and a's commit.
    std::string seenByB;
    // Update blocks until a's transaction ends, so it needs a thread of its own; called here it
    // would wait for an End that this same thread has yet to reach.
    std::thread t([&] {
        std::wstring err;
        EXPECT_TRUE(b->Update([&](kb::View& view, kb::Store::Batch& batch) {
            view.Get("n", seenByB);
            batch.Put("n", seenByB + "+b");
            return true;
        }, err)) << Narrow(err);
    });
    // Gives b time to arrive at the lock. If b were not held back it would have read "0" by now
    // and seenByB would not be empty. A thread that starts late cannot make this check fail.
    Sleep(300);
    EXPECT_TRUE(seenByB.empty());
    ASSERT_TRUE(a->End(error));
    t.join();
    // a commits "1", then b's callback runs, reads "1" and writes "1+b". A read taken before a's
    // End would have given "0+b" and lost a's write.
    EXPECT_EQ(seenByB, "1");
    EXPECT_EQ(GetOr(*a, "n"), "1+b");
}

TEST(KbStoreTransactions, CommitNumbersGrowAcrossRewrites) {
    qtest::ScratchDir dir(L"kb");
    auto store = OpenStore(dir.Path());
    ASSERT_TRUE(store);
    // Each call makes a real commit of x, so it uses up the number it returns. If the callback
    // does not run, n stays 0 and the comparison with an earlier number fails.
    auto number = [&] {
        uint64_t n = 0;
        std::wstring error;
        store->Update([&](kb::View& view, kb::Store::Batch& batch) {
            n = view.CommitNumber();
            batch.Put("x", std::to_string(n));
            return true;
        }, error);
        return n;
    };
    const uint64_t first = number(), second = number();
    EXPECT_GT(second, first);
    std::wstring error;
    ASSERT_TRUE(store->Compact(error));
    const uint64_t third = number();
    EXPECT_GT(third, second);
    // Reopening throws away any count held in memory, so the next number has to be derived from
    // the compacted journal on disk.
    store.reset();
    store = OpenStore(dir.Path());
    ASSERT_TRUE(store);
    EXPECT_GT(number(), third);
}

// args: folder, milestone. Opens a transaction, writes, reports and waits to be killed.
QOV_TEST_CHILD(kb_killed_in_transaction) {
    // The exit codes tell where the child stopped: 2 for missing arguments, 3 for a failed open or
    // Begin, 4 for a failed write or report.
    if (argc < 2) return 2;
    qtest::Milestone reached(wstr::FromAnsi(argv[1]));
    std::wstring error;
    auto store = kb::Store::Open(wstr::FromAnsi(argv[0]), L"", error);
    if (!store || !store->Begin(error)) return 3;
    // Leaves 50 values of 5000 bytes, 250000 in all, pending under t/. Had some reached the
    // journal before End, the parent would find those keys.
    for (int i = 0; i < 50; ++i)
        if (!Put(*store, "t/" + std::to_string(i), std::string(5000, 'n'))) return 4;
    // Reports only after the last write, so the parent kills the child with the whole transaction
    // still open.
    if (!Put(*store, "k", "new") || !reached.Reach()) return 4;
    Sleep(INFINITE);
    return 5;
}

TEST(KbStoreTransactions, AWriterKilledInsideLeavesNothingOfIt) {
    qtest::ScratchDir dir(L"kb");
    auto store = OpenStore(dir.Path());
    ASSERT_TRUE(store && Put(*store, "k", "old"));
    qtest::Milestone reached;
    qtest::ChildProcess child;
    ASSERT_TRUE(child.Start(qtest::ChildCommand("kb_killed_in_transaction",
                                                qtest::QuotedFolder(dir.Path()) + L" " + reached.Name())));
    ASSERT_TRUE(reached.WaitReached(child, 30000));
    child.Kill();
    // This store was open while the child lived and died, so it must answer correctly without a
    // reopen; the checks after the reset repeat it from disk.
    EXPECT_EQ(GetOr(*store, "k"), "old");
    EXPECT_TRUE(Keys(*store, "t/").empty());
    ASSERT_TRUE(Put(*store, "k", "after"));  // the lock it held is free
    store.reset();
    store = OpenStore(dir.Path());
    ASSERT_TRUE(store);
    EXPECT_EQ(GetOr(*store, "k"), "after");
    EXPECT_TRUE(Keys(*store, "t/").empty());
}
