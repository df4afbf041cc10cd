/*
 * Turns documents into the text files that are synchronised and reads them back, checking each
 * line. SyncFormatDocument gives the plain text, which is also what SyncDocumentHash hashes;
 * SyncFormatDocumentFile adds ancestors, version and a closing checksum, and ParseDocument undoes
 * both forms. Files are written under a temporary name that carries the writer, kept in g_writer,
 * and then committed. SyncSetWriter therefore has to come before writing or SyncClearLeftovers, or
 * the names belong to the process alone.
 */
#include "product/MorvekControls/sync/SyncDocumentFile.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string_view>

#include "foundation/QovAtomicFile.h"
#include "foundation/QovGlobal.h"
#include "foundation/QovFolderIdentity.h"
#include "foundation/QovMd5.h"
#include "foundation/QovPath.h"
#include "foundation/QovShell.h"
#include "foundation/QovStringList.h"
#include "foundation/QovTextFile.h"
#include "winlayer/strings.h"

namespace {

// The header of the text the hash is taken of, and of files written before they had an end line.
const wchar_t kHeader[] = L"QovSyncDocument 1";
// The header of a file that ends in its end line: without it, the file has not arrived whole.
const wchar_t kHeaderEnded[] = L"QovSyncDocument 2";
// These three names include the equals sign, so ParseDocument adds one to the name it has cut out
// before comparing.
const wchar_t kEndName[] = L"End=";
const wchar_t kAncestorsName[] = L"Ancestors=";
const wchar_t kVersionName[] = L"Version=";
const wchar_t kExtension[] = L".qovsync";
const wchar_t kTempExtension[] = L".tmp";
const wchar_t kCutShort[] = L"incomplete: it ends before its end line";
const wchar_t kNotItsEnd[] = L"incomplete or changed: it does not match its end line";

// Every process of one writer names its temporary files alike; until a run says whose it is, they
// are this process's own.
std::wstring g_writer;

// U+0000 too: the text reader drops a raw zero unit. A backslash was always doubled, so "\0" never
// stood in a file before and every older file reads as it did.
std::wstring Escape(const std::wstring& value) {
    // The result holds no TAB and no line break, so a TAB can separate fields and a line break can
    // end a record without being mistaken for part of a value.
    std::wstring out;
    out.reserve(value.size());
    for (wchar_t c : value) {
        switch (c) {
        case L'\\': out += L"\\\\"; break;
        case L'\0': out += L"\\0"; break;
        case L'\t': out += L"\\t"; break;
        case L'\r': out += L"\\r"; break;
        case L'\n': out += L"\\n"; break;
        default: out.push_back(c);
        }
    }
    return out;
}

bool Unescape(const std::wstring& value, std::wstring& out) {
    out.clear();
    out.reserve(value.size());
    for (size_t i = 0; i < value.size(); ++i) {
        wchar_t c = value[i];
        if (c != L'\\') {
            out.push_back(c);
            continue;
        }
        // A backslash at the very end or before an unknown letter makes the whole value invalid;
        // it is not passed through as text.
        if (++i == value.size()) return false;
        switch (value[i]) {
        case L'\\': out.push_back(L'\\'); break;
        case L't': out.push_back(L'\t'); break;
        case L'r': out.push_back(L'\r'); break;
        case L'n': out.push_back(L'\n'); break;
        case L'0': out.push_back(L'\0'); break;
        default: return false;
        }
    }
    return true;
}

// Formatted in two halves because %lx takes 32 bits on Windows. The result has 16 digits with
// leading zeros, as ParseHex64 demands.
std::wstring Hex64(unsigned long long bits) {
    return wstr::Format(L"%08lx%08lx", static_cast<unsigned long>(bits >> 32), static_cast<unsigned long>(bits));
}

// Storing the bits avoids the rounding of a decimal text, so a date comes back exactly and the
// hash stays the same. A date of 1.0 is written as 3ff0000000000000.
std::wstring DateBits(DATE value) {
    unsigned long long bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    return Hex64(bits);
}

bool ParseHex64(const std::wstring& text, unsigned long long& bits) {
    if (text.size() != 16) return false;
    bits = 0;
    for (wchar_t c : text) {
        int digit;
        if (c >= L'0' && c <= L'9') digit = c - L'0';
        else if (c >= L'a' && c <= L'f') digit = c - L'a' + 10;
        else if (c >= L'A' && c <= L'F') digit = c - L'A' + 10;
        else return false;
        // Each digit moves the earlier ones up by four bits: "1f" at the end gives 1, then 16 + 15
        // = 31.
        bits = (bits << 4) | static_cast<unsigned long long>(digit);
    }
    return true;
}

bool ParseDate(const std::wstring& text, DATE& value) {
    unsigned long long bits = 0;
    if (!ParseHex64(text, bits)) return false;
    std::memcpy(&value, &bits, sizeof(value));
    return true;
}

bool ParseLong(const std::wstring& text, LONG& value) {
    // The longest valid number, -2147483648, has 11 characters.
    if (text.empty() || text.size() > 11) return false;
    wchar_t* end = nullptr;
    long v = std::wcstol(text.c_str(), &end, 10);
    if (!end || *end) return false;
    value = static_cast<LONG>(v);
    return wstr::Format(L"%ld", v) == text;  // no "+1", "01" or overflow
}

// Empty parts are kept, so fields can be counted, and even an empty text gives one part, which
// lets callers use the first one without a check.
std::vector<std::wstring> SplitAt(const std::wstring& text, wchar_t separator) {
    std::vector<std::wstring> parts;
    size_t start = 0;
    for (;;) {
        size_t pos = text.find(separator, start);
        parts.push_back(text.substr(start, pos == std::wstring::npos ? std::wstring::npos : pos - start));
        if (pos == std::wstring::npos) break;
        start = pos + 1;
    }
    return parts;
}

// Parents before their children, each line with its depth (0 for the top level); walked with a
// stack of its own, so a tree as deep as the limit is no deeper on the call stack than a flat one.
void FormatTodos(const QovTodoItemArray& items, std::wstring& out) {
    // Each entry is a list and the index of its next item, so the stack's size less one is the
    // depth of the item being written.
    std::vector<std::pair<const QovTodoItemArray*, size_t>> stack{{&items, 0}};
    while (!stack.empty()) {
        auto& [siblings, next] = stack.back();
        if (next == siblings->size()) {
            stack.pop_back();
            continue;
        }
        // The index must move on before the children are pushed: the push may move the stack's
        // storage, after which siblings and next are no longer valid. The item lives in the tree
        // and is not affected.
        const QOVTODOITEMDATA& item = (*siblings)[next++];
        out += L"\r\nTodo=" + std::to_wstring(stack.size() - 1) + L"\t" + Escape(item.text) + L"\t" +
               std::to_wstring(item.priority) + L"\t" + std::to_wstring(item.completion) + L"\t" +
               Escape(item.GetLinksText()) + L"\t" + (item.blank ? L"1" : L"0") + L"\t" + DateBits(item.created) +
               L"\t" + DateBits(item.modified) + L"\t" + DateBits(item.completed) + L"\t" +
               Hex64(static_cast<unsigned long long>(item.orderKey));
        if (!item.children.empty()) stack.emplace_back(&item.children, 0);
    }
}

// levels[d] is where an item of depth d goes; an item opens the level below it for its children.
bool ParseTodo(const std::wstring& value, std::vector<QovTodoItemArray*>& levels, size_t& count,
               std::wstring& reason) {
    std::vector<std::wstring> f = SplitAt(value, L'\t');
    // FormatTodos writes exactly ten fields; a field added there must be counted and read here.
    if (f.size() != 10) return false;
    LONG depth = 0;
    // At first there is one level, so the first task must have depth 0, and a later one can be at
    // most one deeper than the task before it: 0, 1, 2, 1 is accepted, 0, 2 is not.
    if (!ParseLong(f[0], depth) || depth < 0 || static_cast<size_t>(depth) >= levels.size()) return false;
    if (static_cast<size_t>(depth) >= static_cast<size_t>(MORVEK_TODO_MAX_LEVELS)) {
        reason = wstr::Format(L"tasks nested deeper than %d levels", MORVEK_TODO_MAX_LEVELS);
        return false;
    }
    if (++count > kSyncMaxTodoItems) {
        reason = wstr::Format(L"more than %u tasks", static_cast<unsigned>(kSyncMaxTodoItems));
        return false;
    }
    QOVTODOITEMDATA item;
    std::wstring links;
    LONG priority = 0, completion = 0;
    DATE created = 0, modified = 0, completed = 0;
    unsigned long long order = 0;
    // All fields are checked before the item joins the tree.
    if (!Unescape(f[1], item.text) || !ParseLong(f[2], priority) || !ParseLong(f[3], completion) ||
        !Unescape(f[4], links) || (f[5] != L"0" && f[5] != L"1") || !ParseDate(f[6], created) ||
        !ParseDate(f[7], modified) || !ParseDate(f[8], completed) || !ParseHex64(f[9], order))
        return false;
    item.priority = priority;
    item.completion = completion;
    item.SetLinksText(links);
    item.blank = f[5] == L"1";
    item.created = CQovDateTime(created);
    item.modified = CQovDateTime(modified);
    item.completed = CQovDateTime(completed);
    item.orderKey = static_cast<LONGLONG>(order);
    // Dropping the deeper levels leaves the item's own list last. It also discards the pointer
    // into the previous sibling, which the push below may move in memory.
    levels.resize(static_cast<size_t>(depth) + 1);
    QovTodoItemArray* siblings = levels.back();
    siblings->push_back(std::move(item));
    // Taken after the push, because the item's final place is known only then.
    levels.push_back(&siblings->back().children);
    return true;
}

std::wstring Checksum(const std::wstring& text) {
    // The hash covers the bytes of the UTF-16 text, hence the size in bytes and not in characters.
    return QovGetMD5HexText(text.data(), text.size() * sizeof(wchar_t));
}

std::wstring JoinLines(const std::vector<std::wstring>& lines, size_t count) {
    std::wstring text;
    for (size_t i = 0; i < count; ++i) text += (i ? L"\r\n" : L"") + lines[i];
    return text;
}

bool IsHexDigits(const std::wstring& text, size_t count) {
    // Capital letters are refused, unlike in ParseHex64, so a hash has one spelling and can be
    // compared as text.
    return text.size() == count && text.find_first_not_of(L"0123456789abcdef") == std::wstring::npos;
}

// A file with an end line reads as the text before it, once its checksum shows that every line
// before it is there as written; the lines are checked joined by CR LF, as the writer joined them.
bool TakeEndLine(std::vector<std::wstring>& lines, std::wstring& reason) {
    // One line is always left, so that back() below has something to return.
    if (lines.size() > 1 && lines.back().empty()) lines.pop_back();  // a final line break
    const std::wstring& last = lines.back();
    const size_t nameLength = std::size(kEndName) - 1;
    if (lines.size() < 2 || last.compare(0, nameLength, kEndName) != 0 ||
        !IsHexDigits(last.substr(nameLength), 32)) {
        reason = kCutShort;
        return false;
    }
    // The checksum covers the header as it stands in the file, so the header may be replaced only
    // after this test.
    if (Checksum(JoinLines(lines, lines.size() - 1)) != last.substr(nameLength)) {
        reason = kNotItsEnd;
        return false;
    }
    lines.pop_back();
    // From here on both kinds of file look the same to ParseDocument, which remembers the
    // difference in ended.
    lines[0] = kHeader;
    return true;
}

// Hashes as SyncDocumentHash writes them, TAB between; none for an empty value.
bool ParseAncestors(const std::wstring& value, std::vector<std::wstring>& ancestors, std::wstring& reason) {
    ancestors.clear();
    if (value.empty()) return true;
    ancestors = SplitAt(value, L'\t');
    if (ancestors.size() > kSyncMaxAncestors) {
        reason = wstr::Format(L"more than %u earlier versions named", static_cast<unsigned>(kSyncMaxAncestors));
        return false;
    }
    // An empty or malformed hash fails without a reason of its own, and SyncParseDocument then
    // supplies the general one.
    return std::all_of(ancestors.begin(), ancestors.end(),
                       [](const std::wstring& hash) { return IsHexDigits(hash, 32); });
}

bool ParseDocument(const std::wstring& text, SyncDocument& doc, std::wstring& reason) {
    doc = SyncDocument();
    std::wstring all = text;
    // The byte order mark would otherwise become part of the first line and spoil the header
    // comparison.
    if (!all.empty() && all.front() == 0xFEFF) all.erase(0, 1);
    // Cut inside its first line, a file cannot say which it is: either way it is not whole.
    if (std::wstring_view(kHeaderEnded).substr(0, all.size()) == all && all.size() < std::size(kHeaderEnded) - 1) {
        reason = kCutShort;
        return false;
    }
    std::vector<std::wstring> lines = SplitAt(all, L'\n');
    for (auto& line : lines)
        if (!line.empty() && line.back() == L'\r') line.pop_back();
    // Only a file that ends in its end line can name what it was built on.
    const bool ended = lines[0] == kHeaderEnded;
    if (ended && !TakeEndLine(lines, reason)) return false;
    if (lines[0] != kHeader) return false;
    bool haveGuid = false, haveTitle = false, haveLocation = false, haveType = false, haveBody = false;
    // Starts with the document's own list, where tasks of depth 0 go.
    std::vector<QovTodoItemArray*> levels{&doc.todoItems};
    size_t todoCount = 0;
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::wstring& line = lines[i];
        if (line.empty() && i + 1 == lines.size()) break;  // a final line break
        // The first equals sign ends the name and later ones belong to the value: "Title=a=b"
        // gives the title "a=b".
        size_t eq = line.find(L'=');
        if (eq == std::wstring::npos) return false;
        std::wstring name = line.substr(0, eq), value = line.substr(eq + 1);
        // A second line of the same name is refused, so it cannot silently replace the first.
        auto once = [&](bool& seen, std::wstring& target) {
            if (seen) return false;
            seen = true;
            return Unescape(value, target);
        };
        bool ok;
        if (name == L"GUID") {
            std::wstring guid;
            ok = once(haveGuid, guid);
            doc.guid = SyncNormalizeGuid(guid);
        } else if (name == L"Deleted") {
            ok = value == L"1" && !doc.deleted;
            doc.deleted = true;
        } else if (name == L"Title") {
            ok = once(haveTitle, doc.title);
        } else if (name == L"Location") {
            ok = once(haveLocation, doc.location);
        } else if (name == L"Type") {
            ok = once(haveType, doc.type);
        } else if (name == L"Body") {
            ok = once(haveBody, doc.body);
        } else if (name == L"Param") {
            // Escape leaves no TAB inside a name or value, so the first one is the separator.
            size_t tab = value.find(L'\t');
            std::pair<std::wstring, std::wstring> param;
            ok = tab != std::wstring::npos && Unescape(value.substr(0, tab), param.first) &&
                 Unescape(value.substr(tab + 1), param.second) && !param.first.empty();
            doc.params.push_back(std::move(param));
            if (doc.params.size() > kSyncMaxParams) {
                reason = wstr::Format(L"more than %u parameters", static_cast<unsigned>(kSyncMaxParams));
                ok = false;
            }
        } else if (name == L"Todo") {
            ok = ParseTodo(value, levels, todoCount, reason);
        } else if (name + L"=" == kAncestorsName) {
            // An empty list still sets namesAncestors, which keeps a document that names no
            // ancestors apart from one that says nothing about them.
            ok = ended && !doc.namesAncestors && ParseAncestors(value, doc.ancestors, reason);
            doc.namesAncestors = true;
        } else if (name + L"=" == kVersionName) {
            // After the ancestors line, as its writer puts it.
            ok = doc.namesAncestors && doc.version.empty() && IsHexDigits(value, 32);
            doc.version = value;
        } else {
            ok = false;
        }
        if (!ok) return false;
        // Once a version has been read no line of another name may follow, so it is the last line
        // before the end line.
        if (!doc.version.empty() && name + L"=" != kVersionName) return false;
    }
    // 36 characters of the GUID and two braces.
    if (!haveGuid || doc.guid.size() != 38) return false;
    // A deleted document consists of its GUID and the mark; anything else beside them makes the
    // file invalid.
    if (doc.deleted)
        return !haveTitle && !haveLocation && !haveType && !haveBody && doc.params.empty() && doc.todoItems.empty() &&
               !doc.namesAncestors;
    // These four lines must be present but may be empty; parameters and tasks are optional.
    if (!haveTitle || !haveLocation || !haveType || !haveBody) return false;
    // Sorting makes the order of the lines in the file irrelevant to the hash, since
    // SyncFormatDocument writes the parameters as they stand.
    SyncSortParams(doc);
    return true;
}

}  // namespace

