// name=value pieces joined by "/".
#include "foundation/QovParamList.h"

#include "foundation/QovDecimalText.h"
#include "foundation/QovLiteral.h"
#include "foundation/QovMessage.h"
#include "foundation/QovStringList.h"

bool CQovParamList::ParseText(const std::wstring& text) {
    QovSplitText(text, L'/', *this);
    return true;
}

std::wstring CQovParamList::GetText() const {
    std::wstring text;
    QovJoinText(*this, text, L"/");
    return text;
}

int CQovParamList::GetInt(const std::wstring& name, int defaultValue) const {
    std::wstring value = QovGetNamedValue(*this, name);
    // The default stands in only for an empty or missing value; other text goes to the decimal
    // reader, whatever it holds.
    return value.empty() ? defaultValue : QovReadDecimalInt(value.c_str());
}

bool CQovParamList::GetBool(const std::wstring& name, bool defaultValue) const {
    // Any non-zero number counts as true, so "flag=2" reads as true and "flag=0" as false.
    return GetInt(name, defaultValue ? 1 : 0) != 0;
}

COLORREF CQovParamList::GetColor(const std::wstring& name, COLORREF defaultValue) const {
    std::wstring value = QovGetNamedValue(*this, name);
    return value.empty() ? defaultValue : QovHexTextToColor(value);
}

void CQovParamList::SetInt(const std::wstring& name, int value) { AddValue(name, QovIntToStr(value)); }

void CQovParamList::SetBool(const std::wstring& name, bool value) { SetInt(name, value ? 1 : 0); }

void CQovParamList::SetColor(const std::wstring& name, COLORREF value) { AddValue(name, QovColorToHexText(value)); }

// All setters end here. As readers take the first item of a name, SetInt("w", 5) followed by
// SetInt("w", 7) still reads back as 5.
void CQovParamList::AddValue(const std::wstring& name, const std::wstring& text) { push_back(name + L"=" + text); }
