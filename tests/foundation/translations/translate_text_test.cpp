// The table and the translation of texts, windows, menus and property sheets.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <prsht.h>

#include <vector>

#include "foundation/QovTranslate.h"
#include "tests/support/test_util.h"

namespace {

// Each test loads its own table; the global one is emptied again afterwards.
class Translations : public ::testing::Test {
protected:
    // Loading a text replaces the whole table, so an empty text empties it.
    void TearDown() override { QovLoadTranslationsFromText(L""); }
};

std::wstring WindowText(HWND hwnd) {
    // Zeroed so that a failed call gives an empty string.
    wchar_t buffer[1024] = {};
    ::GetWindowTextW(hwnd, buffer, 1024);
    return buffer;
}

// Items are counted by position, and separators count too.
std::wstring MenuText(HMENU menu, int pos) {
    wchar_t buffer[1024] = {};
    ::GetMenuStringW(menu, pos, buffer, 1024, MF_BYPOSITION);
    return buffer;
}

// The parent destroys its children, so a test has to destroy only its top window.
HWND Child(const wchar_t* cls, const wchar_t* text, HWND parent, DWORD style = 0) {
    return ::CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 50, 20, parent, nullptr, nullptr,
                             nullptr);
}

}  // namespace

TEST(TranslationEscapes, KeysAndValues) {
    // Turns a source text into the form that keys have in the file: control characters and
    // backslashes become escapes, and a quote is doubled.
    EXPECT_EQ(QovEscapeTranslationKey(L"a\tb\nc\rd\\e\"f"), L"a\\tb\\nc\\rd\\\\e\"\"f");
    struct Case {
        const wchar_t* value;
        const wchar_t* shown;
    } cases[] = {
        {L"Zeile\\nUmbruch", L"Zeile\nUmbruch"},
        {L"a\\tb\\rc", L"a\tb\rc"},
        {L"C:\\\\x", L"C:\\x"},
        {L"\\\\n", L"\\n"},               // an escaped backslash followed by a plain n
        {L"say \"\"hi\"\"", L"say \"hi\""},
        {L"keep \\x and \\", L"keep \\x and \\"},  // other characters keep their backslash
        {L"lone \" quote", L"lone \" quote"},
    };
    for (const Case& c : cases) EXPECT_EQ(QovUnescapeTranslationValue(c.value), c.shown) << c.value;
}

TEST_F(Translations, FileLineRules) {
    // The line is trimmed at its outer ends and then split at the first "=". "  Save = Sichern  "
    // therefore gives the key "Save " and the value " Sichern", and "a=b=c" gives "a" and "b=c".
    QovLoadTranslationsFromText(
        L"  Save = Sichern  \r\n"
        L"; Open=commented out\n"
        L"no equals sign here\n"
        L"\n"
        L"Close=Zu\n"
        L"Close=Schliessen\n"
        L"Line\\nBreak=Zeile\\nUmbruch\n"
        L"Say \"\"hi\"\"=Sag \"\"hallo\"\"\n"
        L"Path=C:\\\\Daten\n"
        L"Empty=\n"
        L"a=b=c\n");
    struct Case {
        const wchar_t* source;
        const wchar_t* shown;
    } cases[] = {
        {L"Save ", L" Sichern"},  // the blanks next to "=" belong to key and value
        {L"Save", L"Save"},
        {L"Open", L"Open"},
        {L"no equals sign here", L"no equals sign here"},
        {L"Close", L"Schliessen"},  // a later line wins
        {L"close", L"close"},        // keys are case-sensitive
        {L"Line\nBreak", L"Zeile\nUmbruch"},
        {L"Say \"hi\"", L"Sag \"hallo\""},
        {L"Path", L"C:\\Daten"},
        {L"Empty", L"Empty"},  // an empty translation falls back to the source
        {L"a", L"b=c"},
    };
    // Lookups that find nothing return the source, so rows with equal columns mean "no entry".
    for (const Case& c : cases) EXPECT_EQ(QovTranslate(c.source), c.shown) << c.source;

    std::wstring out = L"x";
    // An empty source is the failing case, and it clears the output.
    EXPECT_FALSE(QovTryTranslate(L"", out));
    EXPECT_EQ(out, L"");
    // Success does not mean that an entry was found: an unknown text is handed back as its own
    // translation, with TRUE.
    EXPECT_TRUE(QovTryTranslate(L"not in the table", out));
    EXPECT_EQ(out, L"not in the table");
}

