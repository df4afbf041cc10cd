// Several processes (and several Store objects) on one knowledge base, and processes killed mid-work.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>
#include <string>

#include "tests/product/MorvekCore/store/store_fixture.h"
#include "tests/support/test_child.h"
#include "tests/support/test_process.h"
#include "winlayer/strings.h"

using namespace kbtest;

namespace {

// What a child publishes to the parent.
struct Shared {
    volatile LONG64 acked;  // last commit number that returned success
};
using SharedBlock = qtest::SharedBlock<Shared>;
using Child = qtest::ChildProcess;

std::wstring Arg(char** argv, int i) { return wstr::FromAnsi(argv[i]); }

// The value commit n writes: its size and bytes both depend on n.
std::string ValueOf(uint64_t n) {
    std::string v(static_cast<size_t>(10 + (n * 7919) % 3000), '\0');
    for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<char>((n * 31 + i) & 0xFF);
    return v;
}
std::string KeyOf(uint64_t n) { return wstr::FormatA("n/%08llu", static_cast<unsigned long long>(n)); }

}  // namespace

// args: folder, block name, first commit number. Commits numbered writes until it is killed; every
// seventh erases an earlier key, and now and then the journal is rewritten.
QOV_TEST_CHILD(kb_numbered_writer) {
    if (argc < 3) return 2;
    SharedBlock block(Arg(argv, 1));
    std::wstring error;
    auto store = kb::Store::Open(Arg(argv, 0), L"", error);
    if (!store || !block.Ok()) return 3;
    for (uint64_t n = std::strtoull(argv[2], nullptr, 10);; ++n) {
        kb::Store::Batch b;
        b.Put(KeyOf(n), ValueOf(n));
        b.Put("last", std::to_string(n));
        if (n % 7 == 0) b.Erase(KeyOf(n - 5));
        if (!store->Commit(b, error)) return 4;
        InterlockedExchange64(&block->acked, static_cast<LONG64>(n));
        if (n % 40 == 0 && !store->Compact(error)) return 5;
    }
}

TEST(KbStoreProcesses, AKilledWriterLosesNoAcknowledgedCommit) {
    qtest::ScratchDir dir(L"kb");
    const std::wstring name = qtest::UniqueName("crash");
    SharedBlock block(name);
    ASSERT_TRUE(block.Ok());
    std::mt19937 rng(12345);
    uint64_t next = 1, totalAcked = 0;
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE(round);
        InterlockedExchange64(&block->acked, 0);
        Child child;
        // A loaded machine may refuse to start a process for a while: that is waited out and said,
        // never counted as a failure of the engine.
        const std::wstring command = qtest::ChildCommand(
            "kb_numbered_writer", qtest::QuotedFolder(dir.Path()) + L" " + name + L" " + std::to_wstring(next));
        DWORD startError = 0;
        bool started = false;
        for (DWORD waited = 0; !(started = child.Start(command)) && waited < 60000; waited += 500) {
            startError = GetLastError();
            Sleep(500);
        }
        ASSERT_TRUE(started) << "the writer could not be started within a minute (error " << startError << ")";
        if (startError) std::printf("round %d: the writer started after CreateProcess failed (error %lu)\n", round, startError);
        // Let it get going (slowly, on a loaded machine), then kill it at a random instant.
        for (int i = 0; i < 6000 && block->acked == 0 && child.Running(); ++i) Sleep(5);
        Sleep(std::uniform_int_distribution<int>(0, 150)(rng));
        ASSERT_EQ(child.Running(), true)
            << "the writer stopped by itself";
        child.Kill();
        const uint64_t acked = static_cast<uint64_t>(block->acked);
        totalAcked += acked ? acked - next + 1 : 0;

        auto store = OpenStore(dir.Path());
        ASSERT_TRUE(store);
        const uint64_t last = std::stoull(GetOr(*store, "last", "0"));
        if (acked) {
            EXPECT_GE(last, acked);
            EXPECT_LE(last, acked + 1);  // at most the commit in flight is extra
        }
        // Every key present has its exact value; every acknowledged key not erased is present.
        uint64_t present = 0;
        store->Scan("n/", [&](const std::string& k, const std::string& v) {
            const uint64_t n = std::stoull(k.substr(2));
            EXPECT_LE(n, last) << k;
            EXPECT_TRUE(v == ValueOf(n)) << k;
            ++present;
            return true;
        });
        uint64_t expected = 0;
        for (uint64_t n = 1; n <= last; ++n) {
            const bool erased = (n + 5) % 7 == 0 && n + 5 <= last;
            if (!erased) {
                ++expected;
                EXPECT_EQ(GetOr(*store, KeyOf(n)).size(), ValueOf(n).size()) << n;
            }
        }
        EXPECT_EQ(present, expected);
        next = last + 1;
        if (HasFailure()) break;
    }
    EXPECT_GT(totalAcked, 100u);  // the kills landed among real work
}

