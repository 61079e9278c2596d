// A red-light site through the real core: a fake camera plays a rendered plate driving up
// the picture across the stop line, PlateReaderMT reads it in a real lane, a fake board
// steps the light from yellow to red, and SignalWatch decides, saves and stores the
// crossing in the test database and the local journal.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <filesystem>
#include <thread>
#include <unistd.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "CameraRunControl.h"
#include "FakeControl.h"
#include "IntegratorPlugin.h"
#include "MessageIds.h"
#include "Project.h"
#include "RenderText.h"
#include "StoreTestSupport.h"
#include "TestDatabase.h"
#include "TestModel.h"
#include "odbccore.h"
#include "DorvTestPaths.h"

namespace fs = std::filesystem;

namespace {

// The plate is also the key of every query and of the clean-up, so the test database must hold no
// other rows with it that matter.
const char kPlate[] = "DC321BA";
const int kFrameW = 1280, kFrameH = 720;
// Half the picture's height. The plate's top edge goes from 540 to 60 and passes this line between
// the frames at 380 and 340.
const int kStopY = 360;

// The main window as the lane threads see it: the result messages they post.
class ResultWindow : public wxEvtHandler {
public:
    // A handler owns the events queued to it, so this override must delete each one, whatever its
    // type. It works at once on the posting thread, so no event loop has to run.
    void QueueEvent(wxEvent* event) override
    {
        auto* e = dynamic_cast<wxThreadEvent*>(event);
        if (e && e->GetId() == ID_LPR_RESULT) {
            std::lock_guard<std::mutex> l(mutex_);
            // The text is turned into a separate std::string before the event is deleted, so
            // nothing kept here depends on the event.
            results_.push_back(std::string(e->GetString().utf8_str()));
        }
        delete event;
    }
    std::vector<std::string> Results()
    {
        // Lane threads may add a result while the test polls, so the list is copied under the lock
        // and the caller reads its own copy.
        std::lock_guard<std::mutex> l(mutex_);
        return results_;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> results_;
};

// Waits until pred holds; false after a minute, so that a fault fails instead of hanging.
template <class Pred>
bool WaitFor(Pred pred)
{
    // 3000 pauses of 20 ms make the minute. The time pred itself takes comes on top, which counts
    // when it queries the database.
    for (int i = 0; i < 3000; ++i) {
        if (pred()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // One more look after the last pause, so that a condition met during it still counts.
    return pred();
}

// The junction: a car with its plate, 40 px further up the picture in each frame. The
// threaded reader searches four vertical strips on their own: the characters stay inside
// the second one.
std::vector<std::vector<std::uint8_t>> DrivingUp()
{
    std::vector<std::vector<std::uint8_t>> frames;
    const cv::Mat plate = RenderText(kPlate, 420, 140);
    // Thirteen frames, with y from 540 down to 60. The plate is 140 high and ends at 680 in the
    // lowest position, so its rectangle stays inside the 720 rows, as OpenCV demands of a
    // submatrix.
    for (int y = 540; y >= 60; y -= 40) {
        cv::Mat scene(kFrameH, kFrameW, CV_8UC1, cv::Scalar(95));
        // The car starts 110 above the plate and is cut at the picture's edges: at y = 540 it has
        // its top at 430 and a height of 290, at y = 60 its top is held at 0 with the full 360.
        cv::rectangle(scene, cv::Rect(180, std::max(0, y - 110), 600, std::min(360, kFrameH - std::max(0, y - 110))),
                      cv::Scalar(60), cv::FILLED);
        // The submatrix shares the scene's pixels, so the copy lands in the scene. This needs a
        // plate of exactly 420 x 140 in one 8-bit channel; with another size or type copyTo would
        // allocate a new matrix and leave the scene as it was.
        plate.copyTo(scene(cv::Rect(270, y, 420, 140)));
        cv::Mat rgb;
        cv::cvtColor(scene, rgb, cv::COLOR_GRAY2RGB);
        frames.emplace_back(rgb.data, rgb.data + rgb.total() * rgb.elemSize());
    }
    return frames;
}

// Replaces what stands between a key's opening and closing marks and keeps both marks: RECLEN with
// the value 3 becomes 3 whatever it held before. If either mark is absent the text comes back
// unchanged, so a key that the text lacks is not added.
wxString WithKey(wxString text, const char* key, const wxString& value)
{
    const wxString open = wxString("<") + key + ">", close = wxString("<\\") + key + ">";
    const int a = text.Find(open), b = text.Find(close);
    if (a == wxNOT_FOUND || b == wxNOT_FOUND) return text;
    return text.Mid(0, static_cast<size_t>(a) + open.length()) + value + text.Mid(static_cast<size_t>(b));
}

// Builds a program folder that mixes fake camera and board plug-ins with the real reader and
// integrator, points the global project at it, and keeps a database connection of its own for
// checks and clean-up.
class SignalWatchEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        DORV_REQUIRE_TEST_DB();
        const std::string fakes = DORV_FAKES_DIR + "/plugin/", bin = DORV_BIN_DIR + "/plugin/";
        for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
                 {fakes + "camera/FakeCamera.so", "camera/FakeCamera.so"},
                 {fakes + "board/FakeBoard.so", "board/FakeBoard.so"},
                 {bin + "lpr/PlateReaderMT.so", "lpr/PlateReaderMT.so"},
                 {bin + "integrator/SignalWatch.so", "integrator/SignalWatch.so"}}) {
            fs::create_directories(fs::path(tree.path() + "/plugin/" + to).parent_path());
            fs::create_symlink(from, tree.path() + "/plugin/" + to);
        }
        ASSERT_FALSE(RenderedModelPath().empty());
        fs::copy_file(RenderedModelPath(), tree.path() + "/ocr.dat");
        FakeJournal::Clear();
        FakeScript::Reset();
        TheProject.Clear();
        TheProject.SetStartFolder(wxString::FromUTF8(tree.path()));
        TheProject.cameraManager.InitList();
        TheProject.lprManager.InitList();
        TheProject.integratorManager.LoadPlugin();
        TheProject.boardManager.LoadPlugin();
        TheProject.projectFolder = TheProject.startFolder;
        // Both sinks point at a member of this fixture. TearDown clears them after the threads
        // have stopped and before the member is destroyed.
        TheProject.mainFrameSink = &mainWindow;
        TheProject.lprEventSink = &mainWindow;
        TheProject.shownLaneId = -1;
        TheProject.viewedCameraId = -1;
        {
            // The braces end the lock before the connection below is opened, so the settings are
            // not held during a slow connect.
            wxMutexLocker lock(TheProject.siteSettingsMutex);
            TheProject.siteSettings.placeName = "Incrocio Nord";
            TheProject.siteSettings.placeId = 12;
            TheProject.siteSettings.dbServer = wxString::FromUTF8(TestEnv("DORV_TEST_DB_SERVER"));
            TheProject.siteSettings.dbName = wxString::FromUTF8(TestEnv("DORV_TEST_DB_NAME"));
            TheProject.siteSettings.dbUser = wxString::FromUTF8(TestEnv("DORV_TEST_DB_USER"));
            TheProject.siteSettings.dbPassword = wxString::FromUTF8(TestEnv("DORV_TEST_DB_PASSWORD"));
        }
        admin.AllocHandles();
        ASSERT_TRUE(admin.DriverConnect(TestConnectionString()));
        // Rows left by a run that broke off would spoil the exact counts, so they go before the
        // test as well as after it.
        CleanRows();
    }
    void TearDown() override
    {
        // Cameras stop first, then the lanes they feed, then the board thread, and only then the
        // integrators that both of them report to. Clearing the project earlier would take objects
        // away from running threads.
        TheProject.StopCameras();
        TheProject.StopLanes();
        TheProject.StopBoardThread();
        // An assertion can leave the test before its own Stop, so the plug-ins are stopped here
        // too; after a full run this is the second call.
        for (size_t i = 0; i < TheProject.integrators.GetCount(); ++i)
            if (TheProject.integrators[i].plugin) TheProject.integrators[i].plugin->Stop("", 0);
        TheProject.Clear();
        TheProject.mainFrameSink = nullptr;
        TheProject.lprEventSink = nullptr;
        // TearDown also runs when SetUp gave up early, so there may be no connection to clean
        // with.
        if (admin.IsConnected()) CleanRows();
    }
    void CleanRows()
    {
        for (const char* sql : {"DELETE FROM Transits WHERE PlateOCR = ?", "DELETE FROM Alarms WHERE Plate = ?",
                                "DELETE FROM Images WHERE Plate = ?"})
            admin.Execute(sql, 60, {SqlParam::Text(kPlate)});
    }
    // Gives -1 when the query fails or returns no row. No expected count is negative, so a
    // database error cannot pass for a result, and in a wait it just means not yet.
    int Count(const std::string& sql)
    {
        ODBCQuery q(admin);
        q.AllocStatement();
        int n = -1;
        if (q.Execute(sql, {SqlParam::Text(kPlate)}) && !q.IsEOF()) q.GetInt(0, &n);
        return n;
    }
    // Gives an empty text when the query fails or finds no row, which the date parsing in the test
    // then rejects.
    std::string Text(const std::string& sql)
    {
        ODBCQuery q(admin);
        q.AllocStatement();
        std::string s;
        if (q.Execute(sql, {SqlParam::Text(kPlate)}) && !q.IsEOF()) q.GetText(0, s);
        return s;
    }
    // Lets the board thread read the pins at least twice, so that the integrator has seen them.
    static void BoardCycles()
    {
        // With both inputs read once a round, six new calls hold two whole rounds even if counting
        // began in the middle of one: 1 + 2 + 2 + 1.
        const size_t before = FakeJournal::CallsOf("board", "GetPinValue").size();
        ASSERT_TRUE(WaitFor([&] { return FakeJournal::CallsOf("board", "GetPinValue").size() >= before + 6; }));
    }

