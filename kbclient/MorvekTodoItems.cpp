#include "kbclient/MorvekTodoItems.h"

#include <atomic>
#include <utility>

#include "foundation/QovComCreate.h"
#include "foundation/QovGlobal.h"
#include "foundation/QovMessage.h"
#include "foundation/QovStringList.h"
#include "kbclient/MorvekKbCall.h"
#include "kbclient/MorvekPrograms.h"
#include "winlayer/strings.h"

namespace {

// A number this process alone is likely to draw: the clock's finest tick, the process and the time.
unsigned long long ProcessSeed() {
    LARGE_INTEGER tick = {};
    ::QueryPerformanceCounter(&tick);
    unsigned long long x = static_cast<unsigned long long>(tick.QuadPart) ^
                           (static_cast<unsigned long long>(::GetCurrentProcessId()) << 32) ^ ::GetTickCount64();
    // splitmix64: every bit of the inputs reaches every bit drawn.
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// Counts records for the order key; one per process, never reset. It starts at nothing, so that keys
// of tasks made by different processes a second or more apart follow the time they were made in: the
// creation stamp, not the key, tells tasks of one second apart.
int NextRecordCounter() {
    static std::atomic<int> counter{0};
    return ++counter;
}

constexpr double kMicrosecondsPerDay = 86400.0 * 1000000.0;

// Now to the millisecond, plus a part of a millisecond drawn once per process, never the same twice in
// a process: tasks typed within one second, on one machine or on two, have different creation stamps.
// second is the whole second it falls in, as the order key takes it.
CQovDateTime NewCreationStamp(CQovDateTime& second) {
    SYSTEMTIME st = {};
    ::GetLocalTime(&st);
    second = CQovDateTime(st);
    // Steps of 10 microseconds stay apart in a DATE of this century (about one microsecond apart).
    static const int drawn = static_cast<int>(ProcessSeed() % 99) + 1;
    DATE stamp = static_cast<DATE>(second) + (st.wMilliseconds * 1000.0 + drawn * 10.0) / kMicrosecondsPerDay;
    // Within a second of the last stamp, after it; a clock put back further is followed.
    static std::atomic<DATE> last{0};
    DATE before = last.load();
    do {
        if (stamp <= before && before - stamp < 1.0 / 86400) stamp = before + 10.0 / kMicrosecondsPerDay;
    } while (!last.compare_exchange_weak(before, stamp));
    return CQovDateTime(stamp);
}

std::wstring HrText(HRESULT hr) { return wstr::Format(L"0x%08lX", static_cast<unsigned long>(hr)); }

// One line per failed read, naming the call, its result and the level of the task it was reading.
BOOL ReadFailed(const wchar_t* what, HRESULT hr, size_t level) {
    MorvekLog(QovFormatMessage3(L"Failed to read todo items: %1 failed (%2) at level %3", what, HrText(hr),
                                std::to_wstring(level)));
    return FALSE;
}

// The same for an object that is not what the tree needs there.
BOOL ReadFoundOther(const wchar_t* tmpl, size_t level) {
    MorvekLog(QovFormatMessage1(tmpl, std::to_wstring(level)));
    return FALSE;
}

// Whether records whose top level is topLevel reach below the limit: then they are refused whole.
BOOL TooDeepToSave(const QovTodoItemArray& records, size_t topLevel) {
    if (topLevel - 1 + static_cast<size_t>(QovTodoItemLevels(records)) <= static_cast<size_t>(MORVEK_TODO_MAX_LEVELS))
        return FALSE;
    MorvekLog(QovFormatMessage1(L"Refused to save a task tree deeper than %1 levels",
                                std::to_wstring(MORVEK_TODO_MAX_LEVELS)));
    return TRUE;
}

// The number of a collection's items; a failed call or a negative count is no count.
HRESULT CountOf(IQovTodoItemCollection* collection, LONG& count) {
    count = 0;
    const HRESULT hr = collection->Count(&count);
    if (FAILED(hr)) return hr;
    return count < 0 ? E_UNEXPECTED : S_OK;
}

// An item's own fields, and its child collection (empty when it has none).
BOOL ReadFields(IQovTodoItem* item, QOVTODOITEMDATA& record, ComPtr<IQovTodoItemCollection>& children, size_t level) {
    CQovBstr text, links;
    LONG priority = 0, completion = 0;
    VARIANT_BOOL blank = VARIANT_FALSE;
    DATE created = 0, modified = 0, completed = 0;
    LONGLONG key = 0;
    HRESULT hr;
    if (FAILED(hr = item->get_Text(text.Address()))) return ReadFailed(L"get_Text", hr, level);
    if (FAILED(hr = item->get_Priority(&priority))) return ReadFailed(L"get_Priority", hr, level);
    if (FAILED(hr = item->get_Completion(&completion))) return ReadFailed(L"get_Completion", hr, level);
    if (FAILED(hr = item->get_Links(links.Address()))) return ReadFailed(L"get_Links", hr, level);
    if (FAILED(hr = item->get_Blank(&blank))) return ReadFailed(L"get_Blank", hr, level);
    if (FAILED(hr = item->get_Created(&created))) return ReadFailed(L"get_Created", hr, level);
    if (FAILED(hr = item->get_Modified(&modified))) return ReadFailed(L"get_Modified", hr, level);
    if (FAILED(hr = item->get_Completed(&completed))) return ReadFailed(L"get_Completed", hr, level);
    if (FAILED(hr = item->get_OrderKey(&key))) return ReadFailed(L"get_OrderKey", hr, level);
    ComPtr<IDispatch> childDispatch;
    if (FAILED(hr = item->get_Children(&childDispatch))) return ReadFailed(L"get_Children", hr, level);
    children = morvekkb::QueryAs<IQovTodoItemCollection>(childDispatch.Get());
    // Something that is not a collection may hold sub-tasks this reader cannot see.
    if (childDispatch && !children)
        return ReadFoundOther(
            L"Failed to read todo items: the child collection of a task at level %1 is no todo item collection", level);
    record.text = text.Text();
    record.priority = priority;
    record.completion = completion;
    record.SetLinksText(links.Text());
    record.blank = blank != VARIANT_FALSE;
    record.created = CQovDateTime(created);
    record.modified = CQovDateTime(modified);
    record.completed = CQovDateTime(completed);
    record.orderKey = key;
    return TRUE;
}

// What a read fills in: every field is read, so none is stamped with the time first.
const QOVTODOITEMDATA& Unread() {
    static const QOVTODOITEMDATA empty;
    return empty;
}

struct ReadFrame {
    ComPtr<IQovTodoItemCollection> collection;
    LONG count = 0;
    LONG next = 0;
    QovTodoItemArray* target = nullptr;
};

// The items of a collection whose items are at the level given, and all below them, appended to out;
// on failure nothing is appended.
BOOL ReadTree(IQovTodoItemCollection* top, size_t topLevel, QovTodoItemArray& out) {
    const size_t before = out.size();
    auto fail = [&] {
        out.erase(out.begin() + static_cast<std::ptrdiff_t>(before), out.end());
        return FALSE;
    };
    std::vector<ReadFrame> stack(1);
    stack[0].collection = top;
    stack[0].target = &out;
    HRESULT hr = CountOf(top, stack[0].count);
    if (FAILED(hr)) {
        ReadFailed(L"Count", hr, topLevel);
        return fail();
    }
    while (!stack.empty()) {
        const size_t level = topLevel + stack.size() - 1;
        ReadFrame& frame = stack.back();
        if (frame.next == frame.count) {
            stack.pop_back();
            continue;
        }
        ComPtr<IDispatch> dispatch;
        hr = frame.collection->Item(frame.next++, &dispatch);
        if (FAILED(hr)) {
            ReadFailed(L"Item", hr, level);
            return fail();
        }
        ComPtr<IQovTodoItem> item = morvekkb::QueryAs<IQovTodoItem>(dispatch.Get());
        if (!item) {
            ReadFoundOther(L"Failed to read todo items: an element at level %1 is no todo item", level);
            return fail();
        }
        QOVTODOITEMDATA record = QOVTODOITEMDATA::FieldsOf(Unread());
        ComPtr<IQovTodoItemCollection> children;
        if (!ReadFields(item.Get(), record, children, level)) return fail();
        QovTodoItemArray* target = frame.target;
        target->push_back(std::move(record));
        if (!children) continue;
        ReadFrame below;
        if (FAILED(hr = CountOf(children.Get(), below.count))) {
            ReadFailed(L"Count", hr, level + 1);
            return fail();
        }
        if (below.count == 0) continue;
        if (level + 1 > static_cast<size_t>(MORVEK_TODO_MAX_LEVELS)) {
            MorvekLog(QovFormatMessage1(L"Refused to read a task tree deeper than %1 levels",
                                        std::to_wstring(MORVEK_TODO_MAX_LEVELS)));
            return fail();
        }
        below.collection = std::move(children);
        // Stays valid: nothing is appended to the target until the frame below is done.
        below.target = &target->back().children;
        stack.push_back(std::move(below));
    }
    return TRUE;
}

HRESULT WriteFields(const QOVTODOITEMDATA& record, IQovTodoItem* item) {
    HRESULT hr;
    if (FAILED(hr = item->put_Text(CQovBstr(record.text)))) return hr;
    if (FAILED(hr = item->put_Priority(record.priority))) return hr;
    if (FAILED(hr = item->put_Completion(record.completion))) return hr;
    if (FAILED(hr = item->put_Links(CQovBstr(record.GetLinksText())))) return hr;
    if (FAILED(hr = item->put_Blank(record.blank ? VARIANT_TRUE : VARIANT_FALSE))) return hr;
    if (FAILED(hr = item->put_Created(record.created))) return hr;
    if (FAILED(hr = item->put_Modified(record.modified))) return hr;
    if (FAILED(hr = item->put_Completed(record.completed))) return hr;
    return item->put_OrderKey(record.orderKey);
}

// The item's child collection for the record's children. FALSE (logged) when the call fails, or when
// the item has none and the record has children, which would be dropped without a word.
BOOL ChildCollection(const QOVTODOITEMDATA& record, IQovTodoItem* item, ComPtr<IQovTodoItemCollection>& children) {
    ComPtr<IDispatch> dispatch;
    const HRESULT hr = item->get_Children(&dispatch);
    if (FAILED(hr)) {
        MorvekLog(QovFormatMessage1(L"Failed to save todo items: get_Children failed (%1)", HrText(hr)));
        return FALSE;
    }
    children = morvekkb::QueryAs<IQovTodoItemCollection>(dispatch.Get());
    if (children || record.children.empty()) return TRUE;
    MorvekLog(L"Failed to get the child collection of IQovTodoItem");
    return FALSE;
}

using DllGetClassObjectFn = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);

// The engine's factory of todo items, found once the engine is loaded and kept for the process
// (the engine is never unloaded); null until then.
IClassFactory* TodoItemFactory() {
    static std::atomic<IClassFactory*> kept{nullptr};
    if (IClassFactory* factory = kept.load()) return factory;
    HMODULE engine = ::GetModuleHandleW(QovGetAppDllPath(L"MorvekCore.dll").c_str());
    auto entry = engine ? reinterpret_cast<DllGetClassObjectFn>(::GetProcAddress(engine, "DllGetClassObject")) : nullptr;
    IClassFactory* factory = nullptr;
    if (!entry || FAILED(entry(CLSID_QovTodoItem, IID_IClassFactory, reinterpret_cast<void**>(&factory))) || !factory)
        return nullptr;
    IClassFactory* none = nullptr;
    if (!kept.compare_exchange_strong(none, factory)) {
        factory->Release();
        return none;
    }
    return factory;
}

// A write makes one item per task: straight from the factory, without looking it up each time;
// the usual creation (which loads the engine and logs a failure) when there is none yet.
ComPtr<IQovTodoItem> NewItem() {
    if (IClassFactory* factory = TodoItemFactory()) {
        ComPtr<IQovTodoItem> item;
        if (SUCCEEDED(factory->CreateInstance(nullptr, __uuidof(IQovTodoItem),
                                              reinterpret_cast<void**>(item.GetAddressOf()))) &&
            item)
            return item;
    }
    return MorvekCreateTodoItemObject();
}

BOOL AddItem(IQovTodoItemCollection* collection, IQovTodoItem* item) {
    // A task the collection did not take would be missing from the stored list.
    if (SUCCEEDED(collection->Add(item))) return TRUE;
    MorvekLog(L"Failed to add todo item to collection");
    return FALSE;
}

struct WriteFrame {
    const QovTodoItemArray* records = nullptr;
    size_t next = 0;
    ComPtr<IQovTodoItemCollection> collection;  // where the records' items go
    ComPtr<IQovTodoItem> owner;                 // whose children they are: added once they are written
};

// The records, each item with its children written before it is added to its collection.
BOOL WriteTree(const QovTodoItemArray& records, IQovTodoItemCollection* collection, size_t topLevel) {
    if (TooDeepToSave(records, topLevel)) return FALSE;
    std::vector<WriteFrame> stack(1);
    stack[0].records = &records;
    stack[0].collection = collection;
    while (!stack.empty()) {
        WriteFrame& frame = stack.back();
        if (frame.next == frame.records->size()) {
            ComPtr<IQovTodoItem> owner = std::move(frame.owner);
            stack.pop_back();
            if (owner && !AddItem(stack.back().collection.Get(), owner.Get())) return FALSE;
            continue;
        }
        const QOVTODOITEMDATA& record = (*frame.records)[frame.next++];
        ComPtr<IQovTodoItem> item = NewItem();
        if (!item) return FALSE;
        ComPtr<IQovTodoItemCollection> children;
        if (FAILED(WriteFields(record, item.Get())) || !ChildCollection(record, item.Get(), children)) {
            MorvekLog(L"Failed to save todo data to IQovTodoItem");
            return FALSE;
        }
        if (record.children.empty()) {
            if (!AddItem(frame.collection.Get(), item.Get())) return FALSE;
            continue;
        }
        WriteFrame below;
        below.records = &record.children;
        below.collection = std::move(children);
        below.owner = std::move(item);
        stack.push_back(std::move(below));
    }
    return TRUE;
}

}  // namespace

