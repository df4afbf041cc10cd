// A few named values in one line of text: name=value pieces joined by "/" (a window's look or
// placement in one document parameter or meta value). Values must not hold "/"; nothing escapes it.
#pragma once

#include "foundation/QovTypes.h"

#include <windows.h>

#include <string>

class CQovParamList : public QovStringArray {
public:
    CQovParamList() = default;
    explicit CQovParamList(const std::wstring& text) { ParseText(text); }
    ~CQovParamList() = default;

    // Appends the pieces; the list is not cleared first.
    bool ParseText(const std::wstring& text);
    std::wstring GetText() const;

    // The first item of the name (without regard to case) wins; an empty or missing value gives the default.
    int GetInt(const std::wstring& name, int defaultValue) const;
    bool GetBool(const std::wstring& name, bool defaultValue) const;
    COLORREF GetColor(const std::wstring& name, COLORREF defaultValue) const;

    // Writers append; they never replace an earlier item of the same name.
    void SetInt(const std::wstring& name, int value);
    void SetBool(const std::wstring& name, bool value);
    void SetColor(const std::wstring& name, COLORREF value);
    void AddValue(const std::wstring& name, const std::wstring& text);
};
