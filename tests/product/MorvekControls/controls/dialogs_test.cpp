// The modal input box, about box, date picker and sync options, driven from their own modal loops.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <shlobj.h>

#include <optional>

#include "foundation/QovDataStore.h"
#include "foundation/QovSettings.h"
#include "tests/product/MorvekControls/controls/controls_fixture.h"
#include "tests/support/clipboard_text.h"
#include "tests/support/kb_fixture.h"
#include "tests/support/test_screenshot.h"
#include "tests/support/test_util.h"
#include "winlayer/strings.h"

namespace {

using ctest::Click;
using ctest::ItemText;
using ctest::ModalDriver;
using ctest::SetItemText;

using InputBoxTest = ctest::ControlsTest;

// Each case opens the box once. InputBox blocks in its modal loop, so the steps are handed to the
// ModalDriver before the call, and the results are checked after it returns.
TEST_F(InputBoxTest, OnlyOkHandsTheTextBack) {
    struct Case {
        const char* name;
        std::vector<ModalDriver::Step> steps;
        HRESULT hr;
        const wchar_t* text;  // null: no text handed back
    };
    // The step keeps just the pointer, so the text must live until the dialog has run; the
    // literals do, and so does huge, declared outside the loop.
    const auto type = [](const wchar_t* text) { return [=](HWND dlg) { SetItemText(dlg, kControlsEdit, text); }; };
    const auto click = [](int id) { return [=](HWND dlg) { Click(dlg, id); }; };
    // Ctrl+V into the box, its text chosen first.
    const auto paste = [](const wchar_t* text) {
        return [=](HWND dlg) {
            HWND edit = ::GetDlgItem(dlg, kControlsEdit);
            ::SendMessageW(edit, EM_SETSEL, 0, -1);
            // A failing ASSERT_TRUE returns from this step alone, not from the test, which is why
            // the lambda has to return void.
            ASSERT_TRUE(qtest::PutTextOnClipboard(text));
            ::SendMessageW(edit, WM_PASTE, 0, 0);
        };
    };
    // 40001 characters, above the 32767 an edit control accepts from the user by default. The "!"
    // at the end shows that the tail of the paste arrived as well.
    const std::wstring huge = std::wstring(40000, L'h') + L"!";
    // In the first case "\r\n" and a lone "\n" each turn into one space, while the tab stays.
    // "Milk" is the default passed to every call, so "default kept" gets it back untouched.
    Case cases[] = {
        {"lines pasted", {paste(L"Milk\r\nBread\nEggs\tTea"), click(IDOK)}, S_OK, L"Milk Bread Eggs\tTea"},
        {"a long title pasted", {paste(huge.c_str()), click(IDOK)}, S_OK, huge.c_str()},
        {"typed", {type(L"Groceries"), click(IDOK)}, S_OK, L"Groceries"},
        {"default kept", {click(IDOK)}, S_OK, L"Milk"},
        {"emptied", {type(L""), click(IDOK)}, S_OK, L""},
        {"cancelled", {type(L"Other"), click(IDCANCEL)}, S_FALSE, nullptr},
        {"closed", {[](HWND dlg) { ::SendMessageW(dlg, WM_CLOSE, 0, 0); }}, S_FALSE, nullptr},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::wstring> shown;
        // Put in front of the case's own steps, so the title, prompt and default are read before
        // typing or pasting changes the edit box.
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
        // An emptied box that was accepted still hands back a non-null string. That pointer is
        // what tells it from a cancelled one, so it is checked before the text is.
        if (c.text) {
            ASSERT_NE(text.Get(), nullptr);
            EXPECT_EQ(text.Text(), c.text);
        } else {
            EXPECT_EQ(text.Get(), nullptr);
        }
    }
    // No driver is alive here, so a box opened by this call would have nobody to close it. The
    // missing out pointer has to be refused before the dialog comes up.
    EXPECT_EQ(controls->InputBox(nullptr, nullptr, nullptr, nullptr), E_POINTER);
}

using AboutBoxTest = ctest::ControlsTest;

TEST_F(AboutBoxTest, ShowsTheTextUntilOk) {
    std::wstring shown;
    ModalDriver run({[&](HWND dlg) {
        // The text is read inside the step because the dialog's controls are gone once
        // ShowAboutBox returns.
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
    // Zeroed first, so if the control fills nothing in, the caller compares against year 0 and not
    // against stray memory.
    SYSTEMTIME st = {};
    ::SendMessageW(::GetDlgItem(dlg, kControlsDate), DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&st));
    return st;
}

TEST_F(DatePickerTest, AcceptedDayKeepsTheTimeOfDay) {
    // 16 December 2026, 09:45:30. The third field is the day of the week, which the conversion to
    // DATE ignores, so 0 will do.
    SYSTEMTIME start = {2026, 12, 0, 16, 9, 45, 30, 0};
    DATE startValue = 0;
    ASSERT_TRUE(::SystemTimeToVariantTime(&start, &startValue));

    SYSTEMTIME shown = {};
    ModalDriver run({[&](HWND dlg) {
        shown = Picked(dlg);
        // The new day is set with a time of midnight, so the 09:45:30 expected at the end can come
        // only from startValue. In a DATE the whole part counts days and the fraction is the time:
        // 35130 of 86400 seconds, about 0.4066.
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
    // A marker unlike the date passed in, so that both a copy of the start date and a cleared
    // value would be noticed after Cancel.
    DATE chosen = 123.0;
    EXPECT_EQ(controls->SelectDate(46000.5, &chosen), S_FALSE);
    EXPECT_EQ(chosen, 123.0);
    EXPECT_EQ(run.Ran(), 1u);
}

// The sync options write the shared settings file; each test puts the values it found back.
class SyncOptionsTest : public ctest::ControlsTest {
protected:
    // The stored values are read before they are overwritten with the known start of enabled, 30
    // minutes and no folder, which the tests below count on. If the base SetUp fails, it returns
    // only from itself; the values are still saved here, so TearDown has the right ones to put
    // back.
    void SetUp() override {
        ctest::ControlsTest::SetUp();
        m_enabled = Stored(L"SyncEnabled");
        m_minutes = Stored(L"SyncMinutes");
        m_folder = Stored(L"TargetFolder");
        Store(L"1", L"30");
        StoreFolder(L"");
    }
    // Runs even when a test body left early through an ASSERT, so the settings found are put back
    // then too.
    void TearDown() override {
        Store(m_enabled, m_minutes);
        StoreFolder(m_folder);
        ctest::ControlsTest::TearDown();
    }
    // Types the text into the control and presses OK; the hint the dialog shows when it stays open
    // (it is cancelled then), or nullopt when OK closed it.
    std::optional<std::wstring> Refused(int control, const std::wstring& typed) {
        // The second step needs a dialog that is still open after OK. If OK closed it, that step
        // never runs and the hint stays unset. A hint that is set but empty still counts as
        // refused, which is why callers also check that it has text.
        std::optional<std::wstring> hint;
        ModalDriver run({[&](HWND dlg) {
                             SetItemText(dlg, control, typed);
                             Click(dlg, IDOK);
                         },
                         [&](HWND dlg) {
                             hint = ItemText(dlg, kControlsError);
                             Click(dlg, IDCANCEL);
                         }});
        const HRESULT hr = controls->ShowSyncOptions(0x100000);
        // Ties the two outcomes to the return value: a refused entry ends in Cancel and S_FALSE,
        // an accepted one in S_OK.
        EXPECT_EQ(hr, hint ? S_FALSE : S_OK);
        return hint;
    }
    static void StoreFolder(const std::wstring& folder) {
        CMorvekSettings fresh(MorvekGetSettingsFileName());
        fresh.SetString(L"Sync", L"TargetFolder", folder);
    }
    // What a new reader of the settings file sees.
    static std::wstring Stored(const wchar_t* key) {
        CMorvekSettings fresh(MorvekGetSettingsFileName());
        return fresh.GetString(L"Sync", key);
    }
    static void Store(const std::wstring& enabled, const std::wstring& minutes) {
        CMorvekSettings fresh(MorvekGetSettingsFileName());
        // The first value is set without saving, and the second call, which lacks the flag, saves
        // both together.
        fresh.SetString(L"Sync", L"SyncEnabled", enabled, QOV_SETTINGS_NO_SAVE);
        fresh.SetString(L"Sync", L"SyncMinutes", minutes);
    }

private:
    std::wstring m_enabled, m_minutes, m_folder;
};

TEST_F(SyncOptionsTest, OkWritesBothValues) {
    std::vector<std::wstring> shown;
    ModalDriver run({[&](HWND dlg) {
        // A ticked box reads as BST_CHECKED, which is 1, so the state can be compared as the text
        // "1" along with the minutes.
        shown = {std::to_wstring(::IsDlgButtonChecked(dlg, kControlsCheck)), ItemText(dlg, kControlsEdit)};
        // A click toggles the box. It starts ticked because SetUp stored "1", so "0" is expected
        // in the file afterwards.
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
    // 0 and 10081 lie just outside the accepted range of 1 to 10080 minutes, the latter being 7 *
    // 24 * 60. The others are a negative number, letters and an empty box.
    for (const wchar_t* bad : {L"0", L"10081", L"-5", L"abc", L""}) {
        // PrintToString puts quotes around the text, so the empty entry can still be seen in a
        // failure message.
        SCOPED_TRACE(testing::PrintToString(std::wstring(bad)));
        const std::optional<std::wstring> hint = Refused(kControlsEdit, bad);
        ASSERT_TRUE(hint) << "the dialog closed";
        EXPECT_FALSE(hint->empty());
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
        // The check box was not touched, so OK writes back the state it was shown with.
        EXPECT_EQ(Stored(L"SyncEnabled"), L"1");
    }
}

TEST_F(SyncOptionsTest, CancelWritesNothing) {
    // Both controls are changed before Cancel, so the old values found below show that edits reach
    // the file only through OK.
    ModalDriver run({[](HWND dlg) {
        Click(dlg, kControlsCheck);
        SetItemText(dlg, kControlsEdit, L"99");
        Click(dlg, IDCANCEL);
    }});
    EXPECT_EQ(controls->ShowSyncOptions(0x100000), S_FALSE);
    EXPECT_EQ(Stored(L"SyncEnabled"), L"1");
    EXPECT_EQ(Stored(L"SyncMinutes"), L"30");
}

BOOL CALLBACK MatchFolderPicker(HWND hwnd, LPARAM p) {
    wchar_t cls[16] = {};
    ::GetClassNameW(hwnd, cls, 16);
    // "#32770" is the window class of standard dialogs, which the sync options and the picker
    // share. The one holding the Browse button is the options dialog, so it is passed over. TRUE
    // goes on with the enumeration, and FALSE ends it at the match.
    if (std::wstring(cls) != L"#32770" || !::IsWindowVisible(hwnd) || ::GetDlgItem(hwnd, kControlsBrowse)) return TRUE;
    *reinterpret_cast<HWND*>(p) = hwnd;
    return FALSE;
}

// The folder picker the sync options opened over themselves, or NULL.
HWND FolderPicker() {
    // Stays null when no window matches. Looking at this thread's windows is enough, since the
    // dialogs run on the test's thread, and so does the timer callback that asks.
    HWND found = nullptr;
    ::EnumThreadWindows(::GetCurrentThreadId(), &MatchFolderPicker, reinterpret_cast<LPARAM>(&found));
    return found;
}

// The text of the item the picker's folder tree has selected.
std::wstring PickerSelection(HWND picker) {
    // Searches the picker's direct children. A missing tree, no selected item and a failed read
    // all give an empty text, which BrowseStep takes as "not selected yet" and tries again.
    HWND tree = ::FindWindowExW(picker, nullptr, WC_TREEVIEWW, nullptr);
    if (!tree) return L"";
    TVITEMW item{};
    wchar_t text[MAX_PATH] = {};
    item.mask = TVIF_TEXT;
    item.hItem = reinterpret_cast<HTREEITEM>(::SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
    item.pszText = text;
    item.cchTextMax = MAX_PATH;
    if (!item.hItem || !::SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item))) return L"";
    return text;
}

// Drives the sync options' Browse... from a timer: the picker comes up in its own modal loop after
// the click, when it is ready, so each window is waited for before it is acted on. The picker fills
// its folder tree as it goes, so a selection asked for too early is asked for again until it shows.
struct BrowseDriver {
    // The test fills in the first two: chosen is the full path with its backslash, name the label
    // the tree shows for that folder. boxAfterBrowse is read from the options once the picker has
    // gone.
    std::wstring chosen, name, boxAfterBrowse;
    // What the next tick waits for: 0 the options dialog, 1 the picker, 2 the right selection in
    // its tree, 3 the picker's closing. 4 means OK was posted to the options and nothing is left
    // to do.
    int state = 0;
    int ticks = 0;
    bool pickerShown = false;
};
// Global because a timer callback gets no pointer of the caller's. The test assigns a new value
// before it starts the timer.
BrowseDriver g_browse;

void CALLBACK BrowseStep(HWND, UINT, UINT_PTR, DWORD) {
    if (++g_browse.ticks > 400) return;  // 20 s: the test fails on what did not happen
    HWND options = ctest::FindThreadDialog();
    // The picker is a dialog too, so a dialog without the Browse button is not taken for the
    // options.
    if (options && !::GetDlgItem(options, kControlsBrowse)) options = nullptr;
    HWND picker = FolderPicker();
    switch (g_browse.state) {
    case 0:
        if (!options) return;
        // The click is posted, not sent: the picker's modal loop runs inside the handling of the
        // click, so a sent one would hold this callback until the picker had closed.
        g_browse.state = 1;
        ::PostMessageW(::GetDlgItem(options, kControlsBrowse), BM_CLICK, 0, 0);
        return;
    case 1:
        if (!picker) return;
        g_browse.pickerShown = true;
        // TRUE in the message below says that the selection is given as a path string and not as
        // an item id list.
        g_browse.state = 2;
        ::SendMessageW(picker, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(g_browse.chosen.c_str()));
        return;
    case 2:
        if (!picker) return;
        // The tree labels a folder with its last part alone, so the selection is compared with
        // name, such as "Meeting Place", and not with the full path. OK is posted only once they
        // match; earlier it would accept whatever folder was selected then.
        if (PickerSelection(picker) != g_browse.name) {
            ::SendMessageW(picker, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(g_browse.chosen.c_str()));
            return;
        }
        g_browse.state = 3;
        ::PostMessageW(picker, WM_COMMAND, IDOK, 0);
        return;
    case 3:
        // The box is read only after the picker has gone and before OK is posted, while the
        // options dialog still exists.
        if (picker || !options) return;
        g_browse.state = 4;
        g_browse.boxAfterBrowse = ItemText(options, kControlsFolder);
        ::PostMessageW(options, WM_COMMAND, IDOK, 0);
        return;
    default: return;
    }
}

// Refused folders keep the dialog open with a text that names the folder; a good one is stored
// with its backslash, shown again the next time, and an emptied box stores no folder.
TEST_F(SyncOptionsTest, TheFolderIsCheckedThenStoredAndShownAgain) {
    qtest::ScratchDir dir(L"syncopt");
    const std::wstring good = dir / L"Shared Sync";
    ASSERT_TRUE(::CreateDirectoryW(good.c_str(), nullptr));
    ASSERT_TRUE(qtest::WriteBytes(dir / L"a file", "x"));
    // Each text is refused for a reason of its own. "a file" exists but is no folder, so it is
    // reported like a missing one. "Shared*" would match "Shared Sync" in a file search, yet it is
    // not a path.
    const struct {
        std::wstring typed;
        const wchar_t* says;
    } refused[] = {
        {dir / L"not there", L"does not exist"},
        {L"relative\\folder", L"is not the full path of a folder"},
        {dir / L"a file", L"does not exist"},
        {dir / L"Shared*", L"is not the full path of a folder"},
        // The Unix /sys through Wine's drive Z: takes no new file, even for root.
        {L"Z:\\sys", L"cannot be written to"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(wstr::ToUtf8(c.typed));
        const std::optional<std::wstring> hint = Refused(kControlsFolder, c.typed);
        ASSERT_TRUE(hint) << "the dialog closed";
        EXPECT_NE(hint->find(c.says), std::wstring::npos) << wstr::ToUtf8(*hint);
        EXPECT_NE(hint->find(c.typed), std::wstring::npos) << wstr::ToUtf8(*hint);
        // SetUp stored no folder, so anything found here would have come from the refused entry.
        EXPECT_EQ(Stored(L"TargetFolder"), L"");
    }
    // The two entries are "Shared Sync" and "a file" made above. A folder created for "not there"
    // would also raise the count.
    EXPECT_TRUE(qtest::FolderEntries(dir.Path()).size() == 2u) << "the write probe was left behind";

    ModalDriver accept({[&](HWND dlg) {
        // Blanks around the path are dropped and a backslash is added, so "  X " is stored as
        // "X\".
        SetItemText(dlg, kControlsFolder, L"  " + good + L" ");
        Click(dlg, IDOK);
    }});
    EXPECT_EQ(controls->ShowSyncOptions(0x100000), S_OK);
    EXPECT_EQ(Stored(L"TargetFolder"), good + L"\\");
    EXPECT_EQ(Stored(L"SyncMinutes"), L"30");
    EXPECT_TRUE(qtest::FolderEntries(good + L"\\").empty()) << "the write probe was left behind";

    std::wstring shown, picture;
    qtest::GdiplusSession gdiplus;
    ModalDriver again({[&](HWND dlg) {
        shown = ItemText(dlg, kControlsFolder);
        // The picture is taken before the box is emptied, so it shows the stored folder.
        picture = qtest::SaveWindowPicture(dlg, L"sync-options.png");
        SetItemText(dlg, kControlsFolder, L"");
        Click(dlg, IDOK);
    }});
    EXPECT_EQ(controls->ShowSyncOptions(0x100000), S_OK);
    EXPECT_EQ(shown, good + L"\\");
    EXPECT_FALSE(picture.empty()) << "no picture of the sync options";
    // Unlike the minutes, an empty folder box is accepted: OK closes the dialog and the stored
    // folder is cleared.
    EXPECT_EQ(Stored(L"TargetFolder"), L"");
}

// Browse... opens the shell's folder picker at the folder in the box; what is chosen there comes
// back into the box, and two knowledge bases then meet in that folder.
TEST_F(SyncOptionsTest, TheFolderChosenWithBrowseIsWhereTwoKnowledgeBasesMeet) {
    qtest::ScratchDir dir(L"syncbrowse");
    const std::wstring chosen = dir / L"Meeting Place";
    ASSERT_TRUE(::CreateDirectoryW(chosen.c_str(), nullptr));
    // The fields not named here take their defaults, so state and ticks start from zero again.
    g_browse = BrowseDriver{chosen + L"\\", L"Meeting Place"};
    // Started before the blocking call, because the dialogs' own message loops are what dispatch
    // its ticks. With no window given, the id returned is the one KillTimer needs.
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 50, &BrowseStep);
    const HRESULT hr = controls->ShowSyncOptions(0x100000);
    ::KillTimer(nullptr, timer);
    EXPECT_EQ(hr, S_OK);
    EXPECT_EQ(g_browse.state, 4);
    EXPECT_TRUE(g_browse.pickerShown);
    EXPECT_EQ(g_browse.boxAfterBrowse, chosen + L"\\");
    // An ASSERT, because the sync runs below depend on this stored folder.
    ASSERT_EQ(Stored(L"TargetFolder"), chosen + L"\\");

    // A list made in one knowledge base reaches the other through the chosen folder, by the sync
    // entry run as the product runs it.
    const std::wstring a = dir / L"kbA\\", b = dir / L"kbB\\";
    {
        ComPtr<IQovDatabase> db = kbdbt::OpenKb(a);
        ASSERT_TRUE(db);
        ComPtr<IDispatch> doc;
        ASSERT_HRESULT_SUCCEEDED(db->CreateDocument(CQovBstr(L"/My Tasks/Inbox/"), CQovBstr(L"Shared list"), &doc));
        db->Close();
        // Opened once so that it exists without a list of its own; the one document counted at the
        // end must then have come through the sync.
        ComPtr<IQovDatabase> other = kbdbt::OpenKb(b);
        ASSERT_TRUE(other);
        other->Close();
    }
    const std::wstring bin = qtest::ProgramFolder();
    // The order matters: the run for a leaves the list in the shared folder, and the run for b
    // picks it up there. With one run each, the other way round b would find nothing.
    for (const std::wstring& kb : {a, b}) {
        const std::wstring line = L"\"" + bin + L"Qov.exe\" \"" + bin + L"MorvekControls.dll\", MorvekSync /DatabasePath=";
        EXPECT_EQ(qtest::RunProcess(line + kb + L" /Background=1"), S_OK) << wstr::ToUtf8(kb);
    }
    ComPtr<IQovDatabase> db = kbdbt::OpenKb(b);
    ASSERT_TRUE(db);
    LONG count = 0;
    db->get_DocumentCount(&count);
    EXPECT_EQ(count, 1L) << "the list did not reach the other knowledge base";
    db->Close();
    EXPECT_FALSE(qtest::FolderEntries(chosen + L"\\").empty());
}

}  // namespace
