/*
 * Reads single properties of the knowledge base's COM objects and hands them back as plain C++
 * values, so that most callers never see an HRESULT. The simple getters pass a pointer to the
 * interface's get method to one shared template per value type, and the template makes the call.
 * Properties that lead to another object arrive as IDispatch and are queried for the interface
 * wanted. Nothing is cached here: each call asks the object again.
 */
#include <algorithm>

#include "foundation/QovPath.h"
#include "kbclient/MorvekAttachments.h"
#include "kbclient/MorvekDatabase.h"
#include "kbclient/MorvekDocuments.h"
#include "kbclient/MorvekKbCall.h"

using namespace morvekkb;

namespace {

// The getter's HRESULT is not looked at. The flag starts as VARIANT_FALSE, so a null object, or a
// getter that fails without writing, reads as FALSE.
template <class T>
BOOL ReadFlag(T* object, HRESULT (STDMETHODCALLTYPE T::*get)(VARIANT_BOOL*)) {
    VARIANT_BOOL flag = VARIANT_FALSE;
    if (object) (object->*get)(&flag);
    // VARIANT_TRUE is -1, so the value is turned into 1 or 0 here; a caller may then compare it
    // with TRUE.
    return flag ? TRUE : FALSE;
}

// Works like ReadFlag, with 0 as the starting value. A caller cannot tell a stored 0 from a null
// object.
template <class T>
LONG ReadLong(T* object, HRESULT (STDMETHODCALLTYPE T::*get)(LONG*)) {
    LONG value = 0;
    if (object) (object->*get)(&value);
    return value;
}

// An unreadable date comes back invalid, never as the epoch.
template <class T>
CQovDateTime ReadDate(T* object, HRESULT (STDMETHODCALLTYPE T::*get)(DATE*)) {
    DATE value = 0;
    CQovDateTime result;
    // The null test has to come first, since the call through the member pointer needs an object.
    // Both cases share the invalid result.
    if (!object || FAILED((object->*get)(&value))) {
        result.SetStatus(CQovDateTime::invalid);
        return result;
    }
    return CQovDateTime(value);
}

}  // namespace

std::wstring MorvekGetDocumentURL(IQovDocument* document) { return ReadText(document, &IQovDocument::get_URL); }
std::wstring MorvekGetDocumentAuthor(IQovDocument* document) { return ReadText(document, &IQovDocument::get_Author); }
std::wstring MorvekGetDocumentBody(IQovDocument* document) { return ReadText(document, &IQovDocument::GetBody); }
// Unlike the overload that returns the text, this one lets the caller tell an empty document
// (TRUE, empty body) from one that could not be read (FALSE, empty body).
BOOL MorvekGetDocumentBody(IQovDocument* document, std::wstring& body) {
    CQovBstr text;
    const HRESULT hr = document ? document->GetBody(text.Address()) : E_POINTER;
    // The body is overwritten on failure too, so no text from an earlier document stays in the
    // caller's string.
    body = SUCCEEDED(hr) ? text.Text() : std::wstring();
    // The log line needs the title, which only a real document can give; a null document fails
    // without a log entry.
    if (FAILED(hr) && document) MorvekLog1(L"Failed to read the text of the document: %1", MorvekGetDocumentTitle(document));
    return SUCCEEDED(hr);
}
std::wstring MorvekGetFolderGUID(IQovFolder* folder) { return ReadText(folder, &IQovFolder::get_GUID); }
std::wstring MorvekGetStyleGUID(IQovStyle* style) { return ReadText(style, &IQovStyle::get_GUID); }
std::wstring MorvekGetStyleDescription(IQovStyle* style) { return ReadText(style, &IQovStyle::get_Description); }
std::wstring MorvekGetAttachmentGUID(IQovDocumentAttachment* attachment) {
    return ReadText(attachment, &IQovDocumentAttachment::get_GUID);
}
std::wstring MorvekGetEventGUID(IQovCalendarEvent* event) { return ReadText(event, &IQovCalendarEvent::get_GUID); }
std::wstring MorvekGetEventTitle(IQovCalendarEvent* event) { return ReadText(event, &IQovCalendarEvent::get_Title); }
std::wstring MorvekGetEventRecurrence(IQovCalendarEvent* event) {
    return ReadText(event, &IQovCalendarEvent::get_Recurrence);
}
std::wstring MorvekGetEventOccurrenceDate(IQovCalendarEvent* event) {
    return ReadText(event, &IQovCalendarEvent::get_OccurrenceDate);
}
std::wstring MorvekGetEventInfo(IQovCalendarEvent* event) { return ReadText(event, &IQovCalendarEvent::get_Info); }

