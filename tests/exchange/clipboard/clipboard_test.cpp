/*
 * Puts real data on the system clipboard and reads it back through the reader class, the saving
 * functions and an OLE data object. Each fixture test fills the clipboard with Put or
 * QovCopyBitmapToClipboard, using a hidden window that SetUp creates, and TearDown empties it
 * again. Blocks handed to the clipboard belong to the system from then on, so the tests free only
 * what they kept or copied. The PngOut tests leave the clipboard alone: they check an outside
 * program that is started on PNG files, in a child program with a fake pngout.exe beside it.
 */
#include "exchange/QovClipboard.h"

#include <windows.h>
#include <ole2.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/QovPath.h"
#include "tests/support/log_tail.h"
#include "tests/support/scratch_app.h"
#include "tests/support/test_child.h"
#include "tests/support/test_util.h"
#include "winlayer/com.h"

namespace {

// A hidden window of the test's own that opens the real clipboard.
class ClipboardTest : public ::testing::Test {
protected:
    // S_OK is demanded because OleInitialize returns S_FALSE when the thread had been initialised
    // before. A failed assertion here keeps the test body from running.
    void SetUp() override {
        ASSERT_EQ(::OleInitialize(nullptr), S_OK);
        // Created without WS_VISIBLE, so nothing appears on the screen.
        m_window = ::CreateWindowExW(0, L"STATIC", L"clipboard test", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                     nullptr, nullptr);
        ASSERT_NE(m_window, nullptr);
    }
    // Undoes SetUp in reverse order, with OLE ended last. The clipboard is emptied first so that
    // no test data stays behind for other programs or the next test.
    void TearDown() override {
        if (::OpenClipboard(m_window)) {
            ::EmptyClipboard();
            ::CloseClipboard();
        }
        ::DestroyWindow(m_window);
        ::OleUninitialize();
    }

    // Puts one or more formats on the clipboard as its only content.
    void Put(std::initializer_list<std::pair<UINT, HANDLE>> items) {
        // Opening with the window and then emptying makes that window the clipboard's owner and
        // drops every format of an earlier Put.
        ASSERT_TRUE(::OpenClipboard(m_window));
        ::EmptyClipboard();
        // After a successful call the system owns the handle, so callers must neither free it nor
        // use it again.
        for (const auto& item : items) ASSERT_NE(::SetClipboardData(item.first, item.second), nullptr);
        ::CloseClipboard();
    }

    // The clipboard takes memory blocks only when they are movable, hence GMEM_MOVEABLE. The extra
    // byte carries the closing zero.
    static HGLOBAL Bytes(const std::string& bytes) {
        HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, bytes.size() + 1);
        char* data = static_cast<char*>(::GlobalLock(block));
        std::memcpy(data, bytes.c_str(), bytes.size() + 1);
        ::GlobalUnlock(block);
        return block;
    }
    static HGLOBAL Wide(const std::wstring& text) {
        // Two bytes for each character and for the closing zero: "other" takes 12.
        HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * 2);
        std::memcpy(::GlobalLock(block), text.c_str(), (text.size() + 1) * 2);
        ::GlobalUnlock(block);
        return block;
    }
    // A small picture: red and blue halves.
    static HBITMAP Picture() {
        HDC screen = ::GetDC(nullptr);
        // Made to match the screen and not the memory DC, because a new memory DC holds a
        // monochrome bitmap and the colours would be lost.
        HBITMAP bitmap = ::CreateCompatibleBitmap(screen, 40, 20);
        HDC dc = ::CreateCompatibleDC(screen);
        // The old object is selected back before the DC is deleted, since a bitmap still selected
        // into a DC cannot be used freely elsewhere. The caller has to delete the bitmap returned.
        HGDIOBJ old = ::SelectObject(dc, bitmap);
        // Right edges are exclusive: red fills columns 0 to 19 and blue 20 to 39.
        RECT left = {0, 0, 20, 20}, right = {20, 0, 40, 20};
        HBRUSH red = ::CreateSolidBrush(RGB(255, 0, 0)), blue = ::CreateSolidBrush(RGB(0, 0, 255));
        ::FillRect(dc, &left, red);
        ::FillRect(dc, &right, blue);
        ::DeleteObject(red);
        ::DeleteObject(blue);
        ::SelectObject(dc, old);
        ::DeleteDC(dc);
        ::ReleaseDC(nullptr, screen);
        return bitmap;
    }

    HWND m_window = nullptr;
};

