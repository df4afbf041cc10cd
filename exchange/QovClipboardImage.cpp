// Bitmaps from and to the clipboard, saved as image files; PNG files optimised by pngout.exe.
#include "exchange/QovClipboard.h"

#include <gdiplus.h>

#include <string>
#include <vector>

#include "foundation/QovGlobal.h"
#include "foundation/QovPath.h"
#include "foundation/QovSystem.h"
#include "foundation/QovTextFile.h"
#include "winlayer/strings.h"

namespace {

// {557CF401-1A04-11D3-9A73-0000F81EF32E}
constexpr CLSID kJpegEncoder = {0x557CF401, 0x1A04, 0x11D3, {0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};
// {1D5BE4B5-FA4A-452D-9CDD-5DB35105E7EB}
constexpr GUID kEncoderQuality = {0x1D5BE4B5, 0xFA4A, 0x452D, {0x9C, 0xDD, 0x5D, 0xB3, 0x51, 0x05, 0xE7, 0xEB}};

// Ties GDI+ startup and shutdown to a C++ scope. GDI+ objects made inside it must be gone before
// it ends; SaveWithEncoder keeps to this by disposing of its image before it returns.
class CGdiplusScope {
public:
    CGdiplusScope() {
        Gdiplus::GdiplusStartupInput input;
        // The result is kept because the destructor may only shut down a token that a successful
        // startup handed out.
        m_ok = Gdiplus::GdiplusStartup(&m_token, &input, nullptr) == Gdiplus::Ok;
    }
    ~CGdiplusScope() {
        if (m_ok) Gdiplus::GdiplusShutdown(m_token);
    }
    // A copy would hold the same token, and its destructor would shut GDI+ down a second time.
    CGdiplusScope(const CGdiplusScope&) = delete;
    CGdiplusScope& operator=(const CGdiplusScope&) = delete;
    bool Ok() const { return m_ok; }

private:
    ULONG_PTR m_token = 0;
    bool m_ok = false;
};

// The encoder whose file extensions ("*.PNG;...") include the path's extension.
bool FindEncoder(const std::wstring& extension, CLSID& clsid) {
    if (extension.empty()) return false;
    UINT count = 0, size = 0;
    // size is the byte count of the whole reply, the codec records plus the strings they point to,
    // so the buffer is sized by it and not by count.
    if (Gdiplus::DllExports::GdipGetImageEncodersSize(&count, &size) != Gdiplus::Ok || !size) return false;
    std::vector<BYTE> buffer(size);
    auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
    if (Gdiplus::DllExports::GdipGetImageEncoders(count, size, codecs) != Gdiplus::Ok) return false;
    // The extension comes with its dot, so ".png" becomes "*.PNG" and can be compared with a whole
    // pattern.
    const std::wstring wanted = L"*" + wstr::Upper(extension);
    for (UINT i = 0; i < count; ++i) {
        const std::wstring patterns = wstr::Upper(codecs[i].FilenameExtension ? codecs[i].FilenameExtension : L"");
        size_t start = 0;
        // Walks the patterns between semicolons. In "*.JPG;*.JPEG" they start at 0 and 6; after
        // the last one start becomes size + 1, here 13, which ends the loop.
        while (start <= patterns.size()) {
            size_t end = patterns.find(L';', start);
            if (end == std::wstring::npos) end = patterns.size();
            if (patterns.compare(start, end - start, wanted) == 0) {
                // The id is copied out because the codec records vanish with the buffer.
                clsid = codecs[i].Clsid;
                return true;
            }
            start = end + 1;
        }
    }
    return false;
}

// GDI+ must already be running, so callers hold a CGdiplusScope. With null parameters the encoder
// uses its own defaults.
bool SaveWithEncoder(HBITMAP bitmap, const std::wstring& path, const CLSID& encoder,
                     const Gdiplus::EncoderParameters* parameters) {
    Gdiplus::GpBitmap* image = nullptr;
    if (Gdiplus::DllExports::GdipCreateBitmapFromHBITMAP(bitmap, nullptr, &image) != Gdiplus::Ok || !image)
        return false;
    const bool ok = Gdiplus::DllExports::GdipSaveImageToFile(image, path.c_str(), &encoder, parameters) == Gdiplus::Ok;
    Gdiplus::DllExports::GdipDisposeImage(image);
    return ok;
}

// Delivers the whole file or fails; a short read counts as failure. Files of 0x40000000 bytes (1
// GiB) or more are refused, which also keeps the size within the DWORD that ReadFile takes.
bool ReadFileBytes(const std::wstring& path, std::string& bytes) {
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size = {};
    bool ok = ::GetFileSizeEx(file, &size) && size.QuadPart < 0x40000000;
    if (ok) {
        bytes.resize(static_cast<size_t>(size.QuadPart));
        DWORD read = 0;
        // An empty file succeeds without a read.
        ok = bytes.empty() || (::ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) &&
                               read == bytes.size());
    }
    ::CloseHandle(file);
    return ok;
}

// The handle still belongs to the clipboard: it may be used only while the clipboard is open and
// must not be deleted.
HANDLE ClipboardBitmap() { return ::GetClipboardData(CF_BITMAP); }

}  // namespace