// args: folder, own name, other's name, count, start-event name. Increments "count" by read-modify-write
// and writes its own keys; then waits to see the other's last key.
QOV_TEST_CHILD(kb_counter_writer) {
    if (argc < 5) return 2;
    std::wstring error;
    auto store = kb::Store::Open(Arg(argv, 0), L"", error);
    if (!store) return 3;
    const std::string self = argv[1], other = argv[2];
    const int count = std::atoi(argv[3]);
    HANDLE go = OpenEventW(SYNCHRONIZE, FALSE, Arg(argv, 4).c_str());
    if (!go || WaitForSingleObject(go, 30000) != WAIT_OBJECT_0) return 4;
    for (int i = 0; i < count; ++i) {
        const bool ok = store->Update([&](kb::View& view, kb::Store::Batch& batch) {
            std::string v;
            const int n = view.Get("count", v) ? std::stoi(v) : 0;
            batch.Put("count", std::to_string(n + 1));
            batch.Put(self + "/" + std::to_string(i), std::to_string(n));
            return true;
        }, error);
        if (!ok) return 5;
    }
    const std::string otherLast = other + "/" + std::to_string(count - 1);
    for (int i = 0; i < 3000; ++i) {
        std::string v;
        if (store->Get(otherLast, v)) return 0;
        Sleep(10);
    }
    return 6;
}

namespace {

// Two processes, each through its own spelling of one folder, count up by read-modify-write: every
// count is read once, and the base opens afterwards by either spelling.
void TwoWritersThrough(const std::wstring& first, const std::wstring& second, int count) {
    auto watcher = OpenStore(first);
    ASSERT_TRUE(watcher);
    const std::wstring event = qtest::UniqueName("go");
    HANDLE go = CreateEventW(nullptr, TRUE, FALSE, event.c_str());
    ASSERT_TRUE(go);
    Child a, b;
    const std::wstring n = L" " + std::to_wstring(count) + L" " + event;
    ASSERT_TRUE(a.Start(qtest::ChildCommand("kb_counter_writer", qtest::QuotedFolder(first) + L" a b" + n)));
    ASSERT_TRUE(b.Start(qtest::ChildCommand("kb_counter_writer", qtest::QuotedFolder(second) + L" b a" + n)));
    Sleep(500);
    SetEvent(go);
    EXPECT_EQ(a.Wait(120000), 0u);
    EXPECT_EQ(b.Wait(120000), 0u);
    CloseHandle(go);

    // The store opened before the children sees all of it without reopening.
    EXPECT_EQ(GetOr(*watcher, "count"), std::to_string(2 * count));
    std::set<int> seenCounts;
    bool interleaved = false;
    for (const char* who : {"a", "b"}) {
        int prev = -1;
        for (int i = 0; i < count; ++i) {
            const std::string v = GetOr(*watcher, std::string(who) + "/" + std::to_string(i));
            ASSERT_NE(v, "<none>");
            const int n = std::stoi(v);
            EXPECT_TRUE(seenCounts.insert(n).second) << "count " << n << " read twice";
            if (prev >= 0 && n != prev + 1) interleaved = true;
            prev = n;
        }
    }
    EXPECT_EQ(seenCounts.size(), size_t(2 * count));
    if (!interleaved) std::printf("note: the two writers ran one after the other\n");
    watcher.reset();
    for (const auto& spelling : {first, second}) {
        auto again = OpenStore(spelling);
        ASSERT_TRUE(again);
        EXPECT_EQ(GetOr(*again, "count"), std::to_string(2 * count));
    }
}

}  // namespace

TEST(KbStoreProcesses, TwoWritersInterleaveWithoutLosingAnything) {
    qtest::ScratchDir dir(L"kb");
    TwoWritersThrough(dir.Path(), dir.Path(), 150);
}

