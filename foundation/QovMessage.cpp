/*
 * Formats numbers, fills text templates, fetches system and COM error texts and shows message
 * boxes, with a few shell and version helpers at the end. The box functions all narrow down to
 * QovMessageBox: the id variants load their text through QovLoadString, the numbered ones fill
 * markers through Substitute, and the error ones add a code and MB_ICONERROR. QovMessageBox then
 * calls the installed hook or, without one, the system. The hook is the only state kept here
 * between calls.
 */
#include "foundation/QovMessage.h"

#include <shellapi.h>
#include <shlwapi.h>

#include <initializer_list>

#include "foundation/QovGlobal.h"
#include "foundation/QovTranslate.h"
#include "winlayer/com.h"
#include "winlayer/strings.h"

// ---- Numbers ----

std::wstring QovIntToStr(int value) { return std::to_wstring(value); }

std::wstring QovInt64ToStr(long long value) { return std::to_wstring(value); }

// The cast prints negative values as their 32-bit pattern: -1 gives "ffffffff". Digits are lower
// case here, upper case in QovIntToHexTextWidth.
std::wstring QovIntToHexText(int value, bool with0x) {
    std::wstring text = wstr::Format(L"%x", static_cast<unsigned>(value));
    return with0x ? L"0x" + text : text;
}

// width is a minimum for the digits alone: 255 with width 4 and with0x gives "0x00FF", and a
// longer number is not cut.
std::wstring QovIntToHexTextWidth(int value, int width, bool with0x) {
    std::wstring fmt = L"%0" + std::to_wstring(width) + L"X";
    std::wstring text = wstr::Format(fmt.c_str(), static_cast<unsigned>(value));
    return with0x ? L"0x" + text : text;
}

// Reads up to the first character that is no hex digit, so "12zz" gives 18 and a text without
// leading digits gives 0. Beyond eight significant digits the high ones drop out: "123456789"
// gives 0x23456789.
UINT32 QovHexTextToInt(const std::wstring& text) {
    // The prefix test comes before trimming: " 0x1F" reads as 0.
    std::wstring s = text;
    if (s.size() >= 2 && s[0] == L'0' && (s[1] == L'x' || s[1] == L'X')) s.erase(0, 2);
    // Lower-casing here is why the loop tests only a to f.
    s = wstr::Lower(wstr::Trim(s));
    UINT32 value = 0;
    for (wchar_t c : s) {
        UINT32 digit;
        if (c >= L'0' && c <= L'9')
            digit = c - L'0';
        else if (c >= L'a' && c <= L'f')
            digit = c - L'a' + 10;
        else
            break;
        value = value * 16u + digit;
    }
    return value;
}

std::wstring QovFormatByteSize(int bytes) {
    wchar_t buf[100] = {};
    if (!::StrFormatByteSizeW(static_cast<LONGLONG>(bytes), buf, static_cast<UINT>(std::size(buf))))
        return std::wstring();
    return buf;
}

namespace {
// Gives an empty text when the system has no answer; LocaleInt then reads it as 0.
std::wstring LocaleText(LCTYPE type) {
    wchar_t buf[200] = {};
    int n = ::GetLocaleInfoW(LOCALE_USER_DEFAULT, type, buf, static_cast<int>(std::size(buf)));
    return n > 0 ? std::wstring(buf) : std::wstring();
}

// The leading integer of a locale value ("3;0" reads as 3).
UINT LocaleInt(LCTYPE type) { return static_cast<UINT>(_wtoi(LocaleText(type).c_str())); }
}  // namespace

