// Reads become transits through the real core: a fake camera feeds a reading lane (fake
// reads) and a scene lane (ViewMark), both bound to DorvIntegrator from the program tree,
// with a fake post-processor behind it and the test database as the site's SQL Server.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <unistd.h>

#include <opencv2/imgcodecs.hpp>

#include "CameraRunControl.h"
#include "FakeControl.h"
#include "IntegratorPlugin.h"
#include "MessageIds.h"
#include "PipelineFixture.h"
#include "StoreTestSupport.h"
#include "TestDatabase.h"
#include "odbccore.h"
#include "DorvTestPaths.h"

namespace fs = std::filesystem;

namespace {

template <class Pred>
bool WaitFor(Pred pred)
{
    for (int i = 0; i < 3000; ++i) {
        if (pred()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return pred();
}

class TransitsEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        DORV_REQUIRE_TEST_DB();
        // A program tree whose plug-ins are the fakes and the product plug-ins, linked.
        const std::string fakes = DORV_FAKES_DIR + "/plugin/", bin = DORV_BIN_DIR + "/plugin/";
        for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
                 {fakes + "camera/FakeCamera.so", "camera/FakeCamera.so"},
                 {fakes + "lpr/FakeLPR.so", "lpr/FakeLPR.so"},
                 {bin + "lpr/ViewMark.so", "lpr/ViewMark.so"},
                 {bin + "integrator/DorvIntegrator.so", "integrator/DorvIntegrator.so"},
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
        {
            wxMutexLocker lock(TheProject.siteSettingsMutex);
            TheProject.siteSettings.placeName = "North site";
            TheProject.siteSettings.placeId = 11;
            TheProject.siteSettings.dbServer = wxString::FromUTF8(TestEnv("DORV_TEST_DB_SERVER"));
            TheProject.siteSettings.dbName = wxString::FromUTF8(TestEnv("DORV_TEST_DB_NAME"));
            TheProject.siteSettings.dbUser = wxString::FromUTF8(TestEnv("DORV_TEST_DB_USER"));
            TheProject.siteSettings.dbPassword = wxString::FromUTF8(TestEnv("DORV_TEST_DB_PASSWORD"));
        }
        char pid[16];
        snprintf(pid, sizeof pid, "%06d", static_cast<int>(getpid() % 1000000));
        plate = std::string("E2E") + pid;
        admin.AllocHandles();
        ASSERT_TRUE(admin.DriverConnect(TestConnectionString()));
    }
    void TearDown() override
    {
        TheProject.StopCameras();
        TheProject.StopLanes();
        for (size_t i = 0; i < TheProject.integrators.GetCount(); ++i)
            if (TheProject.integrators[i].plugin) TheProject.integrators[i].plugin->Stop("", 0);
        TheProject.Clear();
        TheProject.mainFrameSink = nullptr;
        TheProject.lprEventSink = nullptr;
        SetNetVideoServices(nullptr);
        for (const char* sql : {"DELETE FROM Transits WHERE PlateOCR = ?", "DELETE FROM Alarms WHERE Plate = ?",
                                "DELETE FROM Images WHERE Plate = ?"})
            admin.Execute(sql, 60, {SqlParam::Text(plate)});
    }

    void AddLane(int id, const char* name, const char* lpr)
    {
        Lane l;
        l.id = id;
        l.name = name;
        l.place = "North";
        l.camname = "Cam1";
        l.X1 = 0; l.Y1 = 0; l.X2 = 1000; l.Y2 = 1000;
        l.shape = ShapeFromBox(0, 0, 1000, 1000);
        l.HMIN = 12; l.HMAX = 40;
        l.BufferLen = 10;
        l.lprlib = lpr;
        l.trigname = "No Trigger";
        l.intname = "Int1";
        TheProject.lanes.Add(l);
    }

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

TEST_F(TransitsEndToEnd, ReadsBecomeTransitsInBothDatabasesWithPictures)
{
    Camera c;
    c.id = 1;
    c.name = "Cam1";
    c.plugin = TheProject.cameraManager.CreateCamera("FakeCamera");
    ASSERT_NE(c.plugin, nullptr);
    TheProject.cameras.Add(c);

    Integrator in;
    in.id = 2;
    in.name = "Int1";
    in.plugin = TheProject.integratorManager.CreaIntegratorPlugin("DorvIntegrator");
    ASSERT_NE(in.plugin, nullptr);
    // Lane 3, incoming, pictures in day folders, three reads a vehicle, two of a plate, one
    // scene picture before and after the read 100 ms apart, the white list checked.
    const std::string values[] = {"3", "Incoming", tree.path() + "/img", "Yes", "3", "5", "2", "1", "500",
                                  tree.path() + "/scene", "1", "1", "100", "YES", "NO", "0", "0", "0"};
    wxString answer = "<INTNAME>Int1<\\INTNAME><RETURN>\n";
    for (const std::string& v : values)
        answer << "<PARAMETER>\n<NAME>x<\\NAME>\n<VALUE>" << wxString::FromUTF8(v) << "<\\VALUE>\n<\\PARAMETER>\n";
    ASSERT_EQ(in.plugin->SetSettings(answer + "<\\RETURN>\n"), 1);
    PluginStartArgs start;   // what the core hands an integrator when a project opens
    start.itemId = in.id;
    start.placeName = TheProject.siteSettings.placeName;
    start.placeId = TheProject.siteSettings.placeId;
    start.dbServer = TheProject.siteSettings.dbServer;
    start.dbName = TheProject.siteSettings.dbName;
    start.dbUser = TheProject.siteSettings.dbUser;
    start.dbPassword = TheProject.siteSettings.dbPassword;
    ASSERT_EQ(in.plugin->Start(start), 0);
    TheProject.integrators.Add(in);

    PostProcessor p;
    p.id = 4;
    p.name = "P1";
    p.refIntegrator = "Int1";
    p.plugin = TheProject.processorManager.CreaProcessorPlugin("FakeProcessor");
    ASSERT_NE(p.plugin, nullptr);
    TheProject.processors.Add(p);

    AddLane(5, "Gate", "FakeLPR");
    AddLane(6, "Scene", "ViewMark");
    FakeRead read;
    read.plate = plate;
    read.score = 90 * static_cast<int>(plate.size());   // an average of 90 a character
    read.rect[0] = 40; read.rect[1] = 60; read.rect[2] = 120; read.rect[3] = 30;
    read.charHeight = 25;
    read.info = "<CID>7<\\CID><CLAB>IT<\\CLAB>";
    FakeScript::SetLprReads({read});

    TheProject.StartLanes();
    TheProject.cameras[0].sampling = 1;
    CameraStart(TheProject.cameras[0], TheProject.lprEventSink);
    ASSERT_TRUE(WaitFor([&] { return !mainWindow.Messages(ID_LPR_RESULT).empty(); })) << "no transit reported";
    // The scene pictures are handed on once frames after the read have come.
    ASSERT_TRUE(WaitFor([&] { return Count("SELECT count(*) FROM Images WHERE Plate = ? AND SceneImg = 1") >= 2; }));
    // The transit is journalled first and sent by the store's own thread, which may still be
    // on its way when the pictures are in: a stop now would leave it to the uplink.
    ASSERT_TRUE(WaitFor([&] { return Count("SELECT count(*) FROM Transits WHERE PlateOCR = ?") >= 1; }));
    TheProject.StopCameras();
    TheProject.StopLanes();
    TheProject.integrators[0].plugin->Stop("", 0);

    // The summary at the main window and at the post-processor.
    const std::string summary = mainWindow.Messages(ID_LPR_RESULT)[0].text;
    std::vector<std::string> f;
    for (size_t at = 0, next; ; at = next + 2) {
        next = summary.find("::", at);
        f.push_back(summary.substr(at, next == std::string::npos ? std::string::npos : next - at));
        if (next == std::string::npos) break;
    }
    ASSERT_EQ(f.size(), 12u) << summary;
    EXPECT_EQ(f[0], plate);
    EXPECT_EQ(f[1], "Int1");
    EXPECT_EQ(f[5], "007");
    EXPECT_EQ(f[6], "IT");
    EXPECT_EQ(f[7], "0");
    const std::string day = std::string(wxDateTime::Now().Format("%d_%m_%Y").utf8_str());
    EXPECT_EQ(f[3].rfind(tree.path() + "/img/" + day + "/" + plate + "-", 0), 0u) << f[3];
    const std::vector<FakeCall> transits = FakeJournal::CallsOf("processor", "ProcessTransit");
    ASSERT_FALSE(transits.empty());
    EXPECT_EQ(transits[0].args.rfind(plate + "|" + f[3] + "|" + f[2] + "|", 0), 0u) << transits[0].args;
    EXPECT_EQ(transits[0].args.find("invalid"), std::string::npos);

    // The picture in its day folder: the crop under its banner.
    const cv::Mat jpeg = cv::imread(f[3]);
    ASSERT_FALSE(jpeg.empty()) << f[3];
    EXPECT_EQ(jpeg.rows, 240 * 110 / 100);
    EXPECT_EQ(jpeg.cols, 320);

    // SQL Server: the transit with its alarm (not in the white list), the scene image rows.
    EXPECT_EQ(Count("SELECT count(*) FROM Transits WHERE PlateOCR = ? AND Alarm = 1 AND TransitLane = 'Int1' "
                    "AND TransitPlace = 11 AND IDCountry = 7 AND ISOCountry = 'IT' AND TransitDirection = 0"),
              1);
    EXPECT_EQ(Count("SELECT count(*) FROM Alarms WHERE Plate = ? AND Type = 1 AND IDLane = 3 AND Lane = 'Int1'"), 1);
    EXPECT_EQ(Count("SELECT count(*) FROM Images WHERE Plate = ? AND SceneImg = 1 AND IDSite = 11 "
                    "AND ImgPath LIKE '%/scene/%'"),
              Count("SELECT count(*) FROM Images WHERE Plate = ?"));
    // The scene pictures were written.
    size_t scenePictures = 0;
    for (const auto& e : fs::recursive_directory_iterator(tree.path() + "/scene"))
        if (e.is_regular_file()) ++scenePictures;
    EXPECT_GE(scenePictures, 2u);

    // The local journal beside the program: the transit, marked as sent.
    const std::vector<LocalRow> rows = LocalRows(tree.path() + "/Dazivezi.vu");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].plate, plate);
    EXPECT_EQ(rows[0].syncro, 1);
    EXPECT_EQ(rows[0].alarm, 1);
    EXPECT_EQ(rows[0].laneId, 3);
    EXPECT_EQ(rows[0].imgFile, f[3]);
}

} // namespace
