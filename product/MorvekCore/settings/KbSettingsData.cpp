/*
 * Keeps named sections of key and value texts in memory and converts them to and from a small XML
 * document. SerializeSettings writes the sections as UTF-16; ParseSettings decodes the bytes, lets
 * XmlReader build a tree of XmlNode and fills a new SettingsData from it through Set. Section and
 * key names are matched by SameName, so their case does not matter. Units that XML cannot hold are
 * written as c elements with a hex number and turned back by ContentOf, so the writing and reading
 * halves must change together.
 */
#include "product/MorvekCore/settings/KbSettingsData.h"

#include <windows.h>

#include <climits>

namespace kbs {

// An ordinal comparison without regard to case, so the result does not depend on the user's
// locale. The lengths are passed along, so a zero unit inside a name does not end it.
bool SameName(const std::wstring& a, const std::wstring& b) {
    return ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()),
                                  TRUE) == CSTR_EQUAL;
}

// The result points into the section's own storage, so a later Set or Clear may leave it dangling.
const std::wstring* SettingsSection::Find(const std::wstring& key) const {
    for (const auto& kv : keys)
        if (SameName(kv.first, key)) return &kv.second;
    return nullptr;
}

const SettingsSection* SettingsData::Find(const std::wstring& section) const {
    for (const SettingsSection& s : m_sections)
        if (SameName(s.name, section)) return &s;
    return nullptr;
}

// Null means that the section or the key is absent; a key with an empty value gives a pointer to
// an empty string.
const std::wstring* SettingsData::Get(const std::wstring& section, const std::wstring& key) const {
    const SettingsSection* s = Find(section);
    return s ? s->Find(key) : nullptr;
}

void SettingsData::Set(const std::wstring& section, const std::wstring& key, const std::wstring& value) {
    // Find is shared with the const readers. Dropping const is allowed here because this method is
    // not const and the section belongs to this object.
    SettingsSection* target = const_cast<SettingsSection*>(Find(section));
    if (!target) {
        m_sections.push_back(SettingsSection{section, {}});
        // The address is taken after the section has been added, since adding can move the
        // existing ones.
        target = &m_sections.back();
    }
    for (auto& kv : target->keys) {
        if (SameName(kv.first, key)) {
            // Only the value changes; the key keeps its place and its first spelling. Setting SIZE
            // when Size exists updates Size and adds nothing.
            kv.second = value;
            return;
        }
    }
    target->keys.emplace_back(key, value);
}

void SettingsData::Clear(const std::wstring& section) {
    for (auto it = m_sections.begin(); it != m_sections.end(); ++it) {
        if (SameName(it->name, section)) {
            m_sections.erase(it);
            return;
        }
    }
}

void SettingsChange::ApplyTo(SettingsData& data) const {
    // A clearing change drops the whole section; its key and value are not looked at.
    if (clear) data.Clear(section);
    else data.Set(section, key, value);
}

