// The password verifier: made by the creating open, checked by later opens with a password.
#include <gtest/gtest.h>

#include <string>

#include "tests/product/MorvekCore/store/store_fixture.h"
#include "winlayer/strings.h"

using namespace kbtest;

namespace {

// The opened store is a temporary that is gone when the return statement ends, so each call leaves
// the folder closed for the next one.
bool Opens(const std::wstring& folder, const std::wstring& password, std::wstring& error) {
    // Cleared first, so that a caller reading the text sees only what this open wrote.
    error.clear();
    return kb::Store::Open(folder, password, error) != nullptr;
}

}  // namespace

TEST(KbStorePassword, WrongIsRefusedRightAndEmptyOpen) {
    qtest::ScratchDir dir(L"kb");
    const std::wstring password = L"Gr\u00fcn-Secret-42";
    std::wstring error;
    {
        auto store = kb::Store::Open(dir.Path(), password, error);
        ASSERT_TRUE(store) << Narrow(error);
        ASSERT_TRUE(Put(*store, "k", "v"));
    }
    // The near misses differ in the case of one letter and by a missing last character.
    for (const std::wstring wrong : {L"gr\u00fcn-secret-42", L"Gr\u00fcn-Secret-4", L"x"}) {
        EXPECT_FALSE(Opens(dir.Path(), wrong, error)) << Narrow(wrong);
        EXPECT_FALSE(error.empty());
        // For the wrong password "x" this means the message may not contain that letter at all.
        EXPECT_EQ(error.find(wrong), std::wstring::npos);
        EXPECT_EQ(error.find(password), std::wstring::npos);
    }
    EXPECT_TRUE(Opens(dir.Path(), password, error)) << Narrow(error);
    EXPECT_TRUE(Opens(dir.Path(), L"", error)) << Narrow(error);

    // Neither the text nor its bytes in any encoding are kept in a file of the folder.
    const std::string forms[] = {wstr::ToUtf8(password), qtest::Utf16Bytes(password, false),
                                 wstr::ToAnsi(password), "Secret-42"};
    WIN32_FIND_DATAW fd{};
    HANDLE find = FindFirstFileW((dir.Path() + L"*").c_str(), &fd);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    int files = 0;
    do {
        // In a do-while, continue jumps to the condition, so FindNextFileW still moves on past "."
        // and "..".
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        ++files;
        const std::string bytes = qtest::ReadBytes(dir / fd.cFileName);
        // The plain ASCII tail "Secret-42" also catches an encoding that writes only the u-umlaut
        // differently.
        for (const std::string& form : forms) EXPECT_EQ(bytes.find(form), std::string::npos) << Narrow(fd.cFileName);
    } while (FindNextFileW(find, &fd));
    FindClose(find);
    // Without this, a listing of directories alone would pass with nothing searched.
    EXPECT_GT(files, 0);
}

TEST(KbStorePassword, ABaseCreatedWithoutAPasswordOpensWithAny) {
    qtest::ScratchDir dir(L"kb");
    std::wstring error;
    ASSERT_TRUE(Opens(dir.Path(), L"", error));
    EXPECT_TRUE(Opens(dir.Path(), L"anything", error)) << Narrow(error);
    // The later open with a password does not turn one on.
    EXPECT_TRUE(Opens(dir.Path(), L"something else", error)) << Narrow(error);
}

TEST(KbStorePassword, TheVerifierSurvivesARewriteOfTheJournal) {
    qtest::ScratchDir dir(L"kb");
    std::wstring error;
    {
        auto store = kb::Store::Open(dir.Path(), L"pw", error);
        ASSERT_TRUE(store);
        ASSERT_TRUE(store->Compact(error)) << Narrow(error);
    }
    // This refusal shows that the verifier was carried over: a base without one opens with any
    // password, as the test above shows.
    EXPECT_FALSE(Opens(dir.Path(), L"wrong", error));
    EXPECT_TRUE(Opens(dir.Path(), L"pw", error));
}