// Formats by the user's locale but with a chosen number of decimals; -1 keeps as many as the text
// has. If the system rejects the input, the text comes back unchanged.
std::wstring QovFormatNumber(const std::wstring& number, int digits) {
    std::wstring decimal = LocaleText(LOCALE_SDECIMAL);
    std::wstring thousand = LocaleText(LOCALE_STHOUSAND);
    NUMBERFMTW fmt{};
    fmt.LeadingZero = LocaleInt(LOCALE_ILZERO);
    fmt.Grouping = LocaleInt(LOCALE_SGROUPING);
    fmt.NegativeOrder = LocaleInt(LOCALE_INEGNUMBER);
    // The format holds bare pointers into these two strings, so both must live until
    // GetNumberFormatW returns.
    fmt.lpDecimalSep = decimal.data();
    fmt.lpThousandSep = thousand.data();
    if (digits == -1) {
        size_t pos = decimal.empty() ? std::wstring::npos : number.find(decimal);
        // Where the separator is ".", "12.345" has size 6 and the separator at 2, so 6 - 2 - 1
        // gives 3 decimals.
        fmt.NumDigits = pos == std::wstring::npos ? 0 : static_cast<UINT>(number.size() - pos - decimal.size());
    } else {
        fmt.NumDigits = static_cast<UINT>(digits);
    }
    wchar_t buf[260] = {};
    // The flags must be 0 because a format structure is passed.
    if (::GetNumberFormatW(LOCALE_USER_DEFAULT, 0, number.c_str(), &fmt, buf, static_cast<int>(std::size(buf))) <= 0)
        return number;
    return buf;
}

std::wstring QovFormatNumber(int value) { return QovFormatNumber(QovIntToStr(value), 0); }

// ---- Templates ----

namespace {
// Replaces %1 with the first argument, then %2 with the second and so on, each pass working on the
// result of the one before. The marker has a single digit, so nine arguments are the limit. An
// argument whose marker is not in the template is left out.
std::wstring Substitute(QovTextArg tmpl, std::initializer_list<QovTextArg> args) {
    std::wstring text = tmpl.Str();
    int k = 1;
    for (const QovTextArg& arg : args) {
        const wchar_t marker[3] = {L'%', static_cast<wchar_t>(L'0' + k), 0};
        wstr::ReplaceAll(text, marker, arg.View());
        ++k;
    }
    return text;
}
}  // namespace

// The number in each name is the count of arguments, which fill %1 upwards in the order given.
std::wstring QovFormatMessage1(QovTextArg t, QovTextArg a1) { return Substitute(t, {a1}); }
std::wstring QovFormatMessage2(QovTextArg t, QovTextArg a1, QovTextArg a2) { return Substitute(t, {a1, a2}); }
std::wstring QovFormatMessage3(QovTextArg t, QovTextArg a1, QovTextArg a2, QovTextArg a3) {
    return Substitute(t, {a1, a2, a3});
}
std::wstring QovFormatMessage4(QovTextArg t, QovTextArg a1, QovTextArg a2, QovTextArg a3, QovTextArg a4) {
    return Substitute(t, {a1, a2, a3, a4});
}
std::wstring QovFormatMessage5(QovTextArg t, QovTextArg a1, QovTextArg a2, QovTextArg a3, QovTextArg a4,
                               QovTextArg a5) {
    return Substitute(t, {a1, a2, a3, a4, a5});
}
std::wstring QovFormatMessage6(QovTextArg t, QovTextArg a1, QovTextArg a2, QovTextArg a3, QovTextArg a4,
                               QovTextArg a5, QovTextArg a6) {
    return Substitute(t, {a1, a2, a3, a4, a5, a6});
}
std::wstring QovFormatMessage7(QovTextArg t, QovTextArg a1, QovTextArg a2, QovTextArg a3, QovTextArg a4,
                               QovTextArg a5, QovTextArg a6, QovTextArg a7) {
    return Substitute(t, {a1, a2, a3, a4, a5, a6, a7});
}
std::wstring QovFormatMessage8(QovTextArg t, QovTextArg a1, QovTextArg a2, QovTextArg a3, QovTextArg a4,
                               QovTextArg a5, QovTextArg a6, QovTextArg a7, QovTextArg a8) {
    return Substitute(t, {a1, a2, a3, a4, a5, a6, a7, a8});
}
std::wstring QovFormatMessage9(QovTextArg t, QovTextArg a1, QovTextArg a2, QovTextArg a3, QovTextArg a4,
                               QovTextArg a5, QovTextArg a6, QovTextArg a7, QovTextArg a8, QovTextArg a9) {
    return Substitute(t, {a1, a2, a3, a4, a5, a6, a7, a8, a9});
}

