// Clipboard formats and readers, and the clipboard summary.
#include "exchange/QovClipboard.h"

#include <string>

#include "foundation/QovGlobal.h"
#include "foundation/QovMd5.h"
#include "foundation/QovMessage.h"
#include "foundation/QovShell.h"
#include "foundation/QovStringList.h"
#include "foundation/QovTextFile.h"

namespace {

// The block's bytes up to its size or its first zero byte, whichever comes first.
bool GlobalBytes(HGLOBAL memory, std::string& bytes) {
    // Callers pass the result of GetClipboardData straight in, so a null handle has to end as a
    // plain false.
    if (!memory) return false;
    const SIZE_T size = ::GlobalSize(memory);
    const char* data = static_cast<const char*>(::GlobalLock(memory));
    if (!data) return false;
    // A global block can be larger than what was asked for, so the zero byte marks the end of the
    // text; the size is the limit for a block that has none.
    size_t length = 0;
    while (length < size && data[length]) ++length;
    bytes.assign(data, length);
    ::GlobalUnlock(memory);
    return true;
}

// Opens the clipboard for the first of the windows that can have it.
bool OpenClipboardFor(std::initializer_list<HWND> windows) {
    for (HWND window : windows)
        if (::OpenClipboard(window)) return true;
    return false;
}

}  // namespace

UINT QovGetHtmlClipboardFormat() {
    // The system gives the same number to every program that registers this name, which is how the
    // format is shared between them.
    static const UINT format = ::RegisterClipboardFormatW(L"HTML Format");
    return format;
}

UINT QovGetRtfClipboardFormat() {
    static const UINT format = ::RegisterClipboardFormatW(L"Rich Text Format");
    return format;
}

bool QovGetGlobalUtf8Text(HGLOBAL memory, std::wstring& text) {
    std::string bytes;
    return GlobalBytes(memory, bytes) && QovUtf8ToUnicode(bytes.c_str(), text);
}

bool QovGetGlobalAnsiText(HGLOBAL memory, std::wstring& text) {
    std::string bytes;
    if (!GlobalBytes(memory, bytes)) return false;
    text = QovAnsiToUnicode(bytes);
    return true;
}

bool QovGetClipboardHtml(std::wstring& text) {
    // The format test needs no open clipboard and so comes first. If opening fails, there is
    // nothing to close.
    if (!::IsClipboardFormatAvailable(QovGetHtmlClipboardFormat()) || !::OpenClipboard(::GetForegroundWindow()))
        return false;
    // The handle stays the clipboard's property: its text must be copied out before the clipboard
    // is closed, and the handle is not freed here.
    const bool ok = QovGetGlobalUtf8Text(::GetClipboardData(QovGetHtmlClipboardFormat()), text);
    ::CloseClipboard();
    return ok;
}

bool QovGetClipboardRtf(std::wstring& text) {
    if (!::IsClipboardFormatAvailable(QovGetRtfClipboardFormat()) || !::OpenClipboard(::GetForegroundWindow()))
        return false;
    HANDLE data = ::GetClipboardData(QovGetRtfClipboardFormat());
    // The error text is taken at once, because CloseClipboard may change the last error. The
    // message box waits until the clipboard is closed, so other programs are not locked out while
    // it is showing.
    const std::wstring error = data ? std::wstring() : QovGetLastErrorText();
    const bool ok = data && QovGetGlobalAnsiText(data, text);
    ::CloseClipboard();
    if (!data) ::MessageBoxW(nullptr, error.c_str(), nullptr, MB_OK);
    return ok;
}

void QovGetClipboardFormats(std::set<UINT>& formats, HWND window) {
    if (!::OpenClipboard(window)) return;
    // Enumeration starts from 0 and also ends with 0. It works only while the clipboard is open.
    for (UINT format = ::EnumClipboardFormats(0); format; format = ::EnumClipboardFormats(format))
        formats.insert(format);
    ::CloseClipboard();
}

bool CQovClipboardReader::Refresh(HWND window) {
    if (::IsClipboardFormatAvailable(QovGetHtmlClipboardFormat())) m_html = 1;
    if (::IsClipboardFormatAvailable(QovGetRtfClipboardFormat())) m_rtf = 1;
    if (::IsClipboardFormatAvailable(CF_TEXT)) m_text = 1;
    if (::IsClipboardFormatAvailable(CF_BITMAP)) m_bitmap = 1;
    if (::IsClipboardFormatAvailable(CF_HDROP)) m_files = 1;

    if (!window) window = ::GetForegroundWindow();
    std::set<UINT> formats;
    // This opens and closes the clipboard itself, as GetText and GetFiles do below, so Refresh
    // must not hold it open around them.
    QovGetClipboardFormats(formats, window);
    std::wstring summary;
    // The set is sorted, so the order in which formats were offered does not matter. Formats 1, 7,
    // 13 and 16 with the text "abc" give "1;7;13;16;abc".
    for (UINT format : formats) summary += std::to_wstring(format) + L";";
    if (m_text) summary += GetText();
    if (m_files) {
        QovStringArray files;
        GetFiles(files);
        for (const auto& file : files) summary += file + L";";
    }
    // The hash covers the format numbers, the plain text and the file names.
    m_fingerprint = QovGetStringMD5Text(summary);
    return true;
}

