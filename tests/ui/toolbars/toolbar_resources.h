// Resource ids of the tool-bar tests: a menu the bars are made from and the commands' tips.
#pragma once

#define IDR_TEST_TOOLBAR 400
// A drop-down button's menu has the button's command id.
#define IDR_TEST_DROPDOWN 401
#define ID_TEST_BOLD 40001
#define ID_TEST_ITALIC 40002
#define ID_TEST_UNDERLINE 40003
#define ID_TEST_SEARCH 40004
