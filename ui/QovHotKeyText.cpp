// Key names of the hot key box and the parser from hot key text to key and modifier flags.
#include "ui/QovHotKeyCtrl.h"

#include "foundation/QovStringList.h"
#include "foundation/QovTranslate.h"
#include "winlayer/strings.h"

std::wstring QovGetHotKeyNoneText() { return QovTranslate(L"None"); }

// A low-level keyboard hook reports the left and right codes, so with the generic ones alone
// CQovHotKeyKeyList would take a held Ctrl for the main key.
bool QovIsHotKeyModifier(UINT vk) {
    switch (vk) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_LWIN:
    case VK_RWIN:
    case VK_LSHIFT:
    case VK_RSHIFT:
    case VK_LCONTROL:
    case VK_RCONTROL:
    case VK_LMENU:
    case VK_RMENU:
        return true;
    default:
        return false;
    }
}

std::wstring QovGetHotKeyName(UINT vk) {
    // The virtual-key codes of digits and capital letters equal their character codes.
    if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')) return std::wstring(1, static_cast<wchar_t>(vk));
    // VK_F1 is 112, so subtracting 111 gives 1 for F1 and 24 for F24.
    if (vk >= VK_F1 && vk <= VK_F24) return L"F" + std::to_wstring(vk - 111);
    switch (vk) {
    case VK_BACK: return L"Backspace";
    case VK_SHIFT: case VK_LSHIFT: case VK_RSHIFT: return L"Shift";
    case VK_CONTROL: case VK_LCONTROL: case VK_RCONTROL: return L"Ctrl";
    case VK_MENU: case VK_LMENU: case VK_RMENU: return L"Alt";
    case VK_ESCAPE: return L"ESC";
    case VK_PRIOR: return L"PageUp";
    case VK_NEXT: return L"PageDown";
    case VK_END: return L"End";
    case VK_HOME: return L"Home";
    case VK_SNAPSHOT: return L"PrintScreen";
    case VK_INSERT: return L"Insert";
    case VK_DELETE: return L"Del";
    case VK_LWIN: case VK_RWIN: return L"Win";
    // TakeText leaves a nameless key out of the text and does not count it as a main key.
    default: return std::wstring();
    }
}

// The names are compared with case, as QovGetHotKeyName writes them. "Ctrl+Alt" gives true;
// "Ctrl+O" stops at "O" with false.
bool QovIsModifierOnlyHotKeyText(const std::wstring& text) {
    QovStringArray parts;
    QovSplitText(text, L'+', parts);
    bool any = false;
    for (const std::wstring& part : parts) {
        std::wstring name = wstr::Trim(part);
        if (name.empty()) continue;
        if (name != L"Ctrl" && name != L"Alt" && name != L"Shift" && name != L"Win") return false;
        any = true;
    }
    // Still false when every part was empty, as for an empty text or "+" alone.
    return any;
}

UINT QovParseHotKeyModifierBits(const std::wstring& text) {
    std::wstring lower = wstr::Lower(text);
    UINT bits = 0;
    if (lower.find(L"ctrl") != std::wstring::npos) bits |= 8;
    if (lower.find(L"shift") != std::wstring::npos) bits |= 4;
    if (lower.find(L"alt") != std::wstring::npos) bits |= 0x10;
    return bits;
}

// The parser's bits differ in value from the HOTKEYF flags, so they are mapped one by one:
// "Ctrl+Alt+O" parses to 8 | 0x10 = 0x18 and becomes HOTKEYF_CONTROL | HOTKEYF_ALT, which is 6.
UINT QovHotKeyTextToModifiers(const std::wstring& text) {
    UINT bits = QovParseHotKeyModifierBits(text);
    UINT flags = 0;
    if (bits & 4) flags |= HOTKEYF_SHIFT;
    if (bits & 8) flags |= HOTKEYF_CONTROL;
    if (bits & 0x10) flags |= HOTKEYF_ALT;
    return flags;
}

UINT QovHotKeyTextToVirtualKey(const std::wstring& text) {
    size_t plus = text.find(L'+');
    // Upper case is needed because a letter's key code is its capital: "ctrl+o" must give 0x4F,
    // while a small "o" is 0x6F, the code of another key.
    std::wstring key = wstr::Upper(wstr::Trim(plus == std::wstring::npos ? text : text.substr(plus + 1)));
    auto digit = [](wchar_t c) { return c >= L'0' && c <= L'9'; };
    if (key.size() == 1) return key[0];
    if (key.size() == 2 && key[0] == L'F' && key[1] >= L'1' && key[1] <= L'9') return VK_F1 + (key[1] - L'1');
    // "F12" gives VK_F10 + 2. "F20" fails the test on the second character and ends at 0.
    if (key.size() == 3 && key[0] == L'F' && key[1] == L'1' && digit(key[2])) return VK_F10 + (key[2] - L'0');
    if (key == L"UP") return VK_UP;
    if (key == L"DOWN") return VK_DOWN;
    if (key == L"LEFT") return VK_LEFT;
    if (key == L"RIGHT") return VK_RIGHT;
    return 0;
}
