// The knowledge-base engine's COM interfaces and class identifiers, shared by MorvekCore.dll and its
// clients. Clients call through the vtable, so the order of the methods is the binary contract: never
// reorder, only replace a Reserved entry. Reserved entries answer E_NOTIMPL.
//
// Conventions: texts are BSTR (a null one reads as empty); flags VARIANT_BOOL (true = -1); dates DATE
// (local time); objects come back as IDispatch to be queried; GUID texts have braces (38 characters);
// string lists are a VARIANT holding a SAFEARRAY of VARIANT(BSTR). Null out pointers give E_POINTER;
// any object used after its database was closed gives E_UNEXPECTED.
#pragma once

#include <windows.h>
#include <oaidl.h>

#define QOV_KB_DECLARE_IID(name, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8) \
    struct name;                                                               \
    __CRT_UUID_DECL(name, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8)           \
    inline constexpr IID IID_##name = {l, w1, w2, {b1, b2, b3, b4, b5, b6, b7, b8}};

QOV_KB_DECLARE_IID(IQovDatabase, 0x66EDABF2, 0xD4D0, 0x4B63, 0xBF, 0xFA, 0xEB, 0x7C, 0x53, 0xA9, 0x37, 0x2A)
QOV_KB_DECLARE_IID(IQovFolder, 0xB0E49F7C, 0xCF4B, 0x4DD4, 0xA3, 0xF3, 0x43, 0x2F, 0x62, 0x8C, 0x3A, 0x31)
QOV_KB_DECLARE_IID(IQovFolderCollection, 0x6A7B925B, 0x14C7, 0x434B, 0x80, 0xE9, 0x21, 0x65, 0xCD, 0x05, 0x9A, 0x79)
QOV_KB_DECLARE_IID(IQovDocument, 0x5B78A65E, 0x6EE8, 0x41C7, 0xB1, 0xDA, 0x8E, 0xCB, 0xF9, 0xD9, 0x17, 0xB0)
QOV_KB_DECLARE_IID(IQovDocumentCollection, 0xF8AE7F18, 0x3C30, 0x47D1, 0x89, 0x02, 0x94, 0x7E, 0x56, 0x76, 0x89, 0x5C)
QOV_KB_DECLARE_IID(IQovTag, 0xC710180C, 0xD3F6, 0x4F25, 0xB9, 0x81, 0xB6, 0x82, 0x0B, 0x01, 0xC6, 0x7C)
QOV_KB_DECLARE_IID(IQovTagCollection, 0x9B636DAC, 0xCCF9, 0x481E, 0x85, 0x19, 0x56, 0x62, 0xF3, 0x5C, 0x6B, 0x0D)
QOV_KB_DECLARE_IID(IQovStyle, 0x77C6F00C, 0x6A41, 0x4A14, 0xB3, 0xE6, 0x98, 0x64, 0x01, 0xD5, 0xA5, 0xD5)
QOV_KB_DECLARE_IID(IQovStyleCollection, 0xE6A5A90D, 0x5766, 0x428F, 0xBE, 0x25, 0xAF, 0xC9, 0xD6, 0x41, 0xCB, 0x88)
QOV_KB_DECLARE_IID(IQovDocumentAttachment, 0x9368D723, 0x8B76, 0x45C3, 0x9B, 0x65, 0xBD, 0x88, 0xB0, 0xA1, 0xBE, 0x64)
QOV_KB_DECLARE_IID(IQovDocumentAttachmentCollection, 0x9B1E33B1, 0xC799, 0x4F7F, 0x89, 0x26, 0x54, 0xA5, 0x12, 0xD4, 0x56, 0x35)
QOV_KB_DECLARE_IID(IQovDocumentParam, 0x46C5786E, 0xA72E, 0x4089, 0xB4, 0xDB, 0x70, 0xB3, 0xDD, 0x17, 0x4F, 0xEB)
QOV_KB_DECLARE_IID(IQovDocumentParamCollection, 0x8DB6192A, 0x1C66, 0x4DD0, 0xAB, 0xD4, 0xE8, 0x0C, 0x12, 0x96, 0x9A, 0x13)
QOV_KB_DECLARE_IID(IQovCalendarEvent, 0xD5A30441, 0x0007, 0x4F1B, 0x96, 0x74, 0x28, 0x6F, 0xAF, 0x90, 0xE7, 0x4C)
QOV_KB_DECLARE_IID(IQovCalendarEventCollection, 0xAB1D86D6, 0x6FE7, 0x4CCD, 0xBD, 0x6C, 0x1C, 0xCF, 0x88, 0xE9, 0x0C, 0xCD)
QOV_KB_DECLARE_IID(IQovTodoItem, 0xC8741532, 0x7AC3, 0x4EDB, 0x87, 0xC4, 0xE2, 0xB1, 0xC5, 0x77, 0xC7, 0xAC)
QOV_KB_DECLARE_IID(IQovTodoItemCollection, 0x621F668F, 0x00AF, 0x426B, 0xBE, 0x84, 0x5B, 0x92, 0xC2, 0x21, 0xF5, 0x71)
QOV_KB_DECLARE_IID(IQovSettings, 0xE3C896AD, 0x3E1F, 0x453E, 0x80, 0x0C, 0x07, 0xA1, 0x83, 0x7E, 0x2F, 0x23)
QOV_KB_DECLARE_IID(IQovSettingsSection, 0xE70062FF, 0x7718, 0x4508, 0x85, 0x45, 0x3D, 0x38, 0xA1, 0x3F, 0x3E, 0x9C)

