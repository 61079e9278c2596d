/*
 * Checks how the writer connects and how QueryImages sorts the image rows of one plate into plate
 * and scene pictures. The fixture's tests insert rows through the writer's own connection, with
 * times set around 10:00:00 by At(), and then query with ReadTime(). Both helpers must name the
 * same moment, or the window tests lose their meaning. The last two tests cause a failed query and
 * a refused login and look at the state the writer is left in.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include "TestDatabase.h"
#include "TransitWriter.h"

namespace {

TEST(TransitWriter, NotConnectedQueriesNothing)
{
    TransitWriter w;
    wxArrayString plates, scenes;
    // Filled beforehand to prove that both lists are emptied even when no query can run.
    plates.Add("left over");
    scenes.Add("left over");
    EXPECT_EQ(w.QueryImages("AB123CD", wxDateTime::Now(), plates, scenes), 0);
    EXPECT_TRUE(plates.IsEmpty());
    EXPECT_TRUE(scenes.IsEmpty());
}

SqlTimestamp At(int second, int millisecond = 0)
{
    // 2026-03-01 10:00:00 local, plus seconds (may be negative down to -59).
    SqlTimestamp t{2026, 3, 1, 10, 0, 0, millisecond};
    // Negative values borrow from the minute before: At(-11) gives 60 - 11 = 49, so 09:59:49.
    if (second < 0) {
        t.hour = 9;
        t.minute = 59;
        t.second = 60 + second;
    } else {
        t.second = second;
    }
    return t;
}

// Rows of a plate of its own in the shared Images table, removed again at the end.
class TransitWriterDb : public ::testing::Test {
protected:
    void SetUp() override
    {
        DORV_REQUIRE_TEST_DB();
        // Process id and test name keep parallel runs and other tests off these rows. The id
        // stands in front, so the cut to 50 characters can only shorten the test name.
        plate = wxString::Format("TW%d%s", static_cast<int>(getpid()),
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        plate = plate.Left(50);
        ASSERT_EQ(writer.Connect(wxString::FromUTF8(TestConnectionString())), 1);
    }
    void TearDown() override
    {
        if (writer.IsConnected())
            writer.conn.Execute("DELETE FROM Images WHERE Plate = ?", 2500, {SqlParam::Text(plate.ToStdString())});
    }

    // TimeOCR is the same in each row, so the row's place in the time window rests on timeImg
    // alone. Scene 0 puts the path in the plate list; 1 and 2 both put it in the scene list.
    void AddImage(const char* path, const wxString& rowPlate, const SqlTimestamp& timeImg, int pos, int scene)
    {
        ASSERT_TRUE(writer.conn.Execute(
            "INSERT INTO Images (ImgPath, Plate, TimeOCR, TimeImg, DTimeRed, DTimeYellow, IDSite, PosImage, SceneImg) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
            2500,
            {SqlParam::Text(path), SqlParam::Text(rowPlate.ToStdString()), SqlParam::Timestamp(At(0)),
             SqlParam::Timestamp(timeImg), SqlParam::Int(0), SqlParam::Int(0), SqlParam::Int(1), SqlParam::Int(pos),
             SqlParam::Int(scene)}));
    }

    // Equal to At(0), written with wxDateTime's day-first constructor.
    wxDateTime ReadTime() const { return wxDateTime(1, wxDateTime::Mar, 2026, 10, 0, 0, 0); }

    TransitWriter writer;
    wxString plate;
};

TEST_F(TransitWriterDb, FindsImagesWithinTenSecondsInPositionOrder)
{
    // Inserted before scene_early but with position 5 against 1, so it has to come second in the
    // scene list.
    AddImage("/img/scene_late.jpg", plate, At(10), 5, 1);       // exactly +10 s
    AddImage("/img/plate_early.jpg", plate, At(-10), 2, 0);     // exactly -10 s
    AddImage("/img/scene_early.jpg   ", plate, At(-3), 1, 2);   // trailing blanks go
    AddImage("/img/plate_mid.jpg", plate, At(0, 500), 3, 0);
    // Position 0 would put this row first if the window let it in.
    AddImage("/img/too_early.jpg", plate, At(-11), 0, 0);
    AddImage("/img/too_late.jpg", plate, At(11), 4, 1);
    AddImage("/img/after_bound.jpg", plate, At(10, 1), 6, 0);   // past +10 s by 1 ms
    // The plate with one more character checks that the match covers the whole plate and not its
    // beginning.
    AddImage("/img/other_plate.jpg", plate + "X", At(0), 0, 0);

    wxArrayString plates, scenes;
    // The result 1 means that something was found; it is not the number of rows, which is four
    // here.
    EXPECT_EQ(writer.QueryImages(plate, ReadTime(), plates, scenes), 1);
    ASSERT_EQ(plates.GetCount(), 2u);
    EXPECT_EQ(plates[0], "/img/plate_early.jpg");
    EXPECT_EQ(plates[1], "/img/plate_mid.jpg");
    ASSERT_EQ(scenes.GetCount(), 2u);
    EXPECT_EQ(scenes[0], "/img/scene_early.jpg");
    EXPECT_EQ(scenes[1], "/img/scene_late.jpg");
    EXPECT_TRUE(writer.IsConnected());
    // TearDown deletes the rows of plate itself, so the one with the added "X" is removed here.
    writer.conn.Execute("DELETE FROM Images WHERE Plate = ?", 2500, {SqlParam::Text((plate + "X").ToStdString())});
}

TEST_F(TransitWriterDb, NoRowsGivesZero)
{
    AddImage("/img/far.jpg", plate, At(-30), 1, 0);
    wxArrayString plates, scenes;
    EXPECT_EQ(writer.QueryImages(plate, ReadTime(), plates, scenes), 0);
    EXPECT_TRUE(plates.IsEmpty());
    EXPECT_TRUE(scenes.IsEmpty());
    // No rows and a failed query both return 0; the connection staying up marks this as an
    // ordinary empty answer.
    EXPECT_TRUE(writer.IsConnected());
}

TEST_F(TransitWriterDb, PlateIsABoundValue)
{
    // Thirty characters plus the 11 added ones stay within the 50 used for plates in these tests.
    const wxString tricky = plate.Left(30) + "' OR '1'='1";
    AddImage("/img/tricky.jpg", tricky, At(0), 1, 0);
    // Same time and position under the plain plate: if the added text acted as SQL, this row would
    // be returned too and the count would be 2.
    AddImage("/img/plain.jpg", plate, At(0), 1, 0);
    wxArrayString plates, scenes;
    EXPECT_EQ(writer.QueryImages(tricky, ReadTime(), plates, scenes), 1);
    ASSERT_EQ(plates.GetCount(), 1u);
    EXPECT_EQ(plates[0], "/img/tricky.jpg");
    writer.conn.Execute("DELETE FROM Images WHERE Plate = ?", 2500, {SqlParam::Text(tricky.ToStdString())});
}

// A database without the table: the query fails and the writer counts as not connected.
TEST(TransitWriterDbFailure, FailedQueryDropsTheConnection)
{
    DORV_REQUIRE_TEST_DB();
    // The password goes through OdbcAttributeValue because a raw semicolon would end the attribute
    // early.
    const std::string cs = "Driver={SQL Server};Server=" + TestEnv("DORV_TEST_DB_SERVER") +
                           ",1433;Trusted_Connection=no;Database=postgres;Uid=" + TestEnv("DORV_TEST_DB_USER") +
                           ";Pwd=" + OdbcAttributeValue(TestEnv("DORV_TEST_DB_PASSWORD")) + ";";
    TransitWriter w;
    // Connecting succeeds, so the failure below comes from the query itself.
    ASSERT_EQ(w.Connect(wxString::FromUTF8(cs)), 1);
    wxArrayString plates, scenes;
    EXPECT_EQ(w.QueryImages("AB123CD", wxDateTime::Now(), plates, scenes), 0);
    EXPECT_FALSE(w.IsConnected());
}

TEST(TransitWriterDbFailure, RefusedConnectBeepsAndReportsZero)
{
    DORV_REQUIRE_TEST_DB();
    // Server and user stay correct, so the login is refused for the password alone.
    const std::string wrong = TestEnv("DORV_TEST_DB_PASSWORD") + "-wrong";
    TransitWriter w;
    ::testing::internal::CaptureStderr();
    const int result = w.Connect(wxString::FromUTF8(
        TestConnectionString(TestEnv("DORV_TEST_DB_SERVER"), TestEnv("DORV_TEST_DB_USER"), wrong)));
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(w.IsConnected());
    EXPECT_NE(err.find("1550"), std::string::npos) << err;
    // The reported error must not reveal the password that was tried.
    EXPECT_EQ(err.find(wrong), std::string::npos);
    // A refused connect also leaves no connection handle behind, beyond reporting that it is not
    // connected.
    EXPECT_EQ(w.conn.Hdbc(), static_cast<SQLHDBC>(nullptr));
}

} // namespace