QOVTODOITEMDATA::QOVTODOITEMDATA(const std::wstring& t, int c, int p) : text(t), completion(c), priority(p) {
    InitTimes();
}

QOVTODOITEMDATA::QOVTODOITEMDATA(const QOVTODOITEMDATA& other) {
    CopyFields(other);
    // Breadth by breadth: each copy's children are made whole before any of them is descended into,
    // so the pointers kept on the stack stay valid.
    std::vector<std::pair<const QOVTODOITEMDATA*, QOVTODOITEMDATA*>> stack{{&other, this}};
    while (!stack.empty()) {
        auto [from, to] = stack.back();
        stack.pop_back();
        to->children.reserve(from->children.size());
        for (const QOVTODOITEMDATA& child : from->children) {
            QOVTODOITEMDATA copy{NoTimes{}};
            copy.CopyFields(child);
            to->children.push_back(std::move(copy));
        }
        for (size_t i = 0; i < from->children.size(); ++i)
            if (!from->children[i].children.empty()) stack.emplace_back(&from->children[i], &to->children[i]);
    }
}

QOVTODOITEMDATA& QOVTODOITEMDATA::operator=(const QOVTODOITEMDATA& other) {
    // Through a copy: other may be one of this record's own descendants.
    if (this != &other) *this = QOVTODOITEMDATA(other);
    return *this;
}

