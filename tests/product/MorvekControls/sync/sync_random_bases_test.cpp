// Two and three knowledge bases used at random between syncs run in any order, through one folder or
// through a folder each whose files a copier carries to the others at random moments (also while a
// run is held; the later write of a file wins), some runs killed where they stop to write and run
// again. Besides edits of every part: tasks made within one second (also on two bases with one stamp
// and order key) and moved, priorities, Move to another list, undo (a list back to an earlier
// content), a base away past the versions its history keeps or a file names, a base that reaches its
// folder through another drive letter, and old copies of files put back in the folder (as written,
// or in an older format). One list comes from a file in the format written before. Each change is
// kept with the task or part it changed, its value and what its base surely and maybe had taken of
// that list when it was made. After every phase, once the bases are quiet: every base alike; each
// change in the list it was made in, unless a later change of the same thing made where it was known
// overrode it; in a conflict copy alone only where its task or part was changed two ways; no removal
// beats an edit it did not know; a conflict copy only for such a two-way change (or an old file that
// cannot say what it grew from, or a base away past what it can know); no task lost, none in two
// lists. The seeds are fixed; QOV_SYNC_SEED replays one (or several, comma-separated), QOV_SYNC_RUNS=N
// adds N more from the clock, QOV_SYNC_OFF=name,... leaves out operations or checks (kOps, kChecks);
// each seed prints its time and the operations it ran.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <memory>
#include <cmath>
#include <cstdlib>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <tuple>

#include "foundation/QovPath.h"
#include "sync_fixture.h"
#include "tests/support/unix_side.h"
#include "winlayer/strings.h"

namespace {

using namespace synct;

constexpr int kPhases = 3;
constexpr int kPhaseSteps = 16;
constexpr int kMostQuietRounds = 8;
constexpr int kDone = 4;
// Versions written while a base is away: past the 16 exchanged versions a base keeps, and past the
// 200 a file names.
constexpr int kPastHistory = 20;
constexpr int kPastAncestors = 205;
const wchar_t kOldFileGuid[] = L"{5e1f0c2a-3b4d-4e6f-8a9b-0c1d2e3f4a5b}";
const wchar_t* const kLookKeys[] = {L"c", L"ts", L"lk", L"mh"};

struct Setup {
    int bases;
    bool folderEach;
    const char* name;
    // The fixed seeds: between them every operation runs (0 for none).
    std::array<unsigned, 3> seeds;
};

void PrintTo(const Setup& setup, std::ostream* out) { *out << setup.name; }

// What QOV_SYNC_OFF may leave out, so that a failing seed shows which one it needs.
const char* const kOps[] = {"burst", "samekey", "priority", "movelist", "undo", "away", "faraway", "drive", "oldfile",
                            "oldformat"};
const char* const kChecks[] = {"alike", "settle", "nowhere", "copies", "twice", "lost", "back", "untouched", "change",
                               "removal", "copyonly", "oneplace"};

bool On(const std::string& name) {
    static const std::set<std::string> off = [] {
        std::set<std::string> names;
        std::stringstream in(std::getenv("QOV_SYNC_OFF") ? std::getenv("QOV_SYNC_OFF") : "");
        std::string name;
        while (std::getline(in, name, ',')) names.insert(name);
        for (const auto& n : names) {
            bool known = false;
            for (const char* k : kOps) known = known || n == k;
            for (const char* k : kChecks) known = known || n == k;
            if (!known) ADD_FAILURE() << "QOV_SYNC_OFF names " << n << ", which is no operation or check";
        }
        return names;
    }();
    return !off.count(name);
}

enum class Kind { Title, Look, Text, Completion, Order, Parent, Priority, Add, Remove };
const char* const kKindNames[] = {"title", "look", "text", "completion", "order", "parent", "priority", "add", "remove"};
const Kind kTaskFields[] = {Kind::Text, Kind::Completion, Kind::Order, Kind::Parent, Kind::Priority};

struct Change {
    int id = 0;
    int base = 0;
    std::wstring list;
    Kind kind = Kind::Text;
    long long task = 0;           // 0: a part of the list itself
    std::wstring key;             // of the look
    std::wstring value;           // Parent and Add: the parent's id, 0 at the top
    std::set<long long> removed;  // Remove: the task with its sub-tasks
    std::wstring movedTo;         // Remove by a Move to: the list they went to
    std::set<int> sure, maybe;    // the changes of this list its base had taken surely / maybe
    std::map<std::wstring, std::set<int>> sureOf;  // and those of every list it surely had
    bool Field() const { return kind != Kind::Add && kind != Kind::Remove; }
    bool SameField(const Change& o) const { return kind == o.kind && task == o.task && key == o.key; }
    bool Knew(const Change& o) const {
        const auto of = sureOf.find(o.list);
        return of != sureOf.end() && of->second.count(o.id);
    }
};

// What a base or a folder holds of each list: the changes it surely has, and those it may have.
struct Seen {
    std::map<std::wstring, std::set<int>> sure, maybe;
};

struct Initial {
    std::wstring title;
    std::map<std::wstring, std::wstring> look;
    std::map<long long, std::map<Kind, std::wstring>> tasks;
};

// A task is known here by the number its text begins with, which every edit keeps: tasks made in one
// second share their stamp. One of the old file by its creation second.
long long IdOf(const QOVTODOITEMDATA& task) {
    if (wstr::StartsWith(task.text, L"task ")) {
        const long long id = std::wcstoll(task.text.c_str() + 5, nullptr, 10);
        if (id > 0) return id;
    }
    return std::llround(static_cast<DATE>(task.created) * 86400.0);
}

std::wstring TaskText(long long id, const std::wstring& version) {
    return L"task " + std::to_wstring(id) + L" v" + version;
}

std::map<std::wstring, std::wstring> LookOf(const SyncDocument& doc) {
    std::map<std::wstring, std::wstring> look;
    for (const auto& [name, value] : doc.params) {
        if (!wstr::EqualNoCase(name, L"Todo")) continue;
        std::wstringstream in(value);
        std::wstring entry;
        while (std::getline(in, entry, L'/')) {
            const size_t eq = entry.find(L'=');
            if (eq != std::wstring::npos) look[entry.substr(0, eq)] = entry.substr(eq + 1);
        }
    }
    return look;
}

void SetLook(SyncDocument& doc, const std::wstring& key, const std::wstring& value) {
    auto look = LookOf(doc);
    look[key] = value;
    // Written as the window writes it: its own keys first, then any other.
    std::wstring text;
    auto add = [&](const std::wstring& k) {
        if (!look.count(k)) return;
        text += (text.empty() ? L"" : L"/") + k + L"=" + look[k];
        look.erase(k);
    };
    for (const wchar_t* k : kLookKeys) add(k);
    while (!look.empty()) add(look.begin()->first);
    for (auto& param : doc.params)
        if (wstr::EqualNoCase(param.first, L"Todo")) {
            param.second = text;
            return;
        }
    doc.params.emplace_back(L"Todo", text);
    SyncSortParams(doc);
}

// A level in the order the window shows it.
void SortAsShown(QovTodoItemArray& items) {
    std::stable_sort(items.begin(), items.end(), [](const QOVTODOITEMDATA& a, const QOVTODOITEMDATA& b) {
        return a.priority != b.priority ? a.priority > b.priority : a.orderKey < b.orderKey;
    });
    for (auto& item : items) SortAsShown(item.children);
}

struct Node {
    QOVTODOITEMDATA* item;
    QovTodoItemArray* siblings;
    size_t index;
    long long parent;
    QovTodoItemArray* parentSiblings;
};

void Flatten(QovTodoItemArray& items, long long parent, QovTodoItemArray* parentSiblings, std::vector<Node>& out) {
    for (size_t i = 0; i < items.size(); ++i) {
        out.push_back({&items[i], &items, i, parent, parentSiblings});
        Flatten(items[i].children, IdOf(items[i]), &items, out);
    }
}

// Every task of a document by id with its parent's, and how often each id stands in it.
struct TaskIndex {
    std::map<long long, std::pair<const QOVTODOITEMDATA*, long long>> byId;
    std::map<long long, int> count;
    explicit TaskIndex(const SyncDocument& doc) { Add(doc.todoItems, 0); }
    void Add(const QovTodoItemArray& items, long long parent) {
        for (const auto& item : items) {
            byId[IdOf(item)] = {&item, parent};
            ++count[IdOf(item)];
            Add(item.children, IdOf(item));
        }
    }
};

std::wstring TaskField(const QOVTODOITEMDATA& item, long long parent, Kind kind) {
    switch (kind) {
    case Kind::Text: return item.text;
    case Kind::Completion: return std::to_wstring(item.completion);
    case Kind::Order: return std::to_wstring(item.orderKey);
    case Kind::Priority: return std::to_wstring(item.priority);
    default: return std::to_wstring(parent);
    }
}

// The value of a change's part in a document; false when the document has no such task.
bool ValueIn(const SyncDocument& doc, const Change& c, std::wstring& value) {
    if (c.kind == Kind::Title) {
        value = doc.title;
        if (wstr::EndsWith(value, kSyncConflictSuffix)) value.resize(value.size() - wcslen(kSyncConflictSuffix));
        return true;
    }
    if (c.kind == Kind::Look) {
        const auto look = LookOf(doc);
        value = look.count(c.key) ? look.at(c.key) : L"";
        return true;
    }
    const TaskIndex index(doc);
    auto it = index.byId.find(c.task);
    if (it == index.byId.end()) return false;
    value = TaskField(*it->second.first, it->second.second, c.kind);
    return true;
}

std::string Narrow(const std::wstring& text) { return wstr::ToUtf8(text); }

// A drive letter for a folder: a link in Wine's dosdevices folder, gone with this object.
class DriveLetter {
public:
    DriveLetter(const std::wstring& target, wchar_t avoid) {
        const DWORD used = ::GetLogicalDrives();
        m_letter = L'M';
        while (m_letter < L'Y' && ((used & (1u << (m_letter - L'A'))) || m_letter == avoid)) ++m_letter;
        std::string devices = qtest::UnixPath(L"C:\\");  // ".../dosdevices/c:"
        devices = devices.substr(0, devices.find_last_of('/'));
        m_unix = devices + "/" + static_cast<char>(m_letter - L'A' + 'a') + ":";
        const std::string to = qtest::UnixPath(target);
        m_ok = !to.empty() && qtest::RunUnix(L"ln", {"-s", to, m_unix}, [&] { return Reached(); });
    }
    ~DriveLetter() {
        qtest::RunUnix(L"rm", {"-f", m_unix}, [&] { return !Reached(); });
    }
    DriveLetter(const DriveLetter&) = delete;
    DriveLetter& operator=(const DriveLetter&) = delete;
    bool Ok() const { return m_ok; }
    wchar_t Letter() const { return m_letter; }
    std::wstring Root() const { return std::wstring(1, m_letter) + L":\\"; }

private:
    bool Reached() const { return ::GetFileAttributesW(Root().c_str()) != INVALID_FILE_ATTRIBUTES; }