std::string Head(const std::wstring& path, size_t n) { return qtest::ReadBytes(path).substr(0, n); }

}  // namespace

TEST_F(ClipboardTest, HtmlRtfAndTextRoundTrip) {
    std::string cfHtml;
    ASSERT_TRUE(QovMakeCFHtml(L"<b>caf\u00E9</b>", L"http://example.com/p", cfHtml));
    // The RTF goes in as single bytes, with 0xE9 for the accented letter, and GetRtf must give it
    // back as U+00E9.
    Put({{QovGetHtmlClipboardFormat(), Bytes(cfHtml)},
         {QovGetRtfClipboardFormat(), Bytes("{\\rtf1 caf\xE9}")},
         {CF_UNICODETEXT, Wide(L"plain \u00E9")}});

    // The getters are called before any Refresh, so they must read the clipboard themselves and
    // not depend on the flags.
    CQovClipboardReader reader;
    std::wstring url;
    const std::wstring html = reader.GetHtml(url);
    EXPECT_EQ(url, L"http://example.com/p");
    EXPECT_EQ(html.find(L"<html><body>"), 0u);
    EXPECT_NE(html.find(L"<b>caf\u00E9</b>"), std::wstring::npos);
    EXPECT_EQ(reader.GetRtf(), L"{\\rtf1 caf\u00E9}");
    EXPECT_EQ(reader.GetText(), L"plain \u00E9");

    EXPECT_TRUE(reader.Refresh(m_window));
    EXPECT_TRUE(reader.m_html);
    EXPECT_TRUE(reader.m_rtf);
    EXPECT_TRUE(reader.m_text);  // the system offers CF_TEXT for Unicode text
    EXPECT_FALSE(reader.m_bitmap);
    const std::wstring first = reader.m_fingerprint;
    EXPECT_EQ(first.size(), 32u);
    // Unchanged contents must give the same fingerprint, and the Put below a different one; that
    // is how a change is noticed.
    reader.Refresh(m_window);
    EXPECT_EQ(reader.m_fingerprint, first);

    Put({{CF_UNICODETEXT, Wide(L"other")}});
    reader.Refresh(m_window);
    EXPECT_NE(reader.m_fingerprint, first);
    EXPECT_TRUE(reader.m_html);  // flags are never set back
    std::wstring none;
    // The flag is still set, but reading goes to the clipboard as it is now and finds no HTML.
    EXPECT_FALSE(QovGetClipboardHtml(none));
    EXPECT_EQ(reader.GetHtml(url), L"");
}

TEST_F(ClipboardTest, FileListsAtFullLength) {
    qtest::ScratchDir dir(L"drop");
    std::wstring deep = dir.Path();
    // Twelve folder names of 26 or 27 characters with the backslash add 314 characters, more than
    // the classic path limit of 260. The folders are not created, as the list carries names only.
    for (int i = 0; i < 12; ++i) deep += L"folder-with-a-long-name-" + std::to_wstring(i) + L"\\";
    const QovStringArray files = {deep + L"last file.txt", dir / L"short.txt"};
    ASSERT_GT(files[0].size(), 300u);
    Put({{CF_HDROP, QovMakeDropFiles(files)}});

    CQovClipboardReader reader;
    QovStringArray read;
    EXPECT_TRUE(reader.GetFiles(read));
    EXPECT_EQ(read, files);

    reader.Refresh(m_window);
    EXPECT_TRUE(reader.m_files);
    const std::wstring withFiles = reader.m_fingerprint;
    // One of the two files is dropped from the list, so the fingerprint has to cover the names and
    // not just the presence of files.
    Put({{CF_HDROP, QovMakeDropFiles({files[1]})}});
    reader.Refresh(m_window);
    EXPECT_NE(reader.m_fingerprint, withFiles);
}

