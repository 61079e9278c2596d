/*
 * Runs single uplink cycles against a live site database and checks what becomes of the journal's
 * PLATELIST, the local copy of the server's Platelist. A test fills the two sides with Server and
 * Local, calls Cycle and compares LocalRows with the exact rows expected. The journal lives in a
 * folder belonging to the fixture, while the database is a named one that outlasts it, so SetUp
 * clears the tables and TearDown undoes the one schema change.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include "UplinkTestSupport.h"

namespace {

using localuplink::DBThread;
using synctest::ProgramFolder;
using synctest::SiteDb;
using uplinktest::Config;
using uplinktest::StampIn;

class UplinkMirror : public ::testing::Test {
protected:
    void SetUp() override
    {
        DORV_REQUIRE_TEST_DB();
        ASSERT_TRUE(db.ok()) << "cannot reach " << db.name();
        db.Clear();
    }
    // Runs even when an ASSERT has ended the test early, so a renamed table cannot spoil the next
    // case. IF EXISTS makes it a no-op for the tests that never rename.
    void TearDown() override
    {
        if (db.ok()) db.Exec("ALTER TABLE IF EXISTS Platelist_away RENAME TO Platelist");
    }
    // A null stop is bound as SQL NULL, not as empty text. The ASSERT returns from this helper
    // alone: the calling test is marked failed but goes on.
    void Server(const std::string& plate, int blacklist, int badge, const char* stop = "2030-01-01 00:00:00")
    {
        ASSERT_TRUE(db.Exec("INSERT INTO Platelist (Plate, AuthorizationStart, AuthorizationStop, Blacklist, IDBadge) "
                            "VALUES (?, CAST('2020-01-01 08:00:00' AS timestamp(3)), CAST(? AS timestamp(3)), ?, ?)",
                            {SqlParam::Text(plate), stop ? SqlParam::Text(stop) : SqlParam::Null(SqlParam::Kind::Text),
                             SqlParam::Int(blacklist), SqlParam::Int(badge)}));
    }
    // The year 2000 defaults differ from the 2020 start that Server writes, so the times in a row
    // tell whether the cycle has rewritten it.
    void Local(const std::string& plate, int blacklist, int card, const std::string& stop = "2000-01-01 00:00:00")
    {
        synctest::JournalExec(dir.Journal(),
                              "INSERT INTO PLATELIST (PLATE, START, STOP, BLACKLIST, CARDID, OWNERNAME) "
                              "VALUES (?, '2000-01-01 00:00:00', ?, ?, ?, 'kept')",
                              {CppSQLite3Value::Text(plate), CppSQLite3Value::Text(stop),
                               CppSQLite3Value::Int(blacklist), CppSQLite3Value::Int(card)});
    }
    // "PLATE|START|STOP|BLACKLIST|CARDID" in ID order.
    std::vector<std::string> LocalRows()
    {
        std::vector<std::string> out;
        CppSQLite3DB j;
        j.open(dir.Journal(), false);
        for (CppSQLite3Query q = j.execQuery("SELECT PLATE, START, STOP, BLACKLIST, CARDID FROM PLATELIST ORDER BY ID");
             !q.eof(); q.nextRow()) {
            // The "NULL" default keeps a NULL time distinguishable from an empty one.
            out.push_back(q.getStringField(0) + "|" + q.getStringField(1, "NULL") + "|" + q.getStringField(2, "NULL") +
                          "|" + q.getStringField(3) + "|" + q.getStringField(4));
        }
        return out;
    }
    // Builds a new worker on each call, so a second cycle can rely on nothing held in the first
    // worker's memory, just on the two databases.
    void Cycle()
    {
        DBThread w(Config(dir.path()));
        w.RunCycle();
    }

    ProgramFolder dir;
    SiteDb db{uplinktest::UplinkDbName()};
};

TEST_F(UplinkMirror, AnEmptyMasterReadWholeEmptiesTheCopy)
{
    Local("AB1", 0, 0);
    Local("CD2", 1, 0);
    Cycle();
    EXPECT_TRUE(LocalRows().empty());
}

TEST_F(UplinkMirror, AFailedReadLeavesTheCopy)
{
    Local("AB1", 0, 0);
    // The server still answers but the read of Platelist fails, which must not be taken for the
    // empty list of the test above.
    ASSERT_TRUE(db.Exec("ALTER TABLE Platelist RENAME TO Platelist_away"));
    Cycle();
    EXPECT_EQ(LocalRows(), (std::vector<std::string>{"AB1|2000-01-01 00:00:00|2000-01-01 00:00:00|0|0"}));
}

// Case and blank variants are one plate (the copy takes the server's form), white and
// black rows stay apart, a changed card adds a row and keeps the old one, two matching
// rows are both updated, a NULL stop is written as NULL.
TEST_F(UplinkMirror, KeysListsCardsAndTimes)
{
    Server("  ab123 ", 0, 5);
    Server("XY9", 0, 0);
    Server("XY9", 1, 0, nullptr);
    Server("CARD1", 0, 8);
    Server("TWICE", 0, 0, "2031-02-03 04:05:06.789");
    // AB123 matches "  ab123 " despite case and blanks, and both spellings of TWICE match one
    // server row. GONE has no plate on the server and is removed, while CARD1 with card 7 stays
    // because its plate is there under card 8.
    Local("AB123", 0, 5);
    Local("XY9", 0, 0);
    Local("CARD1", 0, 7);
    Local("twice", 0, 0);
    Local(" TWICE", 0, 0);
    Local("GONE", 0, 0);
    Cycle();
    // Updated rows keep their place and inserted ones follow: blacklisted XY9 and CARD1 with card
    // 8 come last. The first plate loses its trailing blank but keeps the leading ones, and the
    // stop 04:05:06.789 is stored without its milliseconds.
    EXPECT_EQ(LocalRows(), (std::vector<std::string>{
                               "  ab123|2020-01-01 08:00:00|2030-01-01 00:00:00|0|5",
                               "XY9|2020-01-01 08:00:00|2030-01-01 00:00:00|0|0",
                               "CARD1|2000-01-01 00:00:00|2000-01-01 00:00:00|0|7",
                               "TWICE|2020-01-01 08:00:00|2031-02-03 04:05:06|0|0",
                               "TWICE|2020-01-01 08:00:00|2031-02-03 04:05:06|0|0",
                               "XY9|2020-01-01 08:00:00|NULL|1|0",
                               "CARD1|2020-01-01 08:00:00|2030-01-01 00:00:00|0|8",
                           }));
    // A second cycle changes nothing more.
    const std::vector<std::string> before = LocalRows();
    Cycle();
    EXPECT_EQ(LocalRows(), before);
}

// Without 4 characters of address there is no mirror (and no upload).
TEST_F(UplinkMirror, AShortAddressMirrorsAndUploadsNothing)
{
    Server("AB1", 0, 0);
    Local("ZZ9", 0, 0);
    {
        // The inner scope closes this journal connection before the worker opens the same file.
        CppSQLite3DB j;
        j.open(dir.Journal(), false);
        synctest::AddJournalTransit(j, "P1", StampIn(-1));
    }
    // "::1" has three characters, one below the limit. Had the mirror run, AB1 would have replaced
    // ZZ9.
    DBThread w(Config(dir.path(), "::1"));
    w.RunCycle();
    EXPECT_EQ(LocalRows(), (std::vector<std::string>{"ZZ9|2000-01-01 00:00:00|2000-01-01 00:00:00|0|0"}));
    EXPECT_EQ(db.Count("SELECT COUNT(*) FROM Transits"), 0);
    EXPECT_EQ(synctest::JournalCount(dir.Journal(), "SYNCRO=0"), 1);
}

} // namespace
