// VegaFeed: settings, the naming rules of a pushed read, and reads pushed over loopback
// becoming pictures, summaries and rows in the local journal and in SQL Server.
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <unistd.h>

#include <opencv2/imgcodecs.hpp>
#include <wx/event.h>

#include "DatabaseStartArgs.h"
#include "MessageIds.h"
#include "MyIntegrator.h"
#include "PeerProcess.h"
#include "PushTestSupport.h"
#include "StoreTestSupport.h"
#include "TestDatabase.h"
#include "VegaNaming.h"
#include "odbccore.h"

namespace fs = std::filesystem;
using vegafeed::MyIntegrator;

namespace {

// Builds a settings answer with one PARAMETER block per value. Each block has the same name, x,
// because the values are told apart by their position alone.
wxString Answer(const std::vector<std::string>& values, const char* name = "Int1")
{
    wxString a = wxString::Format("<INTNAME>%s<\\INTNAME><RETURN>\n", name);
    for (const std::string& v : values)
        a << "<PARAMETER>\n<NAME>x<\\NAME>\n<VALUE>" << wxString::FromUTF8(v) << "<\\VALUE>\n<\\PARAMETER>\n";
    return a + "<\\RETURN>\n";
}

TEST(VegaFeedSettings, ValuesByPositionResetAndCorrections)
{
    MyIntegrator in(Clock::System(), "/tmp");
    // Eleven values: the delta white list is optional.
    EXPECT_EQ(in.SetSettings(Answer({"4321", "7", "img", "No", "1", "2", "300", "YES", "NO", "11", "3"})), 1);
    EXPECT_EQ(in.settings.instanceName, "Int1");
    EXPECT_EQ(in.settings.listenPort, 4321);
    EXPECT_EQ(in.settings.laneId, 7);
    EXPECT_EQ(in.settings.useSubfolders, 0);
    EXPECT_EQ(in.settings.framesDelay, 300);
    EXPECT_EQ(in.settings.checkWhitelist, 1);
    EXPECT_EQ(in.settings.checkBlacklist, 0);
    EXPECT_EQ(in.settings.whitelistTolerance, 0) << "11 is out of range";
    EXPECT_EQ(in.settings.blacklistTolerance, 3);
    EXPECT_EQ(in.settings.learningMinutes, 0);
    // Twelve values this time: the last one, -5, is out of range and gives 0.
    EXPECT_EQ(in.SetSettings(Answer({"1", "2", "f", "yes", "1", "2", "3", "YES", "YES", "1", "1", "-5"})), 1);
    EXPECT_EQ(in.settings.useSubfolders, 0) << "CHOICE values are compared exactly";
    EXPECT_EQ(in.settings.learningMinutes, 0);
    // Ten values: -1, what was read stays.
    EXPECT_EQ(in.SetSettings(Answer({"5555", "9", "x", "Yes", "1", "2", "3", "YES", "YES", "1"}, "Other")), -1);
    EXPECT_EQ(in.settings.listenPort, 5555);
    EXPECT_EQ(in.settings.instanceName, "Other");
    EXPECT_EQ(in.SetSettings("<RETURN><VALUE>1<\\VALUE>"), -1);
    // Without an INTNAME tag the name is replaced by a fixed one, even though the call itself
    // fails.
    EXPECT_EQ(in.settings.instanceName, "GATE UNDEF");
    // The reset keeps the instance name.
    in.settings.instanceName = "Kept";
    EXPECT_EQ(in.SetSettings("<RESET><\\RESET>"), 1);
    EXPECT_EQ(in.settings.instanceName, "Kept");
    EXPECT_EQ(in.settings.listenPort, 1234);
    EXPECT_EQ(in.settings.framesDelay, 500);
    EXPECT_EQ(in.settings.sceneFolder, "C:\\img");
    // The description corrects out-of-range values and carries the current ones.
    in.settings.preFrames = 1001;
    in.settings.postFrames = -1;
    in.settings.framesDelay = 10001;
    in.settings.useSubfolders = 3;
    // GetSettings corrects the settings object itself, so the checks look there. The replacements
    // are not the struct's starting values: 1001 and -1 frames both become 2 where the struct
    // starts with 0, and a delay of 10001 becomes 250, not 500.
    const wxString d = in.GetSettings(0);
    EXPECT_EQ(in.settings.preFrames, 2);
    EXPECT_EQ(in.settings.postFrames, 2);
    EXPECT_EQ(in.settings.framesDelay, 250);
    EXPECT_EQ(in.settings.useSubfolders, 1);
    // The INT entry carries its value in DEFAULT with a blank SEL, while the INTEGER entry below
    // carries it in SEL.
    EXPECT_NE(d.Find("<NAME>Listen Port:<\\NAME>\n<TYPE>INT<\\TYPE>\n<SEL> <\\SEL>\n<DEFAULT>1234<\\DEFAULT>"),
              wxNOT_FOUND) << d;
    EXPECT_NE(d.Find("<NAME>Delta Whitelist (Min 0 -> Disable):<\\NAME>\n<TYPE>INTEGER<\\TYPE>\n<SEL>0<\\SEL>"),
              wxNOT_FOUND) << d;
    EXPECT_EQ(in.GetType(), "VegaFeed");
    EXPECT_EQ(in.WantsSceneReports(), 1);
}

TEST(VegaFeedNaming, ImageIdsDirectionsAndCountries)
{
    // A date with slashes has no dash to split at, so it is one piece followed by two empty ones:
    // two underscores inside the date and one before the time make the three in front of 10. In
    // 2012--04- the middle piece is empty and the final dash adds none.
    const struct { const char* id; const char* plate; const char* date; const char* time; const char* want; } ids[] = {
        {"", "AB123CD", "2012-03-04", "10-11-12-345", "AB123CD-2012_03_04_10_11_12_345"},
        {"", "AB1", "04/03/2012", "10-11", "AB1-04/03/2012___10_11__"},
        {"IMG77", "AB1", "2012-03-04", "10-11-12-345", "IMG77"},
        {"", "AB1", "2012--04-", "", "AB1-2012__04____"},
        {"", "AB1", "", "", "AB1-______"},
    };
    for (const auto& c : ids) EXPECT_EQ(VegaImageId(c.id, c.plate, c.date, c.time), c.want) << c.date;
    const struct { const char* text; int outgoing; } directions[] = {
        {"Outgoing", 1}, {"1", 1}, {"outgoing", 0}, {"2", 0}, {"Incoming", 0}, {"", 0}, {" 1", 0}};
    for (const auto& c : directions) EXPECT_EQ(VegaOutgoing(c.text), c.outgoing) << c.text;
    // Leading blanks are skipped and reading stops at the first character that is no digit, so "
    // 56x" gives 56; text without a leading number gives 0.
    const struct { const char* code; int id; } countries[] = {{"380", 380}, {"IT", 0}, {" 56x", 56}, {"", 0}};
    for (const auto& c : countries) EXPECT_EQ(LeadingInteger(c.code), c.id) << c.code;
}

// Takes the main window's place as event sink. QueueEvent is overridden to record at once on the
// posting thread, so no event loop has to run.
class EventRecorder : public wxEvtHandler {
public:
    void QueueEvent(wxEvent* event) override
    {
        if (auto* e = dynamic_cast<wxThreadEvent*>(event)) {
            // Reads are posted from another thread while the test polls All, so both sides take
            // the mutex.
            std::lock_guard<std::mutex> l(mutex);
            texts.push_back({e->GetId(), std::string(e->GetString().utf8_str())});
        }
        // QueueEvent owns the event it is given, so it is freed here whether or not it was
        // recorded.
        delete event;
    }
    std::vector<std::pair<int, std::string>> All()
    {
        std::lock_guard<std::mutex> l(mutex);
        return texts;
    }

private:
    std::mutex mutex;
    std::vector<std::pair<int, std::string>> texts;
};

// Splits a summary at double colons and keeps empty fields, so positions stay fixed: a::::b gives
// a, an empty field and b. The single colons in 14:07:09 do not split.
std::vector<std::string> Fields(const std::string& summary)
{
    std::vector<std::string> f;
    for (size_t at = 0, next;; at = next + 2) {
        next = summary.find("::", at);
        f.push_back(summary.substr(at, next == std::string::npos ? std::string::npos : next - at));
        if (next == std::string::npos) break;
    }
    return f;
}

std::string Message(const std::string& plate, const std::string& body)
{
    return "<root><PLATE_STRING>" + plate + "</PLATE_STRING>" + body + "</root>";
}

// The corners 40,100 and 140,125 come out of the summary as x 40, y 100, width 100 and height 25,
// each size being the maximum less the minimum.
const char kRect[] = "<PLATE_MIN_X>40</PLATE_MIN_X><PLATE_MIN_Y>100</PLATE_MIN_Y>"
                     "<PLATE_MAX_X>140</PLATE_MAX_X><PLATE_MAX_Y>125</PLATE_MAX_Y>";

class VegaFeedPush : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The zone is fixed, and tzset makes the C library take it up, so local times do not
        // depend on the machine.
        setenv("TZ", "Europe/Rome", 1);
        tzset();
        port = camtest::FreePort();
    }
    // A started integrator with its pictures under dir/img, no day folders.
    void Begin(const PluginStartArgs& args, const std::vector<std::string>& frames = {"0", "0", "500"})
    {
        in = std::make_unique<MyIntegrator>(clock, dir.path(), Clock::System(), [] {
            // The wall clock stands still, so each read is stamped 05-03-2024 14:07:09. Frame ages
            // and pending saves follow the held clock instead, and the store thread runs on the
            // system clock.
            return wxDateTime(5, wxDateTime::Mar, 2024, 14, 7, 9, 250);
        });
        ASSERT_EQ(in->SetSettings(Answer({std::to_string(port), "3", "img", "No", frames[0], frames[1], frames[2],
                                          "NO", "NO", "0", "0"})),
                  1);
        ASSERT_EQ(in->Start(args), 0);
        // Start sets the sink from its arguments, so the recorder can only be put in place
        // afterwards.
        in->SetEventSink(&events);
        ASSERT_TRUE(in->Listener()->WaitListening());
    }
    // Feeds one 320 by 240 frame of a single colour, marked as a scene frame by its place.
    void Scene(unsigned char r, unsigned char g, unsigned char b)
    {
        std::vector<unsigned char> px(320 * 240 * 3);
        for (size_t i = 0; i < px.size(); i += 3) {
            px[i] = r;
            px[i + 1] = g;
            px[i + 2] = b;
        }
        FrameArgs a;
        a.data = px.data();
        a.width = 320;
        a.height = 240;
        a.time = wxDateTime(5, wxDateTime::Mar, 2024, 14, 7, 9, 0);
        a.laneName = "Scene";
        a.place = "<VIEWMARK>";
        // Scene frames are not counted, so the frame counter returned is still 0.
        EXPECT_EQ(in->ProcessFrame(a), 0);
    }
    // Pushes one message and returns the summary of the event it causes, or an empty text when
    // none comes in time.
    std::string PushAndWait(const std::string& message)
    {
        // Counted before the push, because the event may already be there when Push returns.
        const size_t before = events.All().size();
        EXPECT_TRUE(Push(port, message));
        EXPECT_TRUE(WaitUntil([&] { return events.All().size() > before; })) << message;
        const auto all = events.All();
        // A failed wait does not end this function, so this keeps back() off an empty list.
        if (all.size() <= before) return std::string();
        EXPECT_EQ(all.back().first, vegafeed::kReadEventId);
        return all.back().second;
    }

    HeldClock clock;
    StoreFolder dir;
    EventRecorder events;
    int port = 0;
    std::unique_ptr<MyIntegrator> in;
};

