// Reading a dropped (or any other) data object.
#include "exchange/QovClipboard.h"

#include "foundation/QovShell.h"
#include "winlayer/com.h"

namespace {

// The format's data on the given medium; the caller releases the medium.
bool GetMedium(IDataObject* data, UINT format, DWORD tymed, STGMEDIUM& medium) {
    if (!data) return false;
    // No target device, the full content, and -1 for all pages, the usual request for data that is
    // not split up.
    FORMATETC etc = {static_cast<CLIPFORMAT>(format), nullptr, DVASPECT_CONTENT, -1, tymed};
    medium = {};
    return SUCCEEDED(data->GetData(&etc, &medium));
}

// Runs read on the format's memory block and releases the medium afterwards.
template <class Read>
bool ReadGlobal(IDataObject* data, UINT format, Read read) {
    STGMEDIUM medium;
    if (!GetMedium(data, format, TYMED_HGLOBAL, medium)) return false;
    // The source may answer with another medium than the one asked for, so the type is checked
    // before the union member is used. The medium is released either way, so read must copy what
    // it wants to keep.
    const bool ok = medium.tymed == TYMED_HGLOBAL && read(medium.hGlobal);
    ::ReleaseStgMedium(&medium);
    return ok;
}

}  // namespace

bool QovDataObjectHasFormat(IDataObject* data, UINT format) {
    ComPtr<IEnumFORMATETC> formats;
    if (!data || FAILED(data->EnumFormatEtc(DATADIR_GET, formats.GetAddressOf())) || !formats) return false;
    FORMATETC etc;
    ULONG fetched = 0;
    while (formats->Next(1, &etc, &fetched) == S_OK && fetched == 1) {
        // The enumerator allocates the target device for its caller, so it is freed before the
        // early return below.
        if (etc.ptd) ::CoTaskMemFree(etc.ptd);
        if (etc.cfFormat == static_cast<CLIPFORMAT>(format)) return true;
        fetched = 0;
    }
    return false;
}

bool CQovAtlDataObject::HasFormat(UINT format) const { return m_data && QovDataObjectHasFormat(m_data, format); }

// Hands out the memory block itself, unlike the readers built on ReadGlobal. The medium is not
// released here, since that could free the block being returned.
HGLOBAL CQovAtlDataObject::GetData(UINT format) const {
    STGMEDIUM medium;
    if (!GetMedium(m_data, format, TYMED_HGLOBAL, medium)) return nullptr;
    return medium.tymed == TYMED_HGLOBAL ? medium.hGlobal : nullptr;
}

// The parser runs only if the block could be read as UTF-8. It then splits the clipboard HTML into
// the markup and the address of its source page.
bool CQovAtlDataObject::GetHtml(std::wstring& html, std::wstring& sourceUrl) const {
    std::wstring cfHtml;
    return ReadGlobal(m_data, QovGetHtmlClipboardFormat(), [&](HGLOBAL h) { return QovGetGlobalUtf8Text(h, cfHtml); }) &&
           QovParseCFHtml(cfHtml, html, sourceUrl);
}

// Delivers the RTF source with its control words, not the plain text.
bool CQovAtlDataObject::GetRtf(std::wstring& text) const {
    return ReadGlobal(m_data, QovGetRtfClipboardFormat(), [&](HGLOBAL h) { return QovGetGlobalAnsiText(h, text); });
}

bool CQovAtlDataObject::SaveBitmap(const std::wstring& path) const {
    // A bitmap travels as a GDI object, never in a memory block.
    STGMEDIUM medium;
    if (!GetMedium(m_data, CF_BITMAP, TYMED_GDI, medium)) return false;
    // The bitmap belongs to the medium, so it is saved before the release.
    const bool ok = medium.tymed == TYMED_GDI && QovSaveBitmapToImageFile(medium.hBitmap, path);
    ::ReleaseStgMedium(&medium);
    return ok;
}

bool CQovAtlDataObject::GetUnicodeText(std::wstring& text) const {
    return ReadGlobal(m_data, CF_UNICODETEXT, [&](HGLOBAL h) { return QovGetGlobalMemoryTextW(h, text); });
}

bool CQovAtlDataObject::GetAnsiText(std::wstring& text) const {
    return ReadGlobal(m_data, CF_TEXT, [&](HGLOBAL h) { return QovGetGlobalAnsiText(h, text); });
}

// Unicode text comes first because the ANSI form may have lost characters; ANSI is read only if
// the Unicode read fails.
bool CQovAtlDataObject::GetText(std::wstring& text) const { return GetUnicodeText(text) || GetAnsiText(text); }

bool CQovAtlDataObject::GetFiles(QovStringArray& files) const {
    // An HDROP is a global memory handle, so the block can be cast directly.
    return ReadGlobal(m_data, CF_HDROP, [&](HGLOBAL h) { return QovGetDropFiles(static_cast<HDROP>(h), files); });
}
