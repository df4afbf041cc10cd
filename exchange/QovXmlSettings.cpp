// The XML settings file.
#include "exchange/QovXmlSettings.h"

#include <cwchar>

#include "foundation/QovGlobal.h"
#include "foundation/QovPath.h"

CQovXmlSettings::CQovXmlSettings(const std::wstring& fileName, const std::wstring& rootName)
    : m_fileName(fileName), m_rootName(rootName) {
    // A good load also ends here, so what follows handles failure alone.
    if (!QovIsFileExists(m_fileName) || m_document.LoadFromFile(m_fileName, true)) return;
    MorvekLog1(L"Failed to load xml file: %1", m_fileName);
    if (!m_document.GetDOM() || !QovIsFileExists(m_fileName)) return;  // no parser, or deleted as empty
    // An unreadable file is never taken as empty: it goes aside before a save could replace it.
    std::wstring aside = m_fileName + L".unreadable";
    // The move below does not replace an existing file, so a name taken by an earlier set-aside
    // file has to be avoided.
    QovMakeUniqueFileName(aside);
    if (::MoveFileExW(m_fileName.c_str(), aside.c_str(), MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH)) {
        m_setAsideName = aside;
        MorvekLog1(L"Unreadable xml file set aside as: %1", aside);
    } else {
        m_mustNotSave = true;
        MorvekLog1(L"Failed to set aside unreadable xml file: %1", m_fileName);
    }
    // What a failed load left behind must not mix with new settings, whether or not the move
    // worked.
    m_document.Clear();
}

// A failed save can only be logged from here. SaveDocument is not virtual, so it still works
// although the derived part is already destroyed.
CQovXmlSettings::~CQovXmlSettings() {
    if (m_modified) SaveDocument();
}

// m_modified drops only after a successful write, so the destructor tries again after a failed
// early save. With m_mustNotSave set, the test ends before SaveToFile can touch the file.
BOOL CQovXmlSettings::SaveDocument() {
    if (m_mustNotSave || !m_document.SaveToFile(m_fileName)) {
        MorvekLog1(L"Failed to save xml file: %1", m_fileName);
        return FALSE;
    }
    m_modified = FALSE;
    return TRUE;
}

BOOL CQovXmlSettings::GetValue(const std::wstring& section, const std::wstring& key, std::wstring& value) {
    if (m_document.GetKeyText(m_rootName, section, key, value, std::wstring())) return TRUE;
    MorvekLog(L"Failed to get settings value: " + section + L"." + key);
    return FALSE;
}

BOOL CQovXmlSettings::SetValue(const std::wstring& section, const std::wstring& key, const std::wstring& value) {
    if (m_document.SetKeyText(m_rootName, section, key, value)) {
        m_modified = TRUE;
        return TRUE;
    }
    MorvekLog(L"Failed to set settings value: " + section + L"." + key + L"=" + value);
    return FALSE;
}

// The section element itself stays. A missing section is FALSE here but TRUE in GetSection.
BOOL CQovXmlSettings::ClearSection(const std::wstring& section) {
    CQovXMLNode node;
    if (!m_document.FindSectionNode(m_rootName, section, node)) return FALSE;
    node.DeleteChildNodes();
    return TRUE;
}

// Adds to the map without clearing it: other entries stay, equal keys are overwritten, and of two
// child elements with one name the last wins.
BOOL CQovXmlSettings::GetSection(const std::wstring& section, QovStringMap& out) {
    CQovXMLNode node;
    if (!m_document.FindSectionNode(m_rootName, section, node)) return TRUE;
    QovXmlNodeList children;
    if (!node.GetChildNodes(children)) {
        MorvekLog1(L"Failed to get section: %1", section);
        return FALSE;
    }
    for (const auto& child : children) out[child.GetName()] = child.GetText(std::wstring());
    return TRUE;
}

BOOL QovMapGetString(const QovStringMap& map, const std::wstring& key, std::wstring& out) {
    auto it = map.find(key);
    if (it == map.end()) return FALSE;
    out = it->second;
    return TRUE;
}

std::wstring QovMapGetString(const QovStringMap& map, const std::wstring& key, const std::wstring& def) {
    auto it = map.find(key);
    return it == map.end() ? def : it->second;
}

// Only a missing key gives def. Text is read as far as it is a decimal number: "12px" gives 12,
// while "" and "abc" give 0.
int QovMapGetInt(const QovStringMap& map, const std::wstring& key, int def) {
    auto it = map.find(key);
    return it == map.end() ? def : static_cast<int>(std::wcstol(it->second.c_str(), nullptr, 10));
}

// The text is judged as a number: "1" and "-1" are true, "0", "" and "true" are false.
BOOL QovMapGetBool(const QovStringMap& map, const std::wstring& key, BOOL def) {
    auto it = map.find(key);
    return it == map.end() ? def : QovMapGetInt(map, key, 0) != 0;
}

BOOL QovMapHasItems(const QovStringMap& map) { return !map.empty(); }
