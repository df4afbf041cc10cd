// The stored date-time text "YYYY-MM-DD hh:mm:ss" and its compact form "YYYYMMDDThh:mm:ss".
#include "foundation/QovDateTime.h"

#include "foundation/QovDateTimeParts.h"
#include "foundation/QovDecimalText.h"
#include "foundation/QovGlobal.h"
#include "winlayer/strings.h"

#include <cwchar>

namespace {

constexpr int kFirstStoredYear = 1990;
constexpr int kLastStoredYear = 2050;

std::wstring FormatStored(const QovDateTimeParts& p) {
    return wstr::Format(L"%04d-%02d-%02d %02d:%02d:%02d", p.year, p.month, p.day, p.hour, p.minute, p.second);
}

}  // namespace

std::wstring QovDateTimeToString(const CQovDateTime& value) {
    // Stored texts must always pass the strict reader, so anything it would refuse is written as now.
    QovDateTimeParts p;
    if (!QovGetDateTimeParts(value, p) || p.year < kFirstStoredYear || p.year > kLastStoredYear)
        QovGetDateTimeParts(QovGetCurrentTime(), p);
    return FormatStored(p);
}

std::wstring QovTimeToString(__time64_t t) { return QovDateTimeToString(CQovDateTime::FromTimeT(t)); }

bool QovStringToDateTimeEx(const wchar_t* text, CQovDateTime& out, std::wstring& error) {
    out = QovGetCurrentTime();
    if (!text) {
        error = L"NULL pointer";
        return false;
    }
    if (std::wcslen(text) != 19) {
        error = L"Invalid date time format";
        return false;
    }
    // The separators between the fields are not checked.
    QovDateTimeParts p;
    p.year = QovReadDecimalInt(text + 0);
    p.month = QovReadDecimalInt(text + 5);
    p.day = QovReadDecimalInt(text + 8);
    p.hour = QovReadDecimalInt(text + 11);
    p.minute = QovReadDecimalInt(text + 14);
    p.second = QovReadDecimalInt(text + 17);
    const wchar_t* fault = nullptr;
    if (p.year < kFirstStoredYear || p.year > kLastStoredYear)
        fault = L"Invalid date time format (year)";
    else if (p.month < 1 || p.month > 12)
        fault = L"Invalid date time format (month)";
    // A day past the end of its month would read as success and then be written back as now.
    else if (p.day < 1 || p.day > QovDaysInMonth(p.year, p.month))
        fault = L"Invalid date time format (day)";
    else if (p.hour < 0 || p.hour > 23)
        fault = L"Invalid date time format (hour)";
    else if (p.minute < 0 || p.minute > 59)
        fault = L"Invalid date time format (minute)";
    else if (p.second < 0 || p.second > 59)
        fault = L"Invalid date time format (second)";
    if (fault) {
        error = fault;
        return false;
    }
    out = QovDateTimeFromParts(p);
    return true;
}

bool QovStringToDateTime(const wchar_t* text, CQovDateTime& out) {
    std::wstring error;
    if (QovStringToDateTimeEx(text, out, error))
        return true;
    MorvekGetGlobal()->WriteLog(error);
    return false;
}

CQovDateTime QovStringToDateTimeOrNow(const wchar_t* text) {
    CQovDateTime value;
    // A failed read leaves now in value.
    QovStringToDateTime(text, value);
    return value;
}

std::wstring QovDateTimeToIsoString(const CQovDateTime& value) {
    QovDateTimeParts p;
    if (!QovGetDateTimeParts(value, p))
        return std::wstring();
    return wstr::Format(L"%04d%02d%02dT%02d:%02d:%02d", p.year, p.month, p.day, p.hour, p.minute, p.second);
}

bool QovIsoStringToDateTime(const wchar_t* text, CQovDateTime& out, std::wstring& error) {
    if (!text) {
        out = QovGetCurrentTime();
        error = L"NULL pointer";
        return false;
    }
    std::wstring compact(text);
    if (compact.size() != 17) {
        out = QovGetCurrentTime();
        error = L"Invalid date time format";
        return false;
    }
    // YYYYMMDDThh:mm:ss -> YYYY-MM-DD hh:mm:ss: the "T" at index 8 becomes the blank.
    std::wstring stored = compact.substr(0, 4) + L"-" + compact.substr(4, 2) + L"-" + compact.substr(6, 2) + L" " +
                          compact.substr(9);
    return QovStringToDateTimeEx(stored.c_str(), out, error);
}
