/*
 * Decides where the program keeps its files and builds the folder and file names from that. The
 * root is chosen once per process from the account, the registry, the portable switch or the
 * documents folder, and the data, default backup, settings and log paths are all built on it. A
 * new DataStore value written after that choice therefore counts only from the next start. The
 * skin functions share one remembered skin name and fall back to the default skin file by file.
 */
#include "foundation/QovDataStore.h"

#include <shlwapi.h>

#include "foundation/QovIdentity.h"
#include "foundation/QovIniFile.h"
#include "foundation/QovPath.h"
#include "foundation/QovProductIni.h"
#include "foundation/QovRegistry.h"
#include "foundation/QovSettings.h"
#include "foundation/QovSystem.h"
#include "winlayer/com.h"
#include "winlayer/strings.h"

namespace {

const wchar_t kOlderKey[] = L"Software\\Pelmora\\Qov";

bool FolderExists(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    // INVALID_FILE_ATTRIBUTES has all bits set, so without the first test a missing path would
    // pass as a folder.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// A relative store would move with the working folder, so only an absolute, existing folder counts.
bool IsUsableStore(const std::wstring& path) {
    return !path.empty() && !::PathIsRelativeW(path.c_str()) && FolderExists(path);
}

bool ProgramIniSwitch(const wchar_t* key) { return QovGetAppIniString(L"Common", key, L"") == L"1"; }

struct DataStoreRoot {
    std::wstring path;
    bool programFolder = false;  // the SYSTEM account keeps its files beside the program
};

// The SYSTEM account is settled first, before the registry or the portable switch is looked at.
// For other users the chooser runs only when both stores are usable; a single usable store wins
// without a question, and the documents folder is the last resort.
DataStoreRoot WorkOutDataStoreRoot() {
    DataStoreRoot root;
    if (QovIsSystemUser()) {
        root.path = QovGetAppPath();
        root.programFolder = true;
        return root;
    }
    std::wstring registryStore = MorvekGetRegistryDataStore();
    std::wstring portableStore = MorvekGetPortableDataStore();
    // An unusable store is treated as if it were not set. If the registry names a deleted folder
    // and the portable one exists, the portable store is taken without asking.
    if (!IsUsableStore(registryStore)) registryStore.clear();
    if (!IsUsableStore(portableStore)) portableStore.clear();

    if (!registryStore.empty() && !portableStore.empty())
        root.path = MorvekChooseDataStore(registryStore, portableStore);
    else if (!registryStore.empty())
        root.path = registryStore;
    else if (!portableStore.empty())
        root.path = portableStore;
    else
        root.path = QovGetMyDocumentsPath() + MorvekGetDataStoreFolderName();
    // Callers append names such as "Data\" directly, and a store read from the registry may lack
    // the final backslash.
    QovPathAddBackslash(root.path);
    return root;
}

BOOL WriteFolderValue(const wchar_t* name, const std::wstring& path) {
    std::wstring folder = path;
    QovPathAddBackslash(folder);
    return QovWriteRegString(HKEY_CURRENT_USER, QovGetRegKeyPath().c_str(), name, folder.c_str());
}

// The current skin name, empty until first asked.
std::wstring& CurrentSkinName() {
    static std::wstring name;
    return name;
}

}  // namespace

// Data store.

std::wstring MorvekGetDataStorePath() {
    static const DataStoreRoot root = WorkOutDataStoreRoot();
    // Runs on every call, not just the first, so a Data folder deleted during the run is made
    // again. It also creates a documents store that does not exist yet.
    if (!root.programFolder) QovEnsurePathExists(root.path + L"Data\\");
    return root.path;
}

std::wstring MorvekGetRegistryDataStore() {
    const std::wstring productKey = QovGetRegKeyPath();
    std::wstring store = QovGetRegString(HKEY_CURRENT_USER, productKey.c_str(), L"DataStore", L"");
    if (!store.empty()) return store;
    // The older key is read only while the product's key has no value. Copying it means later
    // calls stop at the first read; the older value itself is left in place. The path is not
    // checked here, since WorkOutDataStoreRoot does that.
    store = QovGetRegString(HKEY_CURRENT_USER, kOlderKey, L"DataStore", L"");
    if (!store.empty()) QovWriteRegString(HKEY_CURRENT_USER, productKey.c_str(), L"DataStore", store.c_str());
    return store;
}

BOOL MorvekSetRegistryDataStore(const std::wstring& path) { return WriteFolderValue(L"DataStore", path); }

BOOL MorvekIsPortable() {
    // Kept for the process, so an edit of the INI file takes effect at the next start.
    static const BOOL portable = ProgramIniSwitch(L"Portable");
    return portable;
}

BOOL QovIsDevMode() {
    static const BOOL dev = ProgramIniSwitch(L"DEV");
    return dev;
}

std::wstring MorvekGetPortableDataStore() {
    return MorvekIsPortable() ? QovGetAppPath() + MorvekGetDataStoreFolderName() : std::wstring();
}

std::wstring MorvekGetDataStoreFolderName() {
    return wstr::EqualNoCase(QovGetProductName(), L"Quilldar") ? L"Quilldar Data\\" : L"Va Rorarozir\\";
}

std::wstring MorvekChooseDataStore(const std::wstring& registryStore, const std::wstring& portableStore) {
    using SelectDataStore = HRESULT(WINAPI*)(const wchar_t* registryStore, const wchar_t* portableStore,
                                             BSTR* chosen);
    // By full path only: a bare name would let the search order pick up some other library.
    const std::wstring library = QovGetAppPath() + L"MorvekControls.dll";
    HMODULE module = ::LoadLibraryExW(library.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!module) return portableStore;
    std::wstring choice;
    if (auto select = reinterpret_cast<SelectDataStore>(::GetProcAddress(module, "MorvekSelectDataStore"))) {
        // Both stores go as BSTRs, which serve a library that reads them as plain texts too.
        CQovBstr registryText(registryStore), portableText(portableStore), chosen;
        // The pick is put into a string of our own before the library is freed. A failing result
        // or an empty pick leaves it empty, which leads to the portable store below.
        if (SUCCEEDED(select(registryText, portableText, chosen.Address()))) choice = chosen.Text();
    }
    ::FreeLibrary(module);
    return choice.empty() ? portableStore : choice;
}

std::wstring MorvekGetDataPath() {
    const std::wstring path = MorvekGetDataStorePath() + L"Data\\";
    // Needed for the SYSTEM account, where MorvekGetDataStorePath does not create the Data folder.
    QovEnsurePathExists(path);
    return path;
}

std::wstring MorvekGetBackupPath() {
    std::wstring path = QovGetRegString(HKEY_CURRENT_USER, QovGetRegKeyPath().c_str(), L"Backup", L"");
    if (path.empty()) return MorvekGetDataStorePath() + L"Backup\\";
    QovPathAddBackslash(path);
    QovEnsurePathExists(path);
    return path;
}

BOOL MorvekSetBackupPath(const std::wstring& path) { return WriteFolderValue(L"Backup", path); }

std::wstring MorvekGetSettingsFolder() { return MorvekGetDataStorePath(); }

std::wstring MorvekGetSettingsFileTitle() { return QovGetInnerProductName(); }

std::wstring MorvekGetSettingsFileName() {
    static const std::wstring name = MorvekGetSettingsFolder() + MorvekGetSettingsFileTitle() + L".xml";
    return name;
}

std::wstring MorvekGetLogFileName() {
    static const std::wstring name = MorvekGetSettingsFolder() + MorvekGetSettingsFileTitle() + L".log";
    return name;
}

// Temp folders.

namespace {
std::wstring SystemTempFolder() {
    std::wstring path = QovGetTempPath();
    QovPathAddBackslash(path);
    return path;
}
}  // namespace

std::wstring QovGetProductTempPath() {
    const std::wstring path = SystemTempFolder() + QovGetProductName() + L"\\";
    QovEnsurePathExists(path);
    return path;
}

std::wstring QovGetHtmlEditorTempPath() {
    // The tick count gives calls at different times separate folders, so a caller must keep the
    // returned path: asking again later names another folder.
    const std::wstring path = SystemTempFolder() + L"QovHtmlEditor\\" + std::to_wstring(::GetTickCount()) + L"\\";
    QovEnsurePathExists(path);
    return path;
}

// Skins.

std::wstring QovGetSkinPath(const std::wstring& name) { return QovGetAppPath() + L"skins\\" + name + L"\\"; }

std::wstring QovGetDefaultSkinPath() {
    static const std::wstring path = QovGetSkinPath(L"default");
    return path;
}

std::wstring QovGetCurrentSkinName() {
    std::wstring& name = CurrentSkinName();
    // An empty name means that the setting has not been read yet.
    if (name.empty()) {
        // Read once: a later change by another process is not seen in this run.
        const std::wstring setting = MorvekGetSettings()->GetString(L"Common", L"Skin");
        // The fall-back to "default" is only remembered, not saved, so the user's setting survives
        // while its skin folder is missing.
        name = (setting.empty() || !FolderExists(QovGetSkinPath(setting))) ? L"default" : setting;
    }
    return name;
}

std::wstring QovGetCurrentSkinPath() { return QovGetSkinPath(QovGetCurrentSkinName()); }

BOOL QovSetCurrentSkinName(const std::wstring& name) {
    // The name is not checked against the skin folders. With a missing folder it stays current for
    // this run, and QovGetSkinFileName then finds each file in the default skin.
    CurrentSkinName() = name;
    MorvekGetSettings()->SetString(L"Common", L"Skin", name);
    return TRUE;
}

std::wstring QovGetSkinIniFileName() { return QovGetCurrentSkinPath() + L"skin.ini"; }

std::wstring QovGetSkinFileName(const std::wstring& file) {
    const std::wstring inCurrent = QovGetCurrentSkinPath() + file;
    // The default skin's path is returned untested, so the file may exist in neither skin;
    // QovLoadSkinIcon tests again for that reason.
    return QovIsFileExists(inCurrent) ? inCurrent : QovGetDefaultSkinPath() + file;
}

HICON QovLoadSkinIcon(const std::wstring& file, int cx, int cy) {
    const std::wstring path = QovGetSkinFileName(file);
    if (!QovIsFileExists(path)) return nullptr;
    // The icon is loaded without LR_SHARED, so the caller owns it and must free it with
    // DestroyIcon.
    return static_cast<HICON>(::LoadImageW(nullptr, path.c_str(), IMAGE_ICON, cx, cy, LR_LOADFROMFILE));
}

void QovGetSkins(QovStringArray& list) {
    QovStringArray folders;
    QovEnumFolders(QovGetAppPath() + L"skins\\", folders);
    for (const std::wstring& folder : folders) {
        const std::wstring name = QovExtractLastPathName(folder);
        std::wstring display;
        CQovIniFileEx ini;
        if (ini.LoadFromFile(folder + L"\\skin.ini")) display = ini.GetLocalizedString(L"Skin", L"Name", name);
        // Covers both a skin.ini that cannot be loaded and an empty localized name: a folder
        // "dark" without the file is listed as "dark=dark".
        if (display.empty()) display = name;
        list.push_back(name + L"=" + display);
    }
}
