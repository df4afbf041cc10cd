// The handle on one open knowledge base: the engine's database object, with every operation turned
// into a plain result (BOOL, text, reference-counted pointer, filled vector) and one log line on
// failure. List operations append to the caller's vector and never clear it. No operation touches
// an unattached object: each fails with a line (the guard's or its own) instead, and no failure
// passes for an empty or zero answer without one.
#pragma once

#include <windows.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "foundation/QovDateTime.h"
#include "foundation/QovTypes.h"
#include "contracts/MorvekCoreInterfaces.h"
#include "winlayer/com.h"

// Folder location -> (documents directly in it, documents in it and below).
using MorvekFolderCountMap = std::map<std::wstring, std::pair<int, int>>;
// Tag key -> documents carrying it.
using MorvekTagCountMap = std::map<std::wstring, int>;

class CMorvekDatabase {
public:
    CMorvekDatabase() = default;
    virtual ~CMorvekDatabase() = default;
    CMorvekDatabase(const CMorvekDatabase&) = delete;
    CMorvekDatabase& operator=(const CMorvekDatabase&) = delete;

    // Holds the object (null empties the holder); the old one is released.
    virtual void Attach(IQovDatabase* database);
    virtual ComPtr<IQovDatabase> GetDatabase();

    std::wstring GetDatabasePath();
    ComPtr<IDispatch> GetObjects(const std::wstring& kind);
    ComPtr<IDispatch> GetObjectsSince(const std::wstring& kind, const CQovDateTime& since);

    // Engine pass-throughs, in the engine's order. Unattached, BeginUpdate and EndUpdate answer
    // E_UNEXPECTED; GetDocumentCount answers -1 on failure, IsReadOnly TRUE (unknown is read-only).
    HRESULT BeginUpdate();
    HRESULT EndUpdate();
    BOOL IsOpened();
    BOOL Flush();
    BOOL DeleteObject(const std::wstring& guid);
    std::wstring GetObjectType(const std::wstring& guid);
    BOOL SetInfo(const std::wstring& name, const std::wstring& value);
    LONG GetDocumentCount();
    BOOL SetFormatVersion(LONG version);
    std::wstring GetDatabaseGUID();
    // How often the engine opened the folder again as another copy of the knowledge base; -1 when
    // it cannot tell.
    LONG GetReopenCount();
    BOOL ClearMetaSection(const std::wstring& section);
    std::wstring GetKbUserId();
    std::wstring GetKbUserName();
    BOOL SetUserInfo(const std::wstring& userId, const std::wstring& userName, const std::wstring& displayName,
                     const std::wstring& server, LONG userType, LONG userLevel, LONG userPoints);
    BOOL GetServerInfo(std::wstring& serverURL, std::wstring& kbGUID, std::wstring& kbName, std::wstring& kbType);
    BOOL GetDocumentTypes(QovStringArray& types);
    BOOL GetDocumentTypes(std::set<std::wstring>& types);  // lower-cased
    BOOL IsReadOnly();

    // Folders.
    BOOL GetRootFolders(std::vector<ComPtr<IQovFolder>>& folders);
    ComPtr<IQovFolder> GetRootFolder(const std::wstring& name, BOOL create);
    ComPtr<IQovFolder> GetRootFolderByStringId(UINT id, BOOL create);
    ComPtr<IQovFolder> GetFolderByLocation(const std::wstring& location, BOOL create);
    BOOL CreateRootFolder(const std::wstring& name, BOOL flag, ComPtr<IQovFolder>& folder);
    BOOL CreateRootFolderEx(const std::wstring& name, BOOL flag, const std::wstring& second,
                            ComPtr<IQovFolder>& folder);
    ComPtr<IQovFolder> GetDeletedItemsFolder();

    // Documents.
    ComPtr<IQovDocument> GetDocumentByGUID(const std::wstring& guid);