std::wstring SyncNormalizeGuid(const std::wstring& guid) {
    std::wstring g = wstr::Lower(wstr::Trim(guid));
    // An empty GUID stays empty and does not become a pair of braces.
    if (!g.empty() && g.front() != L'{') g = L"{" + g + L"}";
    return g;
}

std::wstring SyncFileNameOf(const std::wstring& guid) {
    std::wstring g = SyncNormalizeGuid(guid);
    // The braces are cut off by position, so the GUID must not be empty.
    return g.substr(1, g.size() - 2) + kExtension;
}

std::wstring SyncGuidOfFileName(const std::wstring& fileName) {
    const size_t extLength = std::size(kExtension) - 1;
    // 36 characters and the 8 of ".qovsync" make 44; the exact length also excludes temporary
    // files, which have more after it.
    if (fileName.size() != 36 + extLength) return std::wstring();
    std::wstring ext = wstr::Lower(fileName.substr(36));
    if (ext != kExtension) return std::wstring();
    std::wstring guid = L"{" + wstr::Lower(fileName.substr(0, 36)) + L"}";
    GUID parsed{};
    // The length alone does not make a GUID; this checks the digits and hyphens. The result has
    // the form of SyncNormalizeGuid, so the two can be compared.
    if (FAILED(::CLSIDFromString(guid.c_str(), &parsed))) return std::wstring();
    return guid;
}

