/*
 * Keeps settings as text under section and key, in a file that several processes may write. Typed
 * reads and writes turn into GetValue and SetValue, which CMorvekSettings hands to a COM engine.
 * Before each of these accesses it compares the file's time with the one it last saw and reopens a
 * newer file. Writes not yet saved are kept in m_pending and replayed after a reopen, and a
 * successful save empties that list. One process-wide instance is created on first use, and
 * CMorvekSettingsEx forwards to it.
 */
#include "foundation/QovSettings.h"

#include <climits>

#include "foundation/QovComCreate.h"
#include "foundation/QovDataStore.h"
#include "foundation/QovGlobal.h"
#include "foundation/QovMessage.h"

namespace {


// Leading blanks, an optional sign, digits up to the first other character (clamped to int).
int ParseInt(const std::wstring& text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == L' ' || (text[i] >= L'\t' && text[i] <= L'\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) negative = text[i++] == L'-';
    long long n = 0;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
        n = n * 10 + (text[i] - L'0');
        // The limit is INT_MAX + 1 so that -2147483648 can still be reached by negation. Clamping
        // after every digit also keeps n from overflowing: "9999999999" stops at 2147483648, which
        // the end of the function turns into 2147483647, or into INT_MIN after a minus sign.
        if (n > static_cast<long long>(INT_MAX) + 1) n = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) n = -n;
    if (n > INT_MAX) n = INT_MAX;
    return static_cast<int>(n);
}

std::wstring ItemKey(size_t index) { return L"Item" + std::to_wstring(index); }

// The file's last-write time at full resolution; a missing file reads as 1 January 2000, later than
// the "never opened" 0, so that a file appearing or vanishing after a successful open is noticed.
ULONGLONG FileStamp(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA d{};
    if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &d)) {
        constexpr ULONGLONG kYear2000 = 125911584000000000ULL;
        return kYear2000;
    }
    // Joined into one 64-bit number so that two times can be compared with a plain <=.
    return (static_cast<ULONGLONG>(d.ftLastWriteTime.dwHighDateTime) << 32) | d.ftLastWriteTime.dwLowDateTime;
}

}  // namespace

// IQovSettingsBase

BOOL IQovSettingsBase::ClearSection(const std::wstring&) { return TRUE; }

// Appends to items without emptying it first.
BOOL IQovSettingsBase::GetStringArray(const std::wstring& section, QovStringArray& items) {
    for (size_t n = 0;; ++n) {
        std::wstring value;
        // The list has no stored count: it ends at the first missing or empty item. Stored items
        // must therefore be non-empty and numbered from 0 without gaps.
        if (!GetValue(section, ItemKey(n), value) || value.empty()) break;
        items.push_back(value);
    }
    return TRUE;
}

BOOL IQovSettingsBase::SetStringArray(const std::wstring& section, const QovStringArray& items) {
    // Without this, a shorter list would keep the tail of the old one: 3 items written over 5
    // would leave Item3 and Item4, and GetStringArray would read on into them.
    ClearSection(section);
    for (size_t n = 0; n < items.size(); ++n) {
        // Items are set without saving, so the whole list is written to the file by the single
        // Save at the end.
        if (!SetValue(section, ItemKey(n), items[n], QOV_SETTINGS_NO_SAVE)) {
            MorvekLog(L"Failed to set value into MorvekSettings");
            return FALSE;
        }
    }
    return Save();
}

std::wstring IQovSettingsBase::GetString(const std::wstring& section, const std::wstring& key, const wchar_t* def) {
    std::wstring value;
    // An empty stored value counts as missing, so writing an empty string makes later reads return
    // the default.
    if (!GetValue(section, key, value) || value.empty()) return def ? std::wstring(def) : std::wstring();
    return value;
}

int IQovSettingsBase::GetInt(const std::wstring& section, const std::wstring& key, int def) {
    std::wstring value;
    if (!GetValue(section, key, value) || value.empty()) return def;
    return ParseInt(value);
}

BOOL IQovSettingsBase::GetBool(const std::wstring& section, const std::wstring& key, BOOL def) {
    std::wstring value;
    if (!GetValue(section, key, value) || value.empty()) return def;
    // Only numbers count: "1" and "-5" give TRUE, while a word such as "yes" has no leading
    // digits, parses as 0 and gives FALSE.
    return ParseInt(value) != 0;
}

BOOL IQovSettingsBase::SetString(const std::wstring& section, const std::wstring& key, const std::wstring& value,
                                 unsigned flags) {
    return SetValue(section, key, value, flags);
}

BOOL IQovSettingsBase::SetInt(const std::wstring& section, const std::wstring& key, int value, unsigned flags) {
    return SetValue(section, key, QovIntToStr(value), flags);
}

BOOL IQovSettingsBase::SetBool(const std::wstring& section, const std::wstring& key, BOOL value, unsigned flags) {
    return SetValue(section, key, value ? L"1" : L"0", flags);
}

