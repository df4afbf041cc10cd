// The interface's own helpers over an in-memory store: typed reads and the Item0, Item1 ... lists.
#include <gtest/gtest.h>

#include <climits>
#include <map>

#include "foundation/QovSettings.h"

namespace {

// Keeps its values in a map under section, dot and key, and supplies only the storage calls; the
// typed and list helpers under test are inherited. failReads, failKey and saveResult make single
// steps fail, and saves counts the calls to Save.
class MemorySettings : public IQovSettingsBase {
public:
    BOOL Save() override {
        ++saves;
        return saveResult;
    }
    // A missing key is a successful read of an empty text; FALSE is kept for a read that failed.
    BOOL GetValue(const std::wstring& section, const std::wstring& key, std::wstring& value) override {
        if (failReads) return FALSE;
        auto it = values.find(section + L"." + key);
        value = it == values.end() ? std::wstring() : it->second;
        return TRUE;
    }
    BOOL SetValue(const std::wstring& section, const std::wstring& key, const std::wstring& value,
                  unsigned flags) override {
        if (key == failKey) return FALSE;
        values[section + L"." + key] = value;
        if (!(flags & QOV_SETTINGS_NO_SAVE)) Save();
        return TRUE;
    }
    BOOL ClearSection(const std::wstring& section) override {
        // rfind from position 0 tests for a prefix. The dot is part of it, so clearing L leaves a
        // section named L2 alone. erase returns the next position because the erased iterator can
        // no longer be advanced.
        for (auto it = values.begin(); it != values.end();)
            it = it->first.rfind(section + L".", 0) == 0 ? values.erase(it) : std::next(it);
        return TRUE;
    }

    std::map<std::wstring, std::wstring> values;
    bool failReads = false;
    BOOL saveResult = TRUE;
    std::wstring failKey;
    int saves = 0;
};

TEST(SettingsBase, TypedReadsFollowTheStoredText) {
    struct Case {
        const wchar_t* stored;  // nullptr: key missing
        int asInt;
        BOOL asBool;
    };
    // The number is taken from the front of the text, so 12abc gives 12 and abc gives 0. Only an
    // empty or missing text yields the defaults 77 and TRUE. The flag follows the number, which is
    // why the word true reads as FALSE.
    const Case cases[] = {
        {L"12", 12, TRUE},          {L"12abc", 12, TRUE},  {L"abc", 0, FALSE},   {L"", 77, TRUE},
        {nullptr, 77, TRUE},        {L"  -5", -5, TRUE},   {L"+3x", 3, TRUE},    {L"0", 0, FALSE},
        {L"-1", -1, TRUE},          {L"2", 2, TRUE},       {L"true", 0, FALSE},  {L"99999999999", INT_MAX, TRUE},
    };
    for (const Case& c : cases) {
        MemorySettings s;
        if (c.stored) s.values[L"S.k"] = c.stored;
        SCOPED_TRACE(c.stored ? c.stored : L"<missing>");
        EXPECT_EQ(s.GetInt(L"S", L"k", 77), c.asInt);
        EXPECT_EQ(s.GetBool(L"S", L"k", TRUE), c.asBool);
    }
}

TEST(SettingsBase, DefaultsWhenTheReadFailsOrTheTextIsEmpty) {
    MemorySettings s;
    s.values[L"S.k"] = L"5";
    s.values[L"S.e"] = L"";
    EXPECT_EQ(s.GetString(L"S", L"k", L"d"), L"5");
    EXPECT_EQ(s.GetString(L"S", L"e", L"d"), L"d");
    EXPECT_EQ(s.GetString(L"S", L"e", nullptr), L"");
    EXPECT_EQ(s.GetBool(L"S", L"e", FALSE), FALSE);
    s.failReads = true;
    EXPECT_EQ(s.GetString(L"S", L"k", L"d"), L"d");
    EXPECT_EQ(s.GetInt(L"S", L"k", -3), -3);
    EXPECT_EQ(s.GetBool(L"S", L"k", TRUE), TRUE);
}

TEST(SettingsBase, TypedWritesStoreDecimalTextAndOneOrZero) {
    MemorySettings s;
    EXPECT_TRUE(s.SetInt(L"S", L"i", -42));
    EXPECT_TRUE(s.SetBool(L"S", L"b", 7));
    EXPECT_TRUE(s.SetBool(L"S", L"f", FALSE, QOV_SETTINGS_NO_SAVE));
    EXPECT_EQ(s.values[L"S.i"], L"-42");
    EXPECT_EQ(s.values[L"S.b"], L"1");
    EXPECT_EQ(s.values[L"S.f"], L"0");
    // Only the two writes without QOV_SETTINGS_NO_SAVE saved.
    EXPECT_EQ(s.saves, 2);
}

TEST(SettingsBase, StringArraysReplaceTheSectionAndSaveOnce) {
    MemorySettings s;
    // The new list ends at Item2, so a leftover Item3 would be read as its fourth entry unless the
    // section is cleared first.
    s.values[L"L.Item3"] = L"stale";
    s.values[L"Other.Item0"] = L"kept";
    ASSERT_TRUE(s.SetStringArray(L"L", {L"a", L"b", L"c"}));
    EXPECT_EQ(s.saves, 1);
    EXPECT_EQ(s.values.count(L"L.Item3"), 0u);
    QovStringArray items{L"before"};
    EXPECT_TRUE(s.GetStringArray(L"L", items));
    EXPECT_EQ(items, (QovStringArray{L"before", L"a", L"b", L"c"}));  // appended, not cleared

    ASSERT_TRUE(s.SetStringArray(L"L", {L"x", L"", L"z"}));
    items.clear();
    s.GetStringArray(L"L", items);
    EXPECT_EQ(items, QovStringArray{L"x"});  // an empty item ends the list
    EXPECT_EQ(s.values[L"Other.Item0"], L"kept");
}

TEST(SettingsBase, StringArrayReportsAFailedWriteOrSave) {
    MemorySettings s;
    s.failKey = L"Item1";
    EXPECT_FALSE(s.SetStringArray(L"L", {L"a", L"b", L"c"}));
    EXPECT_EQ(s.saves, 0);
    EXPECT_EQ(s.values[L"L.Item0"], L"a");  // written so far, unsaved

    // SetValue returns TRUE here whatever Save reports, so the failure must come from the save
    // SetStringArray makes itself.
    MemorySettings t;
    t.saveResult = FALSE;
    EXPECT_FALSE(t.SetStringArray(L"L", {L"a"}));
}

}  // namespace