    wchar_t m_letter;
    std::string m_unix;
    bool m_ok = false;
};

// The UTF-16 file bytes of a document's text, as the folder holds them.
std::string FileBytes(const std::wstring& text) {
    std::string bytes = "\xFF\xFE";
    bytes.append(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
    return bytes;
}

bool ParseFileBytes(const std::string& bytes, SyncDocument& doc) {
    if (bytes.size() < 2 || bytes.size() % 2) return false;
    std::wstring text(reinterpret_cast<const wchar_t*>(bytes.data()) + 1, bytes.size() / 2 - 1);
    // As the program's text reader reads a file: without a raw zero unit (the old file has some).
    text.erase(std::remove(text.begin(), text.end(), L'\0'), text.end());
    return SyncParseDocument(text, doc);
}

class SyncRandomBasesTest : public SyncProcessTest, public ::testing::WithParamInterface<Setup> {
protected:
    std::mt19937 m_rng;
    int m_bases = 0;
    bool m_folderEach = false;
    std::vector<TestKb*> m_kb;
    std::vector<std::wstring> m_folders;
    std::vector<Seen> m_seen;  // the bases, then the folders
    // The copier: what it last saw or put in each folder, and the folders each new file is still due to.
    std::map<std::pair<int, std::wstring>, std::string> m_known;
    std::map<std::pair<int, std::wstring>, std::set<int>> m_due;
    // When each folder's file was written (its file time): the later write wins.
    std::map<std::pair<int, std::wstring>, unsigned long long> m_written;
    std::vector<Change> m_changes;
    std::vector<std::wstring> m_lists;
    std::map<std::wstring, Initial> m_initial;
    // Each list's tasks as first written (made, or moved there), for those the lists did not start with.
    std::map<std::wstring, std::map<long long, std::map<Kind, std::wstring>>> m_made;
    std::map<std::wstring, std::set<long long>> m_everTasks;
    std::map<std::wstring, std::set<std::wstring>> m_everTitles;
    std::vector<std::string> m_log;
    long long m_nextTask = 46100LL * 86400;
    int m_nextValue = 0;
    std::set<std::string> m_used;  // the operations this seed ran
    // How each base reaches its folder: 0 its path, 1 and 2 through a drive letter of m_drives.
    std::vector<int> m_spelling;
    std::vector<std::wstring> m_folderNames;
    std::vector<std::unique_ptr<DriveLetter>> m_drives;
    // A base's last change of one list, which an undo takes back while the list is still as it left it.
    struct LastAction {
        bool valid = false;
        std::wstring list;
        SyncDocument before;
        std::wstring after;
        std::vector<int> changes;
    };
    std::vector<LastAction> m_last;
    // Copies of folder files put aside, to be put back later as a restored backup does.
    struct Backup {
        int folder;
        std::wstring list;
        std::string bytes;
        std::set<int> sure, maybe;
    };
    std::vector<Backup> m_backups;
    // Conflict copies a list may have beyond its two-way changes, and lists whose changes a copy may
    // hold alone: an old file of an older format, a base away past what it can know.
    std::map<std::wstring, int> m_allowance;
    std::set<std::wstring> m_relaxed;
    bool m_awayDone = false;
    // The base back from away, the list, and the last change the others made to it meanwhile.
    struct AwayBack {
        int base = -1;
        std::wstring list;
        int last = 0;
    } m_awayBack;
    bool m_olderFile = false;  // a file of an older format was put back
    int m_offFolder = -1;  // a folder the copier does not reach (its machine is off)
    struct Stamp {
        int base = -1;
        std::wstring list;
        CQovDateTime created;
        LONGLONG orderKey = 0;
    } m_lastBurst;

    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_rng); }
    void Log(const std::string& line) { m_log.push_back(line); }
    int FolderOf(int base) const { return m_folderEach ? base : 0; }
    int FolderHolder(int base) const { return m_bases + FolderOf(base); }
    std::wstring Folder(int base) const {
        if (!m_spelling[base]) return m_folders[FolderOf(base)];
        return m_drives[m_spelling[base] - 1]->Root() + m_folderNames[FolderOf(base)] + L"\\";
    }
    std::wstring Unique() { return std::to_wstring(++m_nextValue); }

    QOVTODOITEMDATA NewTask(const std::wstring& list) {
        const long long id = ++m_nextTask;
        QOVTODOITEMDATA task;
        task.text = TaskText(id, Unique());
        task.priority = Pick(3) == 0 ? 1 : 0;
        task.completion = 0;
        task.created = CQovDateTime(static_cast<DATE>(id) / 86400.0);
        task.modified = task.created;
        task.completed = CQovDateTime();
        task.orderKey = id * 1000;
        m_everTasks[list].insert(id);
        return task;
    }

    void Write(int base, SyncDocument doc) {
        SortAsShown(doc.todoItems);
        CSyncKnowledgeBase side(m_kb[base]->db.Get(), L"");
        ComPtr<IQovDocument> document = m_kb[base]->Doc(doc.guid);
        ASSERT_TRUE(side.ApplyDocument(doc, document));
        const TaskIndex index(doc);
        auto& made = m_made[doc.guid];
        for (const auto& [id, entry] : index.byId)
            if (!made.count(id))
                for (Kind kind : kTaskFields) made[id][kind] = TaskField(*entry.first, entry.second, kind);
    }

