// The settings the product's programs share, one typed accessor per key and direction, so that each
// key's section, name, type and default are written down once. Every setter saves at once.
#pragma once

#include <windows.h>

#include <string>

#include "foundation/QovDateTime.h"

class CMorvekDatabase;

// [Sync]
// Minutes between syncs, 15 when empty; kept within 1 .. 10080 (a week) so that a bad value can
// neither start a sync on every idle pass nor overflow the interval.
int MorvekGetSyncMinutes();
BOOL MorvekSetSyncMinutes(int minutes);
BOOL MorvekGetSyncEnabled();
BOOL MorvekSetSyncEnabled(BOOL enabled);
BOOL MorvekGetShowResult();
BOOL MorvekSetShowResult(BOOL value);
BOOL MorvekGetHttps();
BOOL MorvekSetHttps(BOOL value);

// [DisplayTemplate]
// Default: <program folder>templates\display\default.voq, worked out on every call.
std::wstring MorvekGetDefaultTemplate();
// Writes only a path of an existing file; FALSE otherwise.
BOOL MorvekSetDefaultTemplate(const std::wstring& path);
BOOL MorvekGetUseTemplate();
BOOL MorvekSetUseTemplate(BOOL value);

BOOL MorvekGetImageViewEnable();  // [ImageView] Enable
BOOL MorvekSetImageViewEnable(BOOL value);
BOOL MorvekGetUseDefaultBrowser();  // [DocumentView] UseDefaultBrowser
BOOL MorvekSetUseDefaultBrowser(BOOL value);
BOOL MorvekGetShowShareView();  // [WebCapture] ShowShareView
BOOL MorvekSetShowShareView(BOOL value);

// [Calendar]
BOOL MorvekGetShowWeekNumbers();
BOOL MorvekSetShowWeekNumbers(BOOL value);
// The stored month and day in the current year at 00:00:00 (29 February reads as 28 February);
// 1 January of the current year when empty.
CQovDateTime MorvekGetFirstWeek();
// Stores the date's day at 00:00:00.
BOOL MorvekSetFirstWeek(const CQovDateTime& date);

// [UserActions] <action>: the caller's default, "NoAction" when it passes none.
std::wstring MorvekGetUserAction(const std::wstring& action, const wchar_t* def = nullptr);
BOOL MorvekSetUserAction(const std::wstring& action, const std::wstring& value);

// [AttachmentsView]
BOOL MorvekGetAutoShow();
BOOL MorvekSetAutoShow(BOOL value);
BOOL MorvekGetOnTop();
BOOL MorvekSetOnTop(BOOL value);

// [QovExplorer]
std::wstring MorvekGetExplorerDoubleClickAction();
BOOL MorvekSetExplorerDoubleClickAction(const std::wstring& value);
BOOL MorvekGetEditDocumentAsDefault();
BOOL MorvekSetEditDocumentAsDefault(BOOL value);
BOOL MorvekGetCloseToTray();
BOOL MorvekSetCloseToTray(BOOL value);
// 1 a given location, 2 ask for it, anything else the root folder "My Drafts".
int MorvekGetSaveDestination();
BOOL MorvekSetSaveDestination(int value);
BOOL MorvekGetEnableGlobalPlugins();
BOOL MorvekSetEnableGlobalPlugins(BOOL value);
BOOL MorvekGetStatusBarVisible();
BOOL MorvekSetStatusBarVisible(BOOL value);
BOOL MorvekGetAutoLocateNote();
BOOL MorvekSetAutoLocateNote(BOOL value);

// [CategoryTreeCtrl]
BOOL MorvekGetIncludeSubFolders();
BOOL MorvekSetIncludeSubFolders(BOOL value);
BOOL MorvekGetIncludeChildTags();
BOOL MorvekSetIncludeChildTags(BOOL value);
BOOL MorvekGetTagsAnd();
BOOL MorvekSetTagsAnd(BOOL value);
BOOL MorvekGetHScrollBar();
BOOL MorvekSetHScrollBar(BOOL value);
BOOL MorvekGetSingleExpand();
BOOL MorvekSetSingleExpand(BOOL value);

// [Editor]
BOOL MorvekSetDefaultEditor(const std::wstring& value);  // DefaultEditor2; its reader goes with the editor list
BOOL MorvekGetPromptSave();
BOOL MorvekSetPromptSave(BOOL value);
int MorvekGetAutoSaveMinutes();
BOOL MorvekSetAutoSaveMinutes(int minutes);
BOOL MorvekGetAutoSaveDocument();
BOOL MorvekSetAutoSaveDocument(BOOL value);
// "/TabAsSpace=%1 /TabSize=%2 /TabText=%3 /EnterInsertDiv=%4" from [Editor].
std::wstring MorvekGetEditorOptionsCommandLine();

BOOL MorvekGetUsingOle();  // [Explorer] UsingOle
BOOL MorvekSetUsingOle(BOOL value);
BOOL MorvekGetEditNoteWithHtmlEditor();  // [EditDocument] EditNoteWithHtmlEditor
BOOL MorvekSetEditNoteWithHtmlEditor(BOOL value);

// [Common]
std::wstring MorvekGetLastUserName();
BOOL MorvekSetLastUserName(const std::wstring& value);
BOOL MorvekGetSingleApp();
BOOL MorvekSetSingleApp(BOOL value);
BOOL MorvekGetDefaultReadMode();
BOOL MorvekSetDefaultReadMode(BOOL value);
BOOL MorvekGetDefaultInNewTab();
BOOL MorvekSetDefaultInNewTab(BOOL value);

BOOL MorvekGetGUIDAsDocumentFileName();  // [Globals] GUIDAsDocumentFileName
BOOL MorvekSetGUIDAsDocumentFileName(BOOL value);

// [Import]
BOOL MorvekGetConvertToHTML();
BOOL MorvekSetConvertToHTML(BOOL value);
BOOL MorvekGetUseOffice();
BOOL MorvekSetUseOffice(BOOL value);

// Full-text search type, a meta value of the knowledge base ([FullTextSearch] Type):
// 0 "None", 1 "WindowsSearch", 2 "GoogleDesktop", 3 "Qov".
int MorvekFullTextSearchTypeFromText(const std::wstring& text);  // without regard to case; else 3
std::wstring MorvekFullTextSearchTypeToText(int type);          // any other number: "Qov"
int MorvekGetFullTextSearchType(CMorvekDatabase* database);       // 0 without a database
BOOL MorvekSetFullTextSearchType(CMorvekDatabase* database, int type);
