// Tasks carry no identity field, so each side's tasks are first paired with the common version's by
// what identifies a task in practice: its creation stamp (set once; finer than a second and drawn per
// process since the program stamps so), then its text (changed only by an edit), its order key
// (changed only by a move) and other fields, its parent and its place. Pairs are taken best first; a
// pair that rests on the creation second alone is taken only where nothing else could be meant.
#include "kbclient/MorvekTodoMerge.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <map>
#include <utility>
#include <vector>

#include "foundation/QovMessage.h"
#include "foundation/QovTranslate.h"
#include "winlayer/strings.h"

namespace {

// Dates as the engine keeps them: their values, whatever their status says.
bool SameDate(const CQovDateTime& a, const CQovDateTime& b) { return static_cast<DATE>(a) == static_cast<DATE>(b); }

long long SecondOf(const CQovDateTime& t) { return std::llround(static_cast<DATE>(t) * 86400.0); }

// A stamp finer than a second, as the program gives a new task: one no other task has.
bool FineStamp(const CQovDateTime& t) {
    const double seconds = static_cast<DATE>(t) * 86400.0;
    return std::fabs(seconds - std::round(seconds)) > 5e-6;
}

// Tasks that may be one: two fine stamps tell tasks apart unless equal. A stamp of whole seconds
// (an older program's, or one that went through text) may be any task's of its second.
bool MayBeOne(const QOVTODOITEMDATA& x, const QOVTODOITEMDATA& y) {
    return SameDate(x.created, y.created) || !FineStamp(x.created) || !FineStamp(y.created);
}

// A task of a tree laid out flat, parents before their children.
struct Node {
    const QOVTODOITEMDATA* record;
    int parent;  // index in the same layout, -1 at the top
};
using Layout = std::vector<Node>;

Layout Flatten(const QovTodoItemArray& tree) {
    Layout nodes;
    std::vector<std::pair<const QOVTODOITEMDATA*, int>> stack;
    for (auto it = tree.rbegin(); it != tree.rend(); ++it) stack.emplace_back(&*it, -1);
    while (!stack.empty()) {
        const auto [record, parent] = stack.back();
        stack.pop_back();
        const int at = static_cast<int>(nodes.size());
        nodes.push_back({record, parent});
        for (auto it = record->children.rbegin(); it != record->children.rend(); ++it) stack.emplace_back(&*it, at);
    }
    return nodes;
}

// How well a task of one version answers one of another made in the same second, best first: how
// many of the order key and the text, how many other fields, the parent's creation second, the
// nearness. Only the first tells tasks apart; the rest choose among alike tasks.
using Score = std::array<long long, 4>;

Score ScoreOf(const Layout& from, int a, const Layout& to, int b) {
    const QOVTODOITEMDATA& x = *from[a].record;
    const QOVTODOITEMDATA& y = *to[b].record;
    const int fields = (x.completion == y.completion) + (x.priority == y.priority) + (x.links == y.links) +
                       ((x.blank != FALSE) == (y.blank != FALSE)) + SameDate(x.modified, y.modified) +
                       SameDate(x.completed, y.completed);
    const int pa = from[a].parent, pb = to[b].parent;
    const bool sameParent =
        pa < 0 ? pb < 0 : pb >= 0 && SecondOf(from[pa].record->created) == SecondOf(to[pb].record->created);
    // The text outweighs the key: Move Up and Down swap keys far more often than two edits swap texts.
    return {(x.orderKey == y.orderKey) + 2 * (x.text == y.text), fields, sameParent, -std::llabs(a - b)};
}

// Beyond this many candidate pairs in one second the tasks are taken as ambiguous rather than weighed.
constexpr size_t kMaxWeighedPairs = 250000;

// Pairs the tasks of one creation second, surest pair first. False when a pair is in doubt: it shares a
// task with another pair that keeps as much of the text and key (unless the tasks offered are alike),
// or it rests on the second alone while either task could be another's. The tasks still unpaired then
// stay so: each side's version of them is a task of its own, and nothing else of the list is touched.
bool MatchSecond(const Layout& base, std::vector<int> bs, const Layout& side, std::vector<int> ss,
                 std::vector<int>& toSide, std::vector<int>& toBase) {
    // A creation stamp one task of each alone has: the same task, whatever else changed.
    std::map<DATE, std::pair<int, int>> stamps;  // (count in bs, count in ss)
    std::map<DATE, std::pair<int, int>> where;   // (index in bs, index in ss)
    auto stamp = [](const Node& node) { return static_cast<DATE>(node.record->created); };
    for (int b : bs) {
        ++stamps[stamp(base[b])].first;
        where[stamp(base[b])].first = b;
    }
    for (int s : ss) {
        ++stamps[stamp(side[s])].second;
        where[stamp(side[s])].second = s;
    }
    for (const auto& [at, counts] : stamps) {
        if (counts != std::make_pair(1, 1)) continue;
        toSide[where[at].first] = where[at].second;
        toBase[where[at].second] = where[at].first;
    }
    bs.erase(std::remove_if(bs.begin(), bs.end(), [&](int b) { return toSide[b] >= 0; }), bs.end());
    ss.erase(std::remove_if(ss.begin(), ss.end(), [&](int s) { return toBase[s] >= 0; }), ss.end());
    if (bs.empty() || ss.empty()) return true;
    // An order key and text only one task of each has: the best pair either task can be in.
    using Id = std::pair<LONGLONG, std::wstring>;
    auto id = [](const Node& node) { return Id(node.record->orderKey, node.record->text); };
    std::map<Id, std::pair<int, int>> ids;  // (count in bs, count in ss)
    for (int b : bs) ++ids[id(base[b])].first;
    for (int s : ss) ++ids[id(side[s])].second;
    std::map<Id, int> single;
    for (int b : bs)
        if (ids[id(base[b])] == std::make_pair(1, 1)) single[id(base[b])] = b;
    for (int s : ss) {
        auto it = single.find(id(side[s]));
        if (it == single.end() || !MayBeOne(*base[it->second].record, *side[s].record)) continue;
        toSide[it->second] = s;
        toBase[s] = it->second;
    }
    bs.erase(std::remove_if(bs.begin(), bs.end(), [&](int b) { return toSide[b] >= 0; }), bs.end());
    ss.erase(std::remove_if(ss.begin(), ss.end(), [&](int s) { return toBase[s] >= 0; }), ss.end());
    if (bs.empty() || ss.empty()) return true;
    if (bs.size() * ss.size() > kMaxWeighedPairs) return false;

    struct Pair {
        Score score;
        int b, s;
    };
    std::vector<Pair> pairs;
    pairs.reserve(bs.size() * ss.size());
    for (int b : bs)
        for (int s : ss)
            if (MayBeOne(*base[b].record, *side[s].record)) pairs.push_back({ScoreOf(base, b, side, s), b, s});
    if (pairs.empty()) return true;
    std::stable_sort(pairs.begin(), pairs.end(), [](const Pair& x, const Pair& y) { return y.score < x.score; });
    auto open = [&](const Pair& p) { return toSide[p.b] < 0 && toBase[p.s] < 0; };
    for (size_t at = 0; at < pairs.size(); ++at) {
        const Pair& best = pairs[at];
        if (!open(best)) continue;
        // A pair on the second alone needs to be the only one either task can still be in.
        if (best.score[0] == 0)
            for (size_t other = at + 1; other < pairs.size(); ++other)
                if (open(pairs[other]) && (pairs[other].b == best.b || pairs[other].s == best.s)) return false;
        for (size_t other = at + 1; other < pairs.size() && pairs[other].score[0] == best.score[0]; ++other) {
            const Pair& rival = pairs[other];
            if (!open(rival) || (rival.b == best.b) == (rival.s == best.s)) continue;
            const bool alike = rival.b == best.b ? side[rival.s].record->SameFields(*side[best.s].record)
                                                 : base[rival.b].record->SameFields(*base[best.b].record);
            if (!alike) return false;
        }
        toSide[best.b] = best.s;
        toBase[best.s] = best.b;
    }
    return true;
}

// False when some tasks were left unpaired for doubt; every other second is paired all the same.
bool Match(const Layout& base, const Layout& side, std::vector<int>& toSide, std::vector<int>& toBase) {
    toSide.assign(base.size(), -1);
    toBase.assign(side.size(), -1);
    std::map<long long, std::pair<std::vector<int>, std::vector<int>>> seconds;
    for (size_t i = 0; i < base.size(); ++i)
        seconds[SecondOf(base[i].record->created)].first.push_back(static_cast<int>(i));
    for (size_t i = 0; i < side.size(); ++i)
        seconds[SecondOf(side[i].record->created)].second.push_back(static_cast<int>(i));
    bool sure = true;
    for (const auto& [second, group] : seconds)
        if (!group.first.empty() && !group.second.empty())
            sure &= MatchSecond(base, group.first, side, group.second, toSide, toBase);
    return sure;
}

// Where a task hangs in the merge: at the top, below a task of the common version, or below one a
// side added.
struct Parent {
    enum Kind { Top, Base, Mine, Theirs } kind = Top;
    int index = -1;
    bool operator==(const Parent& other) const { return kind == other.kind && index == other.index; }
};

Parent ParentIn(const Layout& side, int at, const std::vector<int>& toBase, Parent::Kind added) {
    const int parent = side[at].parent;
    if (parent < 0) return {};
    if (toBase[parent] >= 0) return {Parent::Base, toBase[parent]};
    return {added, parent};
}

bool SameFieldsButModified(const QOVTODOITEMDATA& a, const QOVTODOITEMDATA& b) {
    return a.text == b.text && a.completion == b.completion && a.priority == b.priority && a.links == b.links &&
           (a.blank != FALSE) == (b.blank != FALSE) && SameDate(a.created, b.created) &&
           SameDate(a.completed, b.completed) && a.orderKey == b.orderKey;
}

// One task's fields three ways; modified follows the rest, the later of two changes. A field changed
// two ways takes the preferred side's value; false then.
bool MergeFields(const QOVTODOITEMDATA& b, const QOVTODOITEMDATA& m, const QOVTODOITEMDATA& t, MorvekPrefer prefer,
                 QOVTODOITEMDATA& out) {
    out = QOVTODOITEMDATA::FieldsOf(b);
    auto eq = [](const auto& x, const auto& y) { return x == y; };
    auto eqDate = [](const CQovDateTime& x, const CQovDateTime& y) { return SameDate(x, y); };
    auto eqBool = [](BOOL x, BOOL y) { return (x != FALSE) == (y != FALSE); };
    bool clean = true;
    // Done and when, one field.
    const QOVTODOITEMDATA* done = nullptr;
    if (MorvekMergeValue(&b, &m, &t, done, [](const QOVTODOITEMDATA* x, const QOVTODOITEMDATA* y) {
            return x->completion == y->completion && SameDate(x->completed, y->completed);
        })) {
        out.completion = done->completion;
        out.completed = done->completed;
    } else if (m.completion == t.completion) {
        // Both made the task as done at different moments: one change, stamped with the later.
        out.completion = m.completion;
        out.completed = static_cast<DATE>(t.completed) < static_cast<DATE>(m.completed) ? m.completed : t.completed;
    } else {
        const QOVTODOITEMDATA& preferred = prefer == MorvekPrefer::Mine ? m : t;
        out.completion = preferred.completion;
        out.completed = preferred.completed;
        clean = false;
    }
    clean &= MorvekSettleValue(b.text, m.text, t.text, prefer, out.text, eq);
    clean &= MorvekSettleValue(b.priority, m.priority, t.priority, prefer, out.priority, eq);
    clean &= MorvekSettleValue(b.links, m.links, t.links, prefer, out.links, eq);
    clean &= MorvekSettleValue(b.blank, m.blank, t.blank, prefer, out.blank, eqBool);
    clean &= MorvekSettleValue(b.created, m.created, t.created, prefer, out.created, eqDate);
    clean &= MorvekSettleValue(b.orderKey, m.orderKey, t.orderKey, prefer, out.orderKey, eq);
    if (SameDate(m.modified, b.modified))
        out.modified = t.modified;
    else if (SameDate(t.modified, b.modified))
        out.modified = m.modified;
    else
        out.modified = static_cast<DATE>(t.modified) < static_cast<DATE>(m.modified) ? m.modified : t.modified;
    return clean;
}

// The order the task tree shows siblings in (blank rows last, higher priority first, smaller order
// key), then the fields, so that every knowledge base merges to the same list.
bool ShownBefore(const QOVTODOITEMDATA& a, const QOVTODOITEMDATA& b) {
    if ((a.blank != FALSE) != (b.blank != FALSE)) return b.blank != FALSE;
    if (a.priority != b.priority) return a.priority > b.priority;
    if (a.orderKey != b.orderKey) return a.orderKey < b.orderKey;
    if (!SameDate(a.created, b.created)) return static_cast<DATE>(a.created) < static_cast<DATE>(b.created);
    if (a.text != b.text) return a.text < b.text;
    if (a.completion != b.completion) return a.completion < b.completion;
    if (a.links != b.links) return a.links < b.links;
    if (!SameDate(a.modified, b.modified)) return static_cast<DATE>(a.modified) < static_cast<DATE>(b.modified);
    return static_cast<DATE>(a.completed) < static_cast<DATE>(b.completed);
}

struct MergedTask {
    QOVTODOITEMDATA fields;
    Parent parent;
    Parent origin;      // the task it comes from: of the common version, or one a side added
    int parentAt = -1;  // index among the merged tasks
};

class TreeMerge {
public:
    TreeMerge(const QovTodoItemArray& base, const QovTodoItemArray& mine, const QovTodoItemArray& theirs,
              MorvekPrefer prefer)
        : m_base(Flatten(base)), m_mine(Flatten(mine)), m_theirs(Flatten(theirs)),
          m_preferred(prefer == MorvekPrefer::Mine ? mine : theirs), m_prefer(prefer) {}

