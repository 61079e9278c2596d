// Frames and reads through the object's slots, on a manual clock.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "FrameStamp.h"
#include "MyIntegrator.h"
#include "SignalTestSupport.h"
#include "StoreTestSupport.h"
#include "platform/Paths.h"

using namespace signalwatch;

namespace {

// Drives a MyIntegrator through its slots with grey frames and made-up plate reads, then checks
// the summaries it returns, the pictures on disk, the frame ring and the local journal. A frame
// always goes in before the reads that belong to it, because a decided crossing is documented with
// a frame from the ring. Slots plays single crossings of a line at y = 200; Traffic plays whole
// cars over 40 frames against a line at y = 150. The manual clock and the frame times are separate
// and the helpers advance both, so expected file names follow from this start instant.
const wxDateTime kT0(5, wxDateTime::Mar, 2024, 14, 7, 8, 642);

class Slots : public ::testing::Test {
protected:
    // Replaces the integrator with a fresh, started one; overrides are applied last and so win
    // over the values set here. WithKey returns the text unchanged when a key is absent, so a
    // misspelt override has no effect and raises no error. Neither the clock nor frameTime is
    // rewound, which is why tests that call this twice and expect fixed times set frameTime
    // themselves.
    void Begin(std::vector<std::pair<const char*, wxString>> overrides = {})
    {
        sw = std::make_unique<MyIntegrator>(clock, dir.path(), threadClock);
        // The reset comes first so that GetSettings returns a text holding the keys; WithKey can
        // only replace keys that are already there.
        sw->SetSettings("<RESET><\\RESET>");
        wxString t = sw->GetSettings(0);
        t = WithKey(t, "STOPDEFINED", 1);
        // The line runs from (0, 200) to (400, 200), the full width of the picture, so a vehicle
        // meets it at any x.
        t = WithKey(t, "X0STOP", 0);
        t = WithKey(t, "Y0STOP", 200);
        t = WithKey(t, "X1STOP", 400);
        t = WithKey(t, "Y1STOP", 200);
        t = WithKey(t, "STOPDIR", 0);
        t = WithKey(t, "CONSERR", 2000);
        t = WithKey(t, "IMGFOLDER", wxString::FromUTF8(dir.path() + "/img"));
        for (const auto& o : overrides) t = WithKey(t, o.first, o.second);
        sw->SetSettings(t + "<INTNAME>Nord<\\INTNAME>");
        PluginStartArgs a;
        a.placeName = "Incrocio";
        a.placeId = 7;
        sw->Start(a);
    }
    void TearDown() override
    {
        // Also runs after tests that have already stopped the integrator, so Stop must bear a
        // second call. The pointer is null if Begin was never reached.
        if (sw) sw->Stop("", 0);
    }
    // One package 100 ms after the last: its frame, then its reads; the summaries reported.
    std::vector<wxString> Package(std::vector<ResultArgs> reads)
    {
        // Both times move by the same step before the frame goes in, so the reads are judged at
        // the time of their own frame.
        clock.Advance(100);
        frameTime = frameTime + wxTimeSpan::Milliseconds(100);
        sw->ProcessFrame(picture.Args(frameTime));
        std::vector<wxString> out;
        for (const ResultArgs& r : reads) {
            const wxString s = sw->ProcessResult(r);
            // An empty string means that nothing was decided, so the size of the result is the
            // number of reports.
            if (!s.empty()) out.push_back(s);
        }
        return out;
    }
    // A vehicle driving up across y = 200 at x; the summaries of its five packages.
    std::vector<wxString> Cross(const char* plate, int x = 200)
    {
        std::vector<wxString> out;
        // The step from 210 to 190 passes the line, so the decision falls on the fifth read, 500
        // ms after the call began.
        for (int y : {270, 250, 230, 210, 190})
            for (const wxString& s : Package({ReadAt(plate, x, y)})) out.push_back(s);
        return out;
    }
    // Dated subfolders follow the real date, not the frame times, which lie in March 2024.
    std::string Day() const { return wxDateTime::Now().Format("%d_%m_%Y").ToStdString(); }

