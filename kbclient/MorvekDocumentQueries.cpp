/*
 * Runs the engine's document, virtual folder, count and calendar queries and converts what comes
 * back into vectors, typed collections or maps. Where a query has several overloads, the one that
 * fills a ComPtr<IDispatch> makes the engine call and logs its failure; the others call it and
 * only convert the result. Count queries take another path: ReadCountLines fetches a list of
 * "count=key" texts, which the free parse functions turn into maps. Those parsers need no database
 * and can be used on lines from elsewhere.
 */
#include "kbclient/MorvekDocumentQueries.h"

#include "foundation/QovDecimalText.h"
#include "foundation/QovDispatch.h"
#include "foundation/QovLiteral.h"
#include "foundation/QovStringList.h"
#include "kbclient/MorvekCollections.h"
#include "kbclient/MorvekKbCall.h"

using namespace morvekkb;

namespace {

// One literal of the condition language; an empty text is the empty literal (the engine has no NULL).
std::wstring Literal(const std::wstring& value) {
    // The empty case is settled here so that a comparison always has a right-hand side: an empty
    // location gives DOCUMENT_LOCATION=''.
    return value.empty() ? std::wstring(L"''") : QovStringToSqlLiteral(value);
}

// Splits a count line at its first "="; false when either side is empty or there is no "=".
bool SplitCountLine(const std::wstring& line, std::wstring& count, std::wstring& key) {
    // Cutting at the first "=" lets the key contain more of them: "2=a=b" gives count "2" and key
    // "a=b". "=a" and "2=" are refused, and then count and key are left untouched.
    const size_t eq = line.find(L'=');
    if (eq == std::wstring::npos || eq == 0 || eq + 1 == line.size()) return false;
    count = line.substr(0, eq);
    key = line.substr(eq + 1);
    return true;
}

// The count list of the engine; an engine failure logs the line, a list that is no list of texts
// fails quietly.
bool ReadCountLines(IQovDatabase* database, HRESULT (STDMETHODCALLTYPE IQovDatabase::*count)(LONG, VARIANT*),
                    LONG option, const wchar_t* failLine, QovStringArray& lines) {
    // The member pointer picks the engine's count method, so the folder and tag counts share one
    // null check and one failure path; failLine is what tells them apart in the log.
    CQovVariant list;
    if (!database || FAILED((database->*count)(option, list.Get()))) {
        MorvekLog(failLine);
        return false;
    }
    return QovVariantToStringArray(*list.Get(), lines);
}

}  // namespace

// ---- Members of CMorvekDatabase ----

BOOL CMorvekDatabase::GetAllDocuments(std::vector<ComPtr<IQovDocument>>& documents) {
    ComPtr<IDispatch> result;
    if (!m_database || FAILED(m_database->get_AllDocuments(&result))) {
        MorvekLog(L"Failed to get all documents!");
        return FALSE;
    }
    return MorvekCollectionToVector(result.Get(), documents);
}

BOOL CMorvekDatabase::GetAllDocumentTitles(QovStringArray& titles) {
    CQovBstr text;
    if (!m_database || FAILED(m_database->GetAllDocumentTitles(text.Address()))) {
        MorvekLog(L"Failed to get all documents title!");
        return FALSE;
    }
    // The titles arrive as one text separated by line feeds, so entries are told apart by that
    // character alone.
    QovSplitText(text.Text(), L'\n', titles);
    return TRUE;
}

// The condition reaches the engine exactly as given, so values in it must already be written as
// literals, as MorvekGetTitleLocationCondition does. With no database attached, the caller's
// documents pointer is left as it was; after a failed call it is empty.
BOOL CMorvekDatabase::GetDocumentsByWhere(const std::wstring& condition, ComPtr<IDispatch>& documents) {
    if (!IsAttached(m_database.Get())) return FALSE;
    documents.Reset();
    if (FAILED(m_database->GetDocumentsByWhere(CQovBstr(condition), &documents))) {
        MorvekLog1(L"Failed to get documents by condition: %1", condition);
        // Drops anything the failed call may have put there, so that FALSE from the engine call
        // never comes with a usable-looking result.
        documents.Reset();
        return FALSE;
    }
    return TRUE;
}

BOOL CMorvekDatabase::GetDocumentsByWhere(const std::wstring& condition, std::vector<ComPtr<IQovDocument>>& documents) {
    ComPtr<IDispatch> result;
    // The local IDispatch pointer selects the overload above; passing the vector would call this
    // function again.
    if (!GetDocumentsByWhere(condition, result)) return FALSE;
    return MorvekCollectionToVector(result.Get(), documents);
}

BOOL CMorvekDatabase::GetDocumentsByURL(const std::wstring& url, std::vector<ComPtr<IQovDocument>>& documents) {
    ComPtr<IDispatch> result;
    if (!m_database || FAILED(m_database->GetDocumentsByURL(CQovBstr(url), &result))) {
        MorvekLog1(L"Failed to get documents from url: %1", url);
        return FALSE;
    }
    // A call that succeeded but handed back no collection counts as a failure here, without a log
    // line of its own.
    if (!result) return FALSE;
    return MorvekCollectionToVector(result.Get(), documents);
}

