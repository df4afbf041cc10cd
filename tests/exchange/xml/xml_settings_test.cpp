/*
 * Checks the XML settings store against a scratch file: reading when the file is missing, writing
 * after a change, lists and whole sections, clearing, and what becomes of a file that does not
 * parse. A derived class makes the flagged write save at once, while the tests call the base
 * SetValue when a change should wait for the destructor. That is why many steps sit in their own
 * scope: the store has to be destroyed before the file is read back, either by a fresh store or as
 * raw bytes.
 */
#include "exchange/QovXmlSettings.h"

#include <gtest/gtest.h>

#include "tests/support/log_tail.h"
#include "tests/support/test_util.h"
#include "winlayer/com.h"

namespace {

// The store as its users make it: the flagged write stores at once unless told to wait.
class CTestXmlSettings : public CQovXmlSettings {
public:
    using CQovXmlSettings::CQovXmlSettings;
    BOOL Save() override { return SaveDocument(); }
    using CQovXmlSettings::SetValue;
    // The base write changes the document in memory only; unless QOV_SETTINGS_NO_SAVE is given,
    // the result is then that of Save, so TRUE also means the file was written. The using line
    // above is needed because this override would otherwise hide the base overloads of the same
    // name.
    BOOL SetValue(const std::wstring& section, const std::wstring& key, const std::wstring& value,
                  unsigned flags) override {
        if (!CQovXmlSettings::SetValue(section, key, value)) return FALSE;
        return (flags & QOV_SETTINGS_NO_SAVE) ? TRUE : Save();
    }
};

class XmlSettingsTest : public ::testing::Test {
protected:
    // Declared first, so it outlives the scratch folder, and as a fixture member it also outlives
    // the stores local to a test body.
    CQovComInit m_com;
    qtest::ScratchDir m_dir{L"xmlset"};
    std::wstring File() const { return m_dir / L"settings.xml"; }
};

}  // namespace

TEST_F(XmlSettingsTest, MissingFileReadsEmptyAndIsWrittenOnceChanged) {
    {
        CTestXmlSettings settings(File(), L"Settings");
        // Starts with text in it, to show that a missing key succeeds and empties the value
        // instead of leaving it untouched.
        std::wstring value = L"stale";
        EXPECT_TRUE(settings.GetValue(L"Common", L"Skin", value));
        EXPECT_EQ(value, L"");
        EXPECT_EQ(settings.GetInt(L"Common", L"Size", 7), 7);
        EXPECT_FALSE(settings.IsModified());
    }
    EXPECT_FALSE(qtest::FileExists(File()));  // reads alone write nothing

    {
        CTestXmlSettings settings(File(), L"Settings");
        // The qualified call goes past the override and its immediate save, so the file may appear
        // only when the scope ends.
        EXPECT_TRUE(settings.CQovXmlSettings::SetValue(L"A", L"Key", L"v1"));
        EXPECT_TRUE(settings.IsModified());
        EXPECT_FALSE(qtest::FileExists(File()));
    }
    ASSERT_TRUE(qtest::FileExists(File()));
    CTestXmlSettings reread(File(), L"Settings");
    EXPECT_EQ(reread.GetString(L"a", L"key"), L"v1");  // sections and keys without regard to case
}