// Creatable classes of MorvekCore.dll.
inline constexpr CLSID CLSID_QovDatabase = {0xAB45C39E, 0x7793, 0x4DCE, {0x8C, 0x3E, 0x3D, 0xA5, 0x2B, 0x07, 0xAD, 0x68}};
inline constexpr CLSID CLSID_QovTagCollection = {0x95985FE1, 0x9F9E, 0x4F66, {0x8A, 0x7D, 0x4C, 0xBA, 0xED, 0xCF, 0x59, 0x36}};
inline constexpr CLSID CLSID_QovTodoItem = {0xAF6ADB0C, 0xD5CB, 0x4B83, {0x88, 0xE8, 0x2C, 0xA4, 0x5B, 0xE7, 0x87, 0x3F}};
inline constexpr CLSID CLSID_QovTodoItemCollection = {0x465102EA, 0xEB28, 0x4758, {0xBA, 0x63, 0xC8, 0xE1, 0x77, 0xF4, 0xF3, 0xF2}};
inline constexpr CLSID CLSID_QovSettings = {0x8BC0154C, 0xBE01, 0x45A6, {0x94, 0x9D, 0xA4, 0xD8, 0xE5, 0xA0, 0xD8, 0xAA}};

// Every collection has the same shape. Collections are snapshots: changing one changes nothing stored
// until it is handed to a setter (a document's todo items, a tag query).
#define QOV_KB_COLLECTION_METHODS                                                       \
    /* 7: empties the collection */                                                     \
    STDMETHOD(Clear)() PURE;                                                            \
    /* 8: element at a zero-based index; E_INVALIDARG outside 0..Count-1 */              \
    STDMETHOD(Item)(LONG index, IDispatch** item) PURE;                                 \
    /* 9: number of elements */                                                         \
    STDMETHOD(Count)(LONG* count) PURE;                                                 \
    /* 10: appends an element (E_INVALIDARG for null or an object of another kind) */  \
    STDMETHOD(Add)(IDispatch* item) PURE;

MIDL_INTERFACE("6A7B925B-14C7-434B-80E9-2165CD059A79") IQovFolderCollection : public IDispatch { QOV_KB_COLLECTION_METHODS };
MIDL_INTERFACE("F8AE7F18-3C30-47D1-8902-947E5676895C") IQovDocumentCollection : public IDispatch { QOV_KB_COLLECTION_METHODS };
MIDL_INTERFACE("9B636DAC-CCF9-481E-8519-5662F35C6B0D") IQovTagCollection : public IDispatch { QOV_KB_COLLECTION_METHODS };
MIDL_INTERFACE("E6A5A90D-5766-428F-BE25-AFC9D641CB88") IQovStyleCollection : public IDispatch { QOV_KB_COLLECTION_METHODS };
MIDL_INTERFACE("9B1E33B1-C799-4F7F-8926-54A512D45635") IQovDocumentAttachmentCollection : public IDispatch { QOV_KB_COLLECTION_METHODS };
MIDL_INTERFACE("8DB6192A-1C66-4DD0-ABD4-E80C12969A13") IQovDocumentParamCollection : public IDispatch { QOV_KB_COLLECTION_METHODS };
MIDL_INTERFACE("AB1D86D6-6FE7-4CCD-BD6C-1CCF88E90CCD") IQovCalendarEventCollection : public IDispatch { QOV_KB_COLLECTION_METHODS };
MIDL_INTERFACE("621F668F-00AF-426B-BE84-5B92C221F571") IQovTodoItemCollection : public IDispatch { QOV_KB_COLLECTION_METHODS };

