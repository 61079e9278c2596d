/*
 * Runs queries against a real database, apart from two tests that need no connection. The fixture
 * connects and creates a temporary table. Tests insert rows through conn, then allocate a
 * statement on a query, execute it and read the result. Execute already stands on the first row,
 * so reading loops test IsEOF before they read and call MoveNext afterwards. Queries must run on
 * the fixture's own connection, because a temporary table exists only in the session that created
 * it.
 */
#include <gtest/gtest.h>

#include "TestDatabase.h"
#include "odbccore.h"

namespace {

TEST(ODBCQuery, WithoutConnectionNothingRuns)
{
    ODBCConnection conn;
    ODBCQuery q(conn);
    q.AllocStatement();
    EXPECT_FALSE(q.Execute("SELECT 1"));
    // Starting at 7 proves that a failed GetInt overwrites the output with 0 instead of leaving
    // the old value behind.
    int v = 7;
    EXPECT_FALSE(q.GetInt(0, &v));
    EXPECT_EQ(v, 0);
    // Same idea for text: "old" has to be replaced by an empty string when the read fails.
    char buf[8] = "old";
    EXPECT_FALSE(q.GetString(0, buf, sizeof buf));
    EXPECT_STREQ(buf, "");
}

TEST(ODBCQuery, BadCallerBuffersThrow)
{
    ODBCConnection conn;
    ODBCQuery q(conn);
    char buf[4];
    // A null pointer or a zero size is a caller's mistake, so it throws even with no statement
    // allocated; with usable buffers the same reads only return false.
    EXPECT_THROW(q.GetString(0, nullptr, 10), ODBCException);
    EXPECT_THROW(q.GetString(0, buf, 0), ODBCException);
    EXPECT_THROW(q.GetInt(0, nullptr), ODBCException);
}

// One connection with a session table per test; temporary tables keep parallel runs apart.
class ODBCQueryDb : public ::testing::Test {
protected:
    void SetUp() override
    {
        DORV_REQUIRE_TEST_DB();
        // The handles come first, since the timeout and the connect both work on them. A failed
        // ASSERT in SetUp makes gtest skip the test body, so tests can rely on the table being
        // there.
        conn.AllocHandles();
        conn.SetConnectionTimeout(5);
        ASSERT_TRUE(conn.DriverConnect(TestConnectionString()));
        ASSERT_TRUE(conn.Execute("CREATE TEMPORARY TABLE QueryRows "
                                 "(ID int, Name varchar(20), Body text, Num int, At timestamp(3))",
                                 2500));
    }
    // Ending the session also drops the temporary table, so no test has to delete its rows.
    void TearDown() override { conn.Disconnect(); }

    // Num is ten times the ID (3 gives 30), so a test notices when columns are mixed up. A failed
    // ASSERT here leaves just this helper: the calling test is marked failed but runs on.
    void Insert(int id, const std::string& name)
    {
        ASSERT_TRUE(conn.Execute("INSERT INTO QueryRows (ID, Name, Num) VALUES (?, ?, ?)", 2500,
                                 {SqlParam::Int(id), SqlParam::Text(name), SqlParam::Int(id * 10)}));
    }