    Change& Record(int base, const std::wstring& list, Kind kind, long long task, const std::wstring& value) {
        Change c;
        c.id = static_cast<int>(m_changes.size()) + 1;
        c.base = base;
        c.list = list;
        c.kind = kind;
        c.task = task;
        c.value = value;
        c.sure = m_seen[base].sure[list];
        c.maybe = m_seen[base].maybe[list];
        c.sureOf = m_seen[base].sure;
        if (m_awayBack.base == base && m_awayBack.list == list) {
            if (!c.sure.count(m_awayBack.last)) {
                ++m_allowance[list];
                m_relaxed.insert(list);
            }
            m_awayBack = AwayBack();
        }
        m_changes.push_back(c);
        return m_changes.back();
    }
    int ListNumber(const std::wstring& list) const {
        return static_cast<int>(std::find(m_lists.begin(), m_lists.end(), list) - m_lists.begin());
    }
    static std::string Describe(const Change& c) {
        std::ostringstream out;
        out << kKindNames[static_cast<int>(c.kind)] << " #" << c.id;
        if (c.task) out << " of task " << c.task % 100000;
        out << " " << (c.key.empty() ? "" : Narrow(c.key) + "=") << Narrow(c.value);
        return out.str();
    }
    static int Failures() {
        const ::testing::TestResult* result = ::testing::UnitTest::GetInstance()->current_test_info()->result();
        int n = 0;
        for (int i = 0; i < result->total_part_count(); ++i) n += result->GetTestPartResult(i).failed() ? 1 : 0;
        return n;
    }
    void Taken(Change& c) {
        m_seen[c.base].sure[c.list].insert(c.id);
        m_seen[c.base].maybe[c.list].insert(c.id);
        std::ostringstream line;
        line << "base " << c.base << ", list " << ListNumber(c.list) << ": " << Describe(c);
        Log(line.str());
    }

    SyncDocument ReadOne(int base, const std::wstring& list) {
        CSyncKnowledgeBase side(m_kb[base]->db.Get(), L"");
        SyncDocument doc;
        ComPtr<IQovDocument> document = m_kb[base]->Doc(list);
        EXPECT_TRUE(document && side.ReadDocument(document.Get(), doc)) << "base " << base << " lost a list";
        return doc;
    }
    // Kept for an undo: the list before and after the changes from firstChange on.
    void Remember(int base, const std::wstring& list, const SyncDocument& before, int firstChange) {
        LastAction& last = m_last[base];
        last.valid = true;
        last.list = list;
        last.before = before;
        last.after = SyncFormatDocument(ReadOne(base, list));
        last.changes.clear();
        for (int id = firstChange; id <= static_cast<int>(m_changes.size()); ++id) last.changes.push_back(id);
    }
    int NextChange() const { return static_cast<int>(m_changes.size()) + 1; }
    void TakenFrom(int firstChange) {
        for (int id = firstChange; id <= static_cast<int>(m_changes.size()); ++id) Taken(m_changes[id - 1]);
    }
    // Whether the operation runs in this seed; a left-out one gives way to a plain change.
    bool Use(const char* op) {
        if (!On(op)) return false;
        m_used.insert(op);
        return true;
    }

    // One thing a user does on one base, to one of the lists (or the one given).
    void Act(int base, const std::wstring& only = L"") {
        const std::wstring list = only.empty() ? m_lists[Pick(static_cast<int>(m_lists.size()))] : only;
        SyncDocument doc = ReadOne(base, list);
        if (::testing::Test::HasFailure() && doc.guid.empty()) return;
        const SyncDocument before = doc;
        const int first = NextChange();
        std::vector<Node> nodes;
        Flatten(doc.todoItems, 0, nullptr, nodes);
        int what = nodes.empty() ? 0 : Pick(10);
        Node node = nodes.empty() ? Node{} : nodes[Pick(static_cast<int>(nodes.size()))];
        auto movable = [](const Node& n) {
            return n.index + 1 < n.siblings->size() && (*n.siblings)[n.index + 1].priority == n.item->priority;
        };
        if (what == 3 && On("burst") && Pick(2)) {  // rather two tasks of one second
            for (const Node& n : nodes)
                if (movable(n) && std::llround(static_cast<DATE>(n.item->created) * 86400.0) ==
                                      std::llround(static_cast<DATE>((*n.siblings)[n.index + 1].created) * 86400.0))
                    node = n;
        }
        const long long id = node.item ? IdOf(*node.item) : 0;
        if (what == 3 && !movable(node)) what = 1;
        if (what == 4 && node.index == 0 && !node.parentSiblings) what = 1;
        if (what == 2 && node.item->completion == kDone) what = 1;
        if (what == 9 && !Use("priority")) what = 1;
        switch (what) {
        case 0: {  // a task at the end of a level, as Enter adds one
            QOVTODOITEMDATA task = NewTask(list);
            const long long parent = node.item && Pick(2) ? id : 0;
            (parent ? node.item->children : doc.todoItems).push_back(task);
            Record(base, list, Kind::Add, IdOf(task), std::to_wstring(parent));
            break;
        }
        case 1:
            node.item->text = TaskText(id, Unique());
            node.item->modified = CQovDateTime(node.item->modified + 1.0 / 86400);
            Record(base, list, Kind::Text, id, node.item->text);
            break;
        case 2:
            node.item->completion = kDone;
            // The time it was done differs from base to base; it is the same completion.
            node.item->completed = CQovDateTime(46200.0 + m_nextValue++ / 86400.0);
            Record(base, list, Kind::Completion, id, std::to_wstring(kDone));
            break;
        case 3: {  // Move Down: the order keys of two neighbours of one priority swap
            QOVTODOITEMDATA& next = (*node.siblings)[node.index + 1];
            std::swap(node.item->orderKey, next.orderKey);
            Record(base, list, Kind::Order, id, std::to_wstring(node.item->orderKey));
            Record(base, list, Kind::Order, IdOf(next), std::to_wstring(next.orderKey));
            break;
        }
        case 4: {
            long long parent = 0;
            QOVTODOITEMDATA task = *node.item;
            if (node.index > 0 && (Pick(2) || !node.parentSiblings)) {  // indent below the one above
                QovTodoItemArray& siblings = *node.siblings;
                parent = IdOf(siblings[node.index - 1]);
                siblings.erase(siblings.begin() + static_cast<long>(node.index));
                siblings[node.index - 1].children.push_back(task);
            } else {  // outdent beside its parent
                for (const Node& n : nodes)
                    if (&n.item->children == node.siblings) parent = n.parent;
                node.siblings->erase(node.siblings->begin() + static_cast<long>(node.index));
                node.parentSiblings->push_back(task);
            }
            Record(base, list, Kind::Parent, id, std::to_wstring(parent));
            break;
        }
        case 5: {
            Change& c = Record(base, list, Kind::Remove, id, L"");
            SyncDocument gone;
            gone.todoItems.push_back(*node.item);
            for (const auto& entry : TaskIndex(gone).byId) c.removed.insert(entry.first);
            node.siblings->erase(node.siblings->begin() + static_cast<long>(node.index));
            break;
        }
        case 6:
            doc.title = L"List v" + Unique();
            m_everTitles[list].insert(doc.title);
            Record(base, list, Kind::Title, 0, doc.title);
            break;
        case 9:
            node.item->priority = (node.item->priority + 1 + Pick(2)) % 3;
            Record(base, list, Kind::Priority, id, std::to_wstring(node.item->priority));
            break;
        default: {
            const std::wstring key = kLookKeys[Pick(4)];
            const std::wstring value = key == L"c" ? wstr::Format(L"%06X", (++m_nextValue * 2654435761u) & 0xFFFFFF)
                                                   : Unique();
            SetLook(doc, key, value);
            Change& c = Record(base, list, Kind::Look, 0, value);
            c.key = key;
        }
        }
        Write(base, doc);
        TakenFrom(first);
        // A removal is not undone here: its task would come back as the one that was removed.
        if (what == 5)
            m_last[base].valid = false;
        else
            Remember(base, list, before, first);
    }

