// The trigger plug-ins of the program, loaded by the core's trigger manager, decide when four
// lanes of one camera read plates. The camera hands out a scripted scene one frame at a time: a
// white box that stands still, moves from frame 60 to frame 110, and stands still again; a fake
// board's pins play a traffic light. The triggers run on a test clock that moves 100 ms a frame,
// so every package of every lane is known: a read when the trigger let the reader run, an empty
// read otherwise.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "CameraRunControl.h"
#include "CameraPlugin.h"
#include "FakeControl.h"
#include "PeerProcess.h"
#include "Project.h"
#include "TriggerPlugin.h"
#include "platform/PluginClock.h"
#include "DorvTestPaths.h"

namespace {

constexpr int kWidth = 320, kHeight = 240;
constexpr int kFrames = 160;
constexpr std::uint32_t kFrameMs = 100;
// The box moves in frames [kMoveFirst, kMoveEnd) and is back at rest from kMoveEnd on.
constexpr int kMoveFirst = 60, kMoveEnd = 110;

// The box's left edge in frame f: at rest at 20; while it moves it jumps 37 pixels along the
// row each frame (modulo 200), so consecutive frames never show it in one place.
int BoxX(int f)
{
    if (f < kMoveFirst || f >= kMoveEnd) return 20;
    return 20 + ((f - kMoveFirst + 1) * 37) % 200;
}

// Frame f: black, with a white 80 x 80 box at y = 80.
std::vector<std::uint8_t> Scene(int f)
{
    std::vector<std::uint8_t> px(static_cast<size_t>(kWidth) * kHeight * 3, 0);
    for (int y = 80; y < 160; ++y)
        for (int x = BoxX(f); x < BoxX(f) + 80; ++x)
            for (int c = 0; c < 3; ++c) px[(static_cast<size_t>(y) * kWidth + x) * 3 + c] = 255;
    return px;
}

// The traffic light from frame f on (red on pin 0, yellow on pin 1): dark, a yellow of 1.5 s, a
// red of 10.5 s that the box's move falls in, dark, a yellow of 0.3 s (too short), a red of
// 1.7 s, dark.
struct Light {
    int from, red, yellow;
};
const Light kLight[] = {{0, 0, 0}, {10, 0, 1}, {25, 1, 0}, {130, 0, 0}, {135, 0, 1}, {138, 1, 0}, {155, 0, 0}};

// The detection area of every trigger with one: the band the box travels in, per mille of the
// lane crop (which starts at 5 % of the frame).
const char kArea[] =
    "<ROIDEF>1<\\ROIDEF><ROIDIR>0<\\ROIDIR><WIRE01X>0<\\WIRE01X><WIRE01Y>250<\\WIRE01Y><WIRE02X>1000<\\WIRE02X>"
    "<WIRE02Y>250<\\WIRE02Y><WIRE03X>1000<\\WIRE03X><WIRE03Y>700<\\WIRE03Y><WIRE04X>0<\\WIRE04X>"
    "<WIRE04Y>700<\\WIRE04Y>";

// Red on pin 0 and yellow on pin 1 of "Lights"; a yellow of 1 to 3 s is accepted, reading
// starts once the red has lasted more than 1 s. Sensitivity 70: threshold 8, the moving box
// measures far more; motion holds 250 ms after the last frame that moved.
const char kPhaseGate[] =
    "<REDBOARD>Lights<\\REDBOARD><REDPIN>0<\\REDPIN><YELLOWBOARD>Lights<\\YELLOWBOARD><YELLOWPIN>1<\\YELLOWPIN>"
    "<LOGIC>0<\\LOGIC><MAXRED>60<\\MAXRED><MAXYELLOW>3<\\MAXYELLOW><MINYELLOW>10<\\MINYELLOW>"
    "<DELAYRED>10<\\DELAYRED><MOTSENS>70<\\MOTSENS><MOTPERS>250<\\MOTPERS>";

// The triggers' clock. It outlives the test: the trigger manager may keep its instances.
ManualClock& TriggerClock()
{
    static ManualClock clock(5000);
    return clock;
}

// Packages of each lane so far, from the integrators' journal: true for a read, false for an
// empty read.
std::map<std::string, std::vector<bool>> PackagesByLane(const std::map<int, std::string>& laneOfIntegrator)
{
    std::map<std::string, std::vector<bool>> out;
    for (const FakeCall& c : FakeJournal::CallsOf("integrator", "ProcessResult")) {
        auto lane = laneOfIntegrator.find(c.instance);
        if (lane == laneOfIntegrator.end()) continue;
        if (c.args.rfind("AB123CD ", 0) == 0) out[lane->second].push_back(true);
        else if (c.args.rfind("  ", 0) == 0) out[lane->second].push_back(false);
    }
    return out;
}

// Reads in the frames [first, last], empty reads elsewhere.
std::vector<bool> ReadsIn(int first, int last)
{
    std::vector<bool> v(kFrames, false);
    for (int f = first; f <= last; ++f) v[static_cast<size_t>(f)] = true;
    return v;
}

// The frames of the lane's reads, for a readable failure.
std::string ReadFrames(const std::vector<bool>& packages)
{
    std::string s;
    for (size_t f = 0; f < packages.size(); ++f)
        if (packages[f]) s += std::to_string(f) + " ";
    return s;
}

class TriggerLanes : public ::testing::Test {
protected:
    void SetUp() override
    {
        FakeJournal::Clear();
        FakeScript::Reset();
        TheProject.Clear();
        SetPluginClock(&TriggerClock());
        // Readers, integrators, the camera and the board from the fakes; triggers from the program.
        TheProject.SetStartFolder(DORV_FAKES_DIR);
        TheProject.triggerManager.SetProgramFolder(DORV_BIN_DIR);
        TheProject.cameraManager.InitList();
        ASSERT_EQ(0, TheProject.triggerManager.LoadPlugin());
        TheProject.lprManager.InitList();
        TheProject.integratorManager.LoadPlugin();
        TheProject.boardManager.LoadPlugin();
        FakeJournal::Clear();
        char folder[] = "/tmp/dorv_e2e_trigger_XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(folder));
        tmp_ = folder;
        TheProject.startFolder = wxString::FromUTF8(tmp_.c_str());
        TheProject.projectFolder = TheProject.startFolder;
        TheProject.shownLaneId = -1;
        TheProject.viewedCameraId = -1;
    }
    void TearDown() override
    {
        TheProject.StopCameras();
        TheProject.StopLanes();
        TheProject.Clear();
        SetPluginClock(nullptr);
        std::error_code ec;
        if (!tmp_.empty()) std::filesystem::remove_all(tmp_, ec);
    }

