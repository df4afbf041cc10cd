// The one reader and writer of task trees: every field and every shape comes back, every failed
// engine call fails the whole read or write (nothing half-read is handed on, nothing half-written is
// stored), and trees deeper than the shared limit are refused whole, never cut, down to a fresh
// process reading what a save stored.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "contracts/MorvekTodoLimits.h"
#include "kbclient/MorvekPrograms.h"
#include "kbclient/MorvekTodoItems.h"
#include "tests/fixtures/comdll/fake_collection.h"
#include "tests/support/kb_fixture.h"
#include "tests/support/log_tail.h"
#include "tests/support/test_child.h"
#include "tests/support/test_util.h"
#include "tests/support/todo_trees.h"
#include "winlayer/strings.h"

namespace {

using kbdbt::KbFixture;
using TodoCollection = qtest::FakeCollection<IQovTodoItemCollection>;

// A todo item holding its values, whose call named in `failing` answers E_FAIL.
class FaultyItem : public qtest::FakeDispatchBase<IQovTodoItem> {
public:
    std::string failing;
    bool noChildCollection = false;
    ComPtr<TodoCollection> children = qtest::MakeCollection<IQovTodoItemCollection>({});
    std::wstring text, links;
    LONG priority = 0, completion = 0;
    VARIANT_BOOL blank = VARIANT_FALSE;
    DATE created = 0, modified = 0, completed = 0;
    LONGLONG key = 0;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override { return Answer(iid, IID_IQovTodoItem, out); }
    HRESULT STDMETHODCALLTYPE get_Text(BSTR* v) override { return GetText(v, text, "get_Text"); }
    HRESULT STDMETHODCALLTYPE put_Text(BSTR v) override { return Put(text, std::wstring(v ? v : L""), "put_Text"); }
    HRESULT STDMETHODCALLTYPE get_Priority(LONG* v) override { return Get(v, priority, "get_Priority"); }
    HRESULT STDMETHODCALLTYPE put_Priority(LONG v) override { return Put(priority, v, "put_Priority"); }
    HRESULT STDMETHODCALLTYPE get_Completion(LONG* v) override { return Get(v, completion, "get_Completion"); }
    HRESULT STDMETHODCALLTYPE put_Completion(LONG v) override { return Put(completion, v, "put_Completion"); }
    HRESULT STDMETHODCALLTYPE get_Links(BSTR* v) override { return GetText(v, links, "get_Links"); }
    HRESULT STDMETHODCALLTYPE put_Links(BSTR v) override { return Put(links, std::wstring(v ? v : L""), "put_Links"); }
    HRESULT STDMETHODCALLTYPE get_Blank(VARIANT_BOOL* v) override { return Get(v, blank, "get_Blank"); }
    HRESULT STDMETHODCALLTYPE put_Blank(VARIANT_BOOL v) override { return Put(blank, v, "put_Blank"); }
    HRESULT STDMETHODCALLTYPE get_Created(DATE* v) override { return Get(v, created, "get_Created"); }
    HRESULT STDMETHODCALLTYPE put_Created(DATE v) override { return Put(created, v, "put_Created"); }
    HRESULT STDMETHODCALLTYPE get_Modified(DATE* v) override { return Get(v, modified, "get_Modified"); }
    HRESULT STDMETHODCALLTYPE put_Modified(DATE v) override { return Put(modified, v, "put_Modified"); }
    HRESULT STDMETHODCALLTYPE get_Completed(DATE* v) override { return Get(v, completed, "get_Completed"); }
    HRESULT STDMETHODCALLTYPE put_Completed(DATE v) override { return Put(completed, v, "put_Completed"); }
    HRESULT STDMETHODCALLTYPE get_OrderKey(LONGLONG* v) override { return Get(v, key, "get_OrderKey"); }
    HRESULT STDMETHODCALLTYPE put_OrderKey(LONGLONG v) override { return Put(key, v, "put_OrderKey"); }
    HRESULT STDMETHODCALLTYPE get_Children(IDispatch** v) override {
        *v = nullptr;
        if (failing == "get_Children") return E_FAIL;
        if (noChildCollection) return S_FALSE;
        return children->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(v));
    }

private:
    template <class T>
    HRESULT Get(T* out, const T& value, const char* name) {
        if (failing == name) return E_FAIL;
        *out = value;
        return S_OK;
    }
    HRESULT GetText(BSTR* out, const std::wstring& value, const char* name) {
        if (failing == name) return E_FAIL;
        *out = ::SysAllocString(value.c_str());
        return S_OK;
    }
    template <class T>
    HRESULT Put(T& target, const T& value, const char* name) {
        if (failing == name) return E_FAIL;
        target = value;
        return S_OK;
    }
};

ComPtr<FaultyItem> Item(const std::wstring& text) {
    ComPtr<FaultyItem> item(new FaultyItem);
    item->text = text;
    return item;
}