    // Always gives a list; true when nothing conflicted, the notes saying what did and what was kept.
    bool Run(QovTodoItemArray& merged, MorvekMergeNotes& notes) {
        // Tasks left unpaired stand as each side has them: no task is lost, some may show twice.
        const bool mineSure = Match(m_base, m_mine, m_baseToMine, m_mineToBase);
        if (!Match(m_base, m_theirs, m_baseToTheirs, m_theirsToBase) || !mineSure)
            Note(m_kept, L"Some tasks made in the same second could not be told apart: each side's version of "
                         L"them is kept",
                 nullptr);
        MergeCommon();
        AddNew();
        if (Link()) Build(merged);
        // Nothing could be merged task by task: the preferred side's list.
        if (!m_built) merged = m_preferred;
        notes.changedTwoWays.insert(notes.changedTwoWays.end(), m_why.begin(), m_why.end());
        notes.kept.insert(notes.kept.end(), m_kept.begin(), m_kept.end());
        if (m_built)
            for (QOVTODOITEMDATA& task : m_keptTasks) notes.keptTasks.push_back(std::move(task));
        return m_why.empty();
    }

private:
    static void Note(std::vector<std::wstring>& to, const wchar_t* text, const QOVTODOITEMDATA* task) {
        const std::wstring reason = task ? QovFormatMessage1(QovTranslate(text), task->text) : QovTranslate(text);
        if (std::find(to.begin(), to.end(), reason) == to.end()) to.push_back(reason);
    }
    void Conflict(const wchar_t* text, const QOVTODOITEMDATA* task) { Note(m_why, text, task); }
    // A task kept although one side removed it (or what it stood below): the callers tell it and can
    // look for the task elsewhere, as a Move to another list removes it here.
    void Kept(const wchar_t* text, const QOVTODOITEMDATA& task) {
        Note(m_kept, text, &task);
        for (const QOVTODOITEMDATA& kept : m_keptTasks)
            if (SameDate(kept.created, task.created) && kept.orderKey == task.orderKey) return;
        m_keptTasks.push_back(QOVTODOITEMDATA::FieldsOf(task));
    }