void SyncSortParams(SyncDocument& doc) {
    // Names that differ only in case count as equal, and the stable sort keeps them in their given
    // order.
    std::stable_sort(doc.params.begin(), doc.params.end(), [](const auto& a, const auto& b) {
        return wstr::Lower(a.first) < wstr::Lower(b.first);
    });
}

// The order and spelling of these lines decide the hash, so a change here gives existing documents
// new hashes. Ancestors and version are left out, so the hash depends on the content alone.
std::wstring SyncFormatDocument(const SyncDocument& doc) {
    std::wstring out = kHeader;
    out += L"\r\nGUID=" + Escape(SyncNormalizeGuid(doc.guid));
    if (doc.deleted) return out + L"\r\nDeleted=1";
    out += L"\r\nTitle=" + Escape(doc.title);
    out += L"\r\nLocation=" + Escape(doc.location);
    out += L"\r\nType=" + Escape(doc.type);
    out += L"\r\nBody=" + Escape(doc.body);
    for (const auto& [name, value] : doc.params) out += L"\r\nParam=" + Escape(name) + L"\t" + Escape(value);
    FormatTodos(doc.todoItems, out);
    return out;
}

bool SyncParseDocument(const std::wstring& text, SyncDocument& doc, std::wstring* reason) {
    std::wstring why;
    const bool ok = ParseDocument(text, doc, why);
    if (!ok) doc = SyncDocument();  // nothing half-read stays behind
    if (reason) *reason = ok ? std::wstring() : why.empty() ? std::wstring(L"not a document file") : why;
    return ok;
}

