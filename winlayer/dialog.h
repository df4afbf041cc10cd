// Dialogs bound to objects: modal and modeless, from a resource id (T::IDD) or from a template built
// in memory; and data exchange between dialog controls and members.
#pragma once

#include <windows.h>

#include <cerrno>
#include <climits>
#include <cwchar>
#include <string>
#include <vector>

#include "winlayer/window.h"

// The dialog resource of a class: its IDD when it has one, else 0 (built from a template instead).
template <class T>
constexpr UINT QovDialogResourceId() {
    if constexpr (requires { T::IDD; }) {
        return static_cast<UINT>(T::IDD);
    } else {
        return 0;
    }
}

// Builds a DLGTEMPLATE with its items in memory (DWORD-aligned as the dialog manager wants).
class CQovDialogTemplate {
public:
    // Standard classes by their ordinal, as templates name them.
    enum : WORD { kButton = 0x0080, kEdit = 0x0081, kStatic = 0x0082, kListBox = 0x0083, kScrollBar = 0x0084, kComboBox = 0x0085 };

    // With a face name the template carries DS_SETFONT and the font.
    CQovDialogTemplate& Dialog(DWORD style, DWORD exStyle, short x, short y, short cx, short cy,
                               const std::wstring& title = L"", WORD pointSize = 8,
                               const std::wstring& face = L"MS Shell Dlg");
    CQovDialogTemplate& Control(WORD classOrdinal, const std::wstring& text, WORD id, DWORD style, short x, short y,
                                short cx, short cy, DWORD exStyle = 0);
    CQovDialogTemplate& Control(const std::wstring& className, const std::wstring& text, WORD id, DWORD style, short x,
                                short y, short cx, short cy, DWORD exStyle = 0);

    // The template; valid until this object changes or dies.
    const DLGTEMPLATE* Get();
    int ItemCount() const { return static_cast<int>(m_items.size()); }

private:
    struct Item {
        DWORD style, exStyle;
        short x, y, cx, cy;
        WORD id;
        WORD classOrdinal;
        std::wstring className, text;
    };
    DWORD m_style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    DWORD m_exStyle = 0;
    short m_x = 0, m_y = 0, m_cx = 100, m_cy = 60;
    std::wstring m_title, m_face = L"MS Shell Dlg";
    WORD m_pointSize = 8;
    std::vector<Item> m_items;
    std::vector<WORD> m_data;
};

// T provides either enum { IDD = <resource id> } or GetDialogTemplate() answering an in-memory
// template; its message map handles WM_INITDIALOG (lParam is the init param given to DoModal/Create).
template <class T, class TBase = CQovWindow>
class CQovDialogImpl : public CQovWindowImplRoot<TBase> {
public:
    const DLGTEMPLATE* GetDialogTemplate() { return nullptr; }

    INT_PTR DoModal(HWND hWndParent = ::GetActiveWindow(), LPARAM initParam = 0) {
        if (this->m_hWnd) return -1;
        m_bModal = true;
        T* pT = static_cast<T*>(this);
        const DLGTEMPLATE* tpl = pT->GetDialogTemplate();
        this->ExpectDialog(initParam);
        const CQovWindowObject* object = this;
        LPARAM param = reinterpret_cast<LPARAM>(object);
        INT_PTR result = tpl ? ::DialogBoxIndirectParamW(QovGetModuleInstance(), tpl, hWndParent, CQovWindowObject::DialogProc, param)
                             : ::DialogBoxParamW(QovGetResourceInstance(), MAKEINTRESOURCEW(QovDialogResourceId<T>()), hWndParent,
                                                 CQovWindowObject::DialogProc, param);
        CQovWindowObject::DoneCreating(object);
        return result;
    }

    HWND Create(HWND hWndParent, LPARAM initParam = 0) {
        if (this->m_hWnd) return nullptr;
        m_bModal = false;
        T* pT = static_cast<T*>(this);
        const DLGTEMPLATE* tpl = pT->GetDialogTemplate();
        this->ExpectDialog(initParam);
        const CQovWindowObject* object = this;
        LPARAM param = reinterpret_cast<LPARAM>(object);
        HWND hWnd = tpl ? ::CreateDialogIndirectParamW(QovGetModuleInstance(), tpl, hWndParent, CQovWindowObject::DialogProc, param)
                        : ::CreateDialogParamW(QovGetResourceInstance(), MAKEINTRESOURCEW(QovDialogResourceId<T>()), hWndParent,
                                               CQovWindowObject::DialogProc, param);
        CQovWindowObject::DoneCreating(object);
        return hWnd;
    }

    // A modal dialog ends its loop with code; a modeless one is destroyed.
    BOOL EndDialog(int code) {
        if (m_bModal) return ::EndDialog(this->m_hWnd, code);
        return ::DestroyWindow(this->m_hWnd);
    }
    bool IsModal() const { return m_bModal; }

private:
    bool m_bModal = false;
};

