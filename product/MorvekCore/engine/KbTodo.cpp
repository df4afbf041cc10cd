// Todo items: plain in-memory objects until a document stores them in their compact form.
#include "product/MorvekCore/engine/KbObjects.h"

#include <cstring>

namespace kbe {

namespace {

// Deeper nesting than this is refused: it can only come from a collection that contains itself.
constexpr int kMaxDepth = 200;

class CTodoItem : public KbObject<IQovTodoItem> {
public:
    CTodoItem() : m_children(NewTodoItemCollection()) {}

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
        U32(static_cast<uint32_t>(u.size()));
        out += u;
    }
    std::string out;

private:
    void Raw(const void* p, size_t n) { out.append(static_cast<const char*>(p), n); }
};

class Reader {
public:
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
        if (m_in.size() - m_pos < n) return false;
        std::memcpy(p, m_in.data() + m_pos, n);
        m_pos += n;
        return true;
    }
    const std::string& m_in;
    size_t m_pos = 0;
};

HRESULT WriteCollection(IDispatch* collection, Writer& w, int depth) {
    if (depth > kMaxDepth) return E_INVALIDARG;
    ComPtr<IQovTodoItemCollection> coll;
    if (!collection || FAILED(collection->QueryInterface(IID_PPV_ARGS(&coll)))) return E_INVALIDARG;
    LONG count = 0;
    if (FAILED(coll->Count(&count)) || count < 0) count = 0;
    w.U32(static_cast<uint32_t>(count));
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IDispatch> disp;
        ComPtr<IQovTodoItem> item;
        if (FAILED(coll->Item(i, &disp)) || !disp || FAILED(disp.As(&item))) return E_INVALIDARG;
        CQovBstr text, links;
        LONG priority = 0, completion = 0;
        VARIANT_BOOL blank = VARIANT_FALSE;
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
        w.Text(text.Text());
        w.U32(static_cast<uint32_t>(priority));
        w.U32(static_cast<uint32_t>(completion));
        w.Text(links.Text());
        w.U32(Flag(blank) ? 1 : 0);
        w.F64(created);
        w.F64(modified);
        w.F64(completed);
        w.I64(order);
        ComPtr<IDispatch> children;
        if (SUCCEEDED(item->get_Children(&children)) && children) {
            HRESULT hr = WriteCollection(children.Get(), w, depth + 1);
            if (FAILED(hr)) return hr;
        } else {
            w.U32(0);
        }
    }
    return S_OK;
}

bool ReadCollection(Reader& r, IQovTodoItemCollection* coll, int depth) {
    uint32_t count = 0;
    if (depth > kMaxDepth || !r.U32(count)) return false;
    // Each item takes at least 48 bytes: a count larger than what is left is damage.
    if (count > r.Left() / 48 + 1) return false;
    for (uint32_t i = 0; i < count; ++i) {
        std::wstring text, links;
        uint32_t priority = 0, completion = 0, blank = 0;
        double created = 0, modified = 0, completed = 0;
        int64_t order = 0;
        if (!r.Text(text) || !r.U32(priority) || !r.U32(completion) || !r.Text(links) || !r.U32(blank) ||
            !r.F64(created) || !r.F64(modified) || !r.F64(completed) || !r.I64(order))
            return false;
        ComPtr<IQovTodoItem> item = NewTodoItem();
        item->put_Text(CQovBstr(text));
        item->put_Priority(static_cast<LONG>(priority));
        item->put_Completion(static_cast<LONG>(completion));
        item->put_Links(CQovBstr(links));
        item->put_Blank(VBool(blank != 0));
        item->put_Created(created);
        item->put_Modified(modified);
        item->put_Completed(completed);
        item->put_OrderKey(order);
        ComPtr<IDispatch> childDisp;
        ComPtr<IQovTodoItemCollection> children;
        if (FAILED(item->get_Children(&childDisp)) || !childDisp || FAILED(childDisp.As(&children))) return false;
        if (!ReadCollection(r, children.Get(), depth + 1)) return false;
        ComPtr<IDispatch> itemDisp;
        item.As(&itemDisp);
        coll->Add(itemDisp.Get());
    }
    return true;
}

// One top-level item's stored bytes, found by reading it as it is skipped.
struct Span {
    size_t begin, end;
    uint32_t completion;
};

bool SkipItems(Reader& r, uint32_t count, int depth);
bool SkipItem(Reader& r, uint32_t& completion, int depth) {
    std::wstring text, links;
    uint32_t priority = 0, blank = 0, children = 0;
    double d = 0;
    int64_t order = 0;
    if (!r.Text(text) || !r.U32(priority) || !r.U32(completion) || !r.Text(links) || !r.U32(blank) ||
        !r.F64(d) || !r.F64(d) || !r.F64(d) || !r.I64(order) || !r.U32(children))
        return false;
    return SkipItems(r, children, depth + 1);
}
bool SkipItems(Reader& r, uint32_t count, int depth) {
    if (depth > kMaxDepth) return false;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t c = 0;
        if (!SkipItem(r, c, depth)) return false;
    }
    return true;
}

bool TopLevelSpans(const std::string& bytes, std::vector<Span>& spans) {
    if (bytes.empty()) return true;
    Reader r(bytes);
    uint32_t count = 0;
    if (!r.U32(count)) return false;
    for (uint32_t i = 0; i < count; ++i) {
        Span s{bytes.size() - r.Left(), 0, 0};
        if (!SkipItem(r, s.completion, 0)) return false;
        s.end = bytes.size() - r.Left();
        spans.push_back(s);
    }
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

HRESULT EncodeTodoItems(IDispatch* collection, std::string& bytes) {
    Writer w;
    HRESULT hr = WriteCollection(collection, w, 0);
    if (FAILED(hr)) return hr;
    bytes = std::move(w.out);
    return S_OK;
}

ComPtr<TodoItemCollection> DecodeTodoItems(const std::string& bytes) {
    auto coll = NewTodoItemCollection();
    if (bytes.empty()) return coll;
    Reader r(bytes);
    if (!ReadCollection(r, coll.Get(), 0) || !r.AtEnd()) return nullptr;
    return coll;
}

bool MoveDoneTodoItems(std::string& source, std::string& target) {
    std::vector<Span> src, dst;
    if (!TopLevelSpans(source, src) || !TopLevelSpans(target, dst)) return false;
    std::string kept, moved;
    uint32_t keptCount = 0, movedCount = 0;
    for (const auto& s : src) {
        if (s.completion == 4) {
            moved += source.substr(s.begin, s.end - s.begin);
            ++movedCount;
        } else {
            kept += source.substr(s.begin, s.end - s.begin);
            ++keptCount;
        }
    }
    if (movedCount == 0) return true;
    std::string targetItems = target.empty() ? std::string() : target.substr(4);
    target = WithCount(static_cast<uint32_t>(dst.size()) + movedCount, targetItems + moved);
    source = WithCount(keptCount, kept);
    return true;
}

}  // namespace kbe
