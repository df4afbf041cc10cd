// The modal input box, about box, date picker and sync options, driven from their own modal loops.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include "foundation/QovDataStore.h"
#include "foundation/QovSettings.h"
#include "tests/product/MorvekControls/controls/controls_fixture.h"

namespace {

using ctest::Click;
using ctest::ItemText;
using ctest::ModalDriver;
using ctest::SetItemText;

using InputBoxTest = ctest::ControlsTest;

TEST_F(InputBoxTest, OnlyOkHandsTheTextBack) {
    struct Case {
        const char* name;
        std::vector<ModalDriver::Step> steps;
        HRESULT hr;
        const wchar_t* text;  // null: no text handed back
    };
    const auto type = [](const wchar_t* text) { return [=](HWND dlg) { SetItemText(dlg, kControlsEdit, text); }; };
    const auto click = [](int id) { return [=](HWND dlg) { Click(dlg, id); }; };
    Case cases[] = {
        {"typed", {type(L"Groceries"), click(IDOK)}, S_OK, L"Groceries"},
        {"default kept", {click(IDOK)}, S_OK, L"Milk"},
        {"emptied", {type(L""), click(IDOK)}, S_OK, L""},
        {"cancelled", {type(L"Other"), click(IDCANCEL)}, S_FALSE, nullptr},
        {"closed", {[](HWND dlg) { ::SendMessageW(dlg, WM_CLOSE, 0, 0); }}, S_FALSE, nullptr},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::wstring> shown;
        c.steps.insert(c.steps.begin(), [&](HWND dlg) {
            shown = {ctest::TextOf(dlg), ItemText(dlg, kControlsPrompt), ItemText(dlg, kControlsEdit)};
        });
        ModalDriver run(std::move(c.steps));
        CQovBstr text;
        EXPECT_EQ(controls->InputBox(CQovBstr(L"New List"), CQovBstr(L"Name of the list:"), CQovBstr(L"Milk"),
                                     text.Address()),
                  c.hr);
        EXPECT_FALSE(run.TimedOut());
        EXPECT_EQ(shown, (std::vector<std::wstring>{L"New List", L"Name of the list:", L"Milk"}));
        if (c.text) {
            ASSERT_NE(text.Get(), nullptr);
            EXPECT_EQ(text.Text(), c.text);
        } else {
            EXPECT_EQ(text.Get(), nullptr);
        }
    }
    EXPECT_EQ(controls->InputBox(nullptr, nullptr, nullptr, nullptr), E_POINTER);
}

using AboutBoxTest = ctest::ControlsTest;

TEST_F(AboutBoxTest, ShowsTheTextUntilOk) {
    std::wstring shown;
    ModalDriver run({[&](HWND dlg) {
        shown = ItemText(dlg, kControlsPrompt);
        Click(dlg, IDOK);
    }});
    EXPECT_EQ(controls->ShowAboutBox(CQovBstr(L"QovTasks")), S_OK);
    EXPECT_EQ(run.Ran(), 1u);
    EXPECT_FALSE(run.TimedOut());
    EXPECT_EQ(shown, L"QovTasks");
}

using DatePickerTest = ctest::ControlsTest;

SYSTEMTIME Picked(HWND dlg) {
    SYSTEMTIME st = {};
    ::SendMessageW(::GetDlgItem(dlg, kControlsDate), DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&st));
    return st;
}

TEST_F(DatePickerTest, AcceptedDayKeepsTheTimeOfDay) {
    SYSTEMTIME start = {2026, 12, 0, 16, 9, 45, 30, 0};
    DATE startValue = 0;
    ASSERT_TRUE(::SystemTimeToVariantTime(&start, &startValue));

    SYSTEMTIME shown = {};
    ModalDriver run({[&](HWND dlg) {
        shown = Picked(dlg);
        SYSTEMTIME day = {2027, 3, 0, 5, 0, 0, 0, 0};
        ::SendMessageW(::GetDlgItem(dlg, kControlsDate), DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&day));
        Click(dlg, IDOK);
    }});
    DATE chosen = 0;
    ASSERT_EQ(controls->SelectDate(startValue, &chosen), S_OK);
    EXPECT_EQ(shown.wYear, 2026);
    EXPECT_EQ(shown.wMonth, 12);
    EXPECT_EQ(shown.wDay, 16);
    SYSTEMTIME result = {};
    ASSERT_TRUE(::VariantTimeToSystemTime(chosen, &result));
    EXPECT_EQ(result.wYear, 2027);
    EXPECT_EQ(result.wMonth, 3);
    EXPECT_EQ(result.wDay, 5);
    EXPECT_EQ(result.wHour, 9);
    EXPECT_EQ(result.wMinute, 45);
    EXPECT_EQ(result.wSecond, 30);
}