    bool MineFirst() const { return m_prefer == MorvekPrefer::Mine; }
    const Layout& Side(bool preferred) const { return preferred == MineFirst() ? m_mine : m_theirs; }
    const std::vector<int>& BaseTo(bool preferred) const {
        return preferred == MineFirst() ? m_baseToMine : m_baseToTheirs;
    }
    const std::vector<int>& ToBase(bool preferred) const {
        return preferred == MineFirst() ? m_mineToBase : m_theirsToBase;
    }
    Parent::Kind Added(bool preferred) const { return preferred == MineFirst() ? Parent::Mine : Parent::Theirs; }
    // Where a side has a task of the common version (one it kept).
    Parent ParentOn(bool preferred, int b) const {
        return ParentIn(Side(preferred), BaseTo(preferred)[b], ToBase(preferred), Added(preferred));
    }

    // Where a side's removal of what a task of the common version stood below puts it: below the
    // nearest task above it that the side kept.
    Parent ResettledOn(bool preferred, int b) const {
        int at = m_base[b].parent;
        while (at >= 0 && BaseTo(preferred)[at] < 0) at = m_base[at].parent;
        return at < 0 ? Parent{} : Parent{Parent::Base, at};
    }

    // A task of the common version as one side has it.
    void Keep(int b, bool preferred) {
        m_fromBase[b] = static_cast<int>(m_tasks.size());
        m_tasks.push_back({QOVTODOITEMDATA::FieldsOf(*Side(preferred)[BaseTo(preferred)[b]].record),
                           ParentOn(preferred, b), {Parent::Base, b}});
    }