std::wstring SyncDocumentHash(const SyncDocument& doc) {
    SyncDocument folded = doc;
    // Locations that differ only in case hash alike; the document itself keeps its spelling.
    // Parameters must have been sorted by SyncSortParams, or equal documents could hash
    // differently.
    folded.location = wstr::Lower(doc.location);
    std::wstring text = SyncFormatDocument(folded);
    return QovGetMD5Text(text.data(), text.size() * sizeof(wchar_t));
}

std::wstring SyncVersionOf(const SyncDocument& doc) {
    // A document without a version of its own is known by the hash of its content.
    return doc.version.empty() ? SyncDocumentHash(doc) : doc.version;
}

std::wstring SyncNewVersion(const SyncDocument& doc, const std::wstring& writer) {
    // The writer and the moment too: the same change made on two bases is two versions, each its
    // base's own, as two people's commits of one change are two.
    static LONG counter = 0;
    // Two quick calls can get the same time; the counter keeps their versions apart.
    FILETIME now{};
    ::GetSystemTimeAsFileTime(&now);
    // Without a writer, the temporary name's suffix serves as one, as it contains g_writer.
    const std::wstring who = writer.empty() ? SyncTempPathOf(L"") : writer;
    std::wstring text = SyncDocumentHash(doc) + L"|" + who + L"|" +
                        Hex64((static_cast<unsigned long long>(now.dwHighDateTime) << 32) | now.dwLowDateTime) + L"|" +
                        std::to_wstring(::InterlockedIncrement(&counter));
    for (const auto& ancestor : doc.ancestors) text += L"\t" + ancestor;
    // The leading digits come from the writer alone and are the same in all its versions; the rest
    // comes from the whole text. Together they keep the length of a hash, 32 digits, which
    // ParseDocument requires.
    return QovGetStringMD5Text(who).substr(0, kSyncWriterDigits) + QovGetStringMD5Text(text).substr(kSyncWriterDigits);
}