// One open knowledge base (a folder). Created by CLSID_QovDatabase; Open (76) before anything else.
MIDL_INTERFACE("66EDABF2-D4D0-4B63-BFFA-EB7C53A9372A") IQovDatabase : public IDispatch {
    STDMETHOD(Reserved7)() PURE;
    // 8: closes the knowledge base; every object handed out answers E_UNEXPECTED afterwards
    STDMETHOD(Close)() PURE;
    // 9: the folder of the open knowledge base, with a trailing backslash
    STDMETHOD(get_DatabasePath)(BSTR* path) PURE;
    // 10: the root folders, in name order (IQovFolderCollection)
    STDMETHOD(get_RootFolders)(IDispatch** folders) PURE;
    // 11: the top-level tags (IQovTagCollection)
    STDMETHOD(get_TagGroups)(IDispatch** tags) PURE;
    // 12: every tag, groups included (IQovTagCollection)
    STDMETHOD(get_AllTags)(IDispatch** tags) PURE;
    // 13: every style (IQovStyleCollection)
    STDMETHOD(get_AllStyles)(IDispatch** styles) PURE;
    // 14: every attachment of every document (IQovDocumentAttachmentCollection)
    STDMETHOD(get_AllAttachments)(IDispatch** attachments) PURE;
    // 15: a meta value; S_FALSE and an empty text when it does not exist
    STDMETHOD(GetMeta)(BSTR section, BSTR key, BSTR* value) PURE;
    // 16: writes a meta value (one small commit); an empty value removes it
    STDMETHOD(SetMeta)(BSTR section, BSTR key, BSTR value) PURE;
    // 17: the root folder "Deleted Items", created when missing
    STDMETHOD(get_DeletedItemsFolder)(IDispatch** folder) PURE;
    // 18: the root folder of that name, created when missing (the flag is kept for callers; unused)
    STDMETHOD(CreateRootFolder)(BSTR name, VARIANT_BOOL flag, IDispatch** folder) PURE;
    // 19: as 18; the second text is ignored
    STDMETHOD(CreateRootFolderEx)(BSTR name, VARIANT_BOOL flag, BSTR second, IDispatch** folder) PURE;
    // 20: a new top-level tag with a name and a second text
    STDMETHOD(CreateTag)(BSTR name, BSTR text, IDispatch** tag) PURE;
    // 21: a new style (name, description, text colour, back colour, bold, flag index)
    STDMETHOD(CreateStyle)(BSTR name, BSTR description, LONG textColor, LONG backColor, VARIANT_BOOL bold,
                           LONG flagIndex, IDispatch** style) PURE;
    // 22-24: objects by GUID text (any letter case); S_FALSE and null when none
    STDMETHOD(GetTagByGUID)(BSTR guid, IDispatch** tag) PURE;
    STDMETHOD(GetStyleByGUID)(BSTR guid, IDispatch** style) PURE;
    STDMETHOD(GetDocumentByGUID)(BSTR guid, IDispatch** document) PURE;
    // 25: documents matching a condition: FIELD=literal terms joined by "and"; fields DOCUMENT_TITLE,
    // DOCUMENT_LOCATION, DOCUMENT_TYPE, DOCUMENT_GUID, DOCUMENT_FILE_TYPE; literals in single quotes
    // (inner quotes doubled). Locations, types and GUIDs compare without case, titles exactly.
    // E_INVALIDARG for a condition it cannot read.
    STDMETHOD(GetDocumentsByWhere)(BSTR condition, IDispatch** documents) PURE;
    // 26: documents carrying every tag of a tag collection
    STDMETHOD(GetDocumentsByTags)(IDispatch* tags, IDispatch** documents) PURE;
    // 27: an attachment by GUID; S_FALSE and null when none
    STDMETHOD(GetAttachmentByGUID)(BSTR guid, IDispatch** attachment) PURE;
    // 28: objects of a kind ("document", "folder", "tag", "style", "attachment", "event") changed since a date
    STDMETHOD(GetObjectsSince)(DATE since, BSTR kind, IDispatch** objects) PURE;
    // 29: every object of a kind
    STDMETHOD(GetObjects)(BSTR kind, IDispatch** objects) PURE;
    // 30: documents whose title or body contains the text (no case); maxCount 0 = no limit
    STDMETHOD(Search)(BSTR text, LONG flags, LONG maxCount, LONG reserved, IDispatch** documents) PURE;
    // 31: the documents of the calendar events that overlap the period
    STDMETHOD(GetCalendarEventDocuments)(DATE from, DATE to, IDispatch** documents) PURE;
    // 32: the folder of a location ("/A/B/"); with create, the missing levels are made; S_FALSE and null
    // when it does not exist and create is false
    STDMETHOD(GetFolderByLocation)(BSTR location, VARIANT_BOOL create, IDispatch** folder) PURE;
    // 33-34: a top-level tag by name (no case), created when missing and create is true
    STDMETHOD(GetTagByNameEx)(BSTR name, VARIANT_BOOL create, BSTR text, IDispatch** tag) PURE;
    STDMETHOD(GetTagByName)(BSTR name, VARIANT_BOOL create, IDispatch** tag) PURE;
    // 35: every document
    STDMETHOD(get_AllDocuments)(IDispatch** documents) PURE;
    // 36: names of the virtual folders (string list)
    STDMETHOD(GetVirtualFolders)(VARIANT* names) PURE;
    // 37: documents of a virtual folder
    STDMETHOD(GetVirtualFolderDocuments)(BSTR name, IDispatch** documents) PURE;
    // 38: display text of a virtual folder
    STDMETHOD(GetVirtualFolderText)(BSTR name, BSTR* text) PURE;
    // 39: lines "direct/total=location" per folder (string list); the option is unused
    STDMETHOD(GetFolderDocumentCounts)(LONG option, VARIANT* lines) PURE;
    // 40: documents whose URL equals the text (no case)
    STDMETHOD(GetDocumentsByURL)(BSTR url, IDispatch** documents) PURE;
    // 41: the calendar events that overlap the period (IQovCalendarEventCollection), by start
    STDMETHOD(GetCalendarEvents)(DATE from, DATE to, IDispatch** events) PURE;
    // 42: lines "count=tag GUID" per tag (string list); the option is unused
    STDMETHOD(GetTagDocumentCounts)(LONG option, VARIANT* lines) PURE;
    // 43-44: a transaction. Outside one, every write is its own atomic, durable commit. BeginUpdate takes
    // the knowledge base's write lock, shared by every process that opens the folder by any path (it
    // waits at most 30 s, then fails with an error text and opens nothing), and brings this database
    // object up to the latest committed state. Until the matching EndUpdate, the writes made through
    // this database object and every object it handed out (from any thread) are held back, and reads
    // through them see the latest state with those writes; other processes see none of it and wait
    // for the lock to write. EndUpdate makes them one atomic, durable commit and releases the lock; a
    // process that dies inside leaves nothing of the transaction. Calls nest: only the outermost
    // EndUpdate commits. A write that fails inside (other than one refused outright for a bad
    // argument) abandons the transaction, as does CancelUpdate (64): nothing of it is committed, and
    // EndUpdate then answers E_ABORT (E_FAIL when the commit itself fails; E_UNEXPECTED without a
    // BeginUpdate). Error texts come through GetErrorInfo. A BeginUpdate that failed is not ended.
    STDMETHOD(BeginUpdate)() PURE;
    STDMETHOD(EndUpdate)() PURE;
    // 45: whether a knowledge base is open
    STDMETHOD(get_IsOpened)(VARIANT_BOOL* opened) PURE;
    // 46: makes everything written durable (commits are already flushed; kept for callers)
    STDMETHOD(Flush)() PURE;
    // 47: deletes a document, tag, style or attachment by GUID
    STDMETHOD(DeleteObject)(BSTR guid) PURE;
    // 48: the kind of the object with that GUID ("document", "tag", "style", "attachment"); empty for none
    STDMETHOD(GetObjectType)(BSTR guid, BSTR* kind) PURE;
    // 49: writes a database information value (meta section "KB_INFO")
    STDMETHOD(SetInfo)(BSTR name, BSTR value) PURE;
    // 50: number of documents
    STDMETHOD(get_DocumentCount)(LONG* count) PURE;
    // 51: records the format version the caller expects (meta "KB_INFO"/"Version")
    STDMETHOD(SetFormatVersion)(LONG version) PURE;
    // 52: the knowledge base's own GUID, made when it was created
    STDMETHOD(get_DatabaseGUID)(BSTR* guid) PURE;
    // 53: removes every meta value of a section
    STDMETHOD(ClearMetaSection)(BSTR section) PURE;
    // 54-55: the user of the knowledge base (meta "KB_INFO")
    STDMETHOD(get_UserId)(BSTR* value) PURE;
    STDMETHOD(get_UserName)(BSTR* value) PURE;
    // 56: stores the user's server information in one commit
    STDMETHOD(SetUserInfo)(BSTR userId, BSTR userName, BSTR displayName, BSTR server, LONG userType,
                           LONG userLevel, LONG userPoints) PURE;
    // 57-60: server address, knowledge-base GUID on the server, its name and its type (meta "KB_INFO")
    STDMETHOD(get_ServerURL)(BSTR* value) PURE;
    STDMETHOD(get_KbGUID)(BSTR* value) PURE;
    STDMETHOD(get_KbName)(BSTR* value) PURE;
    STDMETHOD(get_KbType)(BSTR* value) PURE;
    // 61: the distinct document types in use (string list)
    STDMETHOD(GetDocumentTypes)(VARIANT* types) PURE;
    // 62: whether the knowledge base refuses writes (never, here)
    STDMETHOD(get_IsReadOnly)(VARIANT_BOOL* readOnly) PURE;
    // 63: a new calendar event and its document (type "event", in /My Events/); the event's GUID is the document's
    STDMETHOD(CreateCalendarEvent)(BSTR title, DATE start, DATE end, IDispatch** event) PURE;
    // 64: abandons the open transaction of 43: ends one level as EndUpdate does, and nothing of the
    // transaction is committed (the outer levels' EndUpdate answer E_ABORT); E_UNEXPECTED without one
    STDMETHOD(CancelUpdate)() PURE;
    // 65: how often this database object opened its folder again in place because another copy of
    // the knowledge base stood there (see EndUpdate): what was read before such a reopen was read
    // from another copy, whose commit numbers name other contents
    STDMETHOD(get_ReopenCount)(LONG* count) PURE;
    STDMETHOD(Reserved66)() PURE;
    STDMETHOD(Reserved67)() PURE;
    STDMETHOD(Reserved68)() PURE;
    // 69: the daily todo document of a date (type "todolist", parameter todolist_date = "yyyy-mm-dd");
    // S_FALSE and null when there is none
    STDMETHOD(GetDailyTodoDocument)(DATE date, IDispatch** document) PURE;
    STDMETHOD(Reserved70)() PURE;
    STDMETHOD(Reserved71)() PURE;
    STDMETHOD(Reserved72)() PURE;
    STDMETHOD(Reserved73)() PURE;
    STDMETHOD(Reserved74)() PURE;
    STDMETHOD(Reserved75)() PURE;
    // 76: opens the knowledge base in a folder (created when missing); a wrong password fails with an
    // error text; the flags are unused. An open database is closed first.
    STDMETHOD(Open)(BSTR path, BSTR password, LONG flags, BSTR* errorText) PURE;
    // 77: every document title, one per line, each followed by a line feed
    STDMETHOD(GetAllDocumentTitles)(BSTR* titles) PURE;
    // 78: documents carrying the tag group or any tag below it
    STDMETHOD(GetDocumentsByTagGroup)(IDispatch* tagGroup, IDispatch** documents) PURE;
    // 79: the most recently modified documents, newest first; count 0 = 50; type filters by document
    // type when not empty; the last value is unused
    STDMETHOD(GetRecentDocuments)(LONG count, BSTR type, LONG reserved, IDispatch** documents) PURE;
    // 80: a new document in a location (its folders created when missing)
    STDMETHOD(CreateDocument)(BSTR location, BSTR title, IDispatch** document) PURE;
    // 81: moves the done (completion 4) top-level todo items, with their sub-items, from one document to
    // the end of another, in one commit; S_FALSE when there was nothing to move
    STDMETHOD(MoveCompletedTodoItems)(IDispatch* source, IDispatch* target) PURE;
    // 82: as 80, with the GUID it is to have (a copy of a document of another knowledge base);
    // E_INVALIDARG for a text that is not a GUID, HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS) when a
    // document has that GUID already
    STDMETHOD(CreateDocumentWithGUID)(BSTR guid, BSTR location, BSTR title, IDispatch** document) PURE;
    STDMETHOD(Reserved83)() PURE;
    STDMETHOD(Reserved84)() PURE;
    STDMETHOD(Reserved85)() PURE;
    STDMETHOD(Reserved86)() PURE;
    STDMETHOD(Reserved87)() PURE;
    STDMETHOD(Reserved88)() PURE;
    STDMETHOD(Reserved89)() PURE;
    STDMETHOD(Reserved90)() PURE;
    STDMETHOD(Reserved91)() PURE;
    STDMETHOD(Reserved92)() PURE;
    STDMETHOD(Reserved93)() PURE;
    STDMETHOD(Reserved94)() PURE;
    STDMETHOD(Reserved95)() PURE;
    STDMETHOD(Reserved96)() PURE;
    STDMETHOD(Reserved97)() PURE;
    // 98: the documents directly in a location (no case), in creation order
    STDMETHOD(GetDocumentsByLocation)(BSTR location, IDispatch** documents) PURE;
    // 99: documents in a folder or below it carrying every tag of the collection
    STDMETHOD(GetDocumentsByTagsInFolder)(IDispatch* folder, IDispatch* tags, IDispatch** documents) PURE;
    // 100: documents in a folder or below it with that style
    STDMETHOD(GetDocumentsByStyleInFolder)(IDispatch* folder, IDispatch* style, IDispatch** documents) PURE;
    // 101: documents by an SQL text: the condition after its "where" as for 25; the second text is unused
    STDMETHOD(GetDocumentsBySQL)(BSTR sql, BSTR second, IDispatch** documents) PURE;
};

