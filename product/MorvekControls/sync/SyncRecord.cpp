#include "product/MorvekControls/sync/SyncRecord.h"

#include <algorithm>
#include <map>
#include <vector>

#include "foundation/QovGlobal.h"
#include "foundation/QovMessage.h"
#include "kbclient/MorvekDatabase.h"
#include "winlayer/com.h"
#include "winlayer/strings.h"

namespace {

const wchar_t kRecordsSection[] = L"MorvekSync_Records";
const wchar_t kRecordsKey[] = L"Sections";
const wchar_t kFoldersSection[] = L"MorvekSync_Folders";
const wchar_t kWrittenSection[] = L"MorvekSync_Written";
const wchar_t kDefaultParam[] = L"DefaultTodoList";
// Folders used long ago drop off the list: their records are still read under their own key.
constexpr size_t kKeptRecords = 32;

std::vector<std::wstring> Split(const std::wstring& text) {
    std::vector<std::wstring> parts;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find(L'\t', start);
        if (end == std::wstring::npos) end = text.size();
        if (end > start) parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

bool WriteMeta(IQovDatabase* database, const std::wstring& section, const std::wstring& key,
               const std::wstring& value) {
    return SUCCEEDED(database->SetMeta(CQovBstr(section), CQovBstr(key), CQovBstr(value)));
}

// Whether the section holds what was exchanged of any of the lists.
bool HoldsAny(IQovDatabase* database, const std::wstring& section, const std::set<std::wstring>& guids) {
    for (const auto& guid : guids) {
        std::wstring hash;
        // One that cannot be read is that list's failure, told when it is exchanged.
        if (SyncReadMeta(database, section, guid, hash) && !hash.empty()) return true;
    }
    return false;
}

// The section first in the list of records, which keeps the newest used first.
bool PutFirst(IQovDatabase* database, const std::wstring& section) {
    std::wstring text;
    if (!SyncReadMeta(database, kRecordsSection, kRecordsKey, text)) return false;
    std::vector<std::wstring> sections = Split(text);
    if (!sections.empty() && sections.front() == section) return true;
    sections.erase(std::remove(sections.begin(), sections.end(), section), sections.end());
    sections.insert(sections.begin(), section);
    if (sections.size() > kKeptRecords) sections.resize(kKeptRecords);
    std::wstring joined;
    for (const auto& s : sections) joined += (joined.empty() ? L"" : L"\t") + s;
    return WriteMeta(database, kRecordsSection, kRecordsKey, joined);
}

// The file's last write time; 0 when it cannot be read.
ULONGLONG WrittenAt(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
    return (static_cast<ULONGLONG>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
}

}  // namespace

bool SyncReadMeta(IQovDatabase* database, const std::wstring& section, const std::wstring& key, std::wstring& value) {
    return MorvekReadMeta(database, section, key, value) != FALSE;
}

bool SyncDiffersOnlyInMark(const SyncDocument& a, const SyncDocument& b) {
    auto unmarked = [](SyncDocument doc) {
        auto mark = [](const auto& param) { return wstr::EqualNoCase(param.first, kDefaultParam); };
        doc.params.erase(std::remove_if(doc.params.begin(), doc.params.end(), mark), doc.params.end());
        return SyncDocumentHash(doc);
    };
    return unmarked(a) == unmarked(b);
}

bool SyncFindRecord(IQovDatabase* database, const std::wstring& folder, const std::wstring& keySection,
                    const std::wstring& olderSection, const std::set<std::wstring>& guids, std::wstring& section) {
    section = keySection;
    std::wstring mapped;
    if (!SyncReadMeta(database, kFoldersSection, keySection, mapped)) return false;
    if (!mapped.empty()) section = mapped;
    if (HoldsAny(database, section, guids)) return PutFirst(database, section);
    // Kept under the path's own text, by a run to which the folder's key was that text (a final path
    // can change under one path): that record whole, its history with it, not only its states.
    if (!olderSection.empty() && HoldsAny(database, olderSection, guids)) {
        section = olderSection;
        return PutFirst(database, section);
    }

    // No record under this key: the folder's files say which of this base's records they grew from.
    std::wstring text;
    if (!SyncReadMeta(database, kRecordsSection, kRecordsKey, text)) return false;
    std::map<std::wstring, SyncDocument> files;
    for (const auto& guid : guids) {
        SyncDocument doc;
        if (SyncReadDocumentFile(folder + SyncFileNameOf(guid), guid, doc) && !doc.deleted) files[guid] = doc;
    }
    std::wstring best;
    int bestScore = 0;
    for (const auto& candidate : Split(text)) {
        if (candidate == section) continue;
        int score = 0;
        for (const auto& [guid, doc] : files) {
            std::wstring hash;
            if (!SyncReadMeta(database, candidate, guid, hash) || hash.empty()) continue;
            // Files name versions by their names; those of earlier programs by their hashes.
            std::wstring text, name;
            SyncDocument exchanged;
            if (SyncReadMeta(database, candidate + L"_Exchanged", guid, text) && !text.empty() &&
                SyncParseDocument(text, exchanged) && SyncDocumentHash(exchanged) == hash)
                name = SyncVersionOf(exchanged);
            auto named = [&](const std::wstring& version) {
                return !version.empty() && (SyncVersionOf(doc) == version ||
                                            std::find(doc.ancestors.begin(), doc.ancestors.end(), version) !=
                                                doc.ancestors.end());
            };
            if (SyncDocumentHash(doc) == hash || named(hash) || named(name)) ++score;
        }
        if (score > bestScore) {
            best = candidate;
            bestScore = score;
        }
    }
    // A record made now is one to be found again from another path later.
    if (best.empty()) return PutFirst(database, section);
    if (!WriteMeta(database, kFoldersSection, keySection, best) || !PutFirst(database, best)) return false;
    MorvekLog(QovFormatMessage2(L"Sync: no record of what was exchanged with %1 under its path; the folder's files "
                                L"name versions of %2 lists this base exchanged through another path, whose record "
                                L"it goes on with",
                                folder, std::to_wstring(bestScore)));
    section = best;
    return true;
}

bool SyncIsOlderWriterFile(const std::wstring& path, const SyncDocument& file, ULONGLONG firstWrite) {
    if (file.deleted || !file.version.empty() || !firstWrite) return false;
    return WrittenAt(path) > firstWrite;
}

bool SyncGetFirstWrite(IQovDatabase* database, const std::wstring& section, ULONGLONG& firstWrite) {
    firstWrite = 0;
    std::wstring text;
    if (!SyncReadMeta(database, kWrittenSection, section, text)) return false;
    firstWrite = wcstoull(text.c_str(), nullptr, 16);
    return true;
}

bool SyncNoteWrite(IQovDatabase* database, const std::wstring& section, const std::wstring& path) {
    ULONGLONG firstWrite = 0;
    if (!SyncGetFirstWrite(database, section, firstWrite)) return false;
    if (firstWrite) return true;
    const ULONGLONG written = WrittenAt(path);
    if (!written) return false;
    return WriteMeta(database, kWrittenSection, section, wstr::Format(L"%016llX", written));
}
