#include "product/MorvekControls/sync/SyncMerge.h"

#include <map>

#include "kbclient/MorvekTodoMerge.h"
#include "winlayer/strings.h"

namespace {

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
    auto value = [](const Param* param) { return param ? &param->second : nullptr; };
    merged.params.clear();
    for (const auto& entry : names) {
        const Param *pb = find(b, entry.first), *pm = find(m, entry.first), *pt = find(t, entry.first);
        std::wstring text;
        bool present = false;
        if (!MorvekMergeParamValue(entry.first, value(pb), value(pm), value(pt), text, present)) return false;
        if (!present) continue;
        // A value, not the spelling of its name, is what a side changes: the name as the side whose
        // value was taken spells it.
        const Param* spelled = pm && pm->second == text ? pm : pt && pt->second == text ? pt : pm ? pm : pt;
        merged.params.emplace_back(spelled->first, text);
    }
    SyncSortParams(merged);
    return true;
}

}  // namespace

bool SyncMergeDocuments(const SyncDocument& base, const SyncDocument& mine, const SyncDocument& theirs,
                        SyncDocument& merged) {
    merged = SyncDocument();
    merged.guid = mine.guid;
    return MorvekMergeValue(base.title, mine.title, theirs.title, merged.title, SameText) &&
           MorvekMergeValue(base.location, mine.location, theirs.location, merged.location, wstr::EqualNoCase) &&
           MorvekMergeValue(base.type, mine.type, theirs.type, merged.type, SameText) &&
           MorvekMergeValue(base.body, mine.body, theirs.body, merged.body, SameText) &&
           MergeParams(base, mine, theirs, merged) &&
           MorvekMergeTodoItems(base.todoItems, mine.todoItems, theirs.todoItems, merged.todoItems);
}