    StoreFolder dir;
    ManualClock clock{100000};
    // Handed over separately from clock, so advancing the frames does not advance the threads'
    // time.
    ManualClock threadClock;
    Picture picture{400, 300};
    wxDateTime frameTime = kT0;
    // Declared last and therefore destroyed first, while the clocks it was built with still exist.
    std::unique_ptr<MyIntegrator> sw;
};

TEST_F(Slots, OneCrossingGivesOneSummaryAndItsPicture)
{
    // With 1 the picture goes into a subfolder named by Day(), with 0 straight into the image
    // folder.
    for (int subfolders : {1, 0}) {
        Begin({{"USESUBF", wxString::Format("%d", subfolders)}});
        // Without this the second pass would start 500 ms later and the expected file name would
        // no longer fit.
        frameTime = kT0;
        ::testing::internal::CaptureStdout();
        const std::vector<wxString> s = Cross("AB*12");
        const std::string out = ::testing::internal::GetCapturedStdout();
        ASSERT_EQ(s.size(), 1u);
        // The fifth frame, 14:07:09.142, documents it.
        const std::string folder = dir.path() + "/img" + (subfolders ? "/" + Day() : "");
        // The star, which stands for no file name character here, becomes an underscore in the
        // file name and in the summary, while the console line checked below keeps AB*12.
        const std::string file = folder + "/AB_12-05_03_2024_14_07_09_142.jpg";
        EXPECT_EQ(s[0].ToStdString(), "AB_12::Nord::05-03-2024 14:07:09.142::" + file + "::-");
        EXPECT_TRUE(FileExists(file));
        EXPECT_NE(out.find("TRJFOUND AB*12 LASTRES: DT:"), std::string::npos) << out;
        EXPECT_NE(out.find("Save image " + file + "\nSave image end\n"), std::string::npos) << out;
        sw->Stop("", 0);
    }
}

TEST_F(Slots, TheSamePlateIsSuppressedWithinTheTimeoutOnly)
{
    // The second decision comes 500 ms after the first: inside 10000, so it is held back, but
    // beyond 300, so it is reported.
    for (int timeout : {10000, 300}) {
        Begin({{"TIMEOUT", wxString::Format("%d", timeout)}});
        ASSERT_EQ(Cross("AB123").size(), 1u);
        ::testing::internal::CaptureStdout();
        const std::vector<wxString> again = Cross("AB123", 320);   // a second vehicle, 500 ms later
        const std::string out = ::testing::internal::GetCapturedStdout();
        // Expected under both timeouts, so this line alone does not show whether the second
        // crossing was reported; the count below does.
        EXPECT_NE(out.find("DISCARD\n"), std::string::npos);
        EXPECT_EQ(again.size(), timeout == 300 ? 1u : 0u) << "TIMEOUT " << timeout;
        sw->Stop("", 0);
    }
}

TEST_F(Slots, TheFrameNearestTheLineDocumentsTheTransitWhileTheRingHoldsIt)
{
    // Reads at y 270, 250, 230, then 205 (frame 4, nearest the line), then frame 5 and the
    // crossing read at 185 in frame 6. Frame 5 brings the host's empty read, or a read that
    // only refreshes the track and trims frame 4 from the ring.
    for (bool trimmed : {false, true}) {
        Begin();
        frameTime = kT0;
        // All four reads are still below the line, so none may report. The last is 5 px away from
        // it.
        for (int y : {270, 250, 230, 205}) EXPECT_TRUE(Package({ReadAt("AB123", 200, y)}).empty());
        if (trimmed)
            EXPECT_TRUE(Package({ReadAt("AB123", 200, 205)}).empty());
        else
            EXPECT_TRUE(Package({ReadAt(" ", 0, 0, 0)}).empty());
        const std::vector<wxString> s = Package({ReadAt("AB123", 200, 185)});
        ASSERT_EQ(s.size(), 1u);
        // Frame 4 is at 08.642 + 400 ms = 09.042 and frame 6 at 09.242. Frame 6 is 15 px past the
        // line, so it is used only when the nearer frame 4 has gone.
        const char* expected = trimmed ? "05-03-2024 14:07:09.242" : "05-03-2024 14:07:09.042";
        EXPECT_NE(s[0].Find(expected), wxNOT_FOUND) << s[0];
        sw->Stop("", 0);
    }
}

TEST_F(Slots, TwoVehiclesDecidedInOnePackageAreBothReported)
{
    Begin();
    std::vector<wxString> all;
    // The vehicles stay 200 px apart and both pass the line with the fifth package. Reporting the
    // first must leave the frame in the ring for the second, and the reports keep the order of the
    // reads.
    for (int y : {270, 250, 230, 210, 190})
        for (const wxString& s : Package({ReadAt("AAA1", 100, y), ReadAt("BBB2", 300, y)})) all.push_back(s);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_TRUE(all[0].StartsWith("AAA1::"));
    EXPECT_TRUE(all[1].StartsWith("BBB2::"));
    EXPECT_NE(all[1].Find("14:07:09.142"), wxNOT_FOUND) << "the package's own frame";
}

TEST_F(Slots, ADecisionWithoutAFrameIsNeitherReportedNorRemembered)
{
    // The long timeout makes the last check meaningful: had the undocumented decision been
    // remembered, the crossing 500 ms later would be held back.
    Begin({{"TIMEOUT", "100000"}});
    for (int y : {270, 250, 230, 210, 190}) {
        // Only the clock moves and no frame is given, so the ring is empty when the read at 190
        // passes the line.
        clock.Advance(100);
        EXPECT_TRUE(sw->ProcessResult(ReadAt("AB123", 200, y)).empty());
    }
    EXPECT_EQ(Cross("AB123", 320).size(), 1u) << "the plate was not marked as reported";
}

TEST_F(Slots, AnEmptyReadChangesNothing)
{
    Begin();
    Package({});
    Package({});
    EXPECT_EQ(sw->RingSize(), 2u);
    // A blank plate must neither start a track nor trim the ring, both of which a real read can
    // do.
    EXPECT_TRUE(sw->ProcessResult(ReadAt(" ", 0, 0, 0)).empty());
    EXPECT_EQ(sw->RingSize(), 2u);
    EXPECT_TRUE(sw->Tracker().Tracks().empty());
}

TEST_F(Slots, EveryReportedPlateIsHeldBackForTheTimeoutNotOnlyTheLast)
{
    Begin({{"TIMEOUT", "10000"}, {"CONSERR", "300"}});
    ASSERT_EQ(Cross("AA111", 100).size(), 1u);
    ASSERT_EQ(Cross("BB222", 300).size(), 1u);
    // AA111 returns 1000 ms after its first report, well within 10000. A memory of just the last
    // plate would hold BB222 by now and let it through.
    EXPECT_TRUE(Cross("AA111", 200).empty()) << "AA111 again, after another plate";
    EXPECT_EQ(Cross("CC333", 100).size(), 1u);
}

TEST_F(Slots, APlateThatLooksLikeAPathStaysInItsFolder)
{
    Begin({{"USESUBF", "0"}});
    const std::vector<wxString> s = Cross("../x");
    ASSERT_EQ(s.size(), 1u);
    // Both dots and the slash each become an underscore, so no part of the plate can lead out of
    // the folder. The summary still carries the plate as read.
    const std::string file = dir.path() + "/img/___x-05_03_2024_14_07_09_142.jpg";
    EXPECT_EQ(s[0].ToStdString(), "../x::Nord::05-03-2024 14:07:09.142::" + file + "::-");
    EXPECT_TRUE(FileExists(file));
}

TEST_F(Slots, AnEmptyFolderNamesTheFileButSavesNothing)
{
    Begin({{"IMGFOLDER", ""}});
    const std::vector<wxString> s = Cross("AB123");
    ASSERT_EQ(s.size(), 1u);
    // The file field is the bare name, without a leading slash or a dated subfolder.
    EXPECT_EQ(s[0].ToStdString(), "AB123::Nord::05-03-2024 14:07:09.142::AB123-05_03_2024_14_07_09_142.jpg::-");
    EXPECT_FALSE(DirExists(dir.path() + "/img"));
}

TEST_F(Slots, AValidStampTimesTheFrame)
{
    Begin();
    const wxDateTime stamp(30, wxDateTime::Apr, 2023, 23, 59, 58, 7);
    const wxDateTime host(1, wxDateTime::Jan, 2024, 10, 0, 0, 0);
    // Recomputes the check byte, the low eight bits of the sum of bytes 0 to 10. The cases that
    // spoil a date field call it so that they are refused for the value and not for the sum. For
    // milliseconds, bytes 3 and 232 give 3 * 256 + 232 = 1000, one past the last valid value.
    auto fix = [](unsigned char* p) {
        unsigned sum = 0;
        for (int i = 0; i < 11; ++i) sum += p[i];
        p[11] = static_cast<unsigned char>(sum);
    };
    struct Case {
        const char* what;
        std::function<void(unsigned char*)> spoil;
        bool stamped;
    } cases[] = {
        {"valid", [](unsigned char*) {}, true},
        {"bad check byte", [](unsigned char* p) { p[11] ^= 1; }, false},
        {"month 12", [&](unsigned char* p) { p[3] = 12; fix(p); }, false},
        {"31 April", [&](unsigned char* p) { p[2] = 31; fix(p); }, false},
        {"ms 1000", [&](unsigned char* p) { p[9] = 3; p[10] = 232; fix(p); }, false},
    };
    // A refused stamp does not refuse the frame: it still enters the ring, with the host's time.
    for (const Case& c : cases) {
        Picture pic(64, 48);
        WriteFrameStamp(pic.bytes.data(), stamp);
        c.spoil(pic.bytes.data());
        const int n = sw->ProcessFrame(pic.Args(host));
        ASSERT_GT(n, 0);
        const FrameEntry newest = sw->Ring().back();
        EXPECT_TRUE(newest.captureTime.IsEqualTo(c.stamped ? stamp : host)) << c.what;
        EXPECT_EQ(newest.image.at<cv::Vec3b>(0, 0)[0], 0xAA) << "the stamp bytes stay in the picture";
    }
    Picture tiny(9, 9);
    // A frame this small is refused with 0, and the ring keeps the five frames of the cases above.
    EXPECT_EQ(sw->ProcessFrame(tiny.Args(host)), 0);
    EXPECT_EQ(sw->Ring().size(), 5u);
}

TEST_F(Slots, SceneFramesNeverEnterTheRing)
{
    Begin({{"PRESCENE", "1"}});
    EXPECT_EQ(sw->ProcessFrame(picture.Args(kT0, "<VIEWMARK>")), 0);
    EXPECT_EQ(sw->ProcessFrame(picture.Args(kT0, "<VIEWMARK>")), 0);
    EXPECT_EQ(sw->RingSize(), 0u);
    EXPECT_EQ(sw->Saver()->SceneFrameCount(), 2u);
    // The first ordinary frame gets number 1, so scene frames use up no frame numbers.
    EXPECT_EQ(sw->ProcessFrame(picture.Args(kT0)), 1);
    EXPECT_EQ(sw->ProcessFrame(picture.Args(kT0, "<viewmark>")), 2) << "the marker is case-sensitive";
}

TEST_F(Slots, TheRingHoldsTwentyFrames)
{
    Begin();
    for (int i = 0; i < 25; ++i) Package({});
    const std::deque<FrameEntry> ring = sw->Ring();
    ASSERT_EQ(ring.size(), 20u);
    // Of 25 frames the oldest five are dropped, and numbering goes on regardless of what leaves
    // the ring.
    EXPECT_EQ(ring.front().frameNumber, 6);
    EXPECT_EQ(ring.back().frameNumber, 25);
}

TEST_F(Slots, ATransitIsQueuedForTheStoreWithThePhaseTimes)
{
    Begin({{"LANEID", "3"}, {"DIRECTION", "1"}});
    const wxDateTime red(5, wxDateTime::Mar, 2024, 14, 7, 8, 5), yellow(5, wxDateTime::Mar, 2024, 14, 7, 5, 250);
    sw->SetRedStart(red);
    sw->SetYellowStart(yellow);
    ASSERT_EQ(Cross("AB123").size(), 1u);
    sw->Stop("", 0);   // queued transits are journalled
    const std::vector<LocalRow> rows = LocalRows(dir.file());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].plate, "AB123");
    EXPECT_EQ(rows[0].laneName, "Nord");
    EXPECT_EQ(rows[0].placeId, 7);
    EXPECT_EQ(rows[0].laneId, 3);
    EXPECT_EQ(rows[0].direction, 1);
    EXPECT_EQ(rows[0].alarm, 0);
    EXPECT_EQ(rows[0].syncro, 0);
    // The journal drops the milliseconds of 14:07:09.142 and writes dots in the time.
    EXPECT_EQ(rows[0].stamp, "2024-03-05 14.07.09");
}

}  // namespace