    // A lane on the camera with its own trigger and integrator.
    void AddLane(int id, const std::string& name, const std::string& triggerType, const std::string& settings)
    {
        const wxString trig = wxString::FromUTF8(("T" + name).c_str());
        ASSERT_EQ(0, TheProject.AddTrigger(100 + id, trig, wxString::FromUTF8(triggerType.c_str()),
                                           wxString::FromUTF8(settings.c_str())));
        ASSERT_EQ(wxString::FromUTF8(triggerType.c_str()), TheProject.GetTriggerByName(trig)->plugin->GetType());

        Integrator in;
        in.id = 200 + id;
        in.name = wxString::FromUTF8(("I" + name).c_str());
        in.plugin = TheProject.integratorManager.CreaIntegratorPlugin("FakeIntegrator");
        ASSERT_NE(nullptr, in.plugin);
        in.plugin->SetSettings("<INTNAME>" + in.name + "<\\INTNAME>");
        TheProject.integrators.Add(in);
        laneOfIntegrator_[FakeJournal::CallsOf("integrator", "SetSettings").back().instance] = name;

        Lane l;
        l.id = id;
        l.name = wxString::FromUTF8(name.c_str());
        l.place = "Crossing";
        l.camname = "Cam1";
        l.X1 = 50; l.Y1 = 50; l.X2 = 1000; l.Y2 = 1000;
        l.shape = ShapeFromBox(l.X1, l.Y1, l.X2, l.Y2);
        l.HMIN = 12; l.HMAX = 40;
        l.BufferLen = 10;
        l.lprlib = "FakeLPR";
        l.trigname = trig;
        l.intname = in.name;
        TheProject.lanes.Add(l);
    }