ComPtr<IDispatch> AsDispatch(IUnknown* object) {
    ComPtr<IDispatch> d;
    object->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(d.GetAddressOf()));
    return d;
}

using qtest::DeepTodoTree;

// A chain of fake items `levels` deep; every item is also kept flat, so the chain is taken apart
// without one release nested in another per level.
struct FakeChain {
    std::vector<ComPtr<FaultyItem>> items;
    ComPtr<TodoCollection> top = qtest::MakeCollection<IQovTodoItemCollection>({});

    explicit FakeChain(int levels) {
        TodoCollection* into = top.Get();
        for (int level = 1; level <= levels; ++level) {
            items.push_back(Item(L"Level " + std::to_wstring(level)));
            into->items.push_back(AsDispatch(items.back().Get()));
            into = items.back()->children.Get();
        }
    }
    ~FakeChain() {
        top->items.clear();
        for (auto& item : items) item->children->items.clear();
    }
};

TEST(TodoTree, FieldsComeBackExactlyThroughTheEngineObjects) {
    CQovComInit com;
    QovTodoItemArray records;
    for (int completion = QOV_TODO_START; completion <= QOV_TODO_MIXED; ++completion)
        for (int priority = QOV_PRIORITY_LOW; priority <= QOV_PRIORITY_URGENT_IMPORTANT; ++priority)
            records.emplace_back(L"c" + std::to_wstring(completion) + L" p" + std::to_wstring(priority), completion,
                                 priority);
    const struct {
        const wchar_t* text;
        QovStringArray links;
        BOOL blank;
        DATE created;
        LONGLONG key;
    } cases[] = {
        {L"", {}, FALSE, 0.0, 0},
        {L"Tabs\tand\r\nbreaks; semicolons", {L"{A}"}, TRUE, -1.5, -1},
        {L"Linked twice", {L"{11111111-2222-3333-4444-555555555555}", L"{B}"}, FALSE, 46000.123456789, 0x7FFFFFFFFFFFFFFFLL},
        {L"Empty link between", {L"{A}", L"", L"{B}"}, FALSE, 2958465.99999, static_cast<LONGLONG>(0x8000000000000000ULL)},
    };
    for (const auto& c : cases) {
        QOVTODOITEMDATA r(c.text, QOV_TODO_HALF, QOV_PRIORITY_URGENT);
        r.links = c.links;
        r.blank = c.blank;
        r.created = r.modified = r.completed = CQovDateTime(c.created);
        r.orderKey = c.key;
        records.back().children.push_back(r);
        records.push_back(r);
    }
    ComPtr<IQovTodoItemCollection> collection = MorvekCreateTodoItemCollection(records);
    ASSERT_TRUE(collection);
    QovTodoItemArray back;
    ASSERT_TRUE(MorvekReadTodoItemCollection(collection.Get(), back));
    EXPECT_TRUE(QovSameTodoItems(records, back));

    // One item on its own: read into a record whose old children are replaced, not kept.
    ComPtr<IQovTodoItem> item = MorvekCreateTodoItemObject();
    ASSERT_TRUE(item && MorvekWriteTodoItem(records[5], item.Get()));
    QOVTODOITEMDATA one = qtest::NumberedTask(9);
    ASSERT_TRUE(MorvekReadTodoItem(item.Get(), one));
    EXPECT_TRUE(QovSameTodoItems({records[5]}, {one}));
}