TEST_F(XmlSettingsTest, SectionsAndLists) {
    CTestXmlSettings settings(File(), L"Settings");
    // The second entry is found below under Item1, so the numbering of the keys starts at zero.
    EXPECT_TRUE(settings.SetStringArray(L"Recent", {L"one", L"two"}));
    QovStringArray items;
    settings.GetStringArray(L"Recent", items);
    EXPECT_EQ(items, (QovStringArray{L"one", L"two"}));

    // The entry put in beforehand must survive, because GetSection adds to the map it is given.
    QovStringMap map = {{L"old", L"kept"}};
    EXPECT_TRUE(settings.GetSection(L"Recent", map));
    EXPECT_EQ(QovMapGetString(map, L"Item1", L""), L"two");
    EXPECT_EQ(QovMapGetString(map, L"old", L""), L"kept");
    EXPECT_EQ(QovMapGetString(map, L"item1", L"def"), L"def");  // map keys with case

    QovStringMap none;
    EXPECT_TRUE(settings.GetSection(L"NoSuch", none));
    EXPECT_FALSE(QovMapHasItems(none));

    settings.SetInt(L"Num", L"n", 12);
    settings.SetString(L"Num", L"bad", L"x");
    QovStringMap numbers;
    settings.GetSection(L"Num", numbers);
    EXPECT_EQ(QovMapGetInt(numbers, L"n", 0), 12);
    // A value that is present but no number reads as 0; the fallback of 5 is for an absent key
    // only. The flags below follow the same split: x gives FALSE although the fallback is TRUE.
    EXPECT_EQ(QovMapGetInt(numbers, L"bad", 5), 0);
    EXPECT_EQ(QovMapGetInt(numbers, L"absent", 5), 5);
    EXPECT_TRUE(QovMapGetBool(numbers, L"n", FALSE));
    EXPECT_FALSE(QovMapGetBool(numbers, L"bad", TRUE));
    EXPECT_TRUE(QovMapGetBool(numbers, L"absent", TRUE));
    std::wstring text;
    EXPECT_FALSE(QovMapGetString(numbers, L"absent", text));

    EXPECT_TRUE(settings.ClearSection(L"Recent"));
    EXPECT_FALSE(settings.ClearSection(L"NoSuch"));
    // Emptied by hand, so that the two entries read earlier cannot pass for a result of this read.
    items.clear();
    settings.GetStringArray(L"Recent", items);
    EXPECT_TRUE(items.empty());
}

TEST_F(XmlSettingsTest, ClearingWithoutAWriteLeavesTheFile) {
    {
        CTestXmlSettings settings(File(), L"Settings");
        settings.SetString(L"S", L"k", L"v");
    }
    const std::string before = qtest::ReadBytes(File());
    {
        CTestXmlSettings settings(File(), L"Settings");
        // Clearing succeeds in memory but, unlike SetValue, does not make the destructor write, so
        // the bytes on disk stay the same.
        EXPECT_TRUE(settings.ClearSection(L"S"));
    }
    EXPECT_EQ(qtest::ReadBytes(File()), before);
}

TEST_F(XmlSettingsTest, AnUnreadableFileIsSetAsideNotReplaced) {
    const std::string broken = "<Settings><A><Key>v1</Key></A>";  // never closed
    ASSERT_TRUE(qtest::WriteBytes(File(), broken));
    qtest::LogTail log;
    std::wstring aside;
    {
        CTestXmlSettings settings(File(), L"Settings");
        // Opening the store is enough to move the broken file away. The name is copied out because
        // the store is gone by the time the bytes are compared.
        aside = settings.GetSetAsideFileName();
        EXPECT_TRUE(settings.CQovXmlSettings::SetValue(L"A", L"Other", L"new"));
    }
    EXPECT_TRUE(log.Has(L"Failed to load xml file: " + File()));
    ASSERT_FALSE(aside.empty());
    EXPECT_EQ(qtest::ReadBytes(aside), broken);
    CTestXmlSettings reread(File(), L"Settings");
    EXPECT_EQ(reread.GetString(L"A", L"Other"), L"new");
    // The new document starts empty: nothing is carried over from the unreadable file, whose
    // content remains only in the file set aside.
    EXPECT_EQ(reread.GetString(L"A", L"Key"), L"");

    // A second unreadable file does not overwrite the first one set aside.
    ASSERT_TRUE(qtest::WriteBytes(File(), "<again><unclosed>"));
    CTestXmlSettings second(File(), L"Settings");
    EXPECT_NE(second.GetSetAsideFileName(), aside);
    EXPECT_EQ(qtest::ReadBytes(aside), broken);
    EXPECT_EQ(qtest::ReadBytes(second.GetSetAsideFileName()), "<again><unclosed>");
}

TEST_F(XmlSettingsTest, AnUnreadableFileThatCannotMoveIsNeverSavedOver) {
    const std::string broken = "<Settings>";
    ASSERT_TRUE(qtest::WriteBytes(File(), broken));
    // Held open without delete sharing, the file can be neither moved nor replaced.
    HANDLE held = ::CreateFileW(File().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    {
        CTestXmlSettings settings(File(), L"Settings");
        EXPECT_TRUE(settings.GetSetAsideFileName().empty());
        // Changes memory only. Both the explicit save below and the end of the scope must leave
        // the file on disk as it was.
        settings.CQovXmlSettings::SetValue(L"A", L"k", L"v");
        EXPECT_FALSE(settings.Save());
    }
    ::CloseHandle(held);
    EXPECT_EQ(qtest::ReadBytes(File()), broken);
}