    // A task of the common version the side moved below its task at (the common version's b): that
    // task is changed by it, and kept so the move stands, whichever of several sides' changes are
    // merged first (one that only edits the removed task would bring it back without the move).
    bool GainedChild(const Layout& side, const std::vector<int>& toBase, int at, size_t b) const {
        for (size_t i = 0; i < side.size(); ++i)
            if (side[i].parent == at && toBase[i] >= 0 && m_base[toBase[i]].parent != static_cast<int>(b))
                return true;
        return false;
    }

    void MergeCommon() {
        m_fromBase.assign(m_base.size(), -1);
        for (size_t b = 0; b < m_base.size(); ++b) {
            const int m = m_baseToMine[b], t = m_baseToTheirs[b];
            const QOVTODOITEMDATA& original = *m_base[b].record;
            const Parent parent = m_base[b].parent < 0 ? Parent{} : Parent{Parent::Base, m_base[b].parent};
            if (m < 0 && t < 0) continue;
            if (m < 0 || t < 0) {
                // Removed on one side: gone, unless the other side changed it.
                const bool mineKept = m >= 0;
                const Layout& kept = mineKept ? m_mine : m_theirs;
                const Parent keptParent = mineKept ? ParentIn(m_mine, m, m_mineToBase, Parent::Mine)
                                                   : ParentIn(m_theirs, t, m_theirsToBase, Parent::Theirs);
                const QOVTODOITEMDATA& changed = *kept[mineKept ? m : t].record;
                // Removed alone here, and standing there where that side's removal of its parent put it,
                // as a merge there leaves a task kept below a removed one: not changed either. (Removed
                // with its parent here, it was moved out of that parent there: a change.)
                const bool keptSide = mineKept == MineFirst();
                const bool alone = m_base[b].parent >= 0 && BaseTo(!keptSide)[m_base[b].parent] >= 0;
                if (SameFieldsButModified(original, changed) &&
                    (keptParent == parent || (alone && keptParent == ResettledOn(keptSide, static_cast<int>(b)))) &&
                    !GainedChild(kept, mineKept ? m_mineToBase : m_theirsToBase, mineKept ? m : t, b))
                    continue;
                // The change is kept, whichever side is preferred: a removal is undone more easily than
                // typed text is typed again, and the other side's version then adds nothing.
                Keep(static_cast<int>(b), mineKept == MineFirst());
                Kept(L"\"%1\" was removed on one side and changed on the other: it is kept, changed", changed);
                continue;
            }
            MergedTask task;
            task.origin = {Parent::Base, static_cast<int>(b)};
            bool clean = MergeFields(original, *m_mine[m].record, *m_theirs[t].record, m_prefer, task.fields);
            clean &= MorvekSettleValue(parent, ParentIn(m_mine, m, m_mineToBase, Parent::Mine),
                                       ParentIn(m_theirs, t, m_theirsToBase, Parent::Theirs), m_prefer, task.parent,
                                       [](const Parent& x, const Parent& y) { return x == y; });
            if (!clean) Conflict(L"\"%1\" was changed on both sides in different ways", &original);
            m_fromBase[b] = static_cast<int>(m_tasks.size());
            m_tasks.push_back(std::move(task));
        }
    }