QOVTODOITEMDATA& QOVTODOITEMDATA::operator=(QOVTODOITEMDATA&& other) noexcept {
    if (this == &other) return *this;
    text = std::move(other.text);
    completion = other.completion;
    priority = other.priority;
    links = std::move(other.links);
    blank = other.blank;
    created = other.created;
    modified = other.modified;
    completed = other.completed;
    orderKey = other.orderKey;
    // Taken before the old children go: other may be one of them.
    std::vector<QOVTODOITEMDATA> taken = std::move(other.children);
    std::swap(children, taken);
    return *this;
}

QOVTODOITEMDATA::~QOVTODOITEMDATA() {
    if (children.empty()) return;
    // A deep tree is taken apart here rather than by destructors nested once per level.
    std::vector<QOVTODOITEMDATA> pending = std::move(children);
    while (!pending.empty()) {
        QOVTODOITEMDATA last = std::move(pending.back());
        pending.pop_back();
        for (QOVTODOITEMDATA& child : last.children) pending.push_back(std::move(child));
        last.children.clear();  // moved-from children without children of their own
    }
}

QOVTODOITEMDATA QOVTODOITEMDATA::FieldsOf(const QOVTODOITEMDATA& other) {
    QOVTODOITEMDATA record{NoTimes{}};
    record.CopyFields(other);
    return record;
}

