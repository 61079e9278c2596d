// A lane run as the designer runs it: the real LPR manager loads the product plate readers
// from the program tree, a fake camera shows a rendered plate, the real grab and LPR threads
// carry the frame to the reader, and the read reaches the lane's CSV log and its integrator.
#include <gtest/gtest.h>
#include <algorithm>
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
#include "CameraPlugin.h"
#include "FakeControl.h"
#include "GrabThread.h"
#include "IntegratorPlugin.h"
#include "PipelineClock.h"
#include "Project.h"
#include "RenderText.h"
#include "TaggedText.h"
#include "TestModel.h"
#include "DorvTestPaths.h"

namespace fs = std::filesystem;

namespace {

// One country template the rendered plate fits (letters, digits, letters), one it does not.
const char kTemplates[] =
    "<USETEMPL>1<\\USETEMPL><NUMTEMPL>2<\\NUMTEMPL>"
    "<TEMPLATE001><USE>1<\\USE><NUMROW>1<\\NUMROW><TEMPL1>NNNNNNN<\\TEMPL1><ISOCOUNTRY>ZZ<\\ISOCOUNTRY>"
    "<IDCOUNTRY>9<\\IDCOUNTRY><FFMIN>300<\\FFMIN><FFMAX>900<\\FFMAX><\\TEMPLATE001>"
    "<TEMPLATE002><USE>1<\\USE><NUMROW>1<\\NUMROW><TEMPL1>CCNNNCC<\\TEMPL1><ISOCOUNTRY>HR<\\ISOCOUNTRY>"
    "<IDCOUNTRY>385<\\IDCOUNTRY><FFMIN>301<\\FFMIN><FFMAX>900<\\FFMAX><\\TEMPLATE002>";

const char kPlate[] = "AB123CD";
const int kFrameW = 1280, kFrameH = 720;
// Where the plate lies in the camera frame. The threaded edition searches four vertical
// strips of the window on their own, and a character across a strip's edge is found in
// two pieces: the plate's characters lie inside the second strip.
const cv::Rect kPlateInFrame(270, 330, 420, 140);

// A grey street-like scene with a light plate of dark characters, as RGB bytes.
std::vector<std::uint8_t> SceneWithPlate()
{
    cv::Mat scene(kFrameH, kFrameW, CV_8UC1, cv::Scalar(95));
    cv::rectangle(scene, cv::Rect(180, 220, 600, 360), cv::Scalar(60), cv::FILLED);   // the car's body
    RenderText(kPlate, kPlateInFrame.width, kPlateInFrame.height).copyTo(scene(kPlateInFrame));
    cv::Mat rgb;
    cv::cvtColor(scene, rgb, cv::COLOR_GRAY2RGB);
    return std::vector<std::uint8_t>(rgb.data, rgb.data + rgb.total() * rgb.elemSize());
}

// Waits until pred holds; false after a minute, so that a fault fails instead of hanging.
template <class Pred>
bool WaitFor(Pred pred)
{
    for (int i = 0; i < 30000; ++i) {
        if (pred()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return pred();
}

std::vector<std::string> SplitFields(const std::string& line)
{
    std::vector<std::string> out;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, ';')) out.push_back(field);
    if (!line.empty() && line.back() == ';') out.push_back("");
    return out;
}

// What the fake integrator recorded of one ProcessResult: "plate x y w h charHeight reserved
// confidence info", the info last and possibly with blanks.
struct IntegratorRead {
    std::string plate;
    int x = 0, y = 0, w = 0, h = 0, charHeight = 0, reserved = 0, confidence = 0;
    std::string info;
};

IntegratorRead ParseIntegratorRead(const std::string& args)
{
    IntegratorRead r;
    std::istringstream in(args);
    if (args.compare(0, 2, "  ") == 0) {   // the empty read's plate is one blank
        r.plate = " ";
        in.ignore(2);
    } else {
        in >> r.plate;
    }
    in >> r.x >> r.y >> r.w >> r.h >> r.charHeight >> r.reserved >> r.confidence;
    std::getline(in, r.info);
    if (!r.info.empty() && r.info[0] == ' ') r.info.erase(0, 1);
    return r;
}

struct Edition {
    const char* type;
    bool templates;   // the project has its templates file
};
void PrintTo(const Edition& e, std::ostream* os) { *os << e.type << (e.templates ? " with templates" : ""); }

class LaneReadsRenderedPlate : public ::testing::TestWithParam<Edition> {
protected:
    void SetUp() override
    {
        FakeJournal::Clear();
        FakeScript::Reset();
        TheProject.Clear();
        // The fake camera and integrator from the fakes' tree, the plate readers from the program's.
        TheProject.SetStartFolder(DORV_FAKES_DIR);
        TheProject.lprManager.SetProgramFolder(DORV_BIN_DIR);
        static bool scanned = false;
        if (!scanned) {
            TheProject.cameraManager.InitList();
            TheProject.integratorManager.LoadPlugin();
            ASSERT_EQ(0, TheProject.lprManager.InitList());
            scanned = true;
        }
        ASSERT_FALSE(RenderedModelPath().empty());
        ASSERT_FALSE(project.path.empty());
        fs::copy_file(RenderedModelPath(), project.path + "/ocr.dat");
        // The CSV logs go below the start-up folder: this test's own folder.
        TheProject.startFolder = wxString::FromUTF8(project.path.c_str());
        TheProject.projectFolder = TheProject.startFolder;
        TheProject.shownLaneId = -1;
        TheProject.viewedCameraId = -1;
        SetPipelineClock(nullptr);
    }
    void TearDown() override
    {
        TheProject.StopCameras();
        TheProject.StopLanes();
        for (size_t i = 0; i < TheProject.cameras.GetCount(); ++i) delete TheProject.cameras[i].plugin;
        for (size_t i = 0; i < TheProject.integrators.GetCount(); ++i) delete TheProject.integrators[i].plugin;
        TheProject.Clear();
    }

