/*
 * Exercises ODBCConnection from handle allocation to disconnect, and the log entry of
 * ODBCException. The plain tests need no database; those on the ODBCConnectionDb fixture connect
 * to one described by environment variables. Each test opens its own connections and ends a
 * successful one with Disconnect, a failed one with FreeHandles.
 */
#include <gtest/gtest.h>

#include <wx/log.h>

#include "HangUpServer.h"
#include "TestDatabase.h"
#include "odbccore.h"

namespace {

// Collects what reaches the wx log while it lives.
class LogCapture : public wxLog {
public:
    // Becomes the active log target at once and keeps the former one for the destructor to put
    // back, so captures must end in the reverse order of their creation.
    LogCapture() : previous_(wxLog::SetActiveTarget(this)) {}
    ~LogCapture() override { wxLog::SetActiveTarget(previous_); }
    std::vector<std::pair<wxLogLevel, wxString>> records;
    std::vector<wxString> files;

protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info) override
    {
        records.emplace_back(level, msg);
        // Grows in step with records, so the same index belongs to the same entry; a missing file
        // name becomes an empty string.
        files.emplace_back(info.filename ? info.filename : "");
    }

private:
    wxLog* previous_;
};

TEST(ODBCConnection, DisconnectWithoutHandlesOnlyClearsTheFlag)
{
    ODBCConnection conn;
    EXPECT_NO_THROW(conn.Disconnect());
    EXPECT_FALSE(conn.IsConnected());
    EXPECT_EQ(conn.Hdbc(), static_cast<SQLHDBC>(nullptr));
    EXPECT_EQ(conn.Henv(), static_cast<SQLHENV>(nullptr));
}

TEST(ODBCConnection, FailedConnectKeepsHandlesUntilFreed)
{
    ODBCConnection conn;
    conn.AllocHandles();
    ASSERT_NE(conn.Henv(), static_cast<SQLHENV>(nullptr));
    ASSERT_NE(conn.Hdbc(), static_cast<SQLHDBC>(nullptr));
    conn.SetConnectionTimeout(5);
    EXPECT_EQ(conn.ConnectionTimeout(), 5);
    // No driver has this name, so the driver manager refuses it and no server is needed.
    EXPECT_FALSE(conn.DriverConnect("Driver={No Such Dorvane Driver};Server=127.0.0.1,1433;"));
    EXPECT_FALSE(conn.IsConnected());
    EXPECT_EQ(conn.LoginTimeout(), 10);
    // The 5 set above is gone: DriverConnect sets both time-outs to 10 before it tries, even when
    // it then fails.
    EXPECT_EQ(conn.ConnectionTimeout(), 10);
    EXPECT_NE(conn.Hdbc(), static_cast<SQLHDBC>(nullptr));
    conn.FreeHandles();
    EXPECT_EQ(conn.Hdbc(), static_cast<SQLHDBC>(nullptr));
    EXPECT_EQ(conn.Henv(), static_cast<SQLHENV>(nullptr));
    // Without a connection handle, Execute returns false before reaching the driver.
    EXPECT_FALSE(conn.Execute("SELECT 1", 2500));
}

TEST(ODBCException, LogsTheWarningWithItsPosition)
{
    LogCapture log;
    // Constructing it is enough, since the constructor writes the log entry; nothing has to be
    // thrown.
    const ODBCException e(__FILE__, __LINE__);
    ASSERT_EQ(log.records.size(), 1u);
    EXPECT_EQ(log.records[0].first, wxLOG_Warning);
    EXPECT_EQ(log.records[0].second, "errore");
    EXPECT_EQ(log.files[0], wxString(__FILE__));
    EXPECT_STREQ(e.what(), "errore");
}

class ODBCConnectionDb : public ::testing::Test {
protected:
    // Runs before each test of the fixture, ahead of any connection attempt.
    void SetUp() override { DORV_REQUIRE_TEST_DB(); }
};

TEST_F(ODBCConnectionDb, ConnectsAndDisconnects)
{
    ODBCConnection conn;
    conn.AllocHandles();
    conn.SetConnectionTimeout(5);
    ASSERT_TRUE(conn.DriverConnect(TestConnectionString()));
    EXPECT_TRUE(conn.IsConnected());
    // Disconnect frees the handles too, so both read null afterwards without a call to
    // FreeHandles.
    conn.Disconnect();
    EXPECT_FALSE(conn.IsConnected());
    EXPECT_EQ(conn.Hdbc(), static_cast<SQLHDBC>(nullptr));
    EXPECT_EQ(conn.Henv(), static_cast<SQLHENV>(nullptr));
}

