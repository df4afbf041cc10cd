// The whole screen as a 24-bit BMP file.
#include <windows.h>

#include <string>
#include <vector>

#include "foundation/QovTextFile.h"
#include "product/QovTools/QovToolsExports.h"
#include "product/QovTools/QovToolsResults.h"
#include "product/QovTools/QovToolsSetup.h"

namespace {

// Blits the screen into a bitmap whose pixels are directly readable, then writes both headers and
// the pixel rows as one byte string. GDI objects are released before either failure is reported,
// so the returns at the end need no clean-up.
HRESULT CaptureScreen(const wchar_t* exportName, const std::wstring& file) {
    // The virtual screen spans all monitors. Its origin is negative when a monitor lies left of or
    // above the primary one, so x and y must be passed as the source offset.
    const int x = ::GetSystemMetrics(SM_XVIRTUALSCREEN), y = ::GetSystemMetrics(SM_YVIRTUALSCREEN);
    const int width = ::GetSystemMetrics(SM_CXVIRTUALSCREEN), height = ::GetSystemMetrics(SM_CYVIRTUALSCREEN);
    if (width <= 0 || height <= 0) return QovToolsNotAvailable(exportName, L"there is no screen");
    HDC screen = ::GetDC(nullptr);
    HDC memory = ::CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;  // bottom-up, as BMP files keep it
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = ::CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bool copied = false;
    if (bitmap) {
        HGDIOBJ old = ::SelectObject(memory, bitmap);
        // CAPTUREBLT brings in layered windows as well. GDI may batch drawing, so the flush has to
        // come before the pixels are read through the bits pointer.
        copied = ::BitBlt(memory, 0, 0, width, height, screen, x, y, SRCCOPY | CAPTUREBLT) != FALSE;
        ::GdiFlush();
        ::SelectObject(memory, old);
    }
    // BMP rows are padded to a multiple of four bytes: a width of 1366 needs 4098 bytes, and (4098
    // + 3) & ~3 gives 4100.
    const DWORD stride = (static_cast<DWORD>(width) * 3 + 3) & ~3u;
    const DWORD imageSize = stride * static_cast<DWORD>(height);
    std::string bytes;
    if (copied) {
        BITMAPFILEHEADER header{};
        header.bfType = 0x4D42;  // "BM"
        // A 24-bit bitmap has no colour table, so the pixels start right after the headers, at 14
        // + 40 = 54.
        header.bfOffBits = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
        header.bfSize = header.bfOffBits + imageSize;
        info.bmiHeader.biSizeImage = imageSize;
        bytes.append(reinterpret_cast<const char*>(&header), sizeof(header));
        bytes.append(reinterpret_cast<const char*>(&info.bmiHeader), sizeof(info.bmiHeader));
        bytes.append(static_cast<const char*>(bits), imageSize);
    }
    // The pixel memory belongs to the bitmap, so it had to be copied into bytes before this point.
    if (bitmap) ::DeleteObject(bitmap);
    ::DeleteDC(memory);
    ::ReleaseDC(nullptr, screen);
    if (!copied) return QovToolsFail(exportName, L"cannot copy the screen", E_FAIL);
    if (!QovSaveBytesToFile(bytes.data(), bytes.size(), file))
        return QovToolsFail(exportName, L"cannot write " + file, HRESULT_FROM_WIN32(ERROR_WRITE_FAULT));
    return S_OK;
}

}  // namespace

QOVTOOLS_API HRESULT WINAPI QovToolsScreenCaptureToFile(LPCWSTR bmpFile) {
    if (!bmpFile || !*bmpFile) return E_INVALIDARG;
    return CaptureScreen(L"QovToolsScreenCaptureToFile", bmpFile);
}

QOVTOOLS_API HRESULT WINAPI QovToolsScreenCapture(BSTR* bmpFile) {
    if (!bmpFile) return E_POINTER;
    *bmpFile = nullptr;
    const std::wstring folder = QovToolsNewOutputFolder();
    if (folder.empty()) return HRESULT_FROM_WIN32(ERROR_WRITE_FAULT);
    const std::wstring file = folder + L"screen.bmp";
    HRESULT hr = CaptureScreen(L"QovToolsScreenCapture", file);
    return FAILED(hr) ? hr : QovToolsOutText(bmpFile, file);
}