    ODBCConnection conn;
};

TEST_F(ODBCQueryDb, EmptyResultIsAtEndAndBeginning)
{
    ODBCQuery q(conn);
    q.AllocStatement();
    ASSERT_TRUE(q.Execute("SELECT ID, Name FROM QueryRows WHERE ID = ?", {SqlParam::Int(1)}));
    // With no rows both ends are reported at once. A result that had rows and was read to its end
    // reports IsEOF alone.
    EXPECT_TRUE(q.IsEOF());
    EXPECT_TRUE(q.IsBOF());
}

TEST_F(ODBCQueryDb, FirstRowIsReadableAtOnce)
{
    Insert(5, "AB123CD");
    ODBCQuery q(conn);
    q.AllocStatement();
    ASSERT_TRUE(q.Execute("SELECT ID, Name FROM QueryRows"));
    ASSERT_FALSE(q.IsEOF());
    EXPECT_FALSE(q.IsBOF());
    int id = 0;
    char name[32];
    ASSERT_TRUE(q.GetInt(0, &id));
    ASSERT_TRUE(q.GetString(1, name, sizeof name));
    EXPECT_EQ(id, 5);
    EXPECT_STREQ(name, "AB123CD");
    EXPECT_EQ(q.GetColumnSize(1), 20); // varchar(20)
    // There is one row, so this step moves past the end. IsBOF stays false there, which tells a
    // used-up result from an empty one.
    EXPECT_FALSE(q.MoveNext());
    EXPECT_TRUE(q.IsEOF());
    EXPECT_FALSE(q.IsBOF());
}

TEST_F(ODBCQueryDb, ReadsRowsInOrder)
{
    // Inserted out of order, so that the sequence 1, 2, 3 below has to come from ORDER BY.
    for (int id : {3, 1, 2}) Insert(id, "r" + std::to_string(id));
    ODBCQuery q(conn);
    q.AllocStatement();
    ASSERT_TRUE(q.Execute("SELECT ID, Name, Num FROM QueryRows ORDER BY ID"));
    std::vector<std::string> seen;
    while (!q.IsEOF()) {
        int id = 0, num = 0;
        std::string name;
        ASSERT_TRUE(q.GetInt(0, &id));
        ASSERT_TRUE(q.GetText(1, name));
        ASSERT_TRUE(q.GetInt(2, &num));
        seen.push_back(std::to_string(id) + ":" + name + ":" + std::to_string(num));
        // The return value can be ignored because the loop asks IsEOF. Without this call the loop
        // would read the first row forever.
        q.MoveNext();
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"1:r1:10", "2:r2:20", "3:r3:30"}));
}

// Text longer than the caller's buffer is cut; long text (size 0 for unbounded columns)
// comes back whole through GetText, across the wrapper's read chunks.
TEST_F(ODBCQueryDb, LongText)
{
    std::string body;
    // Each piece is 10 bytes plus the digits of i, so 11 bytes up to 9 and 12 up to 99. The
    // changing length shifts the three-byte euro signs, which can then fall across a chunk border.
    for (int i = 0; body.size() < 5000; ++i) body += "line " + std::to_string(i) + " \xE2\x82\xAC;";
    ASSERT_TRUE(conn.Execute("INSERT INTO QueryRows (ID, Name, Body) VALUES (1, ?, ?)", 2500,
                             {SqlParam::Text("0123456789ABCDEFGHIJ"), SqlParam::Text(body)}));
    ODBCQuery q(conn);
    q.AllocStatement();
    ASSERT_TRUE(q.Execute("SELECT Name, Body FROM QueryRows"));
    char small[8];
    // Eight bytes hold seven characters and the terminator. A cut still counts as success, so the
    // return value does not tell the caller that text was lost.
    ASSERT_TRUE(q.GetString(0, small, sizeof small));
    EXPECT_STREQ(small, "0123456");
    std::string text;
    ASSERT_TRUE(q.GetText(1, text));
    EXPECT_EQ(text, body);
}

TEST_F(ODBCQueryDb, TextCutNeverSplitsACharacter)
{
    // The literal is split after \xAC because a hex escape would otherwise take the following "cd"
    // as more hex digits.
    ASSERT_TRUE(conn.Execute("INSERT INTO QueryRows (ID, Name) VALUES (1, ?)", 2500,
                             {SqlParam::Text("ab\xE2\x82\xAC" "cd")}));
    ODBCQuery q(conn);
    q.AllocStatement();
    ASSERT_TRUE(q.Execute("SELECT Name FROM QueryRows"));
    char buf[5]; // room for 4 bytes: "ab" and not half of the euro sign
    ASSERT_TRUE(q.GetString(0, buf, sizeof buf));
    EXPECT_STREQ(buf, "ab");
}

TEST_F(ODBCQueryDb, NullColumnsReadAsEmptyNotAsThePreviousRow)
{
    Insert(1, "FULL");
    ASSERT_TRUE(conn.Execute("INSERT INTO QueryRows (ID, Name, Num) VALUES (2, NULL, NULL)", 2500));
    ODBCQuery q(conn);
    q.AllocStatement();
    ASSERT_TRUE(q.Execute("SELECT Name, Num FROM QueryRows ORDER BY ID"));
    char name[16];
    int num = 0;
    // Both flags start as true, so the false expected for the first row proves that the getters
    // write them.
    bool nameNull = true, numNull = true;
    ASSERT_TRUE(q.GetString(0, name, sizeof name, &nameNull));
    ASSERT_TRUE(q.GetInt(1, &num, &numNull));
    EXPECT_STREQ(name, "FULL");
    EXPECT_EQ(num, 10);
    EXPECT_FALSE(nameNull);
    EXPECT_FALSE(numNull);
    ASSERT_TRUE(q.MoveNext());
    // The buffers still hold "FULL" and 10 from the first row. Reading NULL succeeds, clears them
    // and sets the flags.
    ASSERT_TRUE(q.GetString(0, name, sizeof name, &nameNull));
    ASSERT_TRUE(q.GetInt(1, &num, &numNull));
    EXPECT_STREQ(name, "");
    EXPECT_EQ(num, 0);
    EXPECT_TRUE(nameNull);
    EXPECT_TRUE(numNull);
}

