// Which folder a failed sync says is missing: the one that is.
#include <gtest/gtest.h>

#include <string>

#include "app/QovSyncNotice.h"
#include "winlayer/strings.h"

namespace {

TEST(SyncNotice, NamesTheFolderThatIsMissing) {
    const std::wstring target = L"D:\\Sync\\", base = L"E:\\Tasks\\Base\\";
    const struct {
        HRESULT result;
        const wchar_t* says;
        const std::wstring* notNamed;
    } cases[] = {
        {HRESULT_FROM_WIN32(ERROR_DIRECTORY), L"the knowledge base folder E:\\Tasks\\Base\\ cannot be found", &target},
        {HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND), L"the folder D:\\Sync\\ cannot be found", &base},
    };
    for (const auto& c : cases) {
        CQovSyncNotice notice;
        notice.Started(false);
        const std::wstring text = notice.Ended(c.result, target, base);
        EXPECT_NE(text.find(c.says), std::wstring::npos) << wstr::ToUtf8(text);
        EXPECT_EQ(text.find(*c.notNamed), std::wstring::npos) << wstr::ToUtf8(text);
    }
    // Told once per reason: the base missing after the target was is news.
    CQovSyncNotice notice;
    notice.Started(false);
    EXPECT_FALSE(notice.Ended(HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND), target, base).empty());
    notice.Started(false);
    EXPECT_FALSE(notice.Ended(HRESULT_FROM_WIN32(ERROR_DIRECTORY), target, base).empty());
}

}  // namespace