long ParseSettingsInt(const std::wstring& text) {
    // Leading blanks, one sign and then digits are read, and the first other character ends the
    // number: "12px" gives 12, " -7" gives -7, and a text without digits gives 0.
    size_t i = 0;
    while (i < text.size() && (text[i] == L' ' || (text[i] >= L'\t' && text[i] <= L'\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) negative = text[i++] == L'-';
    long long n = 0;
    // The value is held at one above LONG_MAX, so long inputs cannot overflow. That one extra is
    // needed for the negative side: with a 32-bit long, 2147483648 negated is exactly LONG_MIN,
    // while without a sign it is cut to LONG_MAX below.
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i)
        if ((n = n * 10 + (text[i] - L'0')) > 1LL + LONG_MAX) n = 1LL + LONG_MAX;
    if (negative) n = -n;
    return n > LONG_MAX ? LONG_MAX : static_cast<long>(n);
}

// ---- Writing

namespace {

bool IsHigh(wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLow(wchar_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Length of the XML character at i (1 or 2 units), or 0 when XML 1.0 cannot hold that unit.
size_t XmlCharAt(const std::wstring& s, size_t i) {
    const wchar_t c = s[i];
    // A high surrogate counts only together with the low one after it; a half on its own, of
    // either kind, gives 0.
    if (IsHigh(c)) return i + 1 < s.size() && IsLow(s[i + 1]) ? 2 : 0;
    if (IsLow(c)) return 0;
    if (c == 0x9 || c == 0xA || c == 0xD) return 1;
    if (c < 0x20 || c == 0xFFFE || c == 0xFFFF) return 0;
    return 1;
}

bool AllXmlChars(const std::wstring& s) {
    for (size_t i = 0; i < s.size();) {
        const size_t n = XmlCharAt(s, i);
        if (!n) return false;
        i += n;
    }
    return true;
}

wchar_t HexDigit(unsigned v) { return static_cast<wchar_t>(v < 10 ? L'0' + v : L'A' + v - 10); }

// Element content or, with inAttribute, an attribute value. Tab, CR and LF are character references
// so that no parser's line-end or blank normalisation changes them.
void AppendEscaped(std::wstring& out, const std::wstring& s, bool inAttribute) {
    for (size_t i = 0; i < s.size();) {
        const size_t n = XmlCharAt(s, i);
        if (!n) {
            // Four digits are always written, so the unit 0x1F becomes 001F. This branch is for
            // element content only: AppendOpenTag uses an attribute just for names that pass
            // AllXmlChars.
            const unsigned u = s[i++];
            out += L"<c x=\"";
            for (int shift = 12; shift >= 0; shift -= 4) out += HexDigit((u >> shift) & 0xF);
            out += L"\"/>";
            continue;
        }
        const wchar_t c = s[i];
        switch (c) {
            case L'&': out += L"&amp;"; break;
            case L'<': out += L"&lt;"; break;
            case L'>': out += L"&gt;"; break;
            case L'"': out += inAttribute ? L"&quot;" : L"\""; break;
            case L'\t': out += L"&#x9;"; break;
            case L'\n': out += L"&#xA;"; break;
            case L'\r': out += L"&#xD;"; break;
            // Appends n units, so a surrogate pair stays together.
            default: out.append(s, i, n);
        }
        i += n;
    }
}

// <tag name="...">, or <tag><name>...</name> when the name holds units an attribute cannot.
void AppendOpenTag(std::wstring& out, const wchar_t* tag, const std::wstring& name) {
    out += L"<";
    out += tag;
    if (AllXmlChars(name)) {
        out += L" name=\"";
        AppendEscaped(out, name, true);
        out += L"\">";
    } else {
        out += L"><name>";
        AppendEscaped(out, name, false);
        out += L"</name>";
    }
}

}  // namespace

std::string SerializeSettings(const SettingsData& data) {
    std::wstring text = L"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n<settings>\r\n";
    for (const SettingsSection& s : data.Sections()) {
        text += L"\t";
        AppendOpenTag(text, L"section", s.name);
        text += L"\r\n";
        for (const auto& kv : s.keys) {
            text += L"\t\t";
            AppendOpenTag(text, L"key", kv.first);
            // The same test as in AppendOpenTag: a key whose name is an element gets its value in
            // an element too. ParseSettings looks for that value element when the name attribute
            // is absent.
            if (!AllXmlChars(kv.first)) text += L"<value>";
            AppendEscaped(text, kv.second, false);
            if (!AllXmlChars(kv.first)) text += L"</value>";
            text += L"</key>\r\n";
        }
        text += L"\t</section>\r\n";
    }
    text += L"</settings>\r\n";
    // The byte order mark for little-endian UTF-16, which DecodeText goes by; the loop below
    // writes the low byte first to match.
    std::string bytes = "\xFF\xFE";
    bytes.reserve(2 + text.size() * 2);
    for (wchar_t c : text) {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>((c >> 8) & 0xFF));
    }
    return bytes;
}

// ---- Reading

namespace {

struct XmlNode {
    bool isText = false;
    std::wstring name;  // element name, or the text of a text node
    std::vector<std::pair<std::wstring, std::wstring>> attrs;
    std::vector<XmlNode> kids;

    const std::wstring* Attr(const wchar_t* attr) const {
        for (const auto& a : attrs)
            if (a.first == attr) return &a.second;
        return nullptr;
    }
};

class XmlReader {
public:
    explicit XmlReader(const std::wstring& text) : m_s(text) {}

    bool ReadDocument(XmlNode& root) {
        if (!SkipMisc()) return false;
        if (!At(L"<") || !ReadElement(root, 0)) return false;
        // After the root element only blanks, comments and processing instructions may follow.
        return SkipMisc() && m_i == m_s.size();
    }

private:
    // m_i may equal the size but must not exceed it, or compare would throw. At the very end the
    // compared piece is empty, so no literal matches.
    bool At(const wchar_t* lit) const { return m_s.compare(m_i, wcslen(lit), lit) == 0; }
    bool IsBlank() const { return m_i < m_s.size() && (m_s[m_i] == L' ' || m_s[m_i] == L'\t' || m_s[m_i] == L'\r' || m_s[m_i] == L'\n'); }
    void SkipBlanks() { while (IsBlank()) ++m_i; }
    bool SkipPast(const wchar_t* end) {
        const size_t p = m_s.find(end, m_i);
        if (p == std::wstring::npos) return false;
        m_i = p + wcslen(end);
        return true;
    }
    // Blanks, comments and processing instructions (the XML declaration among them).
    bool SkipMisc() {
        for (;;) {
            SkipBlanks();
            if (At(L"<?")) {
                if (!SkipPast(L"?>")) return false;
            } else if (At(L"<!--")) {
                if (!SkipPast(L"-->")) return false;
            } else {
                return true;
            }
        }
    }
    static bool IsNameChar(wchar_t c) {
        // Wider than XML's own rule: a name is any run of characters without these separators, so
        // it may also begin with a digit.
        return c != 0 && !wcschr(L" \t\r\n<>/=\"'&!?", c);
    }
    bool ReadName(std::wstring& name) {
        const size_t start = m_i;
        while (m_i < m_s.size() && IsNameChar(m_s[m_i])) ++m_i;
        name.assign(m_s, start, m_i - start);
        return !name.empty();
    }
    bool ReadReference(std::wstring& out) {
        const size_t end = m_s.find(L';', m_i);
        // Counted from the ampersand, this leaves at most 11 characters before the semicolon. The
        // highest code point needs 8, as in #x10FFFF.
        if (end == std::wstring::npos || end - m_i > 12) return false;
        const std::wstring ref = m_s.substr(m_i + 1, end - m_i - 1);
        m_i = end + 1;
        if (ref == L"amp") out += L'&';
        else if (ref == L"lt") out += L'<';
        else if (ref == L"gt") out += L'>';
        else if (ref == L"quot") out += L'"';
        else if (ref == L"apos") out += L'\'';
        else if (ref.size() > 1 && ref[0] == L'#') {
            const bool hex = ref[1] == L'x';
            const std::wstring digits = ref.substr(hex ? 2 : 1);
            if (digits.empty()) return false;
            unsigned long v = 0;
            for (wchar_t c : digits) {
                unsigned d;
                if (c >= L'0' && c <= L'9') d = c - L'0';
                else if (hex && c >= L'a' && c <= L'f') d = c - L'a' + 10;
                else if (hex && c >= L'A' && c <= L'F') d = c - L'A' + 10;
                else return false;
                v = v * (hex ? 16 : 10) + d;
                // Checked after each digit, so v stays far below the range of its type however
                // many digits follow.
                if (v > 0x10FFFF) return false;
            }
            if (v == 0) return false;
            // Code points above 0xFFFF become two units: 0x1F600 less 0x10000 is 0xF600, which
            // gives 0xD83D and 0xDE00.
            if (v >= 0x10000) {
                v -= 0x10000;
                out += static_cast<wchar_t>(0xD800 + (v >> 10));
                out += static_cast<wchar_t>(0xDC00 + (v & 0x3FF));
            } else {
                out += static_cast<wchar_t>(v);
            }
        } else {
            return false;
        }
        return true;
    }
    bool ReadAttributes(XmlNode& node) {
        for (;;) {
            const size_t before = m_i;
            SkipBlanks();
            // The closing characters are left unread, because ReadElement has to see which of the
            // two forms it is.
            if (At(L"/>") || At(L">")) return true;
            if (m_i == before) return false;  // attributes are separated by blanks
            std::wstring name, value;
            if (!ReadName(name)) return false;
            SkipBlanks();
            if (!At(L"=")) return false;
            ++m_i;
            SkipBlanks();
            if (m_i >= m_s.size() || (m_s[m_i] != L'"' && m_s[m_i] != L'\'')) return false;
            const wchar_t quote = m_s[m_i++];
            while (m_i < m_s.size() && m_s[m_i] != quote) {
                if (m_s[m_i] == L'<') return false;
                // A referenced character goes into the value as it is, so a tab written by
                // AppendEscaped stays a tab, while a bare one becomes a space below.
                if (m_s[m_i] == L'&') {
                    if (!ReadReference(value)) return false;
                } else {
                    // Blanks in attribute values read as spaces, as XML has them.
                    const wchar_t c = m_s[m_i++];
                    value += (c == L'\t' || c == L'\r' || c == L'\n') ? L' ' : c;
                }
            }
            if (m_i >= m_s.size()) return false;
            ++m_i;
            node.attrs.emplace_back(std::move(name), std::move(value));
        }
    }
    bool ReadElement(XmlNode& node, int depth) {
        // Elements are read by recursion, so this bounds the use of the thread's stack. The root
        // has depth 0.
        if (depth > 32) return false;
        ++m_i;  // '<'
        if (!ReadName(node.name) || !ReadAttributes(node)) return false;
        if (At(L"/>")) {
            m_i += 2;
            return true;
        }
        ++m_i;  // '>'
        std::wstring text;
        // Text gathers across references, comments and CDATA and becomes one node when a child
        // element or the end tag comes. Flushing before the child keeps text and c elements in
        // their order, which ContentOf depends on.
        auto flushText = [&] {
            if (text.empty()) return;
            XmlNode t;
            t.isText = true;
            t.name = std::move(text);
            node.kids.push_back(std::move(t));
            text.clear();
        };
        for (;;) {
            if (m_i >= m_s.size()) return false;
            const wchar_t c = m_s[m_i];
            if (c == L'&') {
                // The character is added without the line-end folding below, so a CR written as a
                // reference survives.
                if (!ReadReference(text)) return false;
            } else if (c != L'<') {
                // Parsers fold CR LF and lone CR to LF; a CR that is data is written as a reference.
                if (c == L'\r') {
                    text += L'\n';
                    if (++m_i < m_s.size() && m_s[m_i] == L'\n') ++m_i;
                    continue;
                }
                text += c;
                ++m_i;
            } else if (At(L"</")) {
                m_i += 2;
                std::wstring name;
                if (!ReadName(name) || name != node.name) return false;
                SkipBlanks();
                if (!At(L">")) return false;
                ++m_i;
                flushText();
                return true;
            } else if (At(L"<!--")) {
                if (!SkipPast(L"-->")) return false;
            } else if (At(L"<![CDATA[")) {
                const size_t start = m_i + 9;
                const size_t end = m_s.find(L"]]>", start);
                if (end == std::wstring::npos) return false;
                text.append(m_s, start, end - start);
                m_i = end + 3;
            } else if (At(L"<?")) {
                if (!SkipPast(L"?>")) return false;
            } else if (At(L"<!")) {
                return false;  // no document type declarations
            } else {
                flushText();
                XmlNode kid;
                if (!ReadElement(kid, depth + 1)) return false;
                node.kids.push_back(std::move(kid));
            }
        }
    }

    const std::wstring& m_s;
    size_t m_i = 0;
};

// Text and <c x="hex"/> units of an element, in order.
bool ContentOf(const XmlNode& node, std::wstring& out) {
    // Elements other than c are passed over, and the text is appended to out, not assigned. Blanks
    // count as content, since they may be part of a value.
    for (const XmlNode& kid : node.kids) {
        if (kid.isText) {
            out += kid.name;
        } else if (kid.name == L"c") {
            const std::wstring* x = kid.Attr(L"x");
            // One to four hex digits describe exactly one 16-bit unit, so v cannot grow beyond
            // what a wchar_t holds.
            if (!x || x->empty() || x->size() > 4) return false;
            unsigned v = 0;
            for (wchar_t c : *x) {
                if (c >= L'0' && c <= L'9') v = v * 16 + (c - L'0');
                else if (c >= L'A' && c <= L'F') v = v * 16 + (c - L'A' + 10);
                else if (c >= L'a' && c <= L'f') v = v * 16 + (c - L'a' + 10);
                else return false;
            }
            out += static_cast<wchar_t>(v);
        }
    }
    return true;
}

const XmlNode* Kid(const XmlNode& node, const wchar_t* name) {
    for (const XmlNode& kid : node.kids)
        if (!kid.isText && kid.name == name) return &kid;
    return nullptr;
}

// The name attribute, else the <name> element.
bool NameOf(const XmlNode& node, std::wstring& name) {
    if (const std::wstring* a = node.Attr(L"name")) {
        name = *a;
        return true;
    }
    const XmlNode* n = Kid(node, L"name");
    // An element with neither form of name is an error, and ParseSettings then refuses the whole
    // text.
    return n && ContentOf(*n, name);
}

bool DecodeText(const std::string& bytes, std::wstring& text) {
    const auto b = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    // The leading bytes alone decide the encoding; the one named in the XML declaration is not
    // consulted. Without a UTF-16 mark the text is taken as UTF-8, with or without its own mark.
    if (bytes.size() >= 2 && ((b(0) == 0xFF && b(1) == 0xFE) || (b(0) == 0xFE && b(1) == 0xFF))) {
        // An odd size means half a unit at the end, so the text is refused rather than cut.
        if (bytes.size() % 2) return false;
        const bool big = b(0) == 0xFE;
        for (size_t i = 2; i < bytes.size(); i += 2)
            text += static_cast<wchar_t>(big ? (b(i) << 8) | b(i + 1) : b(i) | (b(i + 1) << 8));
        return true;
    }
    size_t start = bytes.size() >= 3 && b(0) == 0xEF && b(1) == 0xBB && b(2) == 0xBF ? 3 : 0;
    // Empty input is valid and has to return here, because MultiByteToWideChar treats a length of
    // zero as an error.
    if (start == bytes.size()) return true;
    // The first call only measures and the second converts. With MB_ERR_INVALID_CHARS malformed
    // UTF-8 fails instead of being replaced by substitute characters.
    const int n = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data() + start,
                                        static_cast<int>(bytes.size() - start), nullptr, 0);
    if (n <= 0) return false;
    text.resize(static_cast<size_t>(n));
    return ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data() + start,
                                 static_cast<int>(bytes.size() - start), text.data(), n) == n;
}

}  // namespace

bool ParseSettings(const std::string& bytes, SettingsData& data) {
    std::wstring text;
    if (!DecodeText(bytes, text)) return false;
    // An empty or blank text counts as settings without sections, not as a failure.
    if (text.find_first_not_of(L" \t\r\n") == std::wstring::npos) {
        data = SettingsData();
        return true;
    }
    XmlNode root;
    if (!XmlReader(text).ReadDocument(root) || root.name != L"settings") return false;
    SettingsData result;
    for (const XmlNode& sec : root.kids) {
        // This passes over the indentation between elements, which arrives as text nodes, and
        // elements of other names.
        if (sec.isText || sec.name != L"section") continue;
        std::wstring sectionName;
        if (!NameOf(sec, sectionName)) return false;
        for (const XmlNode& key : sec.kids) {
            if (key.isText || key.name != L"key") continue;
            std::wstring keyName, value;
            if (!NameOf(key, keyName)) return false;
            // With a name attribute the key's own content is the value. Otherwise the value
            // element holds it, and if there is none the key's content is used, where ContentOf
            // skips the name element.
            const XmlNode* v = key.Attr(L"name") ? nullptr : Kid(key, L"value");
            if (!ContentOf(v ? *v : key, value)) return false;
            // Going through Set merges sections whose names differ only in case, and for a
            // repeated key the last value stays.
            result.Set(sectionName, keyName, value);
        }
    }
    // The caller's data is replaced only here, so after a false result it still holds what it had
    // before.
    data = std::move(result);
    return true;
}

}  // namespace kbs
