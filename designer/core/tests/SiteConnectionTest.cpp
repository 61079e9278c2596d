/*
 * Checks the SQL Server connection string built from the site settings, first as text against
 * fixed results and then by opening a connection with it. The second test needs a test database.
 */
#include <gtest/gtest.h>

#include "DbTestSettings.h"
#include "SiteConnection.h"
#include "TransitWriter.h"

namespace {

TEST(BuildSiteConnectionString, KeepsTheFormAndQuotesOnlyWhatNeedsIt)
{
    // Values with a semicolon or a brace are put in braces, and a closing brace inside is doubled:
    // p} becomes {p}}}. The port belongs to the server value, so h}x gives {h}}x,1433}. Spaces and
    // backslashes need no quoting.
    const struct {
        const char *server, *db, *user, *password, *expected;
    } cases[] = {
        {"dbhost", "DorvSQL", "sa", "secret",
         "Driver={SQL Server};Server=dbhost,1433;Trusted_Connection=no;Database=DorvSQL;Uid=sa;Pwd=secret;"},
        {"10.0.0.5\\SQLEXPRESS", "Dorv SQL", "op", "",
         "Driver={SQL Server};Server=10.0.0.5\\SQLEXPRESS,1433;Trusted_Connection=no;Database=Dorv SQL;Uid=op;Pwd=;"},
        {"dbhost", "DorvSQL", "sa", "a;Database=master",
         "Driver={SQL Server};Server=dbhost,1433;Trusted_Connection=no;Database=DorvSQL;Uid=sa;Pwd={a;Database=master};"},
        {"h}x", "D", "u{", "p}",
         "Driver={SQL Server};Server={h}}x,1433};Trusted_Connection=no;Database=D;Uid={u{};Pwd={p}}};"},
    };
    for (const auto& c : cases) {
        SiteSettings s;
        s.dbServer = c.server;
        s.dbName = c.db;
        s.dbUser = c.user;
        s.dbPassword = c.password;
        EXPECT_EQ(BuildSiteConnectionString(s), wxString(c.expected)) << c.password;
    }
}

// The string the designer builds reaches the site database through the driver name.
TEST(BuildSiteConnectionString, ConnectsToTheSiteDatabase)
{
    DORV_REQUIRE_TEST_DB();
    TransitWriter w;
    EXPECT_EQ(w.Connect(BuildSiteConnectionString(TestSiteSettings())), 1);
}

} // namespace