TEST_F(DatePickerTest, CancelLeavesTheDateAlone) {
    ModalDriver run({[](HWND dlg) { Click(dlg, IDCANCEL); }});
    DATE chosen = 123.0;
    EXPECT_EQ(controls->SelectDate(46000.5, &chosen), S_FALSE);
    EXPECT_EQ(chosen, 123.0);
    EXPECT_EQ(run.Ran(), 1u);
}

// The sync options write the shared settings file; each test puts the values it found back.
class SyncOptionsTest : public ctest::ControlsTest {
protected:
    void SetUp() override {
        ctest::ControlsTest::SetUp();
        m_enabled = Stored(L"SyncEnabled");
        m_minutes = Stored(L"SyncMinutes");
        Store(L"1", L"30");
    }
    void TearDown() override {
        Store(m_enabled, m_minutes);
        ctest::ControlsTest::TearDown();
    }
    // What a new reader of the settings file sees.
    static std::wstring Stored(const wchar_t* key) {
        CMorvekSettings fresh(MorvekGetSettingsFileName());
        return fresh.GetString(L"Sync", key);
    }
    static void Store(const std::wstring& enabled, const std::wstring& minutes) {
        CMorvekSettings fresh(MorvekGetSettingsFileName());
        fresh.SetString(L"Sync", L"SyncEnabled", enabled, QOV_SETTINGS_NO_SAVE);
        fresh.SetString(L"Sync", L"SyncMinutes", minutes);
    }

private:
    std::wstring m_enabled, m_minutes;
};

TEST_F(SyncOptionsTest, OkWritesBothValues) {
    std::vector<std::wstring> shown;
    ModalDriver run({[&](HWND dlg) {
        shown = {std::to_wstring(::IsDlgButtonChecked(dlg, kControlsCheck)), ItemText(dlg, kControlsEdit)};
        Click(dlg, kControlsCheck);
        SetItemText(dlg, kControlsEdit, L"45");
        Click(dlg, IDOK);
    }});
    EXPECT_EQ(controls->ShowSyncOptions(0x100000), S_OK);
    EXPECT_EQ(shown, (std::vector<std::wstring>{L"1", L"30"}));
    EXPECT_EQ(Stored(L"SyncEnabled"), L"0");
    EXPECT_EQ(Stored(L"SyncMinutes"), L"45");
}

TEST_F(SyncOptionsTest, MinutesOutsideTheRangeKeepTheDialogOpen) {
    for (const wchar_t* bad : {L"0", L"10081", L"-5", L"abc", L""}) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(bad)));
        std::wstring hint;
        bool stillOpen = false;
        ModalDriver run({[&](HWND dlg) {
                             SetItemText(dlg, kControlsEdit, bad);
                             Click(dlg, IDOK);
                         },
                         [&](HWND dlg) {
                             stillOpen = true;
                             hint = ItemText(dlg, kControlsError);
                             Click(dlg, IDCANCEL);
                         }});
        EXPECT_EQ(controls->ShowSyncOptions(0x100000), S_FALSE);
        EXPECT_TRUE(stillOpen);
        EXPECT_FALSE(hint.empty());
        EXPECT_EQ(Stored(L"SyncMinutes"), L"30");
    }
    // Both ends of the range are taken.
    for (const wchar_t* good : {L"1", L"10080"}) {
        ModalDriver run({[&](HWND dlg) {
            SetItemText(dlg, kControlsEdit, good);
            Click(dlg, IDOK);
        }});
        EXPECT_EQ(controls->ShowSyncOptions(0x100000), S_OK);
        EXPECT_EQ(Stored(L"SyncMinutes"), good);
        EXPECT_EQ(Stored(L"SyncEnabled"), L"1");
    }
}

TEST_F(SyncOptionsTest, CancelWritesNothing) {
    ModalDriver run({[](HWND dlg) {
        Click(dlg, kControlsCheck);
        SetItemText(dlg, kControlsEdit, L"99");
        Click(dlg, IDCANCEL);
    }});
    EXPECT_EQ(controls->ShowSyncOptions(0x100000), S_FALSE);
    EXPECT_EQ(Stored(L"SyncEnabled"), L"1");
    EXPECT_EQ(Stored(L"SyncMinutes"), L"30");
}

}  // namespace
