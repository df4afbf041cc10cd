/*
 * Reads the number at the front of a text in one pass and reports where it stopped, which lets the
 * date-time readers move from field to field.
 */
#include "foundation/QovDecimalText.h"

#include <climits>
#include <cwctype>

int QovReadDecimalInt(const wchar_t* text, const wchar_t** end) {
    // Set first, so both early returns leave the caller at the start of the text, before blanks or
    // a sign.
    if (end)
        *end = text;
    if (!text)
        return 0;
    const wchar_t* p = text;
    while (*p && std::iswspace(*p))
        ++p;
    bool negative = false;
    if (*p == L'+' || *p == L'-')
        negative = *p++ == L'-';
    if (*p < L'0' || *p > L'9')
        return 0;
    long long value = 0;
    for (; *p >= L'0' && *p <= L'9'; ++p) {
        // Stop growing once past the limits; the remaining digits are still consumed.
        if (value <= static_cast<long long>(INT_MAX) + 1)
            value = value * 10 + (*p - L'0');
    }
    if (end)
        *end = p;
    if (negative)
        return value > static_cast<long long>(INT_MAX) + 1 ? INT_MIN : static_cast<int>(-value);
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}
