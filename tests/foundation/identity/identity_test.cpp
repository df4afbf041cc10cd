/*
 * Checks where the product names come from, how a process ends when it has none, and how the tools
 * library folder is set. A process keeps the identity it read first, so cases with their own files
 * run in a copy of this program inside a scratch folder. The parent puts files there and starts
 * the copy with a child name; the child writes what it read to out.txt, and the parent compares
 * that and the exit code. The other tests run in the test process itself and must put back any
 * tools folder they change.
 */
#include <gtest/gtest.h>

#include "foundation/QovIdentity.h"
#include "foundation/QovPath.h"
#include "foundation/QovTextFile.h"
#include "tests/support/test_child.h"
#include "tests/support/test_process.h"
#include "tests/support/test_util.h"
#include "winlayer/strings.h"

namespace {

// Children write what they read to out.txt in their program folder as UTF-8 lines.
void WriteOut(const std::wstring& text) {
    // In a child the program folder is the scratch folder, because the copied executable lies
    // there. That is how the parent finds the file.
    qtest::WriteBytes(QovGetAppPath() + L"out.txt", wstr::ToUtf8(text));
}

// Without a product name the process ends inside the first call, so out.txt is never written.
QOV_TEST_CHILD(identity_names) {
    std::wstring product = QovGetProductName();
    WriteOut(product + L"\n" + QovGetInnerProductName() + L"\n" + QovGetCompanyName());
    return 0;
}

QOV_TEST_CHILD(identity_injected) {
    // Must come before any read of the identity, since text set later is ignored.
    QovSetOemText(L"[Common]\nProductName=Injected\n");
    WriteOut(QovGetProductName());
    return 0;
}

// The file is deleted between the two questions. The third number proves that it is really gone,
// so the second answer can only be a remembered one.
QOV_TEST_CHILD(identity_oem_exists_kept) {
    BOOL first = QovOemIniExists();
    ::DeleteFileW((QovGetAppPath() + L"oem.ini").c_str());
    BOOL second = QovOemIniExists();
    WriteOut(wstr::Format(L"%d %d %d", first, second, QovIsFileExists(QovGetAppPath() + L"oem.ini")));
    return 0;
}

QOV_TEST_CHILD(identity_config_dat_optional) {
    // Without a tools library config.dat reads as nothing, whatever oem.ini holds.
    WriteOut(L"[" + QovGetOemValueFromConfigDat(L"Common", L"InnerProductName", TRUE) + L"]");
    return 0;
}

QOV_TEST_CHILD(identity_config_dat_required) {
    // FALSE makes the value required, so the process ends inside this call. Coming back would give
    // exit code 0 and fail the parent's check.
    QovGetOemValueFromConfigDat(L"Common", L"ProductName", FALSE);
    return 0;  // not reached
}

// A scratch program folder holding a copy of this test program and the given files.
class ProgramFolder {
public:
    ProgramFolder() : m_dir(L"ident") {
        // The name matters: the message box is expected to start with "identity.exe".
        m_exe = m_dir / L"identity.exe";
        ::CopyFileW(qtest::SelfPath().c_str(), m_exe.c_str(), FALSE);
    }
    void Put(const std::wstring& name, const std::string& bytes) { qtest::WriteBytes(m_dir / name, bytes); }
    int Run(const char* child) {
        // The quotes keep a folder path with blanks together as one argument.
        std::wstring cmd = L"\"" + m_exe + L"\" --child=" + wstr::FromAnsi(child);
        return qtest::RunProcess(cmd, 60000, m_dir.Path());
    }
    // For a child that ends over its identity: the message boxes it showed, answered.
    int RunAnswering(const char* child, std::vector<std::wstring>& boxes) {
        // Same command as in Run, but an open message box would keep the child waiting, so this
        // way of starting it also answers the boxes.
        std::wstring cmd = L"\"" + m_exe + L"\" --child=" + wstr::FromAnsi(child);
        return qtest::RunAnsweringMessageBoxes(cmd, boxes, 60000, m_dir.Path());
    }
    // Reads as "" when the child ended before writing, which the tests for a missing name rely on.
    std::string Out() { return qtest::ReadBytes(m_dir / L"out.txt"); }
    const std::wstring& Path() const { return m_dir.Path(); }
    bool Ready() const { return qtest::FileExists(m_exe); }

private:
    qtest::ScratchDir m_dir;
    std::wstring m_exe;
};

// A missing or empty inner name falls back to the product name, while a missing company name stays
// empty. With only ProductName=Alpha the child writes "Alpha\nAlpha\n", with nothing after the
// last break.
TEST(ProductIdentity, NamesFromOemIni) {
    struct Case {
        const char* name;
        std::string oem;
        std::string want;  // product, inner, company
    } cases[] = {
        {"full", "[Common]\r\nProductName=Alpha\r\nInnerProductName=AlphaIn\r\nCompanyName=Co\r\n",
         "Alpha\nAlphaIn\nCo"},
        {"inner missing", "[Common]\nProductName=Alpha\n", "Alpha\nAlpha\n"},
        {"inner empty", "[Common]\nProductName=Alpha\nInnerProductName=\n", "Alpha\nAlpha\n"},
        {"case of section and key", "[common]\nproductname=Beta\ninnerproductNAME=BetaIn\n", "Beta\nBetaIn\n"},
        {"utf-16 with mark", qtest::Utf16Bytes(L"[Common]\r\nProductName=Gamma\r\nInnerProductName=G2\r\n", true),
         "Gamma\nG2\n"},
        {"ansi", "[Common]\r\nProductName=Gamma\r\nInnerProductName=G2\r\n", "Gamma\nG2\n"},
        {"other section first", "[Other]\nProductName=No\n[Common]\nProductName=Yes\n", "Yes\nYes\n"},
    };
    for (const Case& c : cases) {
        // A new folder for each row keeps the out.txt of one row from passing as the result of the
        // next.
        ProgramFolder folder;
        ASSERT_TRUE(folder.Ready());
        folder.Put(L"oem.ini", c.oem);
        EXPECT_EQ(folder.Run("identity_names"), 0) << c.name;
        EXPECT_EQ(folder.Out(), c.want) << c.name;
    }
}

TEST(ProductIdentity, OemIniWinsOverConfigDat) {
    ProgramFolder folder;
    folder.Put(L"oem.ini", "[Common]\nProductName=FromOem\n");
    // Content that yields no identity: if it were used in place of oem.ini, the child could not
    // report FromOem.
    folder.Put(L"config.dat", "\x01\x02 not decryptable");
    EXPECT_EQ(folder.Run("identity_names"), 0);
    EXPECT_EQ(folder.Out(), "FromOem\nFromOem\n");
}

// The user is told which file is wrong and where, a line goes to a log that needs no identity, and
// the process ends with a code of its own (not quietly with -1).
TEST(ProductIdentity, MissingProductNameIsToldEndsTheProcessAndIsLogged) {
    struct Case {
        const char* name;
        const wchar_t* file;  // nullptr: no identity file at all
        std::string bytes;
        const wchar_t* named;  // the file the message names
        const wchar_t* says;
    } cases[] = {
        {"no key", L"oem.ini", "[Common]\nInnerProductName=X\n", L"oem.ini", L"holds no product name"},
        {"empty value", L"oem.ini", "[Common]\nProductName=\n", L"oem.ini", L"holds no product name"},
        {"key in other section", L"oem.ini", "[Other]\nProductName=X\n", L"oem.ini", L"holds no product name"},
        {"no section", L"oem.ini", "ProductName=X\n", L"oem.ini", L"holds no product name"},
        {"empty file", L"oem.ini", "", L"oem.ini", L"is empty or damaged"},
        {"garbage", L"oem.ini", std::string("\x8f\x03\xfe\xc1 \x01[\x9d=\xff\r\n\x7f", 14), L"oem.ini",
         L"is empty or damaged"},
        {"nothing but zero bytes", L"oem.ini", std::string(4096, '\0'), L"oem.ini", L"is empty or damaged"},
        {"a folder", L"oem.ini\\", "", L"oem.ini", L"is a folder"},
        {"no identity file", nullptr, "", L"oem.ini", L"is missing"},
        {"config.dat without tools library", L"config.dat", "[Common]\nProductName=Plain\n", L"config.dat",
         L"cannot be read"},
    };
    // Built from the temp folder of this process; the child must resolve to the same folder for
    // its line to be found here.
    std::wstring log = QovGetTempPath();
    QovPathAddBackslash(log);
    log += L"identity.log";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramFolder folder;
        // A trailing backslash in the row asks for a folder named oem.ini in place of a file.
        if (c.file && std::wstring(c.file).back() == L'\\') {
            ASSERT_TRUE(::CreateDirectoryW((folder.Path() + L"oem.ini").c_str(), nullptr));
        } else if (c.file) {
            folder.Put(c.file, c.bytes);
        }
        std::vector<std::wstring> boxes;
        // The exit code shows that the child ended over its identity, and not by a normal return
        // or a crash.
        EXPECT_EQ(folder.RunAnswering("identity_names", boxes), QOV_EXIT_NO_IDENTITY);
        EXPECT_EQ(folder.Out(), "");  // ended before writing anything
        // Stops here when no box came, because the checks below read boxes[0].
        ASSERT_EQ(boxes.size(), 1u);
        // With no identity file at all the message names oem.ini; with only config.dat present it
        // names config.dat.
        const std::wstring path = folder.Path() + c.named;
        EXPECT_TRUE(wstr::StartsWith(boxes[0], L"identity.exe|identity.exe cannot start.")) << boxes[0];
        EXPECT_NE(boxes[0].find(path), std::wstring::npos) << boxes[0];
        EXPECT_NE(boxes[0].find(c.says), std::wstring::npos) << boxes[0];
        std::wstring logged;
        ASSERT_TRUE(QovLoadTextFile(log, logged));
        // Looks for the full path and not only the phrase, so the entry is tied to this row's
        // folder.
        EXPECT_NE(logged.find(L"Cannot start: The identity file " + path), std::wstring::npos) << logged;
    }
}

