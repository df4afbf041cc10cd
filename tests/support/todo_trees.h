// Task trees of a chosen depth for the tests of their reader and writer, in the program and in the
// sync: every field differs from level to level, so a lost, cut or shifted level shows.
#pragma once

#include <string>

#include "kbclient/MorvekTodoItems.h"

namespace qtest {

// A record with every field set from n.
inline QOVTODOITEMDATA NumberedTask(int n) {
    QOVTODOITEMDATA r(L"Task " + std::to_wstring(n), ((n % 6) + 6) % 6, ((n % 5) + 5) % 5 - 1);
    r.links = n % 3 == 0 ? QovStringArray{L"{" + std::to_wstring(n) + L"}", L"", L"{B}"} : QovStringArray{};
    r.blank = n % 7 == 0;
    r.created = CQovDateTime(46000.0 + n / 1000.0);
    r.modified = CQovDateTime(46001.0 + n / 1000.0);
    r.completed = CQovDateTime(n % 2 ? 0.0 : -1.25);
    r.orderKey = (static_cast<LONGLONG>(n) << 33) - n;
    return r;
}

// A chain of `levels` tasks, each the first child of the one above, beside a second top-level task
// and a second task on the second level.
inline QovTodoItemArray DeepTodoTree(int levels) {
    QovTodoItemArray top{NumberedTask(1), NumberedTask(-1)};
    QOVTODOITEMDATA* parent = &top.front();
    for (int level = 2; level <= levels; ++level) {
        parent->children.push_back(NumberedTask(level));
        if (level == 2) parent->children.push_back(NumberedTask(-2));
        parent = &parent->children.front();
    }
    return top;
}

}  // namespace qtest