MIDL_INTERFACE("B0E49F7C-CF4B-4DD4-A3F3-432F628C3A31") IQovFolder : public IDispatch {
    // 7: the folder's own name
    STDMETHOD(get_Name)(BSTR* name) PURE;
    // 8: the full location, "/" before and after every name
    STDMETHOD(get_Location)(BSTR* location) PURE;
    // 9: the documents directly in it (IQovDocumentCollection)
    STDMETHOD(get_Documents)(IDispatch** documents) PURE;
    // 10: the sub folders, in name order (IQovFolderCollection)
    STDMETHOD(get_SubFolders)(IDispatch** folders) PURE;
    // 11: whether it is a root folder
    STDMETHOD(get_IsRoot)(VARIANT_BOOL* root) PURE;
    // 12: the parent folder; S_FALSE and null for a root folder
    STDMETHOD(get_Parent)(IDispatch** parent) PURE;
    // 13: the database it belongs to (IQovDatabase)
    STDMETHOD(get_Database)(IDispatch** database) PURE;
    // 14: the sub folder of that name, created when missing
    STDMETHOD(CreateSubFolder)(BSTR name, IDispatch** folder) PURE;
    // 15: the folder's GUID text
    STDMETHOD(get_GUID)(BSTR* guid) PURE;
    STDMETHOD(Reserved16)() PURE;
    STDMETHOD(Reserved17)() PURE;
    STDMETHOD(Reserved18)() PURE;
    STDMETHOD(Reserved19)() PURE;
    STDMETHOD(Reserved20)() PURE;
    // 21: a new document in this folder; the second text is unused
    STDMETHOD(CreateDocument)(BSTR title, BSTR second, IDispatch** document) PURE;
    // 22: whether this folder is the given one or lies below it
    STDMETHOD(IsIn)(IDispatch* folder, VARIANT_BOOL* within) PURE;
    // 23: a folder setting; empty when missing
    STDMETHOD(GetSetting)(BSTR section, BSTR key, BSTR* value) PURE;
    // 24: writes a folder setting
    STDMETHOD(SetSetting)(BSTR section, BSTR key, BSTR value) PURE;
};

