// The framework's property sheet: once the sheet window exists it posts itself
// "UM_WM_INITQOVPROPERTYSHEET", on which it is centred on its owner and translated with its tabs.
#pragma once

#include <windows.h>

#include <string>

#include "ui/QovRegisteredMessages.h"
#include "winlayer/msgmap.h"
#include "winlayer/propsheet.h"
#include "winlayer/window.h"

class CQovPropertySheetEx : public CQovPropertySheet {
public:
    CQovPropertySheetEx(const std::wstring& title, UINT startPage, HWND parent);
    ~CQovPropertySheetEx() override = default;

    HWND Parent() const { return m_parent; }

protected:
    void OnSheetInitialized() override;

private:
    // Takes the sheet's own message while the sheet lives.
    class CHook : public CQovWindowImplRoot<CQovWindow> {
    public:
        QOV_BEGIN_MSG_MAP(CHook)
            QOV_REGISTERED_MESSAGE_HANDLER(UM_WM_INITQOVPROPERTYSHEET, OnInitSheet)
        QOV_END_MSG_MAP()
        LRESULT OnInitSheet(UINT, WPARAM, LPARAM, BOOL&);
    };

    HWND m_parent;
    CHook m_hook;
};
