// GUID texts, global memory and the clipboard, Explorer, icons, file versions and small system calls.
#include "foundation/QovShell.h"

#include <objbase.h>
#include <olectl.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cstring>
#include <cwchar>
#include <memory>
#include <new>

#include "foundation/QovFileStream.h"
#include "foundation/QovPath.h"
#include "winlayer/strings.h"

// Wraps single Windows facilities behind plain strings, flags and handles. Clipboard reads go
// through one helper per format, which hands the block to the global memory reader while the
// clipboard is still open. Version queries share a chain: load the file's resource, find its root
// block, take the numbers out before the buffer is freed. Saving an icon passes it through a
// picture object and a memory stream to the stream helpers. The only state kept between calls is
// the major version of mshtml.dll.
std::wstring QovGenGuidText() {
    GUID guid = {};
    if (FAILED(::CoCreateGuid(&guid))) return std::wstring();
    wchar_t text[64] = {};
    // The result counts the terminator, and 0 means the buffer was too small; the 38 characters
    // and their terminator fit well within 64.
    if (::StringFromGUID2(guid, text, 64) <= 0) return std::wstring();
    return text;
}

std::wstring QovGenGuidTextLower() {
    return wstr::Lower(wstr::Trim(QovGenGuidText(), L"{}"));
}

// The block holds the text and its terminator: "abc" takes (3 + 1) * 2 = 8 bytes. A returned block
// is unlocked and belongs to the caller, who must free it or pass it to an owner such as the
// clipboard.
HGLOBAL QovTextToGlobalMemory(const std::wstring& text) {
    SIZE_T bytes = (text.size() + 1) * sizeof(wchar_t);
    HGLOBAL mem = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE | GMEM_ZEROINIT, bytes);
    if (!mem) return nullptr;
    void* p = ::GlobalLock(mem);
    if (!p) {
        ::GlobalFree(mem);
        return nullptr;
    }
    std::memcpy(p, text.c_str(), bytes);
    ::GlobalUnlock(mem);
    return mem;
}

// Copies the text out, so the block may be freed or changed afterwards. On false, text is left as
// it was.
bool QovGetGlobalMemoryText(HGLOBAL mem, std::wstring& text, bool unicode) {
    const void* p = mem ? ::GlobalLock(mem) : nullptr;
    if (!p) return false;
    // Another program's block need not hold a terminator: never read past its size.
    SIZE_T size = ::GlobalSize(mem);
    if (unicode) {
        const wchar_t* w = static_cast<const wchar_t*>(p);
        // The size is in bytes and the limit in characters, so an odd last byte is ignored: 7
        // bytes allow at most 3 characters.
        text.assign(w, wcsnlen(w, size / sizeof(wchar_t)));
    } else {
        const char* a = static_cast<const char*>(p);
        text = wstr::FromAnsi(std::string_view(a, strnlen(a, size)));
    }
    ::GlobalUnlock(mem);
    return true;
}

bool QovGetGlobalMemoryTextW(HGLOBAL mem, std::wstring& text) {
    if (!mem) return false;
    return QovGetGlobalMemoryText(mem, text, true);
}

namespace {

bool GetClipboardTextOfFormat(UINT format, std::wstring& text) {
    if (!::IsClipboardFormatAvailable(format)) return false;
    if (!::OpenClipboard(::GetForegroundWindow())) return false;
    // The handle stays the clipboard's property: it is neither freed here nor used after
    // CloseClipboard, so the text has to be copied before that call.
    HANDLE data = ::GetClipboardData(format);
    bool ok = data && QovGetGlobalMemoryText(static_cast<HGLOBAL>(data), text, format == CF_UNICODETEXT);
    ::CloseClipboard();
    return ok;
}

}  // namespace

bool QovGetClipboardUnicodeText(std::wstring& text) { return GetClipboardTextOfFormat(CF_UNICODETEXT, text); }
bool QovGetClipboardAnsiText(std::wstring& text) { return GetClipboardTextOfFormat(CF_TEXT, text); }
// Unicode comes first because the ANSI form can lose characters outside the code page; ANSI is
// tried only when the first read fails.
bool QovGetClipboardText(std::wstring& text) { return QovGetClipboardUnicodeText(text) || QovGetClipboardAnsiText(text); }

bool QovShowFileInExplorer(const std::wstring& path) {
    std::wstring folder = QovExtractFilePath(path);
    if (folder.empty()) return false;
    ComPtr<IShellFolder> desktop;
    if (FAILED(::SHGetDesktopFolder(&desktop))) return false;
    // Both start as null so that the two frees at the end are harmless when either parse fails.
    PIDLIST_RELATIVE folderItems = nullptr;
    PIDLIST_RELATIVE fileItems = nullptr;
    bool ok = SUCCEEDED(desktop->ParseDisplayName(nullptr, nullptr, folder.data(), nullptr, &folderItems, nullptr)) &&
              SUCCEEDED(desktop->ParseDisplayName(nullptr, nullptr, const_cast<wchar_t*>(path.c_str()), nullptr,
                                                  &fileItems, nullptr));
    if (ok) {
        // The file's item is handed over relative to its folder.
        PCUITEMID_CHILD child = ::ILFindLastID(fileItems);
        // The list was parsed from the desktop folder, the root of the shell's namespace, so it
        // also serves as an absolute one and the cast holds.
        ok = SUCCEEDED(::SHOpenFolderAndSelectItems(reinterpret_cast<PCIDLIST_ABSOLUTE>(folderItems), 1, &child, 0));
    }
    ::CoTaskMemFree(fileItems);
    ::CoTaskMemFree(folderItems);
    return ok;
}