MIDL_INTERFACE("5B78A65E-6EE8-41C7-B1DA-8ECBF9D917B0") IQovDocument : public IDispatch {
    // 7: GUID text with braces
    STDMETHOD(get_GUID)(BSTR* guid) PURE;
    // 8-9: title
    STDMETHOD(get_Title)(BSTR* title) PURE;
    STDMETHOD(put_Title)(BSTR title) PURE;
    // 10: its tags (IQovTagCollection); 11-12 add and remove one
    STDMETHOD(get_Tags)(IDispatch** tags) PURE;
    STDMETHOD(AddTag)(IDispatch* tag) PURE;
    STDMETHOD(RemoveTag)(IDispatch* tag) PURE;
    // 13: the location of its folder
    STDMETHOD(get_Location)(BSTR* location) PURE;
    // 14-15: creation and last modification time
    STDMETHOD(get_DateCreated)(DATE* value) PURE;
    STDMETHOD(get_DateModified)(DATE* value) PURE;
    // 16: the path of its HTML file in the knowledge-base folder (unique per document)
    STDMETHOD(get_FileName)(BSTR* fileName) PURE;
    // 17-18: its style (S_FALSE and null when none; put null to clear)
    STDMETHOD(get_Style)(IDispatch** style) PURE;
    STDMETHOD(put_Style)(IDispatch* style) PURE;
    // 19-20: source URL
    STDMETHOD(get_URL)(BSTR* url) PURE;
    STDMETHOD(put_URL)(BSTR url) PURE;
    // 21-22: author
    STDMETHOD(get_Author)(BSTR* author) PURE;
    STDMETHOD(put_Author)(BSTR author) PURE;
    STDMETHOD(Reserved23)() PURE;
    // 24-25: type ("todolist", "event", ...)
    STDMETHOD(get_Type)(BSTR* type) PURE;
    STDMETHOD(put_Type)(BSTR type) PURE;
    // 26-27: file type (an extension such as ".htm")
    STDMETHOD(get_FileType)(BSTR* fileType) PURE;
    STDMETHOD(put_FileType)(BSTR fileType) PURE;
    // 28: its attachments (IQovDocumentAttachmentCollection)
    STDMETHOD(get_Attachments)(IDispatch** attachments) PURE;
    // 29: copies a file into the knowledge base as a new attachment
    STDMETHOD(AddAttachment)(BSTR sourceFile, IDispatch** attachment) PURE;
    // 30: deletes the document with its parameters, todo items, attachments and event
    STDMETHOD(Delete)() PURE;
    // 31: moves it into another folder
    STDMETHOD(MoveTo)(IDispatch* folder) PURE;
    // 32: its change stamp, read afresh: a number that grows with every commit that changes the
    // document (its fields, body, tags, folder), its todo items, parameters or attachments, in any
    // process; equal stamps mean the same version. Inside a transaction that changed the document it
    // is the number the commit will have. 0 for a document no commit has changed since it was stored
    // by an older version.
    STDMETHOD(get_ChangeStamp)(LONGLONG* stamp) PURE;
    STDMETHOD(Reserved33)() PURE;
    STDMETHOD(Reserved34)() PURE;
    STDMETHOD(Reserved35)() PURE;
    STDMETHOD(Reserved36)() PURE;
    STDMETHOD(Reserved37)() PURE;
    STDMETHOD(Reserved38)() PURE;
    STDMETHOD(Reserved39)() PURE;
    STDMETHOD(Reserved40)() PURE;
    STDMETHOD(Reserved41)() PURE;
    STDMETHOD(Reserved42)() PURE;
    STDMETHOD(Reserved43)() PURE;
    STDMETHOD(Reserved44)() PURE;
    STDMETHOD(Reserved45)() PURE;
    STDMETHOD(Reserved46)() PURE;
    STDMETHOD(Reserved47)() PURE;
    STDMETHOD(Reserved48)() PURE;
    STDMETHOD(Reserved49)() PURE;
    STDMETHOD(Reserved50)() PURE;
    STDMETHOD(Reserved51)() PURE;
    STDMETHOD(Reserved52)() PURE;
    STDMETHOD(Reserved53)() PURE;
    STDMETHOD(Reserved54)() PURE;
    STDMETHOD(Reserved55)() PURE;
    // 56: a parameter's value (names compare without case); S_FALSE and empty when missing
    STDMETHOD(GetParam)(BSTR name, BSTR* value) PURE;
    // 57: writes a parameter (one small commit); an empty value removes it
    STDMETHOD(SetParam)(BSTR name, BSTR value) PURE;
    // 58: every parameter (IQovDocumentParamCollection), in name order
    STDMETHOD(get_Params)(IDispatch** params) PURE;
    // 59: its folder (IQovFolder)
    STDMETHOD(get_Folder)(IDispatch** folder) PURE;
    STDMETHOD(Reserved60)() PURE;
    STDMETHOD(Reserved61)() PURE;
    STDMETHOD(Reserved62)() PURE;
    STDMETHOD(Reserved63)() PURE;
    STDMETHOD(Reserved64)() PURE;
    STDMETHOD(Reserved65)() PURE;
    // 66: the database it belongs to (IQovDatabase)
    STDMETHOD(get_Database)(IDispatch** database) PURE;
    // 67: writes its body as an HTML file: UTF-8 with a byte-order mark, a body without <html> wrapped in
    // a page that declares the charset; the flags are unused
    STDMETHOD(SaveToHtml)(BSTR fileName, LONG flags) PURE;
    // 68: its body as plain text (tags removed, common entities decoded); the flags are unused
    STDMETHOD(GetText)(LONG flags, BSTR* text) PURE;
    STDMETHOD(Reserved69)() PURE;
    STDMETHOD(Reserved70)() PURE;
    STDMETHOD(Reserved71)() PURE;
    STDMETHOD(Reserved72)() PURE;
    STDMETHOD(Reserved73)() PURE;
    STDMETHOD(Reserved74)() PURE;
    STDMETHOD(Reserved75)() PURE;
    STDMETHOD(Reserved76)() PURE;
    STDMETHOD(Reserved77)() PURE;
    STDMETHOD(Reserved78)() PURE;
    STDMETHOD(Reserved79)() PURE;
    // 80: its HTML body
    STDMETHOD(GetBody)(BSTR* html) PURE;
    // 81: replaces its HTML body (the file of 16 is brought up to date when 16 is next asked); the flags
    // are unused
    STDMETHOD(SetBody)(BSTR html, LONG flags) PURE;
    STDMETHOD(Reserved82)() PURE;
    STDMETHOD(Reserved83)() PURE;
    STDMETHOD(Reserved84)() PURE;
    STDMETHOD(Reserved85)() PURE;
    STDMETHOD(Reserved86)() PURE;
    STDMETHOD(Reserved87)() PURE;
    STDMETHOD(Reserved88)() PURE;
    STDMETHOD(Reserved89)() PURE;
    STDMETHOD(Reserved90)() PURE;
    STDMETHOD(Reserved91)() PURE;
    // 92: the calendar event of an "event" document (IQovCalendarEvent); S_FALSE and null for others
    STDMETHOD(get_Event)(IDispatch** event) PURE;
    STDMETHOD(Reserved93)() PURE;
    // 94: its todo items (IQovTodoItemCollection, empty when it has none), a copy
    STDMETHOD(get_TodoItems)(IDispatch** items) PURE;
    // 95: replaces its todo items with the collection's, sub-items included, in one commit
    STDMETHOD(put_TodoItems)(IDispatch* items) PURE;
};