    // Tasks only a side has; one both sides added alike, below the same task, is kept once.
    void AddNew() {
        m_fromMine.assign(m_mine.size(), -1);
        m_fromTheirs.assign(m_theirs.size(), -1);
        for (size_t m = 0; m < m_mine.size(); ++m) {
            if (m_mineToBase[m] >= 0) continue;
            m_fromMine[m] = static_cast<int>(m_tasks.size());
            m_tasks.push_back({QOVTODOITEMDATA::FieldsOf(*m_mine[m].record),
                               ParentIn(m_mine, static_cast<int>(m), m_mineToBase, Parent::Mine),
                               {Parent::Mine, static_cast<int>(m)}});
        }
        std::vector<bool> taken(m_mine.size());
        for (size_t t = 0; t < m_theirs.size(); ++t) {
            if (m_theirsToBase[t] >= 0) continue;
            const Parent parent = ParentIn(m_theirs, static_cast<int>(t), m_theirsToBase, Parent::Theirs);
            for (size_t m = 0; m < m_mine.size() && m_fromTheirs[t] < 0; ++m)
                if (m_fromMine[m] >= 0 && !taken[m] && m_mine[m].record->SameFields(*m_theirs[t].record) &&
                    SameParent(m_tasks[m_fromMine[m]].parent, parent)) {
                    taken[m] = true;
                    m_fromTheirs[t] = m_fromMine[m];
                }
            if (m_fromTheirs[t] >= 0) continue;
            if (TakeSameTask(static_cast<int>(t), parent, taken)) continue;
            m_fromTheirs[t] = static_cast<int>(m_tasks.size());
            m_tasks.push_back(
                {QOVTODOITEMDATA::FieldsOf(*m_theirs[t].record), parent, {Parent::Theirs, static_cast<int>(t)}});
        }
    }