    StoreFolder tree;
    ResultWindow mainWindow;
    ODBCConnection admin;
};

// The stages depend on each other: plug-ins and lane are set up, the light goes through yellow to
// red, and only then does the car drive. The checks come after all threads have stopped, so that
// nothing changes while they read.
TEST_F(SignalWatchEndToEnd, ACarCrossingOnRedIsDecidedSavedAndStored)
{
    Camera c;
    c.id = 1;
    c.name = "Cam1";
    c.plugin = TheProject.cameraManager.CreateCamera("FakeCamera");
    ASSERT_NE(c.plugin, nullptr);
    TheProject.cameras.Add(c);
    ASSERT_EQ(1, TheProject.AddBoard(5, "Lights", "FakeBoard", "<INPUTS>2<\\INPUTS><OUTPUTS>0<\\OUTPUTS>"));

    Integrator in;
    in.id = 2;
    in.name = "Red1";
    in.plugin = TheProject.integratorManager.CreaIntegratorPlugin("SignalWatch");
    ASSERT_NE(in.plugin, nullptr);
    in.plugin->SetSettings("<RESET><\\RESET>");
    // The plug-in's own settings text serves as the template, because WithKey can only change keys
    // that are already in it.
    wxString s = in.plugin->GetSettings(0);
    // The stop line runs level across the full width at y = 360. The pins must agree with the
    // script below, red on 0 and yellow on 1. PREOCR and POSTOCR of 1 go with the three plate
    // pictures checked later: one before, the read itself and one after.
    const std::pair<const char*, wxString> keys[] = {
        {"TOWN", wxString::FromUTF8("Città")}, {"ADDRESS", "Via Roma 1"},
        {"IMGFOLDER", wxString::FromUTF8(tree.path() + "/img")},
        {"RECLEN", "3"}, {"CONSERR", "5000"}, {"NUMMINREC", "1"}, {"TIMEOUT", "60000"},
        {"PREOCR", "1"}, {"POSTOCR", "1"}, {"DELAYOCR", "100"},
        {"YELLOWBOARD", "Lights"}, {"YELLOWPIN", "1"}, {"REDBOARD", "Lights"}, {"REDPIN", "0"},
        {"STOPDEFINED", "1"}, {"X0STOP", "0"}, {"Y0STOP", wxString::Format("%d", kStopY)},
        {"X1STOP", wxString::Format("%d", kFrameW)}, {"Y1STOP", wxString::Format("%d", kStopY)}, {"STOPDIR", "0"}};
    for (const auto& k : keys) s = WithKey(s, k.first, k.second);
    ASSERT_EQ(in.plugin->SetSettings(s + "<INTNAME>Red1<\\INTNAME>"), 1);
    PluginStartArgs start;
    start.itemId = in.id;
    start.placeName = TheProject.siteSettings.placeName;
    start.placeId = TheProject.siteSettings.placeId;
    start.dbServer = TheProject.siteSettings.dbServer;
    start.dbName = TheProject.siteSettings.dbName;
    start.dbUser = TheProject.siteSettings.dbUser;
    start.dbPassword = TheProject.siteSettings.dbPassword;
    ASSERT_EQ(in.plugin->Start(start), 0);
    TheProject.integrators.Add(in);

    Lane l;
    l.id = 3;
    l.name = "Nord";
    l.place = "Incrocio";
    l.camname = "Cam1";
    l.X1 = 0; l.Y1 = 0; l.X2 = 1000; l.Y2 = 1000;
    l.shape = ShapeFromBox(0, 0, 1000, 1000);
    l.HMIN = 15; l.HMAX = 40;
    l.DROIX = 0; l.DROIY = 0;   // the whole crop is searched every frame
    l.BufferLen = 20;
    l.lprlib = "PlateReaderMT";
    l.trigname = "No Trigger";
    l.intname = "Red1";
    TheProject.lanes.Add(l);

    TheProject.StartLanes();
    TheProject.RestartBoardThread();
    // The light: yellow, then red; the red edge lies between the two times.
    FakeScript::SetBoardPin(1, 1);
    // Yellow must be seen before red is set. If both changes fell between two rounds, the board
    // thread would miss the yellow, and the stored transit needs a yellow time earlier than the
    // red one.
    BoardCycles();
    const wxDateTime redBefore = wxDateTime::UNow();
    // Red goes on before yellow goes off, so the scripted light is at no moment dark between the
    // phases.
    FakeScript::SetBoardPin(0, 1);
    FakeScript::SetBoardPin(1, 0);
    // The red has to be known before the first frame is played, or the car could cross under the
    // yellow.
    BoardCycles();
    const wxDateTime redAfter = wxDateTime::UNow();

    // Each position held for about 20 polls of the grab thread: every one reaches the lane.
    FakeScript::SetCameraSequence(kFrameW, kFrameH, 3, DrivingUp());
    // Thirteen positions of 20 polls each give about 260 polls for the whole drive.
    FakeScript::SetCameraRepeat(20);
    TheProject.cameras[0].sampling = 1;
    CameraStart(TheProject.cameras[0], TheProject.lprEventSink);
    ASSERT_TRUE(WaitFor([&] { return !mainWindow.Results().empty(); })) << "no crossing reported";
    // The pictures around it and the rows follow on their own threads.
    ASSERT_TRUE(WaitFor([&] {
        // The wait asks for at least these numbers and the checks below for exact ones, so surplus
        // rows are caught as well.
        return Count("SELECT count(*) FROM Images WHERE Plate = ?") >= 3 &&
               Count("SELECT count(*) FROM Transits WHERE PlateOCR = ?") >= 1;
    }));
    TheProject.StopCameras();
    TheProject.StopLanes();
    TheProject.StopBoardThread();
    TheProject.integrators[0].plugin->Stop("", 0);

    // One result message: plate, instance, time, picture, "-".
    const std::vector<std::string> results = mainWindow.Results();
    ASSERT_EQ(results.size(), 1u);
    const std::string summary = results[0];
    std::vector<std::string> f;
    // Splits at each double colon; a single colon stays inside its field. For A::B the first round
    // takes A and moves on to position 3, the second finds no mark, takes B and leaves the loop
    // before the step can add 2 to npos.
    for (size_t at = 0, next;; at = next + 2) {
        next = summary.find("::", at);
        f.push_back(summary.substr(at, next == std::string::npos ? std::string::npos : next - at));
        if (next == std::string::npos) break;
    }
    // A fatal check, because the lines below index up to f[4].
    ASSERT_EQ(f.size(), 5u) << summary;
    EXPECT_EQ(f[0], kPlate);
    EXPECT_EQ(f[1], "Red1");
    EXPECT_EQ(f[4], "-");
    const std::string day = std::string(wxDateTime::Now().Format("%d_%m_%Y").utf8_str());
    // rfind with position 0 tries only the start of the text, so this tests for the prefix:
    // folder, day and plate.
    EXPECT_EQ(f[3].rfind(tree.path() + "/img/" + day + "/" + kPlate + "-", 0), 0u) << f[3];

    // The violation picture under its banner, and the plate camera's sequence around it.
    const cv::Mat violation = cv::imread(f[3]);
    ASSERT_FALSE(violation.empty()) << f[3];
    EXPECT_EQ(violation.size(), cv::Size(kFrameW, kFrameH));
    // The band is the top 57 rows (720 * 80 / 1000, rounded down). Without it those rows would
    // average at least about 78, even with the car at 60 filling 600 of the 1280 columns and the
    // rest at 95, so a mean below 60 shows the band is there.
    EXPECT_LT(cv::mean(violation.rowRange(0, kFrameH * 80 / 1000))[0], 60.0) << "the black band";
    size_t ocrFiles = 0;
    for (const auto& e : fs::directory_iterator(tree.path() + "/img/" + day))
        if (e.path().filename().string().find("_OCR.jpg") != std::string::npos) ++ocrFiles;
    EXPECT_EQ(ocrFiles, 3u);

    // SQL Server: the transit with the light phases and the place, its image rows.
    EXPECT_EQ(Count("SELECT count(*) FROM Transits WHERE PlateOCR = ? AND TransitLane = 'Red1' AND TransitPlace = 12 "
                    "AND Alarm = 0 AND Town = 'Città' AND Address = 'Via Roma 1' AND YellowTime < RedTime"),
              1);
    wxDateTime red;
    // The milliseconds must come along: a red at 10.450 s cut to 10 s would seem earlier than a
    // lower bound taken at 10.400 s.
    ASSERT_TRUE(red.ParseFormat(Text("SELECT to_char(RedTime, 'YYYY-MM-DD HH24:MI:SS.MS') FROM Transits "
                                     "WHERE PlateOCR = ?"),
                                "%Y-%m-%d %H:%M:%S.%l"));
    // The bounds were taken just before the pin changed and after the board thread had seen it, so
    // the stored time must be that of the edge and not of the crossing.
    EXPECT_FALSE(red.IsEarlierThan(redBefore)) << red.FormatISOCombined() << " " << redBefore.FormatISOCombined();
    EXPECT_FALSE(red.IsLaterThan(redAfter)) << red.FormatISOCombined() << " " << redAfter.FormatISOCombined();
    EXPECT_EQ(Count("SELECT count(*) FROM Images WHERE Plate = ? AND SceneImg = 0 AND IDSite = 12 "
                    "AND ImgPath LIKE '%_OCR.jpg'"),
              3);

    // The local journal beside the program: the transit, marked as sent.
    const std::vector<LocalRow> rows = LocalRows(tree.path() + "/Dazivezi.vu");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].plate, kPlate);
    EXPECT_EQ(rows[0].syncro, 1);
    EXPECT_EQ(rows[0].alarm, 0);
    // The journal must name the same violation picture as the result message.
    EXPECT_EQ(rows[0].imgFile, f[3]);
}

}  // namespace
