// Values as single-quoted literals of query texts.
#include "foundation/QovLiteral.h"

#include <gtest/gtest.h>

TEST(SqlLiteral, Strings) {
    const struct {
        std::wstring text, prefix, literal;
    } cases[] = {
        {L"O'Brien", L"", L"'O''Brien'"},
        {L"", L"NAME=", L"NULL"},
        {L"", L"", L"NULL"},
        {L"Inbox", L"NAME=", L"NAME='Inbox'"},
        {L"'", L"", L"''''"},
        {L"x' OR '1'='1", L"NAME=", L"NAME='x'' OR ''1''=''1'"},
        {L"a'; DROP TABLE t; --", L"", L"'a''; DROP TABLE t; --'"},
        {L"back\\slash \"quoted\"", L"", L"'back\\slash \"quoted\"'"},
        // A NUL is kept like any other character: the engine reads the literal by its quotes.
        {std::wstring(L"a\0' OR 1=1 --", 13), L"", std::wstring(L"'a\0'' OR 1=1 --'", 16)},
        {std::wstring(L"\0", 1), L"N=", std::wstring(L"N='\0'", 5)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QovStringToSqlLiteral(c.text, c.prefix), c.literal) << c.text;
        // The body between the outer quotes never holds a lone quote.
        if (c.literal != L"NULL") {
            std::wstring body = c.literal.substr(c.prefix.size() + 1, c.literal.size() - c.prefix.size() - 2);
            for (size_t i = 0; i < body.size(); ++i) {
                if (body[i] == L'\'') {
                    ASSERT_LT(i + 1, body.size()) << c.text;
                    EXPECT_EQ(body[++i], L'\'') << c.text;
                }
            }
        }
    }
    EXPECT_EQ(QovStringToSqlLiteral(static_cast<const wchar_t*>(nullptr), L"NAME="), L"NULL");
    EXPECT_EQ(QovStringToSqlLiteral(L"it's", static_cast<const wchar_t*>(nullptr)), L"'it''s'");
    EXPECT_EQ(QovStringToSqlLiteral(L"it's", L"N="), L"N='it''s'");
}

TEST(SqlLiteral, DatesAndColors) {
    EXPECT_EQ(QovDateTimeToSqlLiteral(CQovDateTime(2024, 3, 5, 7, 8, 9)), L"'2024-03-05 07:08:09'");
    // An unstorable value is written as now, still a valid literal.
    std::wstring nowLiteral = QovDateTimeToSqlLiteral(CQovDateTime(1980, 1, 1, 0, 0, 0));
    EXPECT_EQ(nowLiteral.size(), 21u);
    EXPECT_EQ(nowLiteral.front(), L'\'');
    EXPECT_EQ(nowLiteral.back(), L'\'');
    CQovDateTime local = CQovDateTime::FromTimeT(1709622489);
    EXPECT_EQ(QovDateTimeToSqlLiteral(static_cast<__time64_t>(1709622489)), QovDateTimeToSqlLiteral(local));
    EXPECT_EQ(QovColorToSqlLiteral(0x00C5FECB), L"'CBFEC5'");
}
