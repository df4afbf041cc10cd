// The hot key boxes' key list and their low-level keyboard hook, shared by the process: only the box
// with the focus is the target, and the hook lives only while a box has the focus.
#include "ui/QovHotKeyCtrl.h"

#include "foundation/QovGlobal.h"
#include "winlayer/strings.h"

// ---- key list ----

CQovHotKeyKeyList::Key* CQovHotKeyKeyList::Find(UINT vk) {
    for (Key& key : m_keys)
        if (key.vk == vk) return &key;
    return nullptr;
}

void CQovHotKeyKeyList::KeyDown(UINT vk) {
    if (Key* held = Find(vk)) {
        held->fresh = false;  // a repeat
        return;
    }
    if (!QovIsHotKeyModifier(vk)) {
        // One main key at a time: a second one replaces the first.
        for (auto it = m_keys.begin(); it != m_keys.end(); ++it) {
            if (!QovIsHotKeyModifier(it->vk)) {
                m_keys.erase(it);
                break;
            }
        }
    }
    m_keys.push_back(Key{vk, true});
}

void CQovHotKeyKeyList::KeyUp(UINT vk) {
    if (Key* held = Find(vk)) held->fresh = false;
}

std::wstring CQovHotKeyKeyList::TakeText() {
    if (m_keys.empty()) return QovGetHotKeyNoneText();
    std::wstring text;
    bool anyFresh = false, modifier = false, namedMainKey = false;
    for (const Key& key : m_keys) {
        anyFresh = anyFresh || key.fresh;
        std::wstring name = QovGetHotKeyName(key.vk);
        if (QovIsHotKeyModifier(key.vk))
            modifier = true;
        else if (!name.empty())
            namedMainKey = true;
        if (name.empty()) continue;
        if (!text.empty()) text += L'+';
        text += name;
    }
    text = wstr::Trim(text, L" +");
    if (!anyFresh) {
        // A main key without a name would leave the modifiers alone in the box: no hot key either.
        if (!modifier || !namedMainKey) text = QovGetHotKeyNoneText();
        m_keys.clear();
    }
    return text;
}

// ---- capture ----

namespace {

struct Capture {
    HHOOK hook = nullptr;
    HWND target = nullptr;
    CQovHotKeyKeyList keys;
};

Capture& TheCapture() {
    static Capture capture;
    return capture;
}

}  // namespace

BOOL QovHotKeyBeginCapture(HWND box) {
    Capture& c = TheCapture();
    c.target = box;
    if (c.hook) return TRUE;
    c.hook = ::SetWindowsHookExW(WH_KEYBOARD_LL, QovHotKeyKeyboardProc, QovGetModuleInstance(), 0);
    if (!c.hook) {
        MorvekLog(wstr::Format(L"Failed to install keyboard hook: %lu", ::GetLastError()));
        return FALSE;
    }
    return TRUE;
}

void QovHotKeyEndCapture() {
    Capture& c = TheCapture();
    if (c.hook) ::UnhookWindowsHookEx(c.hook);
    c.hook = nullptr;
    c.target = nullptr;
}

HWND QovGetHotKeyTarget() { return TheCapture().target; }

BOOL QovIsHotKeyHookInstalled() { return TheCapture().hook != nullptr; }

// Writes nothing to the log: the hook runs for every key press of the whole desktop, under the
// system's time limit for low-level hooks.
LRESULT CALLBACK QovHotKeyKeyboardProc(int code, WPARAM wParam, LPARAM lParam) {
    Capture& c = TheCapture();
    if (code != HC_ACTION || !lParam) return ::CallNextHookEx(c.hook, code, wParam, lParam);
    const auto* info = reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam);
    if (info->vkCode == VK_TAB || info->vkCode == VK_RETURN || !c.target || !::IsWindow(c.target))
        return ::CallNextHookEx(c.hook, code, wParam, lParam);
    bool changed = true;
    switch (wParam) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        c.keys.KeyDown(info->vkCode);
        break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        c.keys.KeyUp(info->vkCode);
        break;
    default:
        changed = false;
        break;
    }
    if (changed && ::IsWindow(c.target)) ::SetWindowTextW(c.target, c.keys.TakeText().c_str());
    return 1;  // swallowed: no other hook and no window sees the key
}