void QOVTODOITEMDATA::InitTimes() {
    const int counter = NextRecordCounter();
    CQovDateTime second;
    created = modified = completed = NewCreationStamp(second);
    orderKey = QovMakeTodoOrderKey(second, counter);
}

void QOVTODOITEMDATA::CopyFields(const QOVTODOITEMDATA& other) {
    text = other.text;
    completion = other.completion;
    priority = other.priority;
    links = other.links;
    blank = other.blank;
    created = other.created;
    modified = other.modified;
    completed = other.completed;
    orderKey = other.orderKey;
}

bool QOVTODOITEMDATA::SameFields(const QOVTODOITEMDATA& other) const {
    return text == other.text && completion == other.completion && priority == other.priority &&
           links == other.links && blank == other.blank && created == other.created && modified == other.modified &&
           completed == other.completed && orderKey == other.orderKey;
}

std::wstring QOVTODOITEMDATA::GetLinksText() const {
    std::wstring text;
    QovJoinText(links, text, L";");
    return text;
}

BOOL QOVTODOITEMDATA::SetLinksText(const std::wstring& text) {
    links.clear();
    return QovSplitText(text, L';', links) ? TRUE : FALSE;
}

bool QovSameTodoItems(const QovTodoItemArray& a, const QovTodoItemArray& b) {
    std::vector<std::pair<const QovTodoItemArray*, const QovTodoItemArray*>> stack{{&a, &b}};
    while (!stack.empty()) {
        auto [x, y] = stack.back();
        stack.pop_back();
        if (x->size() != y->size()) return false;
        for (size_t i = 0; i < x->size(); ++i) {
            if (!(*x)[i].SameFields((*y)[i])) return false;
            stack.emplace_back(&(*x)[i].children, &(*y)[i].children);
        }
    }
    return true;
}

