#include "product/MorvekControls/sync/SyncMerge.h"

#include <map>
#include <vector>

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

bool SameTask(const QOVTODOITEMDATA& a, const QOVTODOITEMDATA& b) {
    return a.SameFields(b) && QovSameTodoItems(a.children, b.children);
}

// One side's top-level tasks as the exchanged ones less some, in their order, followed by tasks of
// its own from firstAdded on. False when they are not: a task changed, moved or put in between. A
// task after the kept ones made when a dropped one was made is that task changed or moved, not new.
bool SplitChanges(const QovTodoItemArray& base, const QovTodoItemArray& side, std::vector<bool>& kept,
                  size_t& firstAdded) {
    kept.assign(base.size(), false);
    size_t next = 0;
    for (firstAdded = 0; firstAdded < side.size(); ++firstAdded) {
        size_t at = next;
        while (at < base.size() && !SameTask(base[at], side[firstAdded])) ++at;
        if (at == base.size()) break;
        kept[at] = true;
        next = at + 1;
    }
    for (size_t added = firstAdded; added < side.size(); ++added)
        for (size_t at = 0; at < base.size(); ++at)
            if (!kept[at] && static_cast<DATE>(base[at].created) == static_cast<DATE>(side[added].created))
                return false;
    return true;
}

bool MergeTasks(const SyncDocument& base, const SyncDocument& mine, const SyncDocument& theirs,
                SyncDocument& merged) {
    if (Pick(base.todoItems, mine.todoItems, theirs.todoItems, merged.todoItems, QovSameTodoItems)) return true;
    // Tasks carry no identity of their own, so only whole exchanged tasks removed and tasks added
    // behind the rest are told apart safely (a task done on one side and removed on the other's day
    // change, say, while tasks are added); anything else is left to a conflict copy, which loses
    // nothing.
    std::vector<bool> keptMine, keptTheirs;
    size_t addedMine = 0, addedTheirs = 0;
    if (!SplitChanges(base.todoItems, mine.todoItems, keptMine, addedMine) ||
        !SplitChanges(base.todoItems, theirs.todoItems, keptTheirs, addedTheirs))
        return false;
    merged.todoItems.clear();
    for (size_t at = 0; at < base.todoItems.size(); ++at)
        if (keptMine[at] && keptTheirs[at]) merged.todoItems.push_back(base.todoItems[at]);
    merged.todoItems.insert(merged.todoItems.end(), mine.todoItems.begin() + static_cast<long>(addedMine),
                            mine.todoItems.end());
    merged.todoItems.insert(merged.todoItems.end(), theirs.todoItems.begin() + static_cast<long>(addedTheirs),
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
