// A modeless property sheet: pages made on first show, activation and apply notifications.
#include "winlayer/app.h"
#include "winlayer/controls.h"
#include "winlayer/propsheet.h"

#include <gtest/gtest.h>

#include <string>

namespace {

enum : WORD { kText = 2001 };

// Counts each notification, so a test can tell when the window was made, shown, left, applied and
// destroyed. The counters belong to the object and can be read after its window is gone.
class CProbePage : public CQovPropertyPageImpl<CProbePage> {
public:
    explicit CProbePage(const wchar_t* title, const wchar_t* text) : CQovPropertyPageImpl(title), m_text(text) {
        // Built here and not in a shared function, because the title differs from page to page.
        m_template.Dialog(WS_CHILD | WS_DISABLED | WS_CAPTION, 0, 0, 0, 150, 80, title)
            .Control(CQovDialogTemplate::kEdit, L"", kText, WS_CHILD | WS_VISIBLE | WS_BORDER, 5, 5, 100, 12);
    }
    const DLGTEMPLATE* GetDialogTemplate() { return m_template.Get(); }

    int inits = 0, activations = 0, deactivations = 0, applies = 0, finals = 0;
    bool refuseApply = false;
    std::wstring applied;

    BOOL OnSetActive() {
        ++activations;
        return TRUE;
    }
    BOOL OnKillActive() {
        ++deactivations;
        return TRUE;
    }
    BOOL OnApply() {
        ++applies;
        // The text is taken before the decision to refuse, so `applied` is set even by a refused
        // attempt.
        applied = GetDlgItemText(kText);
        return refuseApply ? FALSE : TRUE;
    }
    void OnFinalMessage(HWND) override { ++finals; }

    // Only `WM_INITDIALOG` is handled here; everything else goes on to the base class's map.
    QOV_BEGIN_MSG_MAP(CProbePage)
        QOV_MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        QOV_CHAIN_MSG_MAP(CQovPropertyPageImpl<CProbePage>)
    QOV_END_MSG_MAP()

    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&) {
        ++inits;
        // The edit gets its text only when the page's window is made, so a page that was never
        // shown has no control to read.
        SetDlgItemText(kText, m_text.c_str());
        return TRUE;
    }

private:
    std::wstring m_text;
    CQovDialogTemplate m_template;
};

TEST(PropSheet, ModelessSheetDrivesItsPages) {
    QovInitCommonControls();
    // Declared outside the inner block so that they outlive the sheet and their final counts can
    // be checked after it.
    CProbePage first(L"First", L"one"), second(L"Second", L"two");
    {
        CQovPropertySheet sheet(L"Options");
        ASSERT_TRUE(sheet.AddPage(first));
        ASSERT_TRUE(sheet.AddPage(second));
        HWND h = sheet.Create();
        ASSERT_TRUE(h);
        CQovMessageLoop loop;
        loop.PumpPending();

        EXPECT_EQ(first.inits, 1);
        EXPECT_EQ(second.inits, 0);  // made when first shown
        EXPECT_EQ(first.activations, 1);
        EXPECT_EQ(sheet.GetActiveIndex(), 0);
        EXPECT_EQ(sheet.GetActivePage(), first.m_hWnd);

        EXPECT_TRUE(sheet.SetActivePage(1));
        EXPECT_EQ(first.deactivations, 1);
        EXPECT_EQ(second.inits, 1);
        EXPECT_EQ(second.activations, 1);
        EXPECT_EQ(sheet.GetActiveIndex(), 1);

        ::SetDlgItemTextW(second.m_hWnd, kText, L"changed");
        // Refused first, then accepted: the sheet must report the page's answer and allow another
        // try.
        second.refuseApply = true;
        EXPECT_FALSE(sheet.Apply());
        second.refuseApply = false;
        EXPECT_TRUE(sheet.Apply());
        EXPECT_EQ(second.applied, L"changed");
        // A lower bound only, since the refused attempt may have reached the first page too.
        EXPECT_GE(first.applies, 1);

        sheet.PressButton(PSBTN_CANCEL);
        // Messages are pumped until the cancel has taken effect, for two seconds at most, so a
        // sheet that never finishes fails the next check instead of hanging.
        loop.RunUntil([&] { return sheet.IsDone() != FALSE; }, 2000);
        EXPECT_TRUE(sheet.IsDone());
    }
    // The sheet object destroyed its window, and with it the pages.
    EXPECT_EQ(first.finals, 1);
    EXPECT_EQ(second.finals, 1);
    EXPECT_EQ(first.m_hWnd, nullptr);
}

}  // namespace
