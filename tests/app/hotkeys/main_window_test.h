// The program's main window in this process on a fresh knowledge base, with fresh hot key and
// program settings and no autostart value; the tray icon is not shown.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "app/MainDlg.h"
#include "foundation/QovSettings.h"
#include "foundation/QovSystem.h"
#include "tests/support/label_typing.h"
#include "tests/support/test_util.h"

// Gives a test a CMainDlg that lives in the test process and leaves no settings behind. SetUp puts
// the stub for the shell's notify call and the message loop in place and clears the settings, all
// before a test calls Start to open the database and create the window. TearDown goes backwards
// from the window to the loop and the stub, then clears the settings again.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        QovInitCommonControls();
        CQovTrayIconImpl<CMainDlg>::SetShellNotify(&NoTray);
        QovGetAppModule().AddMessageLoop(&m_loop);
        ClearSettings();
    }
    void TearDown() override {
        // A test may have closed the window already, and m_main is null where Start was not
        // called.
        if (m_main && m_main->IsWindow()) m_main->DestroyWindow();
        m_main.reset();
        QovGetAppModule().RemoveMessageLoop();
        CQovTrayIconImpl<CMainDlg>::SetShellNotify(nullptr);
        ClearSettings();
    }
    CMainDlg& Start() {
        m_main = std::make_unique<CMainDlg>(L"/DatabasePath=" + m_dir.Path() + L"kb\\");
        EXPECT_TRUE(m_main->OpenDatabase());
        EXPECT_TRUE(CMainDlg::RegisterWindowClass());
        EXPECT_TRUE(m_main->Create(nullptr, 0));
        qtest::PumpMessages();
        return *m_main;
    }

    CQovComInit m_com;
    qtest::ScratchDir m_dir{L"mainwindow"};
    CQovMessageLoop m_loop;
    std::unique_ptr<CMainDlg> m_main;

private:
    static BOOL NoTray(DWORD, NOTIFYICONDATAW*) { return TRUE; }
    static void ClearSettings() {
        if (IQovSettingsBase* settings = MorvekGetSettings()) {
            settings->ClearSection(L"QovTodoHotKey");
            settings->ClearSection(L"QovTodo");
            settings->Save();
        }
        QovRemoveAutoRun(L"QovTodo");
    }
};
