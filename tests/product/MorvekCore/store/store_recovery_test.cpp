// What the journal does with damage, growth and rewriting, and with being deleted or moved.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "product/MorvekCore/store/KbFile.h"
#include "tests/product/MorvekCore/store/store_fixture.h"

using namespace kbtest;

namespace {

uint64_t SizeOfFile(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA d{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &d)) return 0;
    return (uint64_t(d.nFileSizeHigh) << 32) | d.nFileSizeLow;
}

// Three commits; returns the journal's size after the first and after the second.
void WriteThree(const std::wstring& folder, uint64_t& afterFirst, uint64_t& afterSecond) {
    auto store = OpenStore(folder);
    ASSERT_TRUE(store);
    ASSERT_TRUE(Put(*store, "one", std::string(300, '1')));
    afterFirst = SizeOfFile(JournalOf(folder));
    ASSERT_TRUE(Put(*store, "two", std::string(300, '2')));
    afterSecond = SizeOfFile(JournalOf(folder));
    ASSERT_TRUE(Put(*store, "three", std::string(300, '3')));
}

}  // namespace

TEST(KbStoreRecovery, TornTailsAreCutAndEarlierCommitsKept) {
    struct Case {
        const char* name;
        // Mutates the journal bytes; second: the size after the second commit.
        std::function<void(std::string& bytes, uint64_t first, uint64_t second)> tear;
        bool thirdSurvives;
    };
    const Case cases[] = {
        {"last record cut short", [](std::string& b, uint64_t, uint64_t s) { b.resize(s + 30); }, false},
        {"only part of a record head", [](std::string& b, uint64_t, uint64_t s) { b.resize(s + 5); }, false},
        {"last record's bytes zeroed", [](std::string& b, uint64_t, uint64_t s) {
             std::fill(b.begin() + s + 40, b.end(), '\0');
         }, false},
        {"garbage after the last record", [](std::string& b, uint64_t, uint64_t) { b += std::string(77, 'G'); },
         true},
        {"zeros after the last record", [](std::string& b, uint64_t, uint64_t) { b += std::string(4096, '\0'); },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qtest::ScratchDir dir(L"kb");
        uint64_t first = 0, second = 0;
        WriteThree(dir.Path(), first, second);
        std::string bytes = qtest::ReadBytes(JournalOf(dir.Path()));
        c.tear(bytes, first, second);
        ASSERT_TRUE(qtest::WriteBytes(JournalOf(dir.Path()), bytes));

        auto store = OpenStore(dir.Path());
        ASSERT_TRUE(store);
        EXPECT_EQ(GetOr(*store, "one"), std::string(300, '1'));
        EXPECT_EQ(GetOr(*store, "two"), std::string(300, '2'));
        EXPECT_EQ(GetOr(*store, "three"), c.thirdSurvives ? std::string(300, '3') : "<none>");
        // The repaired journal takes new commits that survive the next open.
        ASSERT_TRUE(Put(*store, "four", "4"));
        store.reset();
        store = OpenStore(dir.Path());
        ASSERT_TRUE(store);
        EXPECT_EQ(GetOr(*store, "four"), "4");
        EXPECT_EQ(GetOr(*store, "two"), std::string(300, '2'));
    }
}

TEST(KbStoreRecovery, ATornValueFullOfFakeRecordHeadsIsCutLikeAnyTornTail) {
    // A note whose text looks like record heads (the magic, then lengths that reach past everything),
    // cut off by a crash while it was written: what follows the last whole record holds no record of
    // this file, so it is a torn tail however many heads it seems to hold.
    std::string fake;
    while (fake.size() < (2u << 20)) fake += std::string("MKBJ") + std::string(28, '\xFF');
    qtest::ScratchDir dir(L"kb");
    uint64_t whole = 0;
    {
        auto store = OpenStore(dir.Path());
        ASSERT_TRUE(store && Put(*store, "one", "1"));
        whole = SizeOfFile(JournalOf(dir.Path()));
        ASSERT_TRUE(Put(*store, "note", fake));
    }
    std::string bytes = qtest::ReadBytes(JournalOf(dir.Path()));
    bytes.resize(whole + (1u << 20));
    ASSERT_TRUE(qtest::WriteBytes(JournalOf(dir.Path()), bytes));
    auto store = OpenStore(dir.Path());
    ASSERT_TRUE(store);
    EXPECT_EQ(GetOr(*store, "one"), "1");
    EXPECT_EQ(GetOr(*store, "note"), "<none>");
    EXPECT_EQ(SizeOfFile(JournalOf(dir.Path())), whole);
    ASSERT_TRUE(Put(*store, "two", "2"));
}

TEST(KbStoreRecovery, DamageBeforeValidDataRefusesTheOpenAndLeavesTheFile) {
    struct Case {
        const char* name;
        std::function<void(std::string& bytes, uint64_t first, uint64_t second)> damage;
    };
    const Case cases[] = {
        {"flipped byte in the first record", [](std::string& b, uint64_t f, uint64_t) { b[f - 10] ^= 0x20; }},
        {"first record's length changed", [](std::string& b, uint64_t, uint64_t) { b[128 + 16] ^= 0x01; }},
        {"middle record removed", [](std::string& b, uint64_t f, uint64_t s) { b.erase(f, s - f); }},
        {"header damaged", [](std::string& b, uint64_t, uint64_t) { b[20] ^= 0x01; }},
        {"empty file", [](std::string& b, uint64_t, uint64_t) { b.clear(); }},
        {"not a journal", [](std::string& b, uint64_t, uint64_t) { b = std::string(4096, 'x'); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qtest::ScratchDir dir(L"kb");
        uint64_t first = 0, second = 0;
        WriteThree(dir.Path(), first, second);
        std::string bytes = qtest::ReadBytes(JournalOf(dir.Path()));
        c.damage(bytes, first, second);
        ASSERT_TRUE(qtest::WriteBytes(JournalOf(dir.Path()), bytes));

        std::wstring error;
        EXPECT_FALSE(kb::Store::Open(dir.Path(), L"", error));
        EXPECT_NE(error.find(L".kbj"), std::wstring::npos) << Narrow(error);
        EXPECT_EQ(qtest::ReadBytes(JournalOf(dir.Path())), bytes);  // nothing dropped, nothing cut
    }
}

TEST(KbStoreRecovery, ACommitCostsItsOwnSizeNotTheBase) {
    qtest::ScratchDir dir(L"kb");
    auto store = OpenStore(dir.Path());
    ASSERT_TRUE(store);
    kb::Store::Batch b;
    for (int i = 0; i < 400; ++i) b.Put("doc/" + std::to_string(i), std::string(10000, 'd'));
    std::wstring error;
    ASSERT_TRUE(store->Commit(b, error));
    const uint64_t before = SizeOfFile(JournalOf(dir.Path()));
    ASSERT_TRUE(Put(*store, "meta/window", std::string(100, 'w')));
    const uint64_t after = SizeOfFile(JournalOf(dir.Path()));
    EXPECT_GT(after, before);
    EXPECT_LT(after - before, 200u);
}

TEST(KbStoreRecovery, RewritingDropsDeadRecordsAndOtherStoresFollow) {
    qtest::ScratchDir dir(L"kb");
    auto writer = OpenStore(dir.Path());
    auto other = OpenStore(dir.Path());
    ASSERT_TRUE(writer && other);
    ASSERT_TRUE(Put(*writer, "keep", "kept"));
    // Overwriting one value many times grows the journal past the point where it is rewritten.
    for (int i = 0; i < 700; ++i) ASSERT_TRUE(Put(*writer, "hot", std::to_string(i) + std::string(20000, 'h')));
    EXPECT_LT(SizeOfFile(JournalOf(dir.Path())), 9u << 20);  // 14 MB were written
    EXPECT_EQ(GetOr(*other, "hot").substr(0, 3), "699");
    ASSERT_TRUE(Put(*other, "after", "rewrite"));  // the other store writes into the new file
    std::wstring error;
    ASSERT_TRUE(writer->Compact(error)) << Narrow(error);
    EXPECT_EQ(GetOr(*writer, "after"), "rewrite");
    writer.reset();
    other.reset();
    auto again = OpenStore(dir.Path());
    ASSERT_TRUE(again);
    EXPECT_EQ(GetOr(*again, "keep"), "kept");
    EXPECT_EQ(GetOr(*again, "after"), "rewrite");
    EXPECT_EQ(GetOr(*again, "hot").substr(0, 3), "699");
    // One journal and its saved index are left beside the lock file, with nothing half-written.
    std::vector<std::wstring> files;
    WIN32_FIND_DATAW fd{};
    HANDLE find = FindFirstFileW((dir.Path() + L"*").c_str(), &fd);
    do {
        if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) files.push_back(fd.cFileName);
    } while (FindNextFileW(find, &fd));
    FindClose(find);
    std::sort(files.begin(), files.end());
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0].substr(files[0].size() - 4), L".kbj");
    EXPECT_EQ(files[1], files[0].substr(0, files[0].size() - 4) + L".kbx");
    EXPECT_EQ(files.back(), L"store.lock");
}

