/*
 * Checks what one session sees of another's transaction. One connection, work, makes the changes;
 * the other, watch, creates the table, counts its rows and drops it. With auto-commit off, inserts
 * through work stay hidden from watch until Commit. The table cannot be a temporary one, because
 * the second session would not see it.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include "TestDatabase.h"
#include "odbccore.h"

namespace {

TEST(ODBCTransaction, NothingWithoutAConnection)
{
    ODBCConnection conn;
    EXPECT_FALSE(conn.SetAutoCommit(false));
    EXPECT_FALSE(conn.Commit());
    EXPECT_FALSE(conn.Rollback());
}

// Two sessions on one table of the shared test database, named for this process.
class ODBCTransactionDb : public ::testing::Test {
protected:
    void SetUp() override
    {
        DORV_REQUIRE_TEST_DB();
        for (ODBCConnection* c : {&work, &watch}) {
            c->AllocHandles();
            ASSERT_TRUE(c->DriverConnect(TestConnectionString()));
        }
        ASSERT_TRUE(watch.Execute("CREATE TABLE " + table + " (ID int, Name varchar(40), At timestamp(3))", 60));
    }
    void TearDown() override
    {
        // gtest calls TearDown even when SetUp stopped early, so watch may be unconnected and the
        // table may not exist.
        if (watch.IsConnected()) watch.Execute("DROP TABLE IF EXISTS " + table, 60);
    }
    // Rows the other session sees.
    int Seen()
    {
        ODBCQuery q(watch);
        q.AllocStatement();
        // Stays at -1 when the statement fails, a value no row count can have.
        int n = -1;
        if (q.Execute("SELECT COUNT(*) FROM " + table)) q.GetInt(0, &n);
        return n;
    }
    bool Insert(ODBCConnection& c, int id)
    {
        return c.Execute("INSERT INTO " + table + " (ID) VALUES (?)", 60, {SqlParam::Int(id)});
    }

    const std::string table = "odbc_tx_" + std::to_string(getpid());
    ODBCConnection work, watch;
};

TEST_F(ODBCTransactionDb, CommitShowsRollbackUndoes)
{
    ASSERT_TRUE(work.SetAutoCommit(false));
    ASSERT_TRUE(Insert(work, 1));
    EXPECT_EQ(Seen(), 0);
    ASSERT_TRUE(work.Rollback());
    EXPECT_EQ(Seen(), 0);
    // Auto-commit is still off after the rollback, so this insert begins the next transaction by
    // itself.
    ASSERT_TRUE(Insert(work, 2));
    ASSERT_TRUE(Insert(work, 3));
    EXPECT_EQ(Seen(), 0);
    ASSERT_TRUE(work.Commit());
    // Rows 2 and 3; row 1 went with the rollback.
    EXPECT_EQ(Seen(), 2);
    ASSERT_TRUE(work.SetAutoCommit(true));
    ASSERT_TRUE(Insert(work, 4));
    // Row 4 shows without a Commit: 2 + 1 = 3.
    EXPECT_EQ(Seen(), 3);
}

// A statement that fails inside a transaction: the rollback undoes the work before it and
// the connection goes on working.
TEST_F(ODBCTransactionDb, AFailedStatementIsRolledBackWhole)
{
    ASSERT_TRUE(work.SetAutoCommit(false));
    ASSERT_TRUE(Insert(work, 1));
    EXPECT_FALSE(work.Execute("INSERT INTO " + table + " (ID) VALUES ('not a number')", 60));
    // Roll back before turning auto-commit on, because in ODBC that switch commits a transaction
    // still open.
    ASSERT_TRUE(work.Rollback());
    ASSERT_TRUE(work.SetAutoCommit(true));
    EXPECT_EQ(Seen(), 0);
    ASSERT_TRUE(Insert(work, 2));
    EXPECT_EQ(Seen(), 1);
}

TEST_F(ODBCTransactionDb, NullParametersOfEachKind)
{
    // A null still carries its kind, since ODBC wants a type for each bound parameter even when
    // there is no value.
    ASSERT_TRUE(work.Execute("INSERT INTO " + table + " (ID, Name, At) VALUES (?, ?, ?)", 60,
                             {SqlParam::Null(SqlParam::Kind::Int), SqlParam::Null(SqlParam::Kind::Text),
                              SqlParam::Null(SqlParam::Kind::Timestamp)}));
    ODBCQuery q(watch);
    q.AllocStatement();
    ASSERT_TRUE(q.Execute("SELECT COUNT(*) FROM " + table + " WHERE ID IS NULL AND Name IS NULL AND At IS NULL"));
    int n = 0;
    ASSERT_TRUE(q.GetInt(0, &n));
    EXPECT_EQ(n, 1);
}

} // namespace
