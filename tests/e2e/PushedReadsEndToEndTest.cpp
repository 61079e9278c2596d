// Pushed reads through the real core: a fake camera feeds a scene lane (ViewMark) bound to
// EdgeFeed from the program tree; a loopback client pushes a plate, which becomes a summary
// at the next frame package, a picture, and rows in the local journal and in SQL Server.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <unistd.h>

#include <opencv2/imgcodecs.hpp>

#include "CameraRunControl.h"
#include "DatabaseStartArgs.h"
#include "FakeControl.h"
#include "IntegratorPlugin.h"
#include "MessageIds.h"
#include "PeerProcess.h"
#include "PipelineFixture.h"
#include "PushTestSupport.h"
#include "StoreTestSupport.h"
#include "TestDatabase.h"
#include "odbccore.h"
#include "DorvTestPaths.h"

namespace fs = std::filesystem;

namespace {

// Gives the test a program tree of its own, recording sinks in place of the main window, and a
// separate database connection for checking and cleaning up what the plug-ins wrote.
class PushedReadsEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        DORV_REQUIRE_TEST_DB();
        const std::string fakes = DORV_FAKES_DIR + "/plugin/", bin = DORV_BIN_DIR + "/plugin/";
        // The links bring fakes and product plug-ins under one root, because the managers below
        // search a single start folder. create_symlink does not check its target, so a plug-in
        // that was not built shows only later, when it fails to load.
        for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
                 {fakes + "camera/FakeCamera.so", "camera/FakeCamera.so"},
                 {bin + "lpr/ViewMark.so", "lpr/ViewMark.so"},
                 {bin + "integrator/EdgeFeed.so", "integrator/EdgeFeed.so"},
                 {bin + "integrator/VegaFeed.so", "integrator/VegaFeed.so"},
                 {bin + "integrator/SnapReport.so", "integrator/SnapReport.so"},
                 {fakes + "postprocessor/FakeProcessor.so", "postprocessor/FakeProcessor.so"}}) {
            fs::create_directories(fs::path(tree.path() + "/plugin/" + to).parent_path());
            fs::create_symlink(from, tree.path() + "/plugin/" + to);
        }
        FakeJournal::Clear();
        FakeScript::Reset();
        TheProject.Clear();
        TheProject.SetStartFolder(wxString::FromUTF8(tree.path()));
        TheProject.cameraManager.InitList();
        TheProject.lprManager.InitList();
        TheProject.integratorManager.LoadPlugin();
        TheProject.processorManager.LoadPlugin();
        TheProject.projectFolder = TheProject.startFolder;
        TheProject.mainFrameSink = &mainWindow;
        TheProject.lprEventSink = &mainWindow;
        TheProject.shownLaneId = -1;
        TheProject.viewedCameraId = -1;
        SetNetVideoServices(&net);
        char pid[16];
        snprintf(pid, sizeof pid, "%06d", static_cast<int>(getpid() % 1000000));
        // The process number, cut to six digits, marks this run's rows: process 4321 gives
        // EP004321. The counts and the clean-up select by this plate alone, so rows of other
        // plates in the database do not disturb them.
        plate = std::string("EP") + pid;
        admin.AllocHandles();
        ASSERT_TRUE(admin.DriverConnect(TestConnectionString()));
    }
    void TearDown() override
    {
        // The producers stop first, then the integrators, and only then are the lists cleared. A
        // test that ran to its end has already stopped its integrator, so Stop must bear a second
        // call.
        TheProject.StopCameras();
        TheProject.StopLanes();
        for (size_t i = 0; i < TheProject.integrators.GetCount(); ++i)
            if (TheProject.integrators[i].plugin) TheProject.integrators[i].plugin->Stop("", 0);
        TheProject.Clear();
        // The sinks and the net services are members of this fixture while TheProject lives on, so
        // the pointers must not outlast the test.
        TheProject.mainFrameSink = nullptr;
        TheProject.lprEventSink = nullptr;
        SetNetVideoServices(nullptr);
        for (const char* sql : {"DELETE FROM Transits WHERE PlateOCR = ?", "DELETE FROM Alarms WHERE Plate = ?"})
            admin.Execute(sql, 60, {SqlParam::Text(plate)});
    }
    // Runs a count whose single placeholder takes the plate. A failed query gives -1, which cannot
    // be mistaken for zero rows and simply keeps a waiting caller polling.
    int Count(const std::string& sql)
    {
        ODBCQuery q(admin);
        q.AllocStatement();
        int n = -1;
        if (q.Execute(sql, {SqlParam::Text(plate)}) && !q.IsEOF()) q.GetInt(0, &n);
        return n;
    }

    StoreFolder tree;
    RecordingSink mainWindow;
    RecordingNetVideo net;
    std::string plate;
    ODBCConnection admin;
};

