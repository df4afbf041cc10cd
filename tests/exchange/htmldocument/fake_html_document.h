// Small HTML document objects of the test's own, answering the engine's interfaces that the helpers
// call: a body holding HTML text with a text range that finds, reads and pastes, an element
// collection, and a selection with a fixed range.
#pragma once

#include <windows.h>
#include <mshtml.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "tests/exchange/htmldocument/fake_html_stubs.h"
#include "winlayer/com.h"
#include "winlayer/strings.h"

namespace fake {

// IUnknown for a class implementing the interfaces Is...; objects are created with one reference.
template <class Self, class... Is>
class Unknown : public Is... {
public:
    // Sets the result to null first, then lets each listed interface compare its identifier and
    // store its own pointer. What is still null at the end is not supported.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        // A class with two interfaces, such as Body, contains IUnknown and IDispatch twice. Going
        // through the first base picks one of them, and always the same one, as COM requires for
        // comparing identities.
        if (riid == IID_IUnknown || riid == IID_IDispatch) *out = static_cast<IDispatch*>(static_cast<First*>(this));
        ((riid == __uuidof(typename Is::Interface) ? (*out = static_cast<typename Is::Interface*>(this)) : nullptr), ...);
        if (!*out) return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
    // The count is copied before the delete, because m_refs is gone with the object. Deleting as
    // Self runs the destructor of the concrete class.
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --m_refs;
        if (!left) delete static_cast<Self*>(this);
        return left;
    }
    virtual ~Unknown() = default;

private:
    using First = std::tuple_element_t<0, std::tuple<Is...>>;
    // The first reference belongs to whoever calls new, so a method may hand a new object out
    // without AddRef.
    ULONG m_refs = 1;
};

// The stub bases name the interface they implement.
template <class Stubs, class I>
struct Implements : Stubs {
    using Interface = I;
};
using DocumentBase = Implements<FakeHTMLDocument2Stubs, IHTMLDocument2>;
using ElementBase = Implements<FakeHTMLElementStubs, IHTMLElement>;
using BodyBase = Implements<FakeHTMLBodyElementStubs, IHTMLBodyElement>;
using RangeBase = Implements<FakeHTMLTxtRangeStubs, IHTMLTxtRange>;
using CollectionBase = Implements<FakeHTMLElementCollectionStubs, IHTMLElementCollection>;
using SelectionBase = Implements<FakeHTMLSelectionObjectStubs, IHTMLSelectionObject>;

// The caller owns the string and frees it. The length is passed on, so an empty text gives an
// empty string and not a null one.
inline HRESULT Out(BSTR* out, const std::wstring& text) {
    if (!out) return E_POINTER;
    *out = ::SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return S_OK;
}

// The body's HTML; its text is the HTML without tags.
struct Page {
    std::wstring html;

    // Drops everything from "<" to ">" and decodes no entities: "<b>x</b>y" gives "xy".
    std::wstring Text() const {
        std::wstring text;
        bool inTag = false;
        for (wchar_t c : html) {
            if (c == L'<') inTag = true;
            else if (c == L'>') inTag = false;
            else if (!inTag) text += c;
        }
        return text;
    }
    // Where the text character at `index` lies in the HTML (the HTML's end for the text's end).
    size_t HtmlPos(size_t index) const {
        // In "<b>x</b>y" text character 0 lies at 3 and character 1 at 8, while index 2, the
        // text's end, gives 9. The count rises only for characters outside tags, as the test for a
        // tag comes first.
        size_t seen = 0;
        bool inTag = false;
        for (size_t i = 0; i < html.size(); ++i) {
            if (html[i] == L'<') inTag = true;
            else if (html[i] == L'>') inTag = false;
            else if (!inTag && seen++ == index) return i;
        }
        return html.size();
    }
};

class TextRange : public Unknown<TextRange, RangeBase> {
public:
    // Covers the whole text of the page at first. The page is not owned and must outlive the
    // range.
    explicit TextRange(Page* page) : m_page(page), m_end(page ? page->Text().size() : 0) {}
    // A range of a fixed text, as a selection hands out.
    TextRange(const std::wstring& html, const std::wstring& text) : m_fixedHtml(html), m_fixedText(text) {}