TEST(KbStoreRecovery, AJournalDeletedOrMovedUnderAnOpenStoreTakesNoMoreCommits) {
    // Windows programs are refused: the journal is held so that it cannot be deleted or renamed.
    {
        qtest::ScratchDir dir(L"kb");
        auto store = OpenStore(dir.Path());
        ASSERT_TRUE(store && Put(*store, "k", "v"));
        const std::wstring journal = JournalOf(dir.Path());
        EXPECT_FALSE(DeleteFileW(journal.c_str()));
        EXPECT_FALSE(MoveFileW(journal.c_str(), (dir.Path() + L"moved.kbj").c_str()));
        EXPECT_FALSE(DeleteFileW((dir.Path() + L"store.lock").c_str()));
        ASSERT_TRUE(Put(*store, "k2", "v2"));
        store.reset();
        store = OpenStore(dir.Path());
        ASSERT_TRUE(store);
        EXPECT_EQ(GetOr(*store, "k2"), "v2");
    }
    // What happens behind Wine's back (a cloud client, a user on the Unix side) is seen at the next
    // commit, which fails with the reason; what was read stays readable.
    auto changed = [](const std::wstring& path, const kb::file::Identity& before) {
        return [=] {
            kb::file::Identity now;
            return !kb::file::IdentityAt(path, now) || !(now == before);
        };
    };
    const struct {
        const char* name;
        bool (*act)(const std::string& unixJournal, const std::function<bool()>& done);
    } cases[] = {
        {"deleted", [](const std::string& j, const std::function<bool()>& done) { return RunUnix(L"rm", {j}, done); }},
        {"moved away",
         [](const std::string& j, const std::function<bool()>& done) { return RunUnix(L"mv", {j, j + ".moved"}, done); }},
        {"replaced by a copy", [](const std::string& j, const std::function<bool()>& done) {
             const std::wstring copy = WindowsPathOf(j + ".copy");
             return RunUnix(L"cp", {"-p", j, j + ".copy"}, [&] { return Exists(copy); }) &&
                    RunUnix(L"mv", {j + ".copy", j}, done);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qtest::ScratchDir dir(L"kb");
        auto store = OpenStore(dir.Path());
        ASSERT_TRUE(store && Put(*store, "k", "v"));
        const std::wstring journal = JournalOf(dir.Path());
        kb::file::Identity before;
        ASSERT_TRUE(kb::file::IdentityAt(journal, before));
        ASSERT_TRUE(c.act(UnixPath(journal), changed(journal, before)));
        kb::Store::Batch b;
        b.Put("k", "lost?");
        std::wstring error;
        EXPECT_FALSE(store->Commit(b, error));
        EXPECT_NE(error.find(L"deleted, moved or replaced"), std::wstring::npos) << Narrow(error);
        EXPECT_FALSE(store->Commit(b, error));  // and every later one
        EXPECT_EQ(GetOr(*store, "k"), "v");
    }
}

namespace {

// A folder renamed away behind Wine's back (a drive pulled, a share or cloud folder offline) and back.
class FolderAway {
public:
    explicit FolderAway(const std::wstring& folder) : m_folder(folder.substr(0, folder.size() - 1)) {}
    std::wstring AwayPath() const { return m_folder + L".away\\"; }
    bool Away() {
        return RunUnix(L"mv", {UnixPath(m_folder), UnixPath(m_folder) + ".away"}, [&] { return !Exists(m_folder); });
    }
    bool Back() {
        const std::string away = UnixPath(m_folder + L".away");
        return RunUnix(L"mv", {away, away.substr(0, away.size() - 5)}, [&] { return Exists(m_folder + L"\\store.lock"); });
    }

private:
    std::wstring m_folder;  // without the backslash
};

bool Commit(kb::Store& store, const std::string& key, const std::string& value, std::wstring& error) {
    kb::Store::Batch b;
    b.Put(key, value);
    return store.Commit(b, error);
}

}  // namespace

TEST(KbStoreRecovery, AFolderThatComesBackWithItsOwnJournalTakesCommitsAgain) {
    qtest::ScratchDir dir(L"kb");
    auto store = OpenStore(dir.Path());
    ASSERT_TRUE(store && Put(*store, "k", "v"));
    FolderAway folder(dir.Path());
    ASSERT_TRUE(folder.Away());
    std::wstring error;
    EXPECT_FALSE(Commit(*store, "k", "while away", error));
    EXPECT_FALSE(Commit(*store, "k", "while away", error));
    // Away is not replaced: nothing to open again, and no empty folder made in its place.
    EXPECT_FALSE(store->Replaced());
    EXPECT_FALSE(store->Reopen(error));
    EXPECT_FALSE(Exists(dir.Path()));
    {
        // Another client that reaches the folder where it is now writes on in the same journal.
        auto other = OpenStore(folder.AwayPath());
        ASSERT_TRUE(other && Put(*other, "other", "wrote meanwhile"));
    }
    ASSERT_TRUE(folder.Back());
    ASSERT_TRUE(Commit(*store, "k", "back", error)) << Narrow(error);
    EXPECT_EQ(GetOr(*store, "other"), "wrote meanwhile");
    ASSERT_TRUE(store->Begin(error) && Commit(*store, "t", "in a transaction", error) && store->End(error))
        << Narrow(error);
    store.reset();
    auto again = OpenStore(dir.Path());
    ASSERT_TRUE(again);
    EXPECT_EQ(GetOr(*again, "k"), "back");
    EXPECT_EQ(GetOr(*again, "other"), "wrote meanwhile");
    EXPECT_EQ(GetOr(*again, "t"), "in a transaction");
}

TEST(KbStoreRecovery, AFolderThatComesBackWithAnotherOrRolledBackJournalStaysRefused) {
    const struct {
        const char* name;
        bool (*meanwhile)(const std::wstring& awayFolder);
    } cases[] = {
        {"a copy of it", [](const std::wstring& away) {
             const std::string unix = UnixPath(away.substr(0, away.size() - 1));
             const std::wstring copy = away.substr(0, away.size() - 1) + L".copy\\";
             return RunUnix(L"cp", {"-a", unix, unix + ".copy"}, [&] { return Exists(copy + L"store.lock"); }) &&
                    RunUnix(L"rm", {"-rf", unix}, [&] { return !Exists(away); }) &&
                    RunUnix(L"mv", {unix + ".copy", unix}, [&] { return Exists(away + L"store.lock"); });
         }},
        {"rolled back", [](const std::wstring& away) {
             const std::wstring journal = JournalOf(away);
             const uint64_t size = SizeOfFile(journal);
             return RunUnix(L"truncate", {"-s", std::to_string(size - 20), UnixPath(journal)},
                            [&] { return SizeOfFile(journal) == size - 20; });
         }},
        {"rewritten by another client", [](const std::wstring& away) {
             auto other = OpenStore(away);
             std::wstring error;
             return other && other->Compact(error);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qtest::ScratchDir dir(L"kb");
        auto store = OpenStore(dir.Path());
        ASSERT_TRUE(store && Put(*store, "k", "v") && Put(*store, "k2", std::string(100, '2')));
        FolderAway folder(dir.Path());
        ASSERT_TRUE(folder.Away());
        std::wstring error;
        EXPECT_FALSE(Commit(*store, "k", "while away", error));
        ASSERT_TRUE(c.meanwhile(folder.AwayPath()));
        ASSERT_TRUE(folder.Back());
        EXPECT_FALSE(Commit(*store, "k", "lost?", error));
        EXPECT_NE(error.find(L"opened again as it is now"), std::wstring::npos) << Narrow(error);
        EXPECT_FALSE(Commit(*store, "k", "lost?", error));
        EXPECT_EQ(GetOr(*store, "k"), "v");
        EXPECT_TRUE(store->Replaced());
        // Opened again in place, the same store writes to the folder's knowledge base as it is now.
        ASSERT_TRUE(store->Reopen(error)) << Narrow(error);
        EXPECT_FALSE(store->Replaced());
        ASSERT_TRUE(Put(*store, "k", "after"));
        auto other = OpenStore(dir.Path());
        ASSERT_TRUE(other);
        EXPECT_EQ(GetOr(*other, "k"), "after");
    }
}

TEST(KbStoreRecovery, AFolderThatHeldAKnowledgeBaseButLostItsJournalIsNotOpenedEmpty) {
    qtest::ScratchDir dir(L"kb");
    {
        auto store = OpenStore(dir.Path());
        ASSERT_TRUE(store && Put(*store, "k", "v"));
    }
    const std::wstring journal = JournalOf(dir.Path());
    ASSERT_TRUE(DeleteFileW(journal.c_str()));  // nobody holds it now
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::wstring error;
        EXPECT_FALSE(kb::Store::Open(dir.Path(), L"", error));
        EXPECT_NE(error.find(L"missing"), std::wstring::npos) << Narrow(error);
        EXPECT_FALSE(qtest::FileExists(journal));  // no empty knowledge base in its place
    }
    // Without its lock file as well, nothing shows a knowledge base was there: the folder is new.
    ASSERT_TRUE(DeleteFileW((dir.Path() + L"store.lock").c_str()));
    auto fresh = OpenStore(dir.Path());
    ASSERT_TRUE(fresh);
    EXPECT_EQ(GetOr(*fresh, "k"), "<none>");
}

// An open reads the index saved beside the journal and the records after it; an index that is
// damaged or belongs to another journal is passed over and the journal read in full.
TEST(KbStoreRecovery, TheSavedIndexIsUsedOnlyWhenItIsTheJournalsOwn) {
    qtest::ScratchDir dir(L"kb"), elsewhere(L"kb");
    auto value = [](int i) { return std::string(static_cast<size_t>(i % 3 == 0 ? 2000 : 40), static_cast<char>('a' + i % 26)); };
    auto checkAll = [&](int count) {
        auto store = OpenStore(dir.Path());
        ASSERT_TRUE(store);
        for (int i = 0; i < count; ++i) ASSERT_EQ(GetOr(*store, "k" + std::to_string(i)), value(i)) << i;
        EXPECT_EQ(GetOr(*store, "gone"), "<none>");
    };
    {
        auto store = OpenStore(dir.Path());
        ASSERT_TRUE(store);
        ASSERT_TRUE(Put(*store, "gone", "soon"));
        for (int i = 0; i < 200; ++i) ASSERT_TRUE(Put(*store, "k" + std::to_string(i), value(i)));
        std::wstring error;
        ASSERT_TRUE(store->Compact(error)) << Narrow(error);  // saves the index
        ASSERT_TRUE(store->Commit([] {
            kb::Store::Batch b;
            b.Erase("gone");
            return b;
        }(), error));
        for (int i = 200; i < 300; ++i) ASSERT_TRUE(Put(*store, "k" + std::to_string(i), value(i)));
    }
    const std::wstring journal = JournalOf(dir.Path());
    const std::wstring index = journal.substr(0, journal.size() - 4) + L".kbx";
    ASSERT_TRUE(Exists(index));
    checkAll(300);

    const struct {
        const char* name;
        std::function<void()> spoil;
    } cases[] = {
        {"a byte of the index changed", [&] {
             HANDLE h = kb::file::OpenShared(index, OPEN_EXISTING);
             char c = 0;
             ASSERT_TRUE(kb::file::ReadAt(h, 100, &c, 1));
             c ^= 0x20;
             ASSERT_TRUE(kb::file::WriteAt(h, 100, &c, 1));
             CloseHandle(h);
         }},
        {"the index of another journal", [&] {
             {
                 auto other = OpenStore(elsewhere.Path());
                 ASSERT_TRUE(other && Put(*other, "k1", "theirs"));
                 std::wstring error;
                 ASSERT_TRUE(other->Compact(error));
             }
             const std::wstring theirs = JournalOf(elsewhere.Path());
             ASSERT_TRUE(CopyFileW((theirs.substr(0, theirs.size() - 4) + L".kbx").c_str(), index.c_str(), FALSE));
         }},
        // Found only when the damaged part is searched, after the open trusted the index.
        {"a byte in the middle of its entries changed", [&] {
             HANDLE h = kb::file::OpenShared(index, OPEN_EXISTING);
             uint64_t size = 0;
             ASSERT_TRUE(kb::file::SizeOf(h, size));
             char c = 0;
             ASSERT_TRUE(kb::file::ReadAt(h, size / 2, &c, 1));
             c ^= 0x01;
             ASSERT_TRUE(kb::file::WriteAt(h, size / 2, &c, 1));
             CloseHandle(h);
         }},
        {"its table of blocks pointing outside the file", [&] {
             HANDLE h = kb::file::OpenShared(index, OPEN_EXISTING);
             uint64_t size = 0;
             ASSERT_TRUE(kb::file::SizeOf(h, size));
             const char outside[8] = {0, 0, 0, 0, 0, 0, 0, 0x40};
             ASSERT_TRUE(kb::file::WriteAt(h, size - 16, outside, sizeof(outside)));
             CloseHandle(h);
         }},
        {"the index cut short", [&] {
             HANDLE h = kb::file::OpenShared(index, OPEN_EXISTING);
             ASSERT_TRUE(kb::file::TruncateAt(h, 60));
             CloseHandle(h);
         }},
    };
    const std::wstring good = index + L".good";
    ASSERT_TRUE(CopyFileW(index.c_str(), good.c_str(), FALSE));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(CopyFileW(good.c_str(), index.c_str(), FALSE));  // each spoils a sound index
        c.spoil();
        checkAll(300);
    }
}

namespace {

void Put32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void Put64(std::string& s, uint64_t v) {
    for (int i = 0; i < 8; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// A journal as the earlier format wrote it: a header of version 1, then records whose one checksum
// covers head and payload; each record puts one key (single-byte lengths: short keys and values).
std::string JournalOfVersionOne(const std::vector<std::pair<std::string, std::string>>& puts) {
    kb::format::Header h;
    for (int i = 0; i < 16; ++i) h.fileId[i] = static_cast<uint8_t>(i * 37 + 1);
    std::string out = kb::format::EncodeHeader(h);
    out[8] = 1;
    const size_t crcAt = kb::format::kHeaderSize - 4;
    out.resize(crcAt);
    Put32(out, kb::format::Crc32(0, out.data(), out.size()));
    uint64_t seq = 0;
    for (const auto& [k, v] : puts) {
        std::string payload(1, '\1');
        payload += static_cast<char>(k.size()) + k + static_cast<char>(v.size()) + v;
        std::string head;
        Put64(head, ++seq);
        Put64(head, payload.size());
        uint32_t crc = kb::format::Crc32(kb::format::FileSeed(h), head.data(), head.size());
        crc = kb::format::Crc32(crc, payload.data(), payload.size());
        Put32(out, kb::format::kRecordMagic);
        Put32(out, crc);
        out += head + payload;
    }
    return out;
}

}  // namespace

// A knowledge base written by the earlier journal format opens with everything it held (a torn last
// append cut as ever) and is rewritten in the current format.
TEST(KbStoreRecovery, AJournalOfTheEarlierFormatIsReadAndRewritten) {
    qtest::ScratchDir dir(L"kb");
    std::string bytes = JournalOfVersionOne({{"one", "1"}, {"two", std::string(100, '2')}, {"one", "again"}});
    const std::string torn = JournalOfVersionOne({{"x", "y"}}).substr(kb::format::kHeaderSize, 20);
    ASSERT_TRUE(qtest::WriteBytes(dir.Path() + L"store-1.kbj", bytes + torn));
    for (int open = 0; open < 2; ++open) {
        SCOPED_TRACE(open);
        auto store = OpenStore(dir.Path());
        ASSERT_TRUE(store);
        EXPECT_EQ(GetOr(*store, "one"), "again");
        EXPECT_EQ(GetOr(*store, "two"), std::string(100, '2'));
        EXPECT_EQ(GetOr(*store, "x"), "<none>");
        EXPECT_TRUE(Put(*store, "three", "3"));
    }
    std::string head(kb::format::kHeaderSize, '\0');
    HANDLE h = kb::file::OpenShared(JournalOf(dir.Path()), OPEN_EXISTING);
    ASSERT_TRUE(kb::file::ReadAt(h, 0, head.data(), head.size()));
    CloseHandle(h);
    EXPECT_EQ(static_cast<uint32_t>(head[8]), kb::format::kVersion);
    EXPECT_EQ(GetOr(*OpenStore(dir.Path()), "three"), "3");
}
