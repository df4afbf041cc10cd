#include "product/MorvekControls/sync/SyncMerge.h"

#include <map>

#include "winlayer/strings.h"

namespace {

template <class T, class Same>
bool Pick(const T& base, const T& mine, const T& theirs, T& out, Same same) {
    if (same(mine, theirs) || same(theirs, base)) {
        out = mine;
        return true;
    }
    if (same(mine, base)) {
        out = theirs;
        return true;
    }
    return false;
}

bool SameText(const std::wstring& a, const std::wstring& b) { return a == b; }

using Param = std::pair<std::wstring, std::wstring>;

std::map<std::wstring, const Param*> ByName(const SyncDocument& doc) {
    std::map<std::wstring, const Param*> out;
    for (const Param& param : doc.params) out[wstr::Lower(param.first)] = &param;
    return out;
}

bool MergeParams(const SyncDocument& base, const SyncDocument& mine, const SyncDocument& theirs,
                 SyncDocument& merged) {
    const auto b = ByName(base), m = ByName(mine), t = ByName(theirs);
    std::map<std::wstring, bool> names;
    for (const auto* side : {&b, &m, &t})
        for (const auto& entry : *side) names[entry.first] = true;
    auto find = [](const std::map<std::wstring, const Param*>& side, const std::wstring& name) -> const Param* {
        auto it = side.find(name);
        return it == side.end() ? nullptr : it->second;
    };
    // A value, not the spelling of its name, is what a side changes.
    auto same = [](const Param* x, const Param* y) { return !x ? !y : y && x->second == y->second; };
    merged.params.clear();
    for (const auto& entry : names) {
        const Param* chosen = nullptr;
        if (!Pick(find(b, entry.first), find(m, entry.first), find(t, entry.first), chosen, same)) return false;
        if (chosen) merged.params.push_back(*chosen);
    }
    SyncSortParams(merged);
    return true;
}

bool StartsWith(const QovTodoItemArray& items, const QovTodoItemArray& head) {
    if (items.size() < head.size()) return false;
    return QovSameTodoItems(QovTodoItemArray(items.begin(), items.begin() + static_cast<long>(head.size())), head);
}

bool MergeTasks(const SyncDocument& base, const SyncDocument& mine, const SyncDocument& theirs,
                SyncDocument& merged) {
    if (Pick(base.todoItems, mine.todoItems, theirs.todoItems, merged.todoItems, QovSameTodoItems)) return true;
    // Tasks carry no identity of their own, so only additions behind every exchanged task are told
    // apart safely; anything else is left to a conflict copy, which loses nothing.
    if (!StartsWith(mine.todoItems, base.todoItems) || !StartsWith(theirs.todoItems, base.todoItems)) return false;
    merged.todoItems = mine.todoItems;
    merged.todoItems.insert(merged.todoItems.end(), theirs.todoItems.begin() + static_cast<long>(base.todoItems.size()),
                            theirs.todoItems.end());
    return true;
}

}  // namespace

bool SyncMergeDocuments(const SyncDocument& base, const SyncDocument& mine, const SyncDocument& theirs,
                        SyncDocument& merged) {
    merged = SyncDocument();
    merged.guid = mine.guid;
    return Pick(base.title, mine.title, theirs.title, merged.title, SameText) &&
           Pick(base.location, mine.location, theirs.location, merged.location, wstr::EqualNoCase) &&
           Pick(base.type, mine.type, theirs.type, merged.type, SameText) &&
           Pick(base.body, mine.body, theirs.body, merged.body, SameText) &&
           MergeParams(base, mine, theirs, merged) && MergeTasks(base, mine, theirs, merged);
}
