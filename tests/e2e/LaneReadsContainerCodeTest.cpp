// A lane whose LPR type is the container code reader, run as the designer runs it: a fake
// camera shows a container side with a painted code, the real grab and LPR threads carry the
// frame to BoxCodeReader.so from the program tree, and the code reaches the lane's CSV log and
// its integrator.
#include <gtest/gtest.h>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
#include <opencv2/imgproc.hpp>
#include "CameraRunControl.h"
#include "CodeFixtures.h"
#include "FakeControl.h"
#include "GrabThread.h"
#include "IntegratorPlugin.h"
#include "PipelineClock.h"
#include "Project.h"
#include "DorvTestPaths.h"

namespace fs = std::filesystem;

namespace {

// The last digit is the ISO 6346 check digit: the weighted sum of the first ten characters is
// 6185, and 6185 mod 11 is 3. The CSV pattern at the end of the test spells the code out again, so
// change both together.
const char kCode[] = "CSQU3054383";
const int kFrameW = 1280, kFrameH = 720;
const cv::Point kCodeAt(380, 260);

// A dark yard with a lighter container side on which the code is painted, as RGB bytes.
std::vector<std::uint8_t> YardWithContainer(cv::Rect* codeInFrame)
{
    cv::Mat scene(kFrameH, kFrameW, CV_8UC1, cv::Scalar(70));
    cv::rectangle(scene, cv::Rect(300, 180, 700, 400), cv::Scalar(200), cv::FILLED);
    const BoxCodeWindow w = CodeWindow(kCode, CodeLayout::OneRow, 28);
    // The target region has exactly the window's size, so copyTo writes into the scene's own
    // pixels. With another size it would allocate a new matrix and leave the scene unpainted.
    w.image.copyTo(scene(cv::Rect(kCodeAt, w.image.size())));
    *codeInFrame = w.box + kCodeAt;
    cv::Mat rgb;
    cv::cvtColor(scene, rgb, cv::COLOR_GRAY2RGB);
    // cvtColor has just allocated rgb in one piece, so a single range covers it: 1280 * 720 * 3 =
    // 2764800 bytes.
    return std::vector<std::uint8_t>(rgb.data, rgb.data + rgb.total() * rgb.elemSize());
}

// Polls up to 30000 times with 2 ms between, so it gives up after about a minute. The last call
// catches a condition that came true during the final sleep.
template <class Pred>
bool WaitFor(Pred pred)
{
    for (int i = 0; i < 30000; ++i) {
        if (pred()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return pred();
}

// Builds the global project anew around a temporary folder and takes it down again, since
// TheProject outlives the test.
class LaneReadsContainerCode : public ::testing::Test {
protected:
    void SetUp() override
    {
        FakeJournal::Clear();
        FakeScript::Reset();
        TheProject.Clear();
        // The plug-ins are looked up while the start folder is the fakes' tree and the LPR folder
        // the program's. Only afterwards does the start folder move to the temporary one, where
        // the logs are expected.
        TheProject.SetStartFolder(DORV_FAKES_DIR);
        TheProject.lprManager.SetProgramFolder(DORV_BIN_DIR);
        TheProject.cameraManager.InitList();
        TheProject.integratorManager.LoadPlugin();
        ASSERT_EQ(0, TheProject.lprManager.InitList());
        ASSERT_FALSE(CodeModelPath().empty());
        ASSERT_FALSE(project.path.empty());
        fs::copy_file(CodeModelPath(), project.path + "/ocr.dat");
        TheProject.startFolder = wxString::FromUTF8(project.path.c_str());
        TheProject.projectFolder = TheProject.startFolder;
        TheProject.shownLaneId = -1;
        TheProject.viewedCameraId = -1;
        SetPipelineClock(nullptr);
    }
    void TearDown() override
    {
        // Cameras and lanes stop before their plug-ins are deleted, because running threads may
        // still call them. Clear comes last, as the loops take the pointers from its lists.
        TheProject.StopCameras();
        TheProject.StopLanes();
        for (size_t i = 0; i < TheProject.cameras.GetCount(); ++i) delete TheProject.cameras[i].plugin;
        for (size_t i = 0; i < TheProject.integrators.GetCount(); ++i) delete TheProject.integrators[i].plugin;
        TheProject.Clear();
    }
    TempFolder project;
};

TEST_F(LaneReadsContainerCode, TheCodeReachesTheCsvLogAndTheIntegrator)
{
    Camera c;
    c.id = 1;
    c.name = "Cam1";
    c.plugin = TheProject.cameraManager.CreateCamera("FakeCamera");
    ASSERT_NE(nullptr, c.plugin);
    TheProject.cameras.Add(c);
    Integrator in;
    in.id = 2;
    in.name = "Int1";
    in.plugin = TheProject.integratorManager.CreaIntegratorPlugin("FakeIntegrator");
    ASSERT_NE(nullptr, in.plugin);
    in.plugin->SetSettings("<INTNAME>Int1<\\INTNAME>");
    TheProject.integrators.Add(in);
    Lane l;
    l.id = 3;
    l.name = "Quay";
    l.place = "Berth";
    l.camname = "Cam1";
    l.X1 = 0; l.Y1 = 0; l.X2 = 1000; l.Y2 = 1000;
    l.shape = ShapeFromBox(0, 0, 1000, 1000);
    // The limits bracket the painted height of 28 pixels.
    l.HMIN = 16; l.HMAX = 40;
    l.DROIX = 0; l.DROIY = 0;
    l.BufferLen = 4;
    l.CreateLogs = 1;
    l.lprlib = "BoxCodeReader";
    l.trigname = "No Trigger";
    l.intname = "Int1";
    TheProject.lanes.Add(l);

    cv::Rect codeInFrame;
    FakeScript::SetCameraImage(kFrameW, kFrameH, 3, YardWithContainer(&codeInFrame));
    TheProject.StartLanes();
    TheProject.cameras[0].sampling = 1;
    CameraStart(TheProject.cameras[0], TheProject.lprEventSink);
    ASSERT_TRUE(WaitFor([] { return FakeJournal::CallsOf("integrator", "ProcessResult").size() >= 2; }))
        << "the integrator got fewer than two reports";
    // Everything stops before the journal and the log are read, so that no late report can make
    // their counts differ.
    TheProject.StopCameras();
    TheProject.StopLanes();

    // Every report is the code: plate, box, height, the reserved -1 and the average confidence.
    const std::vector<FakeCall> results = FakeJournal::CallsOf("integrator", "ProcessResult");
    ASSERT_GE(results.size(), 2u);
    for (const FakeCall& call : results) {
        std::istringstream args(call.args);
        std::string plate;
        int x = 0, y = 0, w = 0, h = 0, charHeight = 0, reserved = 0, confidence = 0;
        args >> plate >> x >> y >> w >> h >> charHeight >> reserved >> confidence;
        EXPECT_EQ(kCode, plate) << call.args;
        // An intersection equal to codeInFrame means that the reported box contains the whole
        // code. The width limit below keeps a box as wide as the frame from passing too.
        EXPECT_EQ(codeInFrame, codeInFrame & cv::Rect(x, y, w, h)) << call.args;
        EXPECT_LT(w, 3 * codeInFrame.width) << call.args;
        EXPECT_NEAR(28, charHeight, 4);
        EXPECT_EQ(-1, reserved);
        EXPECT_GT(confidence, 40);
        EXPECT_LE(confidence, 100);
    }

    // The CSV log holds one line per report, with the code and its height.
    size_t lines = 0;
    const fs::path logs = fs::path(project.path) / "LPR_Logs";
    ASSERT_TRUE(fs::is_directory(logs));
    // Lines are summed over all files, so a run across midnight that leaves two day files still
    // adds up. The first line of each is its header and is not counted.
    for (const fs::directory_entry& e : fs::directory_iterator(logs)) {
        EXPECT_TRUE(std::regex_match(e.path().filename().string(), std::regex("Quay_\\d\\d_\\d\\d_\\d{4}\\.csv")));
        std::ifstream log(e.path());
        std::string line;
        ASSERT_TRUE(std::getline(log, line));
        while (std::getline(log, line)) {
            ++lines;
            // The height group accepts 24 to 32, the same range as 28 give or take 4 above.
            EXPECT_TRUE(std::regex_match(line, std::regex("\\d\\d-\\d\\d-\\d{4} \\d\\d:\\d\\d:\\d\\d;CSQU3054383;(2[4-9]|3[0-2]);.*")))
                << line;
        }
    }
    EXPECT_EQ(results.size(), lines);
}

} // namespace
