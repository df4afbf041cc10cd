// The program's two global hot keys: their texts ("Ctrl+Alt+O", "None"), registration for the main
// window with a failure text for what the system refused, and their texts beside the tray commands.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

struct QovHotKeyEntry {
    QovHotKeyEntry(const std::wstring& text, UINT id);
    std::wstring text;  // empty: no hot key ("None" in the settings)
    UINT id = 0;        // the command, also the id given to the system
    BOOL registered = FALSE;
};

class CQovHotKeyManager {
public:
    CQovHotKeyManager() = default;
    ~CQovHotKeyManager() = default;
    CQovHotKeyManager(const CQovHotKeyManager&) = delete;
    CQovHotKeyManager& operator=(const CQovHotKeyManager&) = delete;

    // Registers every entry for the window; failure gets one line per refused entry, each followed
    // by "\n". TRUE when nothing was refused. FALSE at once while the manager still holds keys.
    BOOL RegisterAll(HWND window, const std::vector<QovHotKeyEntry>& entries, std::wstring& failure);
    // Frees what was registered and forgets the window, so a later RegisterAll starts afresh even
    // when every key was refused before. FALSE when the manager holds no window.
    BOOL UnregisterAll();
    // The text of the registered entry with that command; "" when there is none.
    std::wstring GetHotKeyText(UINT id) const;
    BOOL IsRegistered() const { return m_registered; }
    HWND Window() const { return m_window; }

private:
    BOOL m_registered = FALSE;
    HWND m_window = nullptr;
    std::vector<QovHotKeyEntry> m_entries;
};

// Modifier words anywhere in the text (Ctrl, Alt, Shift, Win, without case) and one key: a
// character, F<n>, or Enter, Esc, PrintScreen, Insert, Del, Home, End, Backspace, PageUp, PageDown.
BOOL QovParseHotKey(const std::wstring& text, UINT& modifiers, UINT& key);
// Appends "\n<command text> <hot key text>" to line; FALSE when the command has no text.
BOOL QovGetHotKeyFailureLine(const std::wstring& text, UINT id, std::wstring& line);
// TRUE for an empty text (nothing to register) and for a key the system took; line explains a
// refusal or a text that cannot be read.
BOOL QovRegisterHotKey(HWND window, UINT id, const std::wstring& text, std::wstring& line);
// Shows the registered hot keys after a tab beside their commands, in every sub-menu too.
void QovAppendHotKeysToMenu(const CQovHotKeyManager& manager, HMENU menu);
