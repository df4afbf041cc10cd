// The translation table and the translation of texts, windows, property sheets and menus.
#include "foundation/QovTranslate.h"

#include <commctrl.h>
#include <prsht.h>

#include "foundation/QovPath.h"
#include "foundation/QovStringList.h"
#include "foundation/QovTextFile.h"
#include "winlayer/strings.h"

namespace {

// Text buffers of tab and menu items hold 259 characters; longer translations are cut there.
constexpr int kItemTextChars = 260;
// The terminator is included, so at most 1023 characters of a window text are read and looked up.
constexpr int kWindowTextChars = 1024;

std::wstring ReplaceProductName(std::wstring text) {
    // The search comes first so that the product name is fetched only for texts that hold the
    // placeholder. Only the lower-case form is replaced here.
    if (text.find(L"{p}") != std::wstring::npos) wstr::ReplaceAll(text, L"{p}", QovGetTranslationProductName());
    return text;
}

// The whole class name must match, in any case. A control registered under another name, such as
// RichEdit20W, is translated like a label.
bool IsUntranslatableClass(HWND hwnd) {
    wchar_t cls[64] = {};
    ::GetClassNameW(hwnd, cls, 64);
    // An edit's or combo box's text is the user's, not ours.
    return wstr::EqualNoCase(cls, L"Edit") || wstr::EqualNoCase(cls, L"ComboBox");
}

void TranslateOneWindow(const CQovTranslationsStringTable& table, HWND hwnd) {
    if (IsUntranslatableClass(hwnd)) return;
    wchar_t buffer[kWindowTextChars] = {};
    int len = ::GetWindowTextW(hwnd, buffer, kWindowTextChars);
    if (len <= 0) return;
    std::wstring text(buffer, len);
    std::wstring translated = table.Translate(text);
    // Only a changed text is set, which spares the other windows a needless WM_SETTEXT and
    // repaint.
    if (translated != text) ::SetWindowTextW(hwnd, translated.c_str());
}

// Carries the table through the LPARAM of the enumeration. It lives on the stack of
// TranslateWindow, which is enough because EnumChildWindows returns only after the last callback.
struct EnumContext {
    const CQovTranslationsStringTable* table;
};

BOOL CALLBACK TranslateChildProc(HWND hwnd, LPARAM param) {
    // EnumChildWindows already walks every descendant, so no recursion here: a text is
    // translated once even when its translation is itself a key.
    TranslateOneWindow(*reinterpret_cast<EnumContext*>(param)->table, hwnd);
    // FALSE would end the enumeration and leave the remaining children untranslated.
    return TRUE;
}

std::wstring CutItemText(std::wstring text) {
    if (text.size() > kItemTextChars - 1) text.resize(kItemTextChars - 1);
    return text;
}

}  // namespace

// Brings a text from the running program into the form the table's keys have, since LoadLines
// stores keys as written. A text of "One", LF, "Two" is looked up as One\nTwo with a backslash and
// an n.
std::wstring QovEscapeTranslationKey(const std::wstring& text) {
    std::wstring out;
    out.reserve(text.size());
    for (wchar_t c : text) {
        switch (c) {
        case L'\t': out += L"\\t"; break;
        case L'\n': out += L"\\n"; break;
        case L'\r': out += L"\\r"; break;
        case L'\\': out += L"\\\\"; break;
        case L'"': out += L"\"\""; break;
        default: out += c; break;
        }
    }
    return out;
}

std::wstring QovUnescapeTranslationValue(const std::wstring& text) {
    std::wstring out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        wchar_t c = text[i];
        // After the last character next is 0, which matches no escape, so a backslash or quote at
        // the end is copied as it is.
        wchar_t next = i + 1 < text.size() ? text[i + 1] : 0;
        if (c == L'\\') {
            wchar_t mapped = 0;
            switch (next) {
            case L'\\': mapped = L'\\'; break;
            case L'r': mapped = L'\r'; break;
            case L'n': mapped = L'\n'; break;
            case L't': mapped = L'\t'; break;
            }
            // An unknown escape leaves mapped at 0: the backslash is copied below and the
            // character after it gets its own turn. A known pair is consumed whole, so two
            // backslashes followed by n give one backslash and an n, not a line feed.
            if (mapped) {
                out += mapped;
                ++i;
                continue;
            }
        } else if (c == L'"' && next == L'"') {
            out += L'"';
            ++i;
            continue;
        }
        out += c;
    }
    return out;
}

CQovTranslationsStringTable::CQovTranslationsStringTable(const std::wstring& file) { LoadFromFile(file); }

void CQovTranslationsStringTable::Clear() { m_table.clear(); }

BOOL CQovTranslationsStringTable::LoadFromFile(const std::wstring& file) {
    QovStringArray lines;
    if (!QovLoadTextFileLines(file, lines)) return FALSE;
    LoadLines(lines);
    return TRUE;
}

void CQovTranslationsStringTable::LoadFromText(const std::wstring& text) {
    QovStringArray lines;
    QovSplitText(text, L'\n', lines);
    LoadLines(lines);
}

