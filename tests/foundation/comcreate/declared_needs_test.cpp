// A test program's declared libraries are checked before any case runs: a copy of this program
// started in a folder that lacks one of them refuses to run, and runs once they are all there.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/test_util.h"
#include "winlayer/strings.h"

namespace {

TEST(DeclaredNeeds, WithoutADeclaredLibraryTheProgramFailsAndWithThemAllItRuns) {
    const std::vector<std::wstring> needs = qtest::DeclaredNeeds();
    // The file names the targets of this program's CMakeLists build, not the target names.
    for (const wchar_t* file : {L"MorvekCore.dll", L"QovTestCom.dll"})
        ASSERT_NE(std::find(needs.begin(), needs.end(), file), needs.end()) << wstr::ToUtf8(file);
    qtest::ScratchDir dir(L"needs");
    const std::wstring exe = dir / L"t.exe";
    ASSERT_TRUE(::CopyFileW(qtest::SelfPath().c_str(), exe.c_str(), FALSE));
    for (const std::wstring& need : needs)
        ASSERT_TRUE(::CopyFileW((qtest::ProgramFolder() + need).c_str(), (dir / need).c_str(), FALSE)) << wstr::ToUtf8(need);
    const std::wstring command = L"\"" + exe + L"\" --gtest_filter=-*";  // no case: only the check
    EXPECT_EQ(qtest::RunProcess(command, 60000, dir.Path()), 0);
    for (const std::wstring& need : needs) {
        SCOPED_TRACE(wstr::ToUtf8(need));
        const std::wstring away = dir / (need + L".away");
        ASSERT_TRUE(::MoveFileW((dir / need).c_str(), away.c_str()));
        EXPECT_EQ(qtest::RunProcess(command, 60000, dir.Path()), qtest::kMissingNeedExit);
        ASSERT_TRUE(::MoveFileW(away.c_str(), (dir / need).c_str()));
    }
}

}  // namespace
