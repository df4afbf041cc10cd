#include "product/MorvekControls/sync/SyncMovedTask.h"

#include "kbclient/MorvekTodoMerge.h"

namespace {

struct Place {
    QovTodoItemArray* level;
    size_t index;
};

// Every place of a task with that stamp, walked level by level.
std::vector<Place> PlacesOf(QovTodoItemArray& tasks, const SyncTaskStamp& stamp) {
    std::vector<Place> places;
    std::vector<QovTodoItemArray*> levels{&tasks};
    while (!levels.empty()) {
        QovTodoItemArray* level = levels.back();
        levels.pop_back();
        for (size_t i = 0; i < level->size(); ++i) {
            if (SyncStampOf((*level)[i]) == stamp) places.push_back({level, i});
            if (!(*level)[i].children.empty()) levels.push_back(&(*level)[i].children);
        }
    }
    return places;
}

}  // namespace

SyncTaskStamp SyncStampOf(const QOVTODOITEMDATA& task) {
    return {static_cast<DATE>(task.created), task.orderKey};
}

std::set<SyncTaskStamp> SyncTaskStamps(const QovTodoItemArray& tasks) {
    std::set<SyncTaskStamp> stamps;
    std::vector<const QovTodoItemArray*> levels{&tasks};
    while (!levels.empty()) {
        const QovTodoItemArray* level = levels.back();
        levels.pop_back();
        for (const QOVTODOITEMDATA& task : *level) {
            stamps.insert(SyncStampOf(task));
            if (!task.children.empty()) levels.push_back(&task.children);
        }
    }
    return stamps;
}

size_t SyncCountTask(const QovTodoItemArray& tasks, const QOVTODOITEMDATA& task) {
    // Read only: the walk does not change the tree.
    return PlacesOf(const_cast<QovTodoItemArray&>(tasks), SyncStampOf(task)).size();
}

void SyncNoteKeptTasks(const QovTodoItemArray& common, const QovTodoItemArray& kept, std::vector<SyncKeptTask>& out) {
    if (kept.empty()) return;
    QovTodoItemArray tree = common;
    for (const QOVTODOITEMDATA& task : kept) {
        const std::vector<Place> places = PlacesOf(tree, SyncStampOf(task));
        if (places.size() == 1)
            out.push_back({QOVTODOITEMDATA::FieldsOf((*places[0].level)[places[0].index]), task});
    }
}

bool SyncFoldMovedTask(const SyncKeptTask& kept, QovTodoItemArray& from, QovTodoItemArray& to) {
    const SyncTaskStamp stamp = SyncStampOf(kept.now);
    const std::vector<Place> here = PlacesOf(from, stamp), there = PlacesOf(to, stamp);
    if (here.size() != 1 || there.size() != 1) return false;
    QOVTODOITEMDATA& left = (*here[0].level)[here[0].index];
    QOVTODOITEMDATA& copy = (*there[0].level)[there[0].index];
    if (!left.children.empty()) return false;
    QovTodoItemArray merged;
    if (!MorvekMergeTodoItems({kept.before}, {QOVTODOITEMDATA::FieldsOf(copy)}, {QOVTODOITEMDATA::FieldsOf(left)},
                              merged) ||
        merged.size() != 1)
        return false;
    copy.CopyFields(merged[0]);
    here[0].level->erase(here[0].level->begin() + static_cast<std::ptrdiff_t>(here[0].index));
    return true;
}
