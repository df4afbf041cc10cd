// Task trees of every depth up to the shared limit are stored and read back whole, by another process
// too; deeper ones, and stored lists that cannot be read, fail with a reason instead of coming back
// cut or empty.
#include "tests/product/MorvekCore/objects/kb_test.h"

#include "contracts/MorvekTodoLimits.h"
#include "product/MorvekCore/store/KbStore.h"
#include "tests/support/test_child.h"
#include "tests/support/test_process.h"
#include "winlayer/comobject.h"
#include "winlayer/strings.h"

#include <cstdlib>
#include <cstring>

using namespace kbt;

namespace {

using MorvekCoreTodoDepth = KbFixture;

// The fields of the task at a level (1 for the top) of a chain of single children.
std::wstring LevelText(int level) { return L"level " + std::to_wstring(level); }
DATE LevelDate(int level) { return 46000.25 + level; }

// A chain of tasks, each the only child of the one above; built without recursion.
ComPtr<IDispatch> Chain(int levels) {
    auto root = Create<IQovTodoItemCollection>(CLSID_QovTodoItemCollection);
    ComPtr<IQovTodoItemCollection> at = root;
    for (int level = 1; level <= levels; ++level) {
        auto item = Create<IQovTodoItem>(CLSID_QovTodoItem);
        item->put_Text(B(LevelText(level)));
        item->put_Priority(level % 5 - 1);
        item->put_Completion(level % 6);
        item->put_Links(B(level % 2 ? L"{A};{B}" : L""));
        item->put_Blank(level % 3 == 0 ? VARIANT_TRUE : VARIANT_FALSE);
        item->put_Created(LevelDate(level));
        item->put_Modified(LevelDate(level) + 0.5);
        item->put_Completed(LevelDate(level) + 0.75);
        item->put_OrderKey(1772352001000LL + level);
        at->Add(item.Get());
        ComPtr<IDispatch> kids;
        item->get_Children(&kids);
        at = As<IQovTodoItemCollection>(kids);
    }
    ComPtr<IDispatch> d;
    root.As(&d);
    return d;
}

// The number of levels of a chain read back with every field as Chain made it; -level of the first
// one that differs.
int ChainLevels(IDispatch* collection) {
    auto at = As<IQovTodoItemCollection>(ComPtr<IDispatch>(collection));
    for (int level = 1;; ++level) {
        LONG count = -1;
        if (!at || FAILED(at->Count(&count)) || count > 1) return -level;
        if (count == 0) return level - 1;
        ComPtr<IDispatch> d, kids;
        at->Item(0, &d);
        auto item = As<IQovTodoItem>(d);
        if (!item) return -level;
        CQovBstr text, links;
        LONG priority = 0, completion = 0;
        VARIANT_BOOL blank = 0;
        DATE created = 0, modified = 0, completed = 0;
        LONGLONG order = 0;
        item->get_Text(text.Address());
        item->get_Priority(&priority);
        item->get_Completion(&completion);
        item->get_Links(links.Address());
        item->get_Blank(&blank);
        item->get_Created(&created);
        item->get_Modified(&modified);
        item->get_Completed(&completed);
        item->get_OrderKey(&order);
        if (text.Text() != LevelText(level) || priority != level % 5 - 1 || completion != level % 6 ||
            links.Text() != (level % 2 ? L"{A};{B}" : L"") || (blank == VARIANT_TRUE) != (level % 3 == 0) ||
            created != LevelDate(level) || modified != LevelDate(level) + 0.5 ||
            completed != LevelDate(level) + 0.75 || order != 1772352001000LL + level)
            return -level;
        item->get_Children(&kids);
        at = As<IQovTodoItemCollection>(kids);
    }
}

std::wstring GuidOf(IQovDocument* doc) { return DocText(doc, &IQovDocument::get_GUID); }

// The stored form of a chain of empty tasks, written past the engine.
std::string StoredChain(int levels) {
    std::string out;
    auto u32 = [&](uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); };
    u32(1);
    for (int level = 1; level <= levels; ++level) {
        u32(0);  // text
        u32(0);
        u32(0);
        u32(0);  // links
        u32(0);
        out.append(32, '\0');  // three dates and the order key
        u32(level < levels ? 1 : 0);
    }
    return out;
}

struct NoCount {
    static void Created() {}
    static void Destroyed() {}
};