// The caller owns the returned bitmap and has to delete it. The result is null for a null handle
// or one that GetObject cannot describe. The copy is made compatible with the screen, so its
// colour depth follows the screen and not the source.
HBITMAP QovCopyBitmap(HBITMAP bitmap) {
    BITMAP info = {};
    if (!bitmap || !::GetObjectW(bitmap, sizeof(info), &info)) return nullptr;
    HDC screen = ::GetDC(nullptr);
    HBITMAP copy = ::CreateCompatibleBitmap(screen, info.bmWidth, info.bmHeight);
    HDC source = ::CreateCompatibleDC(screen);
    HDC target = ::CreateCompatibleDC(screen);
    if (copy && source && target) {
        // The previous objects are remembered so that both bitmaps can be deselected before the
        // DCs are deleted; a bitmap still selected into a DC cannot be deleted or selected into
        // another one.
        HGDIOBJ oldSource = ::SelectObject(source, bitmap);
        HGDIOBJ oldTarget = ::SelectObject(target, copy);
        ::BitBlt(target, 0, 0, info.bmWidth, info.bmHeight, source, 0, 0, SRCCOPY);
        ::SelectObject(source, oldSource);
        ::SelectObject(target, oldTarget);
    }
    if (source) ::DeleteDC(source);
    if (target) ::DeleteDC(target);
    ::ReleaseDC(nullptr, screen);
    return copy;
}

// The clipboard gets a copy, so the caller keeps its own bitmap. The copy is made before the
// clipboard is emptied: if copying fails, the old contents stay.
bool QovCopyBitmapToClipboard(HWND /*window*/, HBITMAP bitmap) {
    HBITMAP copy = QovCopyBitmap(bitmap);
    if (!copy) return false;
    if (!::OpenClipboard(::GetDesktopWindow())) {
        ::DeleteObject(copy);
        return false;
    }
    ::EmptyClipboard();
    const bool ok = ::SetClipboardData(CF_BITMAP, copy) != nullptr;
    ::CloseClipboard();
    if (!ok) ::DeleteObject(copy);  // the clipboard owns it only once it took it
    return ok;
}

HRESULT QovSaveBitmapAsJpeg(HBITMAP bitmap, const std::wstring& path, int quality) {
    CGdiplusScope gdiplus;
    if (!gdiplus.Ok() || !bitmap) return E_FAIL;
    LONG value = quality;
    Gdiplus::EncoderParameters parameters;
    parameters.Count = 1;
    parameters.Parameter[0].Guid = kEncoderQuality;
    parameters.Parameter[0].Type = Gdiplus::EncoderParameterValueTypeLong;
    parameters.Parameter[0].NumberOfValues = 1;
    // The parameter stores a pointer, not the number, so value has to live until the save has
    // returned. The declared type demands a 32-bit integer, hence the LONG.
    parameters.Parameter[0].Value = &value;
    return SaveWithEncoder(bitmap, path, kJpegEncoder, &parameters) ? S_OK : E_FAIL;
}