TEST_F(Translations, ProductNamePlaceholder) {
    // The key is looked up with {p} still in it, and the name goes into the result afterwards.
    // Filling it in first would search for "QovTest Help", which is not in the table.
    QovLoadTranslationsFromText(L"About=Info zu {p}\n{p} Help=Hilfe zu {p}\n");
    struct Case {
        const wchar_t* source;
        const wchar_t* shown;
    } cases[] = {
        {L"{p}", L"QovTest"},
        {L"{P}", L"QovTest"},  // the whole text in any case
        {L"About", L"Info zu QovTest"},
        {L"{p} Help", L"Hilfe zu QovTest"},
        {L"Welcome to {p} and {p}", L"Welcome to QovTest and QovTest"},
        {L"Welcome to {P}", L"Welcome to {P}"},  // inside a text only the exact form
    };
    for (const Case& c : cases) EXPECT_EQ(QovTranslate(c.source), c.shown) << c.source;
}

TEST_F(Translations, FileLoadingAddsAndReplaces) {
    QovLoadTranslationsFromText(L"Save=Sichern\n");
    // A file that cannot be read leaves the table as it was, as the next line shows.
    EXPECT_FALSE(QovLoadTranslationsFromFile(L"C:\\no\\such\\file.ini"));
    EXPECT_EQ(QovTranslate(L"Save"), L"Sichern");
    // A file adds to the table; a text replaces it.
    EXPECT_TRUE(QovLoadTranslationsFromFile(qtest::FixturePath(L"translations\\2052\\globals.ini")));
    EXPECT_EQ(QovTranslate(L"Open"), L"Offen");
    // The file has its own entry for "Save", which replaces the one loaded from text.
    EXPECT_EQ(QovTranslate(L"Save"), L"A");
    QovLoadTranslationsFromText(L"Close=Zu\n");
    EXPECT_EQ(QovTranslate(L"Open"), L"Open");

    // An object with its own entries, apart from the global table: "Shared" was not loaded there.
    CQovTranslationsStringTable table(qtest::FixturePath(L"translations\\2052\\share.ini"));
    EXPECT_EQ(table.Translate(L"Shared"), L"Geteilt");  // UTF-16 file with its mark
}

TEST_F(Translations, StringResources) {
    std::wstring out = L"x";
    // The program has no string with this id. The Try form reports that, while the plain form
    // gives an empty text.
    EXPECT_FALSE(QovTryGetTranslatedString(61234, out));
    EXPECT_EQ(QovGetTranslatedString(61234), L"");
    EXPECT_FALSE(QovLoadTranslationsFromResource(L"TRANSLATIONS", MAKEINTRESOURCEW(2052)));
}

