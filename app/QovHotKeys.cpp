/*
 * Turns hot key texts into system-wide hot keys and shows the accepted ones in menus. RegisterAll
 * keeps its own copy of the entries and passes each through QovRegisterHotKey, which parses the
 * text and asks the system. The outcome stored in each entry then steers both UnregisterAll and
 * GetHotKeyText, from which the menu function takes its texts. A second RegisterAll needs an
 * UnregisterAll first.
 */
#include "app/QovHotKeys.h"

#include "foundation/QovGlobal.h"
#include "foundation/QovMessage.h"
#include "foundation/QovTranslate.h"
#include "winlayer/strings.h"

// "None" in any letter case becomes an empty text here, so the later code only has to test for
// empty.
QovHotKeyEntry::QovHotKeyEntry(const std::wstring& text_, UINT id_)
    : text(wstr::EqualNoCase(text_, L"None") ? std::wstring() : text_), id(id_) {}

BOOL CQovHotKeyManager::RegisterAll(HWND window, const std::vector<QovHotKeyEntry>& entries, std::wstring& failure) {
    failure.clear();
    // The window is tested too, because it stays set when every entry was refused and m_registered
    // is still FALSE.
    if (m_registered || m_window || !window) return FALSE;
    m_window = window;
    m_entries = entries;
    for (QovHotKeyEntry& entry : m_entries) {
        std::wstring line;
        entry.registered = QovRegisterHotKey(window, entry.id, entry.text, line);
        if (entry.registered)
            m_registered = TRUE;
        else
            failure += line + L"\n";
    }
    return failure.empty();
}

BOOL CQovHotKeyManager::UnregisterAll() {
    if (!m_window) return FALSE;
    for (QovHotKeyEntry& entry : m_entries) {
        // An entry with an empty text counts as registered although the system was never asked, so
        // there is nothing to release for it.
        if (entry.registered && !entry.text.empty()) ::UnregisterHotKey(m_window, static_cast<int>(entry.id));
        entry.registered = FALSE;
    }
    m_entries.clear();
    m_window = nullptr;
    m_registered = FALSE;
    return TRUE;
}

std::wstring CQovHotKeyManager::GetHotKeyText(UINT id) const {
    for (const QovHotKeyEntry& entry : m_entries)
        if (entry.registered && entry.id == id) return entry.text;
    return std::wstring();
}

// Works by elimination: "Ctrl+Alt+O" sets the two modifier flags, loses both words and the plus
// signs, and leaves "O" as the key. On FALSE key is 0, but modifiers may already hold flags.
BOOL QovParseHotKey(const std::wstring& text, UINT& modifiers, UINT& key) {
    modifiers = 0;
    key = 0;
    if (text.empty()) return FALSE;
    std::wstring rest = wstr::Upper(text);
    static const std::pair<const wchar_t*, UINT> kModifiers[] = {
        {L"CTRL", MOD_CONTROL}, {L"ALT", MOD_ALT}, {L"SHIFT", MOD_SHIFT}, {L"WIN", MOD_WIN}};
    for (const auto& [word, flag] : kModifiers)
        if (rest.find(word) != std::wstring::npos) modifiers |= flag;
    for (const wchar_t* word : {L"CTRL", L"ALT", L"SHIFT", L"WIN", L"+", L" "}) wstr::ReplaceAll(rest, word, L"");
    rest = wstr::Trim(rest);
    if (rest.empty()) return FALSE;
    static const std::pair<const wchar_t*, UINT> kNamed[] = {
        {L"ENTER", VK_RETURN}, {L"ESC", VK_ESCAPE},   {L"PRINTSCREEN", VK_SNAPSHOT}, {L"INSERT", VK_INSERT},
        {L"DEL", VK_DELETE},   {L"HOME", VK_HOME},    {L"END", VK_END},              {L"BACKSPACE", VK_BACK},
        {L"PAGEUP", VK_PRIOR}, {L"PAGEDOWN", VK_NEXT}};
    for (const auto& [name, vk] : kNamed) {
        if (rest == name) {
            key = vk;
            return TRUE;
        }
    }
    // Letters are upper case by now, and for letters and digits the character code is also the
    // virtual key code. A lone "F" ends here as the letter, before the function keys.
    if (rest.size() == 1) {
        key = rest[0];
        return TRUE;
    }
    if (rest[0] != L'F') return FALSE;
    UINT number = 0;
    for (size_t i = 1; i < rest.size(); ++i) {
        // The bound on number stops a long row of digits before it can overflow: "F99999" fails at
        // its fifth digit, with number at 9999.
        if (rest[i] < L'0' || rest[i] > L'9' || number > 1000) return FALSE;
        number = number * 10 + (rest[i] - L'0');
    }
    // The system knows function keys up to F24.
    if (number == 0 || number > 24) return FALSE;
    // F5 gives VK_F1 - 1 + 5, which is VK_F5.
    key = VK_F1 - 1 + number;
    return TRUE;
}

BOOL QovGetHotKeyFailureLine(const std::wstring& text, UINT id, std::wstring& line) {
    std::wstring command = QovGetTranslatedString(id);
    if (command.empty()) return FALSE;
    // Only the first line of the command's string goes into the message.
    const size_t newline = command.find(L'\n');
    if (newline != std::wstring::npos) command.resize(newline);
    line += L"\n" + QovFormatMessage2(L"%1 %2", command, text);
    return TRUE;
}

BOOL QovRegisterHotKey(HWND window, UINT id, const std::wstring& text, std::wstring& line) {
    if (text.empty()) return TRUE;
    UINT modifiers = 0, key = 0;
    if (!QovParseHotKey(text, modifiers, key)) {
        line = QovFormatMessage1(L"Unknown Hot Key: %1", text);
        return FALSE;
    }
    if (::RegisterHotKey(window, static_cast<int>(id), modifiers, key)) return TRUE;
    QovGetHotKeyFailureLine(text, id, line);
    return FALSE;
}

void QovAppendHotKeysToMenu(const CQovHotKeyManager& manager, HMENU menu) {
    const int count = ::GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        if (HMENU sub = ::GetSubMenu(menu, i)) {
            QovAppendHotKeysToMenu(manager, sub);
            continue;
        }
        const UINT id = ::GetMenuItemID(menu, i);
        // Separators have the id 0, and -1 means the item has no command id.
        if (id == static_cast<UINT>(-1) || id == 0) continue;
        const std::wstring hotKey = manager.GetHotKeyText(id);
        if (hotKey.empty()) continue;
        wchar_t buffer[MAX_PATH + 1] = {};
        ::GetMenuStringW(menu, static_cast<UINT>(i), buffer, MAX_PATH, MF_BYPOSITION);
        std::wstring current = buffer;
        // Whatever followed a tab is replaced, so a repeated call does not add the hot key twice.
        std::wstring text = current.substr(0, current.find(L'\t')) + L"\t" + hotKey;
        if (text.size() > MAX_PATH) text.resize(MAX_PATH);
        if (text == current) continue;
        MENUITEMINFOW info{};
        info.cbSize = sizeof(info);
        info.fMask = MIIM_STRING;
        info.dwTypeData = text.data();
        ::SetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info);
    }
}
