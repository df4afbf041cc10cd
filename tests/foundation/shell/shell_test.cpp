/*
 * Checks helpers around the Windows shell and system: GUID texts, global memory and clipboard
 * text, file dialog filters and results, icons, file versions, the computer name and message
 * pumping. The tests do not depend on each other; they compare a helper's result with data built
 * by hand or with what Windows itself reports. For the clipboard tests, BlockOf builds a memory
 * block and PutOnClipboard hands it over, replacing whatever the session's clipboard held.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <climits>
#include <cstring>
#include <cwctype>

#include "foundation/QovShell.h"
#include "tests/support/test_util.h"
#include "winlayer/strings.h"

namespace {

bool IsHexOrDash(wchar_t c, bool upper) {
    if (c == L'-' || (c >= L'0' && c <= L'9')) return true;
    return upper ? (c >= L'A' && c <= L'F') : (c >= L'a' && c <= L'f');
}

// The clipboard requires movable memory. The bytes are copied as given, with no terminator added,
// and the block belongs to the caller until it is freed or handed to the clipboard.
HGLOBAL BlockOf(const void* bytes, size_t size) {
    HGLOBAL mem = ::GlobalAlloc(GMEM_MOVEABLE, size);
    std::memcpy(::GlobalLock(mem), bytes, size);
    ::GlobalUnlock(mem);
    return mem;
}

// Once SetClipboardData succeeds the system owns the block, so the tests do not free it. A null
// block only empties the clipboard.
bool PutOnClipboard(UINT format, HGLOBAL mem) {
    if (!::OpenClipboard(nullptr)) return false;
    ::EmptyClipboard();
    bool ok = !mem || ::SetClipboardData(format, mem) != nullptr;
    ::CloseClipboard();
    return ok;
}

}  // namespace

TEST(ShellGuid, TextForms) {
    std::wstring upper = QovGenGuidText();
    // 32 hex digits, 4 dashes and 2 braces make 38 characters; the lower-case form has no braces
    // and so 36.
    ASSERT_EQ(upper.size(), 38u);
    EXPECT_EQ(upper.front(), L'{');
    EXPECT_EQ(upper.back(), L'}');
    for (size_t i = 1; i < 37; ++i) EXPECT_TRUE(IsHexOrDash(upper[i], true)) << i;

    std::wstring lower = QovGenGuidTextLower();
    ASSERT_EQ(lower.size(), 36u);
    // The dashes follow groups of 8, 4, 4 and 4 digits: 8, then 8 + 1 + 4 = 13, then 18 and 23.
    for (size_t i : {8u, 13u, 18u, 23u}) EXPECT_EQ(lower[i], L'-');
    for (wchar_t c : lower) EXPECT_TRUE(IsHexOrDash(c, false)) << static_cast<int>(c);
    EXPECT_NE(lower, QovGenGuidTextLower());
}

TEST(ShellGlobalMemory, RoundTripAndTerminator) {
    HGLOBAL mem = QovTextToGlobalMemory(L"h\u00e9llo");
    ASSERT_NE(mem, nullptr);
    // Five characters and the terminator need 6 units. The block may be larger, since GlobalAlloc
    // can round the size up.
    EXPECT_GE(::GlobalSize(mem), 6 * sizeof(wchar_t));
    std::wstring text;
    EXPECT_TRUE(QovGetGlobalMemoryTextW(mem, text));
    EXPECT_EQ(text, L"h\u00e9llo");
    ::GlobalFree(mem);

    EXPECT_FALSE(QovGetGlobalMemoryTextW(nullptr, text));
    EXPECT_FALSE(QovGetGlobalMemoryText(nullptr, text, false));
}

TEST(ShellGlobalMemory, UnterminatedBlockEndsAtItsSize) {
    // Blocks as another program may put them on the clipboard: no terminator at all.
    const wchar_t wide[] = {L'a', L'b', L'c'};
    HGLOBAL mem = BlockOf(wide, sizeof(wide));
    std::wstring text;
    ASSERT_TRUE(QovGetGlobalMemoryText(mem, text, true));
    // Only the first three characters are certain: the block may have been rounded up, and what
    // lies in the extra bytes can become part of the text. The length must still stay within the
    // block.
    EXPECT_EQ(text.substr(0, 3), L"abc");
    EXPECT_LE(text.size() * sizeof(wchar_t), ::GlobalSize(mem));
    ::GlobalFree(mem);

    const char narrow[] = {'x', 'y', 'z'};
    mem = BlockOf(narrow, sizeof(narrow));
    ASSERT_TRUE(QovGetGlobalMemoryText(mem, text, false));
    EXPECT_EQ(text.substr(0, 3), L"xyz");
    EXPECT_LE(text.size(), ::GlobalSize(mem));
    ::GlobalFree(mem);
}

TEST(ShellClipboard, UnicodeAnsiAndMissing) {
    ASSERT_TRUE(PutOnClipboard(CF_UNICODETEXT, QovTextToGlobalMemory(L"Stra\u00dfe")));
    std::wstring text;
    EXPECT_TRUE(QovGetClipboardUnicodeText(text));
    EXPECT_EQ(text, L"Stra\u00dfe");
    // Emptied so that the next call has to fill in the text itself.
    text.clear();
    EXPECT_TRUE(QovGetClipboardText(text));
    EXPECT_EQ(text, L"Stra\u00dfe");

    const char ansi[] = "plain";
    ASSERT_TRUE(PutOnClipboard(CF_TEXT, BlockOf(ansi, sizeof(ansi))));
    EXPECT_TRUE(QovGetClipboardAnsiText(text));
    EXPECT_EQ(text, L"plain");
    EXPECT_TRUE(QovGetClipboardText(text));
    EXPECT_EQ(text, L"plain");

    ASSERT_TRUE(PutOnClipboard(CF_TEXT, nullptr));
    EXPECT_FALSE(QovGetClipboardText(text));
    // The clipboard was closed again after every read.
    EXPECT_TRUE(::OpenClipboard(nullptr));
    ::CloseClipboard();
}

// The file and folder dialogs are modal: the tests drive only what runs before and after them.
TEST(ShellFileDialog, FilterToSystemForm) {
    std::wstring sys = QovMakeDialogFilter(L"Text files|*.txt|All files|*.*|");
    // Each bar becomes a zero and two zeros are added at the end. The four strings with their
    // zeros take 11 + 6 + 10 + 4 = 31, which makes 33; without the last bar it is 16 + 2 = 18.
    EXPECT_EQ(sys, std::wstring(L"Text files\0*.txt\0All files\0*.*\0\0\0", 33));
    // Without the final "|" the list still ends with an empty string.
    sys = QovMakeDialogFilter(L"Text files|*.txt");
    EXPECT_EQ(sys, std::wstring(L"Text files\0*.txt\0\0", 18));
    // An overlong filter is cut to 1024 characters, and the two closing zeros still follow.
    EXPECT_EQ(QovMakeDialogFilter(std::wstring(3000, L'a')).size(), 1026u);
}

TEST(ShellFileDialog, ExtensionFromChosenFilter) {
    const std::wstring filter = L"Text files|*.txt|All files|*.*|";
    // The index counts pairs of description and pattern from 1, as the system's file dialog does.
    // A path that already has an extension is left alone, and a trailing dot is not doubled.
    struct Case {
        const wchar_t* path;
        DWORD index;
        const wchar_t* expected;
    } cases[] = {
        {L"C:\\x\\notes", 1, L"C:\\x\\notes.txt"},
        {L"C:\\x\\notes", 2, L"C:\\x\\notes.*"},  // the pattern as written
        {L"C:\\x\\notes.", 1, L"C:\\x\\notes.txt"},
        {L"C:\\x\\notes.md", 1, L"C:\\x\\notes.md"},
        {L"C:\\x\\notes", 3, L"C:\\x\\notes"},  // no such filter
    };
    for (const Case& c : cases) EXPECT_EQ(QovAddFilterExtension(c.path, filter, c.index), c.expected) << c.path;
}

TEST(ShellFileDialog, MultiSelectionResult) {
    QovStringArray paths;
    // The written zero and the one the compiler adds form the double zero that ends the list. A
    // single entry is already a full path.
    const wchar_t one[] = L"C:\\x\\a.txt\0";
    EXPECT_TRUE(QovSplitMultiSelection(one, sizeof(one) / sizeof(wchar_t), paths));
    EXPECT_EQ(paths, (QovStringArray{L"C:\\x\\a.txt"}));

    paths.clear();
    // With several files the folder comes first and the bare names follow, so each name has to be
    // joined to the folder.
    const wchar_t three[] = L"C:\\x\0a\0b\0c\0";
    EXPECT_TRUE(QovSplitMultiSelection(three, sizeof(three) / sizeof(wchar_t), paths));
    EXPECT_EQ(paths, (QovStringArray{L"C:\\x\\a", L"C:\\x\\b", L"C:\\x\\c"}));

    paths.clear();
    // A drive root already ends in a backslash, so joining must not add a second one.
    const wchar_t root[] = L"C:\\\0a\0b\0";
    EXPECT_TRUE(QovSplitMultiSelection(root, sizeof(root) / sizeof(wchar_t), paths));
    EXPECT_EQ(paths, (QovStringArray{L"C:\\a", L"C:\\b"}));

    paths.clear();
    const wchar_t none[] = L"\0";
    EXPECT_FALSE(QovSplitMultiSelection(none, 2, paths));
    EXPECT_TRUE(paths.empty());
}

TEST(ShellFileDialog, NoBufferMeansNoDialog) {
    QovStringArray paths{L"stale"};
    // Both sizes must make the call fail before a dialog opens, as a modal dialog would hold up
    // the test. The old entries must go even then, so that a caller cannot take them for a
    // selection.
    EXPECT_FALSE(QovGetOpenFileNames(paths, L"All files|*.*|", INT_MAX));
    EXPECT_TRUE(paths.empty());
    paths = {L"stale"};
    EXPECT_FALSE(QovGetOpenFileNames(paths, L"All files|*.*|", 0));
    EXPECT_TRUE(paths.empty());
}

TEST(ShellExplorer, MissingFileFails) {
    qtest::ScratchDir dir;
    EXPECT_FALSE(QovShowFileInExplorer(dir / L"no such file.txt"));
    // A bare name without a folder fails as well.
    EXPECT_FALSE(QovShowFileInExplorer(L"bare.txt"));
}

TEST(ShellIcon, ProgramFileAndSavedIcon) {
    wchar_t self[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    EXPECT_EQ(QovGetModuleFileName(), self);
    // The test program carries no icon resource.
    EXPECT_EQ(QovGetAppIcon(), nullptr);

    qtest::ScratchDir dir;
    // LoadIconW returns a shared icon that must not be destroyed, so each save is given a private
    // copy. The test does not touch a copy again after passing it on.
    HICON icon = ::CopyIcon(::LoadIconW(nullptr, IDI_APPLICATION));
    ASSERT_NE(icon, nullptr);
    ASSERT_EQ(QovSaveIconToFile(icon, dir / L"app.ico"), S_OK);
    EXPECT_TRUE(qtest::FileExists(dir / L"app.ico"));
    // Wine's picture object saves icons as no bytes at all; Windows writes an icon file.
    std::string bytes = qtest::ReadBytes(dir / L"app.ico");
    if (!bytes.empty()) {
        EXPECT_EQ(bytes.substr(0, 4), std::string("\0\0\1\0", 4));
    }
    // The file step's failure comes back as the result.
    icon = ::CopyIcon(::LoadIconW(nullptr, IDI_APPLICATION));
    EXPECT_TRUE(FAILED(QovSaveIconToFile(icon, dir / L"no such folder\\app.ico")));
}

TEST(ShellVersion, WithAndWithoutResource) {
    std::wstring self = QovGetModuleFileName();
    // The test program has no version resource, which shows as an empty text here and as FALSE
    // from the calls below.
    EXPECT_EQ(QovGetFileVersion(self), L"");
    UINT major = 99, minor = 99;
    EXPECT_FALSE(QovGetFileMajorMinorVersion(self, &major, &minor));
    QovFileVersionShort shortVersion;
    EXPECT_FALSE(QovGetFileVersionShort(self, shortVersion));

    wchar_t system[MAX_PATH] = {};
    ::GetSystemDirectoryW(system, MAX_PATH);
    std::wstring dll = std::wstring(system) + L"\\kernel32.dll";
    std::wstring full = QovGetFileVersion(dll);
    ASSERT_FALSE(full.empty());
    unsigned a = 0, b = 0, c = 0, d = 0;
    // The version of kernel32.dll differs between systems, so the expected numbers are taken from
    // the full text and the other calls are compared with them.
    ASSERT_EQ(swscanf(full.c_str(), L"%u.%u.%u.%u", &a, &b, &c, &d), 4) << full;
    // Either output pointer may be null when the caller wants only the other number.
    EXPECT_TRUE(QovGetFileMajorMinorVersion(dll, &major, nullptr));
    EXPECT_EQ(major, a);
    EXPECT_TRUE(QovGetFileMajorMinorVersion(dll, nullptr, &minor));
    EXPECT_EQ(minor, b);
    ASSERT_TRUE(QovGetFileVersionShort(dll, shortVersion));
    // There is no dot between the second and third number: 10.0.19041.5 gives the text 10.019041
    // and revision 5, which counts as low because it is below 8.
    EXPECT_EQ(shortVersion.text, std::to_wstring(a) + L"." + std::to_wstring(b) + std::to_wstring(c));
    EXPECT_EQ(shortVersion.revision, d);
    EXPECT_EQ(shortVersion.lowRevision, d < 8);
}

TEST(ShellSystem, ComputerNameIsTheOneTheEnvironmentNames) {
    // The name the system gives every program of the session, not a per-process setting.
    wchar_t env[MAX_COMPUTERNAME_LENGTH + 2] = {};
    ASSERT_GT(::GetEnvironmentVariableW(L"COMPUTERNAME", env, MAX_COMPUTERNAME_LENGTH + 2), 0u);
    const std::wstring name = QovGetComputerName();
    ASSERT_FALSE(name.empty());
    EXPECT_LE(name.size(), static_cast<size_t>(MAX_COMPUTERNAME_LENGTH));
    // The comparison ignores case, as the two sources may spell the name differently.
    EXPECT_EQ(::CompareStringOrdinal(name.c_str(), -1, env, -1, TRUE), CSTR_EQUAL) << wstr::ToUtf8(name);
}

namespace {
// Kept outside the window procedure so that the test can reset it and read the count.
int g_pumped = 0;
LRESULT CALLBACK CountingProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_APP) ++g_pumped;
    return ::DefWindowProcW(hwnd, msg, wp, lp);
}
}  // namespace

TEST(ShellPump, DispatchesAllAndDropsQuit) {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = CountingProc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = L"QovPumpTest";
    ::RegisterClassW(&wc);
    // A message-only window is never shown but still receives posted messages.
    HWND hwnd = ::CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 10, 10, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(hwnd, nullptr);
    // The quit message is posted between the two counted ones. A pump that stopped at it would
    // leave the count at 1.
    g_pumped = 0;
    ::PostMessageW(hwnd, WM_APP, 0, 0);
    ::PostThreadMessageW(::GetCurrentThreadId(), WM_QUIT, 3, 0);
    ::PostMessageW(hwnd, WM_APP, 0, 0);
    QovPumpMessages();
    EXPECT_EQ(g_pumped, 2);
    MSG msg;
    // The quit message must be gone, neither left in the queue nor posted again.
    EXPECT_FALSE(::PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE));

    ::PostQuitMessage(4);
    // PostQuitMessage sets a flag on the queue instead of posting an ordinary message, so this
    // second way of quitting is checked separately.
    QovPumpMessages();
    EXPECT_FALSE(::PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE));
    ::DestroyWindow(hwnd);
}
