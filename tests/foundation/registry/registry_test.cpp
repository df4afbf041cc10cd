/*
 * Checks the registry helpers against a real key under HKEY_CURRENT_USER. The fixture gives each
 * test a fresh, empty key and deletes it with everything below it afterwards. Most tests write
 * with one set of calls and read back with another: SetRaw and RawType go to the Windows API
 * directly, so that stored types and sizes can be set up or checked without relying on the helpers
 * under test. A getter is expected to return the caller's default where the matching read fails.
 */
#include "foundation/QovRegistry.h"

#include <shlwapi.h>

#include <gtest/gtest.h>

#include <algorithm>

#include <string>

namespace {

// A private key below the test identity's product key, removed after each test.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test runs that overlap in time off each other's key. The delete
        // that follows clears what an interrupted run with the same id may have left, since tests
        // such as Enumeration count on an empty key.
        m_key = L"Software\\QovTestInner\\RegistryTest" + std::to_wstring(::GetCurrentProcessId());
        ::SHDeleteKeyW(HKEY_CURRENT_USER, m_key.c_str());
        ASSERT_TRUE(QovCreateRegKey(HKEY_CURRENT_USER, m_key.c_str()));
    }
    void TearDown() override { ::SHDeleteKeyW(HKEY_CURRENT_USER, m_key.c_str()); }

    const wchar_t* Key() const { return m_key.c_str(); }
    std::wstring Sub(const wchar_t* path) const { return m_key + L"\\" + path; }

    // Raw bytes of any type, as another process could write them.
    void SetRaw(const wchar_t* value, DWORD type, const void* data, DWORD cb) {
        HKEY h = nullptr;
        ASSERT_EQ(::RegOpenKeyExW(HKEY_CURRENT_USER, Key(), 0, KEY_SET_VALUE, &h), ERROR_SUCCESS);
        ASSERT_EQ(::RegSetValueExW(h, value, 0, type, static_cast<const BYTE*>(data), cb), ERROR_SUCCESS);
        ::RegCloseKey(h);
    }
    // Passes no data buffer, so the query gives back only the type and the stored size in bytes.
    DWORD RawType(const wchar_t* value, DWORD& cb) {
        DWORD type = 0;
        cb = 0;
        HKEY h = nullptr;
        ::RegOpenKeyExW(HKEY_CURRENT_USER, Key(), 0, KEY_READ, &h);
        ::RegQueryValueExW(h, value, nullptr, &type, nullptr, &cb);
        ::RegCloseKey(h);
        return type;
    }

    std::wstring m_key;
};

TEST_F(RegistryTest, KeyPathNamesTheInnerProduct) { EXPECT_EQ(QovGetRegKeyPath(), L"Software\\QovTestInner"); }