MIDL_INTERFACE("C710180C-D3F6-4F25-B981-B6820B01C67C") IQovTag : public IDispatch {
    // 7: GUID text
    STDMETHOD(get_GUID)(BSTR* guid) PURE;
    // 8-9: name
    STDMETHOD(get_Name)(BSTR* name) PURE;
    STDMETHOD(put_Name)(BSTR name) PURE;
    // 10: documents carrying it (IQovDocumentCollection)
    STDMETHOD(get_Documents)(IDispatch** documents) PURE;
    // 11: its child tags (IQovTagCollection)
    STDMETHOD(get_Children)(IDispatch** tags) PURE;
    // 12: a new child tag
    STDMETHOD(CreateChildTag)(BSTR name, BSTR text, IDispatch** tag) PURE;
    // 13-14: its second text
    STDMETHOD(get_Text)(BSTR* text) PURE;
    STDMETHOD(put_Text)(BSTR text) PURE;
    // 15: its parent tag; S_FALSE and null for a top-level tag
    STDMETHOD(get_Parent)(IDispatch** parent) PURE;
};

MIDL_INTERFACE("77C6F00C-6A41-4A14-B3E6-986401D5A5D5") IQovStyle : public IDispatch {
    // 7: name (compared exactly)
    STDMETHOD(get_Name)(BSTR* name) PURE;
    // 8: documents with this style (IQovDocumentCollection)
    STDMETHOD(get_Documents)(IDispatch** documents) PURE;
    // 9: GUID text
    STDMETHOD(get_GUID)(BSTR* guid) PURE;
    // 10-14: the values given at creation
    STDMETHOD(get_Description)(BSTR* description) PURE;
    STDMETHOD(get_TextColor)(LONG* color) PURE;
    STDMETHOD(get_BackColor)(LONG* color) PURE;
    STDMETHOD(get_Bold)(VARIANT_BOOL* bold) PURE;
    STDMETHOD(get_FlagIndex)(LONG* index) PURE;
};

