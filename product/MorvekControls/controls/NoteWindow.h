// Note windows: modeless windows showing one document's title and text, kept by the controls object
// that opened them so that it can close them all.
#pragma once

#include <windows.h>

#include <vector>

#include "contracts/MorvekCoreInterfaces.h"

class CNoteWindow;

class CControlsNoteWindows {
public:
    CControlsNoteWindows() = default;
    ~CControlsNoteWindows() { CloseAll(); }
    CControlsNoteWindows(const CControlsNoteWindows&) = delete;
    CControlsNoteWindows& operator=(const CControlsNoteWindows&) = delete;

    // A new, shown note window of the document; NULL after a log line when it cannot be made.
    HWND Open(HWND owner, IQovDocument* document);
    // Destroys every note window opened here that is still open; no other window.
    void CloseAll();

private:
    friend class CNoteWindow;
    void Forget(CNoteWindow* window);

    std::vector<CNoteWindow*> m_windows;
};