TEST_F(Translations, WindowTreeTranslatedOnce) {
    // "Sichern" is itself a key: a control translated twice would show "Speichern".
    QovLoadTranslationsFromText(L"Options=Optionen\nSave=Sichern\nSichern=Speichern\nOpen=Offen\n");
    // An ordinary window serves as the top, because the translation works on any window and not
    // just on dialogs.
    HWND top = ::CreateWindowExW(0, L"STATIC", L"Options", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr,
                                 nullptr, nullptr);
    ASSERT_NE(top, nullptr);
    // The next three windows are nested in each other, so reaching the deepest takes a walk
    // through all levels and not only the direct children.
    HWND group = Child(L"BUTTON", L"Save", top, BS_GROUPBOX);
    HWND inner = Child(L"STATIC", L"Open", group);
    HWND deeper = Child(L"BUTTON", L"Save", inner);
    HWND edit = Child(L"EDIT", L"Save", top);
    // A child of the edit shows that the edit is left out by itself, without the windows below it.
    HWND insideEdit = Child(L"STATIC", L"Save", edit);
    HWND combo = Child(L"ComboBox", L"", top);
    HWND blank = Child(L"STATIC", L"", top);

    // One call covers the window and everything below it. Each text may be looked up only once, or
    // "Save" would pass through "Sichern" to "Speichern".
    EXPECT_TRUE(QovTranslateWindow(top));
    EXPECT_EQ(WindowText(top), L"Optionen");
    EXPECT_EQ(WindowText(group), L"Sichern");
    EXPECT_EQ(WindowText(inner), L"Offen");
    EXPECT_EQ(WindowText(deeper), L"Sichern");
    EXPECT_EQ(WindowText(edit), L"Save");          // the user's text stays
    EXPECT_EQ(WindowText(insideEdit), L"Sichern");  // but what lies below an edit is translated
    EXPECT_EQ(WindowText(combo), L"");
    EXPECT_EQ(WindowText(blank), L"");
    // Not a property sheet: the window is translated, the result says there were no tabs.
    EXPECT_FALSE(QovTranslateDialog(group));
    // This is a second pass, so the "Sichern" left by the first is now taken as a key. Callers
    // must therefore translate a window just once.
    EXPECT_EQ(WindowText(group), L"Speichern");
    // No window means nothing to do, not every window on the desktop.
    EXPECT_FALSE(QovTranslateWindow(nullptr));
    // Windows takes a null parent in some enumeration calls to mean the desktop, so null has to be
    // turned away before the walk.
    EXPECT_FALSE(QovTranslateDialog(nullptr));
    EXPECT_EQ(WindowText(inner), L"Offen");
    ::SetWindowTextW(top, L"Options");
    QovTranslateWindow(nullptr);
    // The caption was set back to a key just before, so a walk that reached this window would have
    // changed it to "Optionen".
    EXPECT_EQ(WindowText(top), L"Options");
    ::DestroyWindow(top);
}

TEST_F(Translations, MenuTree) {
    // Longer than a menu item's text may be, to show that the translation is cut and not refused.
    std::wstring longText(300, L'x');
    QovLoadTranslationsFromText(L"File=Datei\nOpen=\u00d6ffnen\nSave=Sichern\nRecent=Zuletzt\nHelp=" + longText + L"\n");
    // A sub-menu belongs to the menu it is attached to, so destroying the bar at the end frees all
    // three.
    HMENU bar = ::CreateMenu();
    HMENU file = ::CreatePopupMenu();
    HMENU recent = ::CreatePopupMenu();
    ::AppendMenuW(recent, MF_STRING, 10, L"Open");
    ::AppendMenuW(file, MF_STRING, 1, L"Open");
    ::AppendMenuW(file, MF_SEPARATOR, 0, nullptr);
    ::AppendMenuW(file, MF_STRING | MF_CHECKED, 2, L"Save");
    ::AppendMenuW(file, MF_POPUP, reinterpret_cast<UINT_PTR>(recent), L"Recent");
    ::AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), L"File");
    ::AppendMenuW(bar, MF_STRING, 3, L"Help");
    ::AppendMenuW(bar, MF_STRING, 4, L"Unknown");

    EXPECT_TRUE(QovTranslateMenu(bar));
    EXPECT_EQ(MenuText(bar, 0), L"Datei");
    // "Open" appears on two levels, here and in the sub-menu of the sub-menu, so the walk has to
    // go down more than once.
    EXPECT_EQ(MenuText(file, 0), L"\u00d6ffnen");
    // Position 1 is the separator, which puts "Save" at 2 and "Recent" at 3.
    EXPECT_EQ(MenuText(file, 2), L"Sichern");
    EXPECT_EQ(MenuText(file, 3), L"Zuletzt");
    EXPECT_EQ(MenuText(recent, 0), L"\u00d6ffnen");
    EXPECT_EQ(MenuText(bar, 1), longText.substr(0, 259));  // item texts hold 259 characters
    EXPECT_EQ(MenuText(bar, 2), L"Unknown");
    // Only the text changed: ids, state and sub-menus stay.
    EXPECT_EQ(::GetMenuItemID(file, 2), 2u);
    EXPECT_TRUE(::GetMenuState(file, 2, MF_BYPOSITION) & MF_CHECKED);
    EXPECT_EQ(::GetSubMenu(file, 3), recent);
    EXPECT_EQ(::GetMenuItemCount(file), 4);
    ::DestroyMenu(bar);
}

