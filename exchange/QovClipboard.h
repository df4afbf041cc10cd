// HTML, rich text, plain text, bitmaps and file lists between the library and the system clipboard
// or a dropped data object: the "HTML Format" text (CF_HTML), bitmaps saved as BMP, JPEG or PNG
// (PNG files handed to pngout.exe in the program folder when it is there), drop lists, a clipboard
// summary whose fingerprint tells whether the content changed, and a reader over any IDataObject.
#pragma once

#include <windows.h>
#include <objidl.h>
#include <shellapi.h>
#include <shlobj.h>

#include <set>
#include <string>

#include "foundation/QovTypes.h"

// "HTML Format" and "Rich Text Format", registered once per process.
UINT QovGetHtmlClipboardFormat();
UINT QovGetRtfClipboardFormat();

// The CF_HTML bytes (UTF-8) of an HTML text: a header with the four byte offsets and the source URL,
// then the HTML with fragment comments (inside its body when it has one) and, when it has no html
// element, wrapped in one. The offsets are ordered: StartHTML <= StartFragment <= EndFragment <=
// EndHTML (the total length). Line breaks in the URL become blanks.
bool QovMakeCFHtml(const std::wstring& html, const std::wstring& sourceUrl, std::string& out);
// The HTML from the first "<" after the header; the URL from "SourceURL:" to the line's end,
// trimmed (untouched when there is none). False without any "<".
bool QovParseCFHtml(const std::wstring& cfHtml, std::wstring& html, std::wstring& sourceUrl);

// The block's bytes (cut at the first zero byte) as UTF-8 or as ANSI text.
bool QovGetGlobalUtf8Text(HGLOBAL memory, std::wstring& text);
bool QovGetGlobalAnsiText(HGLOBAL memory, std::wstring& text);
// The clipboard opened for the foreground window.
bool QovGetClipboardHtml(std::wstring& text);
bool QovGetClipboardRtf(std::wstring& text);
void QovGetClipboardFormats(std::set<UINT>& formats, HWND window);

// A copy of the bitmap becomes the clipboard's only content.
bool QovCopyBitmapToClipboard(HWND window, HBITMAP bitmap);
// A new bitmap compatible with the screen holding the picture of the given one.
HBITMAP QovCopyBitmap(HBITMAP bitmap);
// ".jpg" as JPEG at quality 90, any other extension in the format it names (PNG files are then
// optimised); false for no bitmap or an extension no encoder takes.
bool QovSaveBitmapToImageFile(HBITMAP bitmap, const std::wstring& path);
HRESULT QovSaveBitmapAsJpeg(HBITMAP bitmap, const std::wstring& path, int quality);

// What QovOptimizePngFile answers when pngout.exe did not end in time: it is then stopped and the
// file put back as it was before it ran.
constexpr int QOV_PNGOUT_TIMED_OUT = -2;
constexpr DWORD QOV_PNGOUT_TIMEOUT_MS = 60000;
// For ".png" paths, runs pngout.exe of the program folder on the file and waits for it: its exit
// code; 0 for other paths or without the program.
int QovOptimizePngFile(const std::wstring& path);
int QovOptimizePngFile(const std::wstring& path, DWORD timeoutMs);

bool QovSaveClipboardBitmap(const std::wstring& path);
void QovSaveClipboardBitmapToTemp(std::wstring& path);  // empty when there is no bitmap
// Saves the clipboard's bitmap as <tick>.jpg and <tick>.png in the folder (the temp folder when
// empty) and hands out the better one.
bool QovSaveClipboardImage(const std::wstring& baseFolder, std::wstring& path, HWND window);

enum class QovClipboardImageChoice { Png, Jpeg, Bmp };
// The choice among the two saved files by their sizes: JPEG only when it is smaller and the PNG is
// more than 1.2 times its size; a missing file falls back to the other, both missing to a BMP.
QovClipboardImageChoice QovChooseClipboardImage(DWORD jpegSize, DWORD pngSize);

// Every file name of a drop list, each at its full length.
bool QovGetDropFiles(HDROP drop, QovStringArray& files);
// A DROPFILES block of wide names; the caller owns it. Null when it cannot be had.
HGLOBAL QovMakeDropFiles(const QovStringArray& files);

// The formats on the clipboard and a fingerprint of its content.
class CQovClipboardReader {
public:
    CQovClipboardReader() = default;

    // Sets the flags of the formats present (never clears one) and renews the fingerprint.
    bool Refresh(HWND window);
    std::wstring GetText();
    std::wstring GetHtml(std::wstring& sourceUrl);
    std::wstring GetRtf();
    std::wstring SaveBitmap();  // a temp file; empty when there is no bitmap
    bool GetFiles(QovStringArray& files);

    BOOL m_html = 0;
    BOOL m_rtf = 0;
    BOOL m_bitmap = 0;
    BOOL m_text = 0;
    BOOL m_files = 0;
    std::wstring m_fingerprint;
};

bool QovDataObjectHasFormat(IDataObject* data, UINT format);

// Reads a data object the caller keeps alive; the pointer is neither counted nor released.
class CQovAtlDataObject {
public:
    explicit CQovAtlDataObject(IDataObject* data) : m_data(data) {}
    virtual ~CQovAtlDataObject() = default;

    IDataObject* GetDataObject() const { return m_data; }
    bool HasFormat(UINT format) const;
    // The memory handle of the format's data; the caller owns it.
    HGLOBAL GetData(UINT format) const;
    bool GetHtml(std::wstring& html, std::wstring& sourceUrl) const;
    bool GetRtf(std::wstring& text) const;
    bool SaveBitmap(const std::wstring& path) const;
    bool GetUnicodeText(std::wstring& text) const;
    bool GetAnsiText(std::wstring& text) const;
    bool GetText(std::wstring& text) const;
    bool GetFiles(QovStringArray& files) const;

private:
    IDataObject* m_data;
};
