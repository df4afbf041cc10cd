// The controls object: each operation shows one of the library's windows.
#include "product/MorvekControls/controls/ControlsObject.h"

#include "contracts/MorvekControlsInterfaces.h"
#include "product/MorvekControls/controls/ControlsComObject.h"
#include "product/MorvekControls/controls/ControlsDialogs.h"
#include "product/MorvekControls/controls/NoteWindow.h"
#include "winlayer/com.h"

namespace {

// Answers E_NOTIMPL for a numbered slot of the interface. The override makes the compiler reject a
// number that the interface does not declare.
#define CONTROLS_RESERVED(n) \
    STDMETHODIMP Reserved##n() override { return E_NOTIMPL; }

// A null BSTR is a valid empty string in COM. Taking the length from SysStringLen keeps any null
// characters inside the text.
std::wstring TextOf(BSTR text) { return text ? std::wstring(text, ::SysStringLen(text)) : std::wstring(); }

// Translates COM calls into the library's plain dialog functions: BSTRs become wide strings, the
// owner comes from ControlsDialogOwner, and the outcome becomes an HRESULT. The modal operations
// keep nothing between calls; the note windows outlast the call that opens them and are therefore
// held in m_notes.
class CMorvekControls : public CControlsComObject<IMorvekControls> {
public:
    STDMETHODIMP EditCalendarEvent(IDispatch* document, LONG* changed) override {
        if (!changed) return E_POINTER;
        *changed = 0;
        ComPtr<IQovDocument> doc;
        ComPtr<IDispatch> eventObject;
        ComPtr<IQovCalendarEvent> event;
        // get_Event must answer exactly S_OK: S_FALSE is also a success code, so a FAILED test
        // would let it through. A null document, one without an event and an object of another
        // kind all end in E_INVALIDARG.
        if (!document || FAILED(document->QueryInterface(__uuidof(IQovDocument), reinterpret_cast<void**>(doc.GetAddressOf()))) ||
            doc->get_Event(eventObject.GetAddressOf()) != S_OK || !eventObject || FAILED(eventObject.As(&event))) {
            MorvekLog(L"Failed to get the calendar event of the document");
            return E_INVALIDARG;
        }
        bool edited = false;
        // The flag is passed on whatever the result, so the caller learns of a change even when
        // the editor reports a failure.
        HRESULT hr = ControlsEventEditor(ControlsDialogOwner(), event.Get(), edited);
        *changed = edited ? 1 : 0;
        return hr;
    }
    STDMETHODIMP ShowAboutBox(BSTR text) override {
        ControlsAboutBox(ControlsDialogOwner(), TextOf(text));
        return S_OK;
    }
    STDMETHODIMP ShowSyncOptions(LONG) override {
        // S_FALSE stands for a cancelled dialog. It passes SUCCEEDED, so callers must compare with
        // S_OK to know that the user accepted.
        return ControlsSyncOptions(ControlsDialogOwner()) ? S_OK : S_FALSE;
    }
    STDMETHODIMP InputBox(BSTR title, BSTR prompt, BSTR defaultText, BSTR* text) override {
        if (!text) return E_POINTER;
        *text = nullptr;
        // The caller's pointer stays null on cancel. After OK the string is detached from its
        // wrapper, so it belongs to the caller, who frees it with SysFreeString.
        std::wstring answer;
        if (!ControlsInputBox(ControlsDialogOwner(), TextOf(title), TextOf(prompt), TextOf(defaultText), answer))
            return S_FALSE;
        *text = CQovBstr(answer).Detach();
        return S_OK;
    }
    STDMETHODIMP SelectDocuments(BSTR databasePath, BSTR prompt, IDispatch** documents) override {
        if (!documents) return E_POINTER;
        *documents = nullptr;
        ComPtr<IDispatch> chosen;
        HRESULT hr = ControlsDocumentPicker(ControlsDialogOwner(), TextOf(databasePath), TextOf(prompt), chosen);
        // A cancelled choice is no failure: it goes on below, handing out the empty collection
        // together with S_FALSE.
        if (FAILED(hr)) return hr;
        *documents = chosen.Detach();
        return hr;
    }
    STDMETHODIMP SelectDate(DATE start, DATE* chosen) override {
        if (!chosen) return E_POINTER;
        // The dialog works on a copy, so after a cancel the caller's date is left untouched.
        DATE picked = start;
        if (!ControlsDatePicker(ControlsDialogOwner(), start, picked)) return S_FALSE;
        *chosen = picked;
        return S_OK;
    }
    // The LONG and the BSTR are accepted but not used; the parent and the document decide what is
    // opened.
    STDMETHODIMP OpenNoteWindow(HWND parent, LONG, IDispatch* document, BSTR, HWND* window) override {
        if (!window) return E_POINTER;
        *window = nullptr;
        ComPtr<IQovDocument> doc;
        if (!document || FAILED(document->QueryInterface(__uuidof(IQovDocument), reinterpret_cast<void**>(doc.GetAddressOf()))))
            return E_INVALIDARG;
        // The window handle goes to the caller once the window exists; after a failure it stays
        // null and the answer is E_FAIL.
        HWND opened = m_notes.Open(parent, doc.Get());
        if (!opened) return E_FAIL;
        *window = opened;
        return S_OK;
    }
    STDMETHODIMP CloseNoteWindows() override {
        // Closes the note windows opened through this object; those of another controls object are
        // in that object's own m_notes.
        m_notes.CloseAll();
        return S_OK;
    }