TEST_F(ClipboardTest, BitmapsSavedAsImageFiles) {
    qtest::ScratchDir dir(L"bitmap");
    HBITMAP picture = Picture();
    // The picture is still saved directly further down and deleted at the end, so it stays the
    // test's own after this call.
    ASSERT_TRUE(QovCopyBitmapToClipboard(m_window, picture));
    ASSERT_TRUE(::IsClipboardFormatAvailable(CF_BITMAP));

    // The file name's extension selects the format, in capitals too, and the first bytes of the
    // file prove it. An unknown extension or a null bitmap is refused.
    EXPECT_TRUE(QovSaveClipboardBitmap(dir / L"c.png"));
    EXPECT_EQ(Head(dir / L"c.png", 4), "\x89PNG");
    EXPECT_TRUE(QovSaveClipboardBitmap(dir / L"c.bmp"));
    EXPECT_EQ(Head(dir / L"c.bmp", 2), "BM");
    EXPECT_TRUE(QovSaveBitmapToImageFile(picture, dir / L"d.JPG"));
    EXPECT_EQ(Head(dir / L"d.JPG", 2), "\xFF\xD8");
    EXPECT_FALSE(QovSaveBitmapToImageFile(picture, dir / L"d.unknown"));
    EXPECT_FALSE(QovSaveBitmapToImageFile(nullptr, dir / L"e.png"));

    std::wstring path;
    EXPECT_TRUE(QovSaveClipboardImage(dir / L"images", path, m_window));
    EXPECT_TRUE(qtest::FileExists(path));
    // Cuts the four characters of the extension. Both a JPEG and a PNG are left under this one
    // stem, and the path returned names the one that QovChooseClipboardImage prefers for their
    // sizes.
    const std::wstring stem = path.substr(0, path.size() - 4);
    EXPECT_TRUE(qtest::FileExists(stem + L".jpg"));
    EXPECT_TRUE(qtest::FileExists(stem + L".png"));
    const DWORD jpeg = QovGetFileSize(stem + L".jpg"), png = QovGetFileSize(stem + L".png");
    EXPECT_EQ(path, stem + (QovChooseClipboardImage(jpeg, png) == QovClipboardImageChoice::Jpeg ? L".jpg" : L".png"));

    CQovClipboardReader reader;
    reader.Refresh(m_window);
    EXPECT_TRUE(reader.m_bitmap);
    const std::wstring temp = reader.SaveBitmap();
    EXPECT_NE(temp.find(L"_QovClipboardBitmapToFileName.bmp"), std::wstring::npos);
    EXPECT_EQ(Head(temp, 2), "BM");
    ::DeleteFileW(temp.c_str());

    Put({{CF_UNICODETEXT, Wide(L"no picture")}});
    reader.Refresh(m_window);
    EXPECT_TRUE(reader.m_bitmap);  // a second refresh keeps the flag of the bitmap gone since
    qtest::LogTail log;
    EXPECT_FALSE(QovSaveClipboardBitmap(dir / L"none.png"));
    EXPECT_TRUE(log.Has(L"No bitmap in clipboard!"));
    // The flag left over from before does not help: with no bitmap on the clipboard the path comes
    // back empty.
    EXPECT_EQ(reader.SaveBitmap(), L"");
    EXPECT_FALSE(QovSaveClipboardImage(dir.Path(), path, m_window));
    ::DeleteObject(picture);
}

TEST_F(ClipboardTest, DataObjectReadsWhatTheClipboardHolds) {
    std::string cfHtml;
    ASSERT_TRUE(QovMakeCFHtml(L"<i>dropped</i>", L"file:///C:/x.htm", cfHtml));
    const QovStringArray files = {L"C:\\one.txt", L"C:\\two.txt"};
    HBITMAP picture = Picture();
    Put({{QovGetHtmlClipboardFormat(), Bytes(cfHtml)},
         {QovGetRtfClipboardFormat(), Bytes("{\\rtf1 x}")},
         {CF_UNICODETEXT, Wide(L"text \u00E9")},
         {CF_HDROP, QovMakeDropFiles(files)},
         {CF_BITMAP, QovCopyBitmap(picture)}});

    ComPtr<IDataObject> data;
    ASSERT_EQ(::OleGetClipboard(data.GetAddressOf()), S_OK);
    CQovAtlDataObject object(data.Get());
    EXPECT_EQ(object.GetDataObject(), data.Get());
    EXPECT_TRUE(object.HasFormat(QovGetHtmlClipboardFormat()));
    EXPECT_TRUE(object.HasFormat(CF_HDROP));
    // Registering gives a valid format number, but nothing was put on the clipboard under it.
    EXPECT_FALSE(object.HasFormat(::RegisterClipboardFormatW(L"Qov No Such Format")));

    std::wstring html, url, text;
    EXPECT_TRUE(object.GetHtml(html, url));
    EXPECT_NE(html.find(L"<i>dropped</i>"), std::wstring::npos);
    EXPECT_EQ(url, L"file:///C:/x.htm");
    EXPECT_TRUE(object.GetRtf(text));
    EXPECT_EQ(text, L"{\\rtf1 x}");
    EXPECT_TRUE(object.GetText(text));
    EXPECT_EQ(text, L"text \u00E9");
    QovStringArray read;
    EXPECT_TRUE(object.GetFiles(read));
    EXPECT_EQ(read, files);

    qtest::ScratchDir dir(L"dataobj");
    EXPECT_TRUE(object.SaveBitmap(dir / L"b.png"));
    EXPECT_EQ(Head(dir / L"b.png", 4), "\x89PNG");

    // The block returned belongs to the caller, who frees it.
    HGLOBAL raw = object.GetData(CF_UNICODETEXT);
    ASSERT_NE(raw, nullptr);
    ::GlobalFree(raw);

    // A wrapper around a null data object must answer "nothing there" to each question.
    CQovAtlDataObject empty(nullptr);
    EXPECT_FALSE(empty.HasFormat(CF_TEXT));
    EXPECT_EQ(empty.GetData(CF_TEXT), nullptr);
    EXPECT_FALSE(empty.GetText(text));
    EXPECT_FALSE(QovDataObjectHasFormat(nullptr, CF_TEXT));
    data.Reset();
    ::DeleteObject(picture);
}