    // Two or three tasks typed within one second at the end of a level, stamped as the window stamps
    // a new row (the same second, where the stamp has no finer part).
    void Burst(int base) {
        const std::wstring list = m_lists[Pick(static_cast<int>(m_lists.size()))];
        SyncDocument doc = ReadOne(base, list);
        const SyncDocument before = doc;
        const int first = NextChange();
        std::vector<Node> nodes;
        Flatten(doc.todoItems, 0, nullptr, nodes);
        QOVTODOITEMDATA* parent = !nodes.empty() && Pick(2) ? nodes[Pick(static_cast<int>(nodes.size()))].item : nullptr;
        QovTodoItemArray& level = parent ? parent->children : doc.todoItems;
        for (int n = 0, count = 2 + Pick(2); n < count; ++n) {
            QOVTODOITEMDATA task;
            const long long id = ++m_nextTask;
            task.text = TaskText(id, Unique());
            m_everTasks[list].insert(id);
            if (!n) m_lastBurst = {base, list, task.created, task.orderKey};
            level.push_back(task);
            Record(base, list, Kind::Add, id, std::to_wstring(parent ? IdOf(*parent) : 0));
        }
        Log("base " + std::to_string(base) + ": tasks of one second");
        Write(base, doc);
        TakenFrom(first);
        Remember(base, list, before, first);
    }

    // A task another base made in the same second with the same order key, as two machines give
    // them: it has not seen that task.
    void SameKey(int base) {
        if (m_lastBurst.base < 0 || m_lastBurst.base == base) return Burst(base);
        const std::wstring list = m_lastBurst.list;
        SyncDocument doc = ReadOne(base, list);
        std::vector<Node> nodes;
        Flatten(doc.todoItems, 0, nullptr, nodes);
        for (const Node& n : nodes)
            if (n.item->orderKey == m_lastBurst.orderKey) return Burst(base);
        const SyncDocument before = doc;
        const int first = NextChange();
        QOVTODOITEMDATA task;
        task.created = task.modified = task.completed = m_lastBurst.created;
        task.orderKey = m_lastBurst.orderKey;
        const long long id = ++m_nextTask;
        task.text = TaskText(id, Unique());
        m_everTasks[list].insert(id);
        doc.todoItems.push_back(task);
        Record(base, list, Kind::Add, id, L"0");
        Log("base " + std::to_string(base) + ": a task with the stamp and order key of one of base " +
            std::to_string(m_lastBurst.base));
        Write(base, doc);
        TakenFrom(first);
        Remember(base, list, before, first);
    }

    // Move to: a task with its sub-tasks leaves one list for the end of another.
    void MoveToList(int base) {
        const int from = Pick(static_cast<int>(m_lists.size()));
        const int to = (from + 1 + Pick(static_cast<int>(m_lists.size()) - 1)) % static_cast<int>(m_lists.size());
        SyncDocument source = ReadOne(base, m_lists[from]);
        SyncDocument target = ReadOne(base, m_lists[to]);
        std::vector<Node> nodes;
        Flatten(source.todoItems, 0, nullptr, nodes);
        if (nodes.empty()) return Act(base);
        const Node node = nodes[Pick(static_cast<int>(nodes.size()))];
        SyncDocument gone;
        gone.todoItems.push_back(*node.item);
        std::set<long long> ids;
        for (const auto& entry : TaskIndex(gone).byId) ids.insert(entry.first);
        // Never back into a list it stood in: its removal there would read as undone.
        for (long long id : ids)
            if (m_everTasks[m_lists[to]].count(id)) return Act(base);
        const int first = NextChange();
        const long long id = IdOf(*node.item);
        target.todoItems.push_back(*node.item);
        node.siblings->erase(node.siblings->begin() + static_cast<long>(node.index));
        Change& removal = Record(base, m_lists[from], Kind::Remove, id, L"");
        removal.removed = ids;
        removal.movedTo = m_lists[to];
        Record(base, m_lists[to], Kind::Add, id, L"0");
        m_everTasks[m_lists[to]].insert(ids.begin(), ids.end());
        Log("base " + std::to_string(base) + ": Move to list " + std::to_string(to));
        Write(base, source);
        Write(base, target);
        TakenFrom(first);
        m_last[base].valid = false;
    }

    // Undo of the base's last change while its list stands as that change left it: the list's
    // content is then one it had before.
    void Undo(int base) {
        LastAction& last = m_last[base];
        if (!last.valid) return Act(base);
        const SyncDocument now = ReadOne(base, last.list);
        if (SyncFormatDocument(now) != last.after) {
            last.valid = false;
            return Act(base);
        }
        const int first = NextChange();
        bool fieldsOnly = true;
        for (int changed : last.changes) {
            const Change c = m_changes[changed - 1];
            if (c.kind == Kind::Add) {
                Record(base, c.list, Kind::Remove, c.task, L"").removed = {c.task};
                fieldsOnly = false;
                continue;
            }
            std::wstring value;
            ValueIn(last.before, c, value);
            Record(base, c.list, c.kind, c.task, value).key = c.key;
        }
        Log("base " + std::to_string(base) + ": undo");
        const SyncDocument before = last.before;
        Write(base, before);
        TakenFrom(first);
        // Undone again (a redo) only where no task went: it would come back as a removed one.
        if (fieldsOnly)
            Remember(base, before.guid, now, first);
        else
            last.valid = false;
    }

    // The base reaches its folder by another spelling: another drive letter, or its own path.
    // Two drive letters for the scratch folder, there before any seed starts: a letter added later
    // changes how every path below it is reached, and a seed would run otherwise after another.
    void MakeDrives() {
        for (int n = 0; n < 2; ++n) {
            m_drives.push_back(std::make_unique<DriveLetter>(m_dir.Path(), n ? m_drives[0]->Letter() : 0));
            ASSERT_TRUE(m_drives.back()->Ok()) << "cannot make a drive letter for the scratch folder";
        }
    }
    void SwitchDrive(int base) {
        m_spelling[base] = (m_spelling[base] + 1 + Pick(2)) % 3;
        Log("base " + std::to_string(base) + " now reaches its folder as " + Narrow(Folder(base)));
    }

    // A copy of a folder's file put aside, as a backup or a replicating tool's old copy keeps it.
    void KeepCopy() {
        const int folder = Pick(static_cast<int>(m_folders.size()));
        const std::wstring list = m_lists[Pick(static_cast<int>(m_lists.size()))];
        const std::string bytes = qtest::ReadBytes(m_folders[folder] + SyncFileNameOf(list));
        if (bytes.empty()) return;
        const Seen& seen = m_seen[m_bases + folder];
        m_backups.push_back({folder, list, bytes, seen.sure.count(list) ? seen.sure.at(list) : std::set<int>(),
                             seen.maybe.count(list) ? seen.maybe.at(list) : std::set<int>()});
    }

