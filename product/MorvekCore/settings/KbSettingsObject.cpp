#include "product/MorvekCore/settings/KbSettingsObject.h"

#include <vector>

#include "product/MorvekCore/engine/KbCommon.h"
#include "product/MorvekCore/settings/KbSettingsData.h"
#include "product/MorvekCore/settings/KbSettingsFile.h"

namespace kbs {
namespace {

using kbe::In;

// A copy of one section as it was when asked for.
class SettingsSectionObject : public kbe::KbObject<IQovSettingsSection> {
public:
    explicit SettingsSectionObject(const SettingsSection& section) : m_section(section) {}

    STDMETHODIMP GetString(BSTR key, BSTR* value) override {
        if (!value) return E_POINTER;
        const std::wstring* found = m_section.Find(In(key));
        const HRESULT hr = kbe::OutText(value, found ? *found : std::wstring());
        return FAILED(hr) ? hr : found ? S_OK : S_FALSE;
    }
    STDMETHODIMP GetInt(BSTR key, LONG* value) override {
        if (!value) return E_POINTER;
        const std::wstring* found = m_section.Find(In(key));
        if (!found || found->empty()) return S_FALSE;
        *value = ParseSettingsInt(*found);
        return S_OK;
    }
    STDMETHODIMP GetBool(BSTR key, VARIANT_BOOL* value) override {
        if (!value) return E_POINTER;
        const std::wstring* found = m_section.Find(In(key));
        if (!found || found->empty()) return S_FALSE;
        *value = kbe::VBool(ParseSettingsInt(*found) != 0);
        return S_OK;
    }
    STDMETHODIMP get_Name(BSTR* name) override { return kbe::OutText(name, m_section.name); }

private:
    SettingsSection m_section;
};

// Reads the file; a missing file holds no settings.
HRESULT LoadFile(const std::wstring& path, SettingsData& data) {
    std::string bytes;
    bool exists = false;
    HRESULT hr = ReadSettingsFile(path, bytes, exists);
    if (FAILED(hr)) return hr;
    data = SettingsData();
    if (exists && !ParseSettings(bytes, data)) return HRESULT_FROM_WIN32(ERROR_FILE_CORRUPT);
    return S_OK;
}

class SettingsObject : public kbe::KbObject<IQovSettings> {
public:
    STDMETHODIMP Open(BSTR fileName) override {
        const std::wstring path = In(fileName);
        if (path.empty()) return E_INVALIDARG;
        // No lock: the file is only ever replaced whole, so a read sees one save or the next, and a
        // save that holds the lock long (a busy machine) never leaves this reader without its settings.
        SettingsData data;
        const HRESULT hr = LoadFile(path, data);
        // A file that cannot be read is not taken as empty: nothing changes, so nothing overwrites it.
        if (FAILED(hr)) return hr;
        m_path = path;
        m_data = std::move(data);
        m_pending.clear();
        return S_OK;
    }

    // Another process may have saved since this one read the file: the changes made here are laid
    // over the file as it is now, under the lock, so neither side loses anything.
    STDMETHODIMP Save() override {
        if (m_path.empty()) return E_UNEXPECTED;
        SettingsFileLock lock(m_path);
        if (!lock.Held()) return HRESULT_FROM_WIN32(WAIT_TIMEOUT);
        SettingsData merged;
        HRESULT hr = LoadFile(m_path, merged);
        if (FAILED(hr)) return hr;
        if (!m_pending.empty()) {
            for (const SettingsChange& change : m_pending) change.ApplyTo(merged);
            hr = ReplaceSettingsFile(m_path, SerializeSettings(merged));
            if (FAILED(hr)) return hr;
        }
        m_data = std::move(merged);
        m_pending.clear();
        return S_OK;
    }

    STDMETHODIMP get_Modified(VARIANT_BOOL* modified) override {
        if (!modified) return E_POINTER;
        *modified = kbe::VBool(!m_pending.empty());
        return S_OK;
    }

    STDMETHODIMP GetString(BSTR section, BSTR key, BSTR* value) override {
        if (!value) return E_POINTER;
        const std::wstring* found = m_data.Get(In(section), In(key));
        const HRESULT hr = kbe::OutText(value, found ? *found : std::wstring());
        return FAILED(hr) ? hr : found ? S_OK : S_FALSE;
    }

    STDMETHODIMP SetString(BSTR section, BSTR key, BSTR value) override {
        return Change(SettingsChange{false, In(section), In(key), In(value)});
    }

    STDMETHODIMP ClearSection(BSTR section) override {
        return Change(SettingsChange{true, In(section), std::wstring(), std::wstring()});
    }

    STDMETHODIMP GetSection(BSTR section, IDispatch** sectionObject) override {
        if (!sectionObject) return E_POINTER;
        *sectionObject = nullptr;
        const SettingsSection* found = m_data.Find(In(section));
        if (!found) return S_FALSE;
        return kbe::OutObject(sectionObject, kbe::Make<SettingsSectionObject>(*found));
    }

private:
    HRESULT Change(SettingsChange change) {
        if (change.section.empty() || (!change.clear && change.key.empty())) return E_INVALIDARG;
        change.ApplyTo(m_data);
        m_pending.push_back(std::move(change));
        return S_OK;
    }

    std::wstring m_path;
    SettingsData m_data;
    std::vector<SettingsChange> m_pending;  // since the last open or save, in order
};

}  // namespace
}  // namespace kbs

HRESULT MorvekCreateSettingsObjectInstance(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    return kbe::Make<kbs::SettingsObject>()->QueryInterface(riid, ppv);
}