TEST_F(RegistryTest, StringFitsUpTo511Characters) {
    // The limit lies in the read, not in the write: both writes succeed. With its terminator the
    // first text takes 512 units and is returned; the second takes 513 and gives the default, not
    // a shortened text.
    const std::wstring fits(511, L'x'), tooLong(512, L'y');
    ASSERT_TRUE(QovWriteRegString(HKEY_CURRENT_USER, Key(), L"Fits", fits.c_str()));
    ASSERT_TRUE(QovWriteRegString(HKEY_CURRENT_USER, Key(), L"Long", tooLong.c_str()));
    EXPECT_EQ(QovGetRegString(HKEY_CURRENT_USER, Key(), L"Fits", L"def"), fits);
    EXPECT_EQ(QovGetRegString(HKEY_CURRENT_USER, Key(), L"Long", L"def"), L"def");
    // A null default counts as an empty text.
    EXPECT_EQ(QovGetRegString(HKEY_CURRENT_USER, Key(), L"Missing", nullptr), L"");

    DWORD cb = 0;
    EXPECT_EQ(RawType(L"Fits", cb), static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(cb, 512u * 2);  // the terminator is stored
}

TEST_F(RegistryTest, StringReadsEndTheTextThemselves) {
    struct Case {
        const wchar_t* name;
        DWORD type;
        std::string bytes;
        const wchar_t* expected;  // null: the default
    };
    // The byte strings carry their lengths because they contain zeros. Units are stored low byte
    // first, so the six bytes of the first case are abc; with five, the last c is only half a unit
    // and is dropped, which leaves ab.
    const Case cases[] = {
        {L"NoTerminator", REG_SZ, std::string("a\0b\0c\0", 6), L"abc"},
        {L"OddByteCount", REG_SZ, std::string("a\0b\0c", 5), L"ab"},
        {L"Empty", REG_SZ, std::string(), L""},
        {L"StopsAtZero", REG_SZ, std::string("a\0\0\0z\0", 6), L"a"},
        // No type check: a DWORD's four bytes read as two UTF-16 units.
        {L"Dword", REG_DWORD, std::string("B\0A\0", 4), L"BA"},
        // 512 characters without terminator leave no room to end the text.
        {L"FullBuffer", REG_SZ, std::string(1024, 'q'), nullptr},
    };
    for (const Case& c : cases) {
        SetRaw(c.name, c.type, c.bytes.data(), static_cast<DWORD>(c.bytes.size()));
        EXPECT_EQ(QovGetRegString(HKEY_CURRENT_USER, Key(), c.name, L"def"), c.expected ? c.expected : L"def")
            << c.name;
    }

    // A caller's own small buffer: a text that does not fit fails and leaves an ended, empty text.
    wchar_t small[4];
    // With the buffer filled beforehand, a zero found in it after the failed read can only have
    // been put there by that read.
    std::fill(std::begin(small), std::end(small), L'#');
    // The size is in bytes. The stored abc takes 6 and its end another 2, so 6 is too small while
    // the 8 bytes of the whole array are just enough.
    EXPECT_FALSE(QovReadRegString(HKEY_CURRENT_USER, Key(), L"NoTerminator", small, 6));
    EXPECT_EQ(small[0], L'\0');
    EXPECT_TRUE(QovReadRegString(HKEY_CURRENT_USER, Key(), L"NoTerminator", small, sizeof(small)));
    EXPECT_STREQ(small, L"abc");
}

TEST_F(RegistryTest, NumbersNeedTheirExactSizeAndANumberType) {
    const DWORD two = 2;
    const std::string shortBinary("\x01\x00", 2);
    const std::string textOne("1\0\0\0", 4);  // a REG_SZ "1": four bytes, but text
    SetRaw(L"Two", REG_DWORD, &two, sizeof(two));
    SetRaw(L"Short", REG_BINARY, shortBinary.data(), 2);
    SetRaw(L"Text", REG_SZ, textOne.data(), 4);

    // Starts as FALSE so that TRUE must come from the read; the stored 2 counts as TRUE although
    // it is not 1.
    BOOL flag = FALSE;
    EXPECT_TRUE(QovReadRegBool(HKEY_CURRENT_USER, Key(), L"Two", flag));
    EXPECT_TRUE(flag);
    EXPECT_EQ(QovGetRegDWORD(HKEY_CURRENT_USER, Key(), L"Two", 7), 2u);
    EXPECT_EQ(QovGetRegDWORD(HKEY_CURRENT_USER, Key(), L"Short", 7), 7u);
    EXPECT_EQ(QovGetRegDWORD(HKEY_CURRENT_USER, Key(), L"Text", 7), 7u);
    EXPECT_EQ(QovGetRegBool(HKEY_CURRENT_USER, Key(), L"Short", TRUE), TRUE);
    EXPECT_EQ(QovGetRegQWORD(HKEY_CURRENT_USER, Key(), L"Two", 9), 9u);  // 4 of 8 bytes
    // Any number type of four bytes will do here: this value was stored as REG_DWORD, while
    // QovWriteRegBinaryInt itself stores REG_BINARY.
    EXPECT_EQ(QovGetRegBinaryInt(HKEY_CURRENT_USER, Key(), L"Two", -1), 2);

    DWORD out = 0xABCD;
    EXPECT_FALSE(QovReadRegDWORD(HKEY_CURRENT_USER, Key(), L"Short", out));
    EXPECT_EQ(out, 0xABCDu);  // left untouched on failure
}

TEST_F(RegistryTest, WritesStoreTheirTypes) {
    // A flag is stored as 1 whatever non-zero number is passed, so the 5 reads back as 1 below.
    ASSERT_TRUE(QovWriteRegBool(HKEY_CURRENT_USER, Key(), L"Bool", 5));
    // The number needs more than 32 bits, so a write or read that kept only the low half would
    // show.
    ASSERT_TRUE(QovWriteRegQWORD(HKEY_CURRENT_USER, Key(), L"Q", 0x123456789ULL));
    ASSERT_TRUE(QovWriteRegBinaryInt(HKEY_CURRENT_USER, Key(), L"I", -3));
    const BYTE bytes[] = {1, 2, 3};
    ASSERT_TRUE(QovWriteRegBinary(HKEY_CURRENT_USER, Key(), L"B", bytes, 3));

    DWORD cb = 0;
    EXPECT_EQ(RawType(L"Bool", cb), static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(QovGetRegDWORD(HKEY_CURRENT_USER, Key(), L"Bool", 0), 1u);
    EXPECT_EQ(RawType(L"Q", cb), static_cast<DWORD>(REG_QWORD));
    EXPECT_EQ(QovGetRegQWORD(HKEY_CURRENT_USER, Key(), L"Q", 0), 0x123456789ULL);
    EXPECT_EQ(RawType(L"I", cb), static_cast<DWORD>(REG_BINARY));
    EXPECT_EQ(QovGetRegBinaryInt(HKEY_CURRENT_USER, Key(), L"I", 0), -3);

    BYTE back[8] = {};
    DWORD got = 0;
    // The last argument receives the stored length, 3, not the size of the buffer, 8.
    EXPECT_TRUE(QovReadRegBinary(HKEY_CURRENT_USER, Key(), L"B", back, sizeof(back), &got));
    EXPECT_EQ(got, 3u);
    EXPECT_EQ(back[2], 3);
    EXPECT_FALSE(QovReadRegBinary(HKEY_CURRENT_USER, Key(), L"B", back, 2));  // too small
}

TEST_F(RegistryTest, KeysAreCreatedByWritesOnly) {
    // None of the three levels exists yet. The failed delete must not create them on its way,
    // while the single write below has to create all three.
    const std::wstring deep = Sub(L"a\\b\\c");
    EXPECT_FALSE(QovRegKeyExists(HKEY_CURRENT_USER, deep.c_str()));
    EXPECT_FALSE(QovDeleteRegValue(HKEY_CURRENT_USER, deep.c_str(), L"V"));
    EXPECT_FALSE(QovRegKeyExists(HKEY_CURRENT_USER, deep.c_str()));

    ASSERT_TRUE(QovWriteRegString(HKEY_CURRENT_USER, deep.c_str(), L"V", L"text"));
    EXPECT_EQ(QovGetRegString(HKEY_CURRENT_USER, deep.c_str(), L"V", nullptr), L"text");
    EXPECT_TRUE(QovRegValueExists(HKEY_CURRENT_USER, deep.c_str(), L"V"));
    EXPECT_TRUE(QovDeleteRegValue(HKEY_CURRENT_USER, deep.c_str(), L"V"));
    // TRUE means that a value was really removed, so deleting it a second time reports FALSE.
    EXPECT_FALSE(QovDeleteRegValue(HKEY_CURRENT_USER, deep.c_str(), L"V"));
    EXPECT_FALSE(QovRegValueExists(HKEY_CURRENT_USER, deep.c_str(), L"V"));

    const std::wstring top = Sub(L"a");
    // The key a still contains b and c here, so the delete has to take the whole tree.
    EXPECT_TRUE(QovDeleteRegKey(HKEY_CURRENT_USER, top.c_str()));
    EXPECT_FALSE(QovRegKeyExists(HKEY_CURRENT_USER, top.c_str()));
    EXPECT_FALSE(QovDeleteRegKey(HKEY_CURRENT_USER, L""));  // never the root itself
}

TEST_F(RegistryTest, Enumeration) {
    // The entry already in the list shows that names are appended. An existing key without values
    // is a success that adds nothing, unlike the missing key below, which is a failure.
    QovStringArray names{L"kept"};
    EXPECT_TRUE(QovEnumRegValues(HKEY_CURRENT_USER, Key(), names));
    EXPECT_EQ(names, QovStringArray{L"kept"});
    EXPECT_FALSE(QovEnumRegValues(HKEY_CURRENT_USER, Sub(L"missing").c_str(), names));
    EXPECT_FALSE(QovEnumRegKeys(HKEY_CURRENT_USER, Sub(L"missing").c_str(), names));

    QovWriteRegDWORD(HKEY_CURRENT_USER, Key(), L"one", 1);
    QovWriteRegDWORD(HKEY_CURRENT_USER, Key(), std::wstring(300, L'n').c_str(), 1);  // too long a name
    QovCreateRegKey(HKEY_CURRENT_USER, Sub(L"child").c_str());
    names.clear();
    EXPECT_TRUE(QovEnumRegValues(HKEY_CURRENT_USER, Key(), names));
    // The value with the 300-character name is left out without failing the call, and the subkey
    // child does not appear among the values.
    EXPECT_EQ(names, QovStringArray{L"one"});
    names.clear();
    EXPECT_TRUE(QovEnumRegKeys(HKEY_CURRENT_USER, Key(), names));
    EXPECT_EQ(names, QovStringArray{L"child"});
}

}  // namespace