    // One task, made at the same moment with the same order key, that both sides have and the common
    // version lacks (as a common version older than the task leaves it), with other fields on each:
    // one task, its later change whole (the preferred side's when both are of one moment), and a
    // conflict, as what the other side has cannot be told from a change. Where neither was changed
    // since it was made and they differ in more than their place, they are two tasks (two machines of
    // an older program can stamp them alike): both stay, told, and nothing else is in doubt.
    bool TakeSameTask(int t, const Parent& parent, std::vector<bool>& taken) {
        const QOVTODOITEMDATA& theirs = *m_theirs[t].record;
        for (size_t m = 0; m < m_mine.size(); ++m) {
            const QOVTODOITEMDATA& mine = *m_mine[m].record;
            if (m_fromMine[m] < 0 || taken[m] || !SameDate(mine.created, theirs.created) ||
                mine.orderKey != theirs.orderKey)
                continue;
            if (SameDate(mine.modified, mine.created) && SameDate(theirs.modified, theirs.created) &&
                !mine.SameFields(theirs)) {
                Note(m_kept,
                     L"\"%1\" and a task the other side has, made at the same moment, could not be told apart: "
                     L"both are kept",
                     &theirs);
                return false;
            }
            taken[m] = true;
            m_fromTheirs[t] = m_fromMine[m];
            MergedTask& task = m_tasks[m_fromMine[m]];
            const DATE mineAt = static_cast<DATE>(mine.modified), theirsAt = static_cast<DATE>(theirs.modified);
            if (mineAt < theirsAt || (mineAt == theirsAt && !MineFirst())) {
                task.fields = QOVTODOITEMDATA::FieldsOf(theirs);
                task.parent = parent;
                task.origin = {Parent::Theirs, t};
            }
            Conflict(L"\"%1\" was changed on both sides in different ways", &task.fields);
            return true;
        }
        return false;
    }

    // The same place in the merge: the same task of the common version, or tasks both sides added
    // alike (theirs already resolved, as a parent comes before its children).
    bool SameParent(const Parent& mine, const Parent& theirs) const {
        if (mine.kind == Parent::Mine && theirs.kind == Parent::Theirs)
            return m_fromTheirs[theirs.index] >= 0 && m_fromTheirs[theirs.index] == m_fromMine[mine.index];
        return mine == theirs;
    }

    int MergedIndexOf(const Parent& parent) const {
        switch (parent.kind) {
            case Parent::Top: return -1;
            case Parent::Base: return m_fromBase[parent.index];
            case Parent::Mine: return m_fromMine[parent.index];
            case Parent::Theirs: return m_fromTheirs[parent.index];
        }
        return -1;
    }

    // A task whose parent, of the common version, is not in the merge (every added task is): a side
    // removed it and the other left it as it was. The task takes its parent's place in the common
    // version, whichever side is preferred: each side's change stands, the removal and the task.
    void Resettle(size_t at) {
        const int b = m_tasks[at].parent.index;
        m_tasks[at].parent = m_base[b].parent < 0 ? Parent{} : Parent{Parent::Base, m_base[b].parent};
    }

    // False when the tasks make a tree too deep to keep.
    bool Link() {
        // Each round a loop is found puts a task where the preferred side has it, which it keeps.
        for (size_t round = 0; round <= m_tasks.size() + 1; ++round) {
            for (size_t at = 0; at < m_tasks.size(); ++at) {
                if (m_tasks[at].parent.kind != Parent::Top && MergedIndexOf(m_tasks[at].parent) < 0)
                    Kept(L"\"%1\" stood below a task the other side removed: it is kept in that task's place",
                         m_tasks[at].fields);
                while (m_tasks[at].parent.kind != Parent::Top && MergedIndexOf(m_tasks[at].parent) < 0) Resettle(at);
                m_tasks[at].parentAt = MergedIndexOf(m_tasks[at].parent);
            }
            // A task moved below another on each side may have made a loop, or a tree too deep to keep.
            std::vector<int> depth(m_tasks.size(), 0);  // 0: not yet known
            bool moved = false;
            for (size_t start = 0; start < m_tasks.size() && !moved; ++start) {
                std::vector<int> path;
                int at = static_cast<int>(start);
                while (at >= 0 && depth[at] == 0) {
                    depth[at] = -1;  // on the path being walked
                    path.push_back(at);
                    at = m_tasks[at].parentAt;
                }
                if (at >= 0 && depth[at] < 0) {
                    Conflict(L"\"%1\" was moved below its own sub-task", &m_tasks[at].fields);
                    for (auto it = std::find(path.begin(), path.end(), at); it != path.end(); ++it) {
                        const Parent origin = m_tasks[*it].origin;
                        if (origin.kind != Parent::Base || BaseTo(true)[origin.index] < 0) continue;
                        const Parent preferred = ParentOn(true, origin.index);
                        if (m_tasks[*it].parent == preferred) continue;
                        m_tasks[*it].parent = preferred;
                        moved = true;
                    }
                    if (!moved) return false;
                    break;
                }
                int level = at < 0 ? 0 : depth[at];
                for (auto it = path.rbegin(); it != path.rend(); ++it) depth[*it] = ++level;
                if (level > MORVEK_TODO_MAX_LEVELS) {
                    Conflict(L"\"%1\" would be deeper than a task list can hold", &m_tasks[start].fields);
                    return false;
                }
            }
            if (!moved) return true;
        }
        return false;
    }

