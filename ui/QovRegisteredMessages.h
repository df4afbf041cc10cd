// Window messages whose numbers come from Windows by name: the name is the contract with the
// product's other programs, so every name is registered at start even when this program never
// sends it. Message maps compare against these before their fixed messages. Each constant is named
// exactly as its message; inside a class with a handler of the same name write ::OnShowDesktop.
#pragma once

#include <windows.h>

extern const UINT QOV_UM_CLOSE_WINDOW_FOR_AUTO_UPDATE;
extern const UINT QOV_UM_SKIN_CHANGED;
extern const UINT MorvekSyncBegin;
extern const UINT MorvekSyncEnd;
extern const UINT MorvekSyncProgress;
extern const UINT MorvekSyncStep;
extern const UINT OnShowDesktop;
extern const UINT Morvek_CalendarEventModified;
extern const UINT QovClientScrollChanged;
extern const UINT QovNotifyParentCommand;
extern const UINT CQovTodoTreeCtrl_AddBlank;
extern const UINT UM_WM_INITQOVPROPERTYSHEET;
extern const UINT QOV_UM_TOOLBAR_GET_BACKGROUND;
extern const UINT QOV_UM_TOOLBAR_DROPDOWN_MENU;
extern const UINT QOV_UM_CONTROLEVENTS;
extern const UINT UM_WM_PROPERTYSHEET_UPDATE_STATUS;
extern const UINT QOV_UM_PARENT_SIZED;
extern const UINT QovListCtrlCheckSelChanged;
extern const UINT MORVEK_UM_PROCESS_COMMAND_LINE;
extern const UINT MORVEK_UM_GET_DATABASE_PATH;
extern const UINT MORVEK_UM_GET_SELECTED_LOCATION;
// To the child windows of a window whose DPI changed, wParam the new DPI: the framework's controls
// take their fonts, images and sizes for it.
extern const UINT QovDpiChanged;
