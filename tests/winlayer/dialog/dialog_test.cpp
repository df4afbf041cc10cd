// Dialogs from in-memory templates: modeless with data exchange, modal ended without a loop.
#include "winlayer/controls.h"
#include "winlayer/dialog.h"

#include <gtest/gtest.h>

#include <string>

namespace {

enum : WORD { kName = 1001, kOn = 1002, kCount = 1003, kRadio1 = 1004, kRadio2 = 1005, kAfter = 1006 };

CQovDialogTemplate MakeTemplate() {
    CQovDialogTemplate t;
    // `WS_GROUP` on One starts a radio group that Two belongs to, and the same style on Other ends
    // it. The name edit is given by a class constant and the count edit by a class name, so both
    // ways of naming a class are used.
    t.Dialog(WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 0, 200, 120, L"Probe")
        .Control(CQovDialogTemplate::kEdit, L"", kName, WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, 5, 5, 100, 12)
        .Control(CQovDialogTemplate::kButton, L"On", kOn, WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, 5, 20, 100, 12)
        .Control(L"Edit", L"", kCount, WS_CHILD | WS_VISIBLE | WS_BORDER, 5, 35, 100, 12)
        .Control(CQovDialogTemplate::kButton, L"One", kRadio1, WS_CHILD | WS_VISIBLE | WS_GROUP | BS_AUTORADIOBUTTON, 5, 50, 50, 12)
        .Control(CQovDialogTemplate::kButton, L"Two", kRadio2, WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, 60, 50, 50, 12)
        .Control(CQovDialogTemplate::kButton, L"Other", kAfter, WS_CHILD | WS_VISIBLE | WS_GROUP | BS_AUTORADIOBUTTON, 5, 65, 50, 12)
        .Control(CQovDialogTemplate::kButton, L"OK", IDOK, WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON, 5, 90, 50, 14);
    return t;
}

// On init the members are written to the controls, and OK reads them back. The dialog ends only if
// every value could be read; otherwise it stays open and `failedId` holds the control that stopped
// it.
class CProbeDlg : public CQovDialogImpl<CProbeDlg>, public CQovWinDataExchange<CProbeDlg> {
public:
    std::wstring name = L"Anna";
    bool on = true;
    int count = 5;
    // Counts from zero within the radio group: 0 is One and 1 is Two.
    int choice = 1;
    LPARAM initParam = 0;
    // Stays -1 until OK is handled, which tells "not run" from the `FALSE` of a failed exchange.
    int exchangeResult = -1;
    UINT failedId = 0;
    int finals = 0;

    const DLGTEMPLATE* GetDialogTemplate() { return m_template.Get(); }

    // The exchange follows the order of these entries, so a name that cannot be read leaves
    // `count` untouched.
    QOV_BEGIN_DDX_MAP(CProbeDlg)
        QOV_DDX_TEXT_LEN(kName, name, 10)
        QOV_DDX_CHECK(kOn, on)
        QOV_DDX_TEXT(kCount, count)
        QOV_DDX_RADIO(kRadio1, choice)
    QOV_END_DDX_MAP()

    QOV_BEGIN_MSG_MAP(CProbeDlg)
        QOV_MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        QOV_COMMAND_ID_HANDLER(IDOK, OnOk)
    QOV_END_MSG_MAP()

