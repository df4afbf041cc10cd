// The user's lists in the real settings store: tag texts, recent picks, favourite folders and the
// recent documents of a knowledge base.
#include <gtest/gtest.h>

#include <windows.h>

#include "foundation/QovPath.h"
#include "foundation/QovSettings.h"
#include "kbclient/MorvekDocuments.h"
#include "kbclient/MorvekUserLists.h"
#include "tests/support/kb_fixture.h"
#include "winlayer/strings.h"

namespace {

// Exercises the user's lists against the real settings store, with a knowledge base from KbFixture
// where folders, tags or documents have to exist. SetUp runs the base fixture first, since the
// name of the recent-documents section is derived from m_db, then empties the sections so that a
// test does not see entries left by another. The tests write through the Morvek functions, read
// back through the getters, and use Raw to look at the stored keys themselves.
class UserLists : public kbdbt::KbFixture {
protected:
    void SetUp() override {
        KbFixture::SetUp();
        for (const wchar_t* section : {L"UserTagsText", L"RecentPicks", L"FavoriteFolders"})
            MorvekGetSettings()->ClearSection(section);
        MorvekGetSettings()->ClearSection(MorvekGetRecentDocumentsSection(&m_db));
        MorvekGetSettings()->Save();
    }
    // The result of GetValue is dropped, so a caller cannot tell an absent key from an empty one.
    std::wstring Raw(const std::wstring& section, const std::wstring& key) {
        std::wstring value;
        MorvekGetSettings()->GetValue(section, key, value);
        return value;
    }
};

TEST(TagTexts, Normalised) {
    struct Case {
        const wchar_t* text;
        const wchar_t* normalised;
    };
    // The full-width comma and semicolon separate tags like the plain ones. Blanks around a tag
    // and empty tags go, but the blank inside "two words" stays.
    const Case cases[] = {
        {L", one\xFF0Ctwo words\xFF1Bthree ;", L"one;two words;three"},
        {L"a,b", L"a;b"},
        {L" ;; ", L""},
        {L"single", L"single"},
    };
    for (const Case& c : cases) {
        std::wstring text = c.text;
        // The text is changed in place, and one that turns out to hold no tags still counts as
        // success.
        EXPECT_TRUE(MorvekNormalizeTagsText(text));
        EXPECT_EQ(text, c.normalised) << c.text;
    }
}

TEST_F(UserLists, TagTextsJoinTheListOnceAndTheNamedTextsSurviveIt) {
    ASSERT_TRUE(MorvekAddUserTagsText(L"Other", L"untouched"));
    ASSERT_TRUE(MorvekAddUserTagsText(L"Edit", L"red ; green"));
    // The named text comes back exactly as given, while the list holds the tidied form joined with
    // "; ".
    EXPECT_EQ(MorvekGetUserTagsText(L"Edit"), L"red ; green");
    QovStringArray list;
    MorvekGetUserTagsTextList(list);
    EXPECT_EQ(list, QovStringArray{L"red; green"});

    ASSERT_TRUE(MorvekAddUserTagsText(L"", L"RED;GREEN"));  // the same tags in other letter case
    list.clear();
    MorvekGetUserTagsTextList(list);
    EXPECT_EQ(list, QovStringArray{L"red; green"});
    EXPECT_EQ(MorvekGetUserTagsText(L""), L"RED;GREEN");  // kept under "Last"
    EXPECT_EQ(Raw(L"UserTagsText", L"Last"), L"RED;GREEN");

    ASSERT_TRUE(MorvekAddUserTagsText(L"Edit", L"one;two"));
    list.clear();
    MorvekGetUserTagsTextList(list);
    // New texts join at the end of this list, unlike recent picks, which go in at the front.
    EXPECT_EQ(list, (QovStringArray{L"red; green", L"one; two"}));
    // Writing the list touched its Item keys only.
    EXPECT_EQ(MorvekGetUserTagsText(L"Other"), L"untouched");
    EXPECT_EQ(MorvekGetUserTagsText(L"Edit"), L"one;two");

    // A shorter list ends where it ends for every reader.
    ASSERT_TRUE(MorvekSetUserTagsTextList({L"only"}));
    list.clear();
    MorvekGetUserTagsTextList(list);
    EXPECT_EQ(list, QovStringArray{L"only"});
    EXPECT_EQ(MorvekGetUserTagsText(L"Other"), L"untouched");

    ComPtr<IQovTag> tag;
    ASSERT_TRUE(m_db.CreateTag(L"Tagged", L"", tag));
    QovStringArray all;
    ASSERT_TRUE(MorvekGetAllTagsAndTexts(&m_db, all));
    EXPECT_EQ(all, (QovStringArray{L"Tagged", L"only"}));
}

TEST_F(UserLists, RecentPicksKeepTenAndNeverMoveOrTakeDeletedItems) {
    // Eleven picks go in, newest first, and ten are kept: F10 to F1 remain and F0 is lost.
    for (int i = 0; i < 11; ++i) ASSERT_TRUE(MorvekAddRecentPick(L"/F" + std::to_wstring(i) + L"/"));
    QovStringArray picks;
    MorvekGetRecentPicks(picks);
    ASSERT_EQ(picks.size(), 10u);
    EXPECT_EQ(picks.front(), L"/F10/");
    EXPECT_EQ(picks.back(), L"/F1/");  // the oldest fell off
    EXPECT_EQ(Raw(L"RecentPicks", L"Count"), L"10");
    EXPECT_EQ(Raw(L"RecentPicks", L"Item_0"), L"/F10/");

    // A listed pick keeps its place instead of moving to the front, and the deleted-items folder
    // is passed over quietly: both calls succeed with the list unchanged. Only the empty location
    // is reported as a failure.
    ASSERT_TRUE(MorvekAddRecentPick(L"/f5/"));  // already listed, in other letter case
    EXPECT_TRUE(MorvekAddRecentPick(L"/deleted items/"));
    EXPECT_FALSE(MorvekAddRecentPick(L""));
    QovStringArray again;
    MorvekGetRecentPicks(again);
    EXPECT_EQ(again, picks);
}

TEST_F(UserLists, FavouriteFoldersAndTheirFolders) {
    m_db.GetFolderByLocation(L"/Work/", TRUE);
    m_db.GetFolderByLocation(L"/Home/", TRUE);
    ASSERT_TRUE(MorvekAddFavoriteFolder(L"/Work/"));
    // Adding takes the location as text and does not require the folder, so "/Gone/" is listed
    // though no such folder exists.
    ASSERT_TRUE(MorvekAddFavoriteFolder(L"/Gone/"));
    ASSERT_TRUE(MorvekAddFavoriteFolderObject(m_db.GetFolderByLocation(L"/Home/", FALSE).Get()));
    EXPECT_FALSE(MorvekAddFavoriteFolderObject(nullptr));
    EXPECT_TRUE(MorvekAddFavoriteFolder(L"/Deleted Items/"));

    QovStringArray favourites;
    MorvekGetFavoriteFolders(favourites);
    EXPECT_EQ(favourites, (QovStringArray{L"/Home/", L"/Gone/", L"/Work/"}));
    std::vector<ComPtr<IQovFolder>> folders;
    ASSERT_TRUE(MorvekGetFavoriteFolderObjects(&m_db, folders));
    ASSERT_EQ(folders.size(), 2u);  // "/Gone/" has no folder and none is made
    EXPECT_FALSE(m_db.GetFolderByLocation(L"/Gone/", FALSE));

    // Removing a location that is not listed fails, except for the deleted-items folder, which
    // reports success just as adding it did.
    EXPECT_FALSE(MorvekRemoveFavoriteFolder(L"/Nowhere/"));
    EXPECT_TRUE(MorvekRemoveFavoriteFolder(L"/deleted items/"));
    ASSERT_TRUE(MorvekRemoveFavoriteFolder(L"/gone/"));
    favourites.clear();
    MorvekGetFavoriteFolders(favourites);
    EXPECT_EQ(favourites, (QovStringArray{L"/Home/", L"/Work/"}));
}

TEST_F(UserLists, RecentDocumentsOfOneKnowledgeBase) {
    // Every spelling of the folder names one list.
    const std::wstring section = MorvekGetRecentDocumentsSection(&m_db);
    EXPECT_EQ(section.rfind(L"RecentDocuments_", 0), 0u);
    EXPECT_EQ(section.size(), 16u + 32u);
    {
        ComPtr<IQovDatabase> upper = kbdbt::OpenKb(wstr::Upper(m_db.GetDatabasePath()));
        ASSERT_TRUE(upper);
        CMorvekDatabase other;
        other.Attach(upper.Get());
        // Guards the next check: if both objects reported the same spelling, equal sections would
        // prove nothing.
        EXPECT_NE(other.GetDatabasePath(), m_db.GetDatabasePath());
        EXPECT_EQ(MorvekGetRecentDocumentsSection(&other), section);
        upper->Close();
    }

    ComPtr<IQovDocument> kept = NewDoc(L"/Notes/", L"kept"), gone = NewDoc(L"/Notes/", L"gone");
    const std::wstring keptGuid = MorvekGetDocumentGUID(kept.Get());
    MorvekAddRecentDocument(&m_db, MorvekGetDocumentGUID(gone.Get()), L"gone");
    MorvekAddRecentDocument(&m_db, keptGuid, L"old title");
    MorvekAddRecentDocument(&m_db, keptGuid, L"old title");
    // Renamed after it was recorded under "old title", so the reader has to take the title from
    // the document and not from the stored item.
    kept->put_Title(CQovBstr(L"new title"));

    MorvekRecentDocuments documents{{L"x", L"y"}};
    MorvekGetRecentDocuments(&m_db, documents);
    ASSERT_EQ(documents.size(), 3u);  // cleared first; the same document twice
    EXPECT_EQ(documents[0], (std::pair<std::wstring, std::wstring>{keptGuid, L"new title"}));
    EXPECT_EQ(documents[1], documents[0]);

    ASSERT_TRUE(SUCCEEDED(gone->Delete()));
    MorvekGetRecentDocuments(&m_db, documents);
    EXPECT_EQ(documents.size(), 2u);
    // Reading left the stored list as it was; items without a title or a bar are skipped.
    EXPECT_NE(Raw(section, L"Item2"), L"");
    // An item is a GUID, a bar and a title. Both usable items are spoiled here and Item2 names a
    // deleted document, so nothing is left to return.
    MorvekGetSettings()->SetValue(section, L"Item0", L"no bar", 0);
    MorvekGetSettings()->SetValue(section, L"Item1", keptGuid + L"|", 0);
    MorvekGetRecentDocuments(&m_db, documents);
    EXPECT_TRUE(documents.empty());

    MorvekRecentDocuments many;
    // Twelve equal entries come back as ten, so the limit applies without duplicates being merged.
    for (int i = 0; i < 12; ++i) many.push_back({keptGuid, L"t"});
    MorvekSetRecentDocuments(&m_db, many);
    MorvekGetRecentDocuments(&m_db, documents);
    EXPECT_EQ(documents.size(), 10u);
}

}  // namespace
