#include "product/MorvekControls/sync/SyncMovedTask.h"

#include <cstdio>
#include <cwchar>

#include "kbclient/MorvekTodoMerge.h"

namespace {

const wchar_t kNoGuid[] = L"{00000000-0000-0000-0000-000000000000}";

struct Place {
    QovTodoItemArray* level;
    size_t index;
};

// Every place of a task with that stamp, walked level by level; where none has it, of the one task
// made at that moment (a Move Up or Down gives a task another order key).
std::vector<Place> PlacesOf(QovTodoItemArray& tasks, const SyncTaskStamp& stamp) {
    std::vector<Place> places, made;
    std::vector<QovTodoItemArray*> levels{&tasks};
    while (!levels.empty()) {
        QovTodoItemArray* level = levels.back();
        levels.pop_back();
        for (size_t i = 0; i < level->size(); ++i) {
            const SyncTaskStamp its = SyncStampOf((*level)[i]);
            if (its == stamp) places.push_back({level, i});
            if (its.first == stamp.first) made.push_back({level, i});
            if (!(*level)[i].children.empty()) levels.push_back(&(*level)[i].children);
        }
    }
    return places.empty() && made.size() == 1 ? made : places;
}

}  // namespace

SyncTaskStamp SyncStampOf(const QOVTODOITEMDATA& task) {
    return {static_cast<DATE>(task.created), task.orderKey};
}

size_t SyncCountTask(const QovTodoItemArray& tasks, const QOVTODOITEMDATA& task) {
    // Read only: the walk does not change the tree.
    return PlacesOf(const_cast<QovTodoItemArray&>(tasks), SyncStampOf(task)).size();
}

void SyncNoteKeptTasks(const std::wstring& list, const QovTodoItemArray& common, const QovTodoItemArray& kept,
                       std::vector<SyncKeptTask>& out) {
    if (kept.empty()) return;
    QovTodoItemArray tree = common;
    for (const QOVTODOITEMDATA& task : kept) {
        const std::vector<Place> places = PlacesOf(tree, SyncStampOf(task));
        if (places.size() == 1)
            out.push_back({list, QOVTODOITEMDATA::FieldsOf((*places[0].level)[places[0].index])});
    }
}

std::wstring SyncFormatKeptTasks(const std::vector<SyncKeptTask>& tasks) {
    if (tasks.empty()) return {};
    SyncDocument doc;
    doc.guid = kNoGuid;
    for (size_t i = 0; i < tasks.size(); ++i) {
        wchar_t name[16] = {};
        swprintf(name, 16, L"%06u", static_cast<unsigned>(i));
        doc.params.emplace_back(name, tasks[i].list + L"\t" + std::to_wstring(tasks[i].since) + L"\t" +
                                          std::to_wstring(tasks[i].noted));
        doc.todoItems.push_back(QOVTODOITEMDATA::FieldsOf(tasks[i].before));
    }
    return SyncFormatDocument(doc);
}

bool SyncParseKeptTasks(const std::wstring& text, std::vector<SyncKeptTask>& tasks) {
    tasks.clear();
    if (text.empty()) return true;
    SyncDocument doc;
    if (!SyncParseDocument(text, doc) || doc.params.size() != doc.todoItems.size()) return false;
    for (size_t i = 0; i < doc.params.size(); ++i) {
        const std::wstring& value = doc.params[i].second;
        const size_t tab = value.find(L'\t'), second = value.find(L'\t', tab + 1);
        if (tab == std::wstring::npos || second == std::wstring::npos) {
            tasks.clear();
            return false;
        }
        tasks.push_back({value.substr(0, tab), doc.todoItems[i],
                         std::wcstoul(value.c_str() + tab + 1, nullptr, 10),
                         std::wcstoul(value.c_str() + second + 1, nullptr, 10)});
    }
    return true;
}

SyncFold SyncFoldMovedTask(const SyncKeptTask& kept, QovTodoItemArray& from, QovTodoItemArray& to) {
    const SyncTaskStamp stamp = SyncStampOf(kept.before);
    const std::vector<Place> here = PlacesOf(from, stamp), there = PlacesOf(to, stamp);
    if (here.size() != 1 || there.size() != 1) return SyncFold::Refused;
    QOVTODOITEMDATA& left = (*here[0].level)[here[0].index];
    QOVTODOITEMDATA& copy = (*there[0].level)[there[0].index];
    for (const QOVTODOITEMDATA& child : left.children)
        if (SyncCountTask(to, child)) return SyncFold::Refused;
    const QovTodoItemArray base{kept.before}, mine{QOVTODOITEMDATA::FieldsOf(copy)},
        theirs{QOVTODOITEMDATA::FieldsOf(left)};
    QovTodoItemArray merged;
    SyncFold fold = SyncFold::Folded;
    if (!MorvekMergeTodoItems(base, mine, theirs, merged) || merged.size() != 1) {
        // False for the part changed two ways, which then holds the copy's value.
        fold = SyncFold::Settled;
        MorvekSettleTodoItems(base, mine, theirs, MorvekPrefer::Mine, merged);
        if (merged.size() != 1) return SyncFold::Refused;
    }
    // Where it stands among the tasks of its list is that list's own.
    const LONGLONG orderKey = copy.orderKey;
    copy.CopyFields(merged[0]);
    copy.orderKey = orderKey;
    // What stands below it where it was kept (typed there, or put there) was never moved: it stays in
    // that list, in the task's place, as below any task removed there.
    const QovTodoItemArray below = std::move(left.children);
    const auto at = here[0].level->erase(here[0].level->begin() + static_cast<std::ptrdiff_t>(here[0].index));
    here[0].level->insert(at, below.begin(), below.end());
    return fold;
}
