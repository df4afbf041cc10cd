/*
 * Converts RTF to plain text or to an HTML body with one reader and two outputs. RtfReader goes
 * through the source once, keeps the state of the open groups on a stack and passes runs of text,
 * tabs and breaks to an RtfSink, where TextSink or HtmlSink builds the result. Characters written
 * as bytes wait apart from those already decoded, so everything pending must be flushed before a
 * break, a format change or a group edge; otherwise text would come out in the wrong order or
 * format.
 */
#include "product/QovTools/impl/QovToolsRtf.h"

#include <windows.h>

#include <cwctype>
#include <set>
#include <vector>

#include "product/QovTools/impl/QovToolsHtml.h"

namespace {

struct Format {
    bool bold = false, italic = false, underline = false;
    bool operator==(const Format& o) const { return bold == o.bold && italic == o.italic && underline == o.underline; }
};

struct GroupState {
    Format format;
    bool skip = false;
    int uc = 1;
};

// What the reader hands on: characters with their format, and breaks.
class RtfSink {
public:
    virtual ~RtfSink() = default;
    virtual void Text(const std::wstring& text, const Format& format) = 0;
    virtual void Paragraph() = 0;
    virtual void Line() = 0;
    virtual void Tab(const Format& format) = 0;
};

// Words that open a group of tables, properties, notes and the like instead of running text;
// meeting one skips the rest of its group, inner groups included.
const std::set<std::string>& SkippedDestinations() {
    static const std::set<std::string> names = {
        "fonttbl", "colortbl", "stylesheet", "info", "pict", "object", "header", "footer", "headerl", "headerr",
        "headerf", "footerl", "footerr", "footerf", "footnote", "fldinst", "themedata", "colorschememapping",
        "latentstyles", "datastore", "xmlnstbl", "listtable", "listoverridetable", "rsidtbl", "generator",
        "mmathPr", "pgdsctbl", "filetbl", "revtbl", "listtext", "pntext", "pntxtb", "pntxta", "bkmkstart",
        "bkmkend", "xe", "tc", "txe", "annotation", "atnid", "atnauthor", "comment", "blipuid", "wgrffmtfilter",
    };
    return names;
}

class RtfReader {
public:
    RtfReader(const std::wstring& rtf, RtfSink& sink) : m_rtf(rtf), m_sink(sink) {}