BOOL CMorvekDatabase::GetDocumentsBySQL(const std::wstring& sql, const std::wstring& second,
                                        std::vector<ComPtr<IQovDocument>>& documents) {
    ComPtr<IDispatch> result;
    if (!m_database || FAILED(m_database->GetDocumentsBySQL(CQovBstr(sql), CQovBstr(second), &result))) {
        MorvekLog1(L"Failed to get documents from sql: %1", sql);
        return FALSE;
    }
    if (!result) return FALSE;
    return MorvekCollectionToVector(result.Get(), documents);
}

// The three numbers go to the engine unchanged and unchecked. On TRUE the result is still an
// untyped IDispatch; the overload below turns it into a document collection.
BOOL CMorvekDatabase::Search(const std::wstring& text, LONG a, LONG b, LONG c, ComPtr<IDispatch>& documents) {
    if (!IsAttached(m_database.Get())) return FALSE;
    documents.Reset();
    if (FAILED(m_database->Search(CQovBstr(text), a, b, c, &documents))) {
        MorvekLog1(L"Failed to search %1", text);
        documents.Reset();
        return FALSE;
    }
    return TRUE;
}

BOOL CMorvekDatabase::Search(const std::wstring& text, LONG a, LONG b, LONG c,
                             ComPtr<IQovDocumentCollection>& documents) {
    ComPtr<IDispatch> result;
    // The search runs while the arguments are being evaluated, and C++ does not fix their order.
    // So result is passed as the ComPtr itself; result.Get() in its place could be read before the
    // search has filled it.
    return AsDocumentCollection(Search(text, a, b, c, result), result, documents);
}

BOOL CMorvekDatabase::GetRecentDocuments(LONG a, const std::wstring& text, LONG b, ComPtr<IDispatch>& documents) {
    if (!IsAttached(m_database.Get())) return FALSE;
    documents.Reset();
    if (FAILED(m_database->GetRecentDocuments(a, CQovBstr(text), b, &documents))) {
        MorvekLog(L"Failed to get recent documents");
        documents.Reset();
        return FALSE;
    }
    return TRUE;
}

BOOL CMorvekDatabase::GetRecentDocuments(LONG a, const std::wstring& text, LONG b,
                                         ComPtr<IQovDocumentCollection>& documents) {
    ComPtr<IDispatch> result;
    // Same pattern as the typed Search: the inner call fills result during argument evaluation,
    // and its BOOL tells AsDocumentCollection whether the query worked.
    return AsDocumentCollection(GetRecentDocuments(a, text, b, result), result, documents);
}

BOOL CMorvekDatabase::GetRecentDocuments(LONG a, const std::wstring& text, LONG b,
                                         std::vector<ComPtr<IQovDocument>>& documents) {
    ComPtr<IDispatch> result;
    if (!GetRecentDocuments(a, text, b, result)) return FALSE;
    return MorvekCollectionToVector(result.Get(), documents);
}

BOOL CMorvekDatabase::GetVirtualFolders(QovStringArray& names) {
    CQovVariant list;
    if (!m_database || FAILED(m_database->GetVirtualFolders(list.Get()))) {
        MorvekLog(L"Failed to get virtual folders");
        return FALSE;
    }
    // Unlike ReadCountLines, a returned value that is not a list of texts is logged too, with the
    // same line as a failed call.
    if (QovVariantToStringArray(*list.Get(), names)) return TRUE;
    MorvekLog(L"Failed to get virtual folders");
    return FALSE;
}

BOOL CMorvekDatabase::GetVirtualFolderDocuments(const std::wstring& name, ComPtr<IDispatch>& documents) {
    // Reset ahead of the attachment check, so here the caller's pointer is empty after every
    // failure, including a detached database.
    documents.Reset();
    if (!IsAttached(m_database.Get())) return FALSE;
    if (FAILED(m_database->GetVirtualFolderDocuments(CQovBstr(name), &documents))) {
        MorvekLog1(L"Failed to get virtual folder documents: %1", name);
        documents.Reset();
        return FALSE;
    }
    return TRUE;
}

BOOL CMorvekDatabase::GetVirtualFolderDocuments(const std::wstring& name, ComPtr<IQovDocumentCollection>& documents) {
    ComPtr<IDispatch> result;
    return AsDocumentCollection(GetVirtualFolderDocuments(name, result), result, documents);
}

BOOL CMorvekDatabase::GetVirtualFolderDocuments(const std::wstring& name,
                                                std::vector<ComPtr<IQovDocument>>& documents) {
    ComPtr<IDispatch> result;
    if (!GetVirtualFolderDocuments(name, result)) return FALSE;
    return MorvekCollectionToVector(result.Get(), documents);
}

