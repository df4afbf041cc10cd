/*
 * Edits a list of document GUIDs behind a list box that shows their titles. Opening the dialog
 * turns the links handed in into rows, adding and removing change the list box and m_entries
 * together, and OK copies m_entries over m_links for the caller to read. The two must stay in step
 * by index, since a row carries no GUID of its own.
 */
#include "app/TodoLinksDlg.h"

#include "foundation/QovTranslate.h"
#include "kbclient/MorvekCollections.h"
#include "kbclient/MorvekDocuments.h"
#include "kbclient/MorvekPrograms.h"
#include "winlayer/com.h"

void CTodoLinksDlg::AddEntry(const std::wstring& title, const std::wstring& guid) {
    // A negative answer (LB_ERR, LB_ERRSPACE) means no row was added, so no GUID is stored either.
    // Matching by index needs a list box without LBS_SORT, which could place the row elsewhere
    // than at the end.
    if (SendDlgItemMessage(IDC_TODO_LINKS_LIST, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(title.c_str())) < 0) return;
    m_entries.push_back(guid);
}

LRESULT CTodoLinksDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&) {
    QovTranslateWindow(m_hWnd);
    // A link whose document is gone gets no entry, and so is dropped on OK.
    for (const std::wstring& guid : m_links) {
        ComPtr<IQovDocument> document = m_pDatabase ? m_pDatabase->GetDocumentByGUID(guid) : nullptr;
        if (document) AddEntry(MorvekGetDocumentTitle(document.Get()), guid);
    }
    CenterWindow();
    return TRUE;
}

LRESULT CTodoLinksDlg::OnAdd(WORD, WORD, HWND, BOOL&) {
    ComPtr<IMorvekControls> controls = MorvekCreateControlsObject();
    if (!controls || !m_pDatabase) return 0;
    ComPtr<IDispatch> chosen;
    if (FAILED(controls->SelectDocuments(CQovBstr(m_pDatabase->GetDatabasePath()),
                                         CQovBstr(QovGetTranslatedString(IDS_QOVTASKS_SELECT_DOCUMENTS)), &chosen)) ||
        !chosen)
        return 0;
    std::vector<ComPtr<IQovDocument>> documents;
    MorvekCollectionToVector(chosen.Get(), documents);
    for (const ComPtr<IQovDocument>& document : documents)
        if (document) AddEntry(MorvekGetDocumentTitle(document.Get()), MorvekGetDocumentGUID(document.Get()));
    return 0;
}

LRESULT CTodoLinksDlg::OnRemove(WORD, WORD, HWND, BOOL&) {
    const int count = static_cast<int>(SendDlgItemMessage(IDC_TODO_LINKS_LIST, LB_GETCOUNT));
    // From the last row down, because a deletion shifts the rows after it: with rows 1 and 3
    // selected, 3 goes first and 1 still names the same row.
    for (int i = count - 1; i >= 0; --i) {
        if (SendDlgItemMessage(IDC_TODO_LINKS_LIST, LB_GETSEL, static_cast<WPARAM>(i)) <= 0) continue;
        SendDlgItemMessage(IDC_TODO_LINKS_LIST, LB_DELETESTRING, static_cast<WPARAM>(i));
        if (static_cast<size_t>(i) < m_entries.size()) m_entries.erase(m_entries.begin() + i);
    }
    return 0;
}

LRESULT CTodoLinksDlg::OnOK(WORD, WORD, HWND, BOOL&) {
    m_links = m_entries;
    EndDialog(IDOK);
    return 0;
}

LRESULT CTodoLinksDlg::OnCancel(WORD, WORD, HWND, BOOL&) {
    EndDialog(IDCANCEL);
    return 0;
}
