// The document picker: every document of a knowledge base (title, location), several may be chosen.
#include <windows.h>
#include <commctrl.h>

#include <vector>

#include "foundation/QovComCreate.h"
#include "kbclient/MorvekCollections.h"
#include "product/MorvekControls/controls/ControlsDialogBase.h"
#include "product/MorvekControls/controls/ControlsKnowledgeBase.h"
#include "product/MorvekControls/controls/ControlsModule.h"
#include "product/MorvekControls/controls/DocumentCollection.h"

namespace {

// One line of the list. Its position in the rows vector is its identity: the list items carry that
// index, and the dialog hands back indexes instead of documents.
struct DocumentRow {
    ComPtr<IQovDocument> document;
    std::wstring title, location;
};

class CDocumentPickerDlg : public CControlsDialog<CDocumentPickerDlg> {
public:
    // The rows are held by reference, so the caller's vector must outlive the dialog and must not
    // change while it is open. Without LVS_SINGLESEL the list view allows several rows to be
    // selected.
    CDocumentPickerDlg(const std::wstring& caption, std::vector<DocumentRow>& rows) : m_rows(rows) {
        m_template.Dialog(kControlsDialogStyle | WS_THICKFRAME, 0, 0, 0, 300, 200, caption)
            .Control(WC_LISTVIEWW, L"", kControlsList,
                     WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS, 7, 7, 286, 162);
        ControlsAddOkCancel(m_template, 300, 200);
    }

    const std::vector<size_t>& Chosen() const { return m_chosen; }

    QOV_BEGIN_MSG_MAP(CDocumentPickerDlg)
        QOV_MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        QOV_COMMAND_ID_HANDLER(IDOK, OnOk)
        QOV_COMMAND_ID_HANDLER(IDCANCEL, OnCancel)
    QOV_END_MSG_MAP()

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&) {
        HWND list = GetDlgItem(kControlsList);
        ::SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
        AddColumn(list, 0, L"Title", 260);
        AddColumn(list, 1, L"Location", 160);
        for (size_t i = 0; i < m_rows.size(); ++i) {
            LVITEMW item = {};
            item.mask = LVIF_TEXT | LVIF_PARAM;
            item.iItem = static_cast<int>(i);
            item.pszText = const_cast<wchar_t*>(m_rows[i].title.c_str());
            // The row index travels with the item, so OnOk does not depend on where the item ended
            // up in the list.
            item.lParam = static_cast<LPARAM>(i);
            int row = static_cast<int>(::SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
            // A failed insert drops just this document. If index 2 fails, index 3 lands at list
            // position 2 but still carries 3, so the choice resolves to the right row.
            if (row < 0) continue;
            LVITEMW sub = {};
            // Subitem 1 is the Location column; the title was set by the insert as the item's own
            // text.
            sub.iSubItem = 1;
            sub.pszText = const_cast<wchar_t*>(m_rows[i].location.c_str());
            ::SendMessageW(list, LVM_SETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&sub));
        }
        return TRUE;
    }
    // OK with nothing selected is accepted and yields an empty choice, which the caller can tell
    // from Cancel by the dialog result.
    LRESULT OnOk(WORD, WORD, HWND, BOOL&) {
        HWND list = GetDlgItem(kControlsList);
        int row = -1;
        // Starting from -1 searches from the top, and each hit is the starting point for the next
        // search. With rows 1 and 4 selected, row takes the values 1, 4 and then -1, which ends
        // the loop.
        while ((row = static_cast<int>(::SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(row), LVNI_SELECTED))) >= 0) {
            LVITEMW item = {};
            item.mask = LVIF_PARAM;
            item.iItem = row;
            // The index is used only if the item could be read and it lies inside the rows, since
            // the caller indexes its vector with it unchecked.
            if (::SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)) &&
                static_cast<size_t>(item.lParam) < m_rows.size())
                m_chosen.push_back(static_cast<size_t>(item.lParam));
        }
        EndDialog(IDOK);
        return 0;
    }
    static void AddColumn(HWND list, int index, const wchar_t* text, int width) {
        LVCOLUMNW column = {};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
        column.pszText = const_cast<wchar_t*>(text);
        column.cx = width;
        // Columns must exist before the rows are filled, because the location text belongs to
        // column 1.
        column.iSubItem = index;
        ::SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&column));
    }

    std::vector<DocumentRow>& m_rows;
    std::vector<size_t> m_chosen;
};

// Takes the getter as a member pointer so that title and location share one path. A failing getter
// gives empty text, so one unreadable property does not stop the whole list.
std::wstring TextOf(IQovDocument* document, HRESULT (STDMETHODCALLTYPE IQovDocument::*get)(BSTR*)) {
    CQovBstr text;
    return SUCCEEDED((document->*get)(text.Address())) ? text.Text() : std::wstring();
}

}  // namespace

// Returns S_OK with the chosen documents after OK and S_FALSE with an empty collection after any
// other end of the dialog. If the database cannot be opened or listed, it returns the error and
// leaves documents null.
HRESULT ControlsDocumentPicker(HWND owner, const std::wstring& databasePath, const std::wstring& prompt,
                               ComPtr<IDispatch>& documents) {
    documents.Reset();
    ComPtr<IQovDatabase> database;
    // Its documents keep the database object alive for the caller after this pointer goes.
    HRESULT hr = ControlsOpenDatabase(databasePath, L"the document picker", database);
    if (FAILED(hr)) return hr;
    ComPtr<IDispatch> all;
    std::vector<ComPtr<IQovDocument>> found;
    // Two different failures meet here. If the engine call succeeds but its collection cannot be
    // converted, hr still holds success, which is why E_FAIL is substituted below.
    if (FAILED(hr = database->get_AllDocuments(all.GetAddressOf())) || !MorvekCollectionToVector(all.Get(), found)) {
        MorvekLog(L"Failed to list the documents for the document picker");
        return FAILED(hr) ? hr : E_FAIL;
    }
    std::vector<DocumentRow> rows;
    // The rows are completed before the dialog is built, as it refers to this vector and to the
    // texts in it.
    rows.reserve(found.size());
    for (const ComPtr<IQovDocument>& document : found)
        rows.push_back({document, TextOf(document.Get(), &IQovDocument::get_Title),
                        TextOf(document.Get(), &IQovDocument::get_Location)});

    ControlsInitCommonControls();
    CDocumentPickerDlg dlg(prompt.empty() ? std::wstring(L"Select Documents") : prompt, rows);
    const bool accepted = dlg.DoModal(owner) == IDOK;
    std::vector<ComPtr<IQovDocument>> chosen;
    // The indexes lead back to the documents while rows is still in scope; the new collection then
    // holds its own references.
    if (accepted)
        for (size_t index : dlg.Chosen()) chosen.push_back(rows[index].document);
    ComPtr<IQovDocumentCollection> collection = ControlsNewDocumentCollection(chosen);
    collection.As(&documents);
    return accepted ? S_OK : S_FALSE;
}
