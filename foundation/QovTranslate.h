// Translations: one process-wide table from English source texts to the user-interface language,
// filled once at start from the language folder. "{p}" in any text stands for the product name.
#pragma once

#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "foundation/QovTypes.h"

// Source text (held escaped, as written in the files) -> translation (as written, unescaped on use).
class CQovTranslationsStringTable {
public:
    CQovTranslationsStringTable() = default;
    explicit CQovTranslationsStringTable(const std::wstring& file);  // loads the file at once
    virtual ~CQovTranslationsStringTable() = default;

    void Clear();
    // Appends the lines of a file; false when it cannot be read (the table is then unchanged).
    BOOL LoadFromFile(const std::wstring& file);
    // Appends the lines of a text.
    void LoadFromText(const std::wstring& text);
    void LoadLines(const QovStringArray& lines);

    // Lookup by escaped key; the raw value as written.
    BOOL Lookup(const std::wstring& escapedKey, std::wstring& value) const;
    size_t Count() const { return m_table.size(); }

    BOOL TryTranslate(const std::wstring& text, std::wstring& out) const;
    std::wstring Translate(const std::wstring& text) const;
    BOOL TryGetString(UINT id, std::wstring& out) const;
    std::wstring GetString(UINT id) const;
    BOOL TranslateWindow(HWND hwnd) const;
    BOOL TranslateDialog(HWND hwnd) const;
    BOOL TranslateMenu(HMENU menu) const;

private:
    std::map<std::wstring, std::wstring> m_table;
};

class CQovTranslations {
public:
    CQovTranslations() = default;
    virtual ~CQovTranslations() = default;

    // Loads the language folder's files; FALSE when there is nothing to load.
    BOOL Load();
    void LoadFromText(const std::wstring& text) { m_table.Clear(); m_table.LoadFromText(text); }
    BOOL LoadFromFile(const std::wstring& file) { return m_table.LoadFromFile(file); }
    BOOL TryGetString(UINT id, std::wstring& out) const { return m_table.TryGetString(id, out); }
    std::wstring GetString(UINT id) const { return m_table.GetString(id); }
    BOOL TryTranslate(const std::wstring& text, std::wstring& out) const { return m_table.TryTranslate(text, out); }
    std::wstring Translate(const std::wstring& text) const { return m_table.Translate(text); }
    BOOL TranslateWindow(HWND hwnd) const { return m_table.TranslateWindow(hwnd); }
    BOOL TranslateDialog(HWND hwnd) const { return m_table.TranslateDialog(hwnd); }
    BOOL TranslateMenu(HMENU menu) const { return m_table.TranslateMenu(menu); }
    const CQovTranslationsStringTable& Table() const { return m_table; }

private:
    CQovTranslationsStringTable m_table;
};

// The process-wide table (built before the entry runs, empty until QovLoadTranslations).
CQovTranslations& QovGetTranslations();

BOOL QovLoadTranslations();
std::wstring QovTranslate(const std::wstring& text);
BOOL QovTryTranslate(const std::wstring& text, std::wstring& out);
// String resource of the program module, translated; empty / FALSE when the resource is missing.
std::wstring QovGetTranslatedString(UINT id);
BOOL QovTryGetTranslatedString(UINT id, std::wstring& out);
BOOL QovTranslateWindow(HWND hwnd);
BOOL QovTranslateDialog(HWND propertySheet);
BOOL QovTranslateMenu(HMENU menu);

void QovLoadTranslationsFromText(const std::wstring& text);  // replaces the table
BOOL QovLoadTranslationsFromFile(const std::wstring& file);  // adds to the table
BOOL QovLoadTranslationsFromResource(LPCWSTR type, LPCWSTR name);
BOOL QovLoadTranslationsForUILanguage(LPCWSTR type);

// Key escapes: tab, LF, CR as \t \n \r, a backslash doubled, a double quote doubled.
std::wstring QovEscapeTranslationKey(const std::wstring& text);
// The reverse for values; a backslash before any other character stays.
std::wstring QovUnescapeTranslationValue(const std::wstring& text);

// User-interface language: 0 means untranslated.
LCID QovGetUILanguage();
BOOL QovSetUILanguage(LCID lcid);
LCID QovMapUILanguage(LCID lcid);

std::wstring QovGetTranslationsFolder();  // ends with a backslash; worked out once
std::wstring QovGetLanguageFolder();      // empty when there is none
BOOL QovIsUntranslated();
BOOL QovGetAvailableLanguages(std::vector<LCID>& languages);
BOOL QovGetAvailableLanguages(std::map<LCID, std::wstring>& languages);
std::wstring QovGetLanguageDisplayName(LCID lcid);
std::wstring QovGetTranslationProductName();
UINT QovGetLocaleCodePage(LCID lcid);
