// The controls object created from MorvekControls.dll in the program folder, as the product does.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <set>

#include "foundation/QovComCreate.h"
#include "contracts/MorvekControlsInterfaces.h"
#include "product/MorvekControls/controls/ControlsDialogs.h"  // the dialogs' control ids
#include "tests/support/modal_driver.h"
#include "winlayer/com.h"

namespace ctest {

class ControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_before = ThreadWindows();
        controls = QovCreateAppDllObject<IMorvekControls>(L"MorvekControls.dll", CLSID_MorvekControls);
        ASSERT_TRUE(controls);
    }
    void TearDown() override {
        controls.Reset();
        EXPECT_TRUE(NoNewWindows()) << "a window was left behind";
    }
    // Nothing but the windows this thread had before the test (and ones the test made itself).
    bool NoNewWindows(const std::set<HWND>& allowed = {}) const {
        for (HWND hWnd : ThreadWindows())
            if (!m_before.count(hWnd) && !allowed.count(hWnd) && ::IsWindowVisible(hWnd)) return false;
        return true;
    }

    CQovComInit com;
    ComPtr<IMorvekControls> controls;

private:
    std::set<HWND> m_before;
};

}  // namespace ctest