// CMorvekSettingsSection

std::wstring CMorvekSettingsSection::GetString(const std::wstring& key, const std::wstring& def) const {
    // A section that was never filled is valid to read from and answers with the defaults.
    if (!m_section) return def;
    CQovBstr value;
    const HRESULT hr = m_section->GetString(CQovBstr(key), value.Address());
    if (FAILED(hr)) MorvekLog(QovFormatMessage1(L"Failed to read string: %1!", key));
    // Only S_OK carries a value. Another success code, such as S_FALSE, gives the default without
    // a log entry; real failures were logged above.
    if (hr != S_OK) return def;
    return value.Text();
}

int CMorvekSettingsSection::GetInt(const std::wstring& key, int def) const {
    if (!m_section) return def;
    LONG value = def;
    const HRESULT hr = m_section->GetInt(CQovBstr(key), &value);
    if (FAILED(hr)) MorvekLog(QovFormatMessage1(L"Failed to read string: %1!", key));
    return hr == S_OK ? static_cast<int>(value) : def;
}

BOOL CMorvekSettingsSection::GetBool(const std::wstring& key, BOOL def) const {
    if (!m_section) return def;
    VARIANT_BOOL value = def ? VARIANT_TRUE : VARIANT_FALSE;
    const HRESULT hr = m_section->GetBool(CQovBstr(key), &value);
    if (FAILED(hr)) MorvekLog(QovFormatMessage1(L"Failed to read string: %1!", key));
    if (hr != S_OK) return def;
    // VARIANT_TRUE is -1, so the comparison turns it into an ordinary BOOL of 1.
    return value != 0;
}

// CMorvekSettings

CMorvekSettings::CMorvekSettings() : m_fileName() { Init(); }

CMorvekSettings::CMorvekSettings(const std::wstring& fileName) : m_fileName(fileName) { Init(); }

void CMorvekSettings::Init() {
    // Built first so that it is destroyed after this store, whose destructor may still log.
    MorvekGetGlobal();
    ComPtr<IQovSettings> settings = MorvekCreateSettingsObject();
    if (!settings) {
        MorvekLog(L"Failed to create IQovSettings");
        return;
    }
    m_settings = settings.Detach();
    // The default name is used only when the constructor was given none.
    if (m_fileName.empty()) m_fileName = MorvekGetSettingsFileName();
    Open();
}

CMorvekSettings::~CMorvekSettings() {
    // Writes made with QOV_SETTINGS_NO_SAVE and never followed by a save would be lost otherwise.
    if (m_settings && IsModified()) Save();
}

BOOL CMorvekSettings::Open() {
    if (!m_settings) return FALSE;
    // Taken before the read: a save by another process while we read makes the file newer than this,
    // so the next access reopens it instead of missing that save.
    const ULONGLONG stamp = FileStamp(m_fileName);
    // A failed open leaves m_fileTime as it was, so a file newer than that time is tried again on
    // the next access.
    if (FAILED(m_settings->Open(CQovBstr(m_fileName)))) {
        MorvekLog(QovFormatMessage1(L"Failed to open settings file; %1", m_fileName));
        return FALSE;
    }
    m_fileTime = stamp;
    // The engine dropped what was not saved yet; this process's writes still stand over the new file.
    for (const PendingChange& change : m_pending) ApplyToEngine(change);
    return TRUE;
}

// Used for a new change and for the replay in Open. Changes must be replayed in the order they
// were made, since a clear followed by a set gives a different result from the reverse.
BOOL CMorvekSettings::ApplyToEngine(const PendingChange& change) {
    if (change.clear) return SUCCEEDED(m_settings->ClearSection(CQovBstr(change.section)));
    return SUCCEEDED(m_settings->SetString(CQovBstr(change.section), CQovBstr(change.key), CQovBstr(change.value)));
}

BOOL CMorvekSettings::IsModified() {
    if (!m_settings) return FALSE;
    VARIANT_BOOL modified = VARIANT_FALSE;
    // An engine that cannot answer counts as unmodified, so the destructor does not try to save
    // then.
    if (FAILED(m_settings->get_Modified(&modified))) return FALSE;
    return modified != VARIANT_FALSE;
}

void CMorvekSettings::ReloadIfChanged() {
    if (!m_settings) return;
    // Equal or older times count as unchanged, so the usual access costs one query of the file's
    // attributes.
    if (FileStamp(m_fileName) <= m_fileTime) return;
    // Only logged, since Open puts the pending writes back on top of the new contents.
    if (IsModified()) MorvekLog(L"Settings is modified before reload!");
    IQovGlobal* global = MorvekGetGlobal();
    global->WriteDebugLog(L"Reload_Settings_Begin");
    Open();
    global->WriteDebugLog(L"Reload_Settings_End");
}