    // Returns false only when the input does not begin as RTF; a text that breaks off early still
    // gives what was read.
    bool Run() {
        if (m_rtf.compare(0, 5, L"{\\rtf") != 0) return false;
        std::vector<GroupState> stack;
        GroupState state;
        int pendingSkip = 0;  // stand-in characters after \u still to drop
        for (size_t i = 0; i < m_rtf.size();) {
            const wchar_t c = m_rtf[i];
            if (c == L'{') {
                Flush(state);
                stack.push_back(state);
                ++i;
                continue;
            }
            if (c == L'}') {
                // Done before the outer state returns, because pending bytes take the format of
                // the state passed in.
                Flush(state);
                if (stack.empty()) break;
                state = stack.back();
                stack.pop_back();
                pendingSkip = 0;
                ++i;
                continue;
            }
            // Line breaks in the source only wrap it; \par makes the breaks of the text.
            if (c == L'\r' || c == L'\n') {
                ++i;
                continue;
            }
            if (c != L'\\') {
                if (pendingSkip > 0) --pendingSkip;
                else if (!state.skip) Char(c, state);
                ++i;
                continue;
            }
            // A control symbol or word.
            if (i + 1 >= m_rtf.size()) break;
            const wchar_t s = m_rtf[i + 1];
            if (s == L'\\' || s == L'{' || s == L'}') {
                if (pendingSkip > 0) --pendingSkip;
                else if (!state.skip) Char(s, state);
                i += 2;
                continue;
            }
            if (s == L'\'') {
                const std::wstring hex = m_rtf.substr(i + 2, 2);
                i += 4;
                if (pendingSkip > 0) {
                    --pendingSkip;
                    continue;
                }
                // Bytes are gathered and not decoded one by one, since in a double-byte code page
                // two escapes can make one character.
                if (!state.skip && hex.size() == 2 && std::iswxdigit(hex[0]) && std::iswxdigit(hex[1]))
                    m_bytes.push_back(static_cast<char>(std::wcstoul(hex.c_str(), nullptr, 16)));
                continue;
            }
            // \* marks a destination that a reader may ignore if unknown, so the rest of the group
            // is skipped until its "}" restores the state.
            if (s == L'*') {
                state.skip = true;
                i += 2;
                continue;
            }
            if (!std::iswalpha(s)) {
                if (!state.skip) {
                    if (s == L'~') Char(0x00A0, state);
                    else if (s == L'_') Char(L'-', state);
                    else if (s == L'\r' || s == L'\n') Paragraph(state);
                }
                i += 2;
                continue;
            }
            size_t j = i + 1;
            std::string word;
            while (j < m_rtf.size() && std::iswalpha(m_rtf[j])) word.push_back(static_cast<char>(m_rtf[j++]));
            bool hasParam = false;
            long param = 0;
            const size_t numberStart = j;
            if (j < m_rtf.size() && (m_rtf[j] == L'-' || std::iswdigit(m_rtf[j]))) {
                ++j;
                while (j < m_rtf.size() && std::iswdigit(m_rtf[j])) ++j;
                const std::wstring number = m_rtf.substr(numberStart, j - numberStart);
                if (number != L"-") {
                    hasParam = true;
                    param = std::wcstol(number.c_str(), nullptr, 10);
                }
            }
            // One blank after a control word only ends it: "\b0 x" yields the word b, the
            // parameter 0 and the text "x". A second blank would be text.
            if (j < m_rtf.size() && m_rtf[j] == L' ') ++j;
            i = j;
            Word(word, hasParam, param, state, pendingSkip);
        }
        Flush(state);
        return true;
    }

private:
    void Char(wchar_t c, const GroupState& state) {
        FlushBytes(state);
        m_text.push_back(c);
        m_textFormat = state.format;
    }

    // Decodes the gathered bytes and appends them to m_text, so it has to run before any later
    // character is added, as Char does. MultiByteToWideChar is called twice, first for the length.
    void FlushBytes(const GroupState& state) {
        if (m_bytes.empty()) return;
        const int n = ::MultiByteToWideChar(m_codePage, 0, m_bytes.data(), static_cast<int>(m_bytes.size()), nullptr, 0);
        std::wstring decoded(n > 0 ? n : 0, L'\0');
        if (n > 0)
            ::MultiByteToWideChar(m_codePage, 0, m_bytes.data(), static_cast<int>(m_bytes.size()), decoded.data(), n);
        m_bytes.clear();
        if (!m_text.empty() && !(m_textFormat == state.format)) FlushText();
        m_text += decoded;
        m_textFormat = state.format;
    }

    void FlushText() {
        if (!m_text.empty()) m_sink.Text(m_text, m_textFormat);
        m_text.clear();
    }

    void Flush(const GroupState& state) {
        FlushBytes(state);
        FlushText();
    }

    void Paragraph(const GroupState& state) {
        Flush(state);
        m_sink.Paragraph();
    }

    // Flushes under the old format first, or bytes already read would take the new one.
    void SetFormat(GroupState& state, const Format& format) {
        Flush(state);
        state.format = format;
    }