TEST(ProductIdentity, InjectedTextBeforeFirstRead) {
    ProgramFolder folder;
    folder.Put(L"oem.ini", "[Common]\nProductName=FromFile\n");
    EXPECT_EQ(folder.Run("identity_injected"), 0);
    EXPECT_EQ(folder.Out(), "Injected");
}

TEST(ProductIdentity, InjectedTextAfterFirstReadChangesNothing) {
    // This read fixes the identity of the test process. Without it the injected text could be
    // taken as the first one and would change the names for the tests that follow.
    EXPECT_EQ(QovGetProductName(), L"QovTest");
    QovSetOemText(L"[Common]\nProductName=Other\nInnerProductName=OtherInner\n");
    EXPECT_EQ(QovGetOemValue(L"Common", L"ProductName", FALSE), L"QovTest");
    // The inner name is checked too, because the injected text must not supply values that were
    // not asked for earlier in this test.
    EXPECT_EQ(QovGetInnerProductName(), L"QovTestInner");
    // With TRUE a missing key gives an empty string instead of ending the process.
    EXPECT_EQ(QovGetOemValue(L"Common", L"Home", TRUE), L"");
}

TEST(ProductIdentity, OemIniExistsKeepsFirstAnswer) {
    ProgramFolder folder;
    folder.Put(L"oem.ini", "[Common]\nProductName=A\n");
    EXPECT_EQ(folder.Run("identity_oem_exists_kept"), 0);
    EXPECT_EQ(folder.Out(), "1 1 0");
    EXPECT_TRUE(QovOemIniExists());
}

