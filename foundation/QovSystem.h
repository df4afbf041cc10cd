// Autostart (the Run key), user and rights tests, starting programs, GDI character sets, a once-a-day
// test, simple text patterns and two zero-filled growable buffers. Failures show only in results.
#pragma once

#include "foundation/QovDateTime.h"
#include "foundation/QovTypes.h"

#include <windows.h>

#include <map>
#include <string>

// Autostart under Software\Microsoft\Windows\CurrentVersion\Run.
BOOL QovIsAutoRun(const std::wstring& valueName);  // HKCU, then HKLM
BOOL QovSetAutoRun(HKEY root, const std::wstring& valueName, const std::wstring& commandLine);
BOOL QovSetAutoRunProgram(HKEY root, const std::wstring& valueName, const std::wstring& programPath,
                          const std::wstring& parameters);
BOOL QovRemoveAutoRun(const std::wstring& valueName);  // both roots; TRUE

// User and rights.
std::wstring QovGetUserName();
BOOL QovIsSystemUser();  // the process token's user is LocalSystem
BOOL QovIsAdmin();

// Starting programs. The command line is "\"path\" parameters".
HANDLE QovCreateProcess(const std::wstring& programPath, const std::wstring& parameters, BOOL show);
// What QovRunProcessAndWait returns when the program did not start or its exit code could not be
// read, so that a failed start never reads as a clean exit 0. A program may exit with this value too:
// the overload with `started` tells the two apart.
constexpr DWORD QOV_PROCESS_NOT_RUN = static_cast<DWORD>(-1);
DWORD QovRunProcessAndWait(const std::wstring& programPath, const std::wstring& parameters, BOOL show);
DWORD QovRunProcessAndWait(const std::wstring& programPath, const std::wstring& parameters, BOOL show,
                           bool& started);
HANDLE QovShellExecuteEx(HWND window, const std::wstring& verb, const std::wstring& file,
                         const std::wstring& parameters, const std::wstring& folder, int showCommand);
DWORD QovShellExecuteAndWait(HWND window, const std::wstring& verb, const std::wstring& file,
                             const std::wstring& parameters, const std::wstring& folder, int showCommand);

// Code pages of GDI character sets (MLang's browser code pages; the first one enumerated wins).
UINT QovGdiCharsetToCodePage(BYTE charset);
BOOL QovLoadCharsetCodePages(std::map<BYTE, UINT>& table);

// TRUE on the first call of a local day; stores the current time under HKCU\keyPath.
BOOL QovIsFirstTimeToday(const std::wstring& keyPath, const std::wstring& valueName);

// Text helpers.
BOOL QovSplitAtChar(const std::wstring& text, wchar_t ch, std::wstring& left, std::wstring& right);
std::wstring QovGetFirstLine(const std::wstring& text);
void QovDeleteFiles(const QovStringArray& files);
// The date of the first value with the time of day of the second.
CQovDateTime QovMakeDateTime(const CQovDateTime& date, const CQovDateTime& time);
// "%" at either end of the pattern leaves that end open; without case.
BOOL QovMatchPercentPattern(const std::wstring& pattern, const std::wstring& text);
// The pieces between "*" must occur in the text in order; without case.
BOOL QovMatchStarPattern(const std::wstring& pattern, const std::wstring& text);

// Zero-filled byte array and size.
class CQovByteBuffer {
public:
    explicit CQovByteBuffer(size_t size = 0);
    ~CQovByteBuffer();
    CQovByteBuffer(const CQovByteBuffer&) = delete;
    CQovByteBuffer& operator=(const CQovByteBuffer&) = delete;

    BYTE* Data() const { return m_data; }
    size_t Size() const { return m_size; }
    // Keeps the array when it is large enough, else a new zero-filled one (old bytes not kept).
    // TRUE when the buffer holds at least size bytes afterwards.
    BOOL Resize(size_t size);

private:
    BYTE* m_data = nullptr;
    size_t m_size = 0;
};

// Zero-filled, zero-terminated wide string with a capacity in characters (terminator included).
class CQovWideBuffer {
public:
    explicit CQovWideBuffer(size_t count = 0);
    ~CQovWideBuffer();
    CQovWideBuffer(const CQovWideBuffer&) = delete;
    CQovWideBuffer& operator=(const CQovWideBuffer&) = delete;

    wchar_t* Data() const { return m_data; }
    size_t Capacity() const { return m_capacity; }
    size_t Length() const;
    // Enlarges to count characters keeping the string; TRUE when it holds an array afterwards.
    BOOL Grow(size_t count);
    // TRUE when the text was appended.
    BOOL Append(const wchar_t* text);
    void Clear();
    BOOL IsEmpty() const;

private:
    wchar_t* m_data = nullptr;
    size_t m_capacity = 0;
};