// A task of another implementation whose n-th call (from 0: the nine getters, then its children)
// fails: the engine must not store what it could not read.
class FailingTask : public CQovComDispatch<IQovTodoItem, NoCount> {
public:
    explicit FailingTask(int failAt) : m_failAt(failAt) {}
    STDMETHODIMP get_Text(BSTR* v) override { return Next() ? Out(v, L"text") : E_FAIL; }
    STDMETHODIMP put_Text(BSTR) override { return S_OK; }
    STDMETHODIMP get_Priority(LONG* v) override { return Value(v, 1L); }
    STDMETHODIMP put_Priority(LONG) override { return S_OK; }
    STDMETHODIMP get_Completion(LONG* v) override { return Value(v, 2L); }
    STDMETHODIMP put_Completion(LONG) override { return S_OK; }
    STDMETHODIMP get_Links(BSTR* v) override { return Next() ? Out(v, L"") : E_FAIL; }
    STDMETHODIMP put_Links(BSTR) override { return S_OK; }
    STDMETHODIMP get_Blank(VARIANT_BOOL* v) override { return Value(v, static_cast<VARIANT_BOOL>(VARIANT_FALSE)); }
    STDMETHODIMP put_Blank(VARIANT_BOOL) override { return S_OK; }
    STDMETHODIMP get_Created(DATE* v) override { return Value(v, 46000.0); }
    STDMETHODIMP put_Created(DATE) override { return S_OK; }
    STDMETHODIMP get_Modified(DATE* v) override { return Value(v, 46000.0); }
    STDMETHODIMP put_Modified(DATE) override { return S_OK; }
    STDMETHODIMP get_Completed(DATE* v) override { return Value(v, 46000.0); }
    STDMETHODIMP put_Completed(DATE) override { return S_OK; }
    STDMETHODIMP get_OrderKey(LONGLONG* v) override { return Value(v, 7LL); }
    STDMETHODIMP put_OrderKey(LONGLONG) override { return S_OK; }
    STDMETHODIMP get_Children(IDispatch** v) override {
        *v = nullptr;
        if (!Next()) return E_FAIL;
        auto kids = Create<IQovTodoItemCollection>(CLSID_QovTodoItemCollection);
        return kids->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(v));
    }

private:
    bool Next() { return m_calls++ != m_failAt; }
    static HRESULT Out(BSTR* v, const wchar_t* text) {
        *v = ::SysAllocString(text);
        return S_OK;
    }
    template <class T>
    HRESULT Value(T* v, T value) {
        if (!Next()) return E_FAIL;
        *v = value;
        return S_OK;
    }
    int m_failAt, m_calls = 0;
};

}  // namespace

// args: folder, document GUID. Exit code: the levels of the document's chain, or 100000 + the first
// level that differs, or 200000 + the failing step.
QOV_TEST_CHILD(kb_todo_chain_levels) {
    if (argc < 2) return 200001;
    CQovComInit com;
    auto db = OpenDatabase(wstr::FromAnsi(argv[0]));
    if (!db) return 200002;
    ComPtr<IDispatch> d, items;
    if (FAILED(db->GetDocumentByGUID(B(wstr::FromAnsi(argv[1])), &d)) || !d) return 200003;
    auto doc = As<IQovDocument>(d);
    if (!doc || doc->get_TodoItems(&items) != S_OK) return 200004;
    const int levels = ChainLevels(items.Get());
    items.Reset();
    db->Close();
    return levels >= 0 ? levels : 100000 - levels;
}

TEST_F(MorvekCoreTodoDepth, TreesUpToTheLimitRoundTripThroughAnotherProcessAndDeeperOnesAreRefused) {
    auto doc = NewDoc(L"/My Tasks/Deep/", L"Deep");
    ASSERT_TRUE(doc);
    const int depths[] = {100, 255, 300, 1000, MORVEK_TODO_MAX_LEVELS};
    for (int levels : depths) {
        SCOPED_TRACE(levels);
        ASSERT_EQ(doc->put_TodoItems(Chain(levels).Get()), S_OK) << wstr::ToUtf8(LastErrorText());
        ComPtr<IDispatch> items;
        ASSERT_EQ(doc->get_TodoItems(&items), S_OK);
        EXPECT_EQ(ChainLevels(items.Get()), levels);
        qtest::ChildProcess child;
        ASSERT_TRUE(child.Start(qtest::ChildCommand(
            "kb_todo_chain_levels", qtest::QuotedFolder(Folder()) + L" " + GuidOf(doc.Get()))));
        EXPECT_EQ(child.Wait(120000), static_cast<DWORD>(levels));
    }

    // One level more is refused whole, with its reason, and the stored tree stays as it was.
    ::SetErrorInfo(0, nullptr);
    EXPECT_EQ(doc->put_TodoItems(Chain(MORVEK_TODO_MAX_LEVELS + 1).Get()), E_INVALIDARG);
    EXPECT_NE(LastErrorText().find(std::to_wstring(MORVEK_TODO_MAX_LEVELS) + L" levels"), std::wstring::npos)
        << wstr::ToUtf8(LastErrorText());
    ComPtr<IDispatch> items;
    ASSERT_EQ(doc->get_TodoItems(&items), S_OK);
    EXPECT_EQ(ChainLevels(items.Get()), MORVEK_TODO_MAX_LEVELS);
}

