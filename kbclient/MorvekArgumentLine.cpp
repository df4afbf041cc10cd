/*
 * Builds one command line from a template and a list of values. Every value not marked as a switch
 * is checked before any text is assembled, so a refusal leaves no half-built line. A single walk
 * over the template then copies the values in place of their placeholders.
 */
#include "kbclient/MorvekArgumentLine.h"

#include <vector>

#include "foundation/QovGlobal.h"

namespace {

// "/Name" of the switch whose value is placeholder n, or the placeholder itself.
std::wstring SwitchOfPlaceholder(const std::wstring& tmpl, size_t n) {
    const std::wstring mark = L"%" + std::to_wstring(n);
    const size_t at = tmpl.find(mark);
    if (at == std::wstring::npos) return mark;
    const size_t slash = tmpl.rfind(L'/', at);
    const size_t eq = slash == std::wstring::npos ? std::wstring::npos : tmpl.find(L'=', slash);
    // With "/Open /Path=%1" and n = 1, the last slash before the mark is at 6 and the equals sign
    // at 11, so "/Path" comes back.
    return eq != std::wstring::npos && eq < at ? tmpl.substr(slash, eq - slash) : mark;
}

}  // namespace

BOOL MorvekIsLineValue(const std::wstring& value) {
    if (value.find(L" /") != std::wstring::npos) return FALSE;
    for (wchar_t c : value)
        if (c == L'\r' || c == L'\n' || c == L'\0') return FALSE;
    return TRUE;
}

BOOL MorvekFormatArgumentLine(const std::wstring& tmpl, std::initializer_list<MorvekLineValue> values,
                              std::wstring& line) {
    // Cleared before the template is read, so line must not be the same string as tmpl.
    line.clear();
    const std::vector<MorvekLineValue> args(values);
    for (size_t n = 0; n < args.size(); ++n) {
        if (!args[n].IsSwitch() && !MorvekIsLineValue(args[n].Text())) {
            // The value itself is not logged: it may carry anything the caller was given.
            MorvekLog1(L"Refused a command-line value that would add a switch or end the line: %1",
                       SwitchOfPlaceholder(tmpl, n + 1));
            return FALSE;
        }
    }
    std::wstring out;
    out.reserve(tmpl.size() + 64);
    for (size_t i = 0; i < tmpl.size(); ++i) {
        const wchar_t c = tmpl[i];
        // One digit is read, so "%12" is placeholder 1 followed by a 2; "%0" and a placeholder
        // beyond the values are copied as text.
        if (c == L'%' && i + 1 < tmpl.size() && tmpl[i + 1] >= L'1' && tmpl[i + 1] <= L'9') {
            const size_t index = static_cast<size_t>(tmpl[i + 1] - L'1');
            if (index < args.size()) {
                out += args[index].Text();
                ++i;
                continue;
            }
        }
        out.push_back(c);
    }
    line = std::move(out);
    return TRUE;
}

std::wstring MorvekFormatArgumentLine(const std::wstring& tmpl, std::initializer_list<MorvekLineValue> values) {
    std::wstring line;
    MorvekFormatArgumentLine(tmpl, values, line);
    return line;
}

std::wstring MorvekHandleToText(const void* handle) {
    // LONG_PTR is signed, so an all-ones handle gives "-1" in 32-bit and 64-bit builds alike.
    return std::to_wstring(static_cast<long long>(reinterpret_cast<LONG_PTR>(handle)));
}
