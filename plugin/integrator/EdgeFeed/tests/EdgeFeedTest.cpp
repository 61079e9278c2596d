// EdgeFeed: settings, and plates pushed over loopback reported at the next result call.
#include <gtest/gtest.h>

#include <filesystem>

#include <opencv2/imgcodecs.hpp>

#include "MyIntegrator.h"
#include "PeerProcess.h"
#include "PushTestSupport.h"
#include "StoreTestSupport.h"

namespace fs = std::filesystem;
using edgefeed::MyIntegrator;

namespace {

// Builds an answer as the dialog would send it. Each parameter is called x, which shows that
// values are matched by position and not by name.
wxString Answer(const std::vector<std::string>& values, const char* name = "Gate")
{
    wxString a = wxString::Format("<INTNAME>%s<\\INTNAME><RETURN>\n", name);
    for (const std::string& v : values)
        a << "<PARAMETER>\n<NAME>x<\\NAME>\n<VALUE>" << wxString::FromUTF8(v) << "<\\VALUE>\n<\\PARAMETER>\n";
    return a + "<\\RETURN>\n";
}

// Walks one integrator through several answers in a row; later checks depend on what earlier ones
// left behind.
TEST(EdgeFeedSettings, TwelveValuesByPosition)
{
    MyIntegrator in(Clock::System(), "/tmp");
    EXPECT_EQ(in.settings.direction, 0);
    // All values differ from the defaults where they are checked, so a skipped assignment would
    // show. The two tolerances, 11 and 4, cover both sides of the upper limit of 10.
    EXPECT_EQ(in.SetSettings(Answer({"4000", "5", "Outgoing", "img", "No", "1", "2", "300", "YES", "NO", "11", "4"})),
              1);
    EXPECT_EQ(in.settings.listenPort, 4000);
    EXPECT_EQ(in.settings.direction, 1);
    EXPECT_EQ(in.settings.useSubfolders, 0);
    EXPECT_EQ(in.settings.checkWhitelist, 1);
    EXPECT_EQ(in.settings.whitelistTolerance, 0) << "11 is out of range";
    EXPECT_EQ(in.settings.blacklistTolerance, 4);
    // "incoming" is not "Incoming": outgoing.
    EXPECT_EQ(in.SetSettings(Answer({"1", "1", "incoming", "f", "Yes", "0", "0", "1", "NO", "NO", "0", "0"})), 1);
    EXPECT_EQ(in.settings.direction, 1);
    EXPECT_EQ(in.SetSettings(Answer({"1", "1", "Incoming", "f", "Yes", "0", "0", "1", "NO", "NO", "0", "0"})), 1);
    EXPECT_EQ(in.settings.direction, 0);
    // Eleven values: -1, what was read stays.
    EXPECT_EQ(in.SetSettings(Answer({"7777", "1", "Outgoing", "f", "Yes", "0", "0", "1", "NO", "NO", "0"})), -1);
    // Only the twelfth value is missing, so the first eleven have been stored, the port among
    // them.
    EXPECT_EQ(in.settings.listenPort, 7777);
    // The reset keeps the direction and the name.
    EXPECT_EQ(in.SetSettings("<RESET><\\RESET>"), 1);
    // The 1 comes from "Outgoing" in the failed answer just before. As the default is 0, this
    // shows that the reset carried the direction over.
    EXPECT_EQ(in.settings.direction, 1);
    EXPECT_EQ(in.settings.instanceName, "Gate");
    EXPECT_EQ(in.settings.listenPort, 1234);
    // Written straight into the structure to get past the answer parser. Asking for the
    // description must then correct them: 4 becomes 0 and -3 becomes 250.
    in.settings.direction = 4;
    in.settings.framesDelay = -3;
    const wxString d = in.GetSettings(0);
    EXPECT_EQ(in.settings.direction, 0);
    EXPECT_EQ(in.settings.framesDelay, 250);
    EXPECT_NE(d.Find("<NAME>Transit Direction:<\\NAME>\n<TYPE>CHOICE<\\TYPE>\n<SEL>Incoming;Outgoing<\\SEL>\n"
                     "<DEFAULT>Incoming<\\DEFAULT>"),
              wxNOT_FOUND) << d;
    EXPECT_EQ(in.GetType(), "EdgeFeed");
}

// Sets up an integrator with a held clock, a fixed wall time and its own store folder. Tests call
// Begin first, then feed frames with Scene and plates with PushRead, and ask for the result.
class EdgeFeedPush : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fixed time zone keeps the formatted times the same on every machine.
        setenv("TZ", "Europe/Rome", 1);
        tzset();
        // The 250 milliseconds are there to be dropped: expected names end in _000.
        wall = wxDateTime(5, wxDateTime::Mar, 2024, 14, 7, 9, 250);
        port = camtest::FreePort();
    }
    // The frames are the count before the read, the count after it and the delay in milliseconds.
    // Settings go in before Start because Start copies the port and lane from them. Only the store
    // thread gets the system clock; the rest runs on the held one.
    void Begin(int listenPort, const std::vector<std::string>& frames = {"0", "0", "500"})
    {
        in = std::make_unique<MyIntegrator>(clock, dir.path(), Clock::System(), [this] { return wall; });
        ASSERT_EQ(in->SetSettings(Answer({std::to_string(listenPort), "3", "Outgoing", "img", "Yes", frames[0],
                                          frames[1], frames[2], "NO", "NO", "0", "0"})),
                  1);
        PluginStartArgs args;
        args.placeName = "North";
        args.placeId = 11;
        ASSERT_EQ(in->Start(args), 0);
    }
    // Feeds one evenly grey image, so that its mean brightness tells later which frame a picture
    // was made from. The pixel buffer ends with this call, so the integrator must have copied what
    // it keeps. The ms value shifts the capture time from the wall time.
    void Scene(unsigned char grey, int ms = 0)
    {
        std::vector<unsigned char> px(160 * 120 * 3, grey);
        FrameArgs a;
        a.data = px.data();
        a.width = 160;
        a.height = 120;
        a.time = wall + wxTimeSpan::Milliseconds(ms);
        a.laneName = "Scene";
        a.place = "<VIEWMARK>";
        in->ProcessFrame(a);
    }
    // Pushes a message and waits until the listener has read its connection.
    void PushRead(const std::string& message)
    {
        // Connections are read side by side: wait for this message's delivery itself.
        const unsigned before = in->Listener()->Delivered();
        // A failed assertion here leaves only this helper; the calling test goes on.
        ASSERT_TRUE(Push(port, message));
        ASSERT_TRUE(WaitUntil([&] { return in->Listener()->Delivered() > before; }));
    }

    HeldClock clock;
    StoreFolder dir;
    wxDateTime wall;
    int port = 0;
    std::unique_ptr<MyIntegrator> in;
};

