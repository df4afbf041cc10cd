// The controls object of MorvekControls.dll: ready-made windows of the product (note windows, about box,
// input box, pickers, sync options, event editor). Callers reach it through the vtable, so the order of
// the methods is the binary contract: never reorder, only replace a Reserved entry. Reserved entries
// answer E_NOTIMPL. Positions count from 0 with IUnknown's three and IDispatch's four first.
#pragma once

#include <windows.h>
#include <oaidl.h>

struct IMorvekControls;
__CRT_UUID_DECL(IMorvekControls, 0xB671315F, 0xB6FE, 0x4799, 0xAE, 0x50, 0xAE, 0xA0, 0x84, 0x8F, 0xBA, 0x05)
inline constexpr IID IID_IMorvekControls = {0xB671315F, 0xB6FE, 0x4799, {0xAE, 0x50, 0xAE, 0xA0, 0x84, 0x8F, 0xBA, 0x05}};

inline constexpr CLSID CLSID_MorvekControls = {0x5EABDAD8, 0xA056, 0x4445, {0xAC, 0x98, 0xE6, 0x68, 0x85, 0xB0, 0x93, 0x5F}};

MIDL_INTERFACE("B671315F-B6FE-4799-AE50-AEA0848FBA05") IMorvekControls : public IDispatch {
    STDMETHOD(Reserved7)() PURE;
    STDMETHOD(Reserved8)() PURE;
    STDMETHOD(Reserved9)() PURE;
    // 10: edits the calendar event of a document (an IQovDocument of type "event": title, start, end)
    // in a modal dialog; saved on OK. changed: 1 when something was saved, else 0. S_FALSE when
    // cancelled; E_INVALIDARG for a document without an event.
    STDMETHOD(EditCalendarEvent)(IDispatch* document, LONG* changed) PURE;
    // 11: a modal about box showing the text
    STDMETHOD(ShowAboutBox)(BSTR text) PURE;
    // 12: the modal sync options ([Sync] SyncEnabled, SyncMinutes of the settings store); flags 0x100000
    STDMETHOD(ShowSyncOptions)(LONG flags) PURE;
    STDMETHOD(Reserved13)() PURE;
    STDMETHOD(Reserved14)() PURE;
    STDMETHOD(Reserved15)() PURE;
    STDMETHOD(Reserved16)() PURE;
    STDMETHOD(Reserved17)() PURE;
    STDMETHOD(Reserved18)() PURE;
    // 19: a modal input box; S_OK and the text when accepted with OK, S_FALSE (text untouched) when not
    STDMETHOD(InputBox)(BSTR title, BSTR prompt, BSTR defaultText, BSTR* text) PURE;
    STDMETHOD(Reserved20)() PURE;
    STDMETHOD(Reserved21)() PURE;
    STDMETHOD(Reserved22)() PURE;
    STDMETHOD(Reserved23)() PURE;
    // 24: a modal multiple-selection document picker over the knowledge base at the path; the chosen
    // documents as an IQovDocumentCollection (S_FALSE and an empty collection when cancelled)
    STDMETHOD(SelectDocuments)(BSTR databasePath, BSTR prompt, IDispatch** documents) PURE;
    STDMETHOD(Reserved25)() PURE;
    STDMETHOD(Reserved26)() PURE;
    STDMETHOD(Reserved27)() PURE;
    STDMETHOD(Reserved28)() PURE;
    STDMETHOD(Reserved29)() PURE;
    STDMETHOD(Reserved30)() PURE;
    STDMETHOD(Reserved31)() PURE;
    STDMETHOD(Reserved32)() PURE;
    STDMETHOD(Reserved33)() PURE;
    STDMETHOD(Reserved34)() PURE;
    STDMETHOD(Reserved35)() PURE;
    STDMETHOD(Reserved36)() PURE;
    STDMETHOD(Reserved37)() PURE;
    STDMETHOD(Reserved38)() PURE;
    STDMETHOD(Reserved39)() PURE;
    STDMETHOD(Reserved40)() PURE;
    STDMETHOD(Reserved41)() PURE;
    STDMETHOD(Reserved42)() PURE;
    STDMETHOD(Reserved43)() PURE;
    STDMETHOD(Reserved44)() PURE;
    STDMETHOD(Reserved45)() PURE;
    STDMETHOD(Reserved46)() PURE;
    // 47: a modal date picker; S_OK and the chosen date (time of day kept from start) when accepted
    STDMETHOD(SelectDate)(DATE start, DATE* chosen) PURE;
    STDMETHOD(Reserved48)() PURE;
    STDMETHOD(Reserved49)() PURE;
    STDMETHOD(Reserved50)() PURE;
    STDMETHOD(Reserved51)() PURE;
    STDMETHOD(Reserved52)() PURE;
    STDMETHOD(Reserved53)() PURE;
    STDMETHOD(Reserved54)() PURE;
    STDMETHOD(Reserved55)() PURE;
    STDMETHOD(Reserved56)() PURE;
    STDMETHOD(Reserved57)() PURE;
    STDMETHOD(Reserved58)() PURE;
    STDMETHOD(Reserved59)() PURE;
    STDMETHOD(Reserved60)() PURE;
    STDMETHOD(Reserved61)() PURE;
    STDMETHOD(Reserved62)() PURE;
    STDMETHOD(Reserved63)() PURE;
    STDMETHOD(Reserved64)() PURE;
    STDMETHOD(Reserved65)() PURE;
    STDMETHOD(Reserved66)() PURE;
    STDMETHOD(Reserved67)() PURE;
    STDMETHOD(Reserved68)() PURE;
    STDMETHOD(Reserved69)() PURE;
    STDMETHOD(Reserved70)() PURE;
    STDMETHOD(Reserved71)() PURE;
    STDMETHOD(Reserved72)() PURE;
    STDMETHOD(Reserved73)() PURE;
    STDMETHOD(Reserved74)() PURE;
    STDMETHOD(Reserved75)() PURE;
    STDMETHOD(Reserved76)() PURE;
    // 77: a modeless note window showing the document's title and text (an IQovDocument); its handle.
    // A parent given owns the window; the flags and the text are kept for callers (0, "").
    STDMETHOD(OpenNoteWindow)(HWND parent, LONG flags, IDispatch* document, BSTR text, HWND* window) PURE;
    STDMETHOD(Reserved78)() PURE;
    // 79: closes every note window this object opened
    STDMETHOD(CloseNoteWindows)() PURE;
};

// Exports, looked up by name (plain names, WINAPI).
// Lets the user choose between two data-store folders, once: the answer is kept for the process and
// remembered for later ones. S_OK and the chosen folder; a failure result when cancelled.
using MorvekSelectDataStoreFunc = HRESULT(WINAPI*)(BSTR registryStore, BSTR portableStore, BSTR* chosen);

// Token and certificate exchange with the product's server. There is no such server here: each answers
// HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED) and leaves its out texts empty.
using MorvekGetTokenFromServerFunc = HRESULT(WINAPI*)(LONG value, BSTR* token, BSTR* second);
using MorvekGetTokenFromServer2Func = HRESULT(WINAPI*)(LONG value1, LONG value2, LONG value3, BSTR* token,
                                                       BSTR* second);
using MorvekGetCertFromServerFunc = HRESULT(WINAPI*)(LONG value, BSTR* text1, BSTR* text2, BSTR* text3,
                                                     BSTR* text4, BSTR* text5);
using MorvekSetCertToServerFunc = HRESULT(WINAPI*)(LONG value, BSTR text1, BSTR text2, BSTR text3, BSTR text4,
                                                   BSTR* result);
