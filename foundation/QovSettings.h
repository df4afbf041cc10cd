// User settings: pairs of section and key with a text value. IQovSettingsBase is what any settings
// store offers; CMorvekSettings is the process-wide store over the knowledge-base engine's settings
// object, kept in the data store's settings file that the product's other processes share.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "foundation/QovTypes.h"
#include "contracts/MorvekCoreInterfaces.h"
#include "winlayer/com.h"

// SetValue flag: keep the change in memory; a later write without it (or Save) stores everything.
constexpr unsigned QOV_SETTINGS_NO_SAVE = 1;

// Slot order is fixed: other modules of the product call through this table.
class IQovSettingsBase {
public:
    virtual ~IQovSettingsBase() = default;
    virtual BOOL Save() = 0;
    virtual BOOL GetValue(const std::wstring& section, const std::wstring& key, std::wstring& value) = 0;
    virtual BOOL SetValue(const std::wstring& section, const std::wstring& key, const std::wstring& value,
                          unsigned flags) = 0;
    virtual BOOL ClearSection(const std::wstring& section);
    // Keys Item0, Item1 ... up to the first missing or empty one, appended to items.
    virtual BOOL GetStringArray(const std::wstring& section, QovStringArray& items);
    // Clears the section, writes the items as Item0, Item1 ... and saves once.
    virtual BOOL SetStringArray(const std::wstring& section, const QovStringArray& items);

    // Typed helpers: the default when the read fails or the stored text is empty.
    std::wstring GetString(const std::wstring& section, const std::wstring& key, const wchar_t* def = nullptr);
    std::wstring GetString(const std::wstring& section, const std::wstring& key, const std::wstring& def) {
        return GetString(section, key, def.c_str());
    }
    // Leading blanks, an optional sign, then digits up to the first other character; 0 without digits.
    int GetInt(const std::wstring& section, const std::wstring& key, int def);
    BOOL GetBool(const std::wstring& section, const std::wstring& key, BOOL def);
    BOOL SetString(const std::wstring& section, const std::wstring& key, const std::wstring& value,
                   unsigned flags = 0);
    BOOL SetInt(const std::wstring& section, const std::wstring& key, int value, unsigned flags = 0);
    BOOL SetBool(const std::wstring& section, const std::wstring& key, BOOL value, unsigned flags = 0);
};

// The engine's view of one section: typed readers that give the default for a missing key.
class CMorvekSettingsSection {
public:
    CMorvekSettingsSection() = default;
    explicit CMorvekSettingsSection(const ComPtr<IQovSettingsSection>& section) : m_section(section) {}

    bool IsEmpty() const { return !m_section; }
    explicit operator bool() const { return static_cast<bool>(m_section); }
    IQovSettingsSection* Get() const { return m_section.Get(); }
    ComPtr<IQovSettingsSection>& Ptr() { return m_section; }

    std::wstring GetString(const std::wstring& key, const std::wstring& def = std::wstring()) const;
    int GetInt(const std::wstring& key, int def) const;
    BOOL GetBool(const std::wstring& key, BOOL def) const;

private:
    ComPtr<IQovSettingsSection> m_section;
};

// The process-wide store. Another process's save (the file becomes newer) makes the next get, set,
// clear or section access reopen the file; changes not yet saved survive the reopen and are saved
// when the store is destroyed.
class CMorvekSettings : public IQovSettingsBase {
public:
    CMorvekSettings();                                   // the data store's settings file
    explicit CMorvekSettings(const std::wstring& fileName);  // another file (tools, tests)
    ~CMorvekSettings() override;
    CMorvekSettings(const CMorvekSettings&) = delete;
    CMorvekSettings& operator=(const CMorvekSettings&) = delete;

    BOOL Save() override;
    BOOL GetValue(const std::wstring& section, const std::wstring& key, std::wstring& value) override;
    BOOL SetValue(const std::wstring& section, const std::wstring& key, const std::wstring& value,
                  unsigned flags) override;
    BOOL ClearSection(const std::wstring& section) override;

    BOOL Open();
    BOOL IsModified();
    void ReloadIfChanged();
    BOOL GetSection(const std::wstring& section, CMorvekSettingsSection& out);

    const std::wstring& GetFileName() const { return m_fileName; }
    bool HasObject() const { return m_settings != nullptr; }

private:
    // A write not yet saved, replayed onto the engine after another process's file is reopened.
    struct PendingChange {
        bool clear;  // ClearSection, else SetValue
        std::wstring section, key, value;
    };

    void Init();
    BOOL ApplyToEngine(const PendingChange& change);

    // Held for the whole process and never released: at exit the engine may already be going away.
    IQovSettings* m_settings = nullptr;
    std::wstring m_fileName;
    // Last-write time of the file as last opened or saved, in full FILETIME resolution so that two
    // saves within one second still tell apart; 0 before the first successful open.
    ULONGLONG m_fileTime = 0;
    std::vector<PendingChange> m_pending;
};

// Forwards slots 1 to 4 to the process-wide store, for code that wants an object of its own.
class CMorvekSettingsEx : public IQovSettingsBase {
public:
    BOOL Save() override;
    BOOL GetValue(const std::wstring& section, const std::wstring& key, std::wstring& value) override;
    BOOL SetValue(const std::wstring& section, const std::wstring& key, const std::wstring& value,
                  unsigned flags) override;
    BOOL ClearSection(const std::wstring& section) override;
};

// The engine's settings object from MorvekCore.dll beside the program (empty after logged failures).
ComPtr<IQovSettings> MorvekCreateSettingsObject();

CMorvekSettings& MorvekGetSettingsInstance();
IQovSettingsBase* MorvekGetSettings();

BOOL MorvekGetSettingsSection(const std::wstring& section, CMorvekSettingsSection& out);
CMorvekSettingsSection MorvekGetSettingsSection(const std::wstring& section);