TEST_F(EdgeFeedPush, ThePushedPlateIsReportedAtTheNextResultCall)
{
    Begin(port);
    ASSERT_TRUE(in->Listener()->WaitListening());
    // Gives the recorder an image, without which the transit picture would not be drawn.
    Scene(90);
    EXPECT_EQ(in->ProcessResult(ResultArgs()), "") << "nothing pushed yet";
    testing::internal::CaptureStderr();
    PushRead("<VEDUZAVA><PLATE>AB123CD<\\PLATE><DATE>x<\\DATE><\\VEDUZAVA>");
    const std::string summary = std::string(in->ProcessResult(ResultArgs()).utf8_str());
    // The day folder and the name both come from the wall time. The number is 01 because no frames
    // before the read are asked for: 0 + 1.
    const std::string picture = dir.path() + "/img/05_03_2024/AB123CD-05_03_2024_14_07_09_000-01.jpg";
    EXPECT_EQ(summary, "AB123CD::Gate::05-03-2024 14:07:09::" + picture + "::-");
    EXPECT_EQ(in->ProcessResult(ResultArgs()), "") << "reported once";
    const cv::Mat jpeg = cv::imread(picture);
    ASSERT_FALSE(jpeg.empty());
    EXPECT_EQ(jpeg.cols, 160);

    // Two pushes before a result call: the second is reported, the first is printed.
    PushRead("<VEDUZAVA><PLATE>FIRST1<\\PLATE><\\VEDUZAVA>");
    // The plate stands before the opening mark this time, and the message must still be
    // understood.
    PushRead("<PLATE>SECOND2<\\PLATE><VEDUZAVA><\\VEDUZAVA>");
    const wxString second = in->ProcessResult(ResultArgs());
    EXPECT_TRUE(second.StartsWith("SECOND2::Gate::")) << second;
    // A complete message without a plate leaves the slot as it was.
    PushRead("<VEDUZAVA><\\PLATE><PLATE><\\VEDUZAVA>");
    // The slot was emptied by the call before, and the closing tag ahead of the opening one yields
    // no plate, so there is nothing to report.
    EXPECT_EQ(in->ProcessResult(ResultArgs()), "");
    // Rows are written on the store's own thread, so wait for an empty queue and an existing file
    // before stopping.
    ASSERT_TRUE(WaitUntil([&] { return in->Store()->QueuedTransits() == 0 && fs::exists(dir.file()); }));
    in->Stop("", 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Plate FIRST1 replaced before it was reported\n"), std::string::npos) << err;
    EXPECT_NE(err.find("SEND MSG TO INT ORIGNAME:Gate NAME:Gate\n"), std::string::npos);
    EXPECT_NE(err.find("Add transit AB123CD to the db queue\n"), std::string::npos);
    // Begin names no database server, so the rows stay in the local file, where syncro is 0.
    EXPECT_NE(err.find("Add transit SECOND2 to SQL database\nDatabase not defined\n"), std::string::npos) << err;

    // The older store's local rows: dotted stamp, no country, the lane's direction.
    const std::vector<LocalRow> rows = LocalRows(dir.file());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].plate, "AB123CD");
    EXPECT_EQ(rows[0].stamp, "2024-03-05 14.07.09");
    EXPECT_EQ(rows[0].imgFile, picture);
    EXPECT_EQ(rows[0].direction, 1);
    EXPECT_EQ(rows[0].laneId, 3);
    EXPECT_EQ(rows[0].isoCountry, "");
    EXPECT_EQ(rows[0].idCountry, 0);
    EXPECT_EQ(rows[0].syncro, 0);
    EXPECT_EQ(rows[1].plate, "SECOND2");
}

