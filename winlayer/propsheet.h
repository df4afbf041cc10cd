// Property sheets and their pages. A page is a dialog object created by the sheet when first
// shown; T answers the sheet's notifications through OnSetActive, OnKillActive, OnApply, OnReset
// and OnQueryCancel (defaults accept).
#pragma once

#include <windows.h>
#include <commctrl.h>
#include <prsht.h>

#include <string>
#include <vector>

#include "winlayer/dialog.h"
#include "winlayer/msgmap.h"
#include "winlayer/window.h"

// One log line for a page the system would not create.
void QovLogPropertyPageFailure();

template <class T, class TBase = CQovWindow>
class CQovPropertyPageImpl : public CQovWindowImplRoot<TBase> {
public:
    explicit CQovPropertyPageImpl(LPCWSTR title = nullptr) {
        this->m_bDialog = true;
        this->m_pfnSuperWindowProc = nullptr;
        if (title) m_title = title;
    }

    const DLGTEMPLATE* GetDialogTemplate() { return nullptr; }

    // A page handle for a sheet (the sheet frees it); NULL after one log line on failure.
    HPROPSHEETPAGE Create() {
        T* pT = static_cast<T*>(this);
        PROPSHEETPAGEW psp{};
        // The size every comctl32 takes (no activation context or header bitmap is used).
        psp.dwSize = PROPSHEETPAGEW_V2_SIZE;
        psp.hInstance = QovGetModuleInstance();
        psp.pfnDlgProc = CQovWindowObject::PropPageProc;
        psp.lParam = reinterpret_cast<LPARAM>(static_cast<CQovWindowObject*>(this));
        if (const DLGTEMPLATE* tpl = pT->GetDialogTemplate()) {
            psp.dwFlags |= PSP_DLGINDIRECT;
            psp.pResource = tpl;
        } else {
            psp.hInstance = QovGetResourceInstance();
            psp.pszTemplate = MAKEINTRESOURCEW(QovDialogResourceId<T>());
        }
        if (!m_title.empty()) {
            psp.dwFlags |= PSP_USETITLE;
            psp.pszTitle = m_title.c_str();
        }
        HPROPSHEETPAGE page = ::CreatePropertySheetPageW(&psp);
        if (!page) QovLogPropertyPageFailure();
        return page;
    }

    BOOL OnSetActive() { return TRUE; }
    BOOL OnKillActive() { return TRUE; }
    BOOL OnApply() { return TRUE; }
    void OnReset() {}
    BOOL OnQueryCancel() { return TRUE; }

    // Turns the sheet's Apply button on (changed) or off.
    void SetModified(BOOL changed = TRUE) {
        HWND sheet = ::GetParent(this->m_hWnd);
        ::SendMessageW(sheet, changed ? PSM_CHANGED : PSM_UNCHANGED, reinterpret_cast<WPARAM>(this->m_hWnd), 0);
    }

    QOV_BEGIN_MSG_MAP(CQovPropertyPageImpl)
        QOV_MESSAGE_HANDLER(WM_NOTIFY, OnSheetNotify)
    QOV_END_MSG_MAP()

    LRESULT OnSheetNotify(UINT, WPARAM, LPARAM lParam, BOOL& bHandled) {
        auto* hdr = reinterpret_cast<LPNMHDR>(lParam);
        // Only the sheet's own notifications; the page's controls notify through here as well.
        if (hdr->hwndFrom != ::GetParent(this->m_hWnd)) {
            bHandled = FALSE;
            return 0;
        }
        T* pT = static_cast<T*>(this);
        switch (hdr->code) {
        case PSN_SETACTIVE:
            return pT->OnSetActive() ? 0 : -1;
        case PSN_KILLACTIVE:
            return pT->OnKillActive() ? FALSE : TRUE;
        case PSN_APPLY:
            return pT->OnApply() ? PSNRET_NOERROR : PSNRET_INVALID_NOCHANGEPAGE;
        case PSN_RESET:
            pT->OnReset();
            return 0;
        case PSN_QUERYCANCEL:
            return pT->OnQueryCancel() ? FALSE : TRUE;
        default:
            bHandled = FALSE;
            return 0;
        }
    }

private:
    std::wstring m_title;
};

// A property sheet over pages made by CreatePropertySheetPage. Modeless (Create): the owner feeds
// it its dialog keys through IsDialogMessage and destroys it once IsDone. A modal sheet (DoModal)
// holds its window handle from OnSheetInitialized until it ends.
class CQovPropertySheet : public CQovWindow {
public:
    explicit CQovPropertySheet(const std::wstring& title = L"", UINT startPage = 0);
    virtual ~CQovPropertySheet();
    CQovPropertySheet(const CQovPropertySheet&) = delete;
    CQovPropertySheet& operator=(const CQovPropertySheet&) = delete;

    BOOL AddPage(HPROPSHEETPAGE page);
    template <class TPage>
    BOOL AddPage(TPage& page) {
        return AddPage(page.Create());
    }
    int PageCount() const { return static_cast<int>(m_pages.size()); }
    // PSH_ flags added to the sheet's header (PSH_NOAPPLYNOW, PSH_NOCONTEXTHELP ...).
    void AddFlags(DWORD flags) { m_flags |= flags; }

    HWND Create(HWND hWndParent = nullptr);
    INT_PTR DoModal(HWND hWndParent = nullptr);

    BOOL SetActivePage(int index) { return static_cast<BOOL>(SendMessage(PSM_SETCURSEL, static_cast<WPARAM>(index), 0)); }
    HWND GetActivePage() const { return reinterpret_cast<HWND>(SendMessage(PSM_GETCURRENTPAGEHWND)); }
    int GetActiveIndex() const {
        return static_cast<int>(SendMessage(PSM_HWNDTOINDEX, reinterpret_cast<WPARAM>(GetActivePage())));
    }
    BOOL Apply() { return static_cast<BOOL>(SendMessage(PSM_APPLY)); }
    void PressButton(int button) { SendMessage(PSM_PRESSBUTTON, static_cast<WPARAM>(button)); }
    BOOL IsDialogMessage(MSG* msg) { return static_cast<BOOL>(SendMessage(PSM_ISDIALOGMESSAGE, 0, reinterpret_cast<LPARAM>(msg))); }
    // A modeless sheet whose OK or Cancel was pressed has no page left and waits to be destroyed.
    BOOL IsDone() const { return m_hWnd && GetActivePage() == nullptr; }

protected:
    // The sheet window exists (m_hWnd is set) and its pages are not yet shown.
    virtual void OnSheetInitialized() {}

private:
    PROPSHEETHEADERW Header(HWND hWndParent, DWORD flags);
    void ReleasePages();
    static int CALLBACK SheetCallback(HWND hWnd, UINT message, LPARAM lParam);

    DWORD m_flags = 0;

    std::wstring m_title;
    UINT m_startPage;
    std::vector<HPROPSHEETPAGE> m_pages;
};
