// Two monitors in place of the system's for the placement tests: a primary screen with a task bar
// along its bottom, and a second monitor to its right, set higher.
#pragma once

#include <string>
#include <vector>

#include "ui/QovMonitors.h"

namespace qtest {

inline const QovMonitorArea kPrimaryMonitor{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}};
inline const QovMonitorArea kSecondMonitor{{1920, -200, 3200, 824}, {1920, -200, 3200, 824}};

class TwoMonitors {
public:
    TwoMonitors() {
        QovSetMonitorListHook([] { return std::vector<QovMonitorArea>{kPrimaryMonitor, kSecondMonitor}; });
    }
    ~TwoMonitors() { QovSetMonitorListHook(nullptr); }
    TwoMonitors(const TwoMonitors&) = delete;
    TwoMonitors& operator=(const TwoMonitors&) = delete;
};

inline std::string RectText(const RECT& rc) {
    return std::to_string(rc.left) + "," + std::to_string(rc.top) + "," + std::to_string(rc.right) + "," +
           std::to_string(rc.bottom);
}

}  // namespace qtest
