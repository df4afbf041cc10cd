/*
 * Picks the monitor a window rectangle belongs to and shifts the rectangle when too little of it
 * can be reached. The queries start from one list, taken from the hook or from the system and
 * filled with the primary screen when it would be empty, so the nearest-monitor search can count
 * on a first entry. Bringing a window back tests its grip against the work areas first; when none
 * holds it, the nearest monitor is looked up and the whole rectangle is moved there.
 */
#include "ui/QovMonitors.h"

#include <algorithm>
#include <climits>
#include <utility>

namespace {

QovMonitorListHook& Hook() {
    static QovMonitorListHook hook;
    return hook;
}

BOOL CALLBACK CollectMonitor(HMONITOR monitor, HDC, RECT*, LPARAM data) {
    auto* list = reinterpret_cast<std::vector<std::pair<bool, QovMonitorArea>>*>(data);
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    // A monitor whose details cannot be read is left out, but the callback still returns TRUE:
    // FALSE would end the enumeration and lose the monitors after it.
    if (::GetMonitorInfoW(monitor, &info))
        list->emplace_back((info.dwFlags & MONITORINFOF_PRIMARY) != 0, QovMonitorArea{info.rcMonitor, info.rcWork});
    return TRUE;
}

std::vector<QovMonitorArea> SystemMonitors() {
    std::vector<std::pair<bool, QovMonitorArea>> found;
    ::EnumDisplayMonitors(nullptr, nullptr, CollectMonitor, reinterpret_cast<LPARAM>(&found));
    // Stable, so the monitors behind the primary one keep the order in which the system listed
    // them.
    std::stable_partition(found.begin(), found.end(), [](const auto& m) { return m.first; });
    std::vector<QovMonitorArea> list;
    for (const auto& m : found) list.push_back(m.second);
    return list;
}

QovMonitorArea PrimaryScreen() {
    QovMonitorArea area{};
    area.monitor = RECT{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
    if (!::SystemParametersInfoW(SPI_GETWORKAREA, 0, &area.work, 0)) area.work = area.monitor;
    return area;
}

LONGLONG OverlapArea(const RECT& a, const RECT& b) {
    RECT both{};
    if (!::IntersectRect(&both, &a, &b)) return 0;
    // Widened before multiplying, because LONG has 32 bits: an overlap of 65536 x 32768 would
    // already overflow it.
    return static_cast<LONGLONG>(both.right - both.left) * (both.bottom - both.top);
}

// How far apart two rectangles are along one axis (0 when their ranges meet).
LONGLONG Gap(LONG lo1, LONG hi1, LONG lo2, LONG hi2) {
    // Right and bottom edges are exclusive, so ranges that only touch are 0 apart: 0..1920 and
    // 2000..2100 give 80, 0..1920 and 1920..2000 give 0.
    if (hi1 <= lo2) return static_cast<LONGLONG>(lo2) - hi1;
    if (hi2 <= lo1) return static_cast<LONGLONG>(lo1) - hi2;
    return 0;
}

// An empty rectangle (a window of no size) still stands somewhere: its corner counts.
RECT AtLeastAPixel(const RECT& rc) {
    RECT out = rc;
    if (out.right <= out.left) out.right = out.left + 1;
    if (out.bottom <= out.top) out.bottom = out.top + 1;
    return out;
}

LONG Clamp(LONG start, LONG length, LONG lo, LONG hi) {
    if (start + length > hi) start = hi - length;
    // Tested last so that the low edge wins when the length does not fit: start 100, length 900 in
    // 0..800 becomes -100, then 0.
    if (start < lo) start = lo;
    return start;
}

}  // namespace

QovMonitorListHook QovSetMonitorListHook(QovMonitorListHook hook) { return std::exchange(Hook(), std::move(hook)); }

std::vector<QovMonitorArea> QovGetMonitorAreas() {
    std::vector<QovMonitorArea> list = Hook() ? Hook()() : SystemMonitors();
    if (list.empty()) list.push_back(PrimaryScreen());
    return list;
}

QovMonitorArea QovGetNearestMonitor(const RECT& rc) {
    const std::vector<QovMonitorArea> list = QovGetMonitorAreas();
    const RECT probe = AtLeastAPixel(rc);
    const QovMonitorArea* best = &list.front();
    LONGLONG bestOverlap = 0;
    for (const QovMonitorArea& m : list) {
        LONGLONG overlap = OverlapArea(probe, m.monitor);
        // On equal overlaps the earlier monitor stays, which favours the primary one in the
        // system's list.
        if (overlap > bestOverlap) {
            bestOverlap = overlap;
            best = &m;
        }
    }
    if (bestOverlap > 0) return *best;
    LONGLONG bestDistance = LLONG_MAX;
    for (const QovMonitorArea& m : list) {
        LONGLONG dx = Gap(probe.left, probe.right, m.monitor.left, m.monitor.right);
        LONGLONG dy = Gap(probe.top, probe.bottom, m.monitor.top, m.monitor.bottom);
        // Squares order the same way as the distances, so no root is needed: gaps of 30 and 40
        // give 2500 and beat a straight gap of 60 with 3600.
        LONGLONG distance = dx * dx + dy * dy;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = &m;
        }
    }
    return *best;
}

RECT QovMoveRectIntoArea(const RECT& rc, const RECT& area) {
    const LONG w = rc.right - rc.left, h = rc.bottom - rc.top;
    const LONG x = Clamp(rc.left, w, area.left, area.right);
    const LONG y = Clamp(rc.top, h, area.top, area.bottom);
    return RECT{x, y, x + w, y + h};
}

BOOL QovBringRectOntoMonitors(RECT& rc, int gripHeight) {
    RECT grip = AtLeastAPixel(rc);
    if (gripHeight > 0 && grip.bottom - grip.top > gripHeight) grip.bottom = grip.top + gripHeight;
    // A caption is grabbed only where the mouse can get hold of it: its whole height and a stretch of
    // it (all of a narrower window) on one work area. Without a caption any part will do.
    const LONG needWidth = gripHeight > 0 ? std::min<LONG>(QOV_MIN_GRIP_WIDTH, grip.right - grip.left) : 1;
    const LONG needHeight = gripHeight > 0 ? grip.bottom - grip.top : 1;
    for (const QovMonitorArea& m : QovGetMonitorAreas()) {
        RECT both{};
        if (::IntersectRect(&both, &grip, &m.work) && both.right - both.left >= needWidth &&
            both.bottom - both.top >= needHeight)
            return FALSE;
    }
    // The full rectangle is moved, not the grip, so the window keeps its size.
    const RECT moved = QovMoveRectIntoArea(rc, QovGetNearestMonitor(rc).work);
    // A grip taller than the work area fails the test above wherever it stands; once the window is
    // at the area's top left corner the move changes nothing and must not be reported.
    if (::EqualRect(&moved, &rc)) return FALSE;
    rc = moved;
    return TRUE;
}
