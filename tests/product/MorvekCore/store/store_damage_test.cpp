// A value whose bytes on disk are not the ones committed: every read of it fails (with nothing of it
// handed out), rewrites of the journal go on past it and keep it as it is, and a saved index that
// disagrees with a sound journal gives way to the journal.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "product/MorvekCore/store/KbFile.h"
#include "product/MorvekCore/store/KbFormat.h"
#include "tests/product/MorvekCore/store/store_fixture.h"

using namespace kbtest;

namespace {

// Larger than what the store holds in memory; starts with its tag, so that tests find it on disk.
std::string Tagged(const std::string& tag, size_t size) {
    // The size counts the tag, so Tagged("big", 3000) is 5 bytes of "<big>" and 2995 letters
    // running a to w over and over. A tag longer than the size comes back whole, as nothing is
    // cut.
    std::string v = "<" + tag + ">";
    for (size_t i = 0; v.size() < size; ++i) v.push_back(static_cast<char>('a' + i % 23));
    return v;
}

// Swaps the four characters of ".kbj" for ".kbx", so the path must end with an extension of that
// length, as the ones from JournalOf do.
std::wstring IndexOf(const std::wstring& journal) { return journal.substr(0, journal.size() - 4) + L".kbx"; }

// Changes one byte of a file in place (shared, as another client would).
void FlipByte(const std::wstring& path, uint64_t at) {
    // A failed ASSERT here leaves only this function, so callers look at HasFatalFailure() before
    // they go on.
    HANDLE h = kb::file::OpenShared(path, OPEN_EXISTING);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    char c = 0;
    ASSERT_TRUE(kb::file::ReadAt(h, at, &c, 1));
    // Flipping a bit with XOR gives a different byte whatever was there, while writing a fixed
    // byte could leave the file as it was.
    c ^= 0x10;
    ASSERT_TRUE(kb::file::WriteAt(h, at, &c, 1));
    CloseHandle(h);
}

uint64_t Find(const std::wstring& path, const std::string& what) {
    const size_t at = qtest::ReadBytes(path).find(what);
    // A miss is recorded as a failure here because the 0 returned for it is also a valid offset,
    // which callers can't tell apart.
    EXPECT_NE(at, std::string::npos) << Narrow(path);
    return at == std::string::npos ? 0 : at;
}

uint32_t Get32(const std::string& s, size_t at) {
    uint32_t v = 0;
    // Lowest byte first. The cast to uint8_t matters: a negative char such as 0xF0 would otherwise
    // widen to 0xFFFFFFF0 and overwrite the higher bytes. The caller makes sure that four bytes
    // are there.
    for (int i = 0; i < 4; ++i) v |= uint32_t(static_cast<uint8_t>(s[at + i])) << (8 * i);
    return v;
}
void Set32(std::string& s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

bool SkipVarint(const std::string& s, size_t& pos) {
    // The last byte of a varint is the first one with its high bit clear: 5000 is stored as 0x88
    // 0x27, so pos moves by two. Running out of bytes first gives false, with pos at the end.
    while (pos < s.size())
        if (!(static_cast<uint8_t>(s[pos++]) & 0x80)) return true;
    return false;
}

// Where the saved index keeps the checksum of a key's value (placed, not held); 0 when not found.
size_t IndexCrcAt(const std::string& index, const std::string& key) {
    // The key is searched for together with its length byte ("doc/target" as 0x0A and then the ten
    // letters), so that a longer key ending in the same letters does not match. One byte is enough
    // for the length only while keys stay under 128 characters.
    size_t pos = index.find(std::string(1, static_cast<char>(key.size())) + key);
    if (pos == std::string::npos) return 0;
    pos += 1 + key.size();
    // Only an entry marked 1 is followed by two varints and then the four checksum bytes; with
    // another mark the bytes after it can't be read this way.
    if (index[pos++] != 1) return 0;
    return SkipVarint(index, pos) && SkipVarint(index, pos) && pos + 4 <= index.size() ? pos : 0;
}

// Seals again the index block holding byte at, as its writer would.
void ResealBlockOf(std::string& index, size_t at) {
    // The upper half is widened before the shift, since shifting a 32-bit value by 32 is
    // undefined.
    auto get64 = [&](size_t p) { return uint64_t(Get32(index, p)) | uint64_t(Get32(index, p + 4)) << 32; };
    // The table's offset is an 8-byte number at byte 72, inside the 8 * 8 bytes that follow the
    // first 24 of the head; kHeadCrcAt in the last test adds up the same layout.
    const uint64_t tableAt = get64(24 + 48);
    // The table is taken to run to the end of the file in entries of 16 bytes: block offset (8),
    // block length (4), block checksum (4). An entry that would not fit whole ends the search.
    for (uint64_t i = 0; tableAt + (i + 1) * 16 <= index.size(); ++i) {
        const size_t e = static_cast<size_t>(tableAt + i * 16);
        const uint64_t blockAt = get64(e);
        const uint32_t length = Get32(index, e + 8);
        if (at < blockAt || at >= blockAt + length) continue;
        // The checksum starts from 20 bytes that are not in the block: its number in the table,
        // its offset and its length. The same bytes under another entry or at another place
        // therefore give another checksum.
        std::string seed(20, '\0');
        for (int b = 0; b < 8; ++b) seed[b] = static_cast<char>((i >> (8 * b)) & 0xFF);
        for (int b = 0; b < 8; ++b) seed[8 + b] = static_cast<char>((blockAt >> (8 * b)) & 0xFF);
        Set32(seed, 16, length);
        // The checksum of the seed is carried into that of the block's bytes, as if the two were
        // one run. It is taken from the index as it stands now, so the change to the block has to
        // be made before this call.
        Set32(index, e + 12,
              kb::format::Crc32(kb::format::Crc32(0, seed.data(), seed.size()), index.data() + blockAt, length));
        return;
    }
    ADD_FAILURE() << "no block holds byte " << at;
}

kb::Found FetchOf(kb::Store& store, const std::string& key, std::string& value) {
    std::wstring error;
    // A value left over from before makes the difference visible between a Fetch that empties it
    // and one that doesn't touch it.
    value = "stale";
    return store.Fetch(key, value, error);
}

}  // namespace

// The value is spoiled after the store has committed it and Begin has been called, so the store
// still knows the key and finds out only when it reads the bytes. Fetch and Get are tried on the
// store and again on the view inside Update.
TEST(KbStoreDamage, AFailedReadHandsOutNothingOfTheValue) {
    const struct {
        const char* name;
        // Spoils "doc/big", the journal's next-to-last record.
        std::function<void(const std::wstring& journal)> spoil;
    } cases[] = {
        {"the journal cut short in the middle of the value", [](const std::wstring& journal) {
             HANDLE h = kb::file::OpenShared(journal, OPEN_EXISTING);
             // Cuts the 3000-byte value in half: its first 1500 bytes can still be read, and they
             // are what must not be handed out. The record of "after" goes with the rest.
             ASSERT_TRUE(kb::file::TruncateAt(h, Find(journal, "<big>") + 1500));
             CloseHandle(h);
         }},
        {"a byte of the value changed", [](const std::wstring& journal) {
             // Byte 1500 of the value is letter 1495 after the tag, an 'a' as 1495 is 65 * 23, and
             // it becomes 'q'. The length stays right, so only the content can give the change
             // away.
             FlipByte(journal, Find(journal, "<big>") + 1500);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qtest::ScratchDir dir(L"kb");
        auto store = OpenStore(dir.Path());
        ASSERT_TRUE(store);
        ASSERT_TRUE(Put(*store, "doc/big", Tagged("big", 3000)));
        ASSERT_TRUE(Put(*store, "after", "1"));
        std::wstring error;
        ASSERT_TRUE(store->Begin(error)) << Narrow(error);  // the reads inside follow nobody
        c.spoil(JournalOf(dir.Path()));
        // An ASSERT that fails inside the lambda returns from the lambda alone; without this check
        // the reads would run against an unspoiled journal.
        if (HasFatalFailure()) return;
        std::string value;
        EXPECT_EQ(FetchOf(*store, "doc/big", value), kb::Found::kUnreadable);
        EXPECT_TRUE(value.empty()) << value.size() << " bytes handed out";
        value = "stale";
        EXPECT_FALSE(store->Get("doc/big", value));
        EXPECT_TRUE(value.empty()) << value.size() << " bytes handed out";
        // The callback adds nothing to the batch and returns true: meeting an unreadable value
        // does not make the update itself fail.
        EXPECT_TRUE(store->Update([&](kb::View& view, kb::Store::Batch&) {
            value = "stale";
            EXPECT_EQ(view.Fetch("doc/big", value, error), kb::Found::kUnreadable);
            EXPECT_TRUE(value.empty()) << value.size() << " bytes handed out";
            value = "stale";
            EXPECT_FALSE(view.Get("doc/big", value));
            EXPECT_TRUE(value.empty()) << value.size() << " bytes handed out";
            return true;
        }, error));
        store->Cancel();
        store->Close();
        // "after" was never the damaged key; it is the closed store that makes the read
        // unreadable, and the value must come back empty here too.
        EXPECT_EQ(FetchOf(*store, "after", value), kb::Found::kUnreadable) << "closed";
        EXPECT_TRUE(value.empty()) << value.size() << " bytes handed out when closed";
    }
}

// A value whose bytes were changed on disk under the saved index (so the journal itself is not sound).
TEST(KbStoreDamage, RewritesGoOnPastADamagedValueAndKeepItAsItIs) {
    // The sizes run from 1 byte to 64 KB so that sound values of different sizes are carried past
    // the damaged one.
    const std::string small = "s", other = Tagged("other", 700), big = Tagged("big", 64 * 1024),
                      churn = Tagged("churn", 100 * 1024);
    const struct {
        const char* name;
        std::function<void(kb::Store& store)> rewrite;
    } cases[] = {
        {"asked for", [](kb::Store& store) {
             std::wstring error;
             EXPECT_TRUE(store.Compact(error)) << Narrow(error);
         }},
        {"on its own as commits grow the journal", [&](kb::Store& store) {
             // Each commit replaces the one before, so about 10 MB is written for a single live
             // value of 100 KB, which makes the store rewrite the journal without being asked.
             for (int i = 0; i < 100; ++i) ASSERT_TRUE(Put(store, "doc/churn", churn));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qtest::ScratchDir dir(L"kb");
        {
            auto store = OpenStore(dir.Path());
            ASSERT_TRUE(store);
            ASSERT_TRUE(Put(*store, "doc/damaged", Tagged("damaged", 5000)));
            ASSERT_TRUE(Put(*store, "doc/big", big));
            ASSERT_TRUE(Put(*store, "doc/other", other));
            ASSERT_TRUE(Put(*store, "doc/small", small));
            std::wstring error;
            // The store closes at the end of this block, before the file is changed, and the index
            // saved here still describes the undamaged value.
            ASSERT_TRUE(store->Compact(error)) << Narrow(error);  // with an index of it all
        }
        const std::wstring before = JournalOf(dir.Path());
        const uint64_t damagedAt = Find(before, "<damaged>") + 2000;
        FlipByte(before, damagedAt);
        // Read after the flip, this takes bytes 1000 to 2999 of the 5000-byte value, clear of the
        // record's framing on both sides. Byte 2000 was an 'n' and is now '~', a character that
        // none of the test's values contain, so finding this run later means the damaged bytes
        // themselves were copied.
        const std::string damagedBytes = qtest::ReadBytes(before).substr(static_cast<size_t>(damagedAt) - 1000, 2000);
        std::vector<std::string> told;
        auto expectAll = [&](kb::Store& store) {
            std::string value;
            EXPECT_EQ(FetchOf(store, "doc/damaged", value), kb::Found::kUnreadable);
            EXPECT_TRUE(value.empty()) << value.size() << " bytes handed out";
            for (const auto& [key, committed] : {std::pair{"doc/big", &big}, {"doc/other", &other}, {"doc/small", &small}})
                EXPECT_TRUE(GetOr(store, key) == *committed) << key << " does not read as committed";
        };
        {
            auto store = OpenStore(dir.Path());
            ASSERT_TRUE(store);
            // The listener writes to told, which is declared outside this block so that it
            // outlives the store.
            store->SetDamageListener([&](const std::string& key, const std::wstring& why) {
                told.push_back(key);
                EXPECT_NE(why.find(L"doc/damaged"), std::wstring::npos) << Narrow(why);
            });
            c.rewrite(*store);
            if (HasFatalFailure()) return;
            // A rewrite moves the store to a journal of another name, so an unchanged name would
            // mean that the damaged value had stopped it.
            EXPECT_NE(JournalOf(dir.Path()), before) << "the journal was rewritten";
            expectAll(*store);
            std::wstring error;
            // A second rewrite meets the same damaged value again: it has to succeed as well,
            // without another call to the listener.
            EXPECT_TRUE(store->Compact(error)) << Narrow(error);
            EXPECT_EQ(told, std::vector<std::string>{"doc/damaged"}) << "told once";
        }
        // Looked up again, because the second Compact may have moved the store to yet another
        // journal.
        const std::wstring after = JournalOf(dir.Path());
        EXPECT_NE(qtest::ReadBytes(after).find(damagedBytes), std::string::npos) << "its bytes are kept";
        for (int open = 0; open < 2; ++open) {
            SCOPED_TRACE(open == 0 ? "reopened" : "reopened without the index");
            // With the index gone the open has only the journal to go by, and the damaged key must
            // still read as unreadable without costing the sound ones. The assertion also shows
            // that there was an index to delete.
            if (open == 1) ASSERT_TRUE(DeleteFileW(IndexOf(after).c_str()));
            auto store = OpenStore(dir.Path());
            ASSERT_TRUE(store);
            expectAll(*store);
        }
        auto store = OpenStore(dir.Path());
        // A new commit of the key is all it takes to make it readable again.
        ASSERT_TRUE(store && Put(*store, "doc/damaged", "repaired"));
        EXPECT_EQ(GetOr(*store, "doc/damaged"), "repaired");
    }
}

// The saved index's word on one value disagrees with a journal whose records are all sound: the value
// reads as the journal holds it, now, after more commits, and in the next index.
TEST(KbStoreDamage, AnIndexSlotThatDisagreesWithASoundJournalGivesWayToTheJournal) {
    // Both values are 600 bytes and differ only in the case of the tag, so one can take the
    // other's place in the journal without moving anything.
    const std::string committed = Tagged("target", 600), rewritten = Tagged("TARGET", 600);
    const struct {
        const char* name;
        const std::string& expected;
        std::function<void(const std::wstring& journal)> spoil;
    } cases[] = {
        {"the index's checksum of it wrong, its block sealed again", committed, [](const std::wstring& journal) {
             std::string index = qtest::ReadBytes(IndexOf(journal));
             const size_t at = IndexCrcAt(index, "doc/target");
             ASSERT_NE(at, 0u);
             index[at] ^= 0x01;
             // Without the new seal the block would fail its own checksum, and the case would be
             // about a broken block instead of one wrong slot in a block that checks out.
             ResealBlockOf(index, at);
             ASSERT_TRUE(qtest::WriteBytes(IndexOf(journal), index));
         }},
        {"its record rewritten in place after the index was saved", rewritten, [&](const std::wstring& journal) {
             std::string bytes = qtest::ReadBytes(journal);
             kb::format::Header header;
             std::wstring why;
             ASSERT_TRUE(kb::format::DecodeHeader(bytes, header, why));
             const kb::format::RecordHead head = kb::format::DecodeRecordHead(bytes.data() + kb::format::kHeaderSize);
             // Makes sure that the first record's payload ends exactly where the target's value
             // does, so that a batch with this one Put can replace the whole record.
             ASSERT_EQ(head.payloadSize, bytes.find("<target>") + committed.size() - kb::format::kHeaderSize -
                                             kb::format::kRecordHeaderSize);
             kb::Store::Batch batch;
             batch.Put("doc/target", rewritten);
             // Encoded with the journal's own header and the old sequence number, the new record
             // is as sound as the one it replaces. Being equally long, it leaves the later records
             // where they were and the index's offset right; only the checksum in the index no
             // longer fits.
             const std::string record = kb::format::EncodeRecord(header, head.seq, batch);
             ASSERT_EQ(record.size(), kb::format::kRecordHeaderSize + head.payloadSize);
             bytes.replace(kb::format::kHeaderSize, record.size(), record);
             ASSERT_TRUE(qtest::WriteBytes(journal, bytes));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qtest::ScratchDir dir(L"kb");
        {
            auto store = OpenStore(dir.Path());
            ASSERT_TRUE(store);
            ASSERT_TRUE(Put(*store, "doc/target", committed));  // the first record, before the heads the index keeps
            for (int i = 0; i < 10; ++i) ASSERT_TRUE(Put(*store, "fill/" + std::to_string(i), Tagged("fill", 120000)));
        }
        const std::wstring journal = JournalOf(dir.Path());
        ASSERT_TRUE(Exists(IndexOf(journal))) << "closing saved the index";
        c.spoil(journal);
        if (HasFatalFailure()) return;
        {
            auto store = OpenStore(dir.Path());
            ASSERT_TRUE(store);
            std::string value;
            EXPECT_EQ(FetchOf(*store, "doc/target", value), kb::Found::kYes);
            // Compared as a bool so that a failure prints the 8 characters of the tag, enough to
            // tell the two values apart, and not all 600 bytes.
            EXPECT_TRUE(value == c.expected) << value.substr(0, 8);
            // A commit after the corrected read must not bring the index's word back.
            ASSERT_TRUE(Put(*store, "later", "1"));
            EXPECT_TRUE(GetOr(*store, "doc/target") == c.expected);
        }
        auto store = OpenStore(dir.Path());
        ASSERT_TRUE(store);
        EXPECT_TRUE(GetOr(*store, "doc/target") == c.expected);
        // This index was written after the disagreement came up, so it shows whether the journal's
        // checksum was taken over or the wrong one carried along.
        const std::string index = qtest::ReadBytes(IndexOf(JournalOf(dir.Path())));
        const size_t at = IndexCrcAt(index, "doc/target");
        ASSERT_NE(at, 0u);
        EXPECT_EQ(Get32(index, at), kb::format::Crc32(0, c.expected.data(), c.expected.size()))
            << "the next index has the journal's checksum";
    }
}

// An index of the earlier format (version 3) beside a journal not long past it: the open that passes
// it over saves one of the current format.
TEST(KbStoreDamage, AnIndexOfTheEarlierFormatIsReplacedByTheOpenThatPassesItOver) {
    qtest::ScratchDir dir(L"kb");
    const std::string value = Tagged("v", 2000);
    {
        auto store = OpenStore(dir.Path());
        ASSERT_TRUE(store);
        for (int i = 0; i < 20; ++i) ASSERT_TRUE(Put(*store, "doc/" + std::to_string(i), value));
        std::wstring error;
        ASSERT_TRUE(store->Compact(error)) << Narrow(error);  // saves the index
        // Committed after the index was saved, this leaves the journal one record ahead of what
        // Compact put in it.
        ASSERT_TRUE(Put(*store, "after", "1"));
    }
    const std::wstring index = IndexOf(JournalOf(dir.Path()));
    std::string bytes = qtest::ReadBytes(index);
    ASSERT_EQ(bytes.substr(0, 8), "MKBINDX4");
    // The head's checksum sits behind everything it covers: 92 bytes of fixed fields and 12 for
    // each head mark.
    constexpr size_t kHeadCrcAt = 8 + 16 + 8 * 8 + 4 + kb::format::kHeadMarks * 12;
    bytes[7] = '3';
    // Sealed again after the version digit is changed, so that the version is the only thing that
    // can make the open pass the index over.
    Set32(bytes, kHeadCrcAt, kb::format::Crc32(0, bytes.data(), kHeadCrcAt));
    ASSERT_TRUE(qtest::WriteBytes(index, bytes));
    {
        auto store = OpenStore(dir.Path());
        ASSERT_TRUE(store);
        // Read while the store is still open, so the new index can't be the work of closing it.
        EXPECT_EQ(qtest::ReadBytes(index).substr(0, 8), "MKBINDX4") << "written by the open";
        EXPECT_TRUE(GetOr(*store, "doc/7") == value);
        EXPECT_EQ(GetOr(*store, "after"), "1");
    }
}
