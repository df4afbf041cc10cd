// Resource ids of the small-window base: the commands of the window menu and the icons it loads
// from the program module. Only #defines, so that a program's resource script includes this file
// too: the code, the resource scripts and the tests share one definition.
#pragma once

// Window menu commands.
#define QOV_ID_SMALLDLG_BLUE 32782
#define QOV_ID_SMALLDLG_GREEN 32783
#define QOV_ID_SMALLDLG_PINK 32784
#define QOV_ID_SMALLDLG_PURPLE 32785
#define QOV_ID_SMALLDLG_WHITE 32786
#define QOV_ID_SMALLDLG_YELLOW 32787
#define QOV_ID_SMALLDLG_OPACITY_20 32835
#define QOV_ID_SMALLDLG_OPACITY_40 32836
#define QOV_ID_SMALLDLG_OPACITY_60 32837
#define QOV_ID_SMALLDLG_OPACITY_80 32838
#define QOV_ID_SMALLDLG_OPACITY_100 32839
#define QOV_ID_SMALLDLG_CLOSE 32872
#define QOV_ID_SMALLDLG_DOCK_LEFT 32900
#define QOV_ID_SMALLDLG_DOCK_RIGHT 32901
#define QOV_ID_SMALLDLG_DOCK_NONE 32902
#define QOV_ID_SMALLDLG_AUTO_HIDE 32903

// Icons of the program module: the window's own and those of the two scroll buttons.
#define QOV_IDI_SMALLDLG_WINDOW 128
#define QOV_IDI_SMALLDLG_SCROLL_DOWN 222
#define QOV_IDI_SMALLDLG_SCROLL_DOWN_DISABLED 223
#define QOV_IDI_SMALLDLG_SCROLL_UP 224
#define QOV_IDI_SMALLDLG_SCROLL_UP_DISABLED 225
