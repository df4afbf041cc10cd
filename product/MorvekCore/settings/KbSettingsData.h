// The settings held in memory and their file form: an XML document of sections and keys.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace kbs {

// Section and key names match without regard to case; the first spelling seen is kept.
struct SettingsSection {
    std::wstring name;
    std::vector<std::pair<std::wstring, std::wstring>> keys;

    const std::wstring* Find(const std::wstring& key) const;
};

class SettingsData {
public:
    const SettingsSection* Find(const std::wstring& section) const;
    const std::wstring* Get(const std::wstring& section, const std::wstring& key) const;
    void Set(const std::wstring& section, const std::wstring& key, const std::wstring& value);
    void Clear(const std::wstring& section);  // the section goes away with its keys
    const std::vector<SettingsSection>& Sections() const { return m_sections; }

private:
    std::vector<SettingsSection> m_sections;
};

// One write that has not reached the file yet.
struct SettingsChange {
    bool clear;  // ClearSection, else a value
    std::wstring section, key, value;
    void ApplyTo(SettingsData& data) const;
};

bool SameName(const std::wstring& a, const std::wstring& b);

// The file's text (UTF-16LE with its mark). Every UTF-16 unit survives: units XML cannot hold are
// written as <c x="hex"/> elements in values and move names into <name> elements.
std::string SerializeSettings(const SettingsData& data);
// UTF-16 with a mark, UTF-8 with or without one; an empty file holds no settings. False for anything
// that is not a well-formed settings document.
bool ParseSettings(const std::string& bytes, SettingsData& data);

// Leading blanks, an optional sign, then digits up to the first other character (0 without any).
long ParseSettingsInt(const std::wstring& text);

}  // namespace kbs
