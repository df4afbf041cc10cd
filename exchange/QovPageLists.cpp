// URL-and-file and frame lists as INI text.
#include "exchange/QovPageLists.h"

#include <algorithm>
#include <map>
#include <set>

#include "foundation/QovIniFile.h"
#include "foundation/QovMessage.h"
#include "foundation/QovStringList.h"
#include "winlayer/strings.h"

namespace {

// One section's keys (first one wins, without case) as the INI reader finds them, read once, and the
// entry count it may back.
class SectionValues {
public:
    SectionValues(const std::wstring& iniText, const std::wstring& section) {
        CQovIniFileEx ini;
        ini.LoadFromText(iniText);
        QovStringArray lines;
        ini.GetSectionLines(section, lines);
        for (const auto& line : lines) {
            const size_t eq = line.find(L'=');
            // Only the first "=" separates, so a value may hold more of them: "0_URL=p?a=1" is
            // stored under "0_url" as "p?a=1". emplace ignores a key already present, which makes
            // the first of several duplicates win.
            if (eq != std::wstring::npos) m_values.emplace(wstr::Lower(line.substr(0, eq)), line.substr(eq + 1));
        }
        const int count = ini.GetInt(section, L"Count", 0);
        // Count comes from the text and may be far too large; the number of lines bounds it, so a
        // count of 1000000 over three lines gives 3. Zero, negative or missing gives no entries.
        m_count = count <= 0 ? 0 : std::min(static_cast<size_t>(count), lines.size());
    }

    size_t Count() const { return m_count; }
    std::wstring Get(size_t index, const wchar_t* member) const {
        // Index 0 and "_URL" look up "0_url". The key must be lowered exactly as in the
        // constructor, or nothing would be found. A missing key reads as an empty string.
        auto it = m_values.find(wstr::Lower(std::to_wstring(index) + member));
        return it == m_values.end() ? std::wstring() : it->second;
    }

private:
    std::map<std::wstring, std::wstring> m_values;
    size_t m_count = 0;
};

std::wstring Line(size_t index, const wchar_t* member, const std::wstring& value) {
    // Builds the pattern first, such as "%1_URL=%2", then fills in index and value. The result has
    // the form that Get looks up.
    return QovFormatMessage2(std::wstring(L"%1") + member + L"=%2", std::to_wstring(index), value);
}

}  // namespace

bool QovReadUrlAndFileList(QovUrlAndFileList& list, const std::wstring& iniText) {
    list.clear();
    const SectionValues values(iniText, L"URLAndFile");
    // Entries are read by index from 0, so a number missing in between becomes an entry with empty
    // fields and the later ones keep their positions. Section and key names must match those in
    // QovWriteUrlAndFileList.
    for (size_t i = 0; i < values.Count(); ++i) list.push_back({values.Get(i, L"_URL"), values.Get(i, L"_FileName")});
    return true;
}

bool QovWriteUrlAndFileList(const QovUrlAndFileList& list, std::wstring& out) {
    // Count is the exact list size and each entry adds two lines, so the reader's limit by line
    // count never shortens a list written here.
    QovStringArray lines = {QovFormatMessage1(L"[%1]", L"URLAndFile"), L"Count=" + std::to_wstring(list.size())};
    for (size_t i = 0; i < list.size(); ++i) {
        lines.push_back(Line(i, L"_URL", list[i].URL));
        lines.push_back(Line(i, L"_FileName", list[i].FileName));
    }
    out.clear();
    QovJoinText(lines, out, L"\n");
    return true;
}

void QovRemoveDuplicateUrls(QovUrlAndFileList& list) {
    std::set<std::wstring> later;
    QovUrlAndFileList kept;
    // Walking backwards keeps the last entry of each URL: A1, B, A2 is collected as A2, B and
    // turned round again below, giving B, A2. URLs are compared with case here, unlike in
    // QovFindUrlIndex.
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (later.insert(it->URL).second) kept.push_back(*it);
    list.assign(kept.rbegin(), kept.rend());
}

int QovFindUrlIndex(const QovUrlAndFileList& list, const std::wstring& url) {
    // The first match wins, so where URLs differ only in case the earlier entry hides the later
    // one.
    for (size_t i = 0; i < list.size(); ++i)
        if (wstr::EqualNoCase(list[i].URL, url)) return static_cast<int>(i);
    return -1;
}

std::wstring QovLookupUrlFileName(const QovUrlAndFileList& list, const std::wstring& url) {
    const int index = QovFindUrlIndex(list, url);
    // An empty result means either that the URL is not listed or that its entry has no file name;
    // QovFindUrlIndex tells the two apart.
    return index < 0 ? std::wstring() : list[index].FileName;
}

bool QovReadFrameList(QovFrameList& list, const std::wstring& iniText) {
    list.clear();
    const SectionValues values(iniText, L"Frames");
    for (size_t i = 0; i < values.Count(); ++i) {
        QovFrameInfo frame;
        frame.URL = values.Get(i, L"_FrameURL");
        frame.Name = values.Get(i, L"_FrameName");
        frame.ID = values.Get(i, L"_FrameID");
        frame.ExtName = values.Get(i, L"_FrameExtName");
        frame.FileName = values.Get(i, L"_FrameFileName");
        // The key must stay letter for letter the same as in QovWriteFrameList; changed on one
        // side only, the field would read back empty.
        frame.IncludeScriptFileName = values.Get(i, L"_FrameInclueScriptFileName");
        frame.NoScriptFileName = values.Get(i, L"_FrameNoScriptFileName");
        list.push_back(frame);
    }
    return true;
}

bool QovWriteFrameList(const QovFrameList& list, std::wstring& out) {
    // As with the URL list, the section name and the seven keys per frame form the contract with
    // QovReadFrameList: a new field needs a line in both, and the index ties a frame's lines
    // together.
    QovStringArray lines = {QovFormatMessage1(L"[%1]", L"Frames"), L"Count=" + std::to_wstring(list.size())};
    for (size_t i = 0; i < list.size(); ++i) {
        const QovFrameInfo& f = list[i];
        lines.push_back(Line(i, L"_FrameURL", f.URL));
        lines.push_back(Line(i, L"_FrameName", f.Name));
        lines.push_back(Line(i, L"_FrameID", f.ID));
        lines.push_back(Line(i, L"_FrameExtName", f.ExtName));
        lines.push_back(Line(i, L"_FrameFileName", f.FileName));
        lines.push_back(Line(i, L"_FrameInclueScriptFileName", f.IncludeScriptFileName));
        lines.push_back(Line(i, L"_FrameNoScriptFileName", f.NoScriptFileName));
    }
    out.clear();
    QovJoinText(lines, out, L"\n");
    return true;
}
