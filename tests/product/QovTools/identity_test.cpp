// The product identity read from a config.dat that QovMakeConfig.exe wrote, in a child process whose
// program folder holds only the test program, QovTools.dll and that config.dat (no oem.ini).
#include <gtest/gtest.h>

#include <cstring>

#include "foundation/QovIdentity.h"
#include "tests/support/test_child.h"
#include "tests/support/test_process.h"
#include "tests/support/test_util.h"

namespace {

// Writes the product name to the file named by its argument; a missing name never comes back here.
QOV_TEST_CHILD(product_name) {
    if (argc < 1) return 2;
    std::wstring name = QovGetProductName();
    std::wstring inner = QovGetInnerProductName();
    std::wstring path(argv[0], argv[0] + std::strlen(argv[0]));
    return qtest::WriteBytes(path, qtest::Utf16Bytes(name + L"|" + inner, false)) ? 0 : 3;
}

class ConfigDatIdentity : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(::CopyFileW(qtest::SelfPath().c_str(), (m_dir / L"idtest.exe").c_str(), FALSE));
        ASSERT_TRUE(::CopyFileW((qtest::ProgramFolder() + L"QovTools.dll").c_str(), (m_dir / L"QovTools.dll").c_str(), FALSE));
        ASSERT_TRUE(qtest::WriteBytes(m_dir / L"identity.ini",
                                      qtest::Utf16Bytes(L"[Common]\r\nProductName=Qov Config \u00c4\r\nInnerProductName=QovInner\r\n", true)));
    }
    // The exit code of QovMakeConfig.exe.
    int MakeConfig(const std::wstring& args) {
        return qtest::RunProcess(L"\"" + qtest::ProgramFolder() + L"QovMakeConfig.exe\" " + args);
    }
    // Any message box the child shows is answered and kept in m_boxes.
    int RunChild() {
        // Temp paths have no blanks; the child's argument goes through the narrow argv.
        return qtest::RunAnsweringMessageBoxes(
            L"\"" + (m_dir / L"idtest.exe") + L"\" --child=product_name " + (m_dir / L"out.txt"), m_boxes, 60000,
            m_dir.Path());
    }
    // The one box the child showed names the unreadable config.dat.
    bool ToldConfigDat() {
        const bool told =
            m_boxes.size() == 1 && m_boxes[0].find(m_dir / L"config.dat cannot be read") != std::wstring::npos;
        m_boxes.clear();
        return told;
    }
    std::vector<std::wstring> m_boxes;
    std::wstring Output() {
        std::string bytes = qtest::ReadBytes(m_dir / L"out.txt");
        return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / 2);
    }
    qtest::ScratchDir m_dir{L"cfgid"};
};

TEST_F(ConfigDatIdentity, ReadsTheProductNameFromConfigDat) {
    ASSERT_EQ(MakeConfig(L"\"" + (m_dir / L"identity.ini") + L"\" \"" + (m_dir / L"config.dat") + L"\""), 0);
    ASSERT_FALSE(qtest::FileExists(m_dir / L"oem.ini"));
    EXPECT_EQ(RunChild(), 0);
    EXPECT_EQ(Output(), L"Qov Config \u00c4|QovInner");
}

TEST_F(ConfigDatIdentity, AnUnreadableConfigDatIsToldAndEndsTheProcess) {
    ASSERT_EQ(MakeConfig(L"\"" + (m_dir / L"identity.ini") + L"\" \"" + (m_dir / L"good.dat") + L"\""), 0);
    const std::string good = qtest::ReadBytes(m_dir / L"good.dat");
    ASSERT_FALSE(good.empty());
    std::string flipped = good;
    flipped[flipped.size() - 3] ^= 0x40;
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"flipped byte", flipped},
        {"truncated", good.substr(0, good.size() - 5)},
        {"plain ini", qtest::ReadBytes(m_dir / L"identity.ini")},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(qtest::WriteBytes(m_dir / L"config.dat", c.bytes));
        EXPECT_EQ(RunChild(), QOV_EXIT_NO_IDENTITY) << c.what;
        EXPECT_TRUE(ToldConfigDat()) << c.what;
        EXPECT_FALSE(qtest::FileExists(m_dir / L"out.txt")) << c.what;
    }
    // Written with another password than the build's.
    ASSERT_EQ(MakeConfig(L"\"" + (m_dir / L"identity.ini") + L"\" \"" + (m_dir / L"config.dat") + L"\" other"), 0);
    EXPECT_EQ(RunChild(), QOV_EXIT_NO_IDENTITY);
    EXPECT_TRUE(ToldConfigDat());
    // No QovTools.dll beside the program.
    ASSERT_EQ(MakeConfig(L"\"" + (m_dir / L"identity.ini") + L"\" \"" + (m_dir / L"config.dat") + L"\""), 0);
    ASSERT_TRUE(::DeleteFileW((m_dir / L"QovTools.dll").c_str()));
    EXPECT_EQ(RunChild(), QOV_EXIT_NO_IDENTITY);
    EXPECT_TRUE(ToldConfigDat());
}

TEST(MakeConfig, WritesWithTheGivenPasswordAndRefusesBadCalls) {
    qtest::ScratchDir dir(L"mkcfg");
    const std::wstring tool = L"\"" + qtest::ProgramFolder() + L"QovMakeConfig.exe\"";
    ASSERT_TRUE(qtest::WriteBytes(dir / L"in.ini", "[Common]\r\nProductName=Ansi\r\n"));
    EXPECT_EQ(qtest::RunProcess(tool + L" \"" + (dir / L"in.ini") + L"\" \"" + (dir / L"out.dat") + L"\" pw1"), 0);
    std::wstring text;
    EXPECT_TRUE(QovToolsDecryptStringFromFile(L"pw1", dir / L"out.dat", text));
    EXPECT_EQ(text, L"[Common]\nProductName=Ansi\n");
    EXPECT_FALSE(QovToolsDecryptStringFromFile(L"pw2", dir / L"out.dat", text));

    EXPECT_EQ(qtest::RunProcess(tool), 1);
    EXPECT_EQ(qtest::RunProcess(tool + L" \"" + (dir / L"missing.ini") + L"\" \"" + (dir / L"x.dat") + L"\""), 2);
    EXPECT_FALSE(qtest::FileExists(dir / L"x.dat"));
    EXPECT_EQ(qtest::RunProcess(tool + L" \"" + (dir / L"in.ini") + L"\" \"" + (dir / L"no\\such\\x.dat") + L"\""), 3);
}

}  // namespace