// Follows one picture file through both its versions: dark when first drawn from the newest frame,
// bright once the scene save has overwritten it.
TEST_F(EdgeFeedPush, TheReadTimeScenePictureReplacesTheTransitPicture)
{
    Begin(port, {"1", "1", "100"});
    ASSERT_TRUE(in->Listener()->WaitListening());
    // A dark frame one second before the read is the only one in hand when the plate is reported.
    Scene(40, -1000);
    PushRead("<VEDUZAVA><PLATE>SC1<\\PLATE><\\VEDUZAVA>");
    const wxString summary = in->ProcessResult(ResultArgs());
    const std::string picture = dir.path() + "/img/05_03_2024/SC1-05_03_2024_14_07_09_000-02.jpg";
    EXPECT_TRUE(summary.EndsWith(wxString::FromUTF8(picture) + "::-")) << summary;
    // Channel 1 is green in OpenCV's order. The limits of 60 here and 120 below lie well between
    // the greys 40 and 200, leaving room for the banner and JPEG loss.
    const double before = cv::mean(cv::imread(picture))[1];
    EXPECT_LT(before, 60);
    // A brighter frame at the read time arrives; once 100 ms have passed it replaces the picture.
    Scene(200, 0);
    // One millisecond past the delay of 100, moved by hand so the test need not wait. Another
    // frame follows before the pending count is checked.
    clock.Advance(101);
    Scene(200, 0);
    EXPECT_EQ(in->Scenes().PendingCount(), 0u);
    EXPECT_GT(cv::mean(cv::imread(picture))[1], 120);
    EXPECT_TRUE(fs::exists(dir.path() + "/img/05_03_2024/SC1-05_03_2024_14_07_09_000-01.jpg"));
    EXPECT_TRUE(fs::exists(dir.path() + "/img/05_03_2024/SC1-05_03_2024_14_07_09_000-03.jpg"));
    in->Stop("", 0);
}

// The port passes through the settings unchanged and is refused only when the listener tries to
// open it; Start still returns 0.
TEST_F(EdgeFeedPush, APortAbove65535IsRefusedNotCut)
{
    testing::internal::CaptureStderr();
    Begin(70000);
    EXPECT_FALSE(in->Listener()->WaitListening());
    // The integrator still runs: frames are kept, result calls answer.
    Scene(90);
    EXPECT_EQ(in->Scenes().RingSize(), 1u);
    EXPECT_EQ(in->ProcessResult(ResultArgs()), "");
    in->Stop("", 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("SERVERSOCKET: Cannot open socket port: 70000"), std::string::npos) << err;
    // 70000 & 0xFFFF is 4464, the port that would be opened if the number were cut to 16 bits.
    EXPECT_LT(ConnectLoopback(70000 & 0xFFFF), 0) << "nothing listens on the low 16 bits";
}

} // namespace