    // The numbers are not continuous: 10 to 12, 19, 24, 47 and 77 are left out here.
    CONTROLS_RESERVED(7) CONTROLS_RESERVED(8) CONTROLS_RESERVED(9) CONTROLS_RESERVED(13) CONTROLS_RESERVED(14) CONTROLS_RESERVED(15) CONTROLS_RESERVED(16) CONTROLS_RESERVED(17)
    CONTROLS_RESERVED(18) CONTROLS_RESERVED(20) CONTROLS_RESERVED(21) CONTROLS_RESERVED(22) CONTROLS_RESERVED(23) CONTROLS_RESERVED(25) CONTROLS_RESERVED(26) CONTROLS_RESERVED(27)
    CONTROLS_RESERVED(28) CONTROLS_RESERVED(29) CONTROLS_RESERVED(30) CONTROLS_RESERVED(31) CONTROLS_RESERVED(32) CONTROLS_RESERVED(33) CONTROLS_RESERVED(34) CONTROLS_RESERVED(35)
    CONTROLS_RESERVED(36) CONTROLS_RESERVED(37) CONTROLS_RESERVED(38) CONTROLS_RESERVED(39) CONTROLS_RESERVED(40) CONTROLS_RESERVED(41) CONTROLS_RESERVED(42) CONTROLS_RESERVED(43)
    CONTROLS_RESERVED(44) CONTROLS_RESERVED(45) CONTROLS_RESERVED(46) CONTROLS_RESERVED(48) CONTROLS_RESERVED(49) CONTROLS_RESERVED(50) CONTROLS_RESERVED(51) CONTROLS_RESERVED(52)
    CONTROLS_RESERVED(53) CONTROLS_RESERVED(54) CONTROLS_RESERVED(55) CONTROLS_RESERVED(56) CONTROLS_RESERVED(57) CONTROLS_RESERVED(58) CONTROLS_RESERVED(59) CONTROLS_RESERVED(60)
    CONTROLS_RESERVED(61) CONTROLS_RESERVED(62) CONTROLS_RESERVED(63) CONTROLS_RESERVED(64) CONTROLS_RESERVED(65) CONTROLS_RESERVED(66) CONTROLS_RESERVED(67) CONTROLS_RESERVED(68)
    CONTROLS_RESERVED(69) CONTROLS_RESERVED(70) CONTROLS_RESERVED(71) CONTROLS_RESERVED(72) CONTROLS_RESERVED(73) CONTROLS_RESERVED(74) CONTROLS_RESERVED(75) CONTROLS_RESERVED(76)
    CONTROLS_RESERVED(78)

private:
    // Shared by OpenNoteWindow and CloseNoteWindows, so a client must keep using the same controls
    // object to close what it opened.
    CControlsNoteWindows m_notes;
};

}  // namespace

// Reached from the class factory, which has already checked ppv and set it to null. Each call
// makes a new object, so two clients do not share note windows.
HRESULT MorvekCreateControlsInstance(REFIID riid, void** ppv) {
    ComPtr<IMorvekControls> object(new CMorvekControls());
    return object->QueryInterface(riid, ppv);
}