// The id forms take the template from the translated strings, so a translation can place the
// markers in another order. The loaded string is a temporary that lives until the whole expression
// ends, which covers the call to Substitute.
std::wstring QovFormatMessageId1(UINT id, QovTextArg a1) { return Substitute(QovLoadString(id), {a1}); }
std::wstring QovFormatMessageId2(UINT id, QovTextArg a1, QovTextArg a2) {
    return Substitute(QovLoadString(id), {a1, a2});
}
std::wstring QovFormatMessageId3(UINT id, QovTextArg a1, QovTextArg a2, QovTextArg a3) {
    return Substitute(QovLoadString(id), {a1, a2, a3});
}
std::wstring QovFormatMessageId4(UINT id, QovTextArg a1, QovTextArg a2, QovTextArg a3, QovTextArg a4) {
    return Substitute(QovLoadString(id), {a1, a2, a3, a4});
}
std::wstring QovFormatMessageId5(UINT id, QovTextArg a1, QovTextArg a2, QovTextArg a3, QovTextArg a4,
                                 QovTextArg a5) {
    return Substitute(QovLoadString(id), {a1, a2, a3, a4, a5});
}
std::wstring QovFormatMessageId6(UINT id, QovTextArg a1, QovTextArg a2, QovTextArg a3, QovTextArg a4,
                                 QovTextArg a5, QovTextArg a6) {
    return Substitute(QovLoadString(id), {a1, a2, a3, a4, a5, a6});
}
std::wstring QovFormatMessageId7(UINT id, QovTextArg a1, QovTextArg a2, QovTextArg a3, QovTextArg a4,
                                 QovTextArg a5, QovTextArg a6, QovTextArg a7) {
    return Substitute(QovLoadString(id), {a1, a2, a3, a4, a5, a6, a7});
}
std::wstring QovFormatMessageId8(UINT id, QovTextArg a1, QovTextArg a2, QovTextArg a3, QovTextArg a4,
                                 QovTextArg a5, QovTextArg a6, QovTextArg a7, QovTextArg a8) {
    return Substitute(QovLoadString(id), {a1, a2, a3, a4, a5, a6, a7, a8});
}

// ---- String resources ----

std::wstring QovLoadString(UINT id) { return QovGetTranslatedString(id); }

// Returns what follows the first line feed: "Title\nText" gives "Text". A text without a line feed
// comes back whole, and one that ends at its first line feed gives an empty text.
std::wstring QovLoadStringTail(UINT id) {
    std::wstring text = QovLoadString(id);
    size_t lf = text.find(L'\n');
    return lf == std::wstring::npos ? text : text.substr(lf + 1);
}

// ---- Error texts ----

std::wstring QovGetSystemErrorText(DWORD code) {
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and stores its address in
    // buf, hence the cast of &buf. The flag to ignore inserts is needed because system messages
    // may hold markers such as %1 and no arguments are passed.
    wchar_t* buf = nullptr;
    DWORD n = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                   FORMAT_MESSAGE_IGNORE_INSERTS,
                               nullptr, code, 0, reinterpret_cast<wchar_t*>(&buf), 0, nullptr);
    std::wstring text = (n > 0 && buf) ? std::wstring(buf, n) : std::wstring();
    // The buffer is freed with LocalFree, and only after its text has been copied.
    if (buf) ::LocalFree(buf);
    // A code the system has no message for still gives a readable text: 12345 becomes
    // "GetLastError()=12345".
    if (text.empty()) text = QovFormatMessage1(L"GetLastError()=%1", QovIntToStr(static_cast<int>(code)));
    return text;
}

std::wstring QovGetLastErrorText() {
    // Call this directly after the failing function, since other system calls in between may
    // overwrite the thread's error code. Code 0 gives an empty text, not the system's success
    // message.
    DWORD code = ::GetLastError();
    return code == 0 ? std::wstring() : QovGetSystemErrorText(code);
}

std::wstring QovGetComErrorText() {
    ComPtr<IErrorInfo> info;
    // GetErrorInfo hands over the thread's error object and clears it, so a second call finds
    // nothing. It reports "no object" as S_FALSE, which is a success code, hence the comparison
    // with S_OK.
    if (::GetErrorInfo(0, info.GetAddressOf()) != S_OK || !info) return std::wstring();
    CQovBstr description;
    info->GetDescription(description.Address());
    return description.Text();
}

