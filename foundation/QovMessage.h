// Numbers as text, message templates (%1 ... %9), string resources, error texts and message boxes
// captioned with the product name.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <functional>
#include <string>
#include <string_view>

// A text argument that takes std::wstring, literals and pointers alike; a null pointer reads as empty.
class QovTextArg {
public:
    QovTextArg(const wchar_t* text) : m_text(text ? std::wstring_view(text) : std::wstring_view()) {}
    QovTextArg(const std::wstring& text) : m_text(text) {}
    QovTextArg(std::wstring_view text) : m_text(text) {}
    std::wstring_view View() const { return m_text; }
    std::wstring Str() const { return std::wstring(m_text); }

private:
    std::wstring_view m_text;
};

// Numbers to text and back.
std::wstring QovIntToStr(int value);
std::wstring QovInt64ToStr(long long value);
// Lower-case hexadecimal of the value as unsigned 32 bits, no leading zeros.
std::wstring QovIntToHexText(int value, bool with0x = false);
// Upper-case hexadecimal, zero-filled to width.
std::wstring QovIntToHexTextWidth(int value, int width, bool with0x = false);
// An optional 0x, then hexadecimal digits up to the first other character; 0 when there are none.
UINT32 QovHexTextToInt(const std::wstring& text);
std::wstring QovFormatByteSize(int bytes);
// The number text in the user's locale; digits -1 keeps as many decimals as the text has.
std::wstring QovFormatNumber(const std::wstring& number, int digits);
std::wstring QovFormatNumber(int value);

// Templates: every %1 is replaced, then every %2, and so on; "%%" is no escape and placeholders
// above the argument count stay in the text.
std::wstring QovFormatMessage1(QovTextArg tmpl, QovTextArg a1);
std::wstring QovFormatMessage2(QovTextArg tmpl, QovTextArg a1, QovTextArg a2);
std::wstring QovFormatMessage3(QovTextArg tmpl, QovTextArg a1, QovTextArg a2, QovTextArg a3);
std::wstring QovFormatMessage4(QovTextArg tmpl, QovTextArg a1, QovTextArg a2, QovTextArg a3, QovTextArg a4);
std::wstring QovFormatMessage5(QovTextArg tmpl, QovTextArg a1, QovTextArg a2, QovTextArg a3, QovTextArg a4,
                               QovTextArg a5);
std::wstring QovFormatMessage6(QovTextArg tmpl, QovTextArg a1, QovTextArg a2, QovTextArg a3, QovTextArg a4,
                               QovTextArg a5, QovTextArg a6);
std::wstring QovFormatMessage7(QovTextArg tmpl, QovTextArg a1, QovTextArg a2, QovTextArg a3, QovTextArg a4,
                               QovTextArg a5, QovTextArg a6, QovTextArg a7);
std::wstring QovFormatMessage8(QovTextArg tmpl, QovTextArg a1, QovTextArg a2, QovTextArg a3, QovTextArg a4,
                               QovTextArg a5, QovTextArg a6, QovTextArg a7, QovTextArg a8);
std::wstring QovFormatMessage9(QovTextArg tmpl, QovTextArg a1, QovTextArg a2, QovTextArg a3, QovTextArg a4,
                               QovTextArg a5, QovTextArg a6, QovTextArg a7, QovTextArg a8, QovTextArg a9);

// The same on the translated text of a string resource.
std::wstring QovFormatMessageId1(UINT id, QovTextArg a1);
std::wstring QovFormatMessageId2(UINT id, QovTextArg a1, QovTextArg a2);
std::wstring QovFormatMessageId3(UINT id, QovTextArg a1, QovTextArg a2, QovTextArg a3);
std::wstring QovFormatMessageId4(UINT id, QovTextArg a1, QovTextArg a2, QovTextArg a3, QovTextArg a4);
std::wstring QovFormatMessageId5(UINT id, QovTextArg a1, QovTextArg a2, QovTextArg a3, QovTextArg a4,
                                 QovTextArg a5);
std::wstring QovFormatMessageId6(UINT id, QovTextArg a1, QovTextArg a2, QovTextArg a3, QovTextArg a4,
                                 QovTextArg a5, QovTextArg a6);
