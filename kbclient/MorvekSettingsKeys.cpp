/*
 * Reads and writes the shared settings through small typed helpers that all go to the one store
 * behind MorvekGetSettings. Plain switches come from a macro that makes a getter and a setter from
 * one line, while settings with limits, dates or composed text have functions of their own. Limits
 * are applied where the value is used: some on reading, some on writing. The full-text search type
 * is the exception, as it lives in the knowledge base's meta values and not in the settings store.
 */
#include "kbclient/MorvekSettingsKeys.h"

#include "foundation/QovMessage.h"
#include "foundation/QovPath.h"
#include "foundation/QovSettings.h"
#include "kbclient/MorvekDatabase.h"

namespace {

// The store is asked for anew on each access and used at once without a null test, so the settings
// must be available before any accessor here is called.
IQovSettingsBase* Store() { return MorvekGetSettings(); }

BOOL GetBool(const wchar_t* section, const wchar_t* key, BOOL def) { return Store()->GetBool(section, key, def); }
BOOL SetBool(const wchar_t* section, const wchar_t* key, BOOL value) { return Store()->SetBool(section, key, value, 0); }
int GetInt(const wchar_t* section, const wchar_t* key, int def) { return Store()->GetInt(section, key, def); }
BOOL SetInt(const wchar_t* section, const wchar_t* key, int value) { return Store()->SetInt(section, key, value, 0); }
std::wstring GetText(const wchar_t* section, const wchar_t* key, const wchar_t* def) {
    return Store()->GetString(section, key, def);
}
BOOL SetText(const wchar_t* section, const wchar_t* key, const std::wstring& value) {
    return Store()->SetString(section, key, value, 0);
}

// 10080 minutes. In milliseconds that is 604,800,000, which fits a signed 32-bit integer with its
// limit of 2,147,483,647.
constexpr int kMaxSyncMinutes = 7 * 24 * 60;

}  // namespace

// The boolean pairs are all alike: one line each keeps section, key and default side by side.
#define QOV_BOOL_SETTING(name, section, key, def)                      \
    BOOL MorvekGet##name() { return GetBool(L"" section, L"" key, def); } \
    BOOL MorvekSet##name(BOOL value) { return SetBool(L"" section, L"" key, value); }

// This line makes MorvekGetSyncEnabled and MorvekSetSyncEnabled. The section and key must be
// string literals, because the macro joins them to L"" to make them wide. The first argument forms
// only the function names and may differ from the key: ImageViewEnable uses the key "Enable".
// Changing a section or key text here leaves values already stored under the old one unread.
QOV_BOOL_SETTING(SyncEnabled, "Sync", "SyncEnabled", TRUE)
QOV_BOOL_SETTING(ShowResult, "Sync", "ShowResult", FALSE)
QOV_BOOL_SETTING(Https, "Sync", "Https", FALSE)
QOV_BOOL_SETTING(UseTemplate, "DisplayTemplate", "UseTemplate", FALSE)
QOV_BOOL_SETTING(ImageViewEnable, "ImageView", "Enable", TRUE)
QOV_BOOL_SETTING(UseDefaultBrowser, "DocumentView", "UseDefaultBrowser", FALSE)
QOV_BOOL_SETTING(ShowShareView, "WebCapture", "ShowShareView", TRUE)
QOV_BOOL_SETTING(ShowWeekNumbers, "Calendar", "ShowWeekNumbers", TRUE)
QOV_BOOL_SETTING(AutoShow, "AttachmentsView", "AutoShow", TRUE)
QOV_BOOL_SETTING(OnTop, "AttachmentsView", "OnTop", TRUE)
QOV_BOOL_SETTING(EditDocumentAsDefault, "QovExplorer", "EditDocumentAsDefault", FALSE)
QOV_BOOL_SETTING(CloseToTray, "QovExplorer", "CloseToTray", TRUE)
QOV_BOOL_SETTING(EnableGlobalPlugins, "QovExplorer", "EnableGlobalPlugins", TRUE)
QOV_BOOL_SETTING(StatusBarVisible, "QovExplorer", "StatusBarVisible", TRUE)
QOV_BOOL_SETTING(AutoLocateNote, "QovExplorer", "AutoLocateNote", TRUE)
QOV_BOOL_SETTING(IncludeSubFolders, "CategoryTreeCtrl", "IncludeSubFolders", FALSE)
QOV_BOOL_SETTING(IncludeChildTags, "CategoryTreeCtrl", "IncludeChildTags", FALSE)
QOV_BOOL_SETTING(TagsAnd, "CategoryTreeCtrl", "TagsAnd", TRUE)
QOV_BOOL_SETTING(HScrollBar, "CategoryTreeCtrl", "HScrollBar", FALSE)
QOV_BOOL_SETTING(SingleExpand, "CategoryTreeCtrl", "SingleExpand", FALSE)
QOV_BOOL_SETTING(PromptSave, "Editor", "PromptSave", TRUE)
QOV_BOOL_SETTING(AutoSaveDocument, "Editor", "AutoSaveDocument", TRUE)
QOV_BOOL_SETTING(UsingOle, "Explorer", "UsingOle", FALSE)
QOV_BOOL_SETTING(EditNoteWithHtmlEditor, "EditDocument", "EditNoteWithHtmlEditor", FALSE)
QOV_BOOL_SETTING(SingleApp, "Common", "SingleApp", TRUE)
QOV_BOOL_SETTING(DefaultReadMode, "Common", "DefaultReadMode", TRUE)
QOV_BOOL_SETTING(DefaultInNewTab, "Common", "DefaultInNewTab", FALSE)
QOV_BOOL_SETTING(GUIDAsDocumentFileName, "Globals", "GUIDAsDocumentFileName", FALSE)
QOV_BOOL_SETTING(ConvertToHTML, "Import", "ConvertToHTML", TRUE)
QOV_BOOL_SETTING(UseOffice, "Import", "UseOffice", TRUE)

