#include "winlayer/propsheet.h"

#include "winlayer/winlog.h"

namespace {

// The sheet being created on this thread: the sheet callback carries no pointer of its own.
thread_local CQovPropertySheet* t_creating = nullptr;

}  // namespace

void QovLogPropertyPageFailure() { QovWinLayerLog(L"Failed to create property page: %lu", ::GetLastError()); }

CQovPropertySheet::CQovPropertySheet(const std::wstring& title, UINT startPage) : m_title(title), m_startPage(startPage) {}

CQovPropertySheet::~CQovPropertySheet() {
    if (m_hWnd && ::IsWindow(m_hWnd)) ::DestroyWindow(m_hWnd);
    ReleasePages();
}

void CQovPropertySheet::ReleasePages() {
    // Pages that never went into a sheet are still ours to free.
    for (HPROPSHEETPAGE page : m_pages) ::DestroyPropertySheetPage(page);
    m_pages.clear();
}

BOOL CQovPropertySheet::AddPage(HPROPSHEETPAGE page) {
    if (!page) return FALSE;
    if (m_hWnd) return static_cast<BOOL>(SendMessage(PSM_ADDPAGE, 0, reinterpret_cast<LPARAM>(page)));
    m_pages.push_back(page);
    return TRUE;
}

PROPSHEETHEADERW CQovPropertySheet::Header(HWND hWndParent, DWORD flags) {
    PROPSHEETHEADERW psh{};
    psh.dwSize = sizeof(psh);
    psh.dwFlags = flags | m_flags | PSH_USECALLBACK;
    psh.pfnCallback = &CQovPropertySheet::SheetCallback;
    psh.hwndParent = hWndParent;
    psh.hInstance = QovGetModuleInstance();
    psh.pszCaption = m_title.c_str();
    psh.nPages = static_cast<UINT>(m_pages.size());
    psh.nStartPage = m_startPage < m_pages.size() ? m_startPage : 0;
    psh.phpage = m_pages.data();
    return psh;
}

HWND CQovPropertySheet::Create(HWND hWndParent) {
    if (m_hWnd || m_pages.empty()) return nullptr;
    PROPSHEETHEADERW psh = Header(hWndParent, PSH_MODELESS);
    t_creating = this;
    INT_PTR result = ::PropertySheetW(&psh);
    t_creating = nullptr;
    // From here the sheet owns the pages, whether it came up or not.
    m_pages.clear();
    if (result == 0 || result == -1) {
        QovWinLayerLog(L"Failed to create property sheet: %lu", ::GetLastError());
        return nullptr;
    }
    m_hWnd = reinterpret_cast<HWND>(result);
    return m_hWnd;
}

INT_PTR CQovPropertySheet::DoModal(HWND hWndParent) {
    if (m_hWnd || m_pages.empty()) return -1;
    PROPSHEETHEADERW psh = Header(hWndParent, 0);
    m_pages.clear();
    t_creating = this;
    INT_PTR result = ::PropertySheetW(&psh);
    t_creating = nullptr;
    m_hWnd = nullptr;
    return result;
}

int CALLBACK CQovPropertySheet::SheetCallback(HWND hWnd, UINT message, LPARAM) {
    if (message == PSCB_INITIALIZED && t_creating) {
        CQovPropertySheet* sheet = t_creating;
        // Once: a page added later runs no second initialisation.
        t_creating = nullptr;
        sheet->m_hWnd = hWnd;
        sheet->OnSheetInitialized();
    }
    return 0;
}