int QovTodoItemLevels(const QovTodoItemArray& records) {
    int deepest = 0;
    std::vector<std::pair<const QovTodoItemArray*, int>> stack{{&records, 1}};
    while (!stack.empty()) {
        auto [array, level] = stack.back();
        stack.pop_back();
        if (array->empty()) continue;
        if (level > deepest) deepest = level;
        for (const QOVTODOITEMDATA& record : *array)
            if (!record.children.empty()) stack.emplace_back(&record.children, level + 1);
    }
    return deepest;
}

LONGLONG QovMakeTodoOrderKey(const CQovDateTime& created, int counter) {
    return static_cast<LONGLONG>(QovDateTimeToTimeT(created)) * 1000 + static_cast<LONGLONG>(counter);
}

BOOL MorvekTodoItemsHaveLink(const QovTodoItemArray& records, const std::wstring& guid) {
    // Depth first in order: each stack entry is the next record of one level.
    std::vector<std::pair<const QovTodoItemArray*, size_t>> stack{{&records, 0}};
    while (!stack.empty()) {
        auto& [array, next] = stack.back();
        if (next == array->size()) {
            stack.pop_back();
            continue;
        }
        const QOVTODOITEMDATA& record = (*array)[next++];
        if (QovFindInArray(record.links, guid) >= 0) return TRUE;
        if (!record.children.empty()) stack.emplace_back(&record.children, 0);
    }
    return FALSE;
}