TEST(KbStoreProcesses, EverySpellingOfTheFolderMeetsTheSameLock) {
    qtest::ScratchDir dir(L"kb");
    const std::wstring folder = dir / L"kb\\";
    ASSERT_TRUE(OpenStore(folder));
    auto link = FolderLink::Beside(folder, dir.Path(), L"link");
    auto drive = FolderLink::Drive(folder);
    ASSERT_TRUE(link->Ok() && drive->Ok()) << "no second spelling of the folder could be made";
    const std::wstring unixRoot = WindowsPathOf(UnixPath(folder));
    const struct {
        const char* name;
        std::wstring spelling;
    } cases[] = {
        {"a link to the folder", link->Path()},
        {"a drive letter of its own", drive->Path()},
        {"the drive of the Unix root", unixRoot + L"\\"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TwoWritersThrough(folder, c.spelling, 100);
        std::wstring error;
        ASSERT_TRUE(OpenStore(folder)->Update([](kb::View&, kb::Store::Batch& batch) {
            batch.Erase("count");
            return true;
        }, error));
    }
}

// args: folder, key, value: one commit, then exit.
QOV_TEST_CHILD(kb_put_once) {
    if (argc < 3) return 2;
    std::wstring error;
    auto store = kb::Store::Open(Arg(argv, 0), L"", error);
    return store && Put(*store, argv[1], argv[2]) ? 0 : 3;
}

TEST(KbStoreProcesses, ACallAfterAnotherProcessesCommitSeesIt) {
    qtest::ScratchDir dir(L"kb");
    auto store = OpenStore(dir.Path());
    ASSERT_TRUE(store);
    ASSERT_TRUE(Put(*store, "x", "mine"));
    const uint64_t counter = store->CommitCounter();
    // A different spelling of the same folder must meet the same lock and counter.
    ASSERT_EQ(qtest::RunProcess(qtest::ChildCommand("kb_put_once", qtest::QuotedFolder(wstr::Upper(dir.Path())) + L" x theirs")), 0);
    EXPECT_NE(store->CommitCounter(), counter);
    EXPECT_EQ(GetOr(*store, "x"), "theirs");
    bool visited = false;
    store->Scan("x", [&](const std::string&, const std::string& v) { return visited = v == "theirs", true; });
    EXPECT_TRUE(visited);
}

TEST(KbStoreProcesses, TwoStoreObjectsInOneProcessActLikeTwoProcesses) {
    qtest::ScratchDir dir(L"kb");
    auto a = OpenStore(dir.Path());
    auto b = OpenStore(dir.Path());
    ASSERT_TRUE(a && b);
    ASSERT_TRUE(Put(*a, "k", "from a"));
    EXPECT_EQ(GetOr(*b, "k"), "from a");
    const uint64_t counter = a->CommitCounter();
    EXPECT_EQ(b->CommitCounter(), counter);
    ASSERT_TRUE(Put(*b, "k", "from b"));
    EXPECT_NE(a->CommitCounter(), counter);
    EXPECT_EQ(GetOr(*a, "k"), "from b");
    // b's update sees a's commit made just before it, and adds to it.
    ASSERT_TRUE(Put(*a, "n", "1"));
    std::wstring error;
    ASSERT_TRUE(b->Update([](kb::View& view, kb::Store::Batch& batch) {
        std::string v;
        batch.Put("n", view.Get("n", v) ? v + "+1" : "missing");
        return true;
    }, error));
    EXPECT_EQ(GetOr(*a, "n"), "1+1");
    b->Close();
    EXPECT_EQ(GetOr(*a, "n"), "1+1");
    ASSERT_TRUE(Put(*a, "after", "close"));
}

// args: folder, milestone: takes the write lock and holds it until killed.
QOV_TEST_CHILD(kb_hold_lock) {
    if (argc < 2) return 2;
    qtest::Milestone reached(Arg(argv, 1));
    std::wstring error;
    auto store = kb::Store::Open(Arg(argv, 0), L"", error);
    if (!store) return 3;
    store->Update([&](kb::View&, kb::Store::Batch&) {
        reached.Reach();
        Sleep(INFINITE);
        return false;
    }, error);
    return 4;
}

TEST(KbStoreProcesses, ALockLeftByAKilledProcessIsRecovered) {
    qtest::ScratchDir dir(L"kb");
    auto before = OpenStore(dir.Path());  // open before the holder dies: recovers in a commit
    ASSERT_TRUE(before);
    ASSERT_TRUE(Put(*before, "k", "v"));
    qtest::Milestone reached;
    Child child;
    ASSERT_TRUE(child.Start(qtest::ChildCommand("kb_hold_lock", qtest::QuotedFolder(dir.Path()) + L" " + reached.Name())));
    ASSERT_TRUE(reached.WaitReached(child, 10000));
    child.Kill();

    const DWORD start = GetTickCount();
    ASSERT_TRUE(Put(*before, "k", "after the kill"));
    auto after = OpenStore(dir.Path());  // and a fresh open
    ASSERT_TRUE(after);
    EXPECT_EQ(GetOr(*after, "k"), "after the kill");
    ASSERT_TRUE(Put(*after, "k2", "v2"));
    EXPECT_EQ(GetOr(*before, "k2"), "v2");
    EXPECT_LT(GetTickCount() - start, 5000u);  // no waiting for a lock timeout
}
