// Document conditions: FIELD=literal (or <>) terms joined by "and".
#pragma once

#include "product/MorvekCore/engine/KbObjects.h"

namespace kbe {

struct QueryTerm {
    const char* field = nullptr;
    bool noCase = false;
    bool negate = false;
    std::wstring value;
};

// false: a condition it cannot read (the caller answers E_INVALIDARG).
bool ParseCondition(const std::wstring& condition, std::vector<QueryTerm>& terms);
// The condition after an SQL text's "where".
bool ParseSql(const std::wstring& sql, std::vector<QueryTerm>& terms);
bool Matches(const Rec& doc, const std::vector<QueryTerm>& terms);

}  // namespace kbe