    void BuildSite(const char* lprType)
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
        l.name = "Gate";
        l.place = "North";
        l.camname = "Cam1";
        l.X1 = 0; l.Y1 = 0; l.X2 = 1000; l.Y2 = 1000;
        l.shape = ShapeFromBox(0, 0, 1000, 1000);
        l.HMIN = 15; l.HMAX = 40;
        l.DROIX = 0; l.DROIY = 0;   // the whole crop is searched every frame
        l.BufferLen = 4;
        l.CreateLogs = 1;
        l.lprlib = lprType;
        l.trigname = "No Trigger";
        l.intname = "Int1";
        TheProject.lanes.Add(l);
    }
    static std::vector<IntegratorRead> IntegratorReads()
    {
        std::vector<IntegratorRead> out;
        for (const FakeCall& c : FakeJournal::CallsOf("integrator", "ProcessResult"))
            out.push_back(ParseIntegratorRead(c.args));
        return out;
    }

    TempFolder project;
};

TEST_P(LaneReadsRenderedPlate, TheReadReachesTheCsvLogAndTheIntegrator)
{
    const Edition ed = GetParam();
    if (ed.templates) std::ofstream(project.path + "/templates.xml") << kTemplates;
    BuildSite(ed.type);
    if (HasFatalFailure()) return;
    FakeScript::SetCameraImage(kFrameW, kFrameH, 3, SceneWithPlate());

    TheProject.StartLanes();
    TheProject.cameras[0].sampling = 1;
    CameraStart(TheProject.cameras[0], TheProject.lprEventSink);
    ASSERT_TRUE(WaitFor([] { return FakeJournal::CallsOf("integrator", "ProcessResult").size() >= 3; }))
        << ed.type << ": the integrator got fewer than three reports";
    TheProject.StopCameras();
    TheProject.StopLanes();

    // Every frame is the same plate: every report is its read, never an empty one.
    const std::vector<IntegratorRead> reads = IntegratorReads();
    ASSERT_GE(reads.size(), 3u);
    const IntegratorRead& r = reads[0];
    for (const IntegratorRead& other : reads) {
        EXPECT_EQ(kPlate, other.plate) << ed.type << " " << other.info;
        EXPECT_EQ(r.info, other.info) << ed.type;
    }
    ASSERT_EQ(kPlate, r.plate) << ed.type;
    // The box in frame pixels (the lane is the whole frame) lies on the plate's characters.
    EXPECT_TRUE((cv::Rect(r.x, r.y, r.w, r.h) & kPlateInFrame) == cv::Rect(r.x, r.y, r.w, r.h))
        << r.x << "," << r.y << " " << r.w << "x" << r.h;
    EXPECT_GT(r.w, 150);
    EXPECT_NEAR(r.x + r.w / 2, kPlateInFrame.x + kPlateInFrame.width / 2, 30);
    EXPECT_NEAR(r.y + r.h / 2, kPlateInFrame.y + kPlateInFrame.height / 2, 20);
    EXPECT_NEAR(r.charHeight, 30, 4);
    EXPECT_EQ(-1, r.reserved);
    EXPECT_GT(r.confidence, 40) << "a kept read averages more than 40 a character";
    EXPECT_LE(r.confidence, 100);

    // The info text: nine elements in their fixed order, on one line.
    const wxString info = wxString::FromUTF8(r.info.c_str());
    std::smatch m;
    const std::string infoPattern =
        "<NUMROW>(-?\\d+)<\\\\NUMROW><CID>(-?\\d+)<\\\\CID><CLAB>([^<]*)<\\\\CLAB><LISTTEMPL>([^<]*)<\\\\LISTTEMPL>"
        "<BESTTEMPL>([^<]*)<\\\\BESTTEMPL><FFBEST>(-?\\d+)<\\\\FFBEST><PERC>(-?\\d+)<\\\\PERC><ORIG>([^<]*)<\\\\ORIG>"
        "<FFORIG>(-?\\d+)<\\\\FFORIG>";
    ASSERT_TRUE(std::regex_match(r.info, m, std::regex(infoPattern))) << r.info;
    const int ffOrig = GetTagInt(info, "FFORIG");
    EXPECT_GT(ffOrig, 250) << "characters are narrower than high, but not hairlines";
    EXPECT_LT(ffOrig, 1000);
    std::string orig = m[8];
    if (ed.templates) {
        EXPECT_EQ("1", m[1].str());
        EXPECT_EQ("385", m[2].str());
        EXPECT_EQ("HR", m[3].str());
        EXPECT_EQ("CCNNNCC", m[4].str());
        EXPECT_EQ(orig, m[5].str());
        EXPECT_EQ("600", m[6].str());
        EXPECT_GT(std::stoi(m[7]), 50);
        orig.erase(std::remove(orig.begin(), orig.end(), '.'), orig.end());   // gap marks of the spacing
        EXPECT_EQ("CCNNNCC", orig);
    } else {
        const std::string off = "TEMPL. NOT USED";
        EXPECT_EQ("0", m[1].str());
        EXPECT_EQ("-1", m[2].str());
        for (int k : {3, 4, 5, 8}) EXPECT_EQ(off, m[k].str()) << k;
        EXPECT_EQ("0", m[6].str());
        EXPECT_EQ("0", m[7].str());
    }

    // The CSV log: one file of the day, its header, then one line per reported read.
    std::vector<std::string> lines;
    const fs::path logs = fs::path(project.path) / "LPR_Logs";
    ASSERT_TRUE(fs::is_directory(logs));
    const std::regex fileName("Gate_(\\d\\d)_(\\d\\d)_(\\d{4})\\.csv");
    for (const fs::directory_entry& e : fs::directory_iterator(logs)) {
        std::smatch d;
        const std::string name = e.path().filename().string();
        ASSERT_TRUE(std::regex_match(name, d, fileName)) << name;
        std::ifstream in(e.path());
        std::string line;
        ASSERT_TRUE(std::getline(in, line));
        EXPECT_EQ("TIME;PLATE;HCAR;NUMROW;PLATE_TEMPL;BEST_TEMPL;LIST_TEMPL;FF;FF_BEST;PERC;COUNTRY", line);
        while (std::getline(in, line)) {
            // The line's date is the file's.
            EXPECT_EQ(d[1].str() + "-" + d[2].str() + "-" + d[3].str() + " ", line.substr(0, 11)) << line;
            lines.push_back(line);
        }
    }
    EXPECT_EQ(reads.size(), lines.size()) << "one log line for each read the integrator received";
    ASSERT_FALSE(lines.empty());
    const std::vector<std::string> f = SplitFields(lines[0]);
    ASSERT_EQ(11u, f.size()) << lines[0];
    EXPECT_TRUE(std::regex_match(f[0], std::regex("\\d\\d-\\d\\d-\\d{4} \\d\\d:\\d\\d:\\d\\d"))) << f[0];
    // The log's columns come from the same read: plate, height, then the info's elements
    // in the log's own order (ORIG before BESTTEMPL, CLAB last, CID left out).
    const std::vector<std::string> expected = {
        kPlate, std::to_string(r.charHeight), m[1], m[8], m[5], m[4], m[9], m[6], m[7], m[3]};
    EXPECT_EQ(expected, std::vector<std::string>(f.begin() + 1, f.end())) << lines[0];
    for (const std::string& line : lines) EXPECT_EQ(lines[0].substr(19), line.substr(19)) << ed.type;

    // The integrator saw the lane's frame before each read: frame, read, frame, read...
    std::vector<FakeCall> calls;
    for (const FakeCall& c : FakeJournal::CallsOf("integrator"))
        if (c.op == "ProcessFrame" || c.op == "ProcessResult") calls.push_back(c);
    ASSERT_GE(calls.size(), 2 * reads.size());
    for (size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(i % 2 ? "ProcessResult" : "ProcessFrame", calls[i].op) << i;
        if (i % 2 == 0) {
            EXPECT_NE(std::string::npos, calls[i].args.find(" d8 Gate North")) << calls[i].args;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BothEditions, LaneReadsRenderedPlate,
                         ::testing::Values(Edition{"PlateReaderMT", true}, Edition{"PlateReader", true},
                                           Edition{"PlateReaderMT", false}, Edition{"PlateReader", false}),
                         [](const ::testing::TestParamInfo<Edition>& p) {
                             return std::string(p.param.type) + (p.param.templates ? "WithTemplates" : "WithoutTemplates");
                         });

}  // namespace
