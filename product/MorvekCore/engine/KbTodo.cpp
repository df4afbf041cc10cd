// Todo items: plain in-memory objects until a document stores them in their compact form.
#include "product/MorvekCore/engine/KbObjects.h"

#include "contracts/MorvekTodoLimits.h"
#include "winlayer/strings.h"

#include <cstring>
#include <vector>

namespace kbe {

namespace {

class CTodoItem : public KbObject<IQovTodoItem> {
public:
    CTodoItem() : m_children(NewTodoItemCollection()) {}
    // A deep tree is let go one level at a time: each item hands its children to the outermost
    // destructor running on this thread instead of releasing them inside its own.
    ~CTodoItem() override {
        // The pointer is null except while an outermost destructor runs its loop. For a chain A,
        // B, C, letting go of A's children destroys B, which only queues its own children and
        // returns; the loop then frees those, so the call depth does not grow with the tree.
        static thread_local std::vector<ComPtr<TodoItemCollection>>* releasing = nullptr;
        if (releasing) {
            releasing->push_back(std::move(m_children));
            return;
        }
        std::vector<ComPtr<TodoItemCollection>> pending;
        pending.push_back(std::move(m_children));
        releasing = &pending;
        while (!pending.empty()) {
            // The entry is moved out and popped before it is released, because the release can run
            // destructors that push to this same vector and move its elements.
            ComPtr<TodoItemCollection> next = std::move(pending.back());
            pending.pop_back();
            next.Reset();
        }
        // This must happen before pending is destroyed, or the next item destroyed on this thread
        // would push into a vector that no longer exists.
        releasing = nullptr;
    }

    STDMETHODIMP get_Text(BSTR* v) override { return OutText(v, m_text); }
    STDMETHODIMP put_Text(BSTR v) override { m_text = In(v); return S_OK; }
    STDMETHODIMP get_Priority(LONG* v) override { return Get(v, m_priority); }
    STDMETHODIMP put_Priority(LONG v) override { m_priority = v; return S_OK; }
    STDMETHODIMP get_Completion(LONG* v) override { return Get(v, m_completion); }
    STDMETHODIMP put_Completion(LONG v) override { m_completion = v; return S_OK; }
    STDMETHODIMP get_Links(BSTR* v) override { return OutText(v, m_links); }
    STDMETHODIMP put_Links(BSTR v) override { m_links = In(v); return S_OK; }
    STDMETHODIMP get_Blank(VARIANT_BOOL* v) override { return Get(v, m_blank); }
    STDMETHODIMP put_Blank(VARIANT_BOOL v) override { m_blank = VBool(Flag(v)); return S_OK; }
    STDMETHODIMP get_Created(DATE* v) override { return Get(v, m_created); }
    STDMETHODIMP put_Created(DATE v) override { m_created = v; return S_OK; }
    STDMETHODIMP get_Modified(DATE* v) override { return Get(v, m_modified); }
    STDMETHODIMP put_Modified(DATE v) override { m_modified = v; return S_OK; }
    STDMETHODIMP get_Completed(DATE* v) override { return Get(v, m_completed); }
    STDMETHODIMP put_Completed(DATE v) override { m_completed = v; return S_OK; }
    STDMETHODIMP get_OrderKey(LONGLONG* v) override { return Get(v, m_order); }
    STDMETHODIMP put_OrderKey(LONGLONG v) override { m_order = v; return S_OK; }
    // Hands out the live collection, not a copy. ReadTree relies on this when it fills an item's
    // children after the item has been added to its parent.
    STDMETHODIMP get_Children(IDispatch** v) override { return OutObject(v, m_children); }

private:
    template <class T>
    static HRESULT Get(T* out, T value) {
        if (!out) return E_POINTER;
        *out = value;
        return S_OK;
    }

