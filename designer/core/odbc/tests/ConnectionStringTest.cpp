#include <gtest/gtest.h>

#include "ConnectionString.h"

namespace {

TEST(ConnectionString, QuotesOnlyValuesThatNeedIt)
{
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
