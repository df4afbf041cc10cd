// Values as single-quoted literals of query texts.
#include "foundation/QovLiteral.h"

#include "winlayer/strings.h"

std::wstring QovStringToSqlLiteral(const std::wstring& text, const std::wstring& prefix) {
    if (text.empty())
        return L"NULL";
    std::wstring literal = prefix;
    literal.reserve(prefix.size() + text.size() + 2);
    literal += L'\'';
    // A NUL stays as well: queries travel as counted texts and the engine reads a literal up to its
    // closing quote, so a title holding one is still found by its own literal.
    for (wchar_t ch : text) {
        if (ch == L'\'')
            literal += L'\'';
        literal += ch;
    }
    literal += L'\'';
    return literal;
}

std::wstring QovStringToSqlLiteral(const wchar_t* text, const wchar_t* prefix) {
    return QovStringToSqlLiteral(wstr::FromPtr(text), wstr::FromPtr(prefix));
}

std::wstring QovDateTimeToSqlLiteral(const CQovDateTime& value) { return L"'" + QovDateTimeToString(value) + L"'"; }

std::wstring QovDateTimeToSqlLiteral(__time64_t t) { return QovDateTimeToSqlLiteral(CQovDateTime::FromTimeT(t)); }

std::wstring QovColorToSqlLiteral(COLORREF color) { return L"'" + QovColorToHexText(color) + L"'"; }