// Every engine call of a read, failing in turn on a task three levels down, and the collections'
// own calls: each fails the whole read, appends nothing and says which call failed.
TEST(TodoTree, AnyFailedCallFailsTheWholeReadAndAppendsNothing) {
    CQovComInit com;
    const char* getters[] = {"get_Text",     "get_Priority", "get_Completion", "get_Links",    "get_Blank",
                             "get_Created",  "get_Modified", "get_Completed",  "get_OrderKey", "get_Children"};
    struct Case {
        std::string name;
        std::string failingGetter;  // of the task three levels down
        bool topCountFails = false;
        bool deepCountFails = false;
        LONG topItemFailsAt = -1;
        bool foreignElement = false;
        std::wstring line;
    };
    std::vector<Case> cases;
    for (const char* getter : getters)
        cases.push_back({getter, getter, false, false, -1, false,
                         L"Failed to read todo items: " + std::wstring(getter, getter + strlen(getter)) +
                             L" failed (0x80004005) at level 3"});
    cases.push_back({"top Count", "", true, false, -1, false, L"Failed to read todo items: Count failed (0x80004005) at level 1"});
    cases.push_back({"deep Count", "", false, true, -1, false, L"Failed to read todo items: Count failed (0x80004005) at level 3"});
    cases.push_back({"Item", "", false, false, 1, false, L"Failed to read todo items: Item failed (0x80070057) at level 1"});
    cases.push_back({"not a todo item", "", false, false, -1, true,
                     L"Failed to read todo items: an element at level 1 is no todo item"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Top: A (B (C (D))), E; C's collection or D's getter fails.
        ComPtr<FaultyItem> a = Item(L"A"), b = Item(L"B"), cItem = Item(L"C"), d = Item(L"D"), e = Item(L"E");
        a->children->items = {AsDispatch(b.Get())};
        b->children->items = {AsDispatch(cItem.Get())};
        cItem->children->items = {AsDispatch(d.Get())};
        cItem->failing = c.failingGetter;
        b->children->countFails = c.deepCountFails;
        ComPtr<TodoCollection> top = qtest::MakeCollection<IQovTodoItemCollection>({AsDispatch(a.Get()), AsDispatch(e.Get())});
        top->countFails = c.topCountFails;
        top->itemFailsAt = c.topItemFailsAt;
        if (c.foreignElement) top->items[1] = qtest::FakeElement::Make<IQovTagCollection>();

        QovTodoItemArray records{QOVTODOITEMDATA(L"Already there", 0, 0)};
        qtest::LogTail log;
        EXPECT_FALSE(MorvekReadTodoItemCollection(top.Get(), records));
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].text, L"Already there");
        EXPECT_TRUE(records[0].children.empty());
        EXPECT_TRUE(log.Has(c.line)) << log.Text();

        // The same tree without the fault reads whole.
        cItem->failing.clear();
        b->children->countFails = top->countFails = false;
        top->itemFailsAt = -1;
        top->items[1] = AsDispatch(e.Get());
        QovTodoItemArray whole;
        ASSERT_TRUE(MorvekReadTodoItemCollection(top.Get(), whole));
        ASSERT_EQ(whole.size(), 2u);
        EXPECT_EQ(whole[0].children.at(0).children.at(0).children.at(0).text, L"D");
    }
}

// Every engine call of a write, failing in turn: the write fails, says so, and leaves nothing that
// could be stored as the list.
TEST(TodoTree, AnyFailedCallFailsTheWrite) {
    CQovComInit com;
    const char* calls[] = {"put_Text",     "put_Priority", "put_Completion", "put_Links",   "put_Blank",
                           "put_Created",  "put_Modified", "put_Completed",  "put_OrderKey", "get_Children"};
    QOVTODOITEMDATA parent = qtest::NumberedTask(3);
    parent.children = {qtest::NumberedTask(4), qtest::NumberedTask(5)};
    for (const char* call : calls) {
        SCOPED_TRACE(call);
        ComPtr<FaultyItem> item = Item(L"");
        item->failing = call;
        EXPECT_FALSE(MorvekWriteTodoItem(parent, item.Get()));
        EXPECT_TRUE(item->children->items.empty());
    }
    // A child collection that refuses what it is given, and an item without one.
    ComPtr<FaultyItem> refusing = Item(L"");
    refusing->children->acceptOnly = &IID_IQovTagCollection;
    qtest::LogTail log;
    EXPECT_FALSE(MorvekWriteTodoItem(parent, refusing.Get()));
    EXPECT_TRUE(log.Has(L"Failed to add todo item to collection"));
    ComPtr<FaultyItem> childless = Item(L"");
    childless->noChildCollection = true;
    EXPECT_FALSE(MorvekWriteTodoItem(parent, childless.Get()));
    EXPECT_TRUE(MorvekWriteTodoItem(qtest::NumberedTask(6), childless.Get()));

    // A whole write into fake items fails at the first refusal, with nothing stored.
    ComPtr<TodoCollection> target = qtest::MakeCollection<IQovTodoItemCollection>({});
    target->acceptOnly = &IID_IQovTagCollection;
    EXPECT_FALSE(MorvekFillTodoItemCollection(DeepTodoTree(4), target.Get()));
    EXPECT_TRUE(target->items.empty());
}