// Says something just for versions made by SyncNewVersion; where SyncVersionOf fell back on the
// content hash, these digits name no writer.
std::wstring SyncWriterOfVersion(const std::wstring& version) { return version.substr(0, kSyncWriterDigits); }

bool SyncReadDocumentFile(const std::wstring& path, const std::wstring& guid, SyncDocument& doc,
                          std::wstring* reason) {
    auto refuse = [&](const std::wstring& why) {
        if (reason) *reason = why;
        doc = SyncDocument();
        return false;
    };
    WIN32_FILE_ATTRIBUTE_DATA info{};
    if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &info)) return refuse(L"cannot be opened");
    const unsigned long long size = (static_cast<unsigned long long>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    const std::wstring tooLarge =
        wstr::Format(L"larger than %u MB", static_cast<unsigned>(kSyncMaxFileBytes / (1024 * 1024)));
    // The size is checked before loading, so that an oversized file is not read into memory.
    if (size > kSyncMaxFileBytes) return refuse(tooLarge);
    std::wstring text;
    if (!QovLoadTextFile(path, text)) return refuse(L"cannot be read");
    // Grown since it was measured: still too large to take.
    if (text.size() > kSyncMaxFileBytes / sizeof(wchar_t)) return refuse(tooLarge);
    // On failure SyncParseDocument has already emptied the document and set the reason.
    if (!SyncParseDocument(text, doc, reason)) return false;
    // A file copied or renamed to another document's name is refused, although its content is
    // valid.
    if (doc.guid != SyncNormalizeGuid(guid)) return refuse(L"holds another document");
    return true;
}