// Data exchange between a dialog's controls and T's members, through a map:
//   QOV_BEGIN_DDX_MAP(CMyDlg)
//       QOV_DDX_TEXT(IDC_NAME, m_name)        // std::wstring, or int (read as a number)
//       QOV_DDX_CHECK(IDC_ON, m_on)           // bool or int (BST_ values)
//   QOV_END_DDX_MAP()
// DoDataExchange(FALSE) fills the controls; DoDataExchange(TRUE) reads them back and stops at the
// first control that cannot be read (T::OnDataExchangeError is told).
template <class T>
class CQovWinDataExchange {
public:
    BOOL DdxText(UINT id, std::wstring& value, BOOL save, int maxLen = 0) {
        HWND ctl = Control(id);
        if (!ctl) return FALSE;
        if (!save) {
            if (maxLen > 0) ::SendMessageW(ctl, EM_LIMITTEXT, static_cast<WPARAM>(maxLen), 0);
            return ::SetWindowTextW(ctl, value.c_str());
        }
        std::wstring text = CQovWindow(ctl).GetWindowText();
        if (maxLen > 0 && static_cast<int>(text.size()) > maxLen) return Fail(id, save);
        value = text;
        return TRUE;
    }
    BOOL DdxText(UINT id, int& value, BOOL save, int = 0) { return DdxInt(id, value, save); }

    BOOL DdxInt(UINT id, int& value, BOOL save) {
        HWND ctl = Control(id);
        if (!ctl) return FALSE;
        if (!save) return ::SetWindowTextW(ctl, std::to_wstring(value).c_str());
        std::wstring text = CQovWindow(ctl).GetWindowText();
        size_t begin = text.find_first_not_of(L" \t");
        size_t end = text.find_last_not_of(L" \t");
        if (begin == std::wstring::npos) return Fail(id, save);
        text = text.substr(begin, end - begin + 1);
        wchar_t* stop = nullptr;
        errno = 0;
        long parsed = std::wcstol(text.c_str(), &stop, 10);
        if (stop == text.c_str() || *stop != L'\0' || errno == ERANGE || parsed < INT_MIN || parsed > INT_MAX)
            return Fail(id, save);
        value = static_cast<int>(parsed);
        return TRUE;
    }

    BOOL DdxCheck(UINT id, int& value, BOOL save) {
        HWND ctl = Control(id);
        if (!ctl) return FALSE;
        if (!save) {
            ::SendMessageW(ctl, BM_SETCHECK, static_cast<WPARAM>(value), 0);
        } else {
            value = static_cast<int>(::SendMessageW(ctl, BM_GETCHECK, 0, 0));
        }
        return TRUE;
    }
    BOOL DdxCheck(UINT id, bool& value, BOOL save) {
        int check = value ? BST_CHECKED : BST_UNCHECKED;
        if (!DdxCheck(id, check, save)) return FALSE;
        if (save) value = check == BST_CHECKED;
        return TRUE;
    }

    // A group of radio buttons from firstId on (to the next WS_GROUP): value is the index of the
    // checked one, -1 for none.
    BOOL DdxRadio(UINT firstId, int& value, BOOL save) {
        HWND ctl = Control(firstId);
        if (!ctl) return FALSE;
        if (save) value = -1;
        int index = 0;
        while (ctl) {
            if (save) {
                if (::SendMessageW(ctl, BM_GETCHECK, 0, 0) == BST_CHECKED) value = index;
            } else {
                ::SendMessageW(ctl, BM_SETCHECK, index == value ? BST_CHECKED : BST_UNCHECKED, 0);
            }
            ++index;
            ctl = ::GetWindow(ctl, GW_HWNDNEXT);
            if (ctl && (::GetWindowLongPtrW(ctl, GWL_STYLE) & WS_GROUP)) break;
        }
        return TRUE;
    }

    // Default: the control that failed gets the focus.
    void OnDataExchangeError(UINT id, BOOL save) {
        if (HWND ctl = Control(id)) ::SetFocus(ctl);
    }

private:
    HWND Control(UINT id) { return ::GetDlgItem(static_cast<T*>(this)->m_hWnd, static_cast<int>(id)); }
    BOOL Fail(UINT id, BOOL save) {
        static_cast<T*>(this)->OnDataExchangeError(id, save);
        return FALSE;
    }
};

#define QOV_BEGIN_DDX_MAP(theClass)                                                      \
    BOOL DoDataExchange(BOOL bSaveAndValidate = FALSE, UINT nCtlID = static_cast<UINT>(-1)) { \
        (void)bSaveAndValidate;                                                          \
        (void)nCtlID;

#define QOV_DDX_ENTRY_(id, call)                                            \
    if (nCtlID == static_cast<UINT>(-1) || nCtlID == static_cast<UINT>(id)) { \
        if (!(call)) return FALSE;                                          \
    }
#define QOV_DDX_TEXT(id, var) QOV_DDX_ENTRY_(id, DdxText(id, var, bSaveAndValidate))
#define QOV_DDX_TEXT_LEN(id, var, len) QOV_DDX_ENTRY_(id, DdxText(id, var, bSaveAndValidate, len))
#define QOV_DDX_INT(id, var) QOV_DDX_ENTRY_(id, DdxInt(id, var, bSaveAndValidate))
#define QOV_DDX_CHECK(id, var) QOV_DDX_ENTRY_(id, DdxCheck(id, var, bSaveAndValidate))
#define QOV_DDX_RADIO(id, var) QOV_DDX_ENTRY_(id, DdxRadio(id, var, bSaveAndValidate))

#define QOV_END_DDX_MAP() \
    return TRUE;          \
    }