    // Searches between the range's start and end. A hit narrows the range to it: "ca" in "abcabc"
    // leaves 2 to 4. A miss returns S_OK as well, with found false and the range unchanged. To
    // search on, the caller moves the start past the hit and the end back to the text's end.
    HRESULT STDMETHODCALLTYPE findText(BSTR what, LONG, LONG flags, VARIANT_BOOL* found) override {
        lastFlags = flags;
        ++finds;
        const std::wstring text = m_page->Text(), needle = what ? what : L"";
        const bool matchCase = flags & 4;
        // Adding on the left avoids an unsigned subtraction that would wrap when the needle is
        // longer than the text. An empty needle matches nothing.
        for (size_t at = m_start; at + needle.size() <= m_end && !needle.empty(); ++at) {
            const std::wstring piece = text.substr(at, needle.size());
            if (matchCase ? piece == needle : wstr::EqualNoCase(piece, needle)) {
                m_start = at;
                m_end = at + needle.size();
                *found = VARIANT_TRUE;
                return S_OK;
            }
        }
        *found = VARIANT_FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_htmlText(BSTR* out) override {
        // Ranges of a fixed text have no page. This method and get_text allow for that; searching,
        // pasting and moving need a page.
        if (!m_page) return Out(out, m_fixedHtml);
        const size_t from = m_page->HtmlPos(m_start);
        // Goes to the last character and one beyond, not to the character after the range, so that
        // tags behind it stay out. For "<b>x</b>y" and the range 0 to 1 this gives 3 to 4, "x";
        // looking up index 1 would give "x</b>".
        const size_t to = m_end > m_start ? m_page->HtmlPos(m_end - 1) + 1 : from;
        return Out(out, m_page->html.substr(from, to - from));
    }
    HRESULT STDMETHODCALLTYPE get_text(BSTR* out) override {
        if (!m_page) return Out(out, m_fixedText);
        return Out(out, m_page->Text().substr(m_start, m_end - m_start));
    }
    HRESULT STDMETHODCALLTYPE pasteHTML(BSTR html) override {
        const size_t from = m_page->HtmlPos(m_start);
        // With an empty range both positions are equal and the HTML is inserted; otherwise it
        // replaces the range.
        const size_t to = m_end > m_start ? m_page->HtmlPos(m_end - 1) + 1 : from;
        const std::wstring pasted = html ? html : L"";
        m_page->html.replace(from, to - from, pasted);
        // Positions count text characters, so the tags pasted do not count: "<i>ab</i>" at 0
        // leaves the range at 2.
        m_start = m_end = m_start + Page{pasted}.Text().size();  // collapsed behind what was pasted
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE moveStart(BSTR unit, LONG count, LONG* moved) override {
        if (std::wstring(unit) != L"Character") return E_INVALIDARG;
        // Stops at the end of the text, and the next line pushes the end along so that start never
        // lies behind end. The count reported is the one asked for, even if the move was cut
        // short.
        m_start = std::min<size_t>(m_start + count, m_page->Text().size());
        if (m_end < m_start) m_end = m_start;
        if (moved) *moved = count;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE moveEnd(BSTR unit, LONG, LONG* moved) override {
        if (std::wstring(unit) != L"Textedit") return E_INVALIDARG;
        // Measures the text anew, since a paste may have changed its length. The count is not
        // used.
        m_end = m_page->Text().size();
        if (moved) *moved = 1;
        return S_OK;
    }

    // Keeps -1 until the first search, and finds counts the searches without a hit too, so a test
    // can see whether and how findText was called.
    LONG lastFlags = -1;
    int finds = 0;

private:
    Page* m_page = nullptr;
    // Half-open range in text characters, not in positions of the HTML.
    size_t m_start = 0, m_end = 0;
    std::wstring m_fixedHtml, m_fixedText;
};

class Body : public Unknown<Body, ElementBase, BodyBase> {
public:
    explicit Body(Page* page) : m_page(page) {}
    ~Body() override {
        if (lastRange) lastRange->Release();
    }
    HRESULT STDMETHODCALLTYPE createTextRange(IHTMLTxtRange** out) override {
        // Gives up only the body's own reference; a caller still holding the earlier range keeps
        // it alive.
        if (lastRange) lastRange->Release();
        lastRange = new TextRange(m_page);  // one reference kept here, one handed out
        lastRange->AddRef();
        *out = lastRange;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_innerText(BSTR* out) override { return Out(out, m_page->Text()); }

    // Lets a test read finds and lastFlags after the code under test has released the range. Valid
    // until the next createTextRange or the end of the body.
    TextRange* lastRange = nullptr;

private:
    Page* m_page;
};

// One element of document.all.
class Element : public Unknown<Element, ElementBase> {
public:
    Element(const std::wstring& tag, const std::wstring& id, const std::wstring& inner)
        : m_tag(tag), m_id(id), m_inner(inner) {}
    HRESULT STDMETHODCALLTYPE get_id(BSTR* out) override { return Out(out, m_id); }
    HRESULT STDMETHODCALLTYPE get_tagName(BSTR* out) override { return Out(out, m_tag); }
    HRESULT STDMETHODCALLTYPE get_innerHTML(BSTR* out) override { return Out(out, m_inner); }
    // Only records the new HTML; neither the element's inner HTML nor a page changes.
    HRESULT STDMETHODCALLTYPE put_outerHTML(BSTR html) override {
        outer = html ? html : L"";
        replaced = true;
        return S_OK;
    }
    std::wstring outer;
    // Tells an element replaced by nothing from one that was not touched, as outer is empty in
    // both cases.
    bool replaced = false;

private:
    std::wstring m_tag, m_id, m_inner;
};

// Counts its references itself because IEnumVARIANT is not an IDispatch interface, which Unknown
// takes for granted.
class Enum : public IEnumVARIANT {
public:
    explicit Enum(std::vector<CQovVariant> items) : m_items(std::move(items)) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (riid != IID_IUnknown && riid != IID_IEnumVARIANT) return *out = nullptr, E_NOINTERFACE;
        *out = static_cast<IEnumVARIANT*>(this);
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --m_refs;
        if (!left) delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE Next(ULONG count, VARIANT* out, ULONG* fetched) override {
        // Hands out one item per call. Any other count, or the end of the list, gives S_FALSE and
        // leaves both outputs untouched.
        if (count != 1 || m_next >= m_items.size()) return S_FALSE;
        ::VariantInit(out);
        ::VariantCopy(out, m_items[m_next++].Get());
        if (fetched) *fetched = 1;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Skip(ULONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reset() override { return m_next = 0, S_OK; }
    HRESULT STDMETHODCALLTYPE Clone(IEnumVARIANT**) override { return E_NOTIMPL; }
    virtual ~Enum() = default;

private:
    ULONG m_refs = 1;
    std::vector<CQovVariant> m_items;
    size_t m_next = 0;
};

class Collection : public Unknown<Collection, CollectionBase> {
public:
    explicit Collection(std::vector<CQovVariant> items) : m_items(std::move(items)) {}
    // Each enumerator gets its own copy of the items and starts at the first one, so two loops do
    // not disturb each other.
    HRESULT STDMETHODCALLTYPE get__newEnum(IUnknown** out) override {
        *out = new Enum(m_items);
        return S_OK;
    }

private:
    std::vector<CQovVariant> m_items;
};

class Selection : public Unknown<Selection, SelectionBase> {
public:
    Selection(const std::wstring& html, const std::wstring& text) : m_html(html), m_text(text) {}
    // Makes a new range on each call, and its one reference goes to the caller.
    HRESULT STDMETHODCALLTYPE createRange(IDispatch** out) override {
        *out = static_cast<IHTMLTxtRange*>(new TextRange(m_html, m_text));
        return S_OK;
    }

private:
    std::wstring m_html, m_text;
};

class Document : public Unknown<Document, DocumentBase> {
public:
    Document() { body = new Body(&page); }
    // Releases the collection and selection as well: a test that sets them passes its reference on
    // and must not release it again.
    ~Document() override {
        body->Release();
        if (all) all->Release();
        if (selection) selection->Release();
    }
    HRESULT STDMETHODCALLTYPE get_body(IHTMLElement** out) override {
        // Success with a null body, so callers have to check the pointer and not just the result
        // code.
        if (noBody) return *out = nullptr, S_OK;
        *out = static_cast<IHTMLElement*>(body);
        body->AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_all(IHTMLElementCollection** out) override {
        if (!all) return E_FAIL;
        *out = all;
        all->AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_selection(IHTMLSelectionObject** out) override {
        if (!selection) return E_FAIL;
        *out = selection;
        selection->AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_title(BSTR* out) override { return Out(out, title); }
    // An empty URL counts as a failure, whereas an empty title is handed out as an empty string.
    HRESULT STDMETHODCALLTYPE get_URL(BSTR* out) override { return url.empty() ? E_FAIL : Out(out, url); }

    // The body and its ranges point into this member, so they must not be used once the document
    // is gone.
    Page page;
    Body* body;
    Collection* all = nullptr;
    Selection* selection = nullptr;
    std::wstring title, url;
    bool noBody = false;
};

}  // namespace fake
