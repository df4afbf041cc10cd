// The monitors a window can stand on, for placing windows: a window kept on a second monitor stays
// there, and one whose place lies on no monitor any more (a monitor unplugged, a resolution
// lowered) comes back onto the nearest one.
#pragma once

#include <windows.h>

#include <functional>
#include <vector>

// One monitor in virtual-screen coordinates.
struct QovMonitorArea {
    RECT monitor;  // the whole monitor
    RECT work;     // what the task bar and the desktop's app bars leave of it
};

// Every monitor query goes through here. A hook (tests) answers with its own list in the system's
// place; an empty hook restores the system. Returns the previous hook.
using QovMonitorListHook = std::function<std::vector<QovMonitorArea>()>;
QovMonitorListHook QovSetMonitorListHook(QovMonitorListHook hook);

// The monitors, the primary one first; the primary screen alone when the system lists none.
std::vector<QovMonitorArea> QovGetMonitorAreas();

// The monitor rc overlaps most, else the one nearest to it (the rule of MonitorFromRect with
// MONITOR_DEFAULTTONEAREST).
QovMonitorArea QovGetNearestMonitor(const RECT& rc);

// rc moved into the work area, its size kept; a side longer than the area keeps the area's left
// or top edge.
RECT QovMoveRectIntoArea(const RECT& rc, const RECT& area);

// How much of a caption's width must stand on a work area for the mouse to drag it.
constexpr LONG QOV_MIN_GRIP_WIDTH = 40;

// A window at rc can be reached when its grip (its top gripHeight rows) stands on one monitor's work
// area with its whole height and at least QOV_MIN_GRIP_WIDTH of its width (all of a narrower one);
// without a grip (0 or less) any overlap of the window will do. Otherwise rc is moved into the work
// area of its nearest monitor. TRUE when rc was moved.
BOOL QovBringRectOntoMonitors(RECT& rc, int gripHeight = 0);