TEST_F(VegaFeedPush, ReadsBecomePicturesSummariesAndLocalRows)
{
    PluginStartArgs args;
    args.placeName = "North";
    args.placeId = 11;
    args.dbServer = "";   // no SQL Server: the local journal only
    Begin(args);
    // The picture is drawn from the newest scene frame, so one has to be there before the first
    // push.
    Scene(90, 90, 90);

    const std::string first = PushAndWait(Message("AB123CD", std::string("<DATE>2012-03-04</DATE><TIME>10-11-12-345</TIME>"
                                                               "<PLATE_COUNTRY>I</PLATE_COUNTRY><PLATE_COUNTRY_CODE>380"
                                                               "</PLATE_COUNTRY_CODE><DIRECTION>Outgoing</DIRECTION>") +
                                                               kRect));
    const std::string picture = dir.path() + "/img/AB123CD-2012_03_04_10_11_12_345.jpg";
    EXPECT_EQ(Fields(first), (std::vector<std::string>{"AB123CD", "Int1", "05-03-2024 14:07:09", picture, "-", "380",
                                                       "I", "1", "40", "100", "100", "25"}));
    // The host's own call finds the slots taken.
    EXPECT_EQ(in->ProcessResult(ResultArgs()), "");

    const cv::Mat jpeg = cv::imread(picture);   // BGR
    ASSERT_FALSE(jpeg.empty());
    EXPECT_EQ(jpeg.cols, 320);
    EXPECT_EQ(jpeg.rows, 240);
    // The top tenth is 24 rows, and row 22 lies inside it. The limits of 30 and 70, in place of
    // exactly 0 and 90, leave room for JPEG loss.
    EXPECT_LT(jpeg.at<cv::Vec3b>(22, 2)[1], 30) << "the top tenth is black";
    EXPECT_GT(jpeg.at<cv::Vec3b>(200, 200)[1], 70);
    // The row comes first: row 100, column 90 is the middle of an edge that runs from x 40 to x
    // 140. In BGR order index 2 is red and index 1 is green.
    const cv::Vec3b edge = jpeg.at<cv::Vec3b>(100, 90);   // on the box's top edge
    EXPECT_GT(static_cast<int>(edge[2]), static_cast<int>(edge[1]) + 40) << "dark red box";
    // The crop has the size of the box, not of the picture.
    const cv::Mat roi = cv::imread(dir.path() + "/img/AB123CD-2012_03_04_10_11_12_345_roi.jpg");
    EXPECT_EQ(roi.cols, 100);
    EXPECT_EQ(roi.rows, 25);

    // Nothing carries over; a pushed id cannot leave the folder; no box, no crop.
    const std::string second = PushAndWait(Message("ZZ1", "<IMAGEID>../../x</IMAGEID>"));
    // The six characters of ../../ each become an underscore, which leaves the picture inside img.
    // The country and the box are empty and zero although the read before sent both.
    EXPECT_EQ(Fields(second), (std::vector<std::string>{"ZZ1", "Int1", "05-03-2024 14:07:09",
                                                        dir.path() + "/img/______x.jpg", "-", "0", "", "0", "0", "0",
                                                        "0", "0"}));
    EXPECT_TRUE(fs::exists(dir.path() + "/img/______x.jpg"));
    EXPECT_FALSE(fs::exists(dir.path() + "/img/______x_roi.jpg"));

    // A box beyond the picture: drawn clipped, no crop.
    const std::string third = PushAndWait(Message("YY2", "<PLATE_MIN_X>300</PLATE_MIN_X><PLATE_MIN_Y>200</PLATE_MIN_Y>"
                                                          "<PLATE_MAX_X>400</PLATE_MAX_X><PLATE_MAX_Y>260</PLATE_MAX_Y>"));
    // This box ends at x 400 and y 260, past the 320 by 240 frame. Field 3 is the picture's path,
    // and cutting its last four characters removes .jpg.
    const std::string clipped = Fields(third)[3];
    EXPECT_TRUE(fs::exists(clipped));
    EXPECT_FALSE(fs::exists(clipped.substr(0, clipped.size() - 4) + "_roi.jpg"));

    // An empty plate reports nothing.
    const size_t before = events.All().size();
    // A read that reports nothing gives no event to wait for, so LAST9 is pushed after it: exactly
    // one new event, bearing that plate, shows that the empty one was passed over.
    ASSERT_TRUE(Push(port, Message("", "<IMAGEID>E</IMAGEID>")));
    ASSERT_TRUE(WaitUntil([&] { return in->Listener() && in->Store() && in->Store()->QueuedTransits() == 0; }));
    EXPECT_TRUE(Push(port, Message("LAST9", "")));
    ASSERT_TRUE(WaitUntil([&] { return events.All().size() == before + 1; }));
    EXPECT_EQ(Fields(events.All().back().second)[0], "LAST9");

    // The queue has to drain before the stop, so that the rows read back from the journal are
    // complete.
    ASSERT_TRUE(WaitUntil([&] { return in->Store()->QueuedTransits() == 0 && fs::exists(dir.file()); }));
    in->Stop("", 0);
    const std::vector<LocalRow> rows = LocalRows(dir.file());
    // One row for each read with a plate: AB123CD, ZZ1, YY2 and LAST9.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].plate, "AB123CD");
    EXPECT_EQ(rows[0].imgFile, picture);
    EXPECT_EQ(rows[0].stamp, "2024-03-05 14:07:09");
    EXPECT_EQ(rows[0].laneName, "Int1");
    EXPECT_EQ(rows[0].placeId, 11);
    EXPECT_EQ(rows[0].laneId, 3);
    EXPECT_EQ(rows[0].direction, 1);
    EXPECT_EQ(rows[0].idCountry, 380);
    EXPECT_EQ(rows[0].isoCountry, "I");
    // Without an SQL Server the row stays at 0; the database test below finds 1 once its row has
    // arrived there.
    EXPECT_EQ(rows[0].syncro, 0);
    EXPECT_EQ(rows[3].plate, "LAST9");
    // After the stop the port is closed and the host's calls find nothing.
    EXPECT_EQ(in->ProcessResult(ResultArgs()), "");
    EXPECT_LT(ConnectLoopback(port), 0);
}

