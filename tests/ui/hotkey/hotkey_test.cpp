// The hot key box on a real window: key sequences go in through SendInput and reach the box's
// low-level keyboard hook; the settings binding, the text parser and the hook's pass-through keys.
#include "ui/QovHotKeyCtrl.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "foundation/QovSettings.h"
#include "foundation/QovTranslate.h"
#include "tests/support/log_tail.h"
#include "winlayer/strings.h"

namespace {

// A popup with an empty message map, so its messages get the default handling. It owns the box as
// a child, and destroying it takes the box along.
class CParentWnd : public CQovWindowImpl<CParentWnd, CQovWindow, CQovWinTraits<WS_POPUP, 0>> {
public:
    QOV_BEGIN_MSG_MAP(CParentWnd)
    QOV_END_MSG_MAP()
};

// Empties the thread's queue without blocking. The null window filter takes messages for all
// windows of this thread, and a low-level hook is called only while the thread that installed it
// looks for messages.
void Pump() {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

// One transition of a key, not a full stroke, so a sequence can hold keys down, overlap them and
// release them in any order.
struct Key {
    WORD vk;
    bool up;
};
Key Down(WORD vk) { return Key{vk, false}; }
Key Up(WORD vk) { return Key{vk, true}; }

// Each key goes through the system's input queue; the hook runs while this thread pumps.
void Send(const std::vector<Key>& keys) {
    // Pumping after each transition, not once at the end, lets the hook deal with a key before the
    // next one is sent. When Send returns, the box's text can be read at once.
    for (const Key& k : keys) {
        INPUT in{};
        in.type = INPUT_KEYBOARD;
        in.ki.wVk = k.vk;
        in.ki.dwFlags = k.up ? KEYEVENTF_KEYUP : 0;
        ::SendInput(1, &in, sizeof(INPUT));
        Pump();
    }
}

class HotKeyBox : public ::testing::Test {
protected:
    // The focus comes last because gaining it installs the hook, so every test of this fixture
    // starts with the hook in place.
    void SetUp() override {
        ASSERT_TRUE(parent.Create(nullptr, RECT{0, 0, 300, 100}));
        ASSERT_TRUE(box.Create(parent, RECT{10, 10, 200, 30}, nullptr, 0, 0, 100));
        ASSERT_TRUE(other.Create(WC_EDITW, parent, RECT{10, 40, 200, 60}, nullptr, WS_CHILD | WS_VISIBLE));
        box.SetFocus();
        Pump();
    }
    // The focus leaves the box while it still exists, which removes the hook first. Destroying the
    // parent then destroys both children.
    void TearDown() override {
        other.SetFocus();
        parent.DestroyWindow();
        Pump();
    }
    std::wstring Text() const { return box.GetWindowText(); }

    CParentWnd parent;
    CQovHotKeyCtrlEx box;
    CQovWindow other;
};

}  // namespace

// No pumping is needed between the steps: SetFocus sends the focus messages straight to windows of
// the same thread, so the hook's state has changed when the call returns.
TEST_F(HotKeyBox, FocusInstallsAndRemovesTheHook) {
    EXPECT_TRUE(QovIsHotKeyHookInstalled());
    EXPECT_EQ(QovGetHotKeyTarget(), box.m_hWnd);
    other.SetFocus();
    EXPECT_FALSE(QovIsHotKeyHookInstalled());
    EXPECT_EQ(QovGetHotKeyTarget(), nullptr);
    box.SetFocus();
    EXPECT_TRUE(QovIsHotKeyHookInstalled());
}

TEST_F(HotKeyBox, KeySequences) {
    // Asked from the control and not written out, because this text is translated: with
    // "None=Keine" loaded the box shows "Keine".
    const std::wstring none = QovGetHotKeyNoneText();
    struct Case {
        const char* what;
        std::vector<Key> keys;
        std::wstring text;
    } cases[] = {
        {"modifiers first, released in order",
         {Down(VK_CONTROL), Down(VK_MENU), Down('O'), Up('O'), Up(VK_MENU), Up(VK_CONTROL)}, L"Ctrl+Alt+O"},
        {"released in another order",
         {Down(VK_CONTROL), Down(VK_MENU), Down('O'), Up(VK_CONTROL), Up(VK_MENU), Up('O')}, L"Ctrl+Alt+O"},
        {"a modifier alone", {Down(VK_CONTROL), Up(VK_CONTROL)}, none},
        {"the second main key replaces the first",
         {Down(VK_CONTROL), Down('A'), Down('B'), Up('B'), Up('A'), Up(VK_CONTROL)}, L"Ctrl+B"},
        {"function key", {Down(VK_SHIFT), Down(VK_F5), Up(VK_F5), Up(VK_SHIFT)}, L"Shift+F5"},
        {"a main key without a name", {Down(VK_CONTROL), Down(VK_OEM_1), Up(VK_OEM_1), Up(VK_CONTROL)}, none},
        {"no modifier", {Down('O'), Up('O')}, none},
        {"Windows key and Delete", {Down(VK_LWIN), Down(VK_DELETE), Up(VK_DELETE), Up(VK_LWIN)}, L"Win+Del"},
    };
    // All cases run on one box and follow each other without a reset. A new case must therefore
    // release every key it presses, or the held key would become part of the next combination.
    for (const Case& c : cases) {
        Send(c.keys);
        EXPECT_EQ(Text(), c.text) << c.what << ": " << wstr::ToUtf8(Text());
    }
}

// Reads the text between transitions as well as after the last release. Ctrl+Alt+Y has modifiers
// and a main key and so outlives the release, while a lone A is shown only as long as it is held.
TEST_F(HotKeyBox, HeldKeysShowWhileHeldAndARepeatClosesALoneKey) {
    Send({Down(VK_CONTROL), Down(VK_MENU)});
    EXPECT_EQ(Text(), L"Ctrl+Alt");
    // Ctrl and Alt are still down from the call before, since no release was sent for them.
    Send({Down('Y')});
    EXPECT_EQ(Text(), L"Ctrl+Alt+Y");
    Send({Up('Y'), Up(VK_MENU), Up(VK_CONTROL)});
    EXPECT_EQ(Text(), L"Ctrl+Alt+Y");

    Send({Down('A')});
    EXPECT_EQ(Text(), L"A");
    Send({Down('A')});  // the first repeat closes the combination
    EXPECT_EQ(Text(), QovGetHotKeyNoneText());
    Send({Down('A')});  // the next one starts a new one
    EXPECT_EQ(Text(), L"A");
    Send({Up('A')});
    EXPECT_EQ(Text(), QovGetHotKeyNoneText());
}

TEST_F(HotKeyBox, KeyPressesWriteNoLogLines) {
    // The tail is set up before the keys are sent. The check of the text matters too: an empty log
    // proves something only if the keys really reached the box.
    qtest::LogTail log;
    Send({Down(VK_CONTROL), Down('K'), Up('K'), Up(VK_CONTROL)});
    EXPECT_EQ(Text(), L"Ctrl+K");
    EXPECT_EQ(log.Text(), L"");
}

TEST_F(HotKeyBox, TabAndEnterAndOtherTargetsPassTheHook) {
    box.SetWindowText(L"Ctrl+Alt+O");
    // Calls the hook procedure directly, without the input queue, to see its return value: 0 lets
    // the key go on to other windows, 1 keeps it from them. Only the key code is filled in, the
    // other fields stay zero.
    auto call = [](int code, WPARAM msg, DWORD vk) {
        KBDLLHOOKSTRUCT info{};
        info.vkCode = vk;
        return QovHotKeyKeyboardProc(code, msg, reinterpret_cast<LPARAM>(&info));
    };
    EXPECT_EQ(call(HC_ACTION, WM_KEYDOWN, VK_TAB), 0);
    EXPECT_EQ(call(HC_ACTION, WM_KEYDOWN, VK_RETURN), 0);
    // A negative code must be passed on without looking at the key. Q is a main key that would
    // otherwise change the text, which the next check rules out.
    EXPECT_EQ(call(-1, WM_KEYDOWN, 'Q'), 0);
    EXPECT_EQ(Text(), L"Ctrl+Alt+O");
    // Alt arrives as a system key message and with the code of its left or right key, yet the box
    // shows plain "Alt".
    EXPECT_EQ(call(HC_ACTION, WM_SYSKEYDOWN, VK_LMENU), 1);  // taken
    EXPECT_EQ(Text(), L"Alt");
    EXPECT_EQ(call(HC_ACTION, WM_SYSKEYUP, VK_LMENU), 1);
    EXPECT_EQ(Text(), QovGetHotKeyNoneText());
    other.SetFocus();
    EXPECT_EQ(call(HC_ACTION, WM_KEYDOWN, 'Q'), 0);  // no box has the focus
}

namespace {

// A settings store in memory, one per test, shared by every instance as the real one is.
class FakeSettings : public IQovSettingsBase {
public:
    // The map is static, so values outlive each instance and each test. The fixture clears it in
    // SetUp.
    static std::map<std::wstring, std::wstring>& Values() {
        static std::map<std::wstring, std::wstring> values;
        return values;
    }
    BOOL Save() override { return TRUE; }
    BOOL GetValue(const std::wstring& section, const std::wstring& key, std::wstring& value) override {
        // Section and key are joined with a slash, as in "QovTodoHotKey/NewTodoList". Tests that
        // write to the map directly must use the same form.
        auto it = Values().find(section + L"/" + key);
        // A missing entry leaves the caller's value untouched, and FALSE is what makes the box
        // fall back to its default.
        if (it == Values().end()) return FALSE;
        value = it->second;
        return TRUE;
    }
    BOOL SetValue(const std::wstring& section, const std::wstring& key, const std::wstring& value, unsigned) override {
        Values()[section + L"/" + key] = value;
        return TRUE;
    }
};

class HotKeySetting : public ::testing::Test {
protected:
    void SetUp() override {
        FakeSettings::Values().clear();
        // With this translation the shown text "Keine" differs from the stored "None", so a test
        // can tell which of the two was used.
        QovLoadTranslationsFromText(L"None=Keine");
        ASSERT_TRUE(parent.Create(nullptr, RECT{0, 0, 300, 100}));
        ASSERT_TRUE(box.Create(parent, RECT{10, 10, 200, 30}, nullptr, 0, 0, 100));
    }
    void TearDown() override {
        parent.DestroyWindow();
        QovLoadTranslationsFromText(L"");
    }
    // Indexing the map adds a blank entry when there is none, so a test that expects an empty
    // store has to look at Values() instead.
    std::wstring Stored() { return FakeSettings::Values()[L"QovTodoHotKey/NewTodoList"]; }