// out is written in every case; without info, its description and source stay empty. The return
// value tells about reading the source, not about hr: it is the result of GetSource, or E_POINTER
// when info is null.
HRESULT QovFormatComError(HRESULT hr, IErrorInfo* info, std::wstring& out) {
    CQovBstr description, source;
    HRESULT result = E_POINTER;
    if (info) {
        info->GetDescription(description.Address());
        result = info->GetSource(source.Address());
    }
    out = wstr::Format(L"ErrorInfo:  HResult: 0x%08x,\nDescription: %ls\nSource:%ls\n", static_cast<unsigned>(hr),
                       description.Text().c_str(), source.Text().c_str());
    return result;
}

// Code 0 means there is no code to show and leaves the text as it is. The number goes in after
// translation, so the translated line must keep its %1.
void QovAppendErrorCode(std::wstring& text, int code) {
    if (code == 0) return;
    text += QovFormatMessage1(QovTranslate(L"\n\nError Code: %1"), QovIntToHexText(code, true));
}

// ---- Message boxes ----

namespace {
// A static inside the function is built on first use, so a hook can be set even while other
// globals are being initialized.
QovMessageBoxHook& BoxHook() {
    static QovMessageBoxHook hook;
    return hook;
}
}  // namespace

// Hands back the earlier hook so that the caller can put it back later; an empty hook returns to
// the system box.
QovMessageBoxHook QovSetMessageBoxHook(QovMessageBoxHook hook) {
    QovMessageBoxHook previous = std::move(BoxHook());
    BoxHook() = std::move(hook);
    return previous;
}

namespace {
// Keeps a window only if it exists and belongs to this process. Owning a box by another program's
// window would disable that window and tie its input to ours.
HWND OwnWindowOrNone(HWND window) {
    DWORD process = 0;
    if (!window || !::GetWindowThreadProcessId(window, &process) || process != ::GetCurrentProcessId()) return nullptr;
    return window;
}
}  // namespace

int QovMessageBox(QovTextArg text, UINT flags, HWND owner) {
    // An empty text shows no box and answers at once: IDYES for MB_YESNO, whose value is the
    // tested bit, and IDCANCEL for MB_OK or MB_YESNOCANCEL.
    if (text.View().empty()) return (flags & 0x4) ? IDYES : IDCANCEL;
    // The foreground window stands in for a missing owner, but it may belong to another program,
    // so it goes through the same check.
    owner = OwnWindowOrNone(owner ? owner : ::GetForegroundWindow());
    // Without an owner the box could open behind other windows, so it is brought to the front and
    // kept on top.
    if (!owner) flags |= MB_SETFOREGROUND | MB_TOPMOST;
    std::wstring caption = MorvekGetGlobal()->GetProductName();
    std::wstring body = text.Str();
    // The hook gets the flags and owner as settled above, and its result is returned as the user's
    // answer.
    if (BoxHook()) return BoxHook()(caption, body, flags, owner);
    return ::MessageBoxW(owner, body.c_str(), caption.c_str(), flags);
}

int QovMessageBoxId(UINT id, UINT flags, HWND owner) { return QovMessageBox(QovLoadString(id), flags, owner); }

int QovMessageBox1(QovTextArg tmpl, QovTextArg a1, UINT flags) {
    return QovMessageBox(QovFormatMessage1(tmpl, a1), flags, nullptr);
}

int QovMessageBoxId1(UINT id, QovTextArg a1, UINT flags, HWND owner) {
    return QovMessageBox(QovFormatMessageId1(id, a1), flags, owner);
}

int QovMessageBoxId2(UINT id, QovTextArg a1, QovTextArg a2, UINT flags, HWND owner) {
    return QovMessageBox(QovFormatMessageId2(id, a1, a2), flags, owner);
}

int QovMessageBoxId3(UINT id, QovTextArg a1, QovTextArg a2, QovTextArg a3, UINT flags, HWND owner) {
    return QovMessageBox(QovFormatMessageId3(id, a1, a2, a3), flags, owner);
}

// The code is added before the empty-text test in QovMessageBox, so an empty text with a nonzero
// code still shows a box, while one with code 0 shows none.
int QovErrorBox(QovTextArg text, int code, HWND owner) {
    std::wstring body = text.Str();
    QovAppendErrorCode(body, code);
    return QovMessageBox(body, MB_ICONERROR, owner);
}