// Adds to what is already in the table, and a key met again replaces its earlier translation. The
// order in which sources are loaded therefore decides which one wins.
void CQovTranslationsStringTable::LoadLines(const QovStringArray& lines) {
    for (const std::wstring& raw : lines) {
        std::wstring line = wstr::Trim(raw);
        if (line.empty() || line[0] == L';') continue;
        // The first "=" ends the key, so a value may contain more of them: a=b=c gives key a and
        // value b=c. Lines without one are skipped.
        size_t eq = line.find(L'=');
        if (eq == std::wstring::npos) continue;
        // Blanks next to "=" belong to key and value: they are not trimmed.
        m_table[line.substr(0, eq)] = line.substr(eq + 1);
    }
}

// The match is exact, including case. On a miss value keeps what it held.
BOOL CQovTranslationsStringTable::Lookup(const std::wstring& escapedKey, std::wstring& value) const {
    auto it = m_table.find(escapedKey);
    if (it == m_table.end()) return FALSE;
    value = it->second;
    return TRUE;
}

// FALSE comes back only for an empty text. A text without a translation still gives TRUE, with the
// source text and its product name filled in, so the result does not tell whether an entry was
// found.
BOOL CQovTranslationsStringTable::TryTranslate(const std::wstring& text, std::wstring& out) const {
    out = text;
    // The placeholder alone is answered before the table is asked, so an entry with that key has
    // no effect here. This test ignores case.
    if (wstr::EqualNoCase(text, L"{p}")) {
        out = QovGetTranslationProductName();
        return TRUE;
    }
    if (text.empty()) return FALSE;
    std::wstring value;
    // The lookup uses the text with its placeholder still in it, so the key in the file is "About
    // {p}" and not the finished name.
    if (!Lookup(QovEscapeTranslationKey(text), value)) {
        out = ReplaceProductName(text);
        return TRUE;
    }
    // Escapes are resolved before the product name goes in, so a backslash or quote in the name
    // itself is left alone.
    out = ReplaceProductName(QovUnescapeTranslationValue(value));
    // An entry with nothing after the "=", such as "Open=", falls back to the source text instead
    // of blanking the label.
    if (out.empty()) out = ReplaceProductName(text);
    return TRUE;
}

std::wstring CQovTranslationsStringTable::Translate(const std::wstring& text) const {
    std::wstring out;
    // The result can be ignored because out is set on every path; an empty text stays empty.
    TryTranslate(text, out);
    return out;
}

BOOL CQovTranslationsStringTable::TryGetString(UINT id, std::wstring& out) const {
    const wchar_t* resource = nullptr;
    // Length 0 asks for a read-only pointer into the resource itself (no terminator).
    int len = ::LoadStringW(::GetModuleHandleW(nullptr), id, reinterpret_cast<LPWSTR>(&resource), 0);
    // A missing string and an empty one both give length 0 and are reported alike, with out
    // cleared.
    if (len <= 0 || !resource) {
        out.clear();
        return FALSE;
    }
    out = Translate(std::wstring(resource, len));
    return TRUE;
}

std::wstring CQovTranslationsStringTable::GetString(UINT id) const {
    std::wstring out;
    TryGetString(id, out);
    return out;
}

BOOL CQovTranslationsStringTable::TranslateWindow(HWND hwnd) const {
    // Enumerating the children of no window would reach every top-level window there is.
    if (!hwnd) return FALSE;
    // EnumChildWindows does not visit the window it is given, so that one is translated
    // separately.
    TranslateOneWindow(*this, hwnd);
    EnumContext context{this};
    ::EnumChildWindows(hwnd, TranslateChildProc, reinterpret_cast<LPARAM>(&context));
    return TRUE;
}