#undef QOV_BOOL_SETTING

int MorvekGetSyncMinutes() {
    // 0 or less would make every idle pass start a sync; the cap keeps minutes * 60000 within range.
    const int minutes = GetInt(L"Sync", L"SyncMinutes", 15);
    // A stored 0 or -5 gives 1, and 20000 gives 10080.
    if (minutes < 1) return 1;
    return minutes > kMaxSyncMinutes ? kMaxSyncMinutes : minutes;
}
// Stores the number unchanged; the limits act on reading, so a value written to the store in some
// other way is held to them as well.
BOOL MorvekSetSyncMinutes(int minutes) { return SetInt(L"Sync", L"SyncMinutes", minutes); }

std::wstring MorvekGetDefaultTemplate() {
    // The temporary path string lives until the end of this statement, long enough for GetText to
    // return a string of its own.
    return GetText(L"DisplayTemplate", L"DefaultTemplate", (QovGetAppPath() + L"templates\\display\\default.voq").c_str());
}
BOOL MorvekSetDefaultTemplate(const std::wstring& path) {
    // The file is tested only when the setting is written. If it is deleted later,
    // MorvekGetDefaultTemplate still returns its path, so a reader must be ready for a missing
    // file.
    if (!QovIsFileExists(path)) return FALSE;
    return SetText(L"DisplayTemplate", L"DefaultTemplate", path);
}

// Only the month and day of the stored date count; its year is dropped. A stored 29 February 2024
// read in 2025 gives 28 February 2025, and a stored 5 September 2020 gives 5 September 2025.
CQovDateTime MorvekGetFirstWeek() {
    const int year = QovGetCurrentTime().GetYear();
    const std::wstring text = GetText(L"Calendar", L"FirstWeek", L"");
    if (text.empty()) return CQovDateTime(year, 1, 1, 0, 0, 0);
    const CQovDateTime stored = QovStringToDateTimeOrNow(text);
    const int month = stored.GetMonth();
    int day = stored.GetDay();
    // 28 February in every year, so that the first week does not move between leap and other years.
    if (month == 2 && day == 29) day = 28;
    return CQovDateTime(year, month, day, 0, 0, 0);
}
BOOL MorvekSetFirstWeek(const CQovDateTime& date) {
    // The text form turns a date it cannot hold into now, time included; today keeps the time at 0.
    CQovDateTime day = date.GetDate();
    // The validity test comes first, so that the year is only asked of a real date. The years 1990
    // and 2050 are still accepted; 1989 and 2051 are replaced by today.
    if (!day.IsValid() || day.GetYear() < 1990 || day.GetYear() > 2050) day = QovGetCurrentTime().GetDate();
    return SetText(L"Calendar", L"FirstWeek", QovDateTimeToString(day));
}