TEST_F(VegaFeedPush, AnEmptyFolderGivesNoPictureAndAnEmptyPath)
{
    in = std::make_unique<MyIntegrator>(clock, dir.path());
    // Begin is not used because it always sets the folder to img. Day folders are switched on
    // here, yet they too are skipped when there is no folder.
    ASSERT_EQ(in->SetSettings(Answer({std::to_string(port), "3", "", "Yes", "0", "0", "500", "NO", "NO", "0", "0"})), 1);
    PluginStartArgs args;
    ASSERT_EQ(in->Start(args), 0);
    in->SetEventSink(&events);
    ASSERT_TRUE(in->Listener()->WaitListening());
    // A frame is at hand, so the missing folder is the only reason for the missing picture.
    Scene(10, 10, 10);
    const std::string s = PushAndWait(Message("AB1", ""));
    EXPECT_EQ(Fields(s)[3], "");
    in->Stop("", 0);
    for (const auto& e : fs::recursive_directory_iterator(dir.path()))
        EXPECT_NE(e.path().extension(), ".jpg") << e.path();
}

class VegaFeedDb : public VegaFeedPush {
protected:
    void SetUp() override
    {
        DORV_REQUIRE_TEST_DB();
        VegaFeedPush::SetUp();
        admin.AllocHandles();
        ASSERT_TRUE(admin.DriverConnect(TestConnectionString()));
        char pid[16];
        // The process id makes the plate differ between runs that share the database: 4321 gives
        // VG004321, and larger ids are cut to their last six digits.
        snprintf(pid, sizeof pid, "%06d", static_cast<int>(getpid() % 1000000));
        plate = std::string("VG") + pid;
    }
    void TearDown() override
    {
        // Stopped before the rows are deleted, so that the store thread cannot add one afterwards.
        if (in) in->Stop("", 0);
        for (const char* sql : {"DELETE FROM Transits WHERE PlateOCR = ?", "DELETE FROM Images WHERE Plate = ?"})
            admin.Execute(sql, 60, {SqlParam::Text(plate)});
    }
    // Returns -1 when the query fails or gives no row, so a failure cannot pass for a count of 0.
    // The plate is bound to the statement's one placeholder.
    int Count(const std::string& sql)
    {
        ODBCQuery q(admin);
        q.AllocStatement();
        int n = -1;
        if (q.Execute(sql, {SqlParam::Text(plate)}) && !q.IsEOF()) q.GetInt(0, &n);
        return n;
    }
    ODBCConnection admin;
    std::string plate;
};

