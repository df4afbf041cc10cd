/*
 * Copies a window's pixels into a GDI bitmap, encodes it as PNG through GDI+, and checks a PNG
 * file's size from its header alone. SaveWindowPicture chains capture and saving; the other
 * SavePng overload first copies a device context's pixels into a bitmap of its own. Both ways of
 * saving need a live GdiplusSession, while capturing and the header check do not.
 */
#include "tests/support/test_screenshot.h"

#include <gdiplus.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// The PNG encoder of GDI+.
const CLSID kPngEncoder = {0x557CF406, 0x1A04, 0x11D3, {0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};

// PNG stores its integers high byte first: 00 00 01 40 gives 1 * 256 + 64 = 320.
unsigned BigEndian32(const unsigned char* p) {
    return (unsigned(p[0]) << 24) | (unsigned(p[1]) << 16) | (unsigned(p[2]) << 8) | unsigned(p[3]);
}

}  // namespace

namespace qtest {

GdiplusSession::GdiplusSession() {
    ::Gdiplus::GdiplusStartupInput input;
    // A zero token marks a failed start, so the destructor skips the shutdown.
    if (::Gdiplus::GdiplusStartup(&m_token, &input, nullptr) != ::Gdiplus::Ok) m_token = 0;
}

GdiplusSession::~GdiplusSession() {
    if (m_token) ::Gdiplus::GdiplusShutdown(m_token);
}

// Takes the whole window, frame and caption included. The caller must delete the returned bitmap;
// null means failure.
HBITMAP CaptureWindow(HWND window) {
    RECT rc{};
    if (!::GetWindowRect(window, &rc)) return nullptr;
    int w = rc.right - rc.left, h = rc.bottom - rc.top;
    HDC source = ::GetWindowDC(window);
    HDC mem = ::CreateCompatibleDC(source);
    HBITMAP bitmap = ::CreateCompatibleBitmap(source, w, h);
    HGDIOBJ old = ::SelectObject(mem, bitmap);
    BOOL ok = ::BitBlt(mem, 0, 0, w, h, source, 0, 0, SRCCOPY);
    ::SelectObject(mem, old);
    ::DeleteDC(mem);
    ::ReleaseDC(window, source);
    if (!ok) {
        ::DeleteObject(bitmap);
        return nullptr;
    }
    return bitmap;
}

bool SavePng(HBITMAP bitmap, const std::wstring& path) {
    Gdiplus::GpBitmap* image = nullptr;
    if (Gdiplus::DllExports::GdipCreateBitmapFromHBITMAP(bitmap, nullptr, &image) != Gdiplus::Ok) return false;
    Gdiplus::GpStatus status = Gdiplus::DllExports::GdipSaveImageToFile(image, path.c_str(), &kPngEncoder, nullptr);
    Gdiplus::DllExports::GdipDisposeImage(image);
    return status == Gdiplus::Ok;
}

// GDI+ must not be given a bitmap still selected into a device context, so the copy is deselected
// before it is saved.
bool SavePng(HDC dc, SIZE size, const std::wstring& path) {
    HDC mem = ::CreateCompatibleDC(dc);
    HBITMAP bitmap = ::CreateCompatibleBitmap(dc, size.cx, size.cy);
    HGDIOBJ old = ::SelectObject(mem, bitmap);
    BOOL copied = ::BitBlt(mem, 0, 0, size.cx, size.cy, dc, 0, 0, SRCCOPY);
    ::SelectObject(mem, old);
    ::DeleteDC(mem);
    bool ok = copied && SavePng(bitmap, path);
    ::DeleteObject(bitmap);
    return ok;
}

bool IsPngOfSize(const std::wstring& path, int width, int height) {
    FILE* f = _wfopen(path.c_str(), L"rb");
    if (!f) return false;
    // The 8-byte signature, the chunk length at 8, "IHDR" at 12, the width at 16 and the height at
    // 20 make 24 bytes.
    unsigned char head[24] = {};
    size_t got = fread(head, 1, sizeof(head), f);
    fclose(f);
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (got != sizeof(head) || memcmp(head, signature, 8) != 0 || memcmp(head + 12, "IHDR", 4) != 0) return false;
    return BigEndian32(head + 16) == static_cast<unsigned>(width) && BigEndian32(head + 20) == static_cast<unsigned>(height);
}

std::wstring SaveWindowPicture(HWND window, const std::wstring& name) {
    // Beside the program folder of the test build (bin\..\screenshots).
    wchar_t module[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, module, MAX_PATH);
    std::wstring folder = module;
    folder.resize(folder.find_last_of(L'\\') + 1);
    folder += L"..\\screenshots\\";
    ::CreateDirectoryW(folder.c_str(), nullptr);
    // The previous picture is deleted before the capture, so a failure cannot leave an old one
    // under this name.
    const std::wstring path = folder + name;
    ::DeleteFileW(path.c_str());
    HBITMAP picture = CaptureWindow(window);
    if (!picture) return std::wstring();
    const bool saved = SavePng(picture, path);
    ::DeleteObject(picture);
    return saved ? path : std::wstring();
}

}  // namespace qtest
