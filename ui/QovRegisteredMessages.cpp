#include "ui/QovRegisteredMessages.h"

// Set during static initialisation; the registration result is not checked (0 never matches a
// real message, so a failed name only goes unheard).
#define QOV_WIDEN(text) L##text
#define QOV_REGISTER(name) const UINT name = ::RegisterWindowMessageW(QOV_WIDEN(#name))

QOV_REGISTER(QOV_UM_CLOSE_WINDOW_FOR_AUTO_UPDATE);
QOV_REGISTER(QOV_UM_SKIN_CHANGED);
QOV_REGISTER(MorvekSyncBegin);
QOV_REGISTER(MorvekSyncEnd);
QOV_REGISTER(MorvekSyncProgress);
QOV_REGISTER(MorvekSyncStep);
QOV_REGISTER(OnShowDesktop);
QOV_REGISTER(Morvek_CalendarEventModified);
QOV_REGISTER(QovClientScrollChanged);
QOV_REGISTER(QovNotifyParentCommand);
QOV_REGISTER(CQovTodoTreeCtrl_AddBlank);
QOV_REGISTER(UM_WM_INITQOVPROPERTYSHEET);
QOV_REGISTER(QOV_UM_TOOLBAR_GET_BACKGROUND);
QOV_REGISTER(QOV_UM_TOOLBAR_DROPDOWN_MENU);
QOV_REGISTER(QOV_UM_CONTROLEVENTS);
QOV_REGISTER(UM_WM_PROPERTYSHEET_UPDATE_STATUS);
QOV_REGISTER(QOV_UM_PARENT_SIZED);
QOV_REGISTER(QovListCtrlCheckSelChanged);
QOV_REGISTER(MORVEK_UM_PROCESS_COMMAND_LINE);
QOV_REGISTER(MORVEK_UM_GET_DATABASE_PATH);
QOV_REGISTER(MORVEK_UM_GET_SELECTED_LOCATION);
QOV_REGISTER(QovDpiChanged);
#undef QOV_REGISTER
#undef QOV_WIDEN