TEST(PngOut, OnlyPngFilesAndOnlyWhenThere) {
    qtest::ScratchDir dir(L"nopng");
    ASSERT_TRUE(qtest::WriteBytes(dir / L"a.PNG", "png"));
    // The test program's folder has no pngout.exe.
    EXPECT_EQ(QovOptimizePngFile(dir / L"a.PNG"), 0);
    EXPECT_EQ(qtest::ReadBytes(dir / L"a.PNG"), "png");
}

// Runs with the scratch application's folder as program folder, where the parent has placed the
// fake pngout.exe. The contents are plain words, so the report shows directly whether a file was
// rewritten.
QOV_TEST_CHILD(pngout) {
    qtest::ChildReport report(argc, argv);
    const std::wstring folder = QovGetAppPath();
    qtest::WriteBytes(folder + L"a.PNG", "original");
    qtest::WriteBytes(folder + L"b.bmp", "original");
    qtest::WriteBytes(folder + L"hang.png", "original");
    report.Add(L"upper", std::to_wstring(QovOptimizePngFile(folder + L"a.PNG")));
    report.Add(L"upperFile", wstr::FromUtf8(qtest::ReadBytes(folder + L"a.PNG")));
    report.Add(L"bmp", std::to_wstring(QovOptimizePngFile(folder + L"b.bmp")));
    report.Add(L"bmpFile", wstr::FromUtf8(qtest::ReadBytes(folder + L"b.bmp")));
    const DWORD start = ::GetTickCount();
    // Limits the wait to 1500 ms, so the child itself finishes although the program it starts does
    // not.
    report.Add(L"hang", std::to_wstring(QovOptimizePngFile(folder + L"hang.png", 1500)));
    report.Add(L"hangMs", std::to_wstring(::GetTickCount() - start));
    report.Add(L"hangFile", wstr::FromUtf8(qtest::ReadBytes(folder + L"hang.png")));
    return 0;
}

TEST(PngOut, RunsAndIsAwaitedForAtMostItsTime) {
    qtest::ScratchApp app(L"QovTest", L"QovDocsPngout");
    // The copy takes the name pngout.exe and must be in place before the child runs.
    ASSERT_TRUE(::CopyFileW((qtest::ProgramFolder() + L"qovfakepngout.exe").c_str(),
                            (app.Folder() + L"pngout.exe").c_str(), FALSE));
    ASSERT_EQ(app.Run("pngout"), 0);
    // Since 0 is also the answer when nothing was started, as for the .bmp file, the 7 shows that
    // the program really ran.
    EXPECT_EQ(app.Report(L"upper"), L"7");  // ".PNG" counts as ".png"
    EXPECT_EQ(app.Report(L"upperFile"), L"optimised");
    EXPECT_EQ(app.Report(L"bmp"), L"0");
    EXPECT_EQ(app.Report(L"bmpFile"), L"original");
    // A program that never ends is stopped after its time, and the half-written file put back.
    EXPECT_EQ(app.Report(L"hang"), std::to_wstring(QOV_PNGOUT_TIMED_OUT));
    // Well above the 1500 ms allowed, to leave room for a slow machine, yet enough to show that
    // the wait ended.
    EXPECT_LT(std::stoi(app.Report(L"hangMs")), 10000);
    EXPECT_EQ(app.Report(L"hangFile"), L"original");
}
