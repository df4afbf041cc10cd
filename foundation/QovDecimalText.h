// Reading a decimal integer the way stored texts expect it (wcstol's rule, held to 32 bits).
#pragma once

// Leading white space, an optional sign, then digits up to the first other character; 0 when no
// digit comes first; values beyond 32 bits clamp to INT_MIN / INT_MAX. A null text gives 0.
// When end is given it receives the position after the last character read (the text itself when
// no digit was read).
int QovReadDecimalInt(const wchar_t* text, const wchar_t** end = nullptr);
