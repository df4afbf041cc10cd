// The condition language of document queries: FIELD=literal terms joined by "and". It is only
// interpreted against records, never handed to a database engine, so no input can change its meaning.
#include "product/MorvekCore/engine/KbQuery.h"

#include "winlayer/strings.h"

#include <cwctype>

namespace kbe {

namespace {

// The name is what a condition spells; field is the record key it stands for. noCase travels into
// the term, so Matches needs no second lookup.
struct FieldName {
    const wchar_t* name;
    const char* field;
    bool noCase;
};
// Only the title is compared by exact case. The names in the first column are themselves matched
// in either case by Term.
const FieldName kFields[] = {
    {L"DOCUMENT_TITLE", field::kTitle, false},  {L"DOCUMENT_LOCATION", field::kLocation, true},
    {L"DOCUMENT_TYPE", field::kType, true},     {L"DOCUMENT_GUID", field::kGuid, true},
    {L"DOCUMENT_FILE_TYPE", field::kFileType, true}, {L"DOCUMENT_URL", field::kUrl, true},
};

class Parser {
public:
    explicit Parser(const std::wstring& text) : m_s(text) {}

    // Terms are appended as they are read, so after a false result the list can still hold those
    // before the bad one. A trailing "and" fails, because another term must follow it.
    bool Parse(std::vector<QueryTerm>& terms) {
        for (;;) {
            QueryTerm t;
            if (!Term(t)) return false;
            terms.push_back(t);
            Blanks();
            if (m_pos == m_s.size()) return true;
            if (!Word(L"and")) return false;
        }
    }

private:
    void Blanks() {
        while (m_pos < m_s.size() && std::iswspace(m_s[m_pos])) ++m_pos;
    }
    bool Word(const wchar_t* w) {
        Blanks();
        size_t n = std::wcslen(w);
        if (m_s.size() - m_pos < n || !wstr::EqualNoCase(m_s.substr(m_pos, n), w)) return false;
        // The word must end here: in "android" the first three letters do not count as "and". A
        // blank before the word is not required, since the closing quote already ends the literal.
        if (m_pos + n < m_s.size() && (std::iswalnum(m_s[m_pos + n]) || m_s[m_pos + n] == L'_')) return false;
        m_pos += n;
        return true;
    }
    bool Term(QueryTerm& t) {
        Blanks();
        size_t start = m_pos;
        while (m_pos < m_s.size() && (std::iswalnum(m_s[m_pos]) || m_s[m_pos] == L'_')) ++m_pos;
        std::wstring name = m_s.substr(start, m_pos - start);
        const FieldName* f = nullptr;
        for (const auto& candidate : kFields)
            if (wstr::EqualNoCase(name, candidate.name)) f = &candidate;
        if (!f) return false;
        t.field = f->field;
        t.noCase = f->noCase;
        Blanks();
        // At the end of the text compare sees an empty piece and reports a difference, so this
        // needs no length check of its own.
        if (m_s.compare(m_pos, 2, L"<>") == 0) {
            t.negate = true;
            m_pos += 2;
        } else if (m_pos < m_s.size() && m_s[m_pos] == L'=') {
            ++m_pos;
        } else {
            return false;
        }
        Blanks();
        if (m_pos >= m_s.size() || m_s[m_pos] != L'\'') return false;
        ++m_pos;
        for (;;) {
            if (m_pos >= m_s.size()) return false;
            wchar_t c = m_s[m_pos++];
            if (c == L'\'') {
                // Two quotes in a row stand for one inside the value: 'it''s' gives it's. A single
                // quote ends the literal, and a text that stops before it is refused.
                if (m_pos < m_s.size() && m_s[m_pos] == L'\'') {
                    t.value.push_back(L'\'');
                    ++m_pos;
                    continue;
                }
                return true;
            }
            t.value.push_back(c);
        }
    }

    const std::wstring& m_s;
    size_t m_pos = 0;
};

}  // namespace

bool ParseCondition(const std::wstring& condition, std::vector<QueryTerm>& terms) {
    terms.clear();
    return Parser(condition).Parse(terms);
}

bool ParseSql(const std::wstring& sql, std::vector<QueryTerm>& terms) {
    // The condition follows the last "where" that stands as a word outside the quoted literals: one
    // inside a literal is a value's text and must not decide where the condition starts. A text
    // without one selects nothing.
    auto blank = [&](size_t p) { return p < sql.size() && std::iswspace(sql[p]); };
    size_t at = std::wstring::npos;
    bool quoted = false;
    for (size_t p = 0; p < sql.size(); ++p) {
        if (sql[p] == L'\'') quoted = !quoted;  // a doubled quote leaves and enters again
        else if (!quoted && (p == 0 || blank(p - 1)) && blank(p + 5) && EqualNoCase(sql.substr(p, 5), L"where"))
            at = p;
    }
    if (at == std::wstring::npos) return false;
    return ParseCondition(sql.substr(at + 5), terms);
}

// The terms are joined by "and", so the first one that fails decides. An empty list matches any
// record.
bool Matches(const Rec& doc, const std::vector<QueryTerm>& terms) {
    for (const auto& t : terms) {
        std::wstring v = doc.Text(t.field);
        // This compares pointers, not text. It holds because Term takes the field from kFields,
        // which uses the same constant; a term built with another copy of the string would miss
        // this branch.
        if (t.field == field::kLocation) {
            v = NormalizeLocation(v);
            bool eq = EqualNoCase(v, NormalizeLocation(t.value));
            // Equal values fail a negated term (true == true) and unequal values fail a plain one
            // (false == false).
            if (eq == t.negate) return false;
            continue;
        }
        bool eq = t.noCase ? EqualNoCase(v, t.value) : v == t.value;
        if (eq == t.negate) return false;
    }
    return true;
}

}  // namespace kbe