    void Build(QovTodoItemArray& merged) {
        std::vector<std::vector<int>> children(m_tasks.size() + 1);  // the last: the top level
        for (size_t at = 0; at < m_tasks.size(); ++at) {
            const int parent = m_tasks[at].parentAt;
            children[parent < 0 ? m_tasks.size() : static_cast<size_t>(parent)].push_back(static_cast<int>(at));
        }
        // Equal in every field, the tasks of the common version first, then this side's: the same list
        // whichever side merges, as such tasks are alike.
        for (auto& level : children)
            std::stable_sort(level.begin(), level.end(),
                             [&](int a, int b) { return ShownBefore(m_tasks[a].fields, m_tasks[b].fields); });
        merged.clear();
        std::vector<std::pair<int, QovTodoItemArray*>> stack{{static_cast<int>(m_tasks.size()), &merged}};
        while (!stack.empty()) {
            const auto [at, target] = stack.back();
            stack.pop_back();
            const std::vector<int>& level = children[static_cast<size_t>(at)];
            target->reserve(level.size());
            for (int child : level) target->push_back(std::move(m_tasks[child].fields));
            for (size_t i = 0; i < level.size(); ++i)
                if (!children[level[i]].empty()) stack.emplace_back(level[i], &(*target)[i].children);
        }
        m_built = true;
    }

    Layout m_base, m_mine, m_theirs;
    const QovTodoItemArray& m_preferred;
    const MorvekPrefer m_prefer;
    std::vector<int> m_baseToMine, m_mineToBase, m_baseToTheirs, m_theirsToBase;
    std::vector<MergedTask> m_tasks;
    std::vector<int> m_fromBase, m_fromMine, m_fromTheirs;  // index among m_tasks, -1 where none
    std::vector<std::wstring> m_why, m_kept;
    QovTodoItemArray m_keptTasks;
    bool m_built = false;
};

// The keys of a look in the order the look writes them; any other follows by name.
const wchar_t* const kLookKeys[] = {L"c", L"ts", L"lk", L"mh"};
// What a list's window starts with when the look holds no such entry, as the window writes it: the
// background colour (its built-in one), no transparency, the normal z-order, the normal height. The
// window writes every entry, so one of these where the common version had none is no change.
const wchar_t* const kLookDefaults[] = {L"CBFEC5", L"0", L"0", L"112"};

bool IsLookDefault(const std::wstring& key, const std::wstring& value) {
    for (size_t i = 0; i < sizeof(kLookKeys) / sizeof(kLookKeys[0]); ++i)
        if (key == kLookKeys[i]) return wstr::EqualNoCase(value, kLookDefaults[i]);
    return false;
}
// The parameters whose value is such a list of key=value entries.
const wchar_t* const kEntryParams[] = {L"Todo"};

bool IsEntryParam(const std::wstring& name) {
    for (const wchar_t* known : kEntryParams)
        if (wstr::EqualNoCase(name, known)) return true;
    return false;
}

// A value's entries by key without regard to case; false when it is no such list (an entry without
// "=", or a key twice).
using Entries = std::map<std::wstring, std::pair<std::wstring, std::wstring>>;  // key: (spelling, value)
bool ReadEntries(const std::wstring& value, Entries& entries) {
    entries.clear();
    size_t start = 0;
    while (start <= value.size() && !value.empty()) {
        size_t end = value.find(L'/', start);
        if (end == std::wstring::npos) end = value.size();
        const std::wstring entry = value.substr(start, end - start);
        const size_t eq = entry.find(L'=');
        if (eq == std::wstring::npos || eq == 0) return false;
        const std::wstring key = entry.substr(0, eq);
        if (!entries.emplace(wstr::Lower(key), std::make_pair(key, entry.substr(eq + 1))).second) return false;
        start = end + 1;
    }
    return true;
}

int KeyRank(const std::wstring& key) {
    for (size_t i = 0; i < sizeof(kLookKeys) / sizeof(kLookKeys[0]); ++i)
        if (key == kLookKeys[i]) return static_cast<int>(i);
    return static_cast<int>(sizeof(kLookKeys) / sizeof(kLookKeys[0]));
}

// False when a side is no list of entries; clean tells whether an entry was changed two ways (then
// the preferred side's).
bool MergeEntries(const std::wstring& base, const std::wstring& mine, const std::wstring& theirs, MorvekPrefer prefer,
                  std::wstring& merged, bool& clean) {
    Entries b, m, t;
    if (!ReadEntries(base, b) || !ReadEntries(mine, m) || !ReadEntries(theirs, t)) return false;
    std::map<std::wstring, bool> keys;
    for (const Entries* side : {&b, &m, &t})
        for (const auto& entry : *side) keys[entry.first] = true;
    using Entry = const std::pair<std::wstring, std::wstring>*;
    auto find = [](const Entries& side, const std::wstring& key) -> Entry {
        auto it = side.find(key);
        return it == side.end() ? nullptr : &it->second;
    };
    auto same = [](Entry x, Entry y) { return !x ? !y : y && x->second == y->second; };
    std::vector<std::pair<std::wstring, Entry>> out;
    clean = true;
    for (const auto& key : keys) {
        const Entry inBase = find(b, key.first), inMine = find(m, key.first), inTheirs = find(t, key.first);
        // Where the common version has no such entry, a side that wrote the default changed nothing.
        auto changed = [&](Entry side) { return !inBase && side && IsLookDefault(key.first, side->second) ? nullptr : side; };
        Entry chosen = nullptr;
        clean &= MorvekSettleValue(inBase, changed(inMine), changed(inTheirs), prefer, chosen, same);
        // Neither changed it: the default as written, so that the look stays whole.
        if (!chosen && !inBase) chosen = inMine ? inMine : inTheirs;
        if (chosen) out.emplace_back(key.first, chosen);
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const auto& x, const auto& y) { return KeyRank(x.first) < KeyRank(y.first); });
    merged.clear();
    for (const auto& [key, entry] : out) merged += (merged.empty() ? L"" : L"/") + entry->first + L"=" + entry->second;
    return true;
}

}  // namespace