    CParentWnd parent;
    CQovHotKeyCtrlExWithSettings<FakeSettings> box;
};

}  // namespace

TEST_F(HotKeySetting, LoadShowsStoredDefaultOrTranslatedNone) {
    box.LoadSetting(L"QovTodoHotKey", L"NewTodoList", L"Ctrl+Alt+O");
    EXPECT_EQ(box.GetWindowText(), L"Ctrl+Alt+O");  // missing: the default
    // Written past the box, so loading is tested without relying on saving. The store holds the
    // untranslated word and only the display is translated.
    FakeSettings::Values()[L"QovTodoHotKey/NewTodoList"] = L"None";
    box.LoadSetting(L"QovTodoHotKey", L"NewTodoList", L"Ctrl+Alt+O");
    EXPECT_EQ(box.GetWindowText(), L"Keine");
    FakeSettings::Values()[L"QovTodoHotKey/NewTodoList"] = L"Shift+F2";
    box.LoadSetting(L"QovTodoHotKey", L"NewTodoList", L"Ctrl+Alt+O");
    EXPECT_EQ(box.GetWindowText(), L"Shift+F2");
}

TEST_F(HotKeySetting, SaveStoresNoneForEverythingThatIsNoHotKey) {
    // Binds the box to its section and key. SaveSetting takes no arguments and writes to the place
    // named here.
    box.LoadSetting(L"QovTodoHotKey", L"NewTodoList", L"Ctrl+Alt+O");
    struct Case {
        const wchar_t* shown;
        const wchar_t* stored;
    } cases[] = {
        {L"Ctrl+Alt+O", L"Ctrl+Alt+O"}, {L"", L"None"}, {L"Keine", L"None"},
        {L"Ctrl+Alt", L"None"},         {L"Shift", L"None"}, {L"Win+E", L"Win+E"},
    };
    // Modifiers without a main key and the translated "Keine" are both stored as the fixed word
    // "None", so a saved setting does not depend on the language it was saved in.
    for (const Case& c : cases) {
        box.SetWindowText(c.shown);
        box.SaveSetting();
        EXPECT_EQ(Stored(), c.stored) << wstr::ToUtf8(c.shown);
    }
}

TEST_F(HotKeySetting, NoSectionOrKeyStoresNothing) {
    box.LoadSetting(L"", L"NewTodoList", L"Ctrl+Alt+O");
    EXPECT_EQ(box.GetWindowText(), L"");
    // Ctrl+Q is a complete hot key and would be stored under a full binding, so an empty store
    // shows that the binding made the difference.
    box.SetWindowText(L"Ctrl+Q");
    box.SaveSetting();
    EXPECT_TRUE(FakeSettings::Values().empty());
}

TEST(HotKeyText, Parser) {
    struct Case {
        const wchar_t* text;
        UINT vk;
        UINT modifiers;
    } cases[] = {
        {L"Ctrl+F1", VK_F1, HOTKEYF_CONTROL},
        {L"F12", VK_F12, 0},
        {L"Ctrl+o", 'O', HOTKEYF_CONTROL},
        {L"F20", 0, 0},
        {L"F9", VK_F9, 0},
        {L"F19", 130, 0},
        {L"Shift+Up", VK_UP, HOTKEYF_SHIFT},
        {L"Alt + right ", VK_RIGHT, HOTKEYF_ALT},
        {L"Ctrl+Alt+O", 0, HOTKEYF_CONTROL | HOTKEYF_ALT},  // the key part still holds "Alt"
        {L"Ctrl+PageUp", 0, HOTKEYF_CONTROL},
    };
    // Key and modifiers come from two separate functions, so one can fail alone: "Ctrl+PageUp"
    // gives key 0 but still the Ctrl flag. Function keys count up from VK_F1, which is 112, so F19
    // is 112 + 18 = 130, and F20 is already refused.
    for (const Case& c : cases) {
        EXPECT_EQ(QovHotKeyTextToVirtualKey(c.text), c.vk) << wstr::ToUtf8(c.text);
        EXPECT_EQ(QovHotKeyTextToModifiers(c.text), c.modifiers) << wstr::ToUtf8(c.text);
    }
    // 0x1C is 0x04 + 0x08 + 0x10, three bits for three modifiers. The HOTKEYF_ flags for the same
    // three add up to 7, so the two kinds of value must not be mixed.
    EXPECT_EQ(QovParseHotKeyModifierBits(L"SHIFT+ctrl+Alt+X"), 0x1Cu);
}

TEST(HotKeyText, KeyNames) {
    // The left and right variants of a modifier share one name. The table reaches further than the
    // parser: F24 and PageUp have names here, but the parser returns no key for "F20" or
    // "Ctrl+PageUp".
    const std::map<UINT, std::wstring> names = {
        {VK_BACK, L"Backspace"}, {VK_LSHIFT, L"Shift"}, {VK_RCONTROL, L"Ctrl"}, {VK_LMENU, L"Alt"},
        {VK_ESCAPE, L"ESC"},     {VK_PRIOR, L"PageUp"}, {VK_NEXT, L"PageDown"}, {VK_SNAPSHOT, L"PrintScreen"},
        {VK_INSERT, L"Insert"},  {'7', L"7"},           {'Z', L"Z"},            {VK_RWIN, L"Win"},
        {VK_F24, L"F24"},        {VK_SPACE, L""},       {VK_NUMPAD1, L""},      {VK_OEM_PLUS, L""},
    };
    for (const auto& [vk, name] : names) EXPECT_EQ(QovGetHotKeyName(vk), name) << vk;
}