// Translates the window and its children first and then the tab labels of a property sheet. For a
// window without a tab control the result is FALSE although the first part has been done.
BOOL CQovTranslationsStringTable::TranslateDialog(HWND hwnd) const {
    if (!TranslateWindow(hwnd)) return FALSE;
    HWND tab = reinterpret_cast<HWND>(::SendMessageW(hwnd, PSM_GETTABCONTROL, 0, 0));
    if (!tab) return FALSE;
    int count = static_cast<int>(::SendMessageW(tab, TCM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        wchar_t buffer[kItemTextChars] = {};
        TCITEMW item = {};
        item.mask = TCIF_TEXT;
        item.pszText = buffer;
        item.cchTextMax = kItemTextChars;
        if (!::SendMessageW(tab, TCM_GETITEMW, i, reinterpret_cast<LPARAM>(&item))) continue;
        // The text is read through item.pszText, not buffer, because the control may point it at
        // its own memory instead of filling the buffer.
        std::wstring translated = CutItemText(Translate(item.pszText ? item.pszText : L""));
        if (translated.empty()) continue;
        // A fresh item with only the text flag leaves the tab's image and its data as they are.
        TCITEMW set = {};
        set.mask = TCIF_TEXT;
        set.pszText = translated.data();
        ::SendMessageW(tab, TCM_SETITEMW, i, reinterpret_cast<LPARAM>(&set));
    }
    // The sheet may have reset its caption while its pages came up.
    TranslateOneWindow(*this, hwnd);
    return TRUE;
}

BOOL CQovTranslationsStringTable::TranslateMenu(HMENU menu) const {
    // An invalid menu gives -1, so the loop does not run and the result is still TRUE.
    int count = ::GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        wchar_t buffer[kItemTextChars] = {};
        // The string includes the ampersand and the shortcut after the tab, so both belong to the
        // key: "&Open", tab, "Ctrl+O" is looked up as &Open\tCtrl+O.
        int len = ::GetMenuStringW(menu, i, buffer, kItemTextChars, MF_BYPOSITION);
        if (len > 0) {
            std::wstring translated = CutItemText(Translate(std::wstring(buffer, len)));
            MENUITEMINFOW info = {};
            info.cbSize = sizeof(info);
            // Only the string is replaced; the item keeps its command, state and submenu.
            info.fMask = MIIM_STRING;
            info.dwTypeData = translated.data();
            ::SetMenuItemInfoW(menu, i, TRUE, &info);
        }
        // This stands outside the text test so that a submenu under an item without text is
        // translated too.
        if (HMENU sub = ::GetSubMenu(menu, i)) TranslateMenu(sub);
    }
    return TRUE;
}

BOOL CQovTranslations::Load() {
    std::wstring folder = QovGetLanguageFolder();
    if (folder.empty()) return FALSE;
    std::wstring own = folder + QovExtractFileTitle(QovGetAppFileName()) + L".ini";
    // Without the program's own file the shared files are not used either.
    if (!QovIsFileExists(own)) return FALSE;
    // Loaded from general to specific, so the program's own file overrides the shared ones. The
    // shared files are optional and their results are ignored. The table is not cleared first.
    m_table.LoadFromFile(folder + L"globals.ini");
    m_table.LoadFromFile(folder + L"share.ini");
    return m_table.LoadFromFile(own);
}

CQovTranslations& QovGetTranslations() {
    static CQovTranslations translations;
    return translations;
}

namespace {
// Builds the table before the entry runs, so it outlives every user destroyed after it.
[[maybe_unused]] CQovTranslations& g_translationsAtStart = QovGetTranslations();
}  // namespace

// These functions forward to the one process-wide table. Nothing here locks it, so loading must
// not overlap with translating on another thread.
BOOL QovLoadTranslations() { return QovGetTranslations().Load(); }
std::wstring QovTranslate(const std::wstring& text) { return QovGetTranslations().Translate(text); }
BOOL QovTryTranslate(const std::wstring& text, std::wstring& out) { return QovGetTranslations().TryTranslate(text, out); }
std::wstring QovGetTranslatedString(UINT id) { return QovGetTranslations().GetString(id); }
BOOL QovTryGetTranslatedString(UINT id, std::wstring& out) { return QovGetTranslations().TryGetString(id, out); }
BOOL QovTranslateWindow(HWND hwnd) { return QovGetTranslations().TranslateWindow(hwnd); }
BOOL QovTranslateDialog(HWND propertySheet) { return QovGetTranslations().TranslateDialog(propertySheet); }
BOOL QovTranslateMenu(HMENU menu) { return QovGetTranslations().TranslateMenu(menu); }
void QovLoadTranslationsFromText(const std::wstring& text) { QovGetTranslations().LoadFromText(text); }
BOOL QovLoadTranslationsFromFile(const std::wstring& file) { return QovGetTranslations().LoadFromFile(file); }

BOOL QovLoadTranslationsFromResource(LPCWSTR type, LPCWSTR name) {
    HMODULE module = ::GetModuleHandleW(nullptr);
    HRSRC found = ::FindResourceW(module, name, type);
    if (!found) return FALSE;
    HGLOBAL loaded = ::LoadResource(module, found);
    // The pointer leads into the loaded module, so there is nothing to free.
    const void* bytes = loaded ? ::LockResource(loaded) : nullptr;
    if (!bytes) return FALSE;
    std::wstring text;
    // The copying decoder is needed because the other one rewrites its buffer, and resource memory
    // is read-only.
    if (!QovDecodeTextMemory(bytes, ::SizeofResource(module, found), text, 0, 0, L"")) return FALSE;
    // The old table is replaced only now, so a missing or undecodable resource leaves it as it
    // was.
    QovLoadTranslationsFromText(text);
    return TRUE;
}

BOOL QovLoadTranslationsForUILanguage(LPCWSTR type) {
    // The mapped language number is itself the resource name: a setting of 5124 asks for resource
    // 1028.
    LCID lcid = QovGetUILanguage();
    // Only 16-bit numbers can name a resource; a larger value would be taken for a pointer.
    if (lcid == 0 || lcid > 0xFFFF) return FALSE;
    return QovLoadTranslationsFromResource(type, MAKEINTRESOURCEW(lcid));
}