int QovErrorBoxId(UINT id, int code, HWND owner) { return QovErrorBox(QovLoadString(id), code, owner); }

int QovErrorBox1(QovTextArg tmpl, QovTextArg a1, int code, HWND owner) {
    return QovErrorBox(QovFormatMessage1(tmpl, a1), code, owner);
}

int QovErrorBoxId1(UINT id, QovTextArg a1, int code, HWND owner) {
    return QovErrorBox(QovFormatMessageId1(id, a1), code, owner);
}

int QovErrorBoxId2(UINT id, QovTextArg a1, QovTextArg a2, int code, HWND owner) {
    return QovErrorBox(QovFormatMessageId2(id, a1, a2), code, owner);
}

int QovErrorBoxId3(UINT id, QovTextArg a1, QovTextArg a2, QovTextArg a3, int code, HWND owner) {
    return QovErrorBox(QovFormatMessageId3(id, a1, a2, a3), code, owner);
}

// ---- Other helpers ----

int QovGetWindowsVersion() {
    // The extended structure begins with the same fields as the plain one, so info can view it.
    // The size field tells the system which of the two it is given; if the larger is refused, the
    // structure is cleared and the call repeated with the smaller size.
    OSVERSIONINFOEXW ex{};
    ex.dwOSVersionInfoSize = sizeof(ex);
    OSVERSIONINFOW& info = reinterpret_cast<OSVERSIONINFOW&>(ex);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    if (!::GetVersionExW(&info)) {
        ex = OSVERSIONINFOEXW{};
        info.dwOSVersionInfoSize = sizeof(OSVERSIONINFOW);
        if (!::GetVersionExW(&info)) return QOV_WINVER_UNKNOWN;
    }
#pragma GCC diagnostic pop
    const DWORD major = info.dwMajorVersion, minor = info.dwMinorVersion;
    switch (info.dwPlatformId) {
    case VER_PLATFORM_WIN32s:
        return QOV_WINVER_WIN32S;
    case VER_PLATFORM_WIN32_WINDOWS:
        if (major == 4 && minor == 0) return QOV_WINVER_95;
        if (major == 4 && minor == 10) return QOV_WINVER_98;
        if (major == 4 && minor == 90) return QOV_WINVER_ME;
        return QOV_WINVER_UNKNOWN;
    case VER_PLATFORM_WIN32_NT:
        // Only the minor number is compared from major 6 on: 6.1 gives QOV_WINVER_7, while 6.0,
        // 6.2 and 10.0 all give QOV_WINVER_VISTA.
        if (major > 5) return minor == 1 ? QOV_WINVER_7 : QOV_WINVER_VISTA;
        if (major == 5 && minor == 2) return QOV_WINVER_2003;
        if (major == 5 && minor == 1) return QOV_WINVER_XP;
        if (major == 5 && minor == 0) return QOV_WINVER_2000;
        if (major <= 4) return QOV_WINVER_NT4;
        return QOV_WINVER_UNKNOWN;
    default:
        return QOV_WINVER_UNKNOWN;
    }
}

// Relies on the order of the QOV_WINVER_ values: those for Vista and 7 must be above
// QOV_WINVER_2003 and all others must not.
bool QovIsVistaOrLater() { return QovGetWindowsVersion() > QOV_WINVER_2003; }

bool QovIsUrlText(const std::wstring& text) {
    std::wstring s = wstr::Lower(wstr::Trim(text));
    if (s.empty() || s.find_first_of(L"\r\n") != std::wstring::npos) return false;
    return wstr::StartsWith(s, L"http://") || wstr::StartsWith(s, L"https://") || wstr::StartsWith(s, L"file://");
}

void QovShowOpenWithDialog(const std::wstring& path) {
    // OpenAs_RunDLL takes the rest of its command line as the file name, so the path goes in unquoted.
    std::wstring params = wstr::Format(L"shell32.dll OpenAs_RunDLL %ls", path.c_str());
    ::ShellExecuteW(nullptr, L"open", L"rundll32.exe", params.c_str(), nullptr, SW_SHOWNORMAL);
}
