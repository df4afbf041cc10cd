// The data store (the user's folder of settings, log and product INI file, with its Data\ folder),
// the product's temp folders and the skin folders.
#pragma once

#include <windows.h>

#include <string>

#include "foundation/QovTypes.h"

// Data store.

// The data-store root, ending with a backslash; its Data\ folder is created. The root is worked out
// on the first call and kept, so one run never asks the user twice and never splits its files over
// two roots.
std::wstring MorvekGetDataStorePath();
// DataStore of the product's key; when empty, that of the older key, copied into the product's key.
std::wstring MorvekGetRegistryDataStore();
// Writes DataStore (with a trailing backslash) under the product's key.
BOOL MorvekSetRegistryDataStore(const std::wstring& path);
// [Common] Portable / DEV of the program folder's product INI file equal "1"; tested once.
BOOL MorvekIsPortable();
BOOL QovIsDevMode();
// <program folder> + the data-store folder name when portable, else empty.
std::wstring MorvekGetPortableDataStore();
// "Va Rorarozir\", or "Quilldar Data\" for the product Quilldar.
std::wstring MorvekGetDataStoreFolderName();
// The user's pick between two existing stores through MorvekControls.dll of the program folder; the
// portable store when the library, its export or the pick fails.
std::wstring MorvekChooseDataStore(const std::wstring& registryStore, const std::wstring& portableStore);
// <root>Data\, created.
std::wstring MorvekGetDataPath();
// Backup of the product's key with a backslash, created; when empty, <root>Backup\ (not created).
std::wstring MorvekGetBackupPath();
BOOL MorvekSetBackupPath(const std::wstring& path);

std::wstring MorvekGetSettingsFolder();     // the data-store root
std::wstring MorvekGetSettingsFileTitle();  // the inner product name
// <root><InnerProductName>.xml and .log, each worked out once per process.
std::wstring MorvekGetSettingsFileName();
std::wstring MorvekGetLogFileName();

// Temp folders.

// <system temp><ProductName>\, created on every call.
std::wstring QovGetProductTempPath();
// <system temp>QovHtmlEditor\<tick count>\, created.
std::wstring QovGetHtmlEditorTempPath();

// Skins: <program folder>skins\<name>\ each; "default" is the fall-back.

std::wstring QovGetSkinPath(const std::wstring& name);
std::wstring QovGetDefaultSkinPath();
// Settings [Common] Skin, read once; "default" when empty or when its folder is missing.
std::wstring QovGetCurrentSkinName();
std::wstring QovGetCurrentSkinPath();
// Makes name current and saves it in the settings; always TRUE.
BOOL QovSetCurrentSkinName(const std::wstring& name);
std::wstring QovGetSkinIniFileName();
// The file in the current skin when it is there, else in the default skin.
std::wstring QovGetSkinFileName(const std::wstring& file);
// The icon of QovGetSkinFileName(file) at the given size; null when the file is missing.
HICON QovLoadSkinIcon(const std::wstring& file, int cx, int cy);
// Appends "<folder name>=<display name>" per skin folder.
void QovGetSkins(QovStringArray& list);