    // Tags; a tag group is a top-level tag whose children are tags. Names in the engine's order.
    BOOL GetTagGroups(std::vector<ComPtr<IQovTag>>& tags);
    BOOL GetAllTags(std::vector<ComPtr<IQovTag>>& tags);
    BOOL GetTagGroupNames(QovStringArray& names);
    BOOL GetAllTagNames(QovStringArray& names);
    BOOL GetAllTagTexts(QovStringArray& texts);
    BOOL CreateTag(const std::wstring& name, const std::wstring& second, ComPtr<IQovTag>& tag);
    ComPtr<IQovTag> GetTagByName(const std::wstring& name, BOOL create);
    ComPtr<IQovTag> GetTagByNameEx(const std::wstring& name, BOOL create, const std::wstring& second);
    ComPtr<IQovTag> GetTagByGUID(const std::wstring& guid);
    BOOL GetDocumentsByTags(IDispatch* tags, ComPtr<IDispatch>& documents);
    // The tags go to the engine as a new tag collection of MorvekCore.dll, an empty one included.
    BOOL GetDocumentsByTagsInFolder(IDispatch* folder, const std::vector<ComPtr<IQovTag>>& tags,
                                    ComPtr<IQovDocumentCollection>& documents);
    BOOL GetDocumentsByTagGroup(IDispatch* tagGroup, ComPtr<IDispatch>& documents);

    // Styles; names compare exactly.
    BOOL GetAllStyles(std::vector<ComPtr<IQovStyle>>& styles);
    BOOL GetAllStyleNames(QovStringArray& names);
    ComPtr<IQovStyle> GetStyleByName(const std::wstring& name);
    BOOL CreateStyle(const std::wstring& name, const std::wstring& second, LONG a, LONG b, BOOL flag, LONG c,
                     ComPtr<IQovStyle>& style);
    ComPtr<IQovStyle> GetStyleByGUID(const std::wstring& guid);
    BOOL GetDocumentsByStyleInFolder(IDispatch* folder, IDispatch* style, ComPtr<IQovDocumentCollection>& documents);

    // Attachments. File paths are only those inside the knowledge base's attachments folder.
    BOOL GetAllAttachments(std::vector<ComPtr<IQovDocumentAttachment>>& attachments);
    BOOL GetAllAttachmentFileNames(QovStringArray& fileNames);
    ComPtr<IQovDocumentAttachment> GetAttachmentByGUID(const std::wstring& guid);

    // The document or attachment a link text names; empty, without asking the engine, for a link
    // of the other kind.
    ComPtr<IQovDocument> GetDocumentFromLink(const std::wstring& link);
    ComPtr<IQovDocumentAttachment> GetAttachmentFromLink(const std::wstring& link);

    // Document lists and queries.
    BOOL GetAllDocuments(std::vector<ComPtr<IQovDocument>>& documents);
    BOOL GetAllDocumentTitles(QovStringArray& titles);
    BOOL GetDocumentsByWhere(const std::wstring& condition, ComPtr<IDispatch>& documents);
    BOOL GetDocumentsByWhere(const std::wstring& condition, std::vector<ComPtr<IQovDocument>>& documents);
    BOOL GetDocumentsByURL(const std::wstring& url, std::vector<ComPtr<IQovDocument>>& documents);
    BOOL GetDocumentsBySQL(const std::wstring& sql, const std::wstring& second,
                           std::vector<ComPtr<IQovDocument>>& documents);
    BOOL Search(const std::wstring& text, LONG a, LONG b, LONG c, ComPtr<IDispatch>& documents);
    BOOL Search(const std::wstring& text, LONG a, LONG b, LONG c, ComPtr<IQovDocumentCollection>& documents);
    BOOL GetRecentDocuments(LONG a, const std::wstring& text, LONG b, ComPtr<IDispatch>& documents);
    BOOL GetRecentDocuments(LONG a, const std::wstring& text, LONG b, ComPtr<IQovDocumentCollection>& documents);
    BOOL GetRecentDocuments(LONG a, const std::wstring& text, LONG b, std::vector<ComPtr<IQovDocument>>& documents);
    BOOL GetVirtualFolders(QovStringArray& names);
    BOOL GetVirtualFolderDocuments(const std::wstring& name, ComPtr<IDispatch>& documents);
    BOOL GetVirtualFolderDocuments(const std::wstring& name, ComPtr<IQovDocumentCollection>& documents);
    BOOL GetVirtualFolderDocuments(const std::wstring& name, std::vector<ComPtr<IQovDocument>>& documents);
    std::wstring GetVirtualFolderText(const std::wstring& name);
    // The map is cleared first.
    BOOL GetFolderDocumentCounts(LONG option, MorvekFolderCountMap& counts);
    BOOL GetTagDocumentCounts(LONG option, MorvekTagCountMap& counts);
    BOOL GetCalendarEventDocuments(const CQovDateTime& from, const CQovDateTime& to,
                                   std::vector<ComPtr<IQovDocument>>& documents);
    BOOL GetCalendarEvents(const CQovDateTime& from, const CQovDateTime& to,
                           std::vector<ComPtr<IQovCalendarEvent>>& events);

