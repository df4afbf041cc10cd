// The layout every saved XML document gets: text between tags trimmed, each element on a line of its
// own, indented by one tab per level.
#include "exchange/QovXml.h"

#include "foundation/QovStringList.h"

namespace {

constexpr size_t kMaxPrettyLength = 10240;

// Every run between a ">" and the next "<" loses its white space at both ends (a run of white space
// alone disappears).
void TrimBetweenTags(std::wstring& text) {
    size_t afterGt = std::wstring::npos;
    for (size_t i = 1; i < text.size(); ++i) {
        if (text[i] == L'>') {
            afterGt = i + 1;
        } else if (text[i] == L'<' && afterGt != std::wstring::npos) {
            size_t start = afterGt, end = i;
            while (start < end && QovIsSpace(text[start])) ++start;
            while (end > start && QovIsSpace(text[end - 1])) --end;
            const size_t removedFront = start - afterGt;
            const size_t removedBack = i - end;
            if (removedBack) text.erase(end, removedBack);
            if (removedFront) text.erase(afterGt, removedFront);
            i -= removedFront + removedBack;
            afterGt = std::wstring::npos;
        }
    }
}

void Unindent(std::wstring& indent) {
    if (!indent.empty()) indent.pop_back();
}

}  // namespace

bool QovXmlPrettyPrint(std::wstring& text) {
    if (text.size() > kMaxPrettyLength) return true;
    TrimBetweenTags(text);
    if (text.empty()) return true;
    std::wstring out;
    out.reserve(text.size() * 2);
    out += text[0];
    std::wstring indent = L"\t";
    size_t lastLt = text[0] == L'<' ? 0 : std::wstring::npos;  // the last "<" copied so far
    for (size_t i = 1; i < text.size(); ++i) {
        const wchar_t c = text[i];
        const wchar_t next = i + 1 < text.size() ? text[i + 1] : 0;
        if (c == L'<' && next == L'/') {
            Unindent(indent);
            const bool afterEmptyElement = i >= 2 && text[i - 2] == L'/' && text[i - 1] == L'>';
            const bool afterClosingTag =
                lastLt != std::wstring::npos && lastLt + 1 < text.size() && text[lastLt + 1] == L'/';
            if (afterEmptyElement || afterClosingTag) out += L"\n" + indent;
        } else if (c == L'>' && text[i - 1] == L'/') {
            Unindent(indent);
        } else if (c == L'<') {
            out += L"\n" + indent;
            indent += L'\t';
        }
        if (c == L'<') lastLt = i;
        out += c;
    }
    text.swap(out);
    return true;
}
