// The main window's global hot keys: registered at start and after the options sheet, refusals told
// in a bubble, the keys turned into the tray commands they stand for.
#include "app/MainDlg.h"

#include "foundation/QovGlobal.h"
#include "foundation/QovIdentity.h"
#include "foundation/QovMessage.h"
#include "foundation/QovSettings.h"
#include "foundation/QovStringList.h"
#include "kbclient/MorvekPrograms.h"
#include "winlayer/strings.h"

namespace {

std::wstring HotKeySetting(const wchar_t* key, const wchar_t* def) {
    IQovSettingsBase* settings = MorvekGetSettings();
    return settings ? settings->GetString(L"QovTodoHotKey", key, def) : def;
}

// The bubble is started through a command line, which carries no line breaks: its lines become
// "first: line, line".
std::wstring OneLine(const std::wstring& text) {
    QovStringArray parts;
    QovSplitText(text, L'\n', parts);
    std::wstring head, rest;
    for (const std::wstring& part : parts) {
        const std::wstring line = wstr::Trim(part);
        if (line.empty()) continue;
        if (head.empty())
            head = line;
        else
            rest += (rest.empty() ? L"" : L", ") + line;
    }
    return rest.empty() ? head : head + L" " + rest;
}

}  // namespace

void CMainDlg::RegisterHotKeys() {
    // Always start afresh: keys refused before must not block the ones chosen now.
    m_hotKeys.UnregisterAll();
    const std::vector<QovHotKeyEntry> entries = {
        {HotKeySetting(L"NewTodoList", L"Ctrl+Alt+O"), ID_TRAY_NEW_TODO_LIST},
        {HotKeySetting(L"ShowAllTodoLists", L"Ctrl+Alt+Y"), ID_TRAY_SHOW_ALL_TODO_LISTS}};
    std::wstring failure;
    if (m_hotKeys.RegisterAll(m_hWnd, entries, failure)) return;
    const std::wstring text = OneLine(QovFormatMessageId1(IDS_QOVTASKS_HOTKEY_FAILED, failure));
    MorvekLog(text);
    QovShowBubbleWindow(QovGetProductName(), text, text, RGB(0xF4, 0xCB, 0xF4), 10, 1);
}

LRESULT CMainDlg::OnHotKey(UINT, WPARAM wParam, LPARAM, BOOL&) {
    HCURSOR previous = ::SetCursor(::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_WAIT)));
    if (wParam == ID_TRAY_NEW_TODO_LIST || wParam == ID_TRAY_SHOW_ALL_TODO_LISTS)
        PostMessage(WM_COMMAND, static_cast<WPARAM>(wParam), 0);
    ::SetCursor(previous);
    return 0;
}