TEST_F(ODBCQueryDb, BoundTextIsStoredUnchanged)
{
    const std::string values[] = {
        "O'Brien; DROP TABLE QueryRows; --",
        "{braces}} and \"quotes\"",
        "Citt\xC3\xA0 \xE2\x82\xAC",
        "",
    };
    int id = 0;
    for (const std::string& v : values) {
        ASSERT_TRUE(conn.Execute("INSERT INTO QueryRows (ID, Body) VALUES (?, ?)", 2500,
                                 {SqlParam::Int(++id), SqlParam::Text(v)}));
    }
    ODBCQuery q(conn);
    q.AllocStatement();
    // The same text as a bound condition finds its own row.
    for (const std::string& v : values) {
        // One statement is executed again for each value, without a new AllocStatement; each run
        // replaces the previous result.
        ASSERT_TRUE(q.Execute("SELECT Body FROM QueryRows WHERE Body = ?", {SqlParam::Text(v)})) << v;
        ASSERT_FALSE(q.IsEOF()) << v;
        std::string back;
        ASSERT_TRUE(q.GetText(0, back));
        EXPECT_EQ(back, v);
        // Exactly one row may match. If the quote in the first value were taken as SQL, the
        // condition would no longer be a plain comparison.
        EXPECT_FALSE(q.MoveNext());
    }
}

TEST_F(ODBCQueryDb, TimestampBoundsAreInclusive)
{
    const char* times[] = {"2026-03-01 10:00:00", "2026-03-01 10:00:10", "2026-03-01 10:00:20",
                           "2026-03-01 10:00:20.001"};
    int id = 0;
    for (const char* t : times) {
        // The times go in as literals, so the stored values do not depend on the timestamp binding
        // that the query tests.
        ASSERT_TRUE(conn.Execute(std::string("INSERT INTO QueryRows (ID, At) VALUES (?, '") + t + "')", 2500,
                                 {SqlParam::Int(++id)}));
    }
    // Year, month counted from 1, day, hour, minute, second, millisecond: from 10:00:10 to
    // 10:00:20. Rows 2 and 3 lie exactly on the bounds, and row 4 is 1 ms too late.
    SqlTimestamp from{2026, 3, 1, 10, 0, 10, 0};
    SqlTimestamp to{2026, 3, 1, 10, 0, 20, 0};
    ODBCQuery q(conn);
    q.AllocStatement();
    ASSERT_TRUE(q.Execute("SELECT ID, At FROM QueryRows WHERE At >= ? AND At <= ? ORDER BY ID",
                          {SqlParam::Timestamp(from), SqlParam::Timestamp(to)}));
    std::vector<int> ids;
    std::string firstAt;
    for (; !q.IsEOF(); q.MoveNext()) {
        int v = 0;
        ASSERT_TRUE(q.GetInt(0, &v));
        if (ids.empty()) {
            ASSERT_TRUE(q.GetText(1, firstAt));
        }
        ids.push_back(v);
    }
    EXPECT_EQ(ids, (std::vector<int>{2, 3}));
    // The first 19 characters reach down to the seconds; a fraction that follows them is not
    // compared.
    EXPECT_EQ(firstAt.substr(0, 19), "2026-03-01 10:00:10");
}

TEST_F(ODBCQueryDb, FailedStatementReportsFalse)
{
    ODBCQuery q(conn);
    q.AllocStatement();
    EXPECT_FALSE(q.Execute("SELECT NoSuchColumn FROM QueryRows"));
    // The statement handle stays usable.
    Insert(1, "a");
    EXPECT_TRUE(q.Execute("SELECT ID FROM QueryRows"));
    EXPECT_FALSE(q.IsEOF());
    int v = 0;
    // A row is current here, so the failure comes from the column index alone.
    EXPECT_FALSE(q.GetInt(9, &v)); // no such column
}

} // namespace
