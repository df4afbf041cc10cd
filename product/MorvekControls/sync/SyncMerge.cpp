/*
 * Merges two versions of a document against their common base, part by part, into a third. The
 * scalar parts and the parameters are each settled on their own, and whatever was changed two ways
 * adds a sentence to one shared list of reasons. The result is read from that list: the merge
 * counts as clean when it did not grow. The two shorter entry points wrap the one that takes
 * notes, so the same rules decide in each.
 */
#include "product/MorvekControls/sync/SyncMerge.h"

#include <map>
#include <vector>

#include "foundation/QovMessage.h"
#include "foundation/QovTranslate.h"
#include "winlayer/strings.h"

namespace {

bool SameText(const std::wstring& a, const std::wstring& b) { return a == b; }

using Param = std::pair<std::wstring, std::wstring>;

// The pointers lead into doc.params, so doc must outlive the map and stay unchanged. Where two
// names differ only in case, the later one stands for both.
std::map<std::wstring, const Param*> ByName(const SyncDocument& doc) {
    std::map<std::wstring, const Param*> out;
    for (const Param& param : doc.params) out[wstr::Lower(param.first)] = &param;
    return out;
}

// False when a parameter (or an entry of the look) was settled for the preferred side.
bool MergeParams(const SyncDocument& base, const SyncDocument& mine, const SyncDocument& theirs, MorvekPrefer prefer,
                 SyncDocument& merged, std::vector<std::wstring>& why) {
    const auto b = ByName(base), m = ByName(mine), t = ByName(theirs);
    std::map<std::wstring, bool> names;
    for (const auto* side : {&b, &m, &t})
        for (const auto& entry : *side) names[entry.first] = true;
    auto find = [](const std::map<std::wstring, const Param*>& side, const std::wstring& name) -> const Param* {
        auto it = side.find(name);
        return it == side.end() ? nullptr : it->second;
    };
    // A null pointer means the side lacks the parameter, which is not the same as having it with
    // an empty value.
    auto value = [](const Param* param) { return param ? &param->second : nullptr; };
    merged.params.clear();
    bool clean = true;
    for (const auto& entry : names) {
        const Param *pb = find(b, entry.first), *pm = find(m, entry.first), *pt = find(t, entry.first);
        std::wstring text;
        bool present = false;
        if (!MorvekSettleParamValue(entry.first, value(pb), value(pm), value(pt), prefer, text, present)) {
            // Each name came from one of the three maps, so at least one pointer here is set.
            why.push_back(QovFormatMessage1(QovTranslate(L"its setting %1 was changed on both sides in different ways"),
                                            (pm ? pm : pt ? pt : pb)->first));
            clean = false;
        }
        if (!present) continue;
        // A value, not the spelling of its name, is what a side changes: the name as the side whose
        // value was taken spells it, the preferred side where both have that value.
        const Param* first = prefer == MorvekPrefer::Mine ? pm : pt;
        const Param* second = prefer == MorvekPrefer::Mine ? pt : pm;
        // Say mine is preferred and has SORT=1 as the base does, while theirs has sort=2: the text
        // is 2, which only theirs holds, so the name is written "sort". A text that is neither
        // side's value, such as a look merged from both, takes the preferred side's spelling if it
        // has the parameter.
        const Param* spelled = first && first->second == text     ? first
                               : second && second->second == text ? second
                               : first                            ? first
                                                                  : second;
        merged.params.emplace_back(spelled->first, text);
    }
    SyncSortParams(merged);
    return clean;
}

}  // namespace

bool SyncSettleDocuments(const SyncDocument& base, const SyncDocument& mine, const SyncDocument& theirs,
                         MorvekPrefer prefer, SyncDocument& merged, MorvekMergeNotes& notes) {
    // Cleared before the inputs are read, so merged must not be one of them.
    merged = SyncDocument();
    merged.guid = mine.guid;
    std::vector<std::wstring>& reasons = notes.changedTwoWays;
    // The caller's notes may already hold reasons from another merge; only those added from here
    // on count.
    const size_t before = reasons.size();
    auto part = [&](bool clean, const wchar_t* what) {
        if (!clean) reasons.push_back(QovTranslate(what));
    };
    part(MorvekSettleValue(base.title, mine.title, theirs.title, prefer, merged.title, SameText),
         L"its title was changed on both sides in different ways");
    part(MorvekSettleValue(base.location, mine.location, theirs.location, prefer, merged.location, wstr::EqualNoCase),
         L"it was moved on both sides to different places");
    part(MorvekSettleValue(base.type, mine.type, theirs.type, prefer, merged.type, SameText),
         L"its type was changed on both sides in different ways");
    part(MorvekSettleValue(base.body, mine.body, theirs.body, prefer, merged.body, SameText),
         L"its body was changed on both sides in different ways");
    // The result can be dropped: a false comes with a reason in the same list, which the count
    // below sees.
    MergeParams(base, mine, theirs, prefer, merged, reasons);
    MorvekSettleTodoItems(base.todoItems, mine.todoItems, theirs.todoItems, prefer, merged.todoItems, notes);
    return reasons.size() == before;
}

bool SyncSettleDocuments(const SyncDocument& base, const SyncDocument& mine, const SyncDocument& theirs,
                         MorvekPrefer prefer, SyncDocument& merged, std::wstring* why) {
    // The notes end here, so a caller that needs the kept tasks must use the overload that takes
    // notes. On true, why is left as it was.
    MorvekMergeNotes notes;
    if (SyncSettleDocuments(base, mine, theirs, prefer, merged, notes)) return true;
    if (why) {
        why->clear();
        for (const std::wstring& reason : notes.changedTwoWays) *why += (why->empty() ? L"" : L"; ") + reason;
    }
    return false;
}

bool SyncMergeDocuments(const SyncDocument& base, const SyncDocument& mine, const SyncDocument& theirs,
                        SyncDocument& merged) {
    // On false, merged is still filled, with mine's value in the parts that conflict.
    return SyncSettleDocuments(base, mine, theirs, MorvekPrefer::Mine, merged);
}