namespace {

// Cars as a lane sees them on the reset settings: one plate read per car and frame, frames
// 100 ms apart, each report holding the lane thread 80 ms for its banner and picture.
struct Car {
    const char* plate;
    int x;
    int firstFrame;
    int dy = -19;        // pixels a frame; up is towards the enforced side
    // Works for cars driving up only, as Run holds y from falling below it.
    int stopAt = -1;     // the y where it stops short, if it does
    int y0 = 290;
    // With 3, the third, sixth and ninth frames of the car bring no read; 0 turns this off.
    int missEvery = 0;   // the reader misses every n-th frame of it
};

class Traffic : public ::testing::Test {
protected:
    // The transits reported (plates, in order), with their pictures and journal rows checked.
    std::vector<std::string> Run(const std::vector<Car>& cars)
    {
        // Each run has its own integrator, so no track or reported plate carries over between
        // cases, though the clock runs on.
        MyIntegrator sw(clock, dir.path(), threadClock);
        sw.SetSettings("<RESET><\\RESET>");
        wxString t = sw.GetSettings(0);
        for (const auto& kv : std::vector<std::pair<const char*, int>>{
                 {"STOPDEFINED", 1}, {"X0STOP", 0}, {"Y0STOP", 150}, {"X1STOP", 400}, {"Y1STOP", 150},
                 {"STOPDIR", 0}, {"USESUBF", 0}})
            t = WithKey(t, kv.first, kv.second);
        t = WithKey(t, "IMGFOLDER", wxString::FromUTF8(dir.path() + "/img"));
        sw.SetSettings(t + "<INTNAME>Nord<\\INTNAME>");
        PluginStartArgs a;
        a.placeName = "Incrocio";
        a.placeId = 7;
        sw.Start(a);
        std::vector<std::string> plates;
        wxDateTime frameTime = kT0;
        // Long enough for the latest car: it enters at frame 14 and is last seen at frame 28.
        for (int f = 0; f < 40; ++f) {
            clock.Advance(100);
            frameTime += wxTimeSpan::Milliseconds(100);
            sw.ProcessFrame(picture.Args(frameTime));
            for (const Car& car : cars) {
                if (f < car.firstFrame) continue;
                int y = car.y0 + car.dy * (f - car.firstFrame);
                if (car.stopAt >= 0 && y < car.stopAt) y = car.stopAt;
                if (y < 10 || y > 290) continue;
                if (car.missEvery && (f - car.firstFrame) % car.missEvery == car.missEvery - 1) continue;
                const wxString s = sw.ProcessResult(ReadAt(car.plate, car.x, y));
                if (s.empty()) continue;
                // Only the clock takes the delay; frame times stay 100 ms apart.
                clock.Advance(80);
                // plate::lane::time::file::-
                std::vector<std::string> fields;
                std::string rest = s.ToStdString();
                // Cuts off the text before each separator. The closing dash has none after it and
                // stays in rest, leaving four fields.
                for (size_t at; (at = rest.find("::")) != std::string::npos; rest.erase(0, at + 2))
                    fields.push_back(rest.substr(0, at));
                EXPECT_EQ(fields.size(), 4u) << s;
                // A failed expectation does not stop the function, so this keeps the index 3 below
                // valid.
                fields.resize(4);
                plates.push_back(fields[0]);
                EXPECT_TRUE(FileExists(fields[3])) << s;
            }
        }
        sw.Stop("", 0);   // queued transits are journalled
        std::vector<std::string> journalled;
        for (const LocalRow& r : LocalRows(dir.file())) journalled.push_back(r.plate);
        EXPECT_EQ(journalled, plates);
        // The next case uses the same folder and must start with an empty journal.
        std::remove(dir.file().c_str());
        return plates;
    }