    // One of those copies put back whole, as written or in an older format.
    void PutBackOld(int base) {
        if (m_backups.empty()) return Act(base);
        const Backup backup = m_backups[Pick(static_cast<int>(m_backups.size()))];
        const std::wstring path = m_folders[backup.folder] + SyncFileNameOf(backup.list);
        std::string bytes = backup.bytes;
        if (bytes == qtest::ReadBytes(path)) return Act(base);
        const int format = On("oldformat") ? Pick(3) : 0;
        const char* const formats[] = {"as written", "without its ancestors", "in the first format"};
        SyncDocument doc;
        ASSERT_TRUE(ParseFileBytes(bytes, doc)) << "a folder file that does not read";
        if (format) {
            doc.namesAncestors = false;
            doc.ancestors.clear();
            bytes = FileBytes(format == 1 ? SyncFormatDocumentFile(doc) : SyncFormatDocument(doc));
        }
        // A file that cannot say what it grew from (also the old file the folder started with) may
        // cost a copy, never a change.
        if (!doc.namesAncestors) {
            if (!On("oldformat")) return Act(base);
            m_used.insert("oldformat");
            m_olderFile = true;
            ++m_allowance[backup.list];
            m_relaxed.insert(backup.list);
        }
        const std::wstring temp = m_folders[backup.folder] + L"~old.tmp";
        ASSERT_TRUE(qtest::WriteBytes(temp, bytes));
        ASSERT_TRUE(::MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING));
        Seen& folder = m_seen[m_bases + backup.folder];
        folder.sure[backup.list] = backup.sure;
        folder.maybe[backup.list] = backup.maybe;
        Log("an old copy of list " + std::to_string(ListNumber(backup.list)) + " put back in folder " +
            std::to_string(backup.folder) + " " + formats[format]);
    }

    // One base off while the others change one list and sync, past the versions its history keeps
    // (or past those a file names); it may change that list meanwhile.
    void Away() {
        m_awayDone = true;
        const int away = Pick(m_bases);
        const bool pastNames = On("faraway") && Pick(3) == 0;
        if (pastNames) m_used.insert("faraway");
        const std::wstring list = m_lists[Pick(static_cast<int>(m_lists.size()))];
        Log("base " + std::to_string(away) + " away for " + std::to_string(pastNames ? kPastAncestors : kPastHistory) +
            " versions of list " + std::to_string(ListNumber(list)));
        m_offFolder = m_folderEach ? away : -1;
        std::vector<int> others;
        for (int b = 0; b < m_bases; ++b)
            if (b != away) others.push_back(b);
        const int failedBefore = Failures();
        const int firstChange = static_cast<int>(m_changes.size());
        for (int v = 0; v < (pastNames ? kPastAncestors : kPastHistory) && Failures() == failedBefore; ++v) {
            if (Pick(10) == 0) Act(away, list);
            const int base = others[v % others.size()];
            Act(base, list);
            ASSERT_EQ(S_OK, Ran(SyncAt(base)));
            Exchanged(base);
            if (m_folderEach) CarryAll(FolderOf(base));
        }
        m_offFolder = -1;
        // It may keep the others' version in the list and its own in a copy.
        for (const Change& c : m_changes)
            if (c.base == away && c.list == list && !m_seen[FolderHolder(others[0])].sure[list].count(c.id)) {
                ++m_allowance[list];
                m_relaxed.insert(list);
                return;
            }
        // So may a change it makes back before it has taken what the others wrote meanwhile.
        for (const Change& c : m_changes)
            if (c.base != away && c.list == list && c.id > firstChange) m_awayBack = {away, list, c.id};
    }

    // One step of a phase: a change, an operation of the grown set, a sync or the copier.
    void Step() {
        const int what = Pick(100);
        const int base = Pick(m_bases);
        if (what < 32) return Act(base);
        if (what < 37) return Use("burst") ? Burst(base) : Act(base);
        if (what < 39) return Use("samekey") && On("burst") ? SameKey(base) : Act(base);
        if (what < 43) return Use("movelist") && m_lists.size() > 1 ? MoveToList(base) : Act(base);
        if (what < 49) return Use("undo") ? Undo(base) : Act(base);
        if (what < 51) return Use("drive") && !m_drives.empty() ? SwitchDrive(base) : Act(base);
        if (what < 54) return Use("oldfile") ? KeepCopy() : Act(base);
        if (what < 57) return Use("oldfile") ? PutBackOld(base) : Act(base);
        if (what < 60) return !m_awayDone && Use("away") ? Away() : Act(base);
        if (what < 90 || !m_folderEach) return SyncStep(base);
        CarrySome();
    }

    // What a whole run of base's sync leaves: the base and its folder both hold what either held.
    void Exchanged(int base) {
        Seen& b = m_seen[base];
        Seen& f = m_seen[FolderHolder(base)];
        for (const auto& list : m_lists) {
            for (auto part : {&Seen::sure, &Seen::maybe}) {
                std::set<int>& mine = (b.*part)[list];
                std::set<int>& theirs = (f.*part)[list];
                mine.insert(theirs.begin(), theirs.end());
                theirs = mine;
            }
        }
    }

    // A run's result: it may tell that another machine writes files of an older format, once one is
    // in the folder (everything else is still exchanged).
    HRESULT Ran(HRESULT hr) const { return m_olderFile && hr == HRESULT_FROM_WIN32(ERROR_REVISION_MISMATCH) ? S_OK : hr; }
    HRESULT SyncAt(int base, SyncCounts* counts = nullptr) {
        CSyncKnowledgeBase side(m_kb[base]->db.Get(), Folder(base));
        CSyncExchange exchange(side, Folder(base), nullptr);
        SyncCounts own;
        return exchange.Run(counts ? *counts : own);
    }

    // The document files of a folder (no temporary ones).
    std::vector<std::wstring> FilesOf(int folder) {
        std::vector<std::wstring> names;
        WIN32_FIND_DATAW fd;
        HANDLE h = ::FindFirstFileW((m_folders[folder] + L"*.qovsync").c_str(), &fd);
        if (h == INVALID_HANDLE_VALUE) return names;
        do {
            if (!SyncGuidOfFileName(fd.cFileName).empty()) names.push_back(fd.cFileName);
        } while (::FindNextFileW(h, &fd));
        ::FindClose(h);
        std::sort(names.begin(), names.end());
        return names;
    }
    // Files written in a folder since the copier last looked there are due to every other folder.
    void Scan() {
        for (int f = 0; f < m_bases; ++f)
            for (const auto& name : FilesOf(f)) {
                const std::string bytes = qtest::ReadBytes(m_folders[f] + name);
                if (bytes == m_known[{f, name}]) continue;
                m_known[{f, name}] = bytes;
                // The time of the write, not of this look: two folders written since the last look
                // would otherwise be ordered by their number.
                m_written[{f, name}] = WrittenAt(m_folders[f] + name);
                std::set<int>& due = m_due[{f, name}];
                for (int to = 0; to < m_bases; ++to)
                    if (to != f) due.insert(to);
            }
    }
    static unsigned long long WrittenAt(const std::wstring& path) {
        WIN32_FILE_ATTRIBUTE_DATA info{};
        if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &info)) return 0;
        return (static_cast<unsigned long long>(info.ftLastWriteTime.dwHighDateTime) << 32) |
               info.ftLastWriteTime.dwLowDateTime;
    }
    bool AnythingDue() {
        Scan();
        for (const auto& entry : m_due)
            if (!entry.second.empty()) return true;
        return false;
    }
    // As a replicating tool does: the whole file put in place at once, over what stood there.
    void Carry(int from, int to, const std::wstring& name) {
        m_due[{from, name}].erase(to);
        // A file written there since is newer: the tool keeps it, and carries it on in turn.
        if (m_written[{to, name}] > m_written[{from, name}]) return;
        const std::string bytes = qtest::ReadBytes(m_folders[from] + name);
        const std::wstring temp = m_folders[to] + L"~carry.tmp";
        ASSERT_TRUE(qtest::WriteBytes(temp, bytes));
        bool moved = false;
        for (int attempt = 0; attempt < 50 && !moved; ++attempt) {
            moved = ::MoveFileExW(temp.c_str(), (m_folders[to] + name).c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
            if (!moved) ::Sleep(20);
        }
        ASSERT_TRUE(moved) << "cannot carry " << Narrow(name);
        m_known[{to, name}] = bytes;
        m_written[{to, name}] = m_written[{from, name}];
        m_due[{to, name}].clear();  // what stood there is gone
        const std::wstring guid = SyncGuidOfFileName(name);
        if (m_seen[m_bases + from].sure.count(guid)) {
            m_seen[m_bases + to].sure[guid] = m_seen[m_bases + from].sure[guid];
            m_seen[m_bases + to].maybe[guid] = m_seen[m_bases + from].maybe[guid];
        }
        Log("carried " + Narrow(name.substr(0, 9)) + " from folder " + std::to_string(from) + " to " +
            std::to_string(to));
    }
    // One due file to one folder (to, or any); the lists it carried.
    std::set<std::wstring> CarrySome(int to = -1) {
        Scan();
        std::vector<std::tuple<int, int, std::wstring>> ready;
        for (const auto& [at, due] : m_due)
            for (int g : due)
                if ((to < 0 || g == to) && g != m_offFolder) ready.emplace_back(at.first, g, at.second);
        if (ready.empty()) return {};
        const auto [from, into, name] = ready[Pick(static_cast<int>(ready.size()))];
        Carry(from, into, name);
        return {SyncGuidOfFileName(name)};
    }
    void CarryAll(int from) {
        Scan();
        for (auto& [at, due] : m_due)
            if (at.first == from)
                for (int to : std::set<int>(due))
                    if (to != m_offFolder) Carry(from, to, at.second);
    }

    // A sync of one base: mostly in this process, sometimes the sync process, which may be stopped
    // at one of its writes and killed there (then run again), or held while a file arrives.
    void SyncStep(int base) {
        const int how = Pick(8);
        if (how < 5) {
            Log("sync " + std::to_string(base));
            ASSERT_EQ(S_OK, Ran(SyncAt(base)));
            Exchanged(base);
            return;
        }
        SetSetting(L"TargetFolder", Folder(base));
        g_heard.watchedPath = m_kb[base]->path;
        if (how == 5) {
            Log("sync process " + std::to_string(base));
            SyncProcess p(m_kb[base]->path);
            ASSERT_EQ(S_OK, Ran(p.Wait()));
            Exchanged(base);
            return;
        }
        const int point = 1 + Pick(10);
        ArmHold(point);
        SyncProcess p(m_kb[base]->path);
        if (!p.WaitHeld(m_held)) {
            Log("sync process " + std::to_string(base) + " (ended before hold " + std::to_string(point) + ")");
            ASSERT_EQ(S_OK, Ran(p.Wait()));
            ArmHold(0);
            Exchanged(base);
            return;
        }
        if (how == 6 || !m_folderEach) {
            Log("sync process " + std::to_string(base) + " killed at hold " + std::to_string(point) + ", run again");
            p.Kill();
            ArmHold(0);
            ASSERT_EQ(S_OK, Ran(SyncAt(base)));
            Exchanged(base);
            return;
        }
        Log("sync process " + std::to_string(base) + " held at " + std::to_string(point) + " while a file arrives");
        const Seen before = m_seen[FolderHolder(base)];
        const std::set<std::wstring> arrived = CarrySome(FolderOf(base));
        const Seen delivered = m_seen[FolderHolder(base)];
        ::SetEvent(m_go);
        const int code = p.Wait();
        ArmHold(0);
        ASSERT_EQ(S_OK, Ran(code));
        // The run took each arrived list either before the file came or after: the base surely has
        // what both files had, the folder surely what the arrived one had.
        Seen& b = m_seen[base];
        Seen& f = m_seen[FolderHolder(base)];
        for (const auto& list : m_lists) {
            if (!arrived.count(list)) continue;
            std::set<int>& sure = b.sure[list];
            for (int id : before.sure.count(list) ? before.sure.at(list) : std::set<int>())
                if (delivered.sure.count(list) && delivered.sure.at(list).count(id)) sure.insert(id);
            for (const Seen* s : {&before, &delivered})
                if (s->maybe.count(list)) b.maybe[list].insert(s->maybe.at(list).begin(), s->maybe.at(list).end());
            f.sure[list] = delivered.sure.count(list) ? delivered.sure.at(list) : std::set<int>();
            f.maybe[list] = b.maybe[list];
        }
        for (const auto& list : m_lists)
            if (!arrived.count(list))
                for (auto part : {&Seen::sure, &Seen::maybe}) {
                    (b.*part)[list].insert((f.*part)[list].begin(), (f.*part)[list].end());
                    (f.*part)[list] = (b.*part)[list];
                }
    }

    // Rounds of every base syncing (and, a folder each, the copier carrying what each run wrote)
    // until one round writes nothing. False when none did.
    bool Quiet() {
        for (int round = 0; round < kMostQuietRounds; ++round) {
            bool wrote = false;
            for (int base = 0; base < m_bases; ++base) {
                SyncCounts counts;
                EXPECT_EQ(S_OK, Ran(SyncAt(base, &counts))) << "quiet round " << round << ", base " << base;
                Exchanged(base);
                wrote = wrote || counts.received + counts.sent + counts.conflicts + counts.deleted > 0;
                if (m_folderEach) {
                    wrote = wrote || AnythingDue();
                    CarryAll(FolderOf(base));
                }
            }
            if (!wrote) return true;
        }
        return false;
    }

    void Begin(unsigned seed) {
        m_rng.seed(seed);
        m_bases = GetParam().bases;
        m_folderEach = GetParam().folderEach;
        m_kb.clear();
        m_folders.clear();
        m_seen.assign(2 * m_bases, Seen());
        m_known.clear();
        m_due.clear();
        m_written.clear();
        m_changes.clear();
        m_lists.clear();
        m_initial.clear();
        m_everTasks.clear();
        m_everTitles.clear();
        m_log.clear();
        m_nextTask = 46100LL * 86400;
        m_nextValue = 0;
        m_used.clear();
        m_spelling.assign(m_bases, 0);
        m_folderNames.clear();
        m_last.assign(m_bases, LastAction());
        m_backups.clear();
        m_allowance.clear();
        m_relaxed.clear();
        m_awayDone = false;
        m_awayBack = AwayBack();
        m_olderFile = false;
        m_offFolder = -1;
        m_lastBurst = Stamp();
        const std::wstring tag = L"s" + std::to_wstring(seed);
        for (int i = 0; i < m_bases; ++i) m_kb.push_back(&NewKb(tag + L"kb" + std::to_wstring(i)));
        for (int i = 0; i < (m_folderEach ? m_bases : 1); ++i) {
            m_folderNames.push_back(tag + L"f" + std::to_wstring(i));
            std::wstring folder = QovGetLongPath(m_dir / m_folderNames.back());
            ::CreateDirectoryW(folder.c_str(), nullptr);
            QovPathAddBackslash(folder);
            m_folders.push_back(folder);
        }
        // The lists the bases start from: one or two made on the first base, and one that a sync of
        // the format written before left in its folder.
        for (int n = 1 + Pick(2); n > 0; --n) {
            SyncDocument doc;
            doc.guid = SyncNormalizeGuid(wstr::Format(L"%08x-0000-4000-8000-%012x", seed, n));
            doc.title = L"List v" + Unique();
            doc.location = L"/My Tasks/Inbox/";
            doc.type = L"todolist";
            doc.params = {{L"Todo", L"c=CBFEC5/ts=0/lk=0/mh=112"}};
            for (int t = 3 + Pick(3); t > 0; --t) {
                QOVTODOITEMDATA task = NewTask(doc.guid);
                (t % 3 == 0 && !doc.todoItems.empty() ? doc.todoItems.back().children : doc.todoItems).push_back(task);
            }
            Write(0, doc);
            m_lists.push_back(doc.guid);
        }
        const std::wstring oldFile = SyncFileNameOf(kOldFileGuid);
        ASSERT_TRUE(::CopyFileW(qtest::FixturePath(L"sync\\" + oldFile).c_str(), (m_folders[0] + oldFile).c_str(), FALSE));
        m_lists.push_back(SyncNormalizeGuid(kOldFileGuid));
        ASSERT_TRUE(Quiet()) << "the bases never settled on the lists they start from";
        auto docs = m_kb[0]->Documents();
        for (int i = 1; i < m_bases; ++i)
            ASSERT_EQ(FoldedCase(m_kb[0]->Snapshot()), FoldedCase(m_kb[i]->Snapshot())) << "at the start";
        for (const auto& list : m_lists) {
            ASSERT_TRUE(docs.count(list)) << "a list the bases start from is missing";
            Initial& initial = m_initial[list];
            initial.title = docs[list].title;
            initial.look = LookOf(docs[list]);
            m_everTitles[list].insert(initial.title);
            const TaskIndex index(docs[list]);
            for (const auto& [id, entry] : index.byId) {
                m_everTasks[list].insert(id);
                for (Kind kind : kTaskFields) initial.tasks[id][kind] = TaskField(*entry.first, entry.second, kind);
            }
        }
        m_changes.clear();
        m_made.clear();
        m_seen.assign(2 * m_bases, Seen());
        m_log.clear();
    }

    bool Concurrent(const Change& a, const Change& b) const {
        return a.base != b.base && !b.sure.count(a.id) && !a.sure.count(b.id);
    }
    bool SurelyConcurrent(const Change& a, const Change& b) const {
        return a.base != b.base && !b.maybe.count(a.id) && !a.maybe.count(b.id);
    }
    bool Superseded(const Change& c) const {
        for (const Change& o : m_changes)
            if (o.list == c.list && o.sure.count(c.id) &&
                (o.SameField(c) || (o.kind == Kind::Remove && o.removed.count(c.task))))
                return true;
        // A task keeps its number in the list a Move to took it to: a later change of it there, made
        // where this one was known, overrides it as well.
        for (const Change& o : m_changes)
            if (c.task && o.list != c.list && o.Knew(c) &&
                (o.SameField(c) || (o.kind == Kind::Remove && o.removed.count(c.task))))
                return true;
        return false;
    }
    // A change of a task the removal took, or one that put a task below one of them.
    static bool Touches(const Change& removal, const Change& c) {
        if (c.kind == Kind::Remove) return false;
        if (c.task && removal.removed.count(c.task)) return true;
        return (c.kind == Kind::Add || c.kind == Kind::Parent) && removal.removed.count(std::stoll(c.value));
    }
    // Two changes of a list that had not met and changed one thing two ways.
    bool TwoWay(const Change& a, const Change& b) const { return a.list == b.list && Met(a, b); }
    bool Met(const Change& a, const Change& b) const {
        if (!Concurrent(a, b)) return false;
        bool two = a.Field() && a.SameField(b) && a.value != b.value;
        two = two || (a.kind == Kind::Remove && Touches(a, b)) || (b.kind == Kind::Remove && Touches(b, a));
        // Each put below the other: a cycle.
        return two || (a.kind == Kind::Parent && b.kind == Kind::Parent &&
                       (std::stoll(a.value) == b.task || std::stoll(b.value) == a.task));
    }
    // A field's change made in a list its task left by a Move to its base had not taken: the sync
    // carries it to the list the task was moved to, where it can meet a change of the same field.
    bool CarriedTo(const Change& c, const std::wstring& list) const {
        if (c.list == list) return true;
        if (!c.Field() || !c.task) return false;
        for (const Change& r : m_changes)
            if (r.kind == Kind::Remove && r.list == c.list && r.movedTo == list && r.removed.count(c.task) &&
                Concurrent(r, c))
                return true;
        return false;
    }
    std::vector<std::string> TwoWays(const std::wstring& list) const {
        std::vector<std::string> out;
        for (size_t i = 0; i < m_changes.size(); ++i)
            for (size_t j = i + 1; j < m_changes.size(); ++j)
                if (CarriedTo(m_changes[i], list) && CarriedTo(m_changes[j], list) && Met(m_changes[i], m_changes[j]))
                    out.push_back("#" + std::to_string(m_changes[i].id) + " and #" + std::to_string(m_changes[j].id));
        return out;
    }
    // A change that a copy may hold alone: one of a two-way pair, or of a task or list part one changed.
    bool Explained(const Change& c) const {
        for (const Change& a : m_changes)
            for (const Change& b : m_changes)
                if (a.id < b.id && a.list == c.list && TwoWay(a, b) &&
                    (a.id == c.id || b.id == c.id || (c.task ? a.task == c.task || b.task == c.task : !a.task || !b.task)))
                    return true;
        return false;
    }

    // The value of c's part in the last version that both c's and o's bases had taken.
    std::wstring KnownToBoth(const Change& c, const Change& o) const {
        for (auto it = m_changes.rbegin(); it != m_changes.rend(); ++it)
            if (it->list == c.list && it->SameField(c) && c.sure.count(it->id) && o.sure.count(it->id))
                return it->value;
        const Initial& initial = m_initial.at(c.list);
        switch (c.kind) {
        case Kind::Title: return initial.title;
        case Kind::Look: return initial.look.count(c.key) ? initial.look.at(c.key) : L"";
        default: break;
        }
        if (initial.tasks.count(c.task)) return initial.tasks.at(c.task).at(c.kind);
        const auto made = m_made.find(c.list);
        if (made != m_made.end() && made->second.count(c.task)) return made->second.at(c.task).at(c.kind);
        return L"\x01";  // not known: no value matches it
    }

    void Check(int phase) {
        SCOPED_TRACE("after quiet phase " + std::to_string(phase + 1));
        auto docs = m_kb[0]->Documents();
        const auto snapshot = FoldedCase(m_kb[0]->Snapshot());
        for (int i = 1; i < m_bases; ++i)
            if (On("alike")) EXPECT_EQ(snapshot, FoldedCase(m_kb[i]->Snapshot())) << "[alike] base " << i << " is not as base 0";
        // Each conflict copy belongs to the list whose title it has, or else whose tasks it has.
        std::map<std::wstring, std::vector<const SyncDocument*>> copies;
        for (const auto& [guid, doc] : docs) {
            if (std::find(m_lists.begin(), m_lists.end(), guid) != m_lists.end()) continue;
            std::wstring stem = doc.title;
            if (wstr::EndsWith(stem, kSyncConflictSuffix)) stem.resize(stem.size() - wcslen(kSyncConflictSuffix));
            std::wstring owner;
            for (const auto& list : m_lists)
                if (m_everTitles[list].count(stem)) owner = list;
            for (const auto& list : m_lists) {
                const TaskIndex index(doc);
                bool all = owner.empty() && !index.byId.empty();
                for (const auto& entry : index.byId) all = all && m_everTasks[list].count(entry.first);
                if (all) owner = list;
            }
            if (On("nowhere"))
                EXPECT_TRUE(wstr::EndsWith(doc.title, kSyncConflictSuffix) && !owner.empty())
                    << "[nowhere] a list from nowhere: " << Narrow(doc.title);
            if (!owner.empty()) copies[owner].push_back(&doc);
        }
        std::map<long long, std::vector<int>> listsOf;  // task -> the lists that hold it
        for (const auto& list : m_lists) {
            SCOPED_TRACE("list " + std::to_string(ListNumber(list)) + " " + Narrow(list));
            ASSERT_TRUE(docs.count(list)) << "the list is gone";
            const SyncDocument& doc = docs[list];
            const auto& mine = copies[list];
            const auto twoWays = TwoWays(list);
            std::string why;
            for (const auto& pair : twoWays) why += " " + pair;
            if (On("copies"))
                EXPECT_LE(mine.size(), twoWays.size() + m_allowance[list])
                    << "[copies] " << mine.size() << " conflict copies where these changes had not met:"
                    << (why.empty() ? " none" : why) << (m_allowance[list] ? " (and an old file or a base away)" : "");
            std::vector<const SyncDocument*> holders{&doc};
            holders.insert(holders.end(), mine.begin(), mine.end());
            std::map<long long, int> where;  // task -> how many of the holders have it
            for (const SyncDocument* h : holders) {
                const TaskIndex index(*h);
                for (const auto& [id, n] : index.count) {
                    if (On("twice")) EXPECT_EQ(1, n) << "[twice] task " << id % 100000 << " stands " << n << " times in " << Narrow(h->title);
                    if (On("nowhere")) EXPECT_TRUE(m_everTasks[list].count(id)) << "[nowhere] task " << id % 100000 << " from nowhere";
                    ++where[id];
                }
            }
            std::set<long long> removed, removedJustified;
            for (const Change& c : m_changes)
                if (c.list == list && c.kind == Kind::Remove) {
                    removed.insert(c.removed.begin(), c.removed.end());
                    for (const Change& o : m_changes)
                        if (o.list == list && Concurrent(c, o) && Touches(c, o))
                            removedJustified.insert(c.removed.begin(), c.removed.end());
                }
            const TaskIndex index(doc);
            for (const auto& entry : index.byId) listsOf[entry.first].push_back(ListNumber(list));
            for (long long id : m_everTasks[list]) {
                if (!removed.count(id)) {
                    if (On("lost")) EXPECT_TRUE(where.count(id)) << "[lost] task " << id % 100000 << " is lost";
                } else if (mine.empty() && !removedJustified.count(id)) {
                    if (On("back")) EXPECT_FALSE(index.byId.count(id)) << "[back] task " << id % 100000 << " came back";
                }
            }
            // The parts no change touched stand as they were.
            if (mine.empty() && On("untouched")) {
                const Initial& initial = m_initial[list];
                auto touched = [&](Kind kind, long long task, const std::wstring& key) {
                    for (const Change& c : m_changes)
                        if (c.list == list && c.kind == kind && c.task == task && c.key == key) return true;
                    return false;
                };
                if (!touched(Kind::Title, 0, L"")) EXPECT_EQ(Narrow(initial.title), Narrow(doc.title)) << "[untouched]";
                const auto look = LookOf(doc);
                for (const auto& [key, value] : initial.look)
                    if (!touched(Kind::Look, 0, key))
                        EXPECT_EQ(Narrow(value), Narrow(look.count(key) ? look.at(key) : L"")) << "[untouched]";
                // A task whose parent went with a removal stands where the removal left it.
                for (const auto& [id, fields] : initial.tasks)
                    for (const auto& [kind, value] : fields)
                        if (index.byId.count(id) && !touched(kind, id, L"") && !(kind == Kind::Parent && removed.count(id)))
                            EXPECT_EQ(Narrow(value), Narrow(TaskField(*index.byId.at(id).first, index.byId.at(id).second, kind)))
                                << "[untouched] " << kKindNames[static_cast<int>(kind)] << " of task " << id % 100000
                                << " changed by nobody";
            }
            // Every change that no later one overrode is in the list it was made in (or, moved on by a
            // Move to, in the list its task went to); in a copy alone only where a two-way change of
            // its task or part explains it.
            for (const Change& c : m_changes) {
                if (c.list != list || !c.Field() || Superseded(c)) continue;
                std::wstring value;
                bool found = ValueIn(doc, c, value) && value == c.value;
                for (const Change& m : m_changes)
                    if (m.list == list && !m.movedTo.empty() && m.removed.count(c.task) && docs.count(m.movedTo))
                        // Where it stood below in the list it left says nothing of where it stands there.
                        found = found || (ValueIn(docs[m.movedTo], c, value) && (value == c.value || c.kind == Kind::Parent));
                if (found) continue;
                bool inCopy = false;
                for (const SyncDocument* h : mine) inCopy = inCopy || (ValueIn(*h, c, value) && value == c.value);
                // Moved on by a Move to into a copy of the list it went to: explained there by a change of
                // it two ways across the move, one in each list, or by what may cost that list a copy.
                bool movedExplained = false;
                for (const Change& m : m_changes)
                    if (m.list == list && !m.movedTo.empty() && m.removed.count(c.task))
                        for (const SyncDocument* h : copies[m.movedTo])
                            if (ValueIn(*h, c, value) && (value == c.value || c.kind == Kind::Parent)) {
                                inCopy = true;
                                movedExplained = movedExplained || m_relaxed.count(m.movedTo);
                                for (const Change& o : m_changes)
                                    movedExplained = movedExplained || (o.list == m.movedTo && o.SameField(c) &&
                                                                        o.value != c.value && !o.Knew(c));
                            }
                if (inCopy) {
                    if (On("copyonly") && !m_relaxed.count(list) && !Explained(c) && !movedExplained)
                        ADD_FAILURE() << "[copyonly] " << Describe(c) << " of base " << c.base
                                      << " is only in a conflict copy, and nothing changed its task or part two ways";
                    continue;
                }
                // A task put below one that a removal took where this was not known stands where that
                // removal left it (so no indent of it is left for a later removal to beat).
                if (c.kind == Kind::Parent && !index.byId.count(std::stoll(c.value))) {
                    bool gone = false;
                    for (const Change& r : m_changes)
                        gone = gone || (r.list == list && r.kind == Kind::Remove && r.removed.count(std::stoll(c.value)) &&
                                        Concurrent(r, c));
                    if (gone) continue;
                }
                // Its task went with a removal that did not know it: the removal beat an edit. (A Move
                // Down of it says where it stands among others, nothing of the task itself.)
                const Change* removal = nullptr;
                if (c.task && !index.byId.count(c.task))
                    for (const Change& r : m_changes)
                        if (r.list == list && r.kind == Kind::Remove && r.removed.count(c.task)) removal = &r;
                if (removal) {
                    // A change that only put back what both had known (an indent undone) is no edit.
                    if (On("removal") && !removal->maybe.count(c.id) && c.kind != Kind::Order &&
                        c.value != KnownToBoth(c, *removal))
                        ADD_FAILURE() << "[removal] " << Describe(c) << " of base " << c.base << " went with removal #"
                                      << removal->id << " of base " << removal->base << ", made where it was not known";
                    continue;
                }
                // Where the copier left it open whether two changes met, the other may stand alone; and
                // so it may where this one only put back what both had known (an indent undone).
                bool unsure = false, rival = false;
                for (const Change& o : m_changes)
                    if (o.list == list && o.SameField(c) && o.value != c.value && !Superseded(o) &&
                        Concurrent(o, c) && ValueIn(doc, o, value) && value == o.value) {
                        rival = true;
                        unsure = unsure || !SurelyConcurrent(o, c) || c.value == KnownToBoth(c, o);
                    }
                if (On("change"))
                    EXPECT_TRUE(unsure) << "[change] " << Describe(c) << " of base " << c.base << " is lost"
                                        << (rival ? ": a change that never met it stands in its place, and no copy" : "");
            }
        }
        // A task stands in one list: a Move to leaves none in two.
        if (On("oneplace"))
            for (const auto& [id, lists] : listsOf)
                EXPECT_EQ(1u, lists.size()) << "[oneplace] task " << id % 100000 << " stands in lists " << lists.front()
                                            << " and " << lists.back();
    }

    void RunSeed(unsigned seed) {
        SCOPED_TRACE(std::string(GetParam().name) + ", seed " + std::to_string(seed) +
                     " (replay with QOV_SYNC_SEED=" + std::to_string(seed) + ")");
        const auto start = std::chrono::steady_clock::now();
        const int failedBefore = Failures();
        Begin(seed);
        for (int phase = 0; phase < kPhases && Failures() == failedBefore; ++phase) {
            for (int step = 0; step < kPhaseSteps && Failures() == failedBefore; ++step) Step();
            if (Failures() > failedBefore) break;
            Log("quiet rounds");
            const bool settled = Quiet();
            if (On("settle")) EXPECT_TRUE(settled) << "[settle] the bases never settled";
            Check(phase);
        }
        std::string used;
        for (const auto& op : m_used) used += " " + op;
        if (Failures() > failedBefore) {
            std::string all;
            for (const auto& line : m_log) all += "  " + line + "\n";
            ADD_FAILURE() << "steps of seed " << seed << " (operations:" << used << "):\n" << all << "now:\n" << Narrow([&] {
                std::wstring text;
                for (const auto& [guid, doc] : m_kb[0]->Snapshot()) text += doc + L"\n\n";
                return text;
            }());
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("seed %u: %s in %.1f s; operations:%s\n", seed, Failures() > failedBefore ? "FAILED" : "passed",
                    seconds, used.c_str());
        std::fflush(stdout);
        for (TestKb* kb : m_kb) kb->Close();
        // A thousand seeds in one run would otherwise fill the scratch folder.
        if (Failures() == failedBefore) {
            for (TestKb* kb : m_kb) qtest::RemoveTree(kb->path);
            for (const auto& folder : m_folders) qtest::RemoveTree(folder);
        }
    }
};

TEST_P(SyncRandomBasesTest, EveryChangeStaysInItsListAndCopiesOnlyForTwoWays) {
    std::vector<unsigned> seeds;
    for (unsigned seed : GetParam().seeds)
        if (seed) seeds.push_back(seed);
    if (const char* fixed = std::getenv("QOV_SYNC_SEED")) {
        seeds.clear();
        std::stringstream in(fixed);
        std::string one;
        while (std::getline(in, one, ',')) seeds.push_back(static_cast<unsigned>(std::strtoul(one.c_str(), nullptr, 10)));
    }
    if (const char* more = std::getenv("QOV_SYNC_RUNS"))
        for (unsigned n = static_cast<unsigned>(std::strtoul(more, nullptr, 10)); n > 0; --n)
            seeds.push_back(static_cast<unsigned>(::GetTickCount() * 2654435761u + n));
    if (On("drive")) MakeDrives();
    for (unsigned seed : seeds) RunSeed(seed);
}

const Setup kSetups[] = {
    {2, false, "two bases, one folder", {2591733226u, 1731393441u, 0}},
    {3, false, "three bases, one folder", {1447226942u, 2174658831u, 0}},
    {2, true, "two bases, a folder each", {133598995u, 489536345u, 0}},
    {3, true, "three bases, a folder each", {4205197478u, 1672513143u, 0}},
};

INSTANTIATE_TEST_SUITE_P(Bases, SyncRandomBasesTest, ::testing::ValuesIn(kSetups),
                         [](const ::testing::TestParamInfo<Setup>& info) {
                             return std::to_string(info.param.bases) + (info.param.folderEach ? "FolderEach" : "OneFolder");
                         });

}  // namespace