std::wstring SyncFormatDocumentFile(const SyncDocument& doc) {
    std::wstring text = SyncFormatDocument(doc);
    if (doc.namesAncestors && !doc.deleted) {
        text += std::wstring(L"\r\n") + kAncestorsName;
        // ParseDocument refuses a longer list, so the ancestors beyond the limit are dropped from
        // the end.
        for (size_t i = 0; i < doc.ancestors.size() && i < kSyncMaxAncestors; ++i)
            text += (i ? L"\t" : L"") + doc.ancestors[i];
        if (!doc.version.empty()) text += std::wstring(L"\r\n") + kVersionName + doc.version;
    }
    // The header must be exchanged before the checksum is taken, because TakeEndLine computes it
    // over the lines as they stand in the file.
    text.replace(0, std::size(kHeader) - 1, kHeaderEnded);
    return text + L"\r\n" + kEndName + Checksum(text);
}

namespace {

// The machine is part of it: two machines may keep a knowledge base at the same path.
std::wstring WriterOf(const std::wstring& what) {
    // Lower case makes the writer independent of how the computer name or the path is spelled; 16
    // of the 32 digits are kept.
    return QovGetStringMD5Text(wstr::Lower(QovGetComputerName() + L"|" + what)).substr(0, 16);
}

}  // namespace