    StoreFolder dir;
    ManualClock clock{100000};
    ManualClock threadClock;
    Picture picture{400, 300};
};

using Plates = std::vector<std::string>;

}  // namespace

TEST_F(Traffic, EveryCarCrossingTowardsTheEnforcedSideIsRecordedOnce)
{
    struct Case {
        const char* what;
        std::vector<Car> cars;
        Plates reported;
    } cases[] = {
        {"side by side", {{"AA111", 100, 0}, {"BB222", 300, 0}}, {"AA111", "BB222"}},
        {"following 190 px behind", {{"AA111", 200, 0}, {"BB222", 203, 10, -19, -1, 287}}, {"AA111", "BB222"}},
        {"three in a row 0.7 s apart",
         {{"AA111", 200, 0}, {"BB222", 203, 7, -19, -1, 287}, {"CC333", 197, 14, -19, -1, 284}},
         {"AA111", "BB222", "CC333"}},
        {"stopping short of the line", {{"DD444", 200, 0, -19, 170}}, {}},
        {"the wrong way", {{"EE555", 200, 0, 19, -1, 10}}, {}},
        {"side by side, one read in two frames of three",
         {{"AA111", 100, 0}, {"BB222", 300, 0, -19, -1, 290, 3}},
         {"AA111", "BB222"}},
        {"one stops short, the other lane crosses", {{"DD444", 100, 0, -19, 170}, {"BB222", 300, 3}}, {"BB222"}},
    };
    // AA111 goes from 157 to 138 between its frames 7 and 8, passing 150. In the row of three,
    // BB222 enters at 287 while AA111 is still at 157, so two cars are tracked at once. DD444
    // waits at 170 and is read there until the run ends, without a report.
    for (const Case& c : cases) EXPECT_EQ(Run(c.cars), c.reported) << c.what;
}