    // Meta values: an empty and a missing value are the same.
    std::wstring GetMeta(const std::wstring& section, const std::wstring& key);
    // The same, FALSE (value empty, a line written) when the stored value cannot be read: a caller
    // that writes back what it read must not take it for a missing one.
    BOOL ReadMeta(const std::wstring& section, const std::wstring& key, std::wstring& value);
    BOOL SetMeta(const std::wstring& section, const std::wstring& key, const std::wstring& value);
    LONGLONG GetMetaInt64(const std::wstring& section, const std::wstring& key, LONGLONG defaultValue);
    BOOL SetMetaInt64(const std::wstring& section, const std::wstring& key, LONGLONG value);
    std::wstring GetUserType();
    std::wstring GetUserDisplayName();
    std::wstring GetUserNickName();
    std::wstring GetUserLevelName();
    int GetUserPoints();
    // Without oem.ini in the program folder the server is always used and the choice is not stored.
    BOOL IsUseQovServer();
    BOOL SetUseQovServer(BOOL use);

protected:
    ComPtr<IQovDatabase> m_database;
};

// One-call readers of engine objects (texts empty, flags FALSE, numbers 0, dates invalid on failure).
std::wstring MorvekGetDocumentURL(IQovDocument* document);
std::wstring MorvekGetDocumentAuthor(IQovDocument* document);
std::wstring MorvekGetDocumentBody(IQovDocument* document);
// FALSE (body empty) when the body cannot be read; a document without one has an empty body.
BOOL MorvekGetDocumentBody(IQovDocument* document, std::wstring& body);
// A meta value; FALSE (value empty) when the engine answers a failure, or S_FALSE with a text (a value
// it could not read whole). An absent value reads as empty.
BOOL MorvekReadMeta(IQovDatabase* database, const std::wstring& section, const std::wstring& key, std::wstring& value);
std::wstring MorvekGetFolderGUID(IQovFolder* folder);
std::wstring MorvekGetStyleGUID(IQovStyle* style);
std::wstring MorvekGetStyleDescription(IQovStyle* style);
std::wstring MorvekGetAttachmentGUID(IQovDocumentAttachment* attachment);
std::wstring MorvekGetEventGUID(IQovCalendarEvent* event);
std::wstring MorvekGetEventTitle(IQovCalendarEvent* event);
std::wstring MorvekGetEventRecurrence(IQovCalendarEvent* event);
std::wstring MorvekGetEventOccurrenceDate(IQovCalendarEvent* event);
std::wstring MorvekGetEventInfo(IQovCalendarEvent* event);                     // null-safe
BOOL MorvekGetStyleBold(IQovStyle* style);                                     // null-safe
BOOL MorvekIsEventAllDay(IQovCalendarEvent* event);                            // null-safe
BOOL MorvekIsAttachmentOfEvent(IQovDocumentAttachment* attachment);            // FALSE without an owner
LONG MorvekGetStyleTextColor(IQovStyle* style);
LONG MorvekGetStyleBackColor(IQovStyle* style);
LONG MorvekGetEventReminder(IQovCalendarEvent* event);
LONG MorvekGetEventCompleted(IQovCalendarEvent* event);
int MorvekGetStyleFlagIndex(IQovStyle* style);  // clamped into 0..5
HRESULT MorvekSetEventReminder(IQovCalendarEvent* event, LONG seconds);
CQovDateTime MorvekGetDocumentDateCreated(IQovDocument* document);
CQovDateTime MorvekGetDocumentDateModified(IQovDocument* document);
CQovDateTime MorvekGetEventStart(IQovCalendarEvent* event);
CQovDateTime MorvekGetEventEnd(IQovCalendarEvent* event);
ComPtr<IQovTag> MorvekGetTagParent(IQovTag* tag);
// A 16x16 icon loaded from the attachment's file (MorvekGetAttachmentFileName); NULL when there is no
// such file.
HICON MorvekLoadObjectIcon(IQovDocumentAttachment* attachment);