MIDL_INTERFACE("9368D723-8B76-45C3-9B65-BD88B0A1BE64") IQovDocumentAttachment : public IDispatch {
    // 7: GUID text
    STDMETHOD(get_GUID)(BSTR* guid) PURE;
    // 8: file name as attached
    STDMETHOD(get_Name)(BSTR* name) PURE;
    // 9: the owner document (IQovDocument)
    STDMETHOD(get_Document)(IDispatch** document) PURE;
    // 10: the path of the attached file's copy, in the knowledge base's Attachments\ folder (clients
    // refuse a path elsewhere: the record may come from another copy of the knowledge base)
    STDMETHOD(get_FileName)(BSTR* fileName) PURE;
    // 11: removes the attachment and its file
    STDMETHOD(Delete)() PURE;
};

MIDL_INTERFACE("46C5786E-A72E-4089-B4DB-70B3DD174FEB") IQovDocumentParam : public IDispatch {
    // 7: name as written
    STDMETHOD(get_Name)(BSTR* name) PURE;
    // 8: value
    STDMETHOD(get_Value)(BSTR* value) PURE;
};

MIDL_INTERFACE("D5A30441-0007-4F1B-9674-286FAF90E74C") IQovCalendarEvent : public IDispatch {
    // 7: its document (IQovDocument, type "event")
    STDMETHOD(get_Document)(IDispatch** document) PURE;
    // 8: GUID text, the same as its document's; the text that tasks link to
    STDMETHOD(get_GUID)(BSTR* guid) PURE;
    // 9-10: title (its document's title)
    STDMETHOD(get_Title)(BSTR* title) PURE;
    STDMETHOD(put_Title)(BSTR title) PURE;
    // 11-14: start and end
    STDMETHOD(get_Start)(DATE* start) PURE;
    STDMETHOD(put_Start)(DATE start) PURE;
    STDMETHOD(get_End)(DATE* end) PURE;
    STDMETHOD(put_End)(DATE end) PURE;
    // 15-16: recurrence rule text (empty: once)
    STDMETHOD(get_Recurrence)(BSTR* rule) PURE;
    STDMETHOD(put_Recurrence)(BSTR rule) PURE;
    // 17-18: reminder in seconds before the start; -1 = none
    STDMETHOD(get_Reminder)(LONG* seconds) PURE;
    STDMETHOD(put_Reminder)(LONG seconds) PURE;
    // 19-20: completed (non-zero = completed)
    STDMETHOD(get_Completed)(LONG* completed) PURE;
    STDMETHOD(put_Completed)(VARIANT_BOOL completed) PURE;
    // 21: the occurrence date text "yyyymmdd" the state above belongs to; empty for a single event
    STDMETHOD(get_OccurrenceDate)(BSTR* date) PURE;
    // 22-23: all-day flag
    STDMETHOD(get_AllDay)(VARIANT_BOOL* allDay) PURE;
    STDMETHOD(put_AllDay)(VARIANT_BOOL allDay) PURE;
    // 24-25: free information text
    STDMETHOD(get_Info)(BSTR* info) PURE;
    STDMETHOD(put_Info)(BSTR info) PURE;
    // 26: sets the occurrence date text of 21
    STDMETHOD(put_OccurrenceDate)(BSTR date) PURE;
    // 27: stores the changes made through 10-26 (they are kept in the object until then)
    STDMETHOD(Save)() PURE;
    // 28: reads the event again from the knowledge base, dropping unsaved changes
    STDMETHOD(Reload)() PURE;
};

