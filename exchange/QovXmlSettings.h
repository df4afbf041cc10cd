// Settings (section, key, text value) kept in an XML file of their own: a root element, one element
// per section and one per key whose text is the value. An abstract settings store: a derived class
// supplies the interface's save and flagged write; everything is written once, by the destructor,
// when something changed.
#pragma once

#include <map>
#include <string>

#include "exchange/QovXml.h"
#include "foundation/QovSettings.h"

using QovStringMap = std::map<std::wstring, std::wstring>;

class CQovXmlSettings : public IQovSettingsBase {
public:
    // Loads the file when it exists. A file that exists but does not load is moved aside (its name
    // gets ".unreadable") so that the next save cannot replace it; when it cannot be moved, nothing
    // is ever saved over it.
    CQovXmlSettings(const std::wstring& fileName, const std::wstring& rootName);
    ~CQovXmlSettings() override;
    CQovXmlSettings(const CQovXmlSettings&) = delete;
    CQovXmlSettings& operator=(const CQovXmlSettings&) = delete;

    // A missing key is created empty in memory (without marking a change) and reads as "".
    BOOL GetValue(const std::wstring& section, const std::wstring& key, std::wstring& value) override;
    // Removes every key of the section; false when there is none. Not a change to save.
    BOOL ClearSection(const std::wstring& section) override;
    using IQovSettingsBase::SetValue;
    virtual BOOL SetValue(const std::wstring& section, const std::wstring& key, const std::wstring& value);

    // Every key of the section with its text; a missing section leaves the map untouched.
    BOOL GetSection(const std::wstring& section, QovStringMap& out);

    const std::wstring& GetFileName() const { return m_fileName; }
    const std::wstring& GetSetAsideFileName() const { return m_setAsideName; }
    BOOL IsModified() const { return m_modified; }

protected:
    // Writes the document to the file now; false (and a log line) when it cannot.
    BOOL SaveDocument();

    CQovXMLDocument m_document;
    std::wstring m_fileName;
    std::wstring m_rootName;
    BOOL m_modified = FALSE;

private:
    std::wstring m_setAsideName;  // where an unreadable file went
    bool m_mustNotSave = false;   // an unreadable file could not be moved aside
};

// Lookups on a section's map, keys with case.
BOOL QovMapGetString(const QovStringMap& map, const std::wstring& key, std::wstring& out);
std::wstring QovMapGetString(const QovStringMap& map, const std::wstring& key, const std::wstring& def);
int QovMapGetInt(const QovStringMap& map, const std::wstring& key, int def);
BOOL QovMapGetBool(const QovStringMap& map, const std::wstring& key, BOOL def);
BOOL QovMapHasItems(const QovStringMap& map);