    std::wstring m_text, m_links;
    LONG m_priority = 0, m_completion = 0;
    VARIANT_BOOL m_blank = VARIANT_FALSE;
    DATE m_created = 0, m_modified = 0, m_completed = 0;
    LONGLONG m_order = 0;
    ComPtr<TodoItemCollection> m_children;
};

// The stored form: a count, then per item its fields and its sub-items, all little-endian.
class Writer {
public:
    void U32(uint32_t v) { Raw(&v, 4); }
    void I64(int64_t v) { Raw(&v, 8); }
    void F64(double v) { Raw(&v, 8); }
    void Text(const std::wstring& s) {
        std::string u = U8(s);
        // The length counts UTF-8 bytes, not characters, and no terminator is written.
        U32(static_cast<uint32_t>(u.size()));
        out += u;
    }
    std::string out;

private:
    void Raw(const void* p, size_t n) { out.append(static_cast<const char*>(p), n); }
};

class Reader {
public:
    // The input is held by reference, so the string must outlive the reader.
    explicit Reader(const std::string& in) : m_in(in) {}
    bool U32(uint32_t& v) { return Raw(&v, 4); }
    bool I64(int64_t& v) { return Raw(&v, 8); }
    bool F64(double& v) { return Raw(&v, 8); }
    bool Text(std::wstring& s) {
        uint32_t n = 0;
        if (!U32(n) || m_in.size() - m_pos < n) return false;
        s = W(m_in.substr(m_pos, n));
        m_pos += n;
        return true;
    }
    bool AtEnd() const { return m_pos == m_in.size(); }
    size_t Left() const { return m_in.size() - m_pos; }

private:
    bool Raw(void* p, size_t n) {
        // m_pos never passes the end, so the subtraction cannot wrap, whereas m_pos + n could for
        // a large stored length. A failed read does not move the position.
        if (m_in.size() - m_pos < n) return false;
        std::memcpy(p, m_in.data() + m_pos, n);
        m_pos += n;
        return true;
    }
    const std::string& m_in;
    size_t m_pos = 0;
};

// The walks below keep their own stack, never the thread's: a tree is as deep as the shared limit allows.
const wchar_t kTooDeep[] = L"The task tree is deeper than %d levels, so it is not stored (nothing of it is cut off).";
const wchar_t kTooDeepStored[] = L"A stored task tree is deeper than %d levels, so it is not read.";

HRESULT Refuse(HRESULT hr, const std::wstring& text, std::wstring& error) {
    error = text;
    LogLine(text);
    return hr;
}

// Every getter's result counts: an item that cannot say what it holds is not stored as something else.
HRESULT WriteFields(IQovTodoItem* item, Writer& w) {
    CQovBstr text, links;
    LONG priority = 0, completion = 0;
    VARIANT_BOOL blank = VARIANT_FALSE;
    DATE created = 0, modified = 0, completed = 0;
    LONGLONG order = 0;
    // All getters run before the first byte is written, so an item that fails adds no partial
    // fields to the output.
    const HRESULT results[] = {item->get_Text(text.Address()),   item->get_Priority(&priority),
                               item->get_Completion(&completion), item->get_Links(links.Address()),
                               item->get_Blank(&blank),          item->get_Created(&created),
                               item->get_Modified(&modified),    item->get_Completed(&completed),
                               item->get_OrderKey(&order)};
    for (HRESULT hr : results)
        if (FAILED(hr)) return hr;
    // The order and widths here are the stored format. ReadFields and SkipItem read the same
    // sequence, so a change has to be made in all three, and lists already stored would still have
    // the old layout.
    w.Text(text.Text());
    w.U32(static_cast<uint32_t>(priority));
    w.U32(static_cast<uint32_t>(completion));
    w.Text(links.Text());
    w.U32(Flag(blank) ? 1 : 0);
    w.F64(created);
    w.F64(modified);
    w.F64(completed);
    w.I64(order);
    return S_OK;
}

HRESULT CollectionOf(IDispatch* disp, ComPtr<IQovTodoItemCollection>& coll, LONG& count) {
    if (!disp || FAILED(disp->QueryInterface(IID_PPV_ARGS(&coll)))) return E_INVALIDARG;
    const HRESULT hr = coll->Count(&count);
    if (FAILED(hr)) return hr;
    // A negative count is refused, since written as an unsigned number it would turn into a huge
    // one.
    return count < 0 ? E_INVALIDARG : S_OK;
}

HRESULT WriteTree(IDispatch* collection, Writer& w, std::wstring& error) {
    struct Level {
        ComPtr<IQovTodoItemCollection> coll;
        LONG count = 0, next = 0;
    };
    // Items are written depth first, each followed by its child count and then its whole subtree.
    // For A with a child A1, followed by B, the output is 2, A, 1, A1, 0, B, 0.
    std::vector<Level> stack(1);
    HRESULT hr = CollectionOf(collection, stack[0].coll, stack[0].count);
    if (FAILED(hr)) return Refuse(hr, L"The task list to store is not a todo item collection.", error);
    w.U32(static_cast<uint32_t>(stack[0].count));
    while (!stack.empty()) {
        Level& level = stack.back();
        if (level.next == level.count) {
            stack.pop_back();
            continue;
        }
        ComPtr<IDispatch> disp;
        ComPtr<IQovTodoItem> item;
        // next moves on before the children are pushed, so the walk resumes at the following
        // sibling when this level is on top again.
        hr = level.coll->Item(level.next++, &disp);
        if (SUCCEEDED(hr) && (!disp || FAILED(disp.As(&item)))) hr = E_INVALIDARG;
        if (SUCCEEDED(hr)) hr = WriteFields(item.Get(), w);
        ComPtr<IDispatch> children;
        if (SUCCEEDED(hr)) hr = item->get_Children(&children);
        if (FAILED(hr)) return Refuse(hr, wstr::Format(L"A task of the list cannot be read (0x%08lx).", static_cast<unsigned long>(hr)), error);
        // An item without a children object keeps the count 0 and is written just like one with an
        // empty collection.
        Level below;
        if (children) {
            hr = CollectionOf(children.Get(), below.coll, below.count);
            if (FAILED(hr)) return Refuse(hr, L"The sub-tasks of a task are not a todo item collection.", error);
        }
        w.U32(static_cast<uint32_t>(below.count));
        if (below.count == 0) continue;
        // The top-level tasks are level 1: these children are one level below the stack's depth.
        if (stack.size() + 1 > static_cast<size_t>(MORVEK_TODO_MAX_LEVELS))
            return Refuse(E_INVALIDARG, wstr::Format(kTooDeep, MORVEK_TODO_MAX_LEVELS), error);
        // The push can move the stack's elements, so the reference level must not be used after
        // it.
        stack.push_back(std::move(below));
    }
    return S_OK;
}

// Each stored item takes at least this many bytes: a count larger than what is left is damage.
constexpr size_t kMinItemBytes = 56;

bool ReadFields(Reader& r, IQovTodoItem* item) {
    std::wstring text, links;
    uint32_t priority = 0, completion = 0, blank = 0;
    double created = 0, modified = 0, completed = 0;
    int64_t order = 0;
    // The item is read completely before any setter is called, so bytes that end early leave it
    // unchanged.
    if (!r.Text(text) || !r.U32(priority) || !r.U32(completion) || !r.Text(links) || !r.U32(blank) ||
        !r.F64(created) || !r.F64(modified) || !r.F64(completed) || !r.I64(order))
        return false;
    const HRESULT results[] = {item->put_Text(CQovBstr(text)),
                               item->put_Priority(static_cast<LONG>(priority)),
                               item->put_Completion(static_cast<LONG>(completion)),
                               item->put_Links(CQovBstr(links)),
                               item->put_Blank(VBool(blank != 0)),
                               item->put_Created(created),
                               item->put_Modified(modified),
                               item->put_Completed(completed),
                               item->put_OrderKey(order)};
    for (HRESULT hr : results)
        if (FAILED(hr)) return false;
    return true;
}

bool ReadTree(Reader& r, IQovTodoItemCollection* root, std::wstring& error) {
    struct Level {
        ComPtr<IQovTodoItemCollection> coll;
        uint32_t left = 0;
    };
    std::vector<Level> stack(1);
    stack[0].coll = root;
    // An item takes at least 56 bytes: 4 each for two text lengths, priority, completion, blank
    // flag and child count, 24 for three dates and 8 for the order. With 112 bytes left a count up
    // to 3 passes; one that is too high by the spare 1 fails later, when its fields cannot be
    // read.
    if (!r.U32(stack[0].left) || stack[0].left > r.Left() / kMinItemBytes + 1) return false;
    while (!stack.empty()) {
        Level& level = stack.back();
        if (level.left == 0) {
            stack.pop_back();
            continue;
        }
        // Counted down before a child level is pushed, because level may no longer be valid
        // afterwards.
        --level.left;
        ComPtr<IQovTodoItem> item = NewTodoItem();
        ComPtr<IDispatch> itemDisp, childDisp;
        Level below;
        uint32_t children = 0;
        // The item joins its parent's collection before its own children are read; they are added
        // later through below.coll, which is the item's own collection.
        if (!ReadFields(r, item.Get()) || !r.U32(children) || children > r.Left() / kMinItemBytes + 1 ||
            FAILED(item.As(&itemDisp)) || FAILED(level.coll->Add(itemDisp.Get())) ||
            FAILED(item->get_Children(&childDisp)) || !childDisp || FAILED(childDisp.As(&below.coll)))
            return false;
        if (children == 0) continue;
        if (stack.size() + 1 > static_cast<size_t>(MORVEK_TODO_MAX_LEVELS)) {
            // Setting the text here keeps DecodeTodoItems from reporting a too deep tree as a
            // damaged one.
            error = wstr::Format(kTooDeepStored, MORVEK_TODO_MAX_LEVELS);
            LogLine(error);
            return false;
        }
        below.left = children;
        stack.push_back(std::move(below));
    }
    return true;
}

// One top-level item's stored bytes, found by reading it as it is skipped.
struct Span {
    size_t begin, end;
    uint32_t completion;
};

// An item and all its descendants: what is left to skip is counted, not nested.
bool SkipItem(Reader& r, uint32_t& completion) {
    // Take an item with two children, the first of which has one child. pending is 1 at the start,
    // then 2, 2, 1 and 0 after each item read. The depth-first order makes this enough, and 64
    // bits leave room for adding many 32-bit counts.
    uint64_t pending = 1;
    for (bool first = true; pending > 0; first = false, --pending) {
        std::wstring text, links;
        uint32_t priority = 0, c = 0, blank = 0, children = 0;
        double d = 0;
        int64_t order = 0;
        if (!r.Text(text) || !r.U32(priority) || !r.U32(c) || !r.Text(links) || !r.U32(blank) || !r.F64(d) ||
            !r.F64(d) || !r.F64(d) || !r.I64(order) || !r.U32(children))
            return false;
        // Only the top item's completion is reported, so its sub-items have no say in whether it
        // is moved.
        if (first) completion = c;
        pending += children;
    }
    return true;
}

bool TopLevelSpans(const std::string& bytes, std::vector<Span>& spans) {
    // No bytes at all is a valid list without items, the same reading as in DecodeTodoItems.
    if (bytes.empty()) return true;
    Reader r(bytes);
    uint32_t count = 0;
    if (!r.U32(count)) return false;
    for (uint32_t i = 0; i < count; ++i) {
        // The position is the size less what is left. In a list of 60 bytes with one item, 56 are
        // left after the count, so the item begins at 4.
        Span s{bytes.size() - r.Left(), 0, 0};
        if (!SkipItem(r, s.completion)) return false;
        s.end = bytes.size() - r.Left();
        spans.push_back(s);
    }
    // Bytes after the last counted item mean that the count and the content disagree, so the list
    // is refused.
    return r.AtEnd();
}

std::string WithCount(uint32_t count, const std::string& items) {
    Writer w;
    w.U32(count);
    return w.out + items;
}

}  // namespace

ComPtr<IQovTodoItem> NewTodoItem() { return Make<CTodoItem>(); }
ComPtr<TodoItemCollection> NewTodoItemCollection() { return Make<TodoItemCollection>(); }

HRESULT EncodeTodoItems(IDispatch* collection, std::string& bytes, std::wstring& error) {
    Writer w;
    HRESULT hr = WriteTree(collection, w, error);
    if (FAILED(hr)) return hr;
    // The caller's bytes are replaced only after the whole tree has been written; on failure they
    // keep their old value.
    bytes = std::move(w.out);
    return S_OK;
}

ComPtr<TodoItemCollection> DecodeTodoItems(const std::string& bytes, std::wstring& error) {
    auto coll = NewTodoItemCollection();
    if (bytes.empty()) return coll;
    Reader r(bytes);
    // Reading must also use up the input exactly. Damage gives null, while an empty input gives an
    // empty collection, so callers can tell the two apart.
    if (!ReadTree(r, coll.Get(), error) || !r.AtEnd()) {
        if (error.empty()) error = L"The stored task list is damaged, so it is not read.";
        return nullptr;
    }
    return coll;
}

bool MoveDoneTodoItems(std::string& source, std::string& target) {
    std::vector<Span> src, dst;
    // Both lists are checked from end to end before either is changed, so a false result leaves
    // source and target as they were.
    if (!TopLevelSpans(source, src) || !TopLevelSpans(target, dst)) return false;
    std::string kept, moved;
    uint32_t keptCount = 0, movedCount = 0;
    for (const auto& s : src) {
        if (s.completion == 4) {
            // The item's bytes are copied as they are, subtree included, without building objects,
            // so its fields come out exactly as stored.
            moved += source.substr(s.begin, s.end - s.begin);
            ++movedCount;
        } else {
            kept += source.substr(s.begin, s.end - s.begin);
            ++keptCount;
        }
    }
    // With nothing to move both strings stay byte for byte the same; an empty source is not turned
    // into a stored zero count.
    if (movedCount == 0) return true;
    // The first 4 bytes are the old count, which WithCount replaces. A target of 3 items that
    // gains 2 gets the count 5, with the new ones at the end.
    std::string targetItems = target.empty() ? std::string() : target.substr(4);
    target = WithCount(static_cast<uint32_t>(dst.size()) + movedCount, targetItems + moved);
    source = WithCount(keptCount, kept);
    return true;
}

}  // namespace kbe
