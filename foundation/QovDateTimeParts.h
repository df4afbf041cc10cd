// Calendar fields of a date-time, shared by the date-time sources.
#pragma once

#include "foundation/QovDateTime.h"

struct QovDateTimeParts {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    int dayOfWeek = 0;  // 1 = Sunday; filled by QovGetDateTimeParts only
    // A real calendar date (years 100 to 9999) and time of day.
    bool IsValid() const;
};

long long QovDaysFromCivil(int year, int month, int day);  // days from 1899-12-30
void QovCivilFromDays(long long days, int& year, int& month, int& day);
int QovDaysInMonth(int year, int month);  // 0 for a month outside 1 to 12
// The fields of a valid value, rounded to whole seconds; false for any other value.
bool QovGetDateTimeParts(const CQovDateTime& value, QovDateTimeParts& parts);
CQovDateTime QovDateTimeFromParts(const QovDateTimeParts& parts);  // invalid for impossible fields
