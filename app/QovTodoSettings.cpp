/*
 * Reads and writes values of section QovTodo through the shared settings object; without that
 * object the getter answers FALSE and the setters return FALSE with nothing stored.
 */
#include "app/QovTodoSettings.h"

#include "foundation/QovSettings.h"

BOOL QovGetShowTaskbarButtons() {
    IQovSettingsBase* settings = MorvekGetSettings();
    return settings ? settings->GetBool(L"QovTodo", L"ShowTaskbarButtons", FALSE) : FALSE;
}

BOOL QovSetShowTaskbarButtons(BOOL show) {
    IQovSettingsBase* settings = MorvekGetSettings();
    return settings ? settings->SetBool(L"QovTodo", L"ShowTaskbarButtons", show) : FALSE;
}

BOOL QovSetDoubleClickAction(const std::wstring& action) {
    IQovSettingsBase* settings = MorvekGetSettings();
    return settings ? settings->SetString(L"QovTodo", L"DoubleClickAction", action) : FALSE;
}
