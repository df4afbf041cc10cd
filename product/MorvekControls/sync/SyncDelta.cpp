/*
 * Describes one text by the line runs it shares with another, and rebuilds it from that
 * description. SyncDeltaOf walks the new text once and joins neighbouring matches into runs;
 * SyncApplyDelta replays the operations in order against the same old text. Both work on views
 * into the strings they were given, so these must outlive the views.
 */
#include "product/MorvekControls/sync/SyncDelta.h"

#include <cwchar>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

const wchar_t kBreak[] = L"\r\n";

std::vector<std::wstring_view> Lines(const std::wstring& text) {
    std::vector<std::wstring_view> lines;
    const std::wstring_view all(text);
    // An empty text gives one empty line, so a delta of any text has at least one operation and
    // SyncApplyDelta can refuse an empty one.
    for (size_t start = 0;;) {
        const size_t end = all.find(kBreak, start);
        lines.push_back(all.substr(start, end == std::wstring_view::npos ? std::wstring_view::npos : end - start));
        if (end == std::wstring_view::npos) return lines;
        start = end + 2;
    }
}

}  // namespace

std::wstring SyncDeltaOf(const std::wstring& from, const std::wstring& to) {
    const std::vector<std::wstring_view> old = Lines(from), now = Lines(to);
    std::unordered_map<std::wstring_view, size_t> where;
    for (size_t i = old.size(); i-- > 0;) where[old[i]] = i;  // the first of equal lines
    std::wstring delta;
    size_t first = 0, count = 0;
    auto flush = [&] {
        if (count) delta += (delta.empty() ? L"=" : L"\r\n=") + std::to_wstring(first) + L"," + std::to_wstring(count);
        count = 0;
    };
    for (const auto& line : now) {
        // The current run is extended before the index is asked: from A B C to A B X C gives
        // "=0,2", "+X", "=2,1".
        if (count && first + count < old.size() && old[first + count] == line) {
            ++count;
            continue;
        }
        flush();
        const auto it = where.find(line);
        if (it != where.end()) {
            first = it->second;
            count = 1;
        } else {
            delta += (delta.empty() ? L"+" : L"\r\n+");
            delta += line;
        }
    }
    flush();
    return delta;
}

bool SyncApplyDelta(const std::wstring& from, const std::wstring& delta, std::wstring& to) {
    to.clear();
    if (delta.empty()) return false;
    const std::vector<std::wstring_view> old = Lines(from);
    bool any = false;
    auto add = [&](std::wstring_view line) {
        if (any) to += kBreak;
        to += line;
        any = true;
    };
    for (const auto& op : Lines(delta)) {
        if (op.empty()) return false;
        if (op[0] == L'+') {
            add(op.substr(1));
            continue;
        }
        if (op[0] != L'=') return false;
        const std::wstring run(op.substr(1));
        wchar_t* end = nullptr;
        const unsigned long long first = std::wcstoull(run.c_str(), &end, 10);
        if (!end || *end != L',') return false;
        const unsigned long long count = std::wcstoull(end + 1, &end, 10);
        // Subtracting from the size, not adding first and count, keeps huge numbers from wrapping
        // round the check.
        if (!end || *end || !count || first >= old.size() || count > old.size() - first) return false;
        for (size_t i = 0; i < count; ++i) add(old[static_cast<size_t>(first) + i]);
    }
    return true;
}