BOOL CMorvekSettings::Save() {
    if (!m_settings) return FALSE;
    if (FAILED(m_settings->Save())) {
        // The file time stays behind, so another process's newer file is still picked up; the
        // changes stay pending for the next save.
        MorvekLog(QovFormatMessage1(L"Failed to save settings file: %1", m_fileName));
        return FALSE;
    }
    // Takes the time our own save gave the file; otherwise the next access would see it as changed
    // and reload it.
    m_fileTime = FileStamp(m_fileName);
    m_pending.clear();
    return TRUE;
}

BOOL CMorvekSettings::GetValue(const std::wstring& section, const std::wstring& key, std::wstring& value) {
    if (!m_settings) return FALSE;
    // A read can therefore reopen the file and return a value another process has saved since the
    // last access.
    ReloadIfChanged();
    CQovBstr text;
    if (FAILED(m_settings->GetString(CQovBstr(section), CQovBstr(key), text.Address()))) {
        MorvekLog(QovFormatMessage2(L"Failed to read string: %1.%2!", section, key));
        return FALSE;
    }
    value = text.Text();
    return TRUE;
}

BOOL CMorvekSettings::SetValue(const std::wstring& section, const std::wstring& key, const std::wstring& value,
                               unsigned flags) {
    if (!m_settings) return FALSE;
    // Reloading comes before the write, so that the change lands on the newest contents and a
    // later save does not put back old values of other keys.
    ReloadIfChanged();
    PendingChange change{false, section, key, value};
    if (!ApplyToEngine(change)) {
        MorvekLog(QovFormatMessage3(L"Failed to write string: %1.%2=%3!", section, key, value));
        return FALSE;
    }
    // Recorded only once the engine has accepted it, and before Save, so that a failed save leaves
    // it in the list for a later replay.
    m_pending.push_back(std::move(change));
    if (flags & QOV_SETTINGS_NO_SAVE) return TRUE;
    return Save();
}

// Takes no flags and saves at once, which also writes out earlier changes made with
// QOV_SETTINGS_NO_SAVE.
BOOL CMorvekSettings::ClearSection(const std::wstring& section) {
    if (!m_settings) return FALSE;
    ReloadIfChanged();
    PendingChange change{true, section, std::wstring(), std::wstring()};
    if (!ApplyToEngine(change)) {
        MorvekLog(QovFormatMessage1(L"Failed to clear section: %1", section));
        return FALSE;
    }
    m_pending.push_back(std::move(change));
    return Save();
}

BOOL CMorvekSettings::GetSection(const std::wstring& section, CMorvekSettingsSection& out) {
    if (!m_settings) return FALSE;
    // The file is checked here only. Reads through the returned section go straight to its object
    // and do not look for a newer file, so fetch the section again to notice one.
    ReloadIfChanged();
    ComPtr<IDispatch> object;
    const HRESULT hr = m_settings->GetSection(CQovBstr(section), object.GetAddressOf());
    if (hr != S_OK || !object) return FALSE;
    // Drops the section held before, so a failed conversion cannot leave the caller reading from
    // the old one.
    out.Ptr().Reset();
    return SUCCEEDED(object.As(&out.Ptr())) && out.Get() != nullptr;
}

// CMorvekSettingsEx

BOOL CMorvekSettingsEx::Save() { return MorvekGetSettings()->Save(); }

BOOL CMorvekSettingsEx::GetValue(const std::wstring& section, const std::wstring& key, std::wstring& value) {
    // Going through the shared instance means sharing its pending changes and file time, so a
    // write made here is seen by every other user of that instance.
    return MorvekGetSettings()->GetValue(section, key, value);
}

BOOL CMorvekSettingsEx::SetValue(const std::wstring& section, const std::wstring& key, const std::wstring& value,
                                 unsigned flags) {
    return MorvekGetSettings()->SetValue(section, key, value, flags);
}

BOOL CMorvekSettingsEx::ClearSection(const std::wstring& section) {
    return MorvekGetSettings()->ClearSection(section);
}

// Process-wide store

ComPtr<IQovSettings> MorvekCreateSettingsObject() {
    return QovCreateAppDllObject<IQovSettings>(L"MorvekCore.dll", CLSID_QovSettings);
}

CMorvekSettings& MorvekGetSettingsInstance() {
    // Built on the first call and destroyed at process exit, where the destructor saves what is
    // still unsaved.
    static CMorvekSettings settings;
    return settings;
}

IQovSettingsBase* MorvekGetSettings() { return &MorvekGetSettingsInstance(); }

BOOL MorvekGetSettingsSection(const std::wstring& section, CMorvekSettingsSection& out) {
    return MorvekGetSettingsInstance().GetSection(section, out);
}

CMorvekSettingsSection MorvekGetSettingsSection(const std::wstring& section) {
    CMorvekSettingsSection out;
    // The result is not checked: on failure the returned section stays empty and its reads give
    // the defaults.
    MorvekGetSettingsSection(section, out);
    return out;
}
