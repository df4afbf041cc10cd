// Which monitor a place belongs to, and where a place on no monitor goes: against two monitors
// standing in for the system's, and against the system's own list.
#include "ui/QovMonitors.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/two_monitors.h"

namespace {

using qtest::kPrimaryMonitor;
using qtest::kSecondMonitor;
using qtest::RectText;
using qtest::TwoMonitors;

TEST(Monitors, APlaceBelongsToTheMonitorItCoversMostOrTheNearest) {
    TwoMonitors monitors;
    struct Case {
        RECT rc;
        const QovMonitorArea* expected;
    } cases[] = {
        {{100, 100, 400, 300}, &kPrimaryMonitor},
        {{2000, -150, 2300, 50}, &kSecondMonitor},      // above the primary's top, on the second
        {{1800, 100, 2100, 300}, &kSecondMonitor},      // across the seam, more on the second
        {{1700, 100, 2000, 300}, &kPrimaryMonitor},
        {{4000, 0, 4300, 200}, &kSecondMonitor},        // right of everything
        {{-900, 500, -600, 700}, &kPrimaryMonitor},     // left of everything
        {{100, 1500, 400, 1700}, &kPrimaryMonitor},     // below the primary
        {{1950, 900, 2250, 1100}, &kPrimaryMonitor},    // below the second, on the primary's side
        {{2500, -900, 2800, -700}, &kSecondMonitor},    // above the second
        {{3000, 300, 3000, 300}, &kSecondMonitor},      // a window of no size
    };
    for (const Case& c : cases) {
        QovMonitorArea got = QovGetNearestMonitor(c.rc);
        EXPECT_TRUE(::EqualRect(&got.monitor, &c.expected->monitor)) << RectText(c.rc) << " -> " << RectText(got.monitor);
    }
}

TEST(Monitors, APlaceOnNoWorkAreaComesOntoTheNearestMonitor) {
    TwoMonitors monitors;
    struct Case {
        RECT stored;
        RECT shown;
        int grip;
    } cases[] = {
        // Anywhere on a work area: left where it is, on either monitor.
        {{2400, -100, 2650, 100}, {2400, -100, 2650, 100}, 28},
        {{300, 200, 550, 400}, {300, 200, 550, 400}, 28},
        {{1800, 100, 2050, 300}, {1800, 100, 2050, 300}, 28},
        {{-200, 100, 50, 300}, {-200, 100, 50, 300}, 28},       // partly off the left edge
        // On no monitor: into the nearest work area, size kept.
        {{3500, 100, 3750, 300}, {2950, 100, 3200, 300}, 28},
        {{-600, -900, -350, -700}, {0, 0, 250, 200}, 28},
        {{500, 1200, 750, 1400}, {500, 840, 750, 1040}, 28},    // above the task bar, not behind it
        {{2600, 1500, 2850, 1700}, {2600, 624, 2850, 824}, 28},  // nearer the second's bottom
        // Only on the task bar: above it.
        {{600, 1045, 850, 1075}, {600, 1010, 850, 1040}, 28},
        // The caption above the top of every monitor: the body alone cannot be dragged.
        {{300, -50, 550, 150}, {300, 0, 550, 200}, 28},
        {{300, -50, 550, 150}, {300, -50, 550, 150}, 0},        // no caption: any part counts
        // A sliver of the caption on a work area cannot be grabbed: the window comes on.
        {{-246, 100, 4, 300}, {0, 100, 250, 300}, 28},
        {{3196, 100, 3446, 300}, {2950, 100, 3200, 300}, 28},
        {{100, 1036, 350, 1236}, {100, 840, 350, 1040}, 28},
        {{300, -24, 550, 176}, {300, 0, 550, 200}, 28},
        // Enough of its width to grab, or all of a narrow window: left where it is.
        {{-210, 100, 40, 300}, {-210, 100, 40, 300}, 28},
        {{0, 100, 30, 300}, {0, 100, 30, 300}, 28},
        // Larger than the work area: its top-left corner in view.
        {{-3000, 0, -1000, 1200}, {0, 0, 2000, 1200}, 28},
    };
    for (const Case& c : cases) {
        RECT rc = c.stored;
        const BOOL moved = QovBringRectOntoMonitors(rc, c.grip);
        EXPECT_TRUE(::EqualRect(&rc, &c.shown)) << RectText(c.stored) << " -> " << RectText(rc);
        EXPECT_EQ(moved, !::EqualRect(&c.stored, &c.shown)) << RectText(c.stored);
    }
}

TEST(Monitors, TheSystemsListStartsWithThePrimaryAndAgreesWithMonitorFromRect) {
    const std::vector<QovMonitorArea> list = QovGetMonitorAreas();
    ASSERT_FALSE(list.empty());
    MONITORINFO primary{};
    primary.cbSize = sizeof(primary);
    ASSERT_TRUE(::GetMonitorInfoW(::MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &primary));
    EXPECT_TRUE(::EqualRect(&list.front().monitor, &primary.rcMonitor)) << RectText(list.front().monitor);
    EXPECT_TRUE(::EqualRect(&list.front().work, &primary.rcWork)) << RectText(list.front().work);

    const LONG w = primary.rcMonitor.right, h = primary.rcMonitor.bottom;
    const RECT probes[] = {{10, 10, 200, 100}, {w + 500, 10, w + 700, 100}, {-700, -700, -500, -500},
                           {w / 2, h + 300, w / 2 + 100, h + 400}};
    for (const RECT& rc : probes) {
        MONITORINFO info{};
        info.cbSize = sizeof(info);
        ASSERT_TRUE(::GetMonitorInfoW(::MonitorFromRect(&rc, MONITOR_DEFAULTTONEAREST), &info));
        const QovMonitorArea got = QovGetNearestMonitor(rc);
        EXPECT_TRUE(::EqualRect(&got.monitor, &info.rcMonitor)) << RectText(rc);
    }

    // An empty list from the hook stands for the primary screen, not for no screen at all.
    QovSetMonitorListHook([] { return std::vector<QovMonitorArea>{}; });
    const std::vector<QovMonitorArea> fallback = QovGetMonitorAreas();
    QovSetMonitorListHook(nullptr);
    ASSERT_EQ(fallback.size(), 1u);
    EXPECT_EQ(fallback[0].monitor.right, ::GetSystemMetrics(SM_CXSCREEN));
}

}  // namespace