// The extension decides the format. Only ".jpg" gets the explicit quality of 90; others, ".jpeg"
// included, are looked up among the installed encoders and saved with their defaults. An extension
// without an encoder gives false.
bool QovSaveBitmapToImageFile(HBITMAP bitmap, const std::wstring& path) {
    if (!bitmap) return false;
    const std::wstring extension = QovExtractFileExt(path);
    if (wstr::EqualNoCase(extension, L".jpg")) return QovSaveBitmapAsJpeg(bitmap, path, 90) == S_OK;
    bool saved = false;
    {
        // The inner block shuts GDI+ down before pngout is started, which may run until its
        // timeout.
        CGdiplusScope gdiplus;
        CLSID encoder;
        saved = gdiplus.Ok() && FindEncoder(extension, encoder) && SaveWithEncoder(bitmap, path, encoder, nullptr);
    }
    // The optimiser's result is ignored, because the image is already saved whether or not it
    // could be made smaller.
    if (saved) QovOptimizePngFile(path);
    return saved;
}

int QovOptimizePngFile(const std::wstring& path) { return QovOptimizePngFile(path, QOV_PNGOUT_TIMEOUT_MS); }

// Returns 0 when there is nothing to do (not a .png, or no pngout.exe in the application folder),
// 255 when the program cannot be started, QOV_PNGOUT_TIMED_OUT after a forced stop, and otherwise
// pngout's own exit code. A 0 therefore does not prove that pngout ran.
int QovOptimizePngFile(const std::wstring& path, DWORD timeoutMs) {
    if (!wstr::EqualNoCase(QovExtractFileExt(path), L".png")) return 0;
    const std::wstring program = QovGetAppPath() + L"pngout.exe";
    if (!QovIsFileExists(program)) return 0;
    // pngout rewrites the file in place: a run that has to be stopped must not leave half a file.
    std::string original;
    const bool haveOriginal = ReadFileBytes(path, original);
    HANDLE process = QovShellExecuteEx(nullptr, L"open", program, L"\"" + path + L"\"", L"", SW_SHOWNORMAL);
    if (!process) {
        MorvekLog1(L"Failed to start pngout.exe for %1", path);
        return 255;
    }
    // Termination is asynchronous, so up to 5 more seconds are allowed for the process to go away;
    // until then it may still hold the file that is written back next.
    if (::WaitForSingleObject(process, timeoutMs) != WAIT_OBJECT_0) {
        ::TerminateProcess(process, 1);
        ::WaitForSingleObject(process, 5000);
        ::CloseHandle(process);
        // Only a completely read original is written back; otherwise the file stays as pngout left
        // it.
        if (haveOriginal) QovSaveBytesToFile(original.data(), original.size(), path);
        MorvekLog1(L"pngout.exe did not finish in time and was stopped: %1", path);
        return QOV_PNGOUT_TIMED_OUT;
    }
    DWORD code = 255;
    ::GetExitCodeProcess(process, &code);
    ::CloseHandle(process);
    return static_cast<int>(code);
}

bool QovSaveClipboardBitmap(const std::wstring& path) {
    if (!::IsClipboardFormatAvailable(CF_BITMAP)) {
        MorvekLog(L"No bitmap in clipboard!");
        return false;
    }
    // A failed save moves on to the next window just as a failed open does. GetFocus may yield
    // null, in which case OpenClipboard ties the clipboard to the current task.
    for (HWND window : {::GetDesktopWindow(), ::GetFocus(), ::GetForegroundWindow()}) {
        if (!::OpenClipboard(window)) continue;
        const bool saved = QovSaveBitmapToImageFile(static_cast<HBITMAP>(ClipboardBitmap()), path);
        ::CloseClipboard();
        if (saved) {
            QovOptimizePngFile(path);
            return true;
        }
    }
    return false;
}