// oem.ini is complete here, yet both reads fail: asking for config.dat does not fall back to
// oem.ini. The optional read gives an empty value, the required one shows a message and ends the
// process.
TEST(ProductIdentity, ConfigDatReadsFailCleanlyWithoutToolsLibrary) {
    ProgramFolder folder;
    folder.Put(L"oem.ini", "[Common]\nProductName=A\nInnerProductName=B\n");
    folder.Put(L"config.dat", "anything");
    EXPECT_EQ(folder.Run("identity_config_dat_optional"), 0);
    EXPECT_EQ(folder.Out(), "[]");
    std::vector<std::wstring> boxes;
    EXPECT_EQ(folder.RunAnswering("identity_config_dat_required", boxes), QOV_EXIT_NO_IDENTITY);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find(folder.Path() + L"config.dat cannot be read"), std::wstring::npos) << boxes[0];
}

TEST(ToolsLibrary, FolderSetterTakesOnlyExistingFolders) {
    const std::wstring original = QovGetToolsDllPath();
    EXPECT_EQ(original, QovGetAppPath());
    EXPECT_EQ(QovGetToolsDllFileName(), original + L"QovTools.dll");

    // Null, an empty path and a folder that does not exist are all ignored, leaving the current
    // folder in force.
    QovSetToolsDllPath(nullptr);
    QovSetToolsDllPath(L"");
    QovSetToolsDllPath(L"C:\\no\\such\\folder");
    EXPECT_EQ(QovGetToolsDllPath(), original);

    qtest::ScratchDir dir(L"tools");
    // Path() ends with a backslash, which is cut off here. The setter has to add it again, because
    // the file name is formed by appending directly to the folder.
    std::wstring plain = dir.Path().substr(0, dir.Path().size() - 1);
    QovSetToolsDllPath(plain.c_str());
    EXPECT_EQ(QovGetToolsDllPath(), dir.Path());
    EXPECT_EQ(QovGetToolsDllFileName(), dir.Path() + L"QovTools.dll");
    // The setting holds for the whole process, so later tests would otherwise look in the scratch
    // folder.
    QovSetToolsDllPath(original.c_str());
    EXPECT_EQ(QovGetToolsDllPath(), original);
}

