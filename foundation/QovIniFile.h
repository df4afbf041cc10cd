// INI text held in memory as its lines, read and changed in place, so that files in any encoding the
// text decoder understands can be read and written back as UTF-16LE. Beside it, thin wrappers over
// the system's private-profile functions.
#pragma once

#include <windows.h>

#include <string>

#include "foundation/QovTypes.h"

class CQovIniFileEx {
public:
    CQovIniFileEx() = default;
    virtual ~CQovIniFileEx() = default;

    // Appends the file's lines; false when the file cannot be read (then nothing is appended).
    bool LoadFromFile(const std::wstring& path);
    bool LoadFromFileUtf8(const std::wstring& path);  // a file without mark is read as UTF-8
    bool LoadFromText(const std::wstring& text);
    // UTF-16LE with mark, lines joined by CR LF; the file is replaced atomically.
    bool SaveToFile(const std::wstring& path) const;
    void GetText(std::wstring& out) const;

    std::wstring GetString(const std::wstring& section, const std::wstring& key,
                           const std::wstring& def = std::wstring()) const;
    // Changes the lines only; the caller saves.
    void SetString(const std::wstring& section, const std::wstring& key, const std::wstring& value);
    bool GetBool(const std::wstring& section, const std::wstring& key, bool def) const;
    int GetInt(const std::wstring& section, const std::wstring& key, int def) const;
    __int64 GetInt64(const std::wstring& section, const std::wstring& key, __int64 def) const;
    double GetDouble(const std::wstring& section, const std::wstring& key, double def) const;
    void SetInt(const std::wstring& section, const std::wstring& key, int value);
    void SetBool(const std::wstring& section, const std::wstring& key, bool value);

    bool SectionExists(const std::wstring& section) const;
    bool KeyExists(const std::wstring& section, const std::wstring& key) const;
    void GetSections(QovStringArray& out) const;
    void GetSectionLines(const std::wstring& section, QovStringArray& out) const;
    void GetNumberedList(const std::wstring& section, QovStringArray& out) const;
    int AppendNumberedList(const std::wstring& section, const QovStringArray& items);

    // key + "_" + the UI language's LCID first, then the key itself.
    std::wstring GetLocalizedString(const std::wstring& section, const std::wstring& key,
                                    const std::wstring& def) const;
    std::wstring GetLocalizedString(const std::wstring& section, const std::wstring& key) const;
    std::wstring GetLocalizedStringInStrings(const std::wstring& key) const;

private:
    bool AppendText(const std::wstring& text);
    // The same, taking the text over: its longest line keeps the text's memory, so a file that is
    // one long line is held once, not twice.
    bool AppendOwnText(std::wstring&& text);
    // Indexes of the first matching header and of its matching key line; -1 when missing.
    void Find(const std::wstring& section, const std::wstring& key, int& header, int& line) const;

    QovStringArray m_lines;
};

// Private-profile wrappers (results as the system gives them).
std::wstring QovGetProfileString(const std::wstring& file, const std::wstring& section,
                                 const std::wstring& key, const std::wstring& def);
bool QovWriteProfileString(const std::wstring& file, const std::wstring& section,
                           const std::wstring& key, const std::wstring& value);
bool QovWriteProfileInt(const std::wstring& file, const std::wstring& section,
                        const std::wstring& key, int value);
int QovGetProfileInt(const std::wstring& file, const std::wstring& section, const std::wstring& key,
                     int def);
bool QovGetProfileBool(const std::wstring& file, const std::wstring& section,
                       const std::wstring& key, bool def);
bool QovGetProfileList(const std::wstring& file, const std::wstring& section, QovStringArray& out);
bool QovGetProfileSection(const std::wstring& file, const std::wstring& section, int size,
                          QovStringArray& out);