BOOL MorvekGetStyleBold(IQovStyle* style) { return ReadFlag(style, &IQovStyle::get_Bold); }
BOOL MorvekIsEventAllDay(IQovCalendarEvent* event) { return ReadFlag(event, &IQovCalendarEvent::get_AllDay); }

// Follows the chain attachment, document, event. A break at any step answers FALSE, so FALSE also
// covers a chain that could not be read.
BOOL MorvekIsAttachmentOfEvent(IQovDocumentAttachment* attachment) {
    ComPtr<IDispatch> owner;
    if (!attachment || FAILED(attachment->get_Document(&owner))) return FALSE;
    ComPtr<IQovDocument> document = QueryAs<IQovDocument>(owner.Get());
    if (!document) return FALSE;
    ComPtr<IDispatch> event;
    // The && binds tighter than the ?:, so a call that succeeds but hands back no event still
    // gives FALSE.
    return SUCCEEDED(document->get_Event(&event)) && event ? TRUE : FALSE;
}

// The number is passed on as stored. A null style gives 0, which looks the same as a stored 0.
LONG MorvekGetStyleTextColor(IQovStyle* style) { return ReadLong(style, &IQovStyle::get_TextColor); }
LONG MorvekGetStyleBackColor(IQovStyle* style) { return ReadLong(style, &IQovStyle::get_BackColor); }
LONG MorvekGetEventReminder(IQovCalendarEvent* event) { return ReadLong(event, &IQovCalendarEvent::get_Reminder); }
LONG MorvekGetEventCompleted(IQovCalendarEvent* event) { return ReadLong(event, &IQovCalendarEvent::get_Completed); }

// Keeps the index within 0 to 5 whatever is stored: -1 becomes 0 and 9 becomes 5. A null style
// gives 0.
int MorvekGetStyleFlagIndex(IQovStyle* style) {
    return static_cast<int>(std::clamp<LONG>(ReadLong(style, &IQovStyle::get_FlagIndex), 0, 5));
}

// Hands the object's own HRESULT back, so a failed write can be noticed, unlike a failed read
// through ReadLong.
HRESULT MorvekSetEventReminder(IQovCalendarEvent* event, LONG seconds) {
    return event ? event->put_Reminder(seconds) : E_POINTER;
}

CQovDateTime MorvekGetDocumentDateCreated(IQovDocument* document) {
    return ReadDate(document, &IQovDocument::get_DateCreated);
}
CQovDateTime MorvekGetDocumentDateModified(IQovDocument* document) {
    return ReadDate(document, &IQovDocument::get_DateModified);
}
CQovDateTime MorvekGetEventStart(IQovCalendarEvent* event) { return ReadDate(event, &IQovCalendarEvent::get_Start); }
CQovDateTime MorvekGetEventEnd(IQovCalendarEvent* event) { return ReadDate(event, &IQovCalendarEvent::get_End); }

// A null tag and a failed get_Parent both give an empty pointer, so an empty result does not prove
// that the tag has no parent.
ComPtr<IQovTag> MorvekGetTagParent(IQovTag* tag) {
    ComPtr<IDispatch> parent;
    if (!tag || FAILED(tag->get_Parent(&parent))) return nullptr;
    return QueryAs<IQovTag>(parent.Get());
}

// The icon is loaded from the attachment's file at 16 by 16 pixels and is not shared, so the
// caller owns it and must release it with DestroyIcon. Null means no file name, no such file, or a
// file that LoadImageW could not read as an icon.
HICON MorvekLoadObjectIcon(IQovDocumentAttachment* attachment) {
    const std::wstring path = MorvekGetAttachmentFileName(attachment);
    if (path.empty() || !QovIsFileExists(path)) return nullptr;
    return static_cast<HICON>(::LoadImageW(nullptr, path.c_str(), IMAGE_ICON, 16, 16, LR_LOADFROMFILE));
}
