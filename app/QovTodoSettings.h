// The to-do program's own settings of section QovTodo that the options page writes.
#pragma once

#include <windows.h>

#include <string>

// [QovTodo] ShowTaskbarButtons: todo windows get a button on the task bar.
BOOL QovGetShowTaskbarButtons();
BOOL QovSetShowTaskbarButtons(BOOL show);
// [QovTodo] DoubleClickAction; "NewTodoList" or "ShowAllTodoList".
BOOL QovSetDoubleClickAction(const std::wstring& action);