    std::string tmp_;
    std::map<int, std::string> laneOfIntegrator_;
};

TEST_F(TriggerLanes, PhasesAndMotionGateTheReaders)
{
    std::vector<std::vector<std::uint8_t>> scene;
    for (int f = 0; f < kFrames; ++f) scene.push_back(Scene(f));
    FakeScript::SetCameraSequence(kWidth, kHeight, 3, scene);
    FakeScript::SetCameraFrameLimit(0);
    Camera cam;
    cam.id = 1;
    cam.name = "Cam1";
    cam.plugin = TheProject.cameraManager.CreateCamera("FakeCamera");
    ASSERT_NE(nullptr, cam.plugin);
    cam.port = -1;
    TheProject.cameras.Add(cam);

    ASSERT_EQ(1, TheProject.AddBoard(5, "Lights", "FakeBoard", "<INPUTS>2<\\INPUTS><OUTPUTS>0<\\OUTPUTS>"));
    AddLane(1, "Light", "PhaseGate", kPhaseGate);
    AddLane(2, "LightMotion", "PhaseGate", std::string(kPhaseGate) + kArea);
    AddLane(3, "Level", "DriftSense",
            std::string("<LOGICMODE>0<\\LOGICMODE><OPMODE>0<\\OPMODE><DELAY>0<\\DELAY><DURATION>1<\\DURATION>"
                        "<MOTSENS>70<\\MOTSENS><MOTPERS>2<\\MOTPERS>") + kArea);
    AddLane(4, "Pulse", "DriftSense",
            std::string("<LOGICMODE>0<\\LOGICMODE><OPMODE>1<\\OPMODE><DELAY>0<\\DELAY><DURATION>1<\\DURATION>"
                        "<MOTSENS>70<\\MOTSENS><MOTPERS>2<\\MOTPERS>") + kArea);

    FakeRead read;
    read.plate = "AB123CD";
    read.score = 497;
    read.rect[0] = 2; read.rect[1] = 2; read.rect[2] = 40; read.rect[3] = 12;
    read.charHeight = 14;
    FakeScript::SetLprReads({read});

    TheProject.StartLanes();
    TheProject.cameras[0].sampling = 1;
    CameraStart(TheProject.cameras[0], TheProject.lprEventSink);

    // Frame f goes out at 100 ms times f on the triggers' clock, once every lane has its package
    // of the frame before: nothing the lanes decide depends on how fast this machine runs.
    size_t light = 0;
    for (int f = 0; f < kFrames; ++f) {
        while (light + 1 < std::size(kLight) && kLight[light + 1].from <= f) ++light;
        FakeScript::SetBoardPin(0, kLight[light].red);
        FakeScript::SetBoardPin(1, kLight[light].yellow);
        FakeScript::SetCameraFrameLimit(f + 1);
        ASSERT_TRUE(camtest::WaitFor(
            [&] {
                const auto packages = PackagesByLane(laneOfIntegrator_);
                if (packages.size() < 4) return false;
                for (const auto& lane : packages)
                    if (lane.second.size() < static_cast<size_t>(f + 1)) return false;
                return true;
            },
            std::chrono::seconds(60)))
            << "not every lane got its package of frame " << f;
        TriggerClock().Advance(kFrameMs);
    }
    TheProject.StopCameras();
    TheProject.StopLanes();

    const std::map<std::string, std::vector<bool>> packages = PackagesByLane(laneOfIntegrator_);
    // The red after the accepted yellow starts at frame 25: the light alone reads once it has
    // lasted more than 1 s (frame 36) and until it ends (frame 130); never in the red after the
    // short yellow.
    // Light and area: in that red only while the box moves (frames 60 to 110, the return to rest
    // included) and the 250 ms after, up to frame 112.
    // Level (two frames above the threshold make motion): on the frame after motion begins, 0 s
    // into its signal, nothing yet; then until one frame after the box rests.
    // Pulse: the same start, and a pulse of under 1 s: frames 62 to 70.
    const std::map<std::string, std::vector<bool>> expected = {
        {"Light", ReadsIn(36, 129)},
        {"LightMotion", ReadsIn(60, 112)},
        {"Level", ReadsIn(62, 111)},
        {"Pulse", ReadsIn(62, 70)},
    };
    for (const auto& lane : expected) {
        auto got = packages.find(lane.first);
        ASSERT_NE(packages.end(), got) << lane.first;
        EXPECT_EQ(lane.second, got->second) << lane.first << " read frames " << ReadFrames(got->second)
                                            << "; expected " << ReadFrames(lane.second);
    }
}

}  // namespace
