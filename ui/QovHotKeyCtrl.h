// An edit box in which the user sets a global hot key by pressing it. While the box has the focus a
// low-level keyboard hook takes every key but Tab and Enter, and the box shows the held keys joined
// by "+" ("Ctrl+Alt+O"); a combination without a modifier or without a named main key shows "None".
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "winlayer/controls.h"
#include "winlayer/gdi.h"
#include "winlayer/msgmap.h"
#include "winlayer/window.h"

// Key names and hot key texts.

// The translated word "None".
std::wstring QovGetHotKeyNoneText();
// Shift, Ctrl, Alt (either side) and the Windows keys.
bool QovIsHotKeyModifier(UINT vk);
// The name a key shows in the box; empty for a key without a name.
std::wstring QovGetHotKeyName(UINT vk);
// TRUE for a text of modifier names only ("Ctrl", "Ctrl+Alt"): no usable hot key.
bool QovIsModifierOnlyHotKeyText(const std::wstring& text);

// Hot key text parser: "ctrl" 8, "shift" 4, "alt" 0x10 anywhere in the text, without case.
UINT QovParseHotKeyModifierBits(const std::wstring& text);
// The same as HOTKEYF_SHIFT, HOTKEYF_CONTROL and HOTKEYF_ALT.
UINT QovHotKeyTextToModifiers(const std::wstring& text);
// The key after the first "+": one character, F1-F19, Up, Down, Left, Right; 0 for anything else.
UINT QovHotKeyTextToVirtualKey(const std::wstring& text);

// The keys of the combination being pressed, in the order they went down; at most one main key. A
// key is fresh from its press until it repeats or is released; when no key is fresh any more the
// combination is closed.
class CQovHotKeyKeyList {
public:
    void KeyDown(UINT vk);
    void KeyUp(UINT vk);
    // What the box shows after the last key event; closes (and empties) a finished combination.
    std::wstring TakeText();
    bool IsEmpty() const { return m_keys.empty(); }

private:
    struct Key {
        UINT vk;
        bool fresh;
    };
    Key* Find(UINT vk);

    std::vector<Key> m_keys;
};

// The capture shared by every hot key box of the process: only the box with the focus takes keys.
// Starts capturing for the box (installing the hook unless it is installed); FALSE when the hook
// cannot be installed (the box then stays a plain edit box).
BOOL QovHotKeyBeginCapture(HWND box);
void QovHotKeyEndCapture();
HWND QovGetHotKeyTarget();
BOOL QovIsHotKeyHookInstalled();
// The hook procedure itself (WH_KEYBOARD_LL).
LRESULT CALLBACK QovHotKeyKeyboardProc(int code, WPARAM wParam, LPARAM lParam);

template <class T>
class CQovHotKeyCtrlExImpl
    : public CQovWindowImpl<T, CQovEdit, CQovWinTraits<WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0>> {
public:
    QOV_DECLARE_WND_SUPERCLASS(L"QovHotKeyCtrlEx", WC_EDITW)

    COLORREF m_clrBackground = ::GetSysColor(COLOR_WINDOW);
    COLORREF m_clrText = ::GetSysColor(COLOR_WINDOWTEXT);

    ~CQovHotKeyCtrlExImpl() override {
        if (this->m_hWnd && QovGetHotKeyTarget() == this->m_hWnd) QovHotKeyEndCapture();
    }

    QOV_BEGIN_MSG_MAP(CQovHotKeyCtrlExImpl)
        QOV_MESSAGE_HANDLER(WM_SETFOCUS, OnSetFocus)
        QOV_MESSAGE_HANDLER(WM_KILLFOCUS, OnKillFocus)
        QOV_MESSAGE_HANDLER(QOV_OCM_CTLCOLOREDIT, OnCtlColorEdit)
    QOV_END_MSG_MAP()

protected:
    LRESULT OnSetFocus(UINT, WPARAM, LPARAM, BOOL& bHandled) {
        QovHotKeyBeginCapture(this->m_hWnd);
        bHandled = FALSE;
        return 0;
    }
    LRESULT OnKillFocus(UINT, WPARAM, LPARAM, BOOL& bHandled) {
        QovHotKeyEndCapture();
        bHandled = FALSE;
        return 0;
    }
    LRESULT OnCtlColorEdit(UINT, WPARAM wParam, LPARAM, BOOL&) {
        if (m_brush.IsNull()) m_brush.CreateSolidBrush(m_clrBackground);
        HDC dc = reinterpret_cast<HDC>(wParam);
        ::SetBkColor(dc, m_clrBackground);
        ::SetTextColor(dc, m_clrText);
        return reinterpret_cast<LRESULT>(m_brush.Handle());
    }

    CQovBrush m_brush;
};

class CQovHotKeyCtrlEx : public CQovHotKeyCtrlExImpl<CQovHotKeyCtrlEx> {};

// A hot key box bound to a key of the settings store. TSettings is constructed for each read and
// write (the program's CMorvekSettingsEx forwards to the process-wide store).
template <class TSettings>
class CQovHotKeyCtrlExWithSettings : public CQovHotKeyCtrlEx {
public:
    std::wstring m_strSection;
    std::wstring m_strKey;

    // Shows the stored text (def when missing or empty); the stored word "None" shows translated.
    void LoadSetting(const std::wstring& section, const std::wstring& key, const std::wstring& def) {
        m_strSection = section;
        m_strKey = key;
        if (section.empty() || key.empty() || !IsWindow()) return;
        TSettings settings;
        std::wstring text = settings.GetString(section, key, def);
        if (text == L"None") text = QovGetHotKeyNoneText();
        SetWindowText(text);
    }
    // Stores what the box shows; empty, "None" and modifier-only texts are stored as "None".
    void SaveSetting() {
        if (m_strSection.empty() || m_strKey.empty() || !IsWindow()) return;
        std::wstring text = GetWindowText();
        if (text.empty() || text == QovGetHotKeyNoneText() || QovIsModifierOnlyHotKeyText(text)) text = L"None";
        TSettings settings;
        settings.SetString(m_strSection, m_strKey, text, 0);
    }
};