std::wstring QovGetModuleFileName() {
    wchar_t path[MAX_PATH] = {};
    DWORD len = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    // A path that does not fit makes the call return MAX_PATH; the text is then the 259 characters
    // that were stored. A failed call returns 0 and gives an empty text.
    return std::wstring(path, len < MAX_PATH ? len : MAX_PATH - 1);
}

HICON QovGetAppIcon() {
    HICON icon = ::ExtractIconW(::GetModuleHandleW(nullptr), QovGetModuleFileName().c_str(), 0);
    // 1 means "not a program file": no handle a caller could draw or destroy.
    return icon == reinterpret_cast<HICON>(1) ? nullptr : icon;
}

int QovSaveIconToFile(HICON icon, const std::wstring& path) {
    PICTDESC desc = {};
    desc.cbSizeofstruct = sizeof(desc);
    desc.picType = PICTYPE_ICON;
    desc.icon.hicon = icon;
    ComPtr<IPicture> picture;
    // TRUE hands the icon to the picture, which destroys it on its last release; the caller must
    // not use or destroy it after that.
    HRESULT hr = ::OleCreatePictureIndirect(&desc, IID_IPicture, TRUE, reinterpret_cast<void**>(picture.GetAddressOf()));
    if (FAILED(hr)) return hr;
    ComPtr<IStream> stream;
    // TRUE ties the memory block to the stream, so releasing the stream frees it on each return
    // path.
    hr = ::CreateStreamOnHGlobal(nullptr, TRUE, &stream);
    if (FAILED(hr)) return hr;
    LONG written = 0;
    hr = picture->SaveAsFile(stream.Get(), TRUE, &written);
    if (FAILED(hr)) return hr;
    hr = QovRewindStream(stream.Get());
    if (FAILED(hr)) return hr;
    return QovSaveStreamToFile(stream.Get(), path) ? S_OK : E_FAIL;
}

namespace {

// The file's version resource; null when it has none or the buffer cannot be had.
std::unique_ptr<BYTE[]> LoadVersionBlock(const std::wstring& file) {
    DWORD handle = 0;
    DWORD size = ::GetFileVersionInfoSizeW(file.c_str(), &handle);
    if (size == 0) return nullptr;
    // An allocation failure becomes null, which callers treat the same way as a file without
    // version data.
    std::unique_ptr<BYTE[]> block(new (std::nothrow) BYTE[size]);
    if (!block || !::GetFileVersionInfoW(file.c_str(), 0, size, block.get())) return nullptr;
    return block;
}

// The result points into block and is valid only while that buffer lives.
const VS_FIXEDFILEINFO* RootBlock(const BYTE* block) {
    void* root = nullptr;
    UINT len = 0;
    if (!::VerQueryValueW(block, L"\\", &root, &len) || !root || len < sizeof(VS_FIXEDFILEINFO)) return nullptr;
    return static_cast<const VS_FIXEDFILEINFO*>(root);
}

bool ReadFixedFileInfo(const std::wstring& file, VS_FIXEDFILEINFO& info) {
    std::unique_ptr<BYTE[]> block = LoadVersionBlock(file);
    const VS_FIXEDFILEINFO* root = block ? RootBlock(block.get()) : nullptr;
    if (!root) return false;
    // The structure is copied because the buffer it lies in is freed on return.
    info = *root;
    return true;
}

}  // namespace

std::wstring QovGetFileVersion(const std::wstring& file) {
    VS_FIXEDFILEINFO info = {};
    if (!ReadFixedFileInfo(file, info)) return std::wstring();
    return wstr::Format(L"%d.%d.%d.%d", HIWORD(info.dwFileVersionMS), LOWORD(info.dwFileVersionMS),
                        HIWORD(info.dwFileVersionLS), LOWORD(info.dwFileVersionLS));
}

bool QovGetFileMajorMinorVersion(const std::wstring& file, UINT* major, UINT* minor) {
    std::unique_ptr<BYTE[]> block = LoadVersionBlock(file);
    if (!block) return false;
    if (const VS_FIXEDFILEINFO* root = RootBlock(block.get())) {
        if (major) *major = HIWORD(root->dwFileVersionMS);
        if (minor) *minor = LOWORD(root->dwFileVersionMS);
    }
    return true;
}

bool QovGetFileVersionShort(const std::wstring& file, QovFileVersionShort& version) {
    VS_FIXEDFILEINFO info = {};
    if (!ReadFixedFileInfo(file, info)) return false;
    UINT fourth = LOWORD(info.dwFileVersionLS);
    version.text = wstr::Format(L"%d.%d%d", HIWORD(info.dwFileVersionMS), LOWORD(info.dwFileVersionMS),
                                HIWORD(info.dwFileVersionLS));
    version.lowRevision = fourth < 8;
    version.revision = fourth;
    return true;
}

bool QovIsMshtml7OrLater() {
    static UINT major = 0;
    // 0 is "not known yet": read again next time.
    if (major == 0) QovGetFileMajorMinorVersion(L"mshtml.dll", &major, nullptr);
    // While the version cannot be read, major stays 0 and the answer is false.
    return major > 6;
}

std::wstring QovGetComputerName() {
    wchar_t name[261] = {};
    DWORD size = 261;
    if (!::GetComputerNameExW(ComputerNameNetBIOS, name, &size)) return std::wstring();
    return name;
}

void QovPumpMessages() {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) continue;
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}
