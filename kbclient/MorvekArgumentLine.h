// Argument lines of the product's programs and library entries: "/Name=value" switches separated by
// blanks, read back by splitting at every blank-and-slash, with values put in as they are (there is
// no quoting). So a value that holds " /" would start a switch of its own, and a line break or NUL
// would end the line: such values are refused. Placeholders %1 ... %9 are filled in one pass, so a
// value that holds "%2" stays as it is.
#pragma once

#include <windows.h>

#include <initializer_list>
#include <string>

// A value for a placeholder, or a whole switch that this code built itself from checked values (the
// save-location argument), which is put in without the check.
class MorvekLineValue {
public:
    MorvekLineValue(const std::wstring& value) : m_text(value) {}
    MorvekLineValue(const wchar_t* value) : m_text(value ? value : L"") {}
    static MorvekLineValue Switch(const std::wstring& text) {
        MorvekLineValue v(text);
        v.m_switch = true;
        return v;
    }
    const std::wstring& Text() const { return m_text; }
    bool IsSwitch() const { return m_switch; }

private:
    std::wstring m_text;
    bool m_switch = false;
};

// TRUE when the value can stand in a line as one switch's value.
BOOL MorvekIsLineValue(const std::wstring& value);
// The template with %1 ... %n replaced in one pass (a placeholder above n stays). FALSE, line empty
// and one log line naming the template's first switch (not the values), when a value is refused.
BOOL MorvekFormatArgumentLine(const std::wstring& tmpl, std::initializer_list<MorvekLineValue> values,
                              std::wstring& line);
// The same, with the refusal as an empty text.
std::wstring MorvekFormatArgumentLine(const std::wstring& tmpl, std::initializer_list<MorvekLineValue> values);

// Window and process handles as signed decimal numbers, sign-extended to 64 bits.
std::wstring MorvekHandleToText(const void* handle);
