// Every program of the product, copied alone into a folder without a readable identity file: each
// tells the user which file is wrong and where, and ends with the code for a missing identity.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "foundation/QovIdentity.h"
#include "tests/support/test_process.h"
#include "tests/support/test_util.h"
#include "winlayer/strings.h"

namespace {

TEST(ProgramsWithoutIdentity, EachTellsTheUserWhichFileAndEnds) {
    const std::wstring bin = qtest::ProgramFolder();
    const struct {
        const wchar_t* name;
        // QovTasks.exe is built in a sibling of the program folder, the others in the folder
        // itself, so each entry carries its full source path.
        std::wstring built;
    } programs[] = {
        {L"QovTasks.exe", bin + L"..\\QovTasks\\QovTasks.exe"},
        {L"Qov.exe", bin + L"Qov.exe"},
        {L"MorvekCalendar.exe", bin + L"MorvekCalendar.exe"},
        {L"QovHtmlEditor.exe", bin + L"QovHtmlEditor.exe"},
    };
    const struct {
        const char* what;
        // When false no file is written and bytes goes unused; that keeps an absent file apart
        // from one with unusable content.
        bool present;
        std::string bytes;
        const wchar_t* says;
    } identities[] = {
        {"missing", false, "", L"is missing"},
        {"zero bytes", true, std::string(2048, '\0'), L"is empty or damaged"},
        {"no section", true, "ProductName=Qov\r\n", L"is empty or damaged: it holds no product name"},
    };
    for (const auto& program : programs) {
        for (const auto& identity : identities) {
            SCOPED_TRACE(wstr::ToUtf8(program.name) + ", identity " + identity.what);
            qtest::ScratchDir dir(L"noident");
            // Only the program itself is copied into the fresh folder, so it can find no identity
            // file but the one written below.
            ASSERT_TRUE(::CopyFileW(program.built.c_str(), (dir / program.name).c_str(), FALSE));
            if (identity.present) {
                ASSERT_TRUE(qtest::WriteBytes(dir / L"oem.ini", identity.bytes));
            }
            std::vector<std::wstring> boxes;
            // The database path points to a kb folder that does not exist yet, so its absence
            // afterwards shows that the program stopped before creating it.
            const int code = qtest::RunAnsweringMessageBoxes(
                L"\"" + (dir / program.name) + L"\" /DatabasePath=" + (dir / L"kb\\"), boxes, 60000, dir.Path());
            EXPECT_EQ(code, QOV_EXIT_NO_IDENTITY);
            // An assertion, because the checks below index boxes[0]. It also rules out a second
            // message for the same fault.
            ASSERT_EQ(boxes.size(), 1u);
            // A box arrives as one string, its title, a bar and its text, so for Qov.exe it starts
            // with "Qov.exe|Qov.exe cannot start."
            EXPECT_TRUE(wstr::StartsWith(boxes[0], std::wstring(program.name) + L"|" + program.name + L" cannot start."))
                << wstr::ToUtf8(boxes[0]);
            // The message must name the full path of the file in the program's own folder,
            // followed by the wording for this kind of damage.
            EXPECT_NE(boxes[0].find(L"The identity file " + (dir / L"oem.ini") + L" " + identity.says), std::wstring::npos)
                << wstr::ToUtf8(boxes[0]);
            EXPECT_EQ(::GetFileAttributesW((dir / L"kb").c_str()), INVALID_FILE_ATTRIBUTES) << "nothing was opened";
        }
    }
}

}  // namespace
