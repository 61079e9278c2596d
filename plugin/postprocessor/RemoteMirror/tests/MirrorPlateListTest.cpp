/*
 * Runs the plate list pass against a site and a remote database and compares the site's rows
 * afterwards. Each test starts with both databases cleared, fills them through Add, calls Pass and
 * reads the result with SiteRows. The cases separate a remote list that is really empty, which
 * empties the site, from one that could not be read, which must change nothing.
 */
#include <gtest/gtest.h>

#include "MirrorTestSupport.h"

namespace {

using mirrortest::Config;
using remotemirror::DBThread;
using synctest::ProgramFolder;
using synctest::SiteDb;

class MirrorPlateList : public ::testing::Test {
protected:
    void SetUp() override
    {
        DORV_REQUIRE_TEST_DB();
        // A failure here skips the test body but not TearDown, which is why that checks
        // remote.ok() again.
        ASSERT_TRUE(site.ok() && remote.ok());
        site.Clear();
        remote.Clear();
    }
    void TearDown() override
    {
        // Gives the table its name back after the failed read test, or later tests would find no
        // Platelist. IF EXISTS makes it do nothing after the others.
        if (remote.ok()) remote.Exec("ALTER TABLE IF EXISTS Platelist_away RENAME TO Platelist");
    }
    // A null stop is stored as NULL. A failed insert ends only this helper, though it still fails
    // the test.
    static void Add(SiteDb& db, const std::string& plate, int blacklist, int badge, const std::string& name = "N",
                    const char* stop = "2030-01-01 00:00:00.500", const std::string& description = "D")
    {
        ASSERT_TRUE(db.Exec("INSERT INTO Platelist (Plate, Name, Surname, Address, AuthorizationStart, "
                            "AuthorizationStop, Blacklist, Description, IDBadge) VALUES (?, ?, 'S', 'A', "
                            "CAST('2020-01-01 08:00:00' AS timestamp(3)), CAST(? AS timestamp(3)), ?, ?, ?)",
                            {SqlParam::Text(plate), SqlParam::Text(name),
                             stop ? SqlParam::Text(stop) : SqlParam::Null(SqlParam::Kind::Text),
                             SqlParam::Int(blacklist), SqlParam::Text(description), SqlParam::Int(badge)}));
    }
    // Sorting by ID shows a row updated in place at its old position and an inserted one at the
    // end.
    std::vector<std::string> SiteRows()
    {
        return site.Rows("SELECT Plate, Name, Surname, Address, AuthorizationStart, AuthorizationStop, Blacklist, "
                         "Description, IDBadge FROM Platelist ORDER BY ID",
                         9);
    }
    // Calls the pass directly on the test's thread; Run is never used, so no timer or start pause
    // is involved.
    void Pass()
    {
        DBThread w(Config(dir.path()));
        w.PlateListPass();
    }

    ProgramFolder dir{false};
    SiteDb site{mirrortest::SiteDbName()};
    SiteDb remote{mirrortest::RemoteDbName()};
};

TEST_F(MirrorPlateList, AnEmptyRemoteListReadWholeEmptiesTheSite)
{
    Add(site, "AB1", 0, 0);
    Pass();
    EXPECT_TRUE(SiteRows().empty());
}

TEST_F(MirrorPlateList, AFailedRemoteReadLeavesTheSite)
{
    Add(site, "AB1", 0, 0);
    // The remote still accepts the connection and only the read of the list fails, so
    // PlateListPass must not go on to the mirroring.
    ASSERT_TRUE(remote.Exec("ALTER TABLE Platelist RENAME TO Platelist_away"));
    Pass();
    EXPECT_EQ(SiteRows().size(), 1u);
}

// The site row takes the remote row's plate and every column whole (a NULL stop stays
// NULL, milliseconds kept); a changed badge adds a row and keeps the old one; a plate the
// remote no longer lists goes.
TEST_F(MirrorPlateList, RemoteRowsTakenWhole)
{
    const std::string longName(100, 'n');
    const std::string longText(255, 'd');
    // Differs from the site's "AB1" in case and spaces but has the same key, list and badge, so
    // that row is updated and takes over this spelling.
    Add(remote, " ab1 ", 0, 5, longName, "2031-02-03 04:05:06.789", longText);
    Add(remote, "BADGE", 1, 9, "B", nullptr);
    Add(site, "AB1", 0, 5, "old");
    // Badge 8 against the remote's 9: the remote row is inserted beside this one, which stays
    // because its plate is still listed.
    Add(site, "BADGE", 1, 8, "old badge");
    Add(site, "GONE", 0, 0);
    Pass();
    EXPECT_EQ(SiteRows(), (std::vector<std::string>{
                              " ab1 |" + longName + "|S|A|2020-01-01 08:00:00|2031-02-03 04:05:06.789|0|" + longText +
                                  "|5",
                              "BADGE|old badge|S|A|2020-01-01 08:00:00|2030-01-01 00:00:00.5|1|D|8",
                              "BADGE|B|S|A|2020-01-01 08:00:00|NULL|1|D|9",
                          }));
    // A second pass over unchanged lists must leave the site as it is, including the row with the
    // old badge.
    const std::vector<std::string> before = SiteRows();
    Pass();
    EXPECT_EQ(SiteRows(), before);
}

} // namespace