TEST_F(ODBCConnectionDb, RefusedLoginsFail)
{
    const std::string server = TestEnv("DORV_TEST_DB_SERVER");
    const std::string user = TestEnv("DORV_TEST_DB_USER");
    const std::string password = TestEnv("DORV_TEST_DB_PASSWORD");
    HangUpServer unusable(TestDbPort());
    ASSERT_FALSE(unusable.address().empty());
    const struct { const char* what; std::string connection; } cases[] = {
        {"wrong password", TestConnectionString(server, user, password + "x")},
        {"unknown user", TestConnectionString(server, "nobody_here", password)},
        {"host that hangs up", TestConnectionString(unusable.address(), user, password)},
    };
    for (const auto& c : cases) {
        // A fresh connection for each case, so that no refused login leaves state behind for the
        // next.
        ODBCConnection conn;
        conn.AllocHandles();
        EXPECT_FALSE(conn.DriverConnect(c.connection)) << c.what;
        EXPECT_FALSE(conn.IsConnected()) << c.what;
        conn.FreeHandles();
    }
}

// A password holding ';', '{', '}' and '=' reaches the server whole when quoted, and
// cannot add attributes to the string.
TEST_F(ODBCConnectionDb, PasswordWithSeparatorsIsQuoted)
{
    const std::string user = TestEnv("DORV_TEST_DB_QUOTE_USER");
    const std::string password = TestEnv("DORV_TEST_DB_QUOTE_PASSWORD");
    // Without a ';' in the password the unquoted string below would not be split, and the second
    // half would prove nothing.
    ASSERT_NE(password.find(';'), std::string::npos);
    ODBCConnection good;
    good.AllocHandles();
    EXPECT_TRUE(good.DriverConnect(TestConnectionString(TestEnv("DORV_TEST_DB_SERVER"), user, password)));
    good.Disconnect();

    // Joined without quoting: the first ';' in the password ends the Pwd value, so the server gets
    // a shortened password and refuses the login.
    const std::string raw = "Driver={SQL Server};Server=" + TestEnv("DORV_TEST_DB_SERVER") +
                            ",1433;Database=" + TestEnv("DORV_TEST_DB_NAME") + ";Uid=" + user +
                            ";Pwd=" + password + ";";
    ODBCConnection bad;
    bad.AllocHandles();
    EXPECT_FALSE(bad.DriverConnect(raw));
    bad.FreeHandles();
}

TEST_F(ODBCConnectionDb, ExecutesStatementsWithoutResults)
{
    ODBCConnection conn;
    conn.AllocHandles();
    ASSERT_TRUE(conn.DriverConnect(TestConnectionString()));
    // A temporary table belongs to its session, so every statement here must use this one
    // connection, and nothing remains after Disconnect.
    ASSERT_TRUE(conn.Execute("CREATE TEMPORARY TABLE ConnExec (ID int, Name varchar(40))", 2500));
    for (int i = 1; i <= 3; ++i) {
        ASSERT_TRUE(conn.Execute("INSERT INTO ConnExec (ID, Name) VALUES (?, ?)", 2500,
                                 {SqlParam::Int(i), SqlParam::Text("n" + std::to_string(i))}));
        EXPECT_EQ(conn.RowCount(), 1);
    }
    EXPECT_TRUE(conn.Execute("UPDATE ConnExec SET Name = ? WHERE ID >= ?", 2500,
                             {SqlParam::Text("x"), SqlParam::Int(2)}));
    // Of the IDs 1 to 3, the condition ID >= 2 meets two.
    EXPECT_EQ(conn.RowCount(), 2);
    // No row touched is still a statement that ran.
    EXPECT_TRUE(conn.Execute("DELETE FROM ConnExec WHERE ID = ?", 2500, {SqlParam::Int(99)}));
    // Zero rows may come back from the driver as SQL_NO_DATA, which BindAndExecute counts as
    // success.
    EXPECT_EQ(conn.RowCount(), 0);
    // An unknown table and, next, a misspelt keyword: both errors must come back as false, not as
    // an exception.
    EXPECT_FALSE(conn.Execute("INSERT INTO NoSuchTable VALUES (1)", 2500));
    EXPECT_FALSE(conn.Execute("SELEC 1", 2500));
    conn.Disconnect();
}

} // namespace