BOOL MorvekGetTodoItems(IQovDocument* document, QovTodoItemArray& records) {
    if (!document) return FALSE;
    ComPtr<IDispatch> items;
    const HRESULT hr = document->get_TodoItems(&items);
    if (FAILED(hr)) {
        MorvekLog(QovFormatMessage1(L"Failed to read todo items: get_TodoItems failed (%1)", HrText(hr)));
        return FALSE;
    }
    if (!items) return TRUE;  // no todo items yet
    ComPtr<IQovTodoItemCollection> collection = morvekkb::QueryAs<IQovTodoItemCollection>(items.Get());
    if (!collection) {
        MorvekLog(L"Failed to read todo items: the document's todo items are no todo item collection");
        return FALSE;
    }
    return ReadTree(collection.Get(), 1, records);
}

BOOL MorvekReadTodoItemCollection(IQovTodoItemCollection* collection, QovTodoItemArray& records) {
    if (!collection) return FALSE;
    return ReadTree(collection, 1, records);
}

BOOL MorvekReadTodoItem(IQovTodoItem* item, QOVTODOITEMDATA& record) {
    if (!item) return FALSE;
    QOVTODOITEMDATA read = QOVTODOITEMDATA::FieldsOf(record);
    ComPtr<IQovTodoItemCollection> children;
    if (!ReadFields(item, read, children, 1)) return FALSE;
    if (children && !ReadTree(children.Get(), 2, read.children)) return FALSE;
    record = std::move(read);
    return TRUE;
}

ComPtr<IQovTodoItemCollection> MorvekCreateTodoItemCollection(const QovTodoItemArray& records) {
    ComPtr<IQovTodoItemCollection> collection = MorvekCreateTodoItemCollectionObject();
    if (!collection || !MorvekFillTodoItemCollection(records, collection.Get())) return nullptr;
    return collection;
}

BOOL MorvekFillTodoItemCollection(const QovTodoItemArray& records, IQovTodoItemCollection* collection) {
    if (!collection) return FALSE;
    return WriteTree(records, collection, 1);
}

BOOL MorvekWriteTodoItem(const QOVTODOITEMDATA& record, IQovTodoItem* item) {
    if (!item) return FALSE;
    if (TooDeepToSave(record.children, 2)) return FALSE;
    ComPtr<IQovTodoItemCollection> children;
    if (FAILED(WriteFields(record, item)) || !ChildCollection(record, item, children)) return FALSE;
    return record.children.empty() || WriteTree(record.children, children.Get(), 2);
}

BOOL MorvekSetTodoItems(IQovDocument* document, const QovTodoItemArray& records) {
    if (!document) return FALSE;
    ComPtr<IQovTodoItemCollection> collection = MorvekCreateTodoItemCollection(records);
    if (!collection) return FALSE;
    const HRESULT hr = document->put_TodoItems(collection.Get());
    if (SUCCEEDED(hr)) return TRUE;
    MorvekLog(QovFormatMessage1(L"Failed to store todo items: put_TodoItems failed (%1)", HrText(hr)));
    return FALSE;
}