std::wstring MorvekMergeNotesText(const std::vector<std::wstring>& notes) {
    constexpr size_t kShown = 3;
    std::wstring out;
    for (size_t i = 0; i < notes.size() && i < kShown; ++i) out += (out.empty() ? L"" : L"; ") + notes[i];
    if (notes.size() > kShown)
        out += QovFormatMessage1(QovTranslate(L"; and %1 more"), std::to_wstring(notes.size() - kShown));
    return out;
}

bool MorvekSettleTodoItems(const QovTodoItemArray& base, const QovTodoItemArray& mine, const QovTodoItemArray& theirs,
                           MorvekPrefer prefer, QovTodoItemArray& merged, MorvekMergeNotes& notes) {
    if (MorvekMergeValue(base, mine, theirs, merged, QovSameTodoItems)) return true;
    return TreeMerge(base, mine, theirs, prefer).Run(merged, notes);
}

bool MorvekSettleTodoItems(const QovTodoItemArray& base, const QovTodoItemArray& mine, const QovTodoItemArray& theirs,
                           MorvekPrefer prefer, QovTodoItemArray& merged, std::wstring* why) {
    MorvekMergeNotes notes;
    if (MorvekSettleTodoItems(base, mine, theirs, prefer, merged, notes)) return true;
    if (why) *why = MorvekMergeNotesText(notes.changedTwoWays);
    return false;
}

bool MorvekMergeTodoItems(const QovTodoItemArray& base, const QovTodoItemArray& mine, const QovTodoItemArray& theirs,
                          QovTodoItemArray& merged, std::wstring* why) {
    if (MorvekSettleTodoItems(base, mine, theirs, MorvekPrefer::Mine, merged, why)) return true;
    merged.clear();
    return false;
}

bool MorvekSettleParamValue(const std::wstring& name, const std::wstring* base, const std::wstring* mine,
                            const std::wstring* theirs, MorvekPrefer prefer, std::wstring& merged, bool& present) {
    auto same = [](const std::wstring* x, const std::wstring* y) { return !x ? !y : y && *x == *y; };
    const std::wstring* chosen = nullptr;
    bool clean = MorvekSettleValue(base, mine, theirs, prefer, chosen, same);
    // Both sides set entries of a look: key by key, a look never set counting as one without any.
    if (!clean && mine && theirs && IsEntryParam(name) &&
        MergeEntries(base ? *base : std::wstring(), *mine, *theirs, prefer, merged, clean)) {
        present = true;
        return clean;
    }
    present = chosen != nullptr;
    merged = chosen ? *chosen : std::wstring();
    return clean;
}

bool MorvekMergeParamValue(const std::wstring& name, const std::wstring* base, const std::wstring* mine,
                           const std::wstring* theirs, std::wstring& merged, bool& present) {
    if (MorvekSettleParamValue(name, base, mine, theirs, MorvekPrefer::Mine, merged, present)) return true;
    present = false;
    merged.clear();
    return false;
}