    void Word(const std::string& word, bool hasParam, long param, GroupState& state, int& pendingSkip) {
        if (SkippedDestinations().count(word)) {
            state.skip = true;
            return;
        }
        // Handled ahead of the skip test, so the code page is taken even within a skipped group;
        // it holds for the whole document and not per group.
        if (word == "ansicpg" && hasParam && param > 0) {
            m_codePage = static_cast<UINT>(param);
            return;
        }
        if (word == "uc" && hasParam) {
            state.uc = param < 0 ? 0 : static_cast<int>(param);
            return;
        }
        if (state.skip) return;
        Format format = state.format;
        // "\b" and "\b1" switch on, "\b0" off.
        const bool on = !hasParam || param != 0;
        if (word == "u" && hasParam) {
            FlushBytes(state);
            long cp = param < 0 ? param + 65536 : param;
            Char(static_cast<wchar_t>(cp), state);
            pendingSkip = state.uc;
        } else if (word == "par" || word == "row" || word == "sect" || word == "page") {
            Paragraph(state);
        } else if (word == "line") {
            Flush(state);
            m_sink.Line();
        } else if (word == "tab" || word == "cell") {
            Flush(state);
            m_sink.Tab(state.format);
        } else if (word == "b") {
            format.bold = on;
            SetFormat(state, format);
        } else if (word == "i") {
            format.italic = on;
            SetFormat(state, format);
        } else if (word == "ul") {
            format.underline = on;
            SetFormat(state, format);
        } else if (word == "ulnone") {
            format.underline = false;
            SetFormat(state, format);
        } else if (word == "plain") {
            SetFormat(state, Format());
        } else if (word == "emdash") {
            Char(0x2014, state);
        } else if (word == "endash") {
            Char(0x2013, state);
        } else if (word == "bullet") {
            Char(0x2022, state);
        } else if (word == "lquote") {
            Char(0x2018, state);
        } else if (word == "rquote") {
            Char(0x2019, state);
        } else if (word == "ldblquote") {
            Char(0x201C, state);
        } else if (word == "rdblquote") {
            Char(0x201D, state);
        }
    }

    // Both are references, so the source and the sink must outlive the reader.
    const std::wstring& m_rtf;
    RtfSink& m_sink;
    UINT m_codePage = 1252;
    std::string m_bytes;
    std::wstring m_text;
    Format m_textFormat;
};

class TextSink : public RtfSink {
public:
    void Text(const std::wstring& text, const Format&) override { out += text; }
    void Paragraph() override { out += L"\r\n"; }
    void Line() override { out += L"\r\n"; }
    void Tab(const Format&) override { out += L"\t"; }
    std::wstring out;
};

// Collects a paragraph's inner markup until its end is reported, as only then is the <p> written.
class HtmlSink : public RtfSink {
public:
    void Text(const std::wstring& text, const Format& format) override {
        std::wstring open, close;
        // Closing tags are put in front of the earlier ones, so bold italic "x" nests as
        // <b><i>x</i></b>.
        if (format.bold) open += L"<b>", close = L"</b>" + close;
        if (format.italic) open += L"<i>", close = L"</i>" + close;
        if (format.underline) open += L"<u>", close = L"</u>" + close;
        m_paragraph += open + QovToolsEscapeHtml(text) + close;
    }
    void Paragraph() override {
        // A paragraph without content would collapse in a browser; the "&nbsp;" keeps its line.
        out += L"<p>" + (m_paragraph.empty() ? std::wstring(L"&nbsp;") : m_paragraph) + L"</p>\r\n";
        m_paragraph.clear();
    }
    void Line() override { m_paragraph += L"<br>"; }
    void Tab(const Format&) override { m_paragraph += L"&nbsp;&nbsp;&nbsp;&nbsp;"; }
    // Must be called after Run, for text that no \par ends would otherwise stay in m_paragraph.
    void End() {
        if (!m_paragraph.empty()) Paragraph();
    }
    std::wstring out;

private:
    std::wstring m_paragraph;
};

}  // namespace

// On failure text is left unchanged. Each \par writes a break, so those at the end are removed.
bool QovToolsRtfToText(const std::wstring& rtf, std::wstring& text) {
    TextSink sink;
    if (!RtfReader(rtf, sink).Run()) return false;
    text = sink.out;
    while (text.size() >= 2 && text.compare(text.size() - 2, 2, L"\r\n") == 0) text.resize(text.size() - 2);
    return true;
}

// Gives a fragment without html or body tags, which QovToolsMakeHtmlPage can wrap.
bool QovToolsRtfToHtmlBody(const std::wstring& rtf, std::wstring& body) {
    HtmlSink sink;
    if (!RtfReader(rtf, sink).Run()) return false;
    sink.End();
    body = sink.out;
    return true;
}
