/*
 * Pins, by tables of input and expected text, how attribute values are quoted for a connection
 * string and how such a string is printed with its password value left out.
 */
#include <gtest/gtest.h>

#include "ConnectionString.h"

namespace {

TEST(ConnectionString, QuotesOnlyValuesThatNeedIt)
{
    // In these cases ';' and braces bring quoting, while blanks, commas and '=' do not. A '}'
    // inside is doubled: a}b becomes {a}}b}.
    const struct { const char* value; const char* expected; } cases[] = {
        {"", ""},
        {"dbserver,1433", "dbserver,1433"},
        {"pa ss=word", "pa ss=word"},
        {"a;b", "{a;b}"},
        {"x;Database=master", "{x;Database=master}"},
        {"{x", "{{x}"},
        {"a}b", "{a}}b}"},
        {"}", "{}}}"},
    };
    for (const auto& c : cases) EXPECT_EQ(OdbcAttributeValue(c.value), c.expected) << c.value;
}

} // namespace

namespace {

TEST(ConnectionString, PrintedWithoutThePasswordValue)
{
    // The key counts as Pwd, PWD or Password, but pwd as a value stays. A braced value ends at its
    // single '}', so {se;c}}r=et} goes whole.
    const struct { const char* cs; const char* expected; } cases[] = {
        {"Driver={SQL Server};Server=db;Uid=sa;Pwd=secret;", "Driver={SQL Server};Server=db;Uid=sa;Pwd=;"},
        {"Server=db;Pwd={se;c}}r=et};Database=x;", "Server=db;Pwd=;Database=x;"},
        {"Server=db;PWD=abc", "Server=db;PWD="},
        {"Server=db;Password={a}}b};Uid=u;", "Server=db;Password=;Uid=u;"},
        {"Server=db;Uid=pwd;", "Server=db;Uid=pwd;"},
        {"Server=db;Pwd=;", "Server=db;Pwd=;"},
    };
    for (const auto& c : cases) {
        const std::string got = ConnectionStringWithoutPassword(c.cs);
        EXPECT_EQ(got, c.expected) << c.cs;
    }
    // Built the way the store builds it, with a password that needs braces.
    const std::string built = "Driver={SQL Server};Server=db;Trusted_Connection=no;Database=site;Uid=sa;Pwd=" +
                              OdbcAttributeValue("p;w}d=1") + ";";
    const std::string printed = ConnectionStringWithoutPassword(built);
    EXPECT_EQ(printed.find("p;w"), std::string::npos);
    EXPECT_EQ(printed.find("d=1"), std::string::npos);
    EXPECT_NE(printed.find("Uid=sa;Pwd=;"), std::string::npos);
}

} // namespace