TEST_F(VegaFeedDb, AReadReachesSqlServerWithItsSceneImagesAndThePasswordIsNeverPrinted)
{
    PluginStartArgs args = DatabaseStartArgs("North", 11);
    // Capturing begins before the store is started, so its first lines, the connection string
    // among them, are in the text searched below.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // One scene picture before and one after the read, 100 ms apart.
    Begin(args, {"1", "1", "100"});
    Scene(90, 90, 90);
    PushAndWait(Message(plate, std::string("<PLATE_COUNTRY>I</PLATE_COUNTRY><PLATE_COUNTRY_CODE>380"
                                           "</PLATE_COUNTRY_CODE><DIRECTION>1</DIRECTION>") + kRect));
    // Frames keep coming: the scene pictures are saved once 100 ms have passed.
    for (int i = 0; i < 5 && in->Scenes().PendingCount() > 0; ++i) {
        // The held clock moves only here. Two steps make 120 ms, past the delay of 100, and the
        // limit of five ends the loop if the pictures are never saved.
        clock.Advance(60);
        Scene(90, 90, 90);
    }
    EXPECT_EQ(in->Scenes().PendingCount(), 0u);
    // With one picture asked for before the read and one after it, three rows are expected.
    ASSERT_TRUE(WaitUntil([&] { return Count("SELECT count(*) FROM Images WHERE Plate = ?") == 3; }));
    ASSERT_TRUE(WaitUntil([&] { return in->Store()->QueuedTransits() == 0; }));
    in->Stop("", 0);
    // Read after the stop, when the store thread has ended and its last lines are in.
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();

    // The row holds the box as a corner and a size, and Alarm is 0 with both list checks switched
    // off by Begin.
    EXPECT_EQ(Count("SELECT count(*) FROM Transits WHERE PlateOCR = ? AND TransitLane = 'Int1' AND TransitPlace = 11 "
                    "AND IDCountry = 380 AND ISOCountry = 'I' AND TransitDirection = 1 AND XROI = 40 AND YROI = 100 "
                    "AND WROI = 100 AND HROI = 25 AND Alarm = 0"),
              1);
    EXPECT_EQ(Count("SELECT count(*) FROM Images WHERE Plate = ? AND SceneImg = 1 AND IDSite = 11"), 3);
    const std::vector<LocalRow> rows = LocalRows(dir.file());
    ASSERT_EQ(rows.size(), 1u);
    // The read is in the local journal as well, marked as passed on to the server.
    EXPECT_EQ(rows[0].syncro, 1);

    // The store's own lines: the connection string once without its password, the local
    // insert, the statement.
    const size_t cs = err.find("DBCONNATION STRING ");
    ASSERT_NE(cs, std::string::npos) << err;
    // The search goes on one character past the first match, so a second printing would be found.
    EXPECT_EQ(err.find("DBCONNATION STRING ", cs + 1), std::string::npos);
    EXPECT_NE(err.find("Pwd=;"), std::string::npos) << err;
    EXPECT_NE(err.find("SQLLITE INSERT A TRANSITO\n"), std::string::npos) << err;
    EXPECT_NE(out.find("QUERY:INSERT INTO Transits"), std::string::npos) << out;
    EXPECT_NE(err.find("PLATE " + plate + ", SEND MSG TO INT ORIGNAME:Int1 NAME:Int1\n"), std::string::npos);
    // The listener prints the box by its two corners, so 140,125 stands here where the row has 100
    // and 25.
    EXPECT_NE(err.find("ROI 40,100,140,125, SEND MSG TO INT ORIGNAME:Int1 NAME:Int1\n"), std::string::npos);
    const std::string password = TestEnv("DORV_TEST_DB_PASSWORD");
    // An empty text is found in every string, so without a password these checks would fail for no
    // reason.
    if (!password.empty()) {
        EXPECT_EQ(out.find(password), std::string::npos);
        EXPECT_EQ(err.find(password), std::string::npos);
    }
}

} // namespace