// A task; created by CLSID_QovTodoItem, stored through a document's todo items.
MIDL_INTERFACE("C8741532-7AC3-4EDB-87C4-E2B1C577C7AC") IQovTodoItem : public IDispatch {
    STDMETHOD(get_Text)(BSTR* text) PURE;                 // 7
    STDMETHOD(put_Text)(BSTR text) PURE;                  // 8
    STDMETHOD(get_Priority)(LONG* priority) PURE;         // 9
    STDMETHOD(put_Priority)(LONG priority) PURE;          // 10
    STDMETHOD(get_Completion)(LONG* completion) PURE;     // 11
    STDMETHOD(put_Completion)(LONG completion) PURE;      // 12
    STDMETHOD(get_Links)(BSTR* links) PURE;               // 13: GUID texts joined by ";"
    STDMETHOD(put_Links)(BSTR links) PURE;                // 14
    STDMETHOD(get_Blank)(VARIANT_BOOL* blank) PURE;       // 15
    STDMETHOD(put_Blank)(VARIANT_BOOL blank) PURE;        // 16
    STDMETHOD(get_Created)(DATE* value) PURE;             // 17
    STDMETHOD(put_Created)(DATE value) PURE;              // 18
    STDMETHOD(get_Modified)(DATE* value) PURE;            // 19
    STDMETHOD(put_Modified)(DATE value) PURE;             // 20
    STDMETHOD(get_Completed)(DATE* value) PURE;           // 21
    STDMETHOD(put_Completed)(DATE value) PURE;            // 22
    STDMETHOD(get_OrderKey)(LONGLONG* key) PURE;          // 23
    STDMETHOD(put_OrderKey)(LONGLONG key) PURE;           // 24
    // 25: its own child collection (IQovTodoItemCollection), live: adding to it adds sub-items
    STDMETHOD(get_Children)(IDispatch** children) PURE;
};

// The settings file object (CLSID_QovSettings); not part of a knowledge base.
MIDL_INTERFACE("E3C896AD-3E1F-453E-800C-07A1837E2F23") IQovSettings : public IDispatch {
    // 7: reads a settings file (a missing file opens empty); unsaved changes are dropped
    STDMETHOD(Open)(BSTR fileName) PURE;
    // 8: writes the file
    STDMETHOD(Save)() PURE;
    // 9: whether there are unsaved changes
    STDMETHOD(get_Modified)(VARIANT_BOOL* modified) PURE;
    // 10: a value; S_FALSE and empty when missing
    STDMETHOD(GetString)(BSTR section, BSTR key, BSTR* value) PURE;
    // 11: writes a value (unsaved until 8)
    STDMETHOD(SetString)(BSTR section, BSTR key, BSTR value) PURE;
    // 12: removes every key of a section
    STDMETHOD(ClearSection)(BSTR section) PURE;
    // 13: a section (IQovSettingsSection); S_FALSE and null when it does not exist
    STDMETHOD(GetSection)(BSTR section, IDispatch** sectionObject) PURE;
};

MIDL_INTERFACE("E70062FF-7718-4508-8545-3D38A13F3E9C") IQovSettingsSection : public IDispatch {
    // 7: a value; S_FALSE and empty when missing
    STDMETHOD(GetString)(BSTR key, BSTR* value) PURE;
    // 8: a value read as a decimal integer; in/out: left as passed (S_FALSE) when missing
    STDMETHOD(GetInt)(BSTR key, LONG* value) PURE;
    // 9: a value read as a boolean ("1"/"0", non-zero = true); in/out as 8
    STDMETHOD(GetBool)(BSTR key, VARIANT_BOOL* value) PURE;
    // 10: the section's name
    STDMETHOD(get_Name)(BSTR* name) PURE;
};