TEST(ToolsLibrary, CallsReportFalseWithoutTheLibrary) {
    qtest::ScratchDir dir(L"tools");
    const std::wstring original = QovGetToolsDllPath();
    QovSetToolsDllPath(dir.Path().c_str());  // a folder with no QovTools.dll
    std::wstring plain = L"unchanged";
    EXPECT_FALSE(QovToolsDecryptStringFromFile(L"pw", dir / L"x.dat", plain));
    EXPECT_EQ(plain, L"unchanged");
    EXPECT_FALSE(QovToolsEncryptStringToFile(L"pw", L"text", dir / L"x.dat"));
    // With a source file that exists, the next failure can only come from the missing library. The
    // call after it lacks both.
    ASSERT_TRUE(qtest::WriteBytes(dir / L"src.txt", "text"));
    EXPECT_FALSE(QovToolsEncryptFileToFile(L"pw", dir / L"src.txt", dir / L"x.dat"));
    EXPECT_FALSE(QovToolsEncryptFileToFile(L"pw", dir / L"missing.txt", dir / L"x.dat"));
    // None of the failed calls may leave a target file behind.
    EXPECT_FALSE(qtest::FileExists(dir / L"x.dat"));
    QovSetToolsDllPath(original.c_str());
}

TEST(ToolsLibrary, OemFileNamePrefersOemIni) {
    // Holds because the test program has an oem.ini in its own folder, as
    // OemIniExistsKeepsFirstAnswer also expects.
    EXPECT_EQ(QovGetOemFileName(), QovGetAppPath() + L"oem.ini");
}

}  // namespace