TEST_F(Translations, PropertySheetTabsAndCaption) {
    QovLoadTranslationsFromText(L"Settings=Einstellungen\nGeneral=Allgemein\nAdvanced=Erweitert\nOK=Gut\n");
    // An empty page template: header, no menu, default class, no title, no controls.
    alignas(DWORD) WORD page[32] = {};
    auto* tmpl = reinterpret_cast<DLGTEMPLATE*>(page);
    // No font flag is set, so no font data has to follow the title.
    tmpl->style = WS_CHILD | DS_CONTROL;
    tmpl->cx = 120;
    tmpl->cy = 60;
    const wchar_t* titles[] = {L"General", L"Advanced"};
    // Both pages use the one template. The vector and the template stay alive until the sheet is
    // destroyed.
    std::vector<PROPSHEETPAGEW> pages(2);
    for (int i = 0; i < 2; ++i) {
        pages[i].dwSize = sizeof(PROPSHEETPAGEW);
        // PSP_DLGINDIRECT makes the sheet take the template from memory and not from a resource.
        // PSP_USETITLE is needed for pszTitle to be used, as the template has no title.
        pages[i].dwFlags = PSP_DLGINDIRECT | PSP_USETITLE;
        pages[i].pResource = tmpl;
        pages[i].pszTitle = titles[i];
    }
    PROPSHEETHEADERW header = {};
    header.dwSize = sizeof(header);
    // PSH_PROPSHEETPAGE says that ppsp points to page structures and not to handles. PSH_MODELESS
    // makes the call return the window at once; a modal sheet would block the test until someone
    // closed it.
    header.dwFlags = PSH_PROPSHEETPAGE | PSH_MODELESS | PSH_NOAPPLYNOW;
    header.pszCaption = L"Settings";
    header.nPages = 2;
    header.ppsp = pages.data();
    HWND sheet = reinterpret_cast<HWND>(::PropertySheetW(&header));
    ASSERT_NE(sheet, nullptr);
    // The tab titles are items inside this control, not windows, so a walk over child windows
    // cannot translate them.
    HWND tab = reinterpret_cast<HWND>(::SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0));
    ASSERT_NE(tab, nullptr);

    // Here the result is TRUE because there were tabs; the plain window in the window test gave
    // FALSE.
    EXPECT_TRUE(QovTranslateDialog(sheet));
    std::wstring tabs[2];
    for (int i = 0; i < 2; ++i) {
        // The control copies the text into this buffer, so its size has to be given along with it.
        wchar_t buffer[64] = {};
        TCITEMW item = {};
        item.mask = TCIF_TEXT;
        item.pszText = buffer;
        item.cchTextMax = 64;
        ::SendMessageW(tab, TCM_GETITEMW, i, reinterpret_cast<LPARAM>(&item));
        tabs[i] = buffer;
    }
    EXPECT_EQ(tabs[0], L"Allgemein");
    EXPECT_EQ(tabs[1], L"Erweitert");
    EXPECT_EQ(WindowText(sheet), L"Einstellungen");
    // The sheet's buttons are ordinary child windows, so the OK button is translated along with
    // the caption and the tabs.
    EXPECT_EQ(WindowText(::GetDlgItem(sheet, IDOK)), L"Gut");
    ::DestroyWindow(sheet);
}