// The action's name is itself the key, so a new action needs no accessor of its own. Only a null
// default is replaced by "NoAction"; any other pointer is passed on as it is.
std::wstring MorvekGetUserAction(const std::wstring& action, const wchar_t* def) {
    return Store()->GetString(L"UserActions", action, def ? def : L"NoAction");
}
BOOL MorvekSetUserAction(const std::wstring& action, const std::wstring& value) {
    return Store()->SetString(L"UserActions", action, value, 0);
}

std::wstring MorvekGetExplorerDoubleClickAction() { return GetText(L"QovExplorer", L"DoubleClickAction", L"NewNote"); }
BOOL MorvekSetExplorerDoubleClickAction(const std::wstring& value) {
    return SetText(L"QovExplorer", L"DoubleClickAction", value);
}

// The default of 2 means that the user is asked until another choice is stored.
int MorvekGetSaveDestination() { return GetInt(L"QovExplorer", L"SaveDestination", 2); }
BOOL MorvekSetSaveDestination(int value) { return SetInt(L"QovExplorer", L"SaveDestination", value); }

BOOL MorvekSetDefaultEditor(const std::wstring& value) { return SetText(L"Editor", L"DefaultEditor2", value); }

// No limits are applied here, unlike the sync minutes: 0 or a negative number comes back as
// stored, so the caller has to expect it.
int MorvekGetAutoSaveMinutes() { return GetInt(L"Editor", L"AutoSaveMinutes", 3); }
BOOL MorvekSetAutoSaveMinutes(int minutes) { return SetInt(L"Editor", L"AutoSaveMinutes", minutes); }

// With both switches on and a tab size of 4 the line holds /TabAsSpace=1, /TabSize=4 and
// /EnterInsertDiv=1. The switches are written as 1 or 0, and the tab text goes in as stored,
// without quotes.
std::wstring MorvekGetEditorOptionsCommandLine() {
    return QovFormatMessage4(L"/TabAsSpace=%1 /TabSize=%2 /TabText=%3 /EnterInsertDiv=%4",
                             GetBool(L"Editor", L"TabAsSpace", TRUE) ? L"1" : L"0",
                             std::to_wstring(GetInt(L"Editor", L"TabSize", 4)), GetText(L"Editor", L"TabText", L""),
                             GetBool(L"Editor", L"EnterInsertDiv", TRUE) ? L"1" : L"0");
}

std::wstring MorvekGetLastUserName() { return GetText(L"Common", L"LastUserName", L""); }
BOOL MorvekSetLastUserName(const std::wstring& value) { return SetText(L"Common", L"LastUserName", value); }

// The position in the list is the type number, so the order must match the switch in
// MorvekFullTextSearchTypeToText. The comparison is ordinal and does not depend on the user's
// language: "windowssearch" gives 1 everywhere.
int MorvekFullTextSearchTypeFromText(const std::wstring& text) {
    static const wchar_t* const names[] = {L"None", L"WindowsSearch", L"GoogleDesktop"};
    for (int i = 0; i < 3; ++i)
        if (::CompareStringOrdinal(text.c_str(), static_cast<int>(text.size()), names[i], -1, TRUE) == CSTR_EQUAL)
            return i;
    // Reached by "Qov" as well as by empty or unknown text; the caller cannot tell these apart.
    return 3;
}

// Numbers outside 0 to 2 share one text, so a type of 7 is written as "Qov" and reads back as 3.
std::wstring MorvekFullTextSearchTypeToText(int type) {
    switch (type) {
        case 0: return L"None";
        case 1: return L"WindowsSearch";
        case 2: return L"GoogleDesktop";
        default: return L"Qov";
    }
}

// No database gives 0, "None", whereas a database whose stored text is not recognised gives 3.
int MorvekGetFullTextSearchType(CMorvekDatabase* database) {
    if (!database) return 0;
    return MorvekFullTextSearchTypeFromText(database->GetMeta(L"FullTextSearch", L"Type"));
}

// The type is stored as its name and not as its number, so the names must stay as they are for
// existing knowledge bases to read back correctly.
BOOL MorvekSetFullTextSearchType(CMorvekDatabase* database, int type) {
    if (!database) return FALSE;
    return database->SetMeta(L"FullTextSearch", L"Type", MorvekFullTextSearchTypeToText(type));
}