// Depths a list can have, and one past the limit, written and read in memory: what fits comes back
// whole; what does not is refused whole by the writer and by the reader, each with its line.
TEST(TodoTree, DepthsUpToTheLimitComeBackAndOnePastIsRefused) {
    CQovComInit com;
    const int depths[] = {1, 100, 255, 300, 1000, 10000, MORVEK_TODO_MAX_LEVELS};
    for (int depth : depths) {
        SCOPED_TRACE(depth);
        const QovTodoItemArray tree = DeepTodoTree(depth);
        ASSERT_EQ(QovTodoItemLevels(tree), depth);
        const QovTodoItemArray copy = tree;  // copies, compares and frees without recursion
        EXPECT_TRUE(QovSameTodoItems(tree, copy));
        ComPtr<IQovTodoItemCollection> collection = MorvekCreateTodoItemCollection(tree);
        ASSERT_TRUE(collection);
        QovTodoItemArray back;
        ASSERT_TRUE(MorvekReadTodoItemCollection(collection.Get(), back));
        EXPECT_EQ(QovTodoItemLevels(back), depth);
        EXPECT_TRUE(QovSameTodoItems(tree, back));
    }

    const std::wstring limit = std::to_wstring(MORVEK_TODO_MAX_LEVELS);
    const QovTodoItemArray tooDeep = DeepTodoTree(MORVEK_TODO_MAX_LEVELS + 1);
    {
        qtest::LogTail log;
        EXPECT_FALSE(MorvekCreateTodoItemCollection(tooDeep));
        EXPECT_TRUE(log.Has(L"Refused to save a task tree deeper than " + limit + L" levels"));
        ComPtr<IQovTodoItem> item = MorvekCreateTodoItemObject();
        EXPECT_FALSE(MorvekWriteTodoItem(tooDeep[0], item.Get()));
        EXPECT_TRUE(MorvekWriteTodoItem(DeepTodoTree(MORVEK_TODO_MAX_LEVELS)[0], item.Get()));
    }
    {
        FakeChain chain(MORVEK_TODO_MAX_LEVELS + 1);
        QovTodoItemArray records;
        qtest::LogTail log;
        EXPECT_FALSE(MorvekReadTodoItemCollection(chain.top.Get(), records));
        EXPECT_TRUE(records.empty());
        EXPECT_TRUE(log.Has(L"Refused to read a task tree deeper than " + limit + L" levels"));
    }
    {
        // The deepest tasks have child collections too, empty ones: they make no level.
        FakeChain chain(MORVEK_TODO_MAX_LEVELS);
        QovTodoItemArray records;
        EXPECT_TRUE(MorvekReadTodoItemCollection(chain.top.Get(), records));
        EXPECT_EQ(QovTodoItemLevels(records), MORVEK_TODO_MAX_LEVELS);
    }
}

// What a save stored is read by another process starting afresh, as the next start of the program
// reads it: argv is the knowledge base, the document's GUID and the depth; the exit code says what
// differed.
QOV_TEST_CHILD(read_deep_list) {
    if (argc < 3) return 2;
    CQovComInit com;
    ComPtr<IQovDatabase> db = kbdbt::OpenKb(wstr::FromCodePage(argv[0], CP_ACP));
    if (!db) return 3;
    ComPtr<IDispatch> d;
    ComPtr<IQovDocument> doc;
    if (FAILED(db->GetDocumentByGUID(CQovBstr(wstr::FromCodePage(argv[1], CP_ACP)), &d)) || !d || FAILED(d.As(&doc))) return 4;
    QovTodoItemArray records;
    if (!MorvekGetTodoItems(doc.Get(), records)) return 5;
    const int depth = std::atoi(argv[2]);
    if (QovTodoItemLevels(records) != depth) return 6;
    if (!QovSameTodoItems(records, DeepTodoTree(depth))) return 7;
    db->Close();
    return 0;
}

using TodoTreeStorage = KbFixture;

TEST_F(TodoTreeStorage, DeepListsSavedComeBackInAFreshProcess) {
    const int depths[] = {100, 255, 300, 1000, 10000};
    std::vector<std::pair<int, std::wstring>> saved;
    for (int depth : depths) {
        SCOPED_TRACE(depth);
        ComPtr<IQovDocument> doc = NewDoc(L"/My Tasks/", L"Depth " + std::to_wstring(depth));
        ASSERT_TRUE(doc);
        ASSERT_TRUE(MorvekSetTodoItems(doc.Get(), DeepTodoTree(depth)));
        CQovBstr guid;
        ASSERT_HRESULT_SUCCEEDED(doc->get_GUID(guid.Address()));
        saved.emplace_back(depth, guid.Text());
    }
    // One past the limit never reaches the document: what it held stays.
    ComPtr<IQovDocument> kept = NewDoc(L"/My Tasks/", L"Kept");
    ASSERT_TRUE(MorvekSetTodoItems(kept.Get(), DeepTodoTree(3)));
    EXPECT_FALSE(MorvekSetTodoItems(kept.Get(), DeepTodoTree(MORVEK_TODO_MAX_LEVELS + 1)));
    CQovBstr keptGuid;
    kept->get_GUID(keptGuid.Address());
    saved.emplace_back(3, keptGuid.Text());

    const std::wstring folder = m_dir.Path() + L"kb";  // no backslash to escape the closing quote
    m_engine->Close();
    for (const auto& [depth, guid] : saved) {
        SCOPED_TRACE(depth);
        EXPECT_EQ(0, qtest::RunProcess(qtest::ChildCommand("read_deep_list", L"\"" + folder + L"\" " + guid + L" " +
                                                                                 std::to_wstring(depth)),
                                       120000));
    }
}

}  // namespace