TEST_F(PushedReadsEndToEnd, APushedPlateBecomesATransitAtTheNextPackage)
{
    // The three pushed-read integrators load through the integrator manager.
    for (const char* type : {"VegaFeed", "EdgeFeed", "SnapReport"}) {
        IntegratorPlugin* p = TheProject.integratorManager.CreaIntegratorPlugin(type);
        ASSERT_NE(p, nullptr) << type;
        EXPECT_EQ(p->GetType(), type);
        // These instances were never started, so Stop must also work without a Start before it.
        p->Stop("", 0);
        delete p;
    }

    Camera c;
    c.id = 1;
    c.name = "Cam1";
    c.plugin = TheProject.cameraManager.CreateCamera("FakeCamera");
    ASSERT_NE(c.plugin, nullptr);
    TheProject.cameras.Add(c);

    const int port = camtest::FreePort();
    Integrator in;
    in.id = 2;
    in.name = "Edge1";
    in.plugin = TheProject.integratorManager.CreaIntegratorPlugin("EdgeFeed");
    ASSERT_NE(in.plugin, nullptr);
    // Every parameter is sent under the name x, so only the position tells the values apart. The
    // port is first and the picture folder fourth; both are used again below.
    const std::string values[] = {std::to_string(port), "3", "Outgoing", tree.path() + "/img", "Yes", "0", "0", "500",
                                  "YES", "NO", "0", "0"};
    wxString answer = "<INTNAME>Edge1<\\INTNAME><RETURN>\n";
    for (const std::string& v : values)
        answer << "<PARAMETER>\n<NAME>x<\\NAME>\n<VALUE>" << wxString::FromUTF8(v) << "<\\VALUE>\n<\\PARAMETER>\n";
    ASSERT_EQ(in.plugin->SetSettings(answer + "<\\RETURN>\n"), 1);
    // The place number 11 comes back as TransitPlace in the SQL Server row.
    PluginStartArgs start = DatabaseStartArgs("North site", 11);
    start.itemId = in.id;
    ASSERT_EQ(in.plugin->Start(start), 0);
    TheProject.integrators.Add(in);

    PostProcessor p;
    p.id = 4;
    p.name = "P1";
    // Integrator, post-processor and lane are tied by name: Edge1 must be the same in all three,
    // and it is also the summary's second field and the row's TransitLane.
    p.refIntegrator = "Edge1";
    p.plugin = TheProject.processorManager.CreaProcessorPlugin("FakeProcessor");
    ASSERT_NE(p.plugin, nullptr);
    TheProject.processors.Add(p);

    Lane l;
    l.id = 6;
    l.name = "Scene";
    l.place = "North";
    l.camname = "Cam1";
    l.X1 = 0; l.Y1 = 0; l.X2 = 1000; l.Y2 = 1000;
    l.shape = ShapeFromBox(0, 0, 1000, 1000);
    l.HMIN = 12; l.HMAX = 40;
    l.BufferLen = 10;
    l.lprlib = "ViewMark";
    l.trigname = "No Trigger";
    l.intname = "Edge1";
    TheProject.lanes.Add(l);

    TheProject.StartLanes();
    TheProject.cameras[0].sampling = 1;
    CameraStart(TheProject.cameras[0], TheProject.lprEventSink);
    // A push before the plug-in listens would be refused, so the port is awaited first.
    ASSERT_TRUE(WaitUntil([&] { return camtest::Listening(port); }));
    ASSERT_TRUE(Push(port, "<VEDUZAVA><PLATE>" + plate + "<\\PLATE><DATE>2024<\\DATE><\\VEDUZAVA>"));
    ASSERT_TRUE(WaitUntil([&] { return !mainWindow.Messages(ID_LPR_RESULT).empty(); })) << "no transit reported";
    // The summary can arrive before the row has reached SQL Server. Stopping in between could
    // leave the row unsent, and the checks below want it there and marked as sent in the journal.
    ASSERT_TRUE(WaitUntil([&] { return Count("SELECT count(*) FROM Transits WHERE PlateOCR = ?") == 1; }));
    TheProject.StopCameras();
    TheProject.StopLanes();
    TheProject.integrators[0].plugin->Stop("", 0);

    const std::string summary = mainWindow.Messages(ID_LPR_RESULT)[0].text;
    std::vector<std::string> f;
    // Splits at each double colon: a::b gives a from 0, then b from 3. The loop breaks before the
    // step, so next is never advanced from npos.
    for (size_t at = 0, next;; at = next + 2) {
        next = summary.find("::", at);
        f.push_back(summary.substr(at, next == std::string::npos ? std::string::npos : next - at));
        if (next == std::string::npos) break;
    }
    ASSERT_EQ(f.size(), 5u) << summary;
    EXPECT_EQ(f[0], plate);
    EXPECT_EQ(f[1], "Edge1");
    EXPECT_EQ(f[4], "-");
    const std::string day = std::string(wxDateTime::Now().Format("%d_%m_%Y").utf8_str());
    // rfind with position 0 can match only at the start, which makes it a prefix test. The rest of
    // the file name is left open.
    EXPECT_EQ(f[3].rfind(tree.path() + "/img/" + day + "/" + plate + "-", 0), 0u) << f[3];
    EXPECT_FALSE(cv::imread(f[3]).empty()) << f[3];
    // The post-processor gets the transit with a time it can read.
    const std::vector<FakeCall> transits = FakeJournal::CallsOf("processor", "ProcessTransit");
    ASSERT_FALSE(transits.empty());
    // The processor gets the picture before the time, while the summary has them the other way
    // round, hence f[3] before f[2].
    EXPECT_EQ(transits[0].args.rfind(plate + "|" + f[3] + "|" + f[2] + "|", 0), 0u) << transits[0].args;
    EXPECT_EQ(transits[0].args.find("invalid"), std::string::npos) << transits[0].args;

    // SQL Server: the older columns only, the white-list alarm without a lane.
    EXPECT_EQ(Count("SELECT count(*) FROM Transits WHERE PlateOCR = ? AND Alarm = 1 AND TransitLane = 'Edge1' "
                    "AND TransitPlace = 11 AND TransitDirection IS NULL AND IDCountry IS NULL"),
              1);
    EXPECT_EQ(Count("SELECT count(*) FROM Alarms WHERE Plate = ? AND Type = 1 AND IDLane IS NULL"), 1);
    // The local journal: dotted stamp, no country, the lane's direction, sent.
    const std::vector<LocalRow> rows = LocalRows(tree.path() + "/Dazivezi.vu");
    // The folder is new for each test, so the journal holds this one transit and nothing older.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].plate, plate);
    EXPECT_EQ(rows[0].syncro, 1);
    EXPECT_EQ(rows[0].direction, 1);
    // A read without a country is 0 here but NULL in SQL Server.
    EXPECT_EQ(rows[0].idCountry, 0);
    EXPECT_EQ(rows[0].stamp.size(), 19u);
    // Ten characters of date, a separator and two of the hour make 13, so this index is the mark
    // between hour and minutes.
    EXPECT_EQ(rows[0].stamp[13], '.');
    EXPECT_EQ(rows[0].imgFile, f[3]);
}

} // namespace