std::wstring CQovClipboardReader::GetText() {
    std::wstring text;
    QovGetClipboardText(text);
    return text;
}

std::wstring CQovClipboardReader::GetHtml(std::wstring& sourceUrl) {
    std::wstring cfHtml, html;
    if (!QovGetClipboardHtml(cfHtml) || !QovParseCFHtml(cfHtml, html, sourceUrl)) return {};
    return html;
}

std::wstring CQovClipboardReader::GetRtf() {
    std::wstring text;
    QovGetClipboardRtf(text);
    return text;
}

std::wstring CQovClipboardReader::SaveBitmap() {
    std::wstring path;
    QovSaveClipboardBitmapToTemp(path);
    return path;
}

bool CQovClipboardReader::GetFiles(QovStringArray& files) {
    if (!OpenClipboardFor({::GetFocus(), ::GetForegroundWindow()})) {
        MorvekLog(L"Failed to open clipboard!");
        return false;
    }
    HANDLE drop = ::GetClipboardData(CF_HDROP);
    // The drop handle belongs to the clipboard too, so the names are read before it is closed.
    const bool ok = drop && QovGetDropFiles(static_cast<HDROP>(drop), files);
    ::CloseClipboard();
    return ok;
}

namespace {

// A drop list may come from another program: its names must end inside the block before the shell
// is asked to read them.
bool IsWellFormedDropList(HDROP drop) {
    const SIZE_T size = ::GlobalSize(drop);
    const BYTE* data = static_cast<const BYTE*>(::GlobalLock(drop));
    if (!data) return false;
    bool ok = false;
    const DROPFILES* header = reinterpret_cast<const DROPFILES*>(data);
    // pFiles is the offset of the names from the start of the block: it must lie behind the header
    // and inside the block. The size is tested first, so that the header's fields can be read at
    // all.
    if (size >= sizeof(DROPFILES) && header->pFiles >= sizeof(DROPFILES) && header->pFiles < size) {
        const size_t unit = header->fWide ? 2 : 1;
        size_t zeros = 0;
        // The bound keeps a two-byte character from being read past the end. If the block runs out
        // before the list ends, ok stays false.
        for (size_t at = header->pFiles; at + unit <= size; at += unit) {
            const bool zero = unit == 2 ? (data[at] == 0 && data[at + 1] == 0) : data[at] == 0;
            // Counts zeros in a row. For "a", 0, "b", 0, 0 the count runs 0, 1, 0, 1, 2 and the
            // list ends there.
            zeros = zero ? zeros + 1 : 0;
            // The list ends at two zero characters, or at one right at its start (no names).
            if (zeros == 2 || (zeros == 1 && at == header->pFiles)) {
                ok = true;
                break;
            }
        }
    }
    ::GlobalUnlock(drop);
    return ok;
}

}  // namespace

bool QovGetDropFiles(HDROP drop, QovStringArray& files) {
    if (!drop || !IsWellFormedDropList(drop)) return false;
    // The index 0xFFFFFFFF asks for the number of files instead of a name.
    const UINT count = ::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        // Each name at its full length, however long.
        const UINT length = ::DragQueryFileW(drop, i, nullptr, 0);
        // The reported length leaves out the closing zero, which the call still writes. A name of
        // 5 characters needs a buffer of 6 and is cut back to 5 afterwards.
        std::wstring name(length + 1, L'\0');
        const UINT copied = ::DragQueryFileW(drop, i, name.data(), length + 1);
        name.resize(copied <= length ? copied : length);
        files.push_back(name);
    }
    return true;
}

HGLOBAL QovMakeDropFiles(const QovStringArray& files) {
    std::wstring joined;
    // "*" cannot occur in a Windows file name, so it can stand between the names until the loop
    // below turns it into a zero.
    QovJoinText(files, joined, L"*");
    // 24 is the 20-byte header plus the two wide zeros that end the list, already in place through
    // GMEM_ZEROINIT. A joined text of 9 characters takes 18 + 24 = 42 bytes. An empty one leaves
    // just the zeros, which IsWellFormedDropList accepts as a list without names.
    const SIZE_T bytes = 2 * joined.size() + 24;
    HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE | GMEM_ZEROINIT, bytes);
    if (!memory) return nullptr;
    BYTE* data = static_cast<BYTE*>(::GlobalLock(memory));
    if (!data) {
        ::GlobalFree(memory);
        return nullptr;
    }
    static_assert(sizeof(DROPFILES) == 20, "the drop list header is 20 bytes");
    DROPFILES* header = reinterpret_cast<DROPFILES*>(data);
    header->pFiles = sizeof(DROPFILES);
    header->fWide = TRUE;
    wchar_t* names = reinterpret_cast<wchar_t*>(data + sizeof(DROPFILES));
    for (size_t i = 0; i < joined.size(); ++i) names[i] = joined[i] == L'*' ? L'\0' : joined[i];
    ::GlobalUnlock(memory);
    return memory;
}