// Empty text stands for a detached database, a failed call and a folder whose text really is
// empty; only the log can tell them apart.
std::wstring CMorvekDatabase::GetVirtualFolderText(const std::wstring& name) {
    if (!IsAttached(m_database.Get())) return std::wstring();
    CQovBstr text;
    if (FAILED(m_database->GetVirtualFolderText(CQovBstr(name), text.Address()))) {
        MorvekLog1(L"Failed to get virtual folder text: %1", name);
        return std::wstring();
    }
    return text.Text();
}

BOOL CMorvekDatabase::GetFolderDocumentCounts(LONG option, MorvekFolderCountMap& counts) {
    // Emptied before the query, so a failure leaves an empty map rather than the counts of an
    // earlier call. The parser only adds and overwrites, so this is also what removes folders no
    // longer listed.
    counts.clear();
    QovStringArray lines;
    if (!ReadCountLines(m_database.Get(), &IQovDatabase::GetFolderDocumentCounts, option,
                        L"Failed to get all folders document count!", lines))
        return FALSE;
    MorvekParseFolderDocumentCounts(lines, counts);
    return TRUE;
}

BOOL CMorvekDatabase::GetTagDocumentCounts(LONG option, MorvekTagCountMap& counts) {
    // Cleared here for the same reason as the folder counts: MorvekParseTagDocumentCounts does not
    // remove old entries.
    counts.clear();
    QovStringArray lines;
    if (!ReadCountLines(m_database.Get(), &IQovDatabase::GetTagDocumentCounts, option,
                        L"Failed to get all tags document count!", lines))
        return FALSE;
    MorvekParseTagDocumentCounts(lines, counts);
    return TRUE;
}

// The two times are handed on as given; neither their order nor their distance is checked here.
// The result holds the documents, while GetCalendarEvents gives the event objects for a range.
BOOL CMorvekDatabase::GetCalendarEventDocuments(const CQovDateTime& from, const CQovDateTime& to,
                                                std::vector<ComPtr<IQovDocument>>& documents) {
    ComPtr<IDispatch> result;
    if (!m_database || FAILED(m_database->GetCalendarEventDocuments(from, to, &result))) {
        MorvekLog(L"Failed to get calendar events");
        return FALSE;
    }
    return MorvekCollectionToVector(result.Get(), documents);
}

BOOL CMorvekDatabase::GetCalendarEvents(const CQovDateTime& from, const CQovDateTime& to,
                                        std::vector<ComPtr<IQovCalendarEvent>>& events) {
    ComPtr<IDispatch> result;
    if (!m_database || FAILED(m_database->GetCalendarEvents(from, to, &result))) {
        MorvekLog(L"Failed to get calendar events");
        return FALSE;
    }
    return MorvekCollectionToVector(result.Get(), events);
}

// ---- Free functions ----

std::wstring MorvekGetTitleLocationCondition(const std::wstring& title, const std::wstring& location) {
    // Both values go through Literal, so a quote in a title is left to the literal conversion and
    // not pasted raw into the condition.
    return L"DOCUMENT_TITLE=" + Literal(title) + L" and DOCUMENT_LOCATION=" + Literal(location);
}

// Adds to counts without clearing it, skips lines that SplitCountLine refuses, and lets a later
// line replace an earlier one with the same key.
void MorvekParseFolderDocumentCounts(const QovStringArray& lines, MorvekFolderCountMap& counts) {
    for (const std::wstring& line : lines) {
        std::wstring count, key;
        if (!SplitCountLine(line, count, key)) continue;
        const size_t slash = count.find(L'/');
        // "3/12=/Notes/" gives the pair 3 and 12, and "5=/Notes/" gives 5 and 0, since a missing
        // second number is stored as 0. The first number is read from the whole "3/12", so this
        // relies on the reader stopping at the slash.
        const int total = slash == std::wstring::npos ? 0 : QovReadDecimalInt(count.c_str() + slash + 1);
        counts[key] = {QovReadDecimalInt(count.c_str()), total};
    }
}

void MorvekParseTagDocumentCounts(const QovStringArray& lines, MorvekTagCountMap& counts) {
    for (const std::wstring& line : lines) {
        std::wstring count, key;
        if (!SplitCountLine(line, count, key)) continue;
        // Tag lines carry a single number: "4=key" stores 4 under "key". As with folders, the last
        // line for a key wins.
        counts[key] = QovReadDecimalInt(count.c_str());
    }
}

// The event hands out its document as a plain IDispatch, so the document interface has to be asked
// for. Null means no event or a failed call, and callers must test for it.
ComPtr<IQovDocument> MorvekGetEventDocument(IQovCalendarEvent* event) {
    ComPtr<IDispatch> document;
    if (!event || FAILED(event->get_Document(&document))) return nullptr;
    return QueryAs<IQovDocument>(document.Get());
}

// For an event the name is its GUID text, not a title, so it suits telling events apart rather
// than showing them to a user.
std::wstring MorvekGetObjectName(IQovCalendarEvent* event) { return ReadText(event, &IQovCalendarEvent::get_GUID); }
