/*
 * Exercises the SQLite wrapper on real database files: creation on request, bound values, error
 * reports and busy time-outs. The fixture gives each test a new folder and a path in it where no
 * database exists yet. Connections are locals of the test bodies, so they are gone before TearDown
 * removes the folder.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "platform/CppSQLite3.h"

namespace fs = std::filesystem;

namespace {

class SqliteFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/dorv-sqlite-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        file = dir + "/store.db";
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string dir, file;
};

TEST_F(SqliteFile, OpenCreatesOnlyWhenAsked)
{
    CppSQLite3DB db;
    // The failed open must leave neither a file nor an open state behind, and the same object must
    // then open normally.
    EXPECT_THROW(db.open(file, false), CppSQLite3Exception);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(db.isOpen());
    db.open(file, true);
    EXPECT_TRUE(fs::exists(file));
    db.execDML("CREATE TABLE T (ID INTEGER PRIMARY KEY, A TEXT)");
    db.close();
    db.open(file, false);   // an existing file opens without create
    EXPECT_TRUE(db.tableExists("T"));
    EXPECT_FALSE(db.tableExists("U"));
}

TEST_F(SqliteFile, BoundValuesRoundTripAndNullIsReported)
{
    CppSQLite3DB db;
    db.open(file);
    db.execDML("CREATE TABLE T (ID INTEGER PRIMARY KEY, A TEXT, N INTEGER)");
    // The second text would end the statement early if it were pasted into the SQL, 2147483648 is
    // one more than a 32-bit int holds, and the empty text must stay distinct from NULL.
    const struct {
        const char* text;
        long long n;
    } rows[] = {{"plain", 1}, {"it's; DROP TABLE T; --", -7}, {"Città ŽŠ €", 2147483648LL}, {"", 0}};
    for (const auto& r : rows) {
        EXPECT_EQ(db.execDML("INSERT INTO T (A, N) VALUES (?, ?)",
                             {CppSQLite3Value::Text(r.text), CppSQLite3Value::Int(r.n)}),
                  1);
    }
    db.execDML("INSERT INTO T (A, N) VALUES (?, ?)", {CppSQLite3Value::Null(), CppSQLite3Value::Null()});

    // Ordering by the automatically assigned ID returns the rows in the order of insertion, so
    // they can be compared with the array in step.
    CppSQLite3Query q = db.execQuery("SELECT A, N FROM T ORDER BY ID");
    for (const auto& r : rows) {
        ASSERT_FALSE(q.eof());
        EXPECT_FALSE(q.fieldIsNull(0));
        // The second argument is what a NULL field would return; it differs from the stored
        // values, so a value mistaken for NULL shows up.
        EXPECT_EQ(q.getStringField(0, "null"), r.text);
        EXPECT_EQ(q.getInt64Field(1, -1), r.n);
        q.nextRow();
    }
    ASSERT_FALSE(q.eof());
    EXPECT_TRUE(q.fieldIsNull(0));
    EXPECT_TRUE(q.fieldIsNull(1));
    EXPECT_EQ(q.getStringField(0, "null"), "null");
    EXPECT_EQ(q.getIntField(1, -5), -5);
    q.nextRow();
    EXPECT_TRUE(q.eof());
    EXPECT_THROW(q.getStringField(0), CppSQLite3Exception);   // no current row
    // execDML returns the number of changed rows; matching none gives 0 and no exception.
    EXPECT_EQ(db.execDML("UPDATE T SET N = 9 WHERE N = -7"), 1);
    EXPECT_EQ(db.execDML("UPDATE T SET N = 9 WHERE N = 12345"), 0);
}

TEST_F(SqliteFile, ErrorsCarryTheirCodeAndText)
{
    CppSQLite3DB db;
    EXPECT_THROW(db.execDML("SELECT 1"), CppSQLite3Exception);   // not open
    db.open(file);
    try {
        db.execQuery("SELECT X FROM Missing");
        // FAIL records the failure and returns from the test, so a missing exception cannot pass
        // unnoticed.
        FAIL() << "a query on a missing table must throw";
    } catch (const CppSQLite3Exception& e) {
        EXPECT_FALSE(e.isBusy());
        EXPECT_NE(std::string(e.errorMessage()).find("Missing"), std::string::npos);
    }
}

// A second connection holding the write lock: a writer waits for its busy time-out, then
// fails busy; once the lock is released the same statement succeeds.
TEST_F(SqliteFile, LockPastTheBusyTimeoutFailsBusy)
{
    CppSQLite3DB holder, writer;
    holder.open(file);
    holder.execDML("CREATE TABLE T (A TEXT)");
    writer.open(file);
    writer.setBusyTimeout(150);
    // EXCLUSIVE takes the lock at once, without waiting for a first write, so the insert below is
    // blocked.
    holder.execDML("BEGIN EXCLUSIVE");
    const auto start = std::chrono::steady_clock::now();
    try {
        writer.execDML("INSERT INTO T (A) VALUES ('x')");
        FAIL() << "the insert must not pass an exclusive lock";
    } catch (const CppSQLite3Exception& e) {
        EXPECT_TRUE(e.isBusy()) << e.errorMessage();
    }
    // Shows that the writer waited and did not fail at once; the bound sits 10 ms under the
    // time-out as slack for timing.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(140));
    holder.execDML("COMMIT");
    EXPECT_EQ(writer.execDML("INSERT INTO T (A) VALUES ('x')"), 1);
    CppSQLite3Query q = holder.execQuery("SELECT count(*) FROM T");
    // One row, not two: the insert that failed busy left nothing behind.
    EXPECT_EQ(q.getIntField(0), 1);
}

} // namespace