    LRESULT OnInitDialog(UINT, WPARAM, LPARAM lParam, BOOL&) {
        initParam = lParam;
        // The controls exist by the time of this message, so they can be filled here, before the
        // dialog is first used.
        DoDataExchange(FALSE);
        return TRUE;
    }
    LRESULT OnOk(WORD, WORD id, HWND, BOOL&) {
        exchangeResult = DoDataExchange(TRUE);
        if (exchangeResult) EndDialog(id);
        return 0;
    }
    void OnDataExchangeError(UINT id, BOOL) { failedId = id; }
    void OnFinalMessage(HWND) override { ++finals; }

private:
    // The pointer handed out by `GetDialogTemplate` comes from here, so the template lives as long
    // as the dialog object.
    CQovDialogTemplate m_template = MakeTemplate();
};

TEST(Dialog, ModelessWithDataExchange) {
    CProbeDlg dlg;
    // The second argument arrives as the `lParam` of `WM_INITDIALOG`.
    HWND h = dlg.Create(nullptr, 77);
    ASSERT_TRUE(h);
    EXPECT_FALSE(dlg.IsModal());
    EXPECT_EQ(dlg.initParam, 77);
    EXPECT_EQ(dlg.GetWindowText(), L"Probe");
    EXPECT_EQ(dlg.GetDlgItemText(kName), L"Anna");
    EXPECT_EQ(dlg.IsDlgButtonChecked(kOn), static_cast<UINT>(BST_CHECKED));
    EXPECT_EQ(dlg.GetDlgItemText(kCount), L"5");
    EXPECT_EQ(dlg.IsDlgButtonChecked(kRadio2), static_cast<UINT>(BST_CHECKED));
    EXPECT_EQ(dlg.IsDlgButtonChecked(kAfter), static_cast<UINT>(BST_UNCHECKED));  // another group

    dlg.SetDlgItemText(kName, L"Bert");
    CQovButton(dlg.GetDlgItem(kOn)).SetCheck(BST_UNCHECKED);
    // The spaces are deliberate: blanks around a number are accepted, and 12 is read.
    dlg.SetDlgItemText(kCount, L" 12 ");
    // Setting a check by message does not clear the other button of the group as a click does, so
    // both are set by hand.
    CQovButton(dlg.GetDlgItem(kRadio2)).SetCheck(BST_UNCHECKED);
    CQovButton(dlg.GetDlgItem(kRadio1)).SetCheck(BST_CHECKED);
    // This is what a click on OK sends. The handler has run when the call returns, so the results
    // and the end of the window can be checked at once.
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(dlg.GetDlgItem(IDOK)));
    EXPECT_EQ(dlg.exchangeResult, TRUE);
    EXPECT_EQ(dlg.name, L"Bert");
    EXPECT_FALSE(dlg.on);
    EXPECT_EQ(dlg.count, 12);
    EXPECT_EQ(dlg.choice, 0);
    // A modeless dialog ends by being destroyed.
    EXPECT_FALSE(::IsWindow(h));
    EXPECT_EQ(dlg.finals, 1);
    EXPECT_EQ(dlg.m_hWnd, nullptr);
}

TEST(Dialog, UnreadableValueStopsTheExchange) {
    // A `failedId` of 0 means success. A `countAfter` of 5 is the member's initial value, which
    // must survive a failed read; 99999999999 fails because it is above 2147483647, the largest
    // `int`.
    struct Case {
        const wchar_t* name;
        const wchar_t* count;
        UINT failedId;
        int countAfter;
    } cases[] = {
        {L"ok", L"-3", 0, -3},
        {L"ok", L"", kCount, 5},
        {L"ok", L"12x", kCount, 5},
        {L"ok", L"99999999999", kCount, 5},
        {L"much too long", L"8", kName, 5},  // over the 10-character limit; count is not reached
    };
    for (const Case& c : cases) {
        // A new dialog for each case, so that no value or failed id carries over from the one
        // before.
        CProbeDlg dlg;
        ASSERT_TRUE(dlg.Create(nullptr));
        dlg.SetDlgItemText(kName, c.name);
        dlg.SetDlgItemText(kCount, c.count);
        BOOL ok = dlg.DoDataExchange(TRUE);
        EXPECT_EQ(ok, c.failedId == 0) << c.count;
        EXPECT_EQ(dlg.failedId, c.failedId) << c.count;
        EXPECT_EQ(dlg.count, c.countAfter) << c.count;
        // One control on its own.
        dlg.count = 1;
        // Writes the count alone, and works even after the failed exchange above. The number is
        // written as 1, replacing whatever text was there.
        EXPECT_TRUE(dlg.DoDataExchange(FALSE, kCount));
        EXPECT_EQ(dlg.GetDlgItemText(kCount), L"1");
        // The window has to go before the dialog object does at the end of each round.
        dlg.DestroyWindow();
    }
}

class CQuickModal : public CQovDialogImpl<CQuickModal> {
public:
    const DLGTEMPLATE* GetDialogTemplate() { return m_template.Get(); }
    QOV_BEGIN_MSG_MAP(CQuickModal)
        QOV_MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        QOV_MESSAGE_HANDLER(WM_TIMER, OnTimer)
    QOV_END_MSG_MAP()
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM lParam, BOOL&) {
        SetTimer(1, 3000);  // a safety net: a broken EndDialog must not hang the run
        // The result comes from the init parameter, so the test chooses the code that `DoModal`
        // must return.
        EndDialog(static_cast<int>(lParam));
        return TRUE;
    }
    LRESULT OnTimer(UINT, WPARAM, LPARAM, BOOL&) {
        // A code the test does not expect, so an end by the timer shows up as a failure instead of
        // a hang.
        EndDialog(-2);
        return 0;
    }
    int finals = 0;
    void OnFinalMessage(HWND) override { ++finals; }

private:
    CQovDialogTemplate m_template = MakeTemplate();
};

TEST(Dialog, ModalEndedAtInitReturnsItsCode) {
    CQuickModal dlg;
    EXPECT_EQ(dlg.DoModal(nullptr, 5), 5);
    // Still true after the dialog has ended: it tells how the dialog was started, not whether it
    // is open.
    EXPECT_TRUE(dlg.IsModal());
    EXPECT_EQ(dlg.finals, 1);
    EXPECT_EQ(dlg.m_hWnd, nullptr);
}

}  // namespace