// No process number goes in, so a later run on the same knowledge base gets the same writer and
// can recognise the files left by an earlier one.
std::wstring SyncWriterOf(const std::wstring& databasePath) { return WriterOf(QovGetFolderKeyText(databasePath)); }

void SyncSetWriter(const std::wstring& writer) { g_writer = writer; }

std::wstring SyncTempPathOf(const std::wstring& path) {
    if (g_writer.empty()) g_writer = WriterOf(wstr::Format(L"process %lu", ::GetCurrentProcessId()));
    // For "a.qovsync" this gives "a.qovsync.", the 16 digits of the writer and ".tmp", in the same
    // folder as the target.
    return path + L"." + g_writer + kTempExtension;
}

int SyncClearLeftovers(const std::wstring& folder) {
    std::wstring base = folder;
    QovPathAddBackslash(base);
    QovStringArray files;
    QovEnumFiles(base, std::wstring(L"*") + kTempExtension, files, QOV_ENUM_INCLUDE_HIDDEN);
    int cleared = 0;
    for (const auto& file : files) {
        const std::wstring name = QovExtractFileName(file);
        const size_t documentLength = 36 + std::size(kExtension) - 1;
        // The pattern matches temporary files of any program; only names that begin with a full
        // document file name and go on after it are considered.
        if (name.size() <= documentLength || SyncGuidOfFileName(name.substr(0, documentLength)).empty()) continue;
        // Only this writer's: another's may be a write of a sync running now without the folder lock.
        if (!wstr::EqualNoCase(SyncTempPathOf(name.substr(0, documentLength)), name)) continue;
        // A file that cannot be deleted is logged and not counted, and the others are still tried.
        if (::DeleteFileW((base + name).c_str())) {
            ++cleared;
            MorvekLog1(L"Sync: removed %1, left by an earlier run that was stopped", base + name);
        } else {
            MorvekLog1(L"Sync: cannot remove %1, left by an earlier run that was stopped", base + name);
        }
    }
    return cleared;
}

bool SyncWriteDocumentFile(const std::wstring& path, const SyncDocument& doc) {
    std::wstring text = SyncFormatDocumentFile(doc);
    // The UTF-16 little-endian mark, matching how Windows keeps the characters in memory;
    // ParseDocument drops it if the loader left it in.
    static const unsigned char kMark[2] = {0xFF, 0xFE};
    CQovAtomicFile file;
    // The steps are chained so that Commit is reached only after everything was written; a failure
    // before it gives false without committing.
    return file.Open(path, SyncTempPathOf(path)) && file.Write(kMark, sizeof(kMark)) &&
           file.Write(text.data(), text.size() * sizeof(wchar_t)) && file.Commit();
}