TEST_F(MorvekCoreTodoDepth, AStoredListThatCannotBeReadIsAFailureNotAnEmptyList) {
    auto doc = NewDoc(L"/My Tasks/Kept/", L"Kept");
    ASSERT_TRUE(doc);
    const std::string todoKey = "todo/" + wstr::ToUtf8(GuidOf(doc.Get()));
    std::string lowered = todoKey;
    for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));

    const struct {
        const char* name;
        std::string stored;
        const wchar_t* reason;  // in the error text
    } cases[] = {
        {"a tree one level deeper than the limit", StoredChain(MORVEK_TODO_MAX_LEVELS + 1), L"levels"},
        {"a tree cut short", StoredChain(40).substr(0, 40 * 56 - 9), L"damaged"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::wstring error;
            auto store = kb::Store::Open(Folder(), L"", error);
            ASSERT_TRUE(store);
            kb::Store::Batch b;
            b.Put(lowered, c.stored);
            ASSERT_TRUE(store->Commit(b, error));
        }
        ComPtr<IDispatch> items;
        EXPECT_EQ(doc->get_TodoItems(&items), E_FAIL);
        EXPECT_FALSE(items);
        EXPECT_NE(LastErrorText().find(c.reason), std::wstring::npos) << wstr::ToUtf8(LastErrorText());
    }

    // A list whose bytes the journal no longer has (cut behind the engine's back).
    ASSERT_EQ(doc->put_TodoItems(Chain(50).Get()), S_OK);
    HANDLE h = ::CreateFileW((Folder() + L"store-1.kbj").c_str(), GENERIC_READ | GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    LARGE_INTEGER at{};
    at.QuadPart = 200;
    ASSERT_TRUE(::SetFilePointerEx(h, at, nullptr, FILE_BEGIN) && ::SetEndOfFile(h));
    ::CloseHandle(h);
    ComPtr<IDispatch> items;
    EXPECT_EQ(doc->get_TodoItems(&items), HRESULT_FROM_WIN32(ERROR_FILE_CORRUPT));
    EXPECT_FALSE(items);
    EXPECT_NE(LastErrorText().find(L"Cannot read"), std::wstring::npos) << wstr::ToUtf8(LastErrorText());
}

TEST_F(MorvekCoreTodoDepth, ATaskThatCannotSayWhatItHoldsIsNotStored) {
    auto doc = NewDoc(L"/My Tasks/Foreign/", L"Foreign");
    ASSERT_TRUE(doc);
    ASSERT_EQ(doc->put_TodoItems(Chain(3).Get()), S_OK);
    for (int failAt = 0; failAt < 10; ++failAt) {
        SCOPED_TRACE(failAt);
        auto coll = Create<IQovTodoItemCollection>(CLSID_QovTodoItemCollection);
        ComPtr<IQovTodoItem> task;
        *task.GetAddressOf() = new FailingTask(failAt);
        task->AddRef();
        ASSERT_EQ(coll->Add(task.Get()), S_OK);
        EXPECT_TRUE(FAILED(doc->put_TodoItems(coll.Get())));
        ComPtr<IDispatch> items;
        ASSERT_EQ(doc->get_TodoItems(&items), S_OK);
        EXPECT_EQ(ChainLevels(items.Get()), 3);  // the list stored before stays
    }
    // Every call answering: the same task is stored.
    auto coll = Create<IQovTodoItemCollection>(CLSID_QovTodoItemCollection);
    ComPtr<IQovTodoItem> task;
    *task.GetAddressOf() = new FailingTask(-1);
    task->AddRef();
    coll->Add(task.Get());
    EXPECT_EQ(doc->put_TodoItems(coll.Get()), S_OK);
}