std::wstring QovFormatMessageId7(UINT id, QovTextArg a1, QovTextArg a2, QovTextArg a3, QovTextArg a4,
                                 QovTextArg a5, QovTextArg a6, QovTextArg a7);
std::wstring QovFormatMessageId8(UINT id, QovTextArg a1, QovTextArg a2, QovTextArg a3, QovTextArg a4,
                                 QovTextArg a5, QovTextArg a6, QovTextArg a7, QovTextArg a8);

// String resources in the user-interface language; empty when the resource does not exist.
std::wstring QovLoadString(UINT id);
// The text after the first "\n" of the resource, or all of it.
std::wstring QovLoadStringTail(UINT id);

// Error texts.
std::wstring QovGetSystemErrorText(DWORD code);  // never empty
std::wstring QovGetLastErrorText();              // empty when GetLastError() is 0
std::wstring QovGetComErrorText();               // the thread's COM error description, or empty
HRESULT QovFormatComError(HRESULT hr, IErrorInfo* info, std::wstring& out);
// Appends the translated "\n\nError Code: %1" with the code as 0x... unless the code is 0.
void QovAppendErrorCode(std::wstring& text, int code);

// Message boxes: caption is the product name, a null owner means the foreground window when it is one
// of this process's. A box never takes another process's window as its owner (it would disable that
// window, and vanish with it): without an owner of its own it stands on top and in front. An empty
// text shows nothing and answers IDYES when flags has bit 0x4 (MB_YESNO), else IDCANCEL.
int QovMessageBox(QovTextArg text, UINT flags = MB_OK, HWND owner = nullptr);
int QovMessageBoxId(UINT id, UINT flags = MB_OK, HWND owner = nullptr);
int QovMessageBox1(QovTextArg tmpl, QovTextArg a1, UINT flags = MB_OK);
int QovMessageBoxId1(UINT id, QovTextArg a1, UINT flags = MB_OK, HWND owner = nullptr);
int QovMessageBoxId2(UINT id, QovTextArg a1, QovTextArg a2, UINT flags = MB_OK, HWND owner = nullptr);
int QovMessageBoxId3(UINT id, QovTextArg a1, QovTextArg a2, QovTextArg a3, UINT flags = MB_OK,
                     HWND owner = nullptr);
// An OK box with the error icon; a non-zero code is appended to the text.
int QovErrorBox(QovTextArg text, int code, HWND owner = nullptr);
int QovErrorBoxId(UINT id, int code, HWND owner = nullptr);
int QovErrorBox1(QovTextArg tmpl, QovTextArg a1, int code, HWND owner = nullptr);
int QovErrorBoxId1(UINT id, QovTextArg a1, int code, HWND owner = nullptr);
int QovErrorBoxId2(UINT id, QovTextArg a1, QovTextArg a2, int code, HWND owner = nullptr);
int QovErrorBoxId3(UINT id, QovTextArg a1, QovTextArg a2, QovTextArg a3, int code, HWND owner = nullptr);

// When set, every box that would be shown goes to the hook instead, which gives the answer. Tests and
// unattended runs set it so that nothing modal appears. Returns the previous hook.
using QovMessageBoxHook =
    std::function<int(const std::wstring& caption, const std::wstring& text, UINT flags, HWND owner)>;
QovMessageBoxHook QovSetMessageBoxHook(QovMessageBoxHook hook);

// Classes of the running Windows, as QovGetWindowsVersion gives them.
enum QovWindowsVersion {
    QOV_WINVER_UNKNOWN = 0,
    QOV_WINVER_WIN32S = 1,
    QOV_WINVER_95 = 2,
    QOV_WINVER_98 = 3,
    QOV_WINVER_ME = 4,
    QOV_WINVER_NT4 = 5,
    QOV_WINVER_2000 = 6,
    QOV_WINVER_XP = 7,
    QOV_WINVER_2003 = 8,
    QOV_WINVER_VISTA = 9,
    QOV_WINVER_7 = 10,
};
int QovGetWindowsVersion();
bool QovIsVistaOrLater();

// True for a single-line text starting with http://, https:// or file:// (after trimming).
bool QovIsUrlText(const std::wstring& text);
// The shell's "Open with" dialog for a file.
void QovShowOpenWithDialog(const std::wstring& path);
