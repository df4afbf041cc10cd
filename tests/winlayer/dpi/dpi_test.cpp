// The DPI helpers: scaling from 96, the DPI of the system and of a window, and metrics and fonts
// for another DPI, both through the per-monitor calls and as on a system without them.
#include "winlayer/dpi.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// The per-monitor calls off for the scope: the path of Windows 7 and 8.
class WithoutPerMonitorCalls {
public:
    // The switch is global and the destructor always turns the calls back on, whatever was set
    // before. Scopes must therefore not be nested, and passing false leaves the calls on.
    explicit WithoutPerMonitorCalls(bool on) : m_on(on) { QovSetDpiLookupDisabled(on ? TRUE : FALSE); }
    ~WithoutPerMonitorCalls() { QovSetDpiLookupDisabled(FALSE); }
    // A copy would turn the calls back on when it is destroyed, while the first object is still in
    // scope.
    WithoutPerMonitorCalls(const WithoutPerMonitorCalls&) = delete;
    WithoutPerMonitorCalls& operator=(const WithoutPerMonitorCalls&) = delete;

private:
    bool m_on;
};

UINT ScreenLogPixels() {
    HDC screen = ::GetDC(nullptr);
    // Asked from GDI directly, to have a value that does not come from the helpers under test.
    const int y = ::GetDeviceCaps(screen, LOGPIXELSY);
    ::ReleaseDC(nullptr, screen);
    return static_cast<UINT>(y);
}

TEST(Dpi, ScalesFrom96RoundingHalvesAwayFromZero) {
    // The value times dpi / 96, rounded: 3 at 144 is 4.5 and gives 5, -11 at 144 is -16.5 and
    // gives -17, 19 at 120 is 23.75 and gives 24. A DPI of 0 leaves the value as it is.
    const struct {
        int value;
        UINT dpi;
        int scaled;
    } cases[] = {
        {16, 96, 16}, {16, 144, 24}, {28, 144, 42}, {3, 144, 5}, {1, 144, 2},  {-11, 144, -17},
        {1, 120, 1},  {19, 120, 24}, {19, 192, 38}, {0, 144, 0}, {16, 0, 16},  {108, 168, 189},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QovScaleForDpi(c.value, c.dpi), c.scaled) << c.value << " at " << c.dpi;
}

TEST(Dpi, TheSystemAndEveryWindowHaveTheScreensDpiWithOrWithoutThePerMonitorCalls) {
    for (bool legacy : {false, true}) {
        // Made anew in each round, so every check below runs once with the calls and once without.
        WithoutPerMonitorCalls mode(legacy);
        SCOPED_TRACE(legacy ? "without the per-monitor calls" : "with them");
        EXPECT_EQ(QovGetSystemDpi(), ScreenLogPixels());
        HWND window = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 10, 10, 50, 50, nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(window);
        // Wine has one DPI for every monitor.
        EXPECT_EQ(QovGetWindowDpi(window), QovGetSystemDpi());
        ::DestroyWindow(window);
        // The handle is no longer valid here. A dead window and a null one both fall back to the
        // system's DPI and do not give 0.
        EXPECT_EQ(QovGetWindowDpi(window), QovGetSystemDpi());
        EXPECT_EQ(QovGetWindowDpi(nullptr), QovGetSystemDpi());
    }
}

TEST(Dpi, MetricsForAnotherDpiScaleFromTheSystemsOwn) {
    const UINT system = QovGetSystemDpi();
    for (bool legacy : {false, true}) {
        WithoutPerMonitorCalls mode(legacy);
        SCOPED_TRACE(legacy ? "without the per-monitor calls" : "with them");
        for (int index : {SM_CXVSCROLL, SM_CYMENU, SM_CXFRAME, SM_CXSMICON}) {
            const int own = ::GetSystemMetrics(index);
            // At the system's own DPI nothing is scaled, so the value must match exactly in both
            // modes.
            EXPECT_EQ(QovGetSystemMetricsForDpi(index, system), own) << index;
            const int twice = QovGetSystemMetricsForDpi(index, system * 2);
            // Without the calls the helper multiplies the system's value, so 17 becomes exactly
            // 34. With them the system works out its own value, and anything from 32 to 36 passes.
            if (legacy)
                EXPECT_EQ(twice, own * 2) << index;
            else if (index == SM_CXFRAME)  // a padded border: not all of it grows with the DPI
                EXPECT_GT(twice, own);
            else
                EXPECT_LE(std::abs(twice - own * 2), 2) << index << ": " << twice << " for " << own;
        }
    }
}

TEST(Dpi, TheMenuFontForAnotherDpiGrowsWithIt) {
    NONCLIENTMETRICSW own{};
    // The size has to be filled in first; the system uses it to tell which layout of the structure
    // the caller has.
    own.cbSize = sizeof(own);
    ASSERT_TRUE(::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(own), &own, 0));
    const UINT system = QovGetSystemDpi();
    for (bool legacy : {false, true}) {
        WithoutPerMonitorCalls mode(legacy);
        SCOPED_TRACE(legacy ? "without the per-monitor calls" : "with them");
        NONCLIENTMETRICSW same{}, larger{};
        ASSERT_TRUE(QovGetNonClientMetricsForDpi(same, system));
        // One and a half times the system's DPI, for example 144 on a 96 DPI screen.
        ASSERT_TRUE(QovGetNonClientMetricsForDpi(larger, system * 3 / 2));
        EXPECT_EQ(same.lfMenuFont.lfHeight, own.lfMenuFont.lfHeight);
        EXPECT_STREQ(same.lfMenuFont.lfFaceName, own.lfMenuFont.lfFaceName);
        // Font heights are often negative, and `MulDiv` rounds halves away from zero: -12 gives
        // -18 and -11 gives -17. The per-monitor calls may round differently, hence the tolerance
        // of 1 below.
        const int expected = ::MulDiv(own.lfMenuFont.lfHeight, 3, 2);
        if (legacy)
            EXPECT_EQ(larger.lfMenuFont.lfHeight, expected);
        else
            EXPECT_LE(std::abs(larger.lfMenuFont.lfHeight - expected), 1) << larger.lfMenuFont.lfHeight;
        // Shows that the other metrics in the structure are scaled too, not just the font.
        EXPECT_GT(larger.iScrollWidth, same.iScrollWidth);
    }
}

}  // namespace
