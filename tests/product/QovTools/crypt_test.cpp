// Encrypted text files through the DLL's two plain exports: round trips, and every kind of bad file
// refused with a negative result and no text.
#include <gtest/gtest.h>

#include "tests/product/QovTools/tools_dll.h"
#include "tests/support/test_util.h"

namespace {

// Encrypts texts into scratch files and decrypts them again through the DLL's exports, by way of
// the helpers in the tools namespace. Round trips show that the text survives; the other tests
// change the password, the bytes, the path or the arguments and expect a negative result. Tests
// that alter bytes take a good file as the starting point and write the changed copy beside it.
// The offsets they use follow the file's layout, a 52-byte header with the cipher text behind it,
// and must be changed together with that format.
const wchar_t kPassword[] = L"{6F1C2A4E-0000-4D5A-8E21-0C7B9F3D4A65}";

TEST(ToolsCrypt, ExportsArePresentUndecorated) {
    // Checked first, so that a DLL that does not load is reported once and not as a row of missing
    // names.
    ASSERT_NE(tools::Dll(), nullptr);
    for (const char* name : {"QovToolsSimpleDecryptStringFromFile", "QovToolsSimpleEncryptStringToFile",
                             "QovToolsShowBubbleWindow2Ex", "QovToolsSetLogFileName", "QovToolsSetTempPath",
                             "QovToolsSetSettingsFileName", "QovToolsSetSkin"})
        EXPECT_NE(tools::Export(name), nullptr) << name;
}

TEST(ToolsCrypt, RoundTripsEveryText) {
    qtest::ScratchDir dir(L"crypt");
    std::wstring longText;
    // Gives 308,890 characters, about 618 KB as UTF-16, so the round trip also covers a text much
    // larger than a small buffer.
    for (int i = 0; i < 20000; ++i) longText += L"line " + std::to_wstring(i) + L" \u00e4\u00f6\u00fc\r\n";
    const std::wstring texts[] = {
        L"",
        L"[Common]\nProductName=QovTasks\n",
        L"Gr\u00fc\u00dfe \u65e5\u672c\u8a9e \U0001F600 \u0000 after a zero",  // the BSTR keeps its length
        longText,
    };
    for (const std::wstring& text : texts) {
        const std::wstring file = dir / L"rt.dat";
        // The same file is used for each text, so a shorter one must also replace a longer one
        // completely.
        ASSERT_EQ(tools::Encrypt(kPassword, text, file), S_OK);
        std::wstring back;
        bool got = false;
        EXPECT_EQ(tools::Decrypt(kPassword, file, back, &got), S_OK);
        EXPECT_TRUE(got);
        EXPECT_EQ(back, text) << text.size();
        // Nothing in the file reads as the text itself.
        if (text.size() > 8) {
            // Looks for the first eight characters as UTF-16. The empty text is left out, because
            // an empty search string is found in every file.
            std::string bytes = qtest::ReadBytes(file);
            EXPECT_EQ(bytes.find(qtest::Utf16Bytes(text.substr(0, 8), false)), std::string::npos);
        }
    }
}

TEST(ToolsCrypt, SameTextTwiceGivesDifferentFiles) {
    qtest::ScratchDir dir(L"crypt");
    ASSERT_EQ(tools::Encrypt(kPassword, L"same", dir / L"a.dat"), S_OK);
    ASSERT_EQ(tools::Encrypt(kPassword, L"same", dir / L"b.dat"), S_OK);
    // Password and text are the same, so the difference has to come from values made anew for each
    // file.
    EXPECT_NE(qtest::ReadBytes(dir / L"a.dat"), qtest::ReadBytes(dir / L"b.dat"));
}

TEST(ToolsCrypt, WrongPasswordIsRefused) {
    qtest::ScratchDir dir(L"crypt");
    ASSERT_EQ(tools::Encrypt(kPassword, L"secret text", dir / L"c.dat"), S_OK);
    // An empty password, one that differs in its last digit, and the text itself used as the
    // password.
    for (const wchar_t* other : {L"", L"{6F1C2A4E-0000-4D5A-8E21-0C7B9F3D4A66}", L"secret text"}) {
        // Both start with the opposite of what is expected, so the checks below show that a
        // failure clears the text and gives none back.
        std::wstring back = L"unchanged";
        bool got = true;
        EXPECT_LT(tools::Decrypt(other, dir / L"c.dat", back, &got), 0) << other;
        EXPECT_FALSE(got);
        EXPECT_TRUE(back.empty());
    }
}

TEST(ToolsCrypt, DamagedFilesAreRefused) {
    qtest::ScratchDir dir(L"crypt");
    const std::wstring good = dir / L"good.dat", bad = dir / L"bad.dat";
    ASSERT_EQ(tools::Encrypt(kPassword, L"[Common]\nProductName=X\n", good), S_OK);
    const std::string bytes = qtest::ReadBytes(good);
    // Makes sure that the fixed offsets and lengths below, up to 53, lie inside the file.
    ASSERT_GT(bytes.size(), 60u);

    // One flipped bit in every region: magic, version, reserved, salt, nonce, tag, cipher text.
    for (size_t offset : {size_t{0}, size_t{3}, size_t{4}, size_t{6}, size_t{8}, size_t{23}, size_t{24},
                          size_t{35}, size_t{36}, size_t{51}, size_t{52}, bytes.size() / 2 + 26, bytes.size() - 1}) {
        // The offsets hit the first and last bytes of the larger fields: salt 8 to 23, nonce 24 to
        // 35, tag 36 to 51, cipher text from 52. Half the size plus 26 is the middle of the cipher
        // text; in a file of 100 bytes that is 76, or 24 of its 48 bytes in.
        std::string damaged = bytes;
        damaged[offset] = static_cast<char>(damaged[offset] ^ 0x01);
        ASSERT_TRUE(qtest::WriteBytes(bad, damaged));
        std::wstring back;
        bool got = true;
        EXPECT_LT(tools::Decrypt(kPassword, bad, back, &got), 0) << "offset " << offset;
        EXPECT_FALSE(got);
    }
    // Cut anywhere, or with a byte added.
    for (size_t length : {size_t{0}, size_t{1}, size_t{8}, size_t{51}, size_t{52}, size_t{53}, bytes.size() - 2,
                          bytes.size() - 1}) {
        // 51 cuts into the header, 52 leaves the header alone and 53 leaves a single byte behind
        // it. Cutting two bytes removes one whole UTF-16 unit, so a check for an even length would
        // not notice it.
        ASSERT_TRUE(qtest::WriteBytes(bad, bytes.substr(0, length)));
        std::wstring back;
        EXPECT_LT(tools::Decrypt(kPassword, bad, back), 0) << "length " << length;
    }
    // Two added zero bytes form a whole UTF-16 character, so the length alone does not give them
    // away.
    for (const std::string& extra : {std::string("\0", 1), std::string("\0\0", 2)}) {
        ASSERT_TRUE(qtest::WriteBytes(bad, bytes + extra));
        std::wstring back;
        EXPECT_LT(tools::Decrypt(kPassword, bad, back), 0) << "extra " << extra.size();
    }
    // The file of an empty text is authenticated as well: its tag and its end are checked.
    ASSERT_EQ(tools::Encrypt(kPassword, L"", good), S_OK);
    const std::string empty = qtest::ReadBytes(good);
    for (size_t offset : {size_t{36}, size_t{51}, empty.size() - 1}) {
        std::string damaged = empty;
        damaged[offset] = static_cast<char>(damaged[offset] ^ 0x80);
        ASSERT_TRUE(qtest::WriteBytes(bad, damaged));
        std::wstring back;
        EXPECT_LT(tools::Decrypt(kPassword, bad, back), 0) << "empty text, offset " << offset;
    }
    // The header alone must not pass as an empty text. The file of an empty text therefore has to
    // be longer than 52 bytes, or this cut would change nothing.
    ASSERT_TRUE(qtest::WriteBytes(bad, empty.substr(0, 52)));
    std::wstring back;
    EXPECT_LT(tools::Decrypt(kPassword, bad, back), 0) << "empty text, header only";
}

TEST(ToolsCrypt, ForeignAndMissingFilesAreRefused) {
    qtest::ScratchDir dir(L"crypt");
    // The first two are readable settings as UTF-16 and as single bytes. The last begins with the
    // right magic, so it gets past that check and must fail on a later one.
    const std::string foreign[] = {
        qtest::Utf16Bytes(L"[Common]\r\nProductName=QovTasks\r\n", true),  // a plain oem.ini renamed
        "[Common]\r\nProductName=QovTasks\r\n",
        std::string(4096, '\0'),
        "QOVE" + std::string(200, 'x'),  // our magic, nothing else of ours
    };
    for (const std::string& bytes : foreign) {
        ASSERT_TRUE(qtest::WriteBytes(dir / L"f.dat", bytes));
        std::wstring back;
        EXPECT_LT(tools::Decrypt(kPassword, dir / L"f.dat", back), 0) << bytes.substr(0, 8);
    }
    std::wstring back;
    EXPECT_LT(tools::Decrypt(kPassword, dir / L"missing.dat", back), 0);
    EXPECT_LT(tools::Decrypt(kPassword, dir.Path(), back), 0);  // a folder
}

TEST(ToolsCrypt, WritingReplacesWholeOrNotAtAll) {
    qtest::ScratchDir dir(L"crypt");
    const std::wstring file = dir / L"w.dat";
    ASSERT_EQ(tools::Encrypt(kPassword, L"first", file), S_OK);
    // Writes over an existing file, which must then hold the second text and no rest of the first.
    ASSERT_EQ(tools::Encrypt(kPassword, L"second", file), S_OK);
    std::wstring back;
    EXPECT_EQ(tools::Decrypt(kPassword, file, back), S_OK);
    EXPECT_EQ(back, L"second");
    // A folder that does not exist: refused, and nothing else appears.
    EXPECT_LT(tools::Encrypt(kPassword, L"x", dir / L"no\\such\\w.dat"), 0);
    // Counts the files in the scratch folder. Folders are skipped, which also drops the "." and
    // ".." entries, so w.dat should be the one file found.
    WIN32_FIND_DATAW data;
    HANDLE find = ::FindFirstFileW((dir / L"*").c_str(), &data);
    int files = 0;
    if (find != INVALID_HANDLE_VALUE) {
        do {
            if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) ++files;
        } while (::FindNextFileW(find, &data));
        ::FindClose(find);
    }
    EXPECT_EQ(files, 1);  // no temporary file left beside the target
}