// An empty path on return is the only sign of failure; it is filled in after the file has been
// saved.
void QovSaveClipboardBitmapToTemp(std::wstring& path) {
    path.clear();
    if (!::IsClipboardFormatAvailable(CF_BITMAP)) return;
    const std::wstring file = MorvekGetGlobal()->GetTempFolder() + std::to_wstring(::GetTickCount()) +
                              L"_QovClipboardBitmapToFileName.bmp";
    if (QovSaveClipboardBitmap(file)) path = file;
}

// A size below 1 stands for a file that was not written. PNG wins unless it is more than 1.2 times
// the JPEG: with a JPEG of 100 bytes, a PNG of 120 gives 1200 > 1200, false, so PNG; 121 gives
// 1210 > 1200, so JPEG. The 64-bit products keep large sizes from overflowing.
QovClipboardImageChoice QovChooseClipboardImage(DWORD jpegSize, DWORD pngSize) {
    if (jpegSize < 1 || pngSize < 1) {
        if (pngSize >= 1) return QovClipboardImageChoice::Png;
        return jpegSize < 1 ? QovClipboardImageChoice::Bmp : QovClipboardImageChoice::Jpeg;
    }
    // P / J > 1.2 in whole numbers, so the boundary is exact.
    if (jpegSize < pngSize && static_cast<ULONGLONG>(pngSize) * 10 > static_cast<ULONGLONG>(jpegSize) * 12)
        return QovClipboardImageChoice::Jpeg;
    return QovClipboardImageChoice::Png;
}

bool QovSaveClipboardImage(const std::wstring& baseFolder, std::wstring& path, HWND window) {
    path.clear();
    if (!::IsWindow(window)) window = ::GetFocus();
    if (!::OpenClipboard(window) && !::OpenClipboard(::GetForegroundWindow())) {
        MorvekLog(L"Failed to open clipboard!");
        return false;
    }
    if (::IsClipboardFormatAvailable(CF_BITMAP)) {
        std::wstring folder = baseFolder.empty() ? MorvekGetGlobal()->GetTempFolder() : baseFolder;
        QovPathAddBackslash(folder);
        QovEnsurePathExists(folder);
        const std::wstring stem = folder + std::to_wstring(::GetTickCount());
        HBITMAP bitmap = static_cast<HBITMAP>(ClipboardBitmap());
        // Both formats are written so that their real sizes can be compared; the PNG is measured
        // after pngout has had its turn. The clipboard stays open all the while because the bitmap
        // handle is needed for each save.
        QovSaveBitmapToImageFile(bitmap, stem + L".jpg");
        QovSaveBitmapToImageFile(bitmap, stem + L".png");
        const DWORD jpegSize = QovGetFileSize(stem + L".jpg");
        const DWORD pngSize = QovGetFileSize(stem + L".png");
        switch (QovChooseClipboardImage(jpegSize, pngSize)) {
            case QovClipboardImageChoice::Png: path = stem + L".png"; break;
            case QovClipboardImageChoice::Jpeg: path = stem + L".jpg"; break;
            case QovClipboardImageChoice::Bmp: break;
        }
        // A missing PNG also produces a BMP, but path changes only if the JPEG is missing too.
        // With a JPEG of 5000 bytes and no PNG, path stays on the .jpg.
        if (pngSize < 1) {
            QovSaveBitmapToImageFile(bitmap, stem + L".bmp");
            if (jpegSize < 1) path = stem + L".bmp";
        }
    }
    ::CloseClipboard();
    return QovIsFileExists(path);
}
