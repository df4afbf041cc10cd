// What the library's modal dialogs share: a template built in memory, OK and Cancel at the bottom
// right, Cancel ending the dialog, and the conversions between DATE and the date pickers' times.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <string>

#include "product/MorvekControls/controls/ControlsDialogs.h"
#include "winlayer/dialog.h"

// Adds OK (the default button) and Cancel to the bottom right of a dialog of that size.
void ControlsAddOkCancel(CQovDialogTemplate& tpl, short cx, short cy);

// A DATE as local date and time (the current time for a value that is none); milliseconds dropped.
SYSTEMTIME ControlsTimeOf(DATE value);
DATE ControlsDateOf(const SYSTEMTIME& time);

template <class T>
class CControlsDialog : public CQovDialogImpl<T> {
public:
    const DLGTEMPLATE* GetDialogTemplate() { return m_template.Get(); }

protected:
    LRESULT OnCancel(WORD, WORD, HWND, BOOL&) {
        this->EndDialog(IDCANCEL);
        return 0;
    }

    CQovDialogTemplate m_template;
};