TEST(ToolsCrypt, NullArgumentsAreRefused) {
    auto decrypt = reinterpret_cast<tools::DecryptFn>(tools::Export("QovToolsSimpleDecryptStringFromFile"));
    auto encrypt = reinterpret_cast<tools::EncryptFn>(tools::Export("QovToolsSimpleEncryptStringToFile"));
    ASSERT_TRUE(decrypt && encrypt);
    BSTR out = nullptr;
    EXPECT_LT(decrypt(kPassword, L"x.dat", nullptr), 0);
    EXPECT_LT(decrypt(nullptr, L"x.dat", &out), 0);
    EXPECT_LT(decrypt(kPassword, nullptr, &out), 0);
    // The two failed calls before this must leave the output null, so that a caller has nothing to
    // free.
    EXPECT_EQ(out, nullptr);
    EXPECT_LT(encrypt(kPassword, nullptr, L"x.dat"), 0);
    EXPECT_LT(encrypt(kPassword, L"x", nullptr), 0);
}

TEST(ToolsCrypt, FailuresAreLoggedWithoutThePassword) {
    qtest::ScratchDir dir(L"crypt");
    const std::wstring log = dir / L"tools.log";
    ASSERT_EQ(tools::CallText("QovToolsSetLogFileName", log.c_str()), S_OK);
    ASSERT_TRUE(qtest::WriteBytes(dir / L"foreign.dat", "not ours"));
    std::wstring back;
    EXPECT_LT(tools::Decrypt(L"TopSecretPassword", dir / L"foreign.dat", back), 0);
    // Turns logging off before the file is read and before the scratch folder is removed.
    ASSERT_EQ(tools::CallText("QovToolsSetLogFileName", nullptr), S_OK);
    std::string bytes = qtest::ReadBytes(log);
    EXPECT_NE(bytes.find(qtest::Utf16Bytes(L"foreign.dat", false)), std::string::npos);
    // Searches for the beginning of the password, so a shortened copy in the log would be found as
    // well.
    EXPECT_EQ(bytes.find(qtest::Utf16Bytes(L"TopSecret", false)), std::string::npos);
}

}  // namespace
