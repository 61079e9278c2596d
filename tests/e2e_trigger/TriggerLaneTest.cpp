// The trigger plug-ins of the program, loaded by the core's trigger manager, decide when four
// lanes of one camera read plates. The camera is MJPEG fed by ffmpeg with a white box that
// stands still, moves from 6 s to 11 s of the stream, and stands still again; a fake board's pins play a traffic light. Every package of a lane reaches its
// integrator, as a read when the trigger let the reader run and as an empty read otherwise.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "CameraRunControl.h"
#include "CameraPlugin.h"
#include "FakeControl.h"
#include "PeerProcess.h"
#include "Project.h"
#include "TriggerPlugin.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

// The stream: 320 x 240 at 15 frames/s; while it moves the box (80 x 80 at y = 80) jumps
// 37 pixels along a row each frame (modulo 200), so any two frames up to ten apart show it at
// least 15 pixels apart: motion even where a loaded machine drops frames.
const char kSource[] =
    "color=c=black:s=320x240:r=15[bg];color=c=white:s=80x80:r=15[b];"
    "[bg][b]overlay=x='if(between(t,6,11),20+mod(n*37,200),20)':y=80[out0]";

// The detection area of every trigger with one: the band the box travels in, per mille of the
// lane crop (which starts at 5 % of the frame).
const char kArea[] =
    "<ROIDEF>1<\\ROIDEF><ROIDIR>0<\\ROIDIR><WIRE01X>0<\\WIRE01X><WIRE01Y>250<\\WIRE01Y><WIRE02X>1000<\\WIRE02X>"
    "<WIRE02Y>250<\\WIRE02Y><WIRE03X>1000<\\WIRE03X><WIRE03Y>700<\\WIRE03Y><WIRE04X>0<\\WIRE04X>"
    "<WIRE04Y>700<\\WIRE04Y>";

// Red on pin 0 and yellow on pin 1 of "Lights"; a yellow of 1 to 3 s is accepted, reading
// starts 1 s into the red. Sensitivity 70: threshold 8, the moving box measures 20 or more.
const char kPhaseGate[] =
    "<REDBOARD>Lights<\\REDBOARD><REDPIN>0<\\REDPIN><YELLOWBOARD>Lights<\\YELLOWBOARD><YELLOWPIN>1<\\YELLOWPIN>"
    "<LOGIC>0<\\LOGIC><MAXRED>60<\\MAXRED><MAXYELLOW>3<\\MAXYELLOW><MINYELLOW>10<\\MINYELLOW>"
    "<DELAYRED>10<\\DELAYRED><MOTSENS>70<\\MOTSENS><MOTPERS>250<\\MOTPERS>";

struct LaneCounts {
    int reads = 0;
    int empties = 0;
};

struct Sample {
    double at;                         // seconds since the lanes' first package
    std::map<std::string, LaneCounts> lanes;
};

// Reads and empty reads of each lane so far, from the integrators' journal.
std::map<std::string, LaneCounts> CountByLane(const std::map<int, std::string>& laneOfIntegrator)
{
    std::map<std::string, LaneCounts> out;
    for (const FakeCall& c : FakeJournal::CallsOf("integrator", "ProcessResult")) {
        auto lane = laneOfIntegrator.find(c.instance);
        if (lane == laneOfIntegrator.end()) continue;
        if (c.args.rfind("AB123CD ", 0) == 0) ++out[lane->second].reads;
        else if (c.args.rfind("  ", 0) == 0) ++out[lane->second].empties;
    }
    return out;
}

// The lane's counts between a and b seconds, from the samples taken inside that span.
LaneCounts Between(const std::vector<Sample>& samples, const std::string& lane, double a, double b)
{
    const Sample* first = nullptr;
    const Sample* last = nullptr;
    for (const Sample& s : samples) {
        if (s.at < a || s.at > b) continue;
        if (!first) first = &s;
        last = &s;
    }
    LaneCounts d;
    if (!first) return d;
    auto count = [&](const Sample* s) {
        auto it = s->lanes.find(lane);
        return it == s->lanes.end() ? LaneCounts() : it->second;
    };
    d.reads = count(last).reads - count(first).reads;
    d.empties = count(last).empties - count(first).empties;
    return d;
}

// Each package of the lane in order: true for a read, false for an empty read.
std::vector<bool> Packages(const std::map<int, std::string>& laneOfIntegrator, const std::string& lane)
{
    std::vector<bool> out;
    for (const FakeCall& c : FakeJournal::CallsOf("integrator", "ProcessResult")) {
        auto it = laneOfIntegrator.find(c.instance);
        if (it != laneOfIntegrator.end() && it->second == lane) out.push_back(c.args.rfind("AB123CD ", 0) == 0);
    }
    return out;
}

// The runs of consecutive reads, as first and last package index.
std::vector<std::pair<int, int>> ReadRuns(const std::vector<bool>& packages)
{
    std::vector<std::pair<int, int>> runs;
    for (int i = 0; i < static_cast<int>(packages.size()); ++i) {
        if (!packages[static_cast<size_t>(i)]) continue;
        if (!runs.empty() && runs.back().second == i - 1) runs.back().second = i;
        else runs.push_back({i, i});
    }
    return runs;
}

// When the lane's reads first and last grew; -1 when it never read.
double FirstRead(const std::vector<Sample>& samples, const std::string& lane)
{
    for (const Sample& s : samples) {
        auto it = s.lanes.find(lane);
        if (it != s.lanes.end() && it->second.reads > 0) return s.at;
    }
    return -1;
}

double LastRead(const std::vector<Sample>& samples, const std::string& lane)
{
    double at = -1;
    int reads = 0;
    for (const Sample& s : samples) {
        auto it = s.lanes.find(lane);
        if (it == s.lanes.end() || it->second.reads == reads) continue;
        reads = it->second.reads;
        at = s.at;
    }
    return at;
}

class TriggerLanes : public ::testing::Test {
protected:
    void SetUp() override
    {
        FakeJournal::Clear();
        FakeScript::Reset();
        TheProject.Clear();
        // Readers, integrators and the board from the fakes; camera and triggers from the program.
        TheProject.SetStartFolder(DORV_FAKES_DIR);
        TheProject.cameraManager.SetProgramFolder(DORV_BIN_DIR);
        TheProject.triggerManager.SetProgramFolder(DORV_BIN_DIR);
        ASSERT_EQ(0, TheProject.cameraManager.InitList());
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
    // The camera and its peer.
    const int port = camtest::FreePort();
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/cam.mjpg";
    camtest::Process ffmpeg({"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-re", "-f", "lavfi", "-i",
                             kSource, "-c:v", "mjpeg", "-q:v", "2", "-f", "mpjpeg", "-boundary_tag", "myboundary",
                             "-listen", "1", url});
    ASSERT_TRUE(ffmpeg.running() && camtest::WaitFor([&] { return camtest::Listening(port); }));
    Camera cam;
    cam.id = 1;
    cam.name = "Cam1";
    cam.plugin = TheProject.cameraManager.CreateCamera("MJPEG");
    ASSERT_NE(nullptr, cam.plugin);
    cam.settings = wxString::FromUTF8(("<VALUE>" + url + "<\\VALUE><VALUE>user<\\VALUE><VALUE>secret<\\VALUE>"
                                       "<VALUE>25<\\VALUE>").c_str());
    cam.plugin->SetSettings(cam.settings);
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
    // The stream's clock starts with its first frame: count from the lanes' first packages.
    ASSERT_TRUE(camtest::WaitFor(
        [&] { return CountByLane(laneOfIntegrator_).size() == 4; }, std::chrono::seconds(20)))
        << "not every lane got a package";
    const SteadyClock::time_point t0 = SteadyClock::now();
    auto since = [&] { return std::chrono::duration<double>(SteadyClock::now() - t0).count(); };

    // The traffic light: dark, a yellow of 1.5 s, a red that is accepted and lasts until the
    // box has moved and stood still again for 1.5 s as the lanes see it (at least 10 s); then
    // dark, a yellow of 0.3 s (too short), a red of 1.7 s, dark. Actual change times are kept.
    struct Change { double after; int red, yellow; double done = -1; };
    std::vector<Change> light = {{1.0, 0, 1}, {1.5, 1, 0}, {0, 0, 0}, {0.5, 0, 1}, {0.3, 1, 0}, {1.7, 0, 0}};
    std::vector<Sample> samples;
    size_t next = 0;
    double last = 0;   // when the previous change was made
    for (double now = since(); now < 60.0; now = since()) {
        samples.push_back({now, CountByLane(laneOfIntegrator_)});
        if (next == light.size()) {
            if (now > last + 0.5) break;
        } else {
            bool due = now >= last + light[next].after;
            if (next == 2) {
                // The accepted red ends once the level lane has read and then stopped reading.
                const double lastRead = LastRead(samples, "Level");
                due = now >= 10.0 && lastRead > 0 && now > lastRead + 1.5;
            }
            if (due) {
                FakeScript::SetBoardPin(0, light[next].red);
                FakeScript::SetBoardPin(1, light[next].yellow);
                light[next].done = last = since();
                ++next;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const double end = since();
    ASSERT_EQ(light.size(), next) << "the box never moved and stopped as the lanes see it";
    TheProject.StopCameras();
    TheProject.StopLanes();
    // On a failure the samples show what each lane did when: reads/empty reads so far.
    struct DumpOnFailure {
        const std::vector<Sample>& samples;
        ~DumpOnFailure()
        {
            if (!::testing::Test::HasFailure()) return;
            for (const Sample& s : samples) {
                std::printf("%.2f", s.at);
                for (const auto& l : s.lanes) std::printf(" %s %d/%d", l.first.c_str(), l.second.reads, l.second.empties);
                std::printf("\n");
            }
        }
    } dump{samples};
    const double yellowOn = light[0].done, redOn = light[1].done, redOff = light[2].done;
    const double shortYellow = light[4].done - light[3].done;
    ASSERT_LT(redOn - yellowOn, 2.9) << "the accepted yellow lasted too long to test anything";
    ASSERT_LT(shortYellow, 0.9) << "the short yellow lasted too long to test anything";

    auto expectNone = [&](const char* lane, double a, double b) {
        const LaneCounts c = Between(samples, lane, a, b);
        EXPECT_EQ(0, c.reads) << lane << " read between " << a << " and " << b << " s";
        EXPECT_GT(c.empties, 0) << lane << " got no packages between " << a << " and " << b << " s";
    };
    auto expectAll = [&](const char* lane, double a, double b) {
        const LaneCounts c = Between(samples, lane, a, b);
        EXPECT_GT(c.reads, 5) << lane << " between " << a << " and " << b << " s";
        EXPECT_EQ(0, c.empties) << lane << " skipped packages between " << a << " and " << b << " s";
    };

    // Traffic light alone: reading from 1 s into the accepted red until it ends, never in the
    // red after the short yellow.
    expectNone("Light", 0.0, redOn + 0.9);
    expectAll("Light", redOn + 1.6, redOff - 0.3);
    expectNone("Light", redOff + 0.3, end);

    // Motion. Every lane gets a crop of each camera frame, so the n-th package of one lane is
    // the n-th of another: the lanes are compared package by package, since under load one
    // lane's thread may run behind another's by some frames. The level trigger reads while the
    // box moves (6 s to 11 s of the stream, 75 frames, fewer where frames are dropped): one run
    // of reads.
    expectNone("Level", 0.0, 5.0);
    const std::vector<std::pair<int, int>> level = ReadRuns(Packages(laneOfIntegrator_, "Level"));
    ASSERT_EQ(1u, level.size()) << "the level trigger read apart from one move";
    const int a = level[0].first, b = level[0].second;
    EXPECT_GE(b - a + 1, 10);
    EXPECT_LE(b - a + 1, 90);

    // Traffic light and area: in the accepted red only while the box moves (the persistence of
    // 250 ms holds it a few frames longer).
    const std::vector<bool> gated = Packages(laneOfIntegrator_, "LightMotion");
    for (int i = 0; i < static_cast<int>(gated.size()); ++i) {
        if (i < a - 3 || i > b + 12) {
            EXPECT_FALSE(gated[static_cast<size_t>(i)]) << "LightMotion read package " << i << ", the box moved in " << a
                                                       << ".." << b;
        } else if (i > a + 3 && i < b - 3) {
            EXPECT_TRUE(gated[static_cast<size_t>(i)]) << "LightMotion skipped package " << i << " while the box moved";
        }
    }

    // Motion, transition: one pulse of 1 s when the box starts moving, none while it goes on.
    const std::vector<std::pair<int, int>> pulse = ReadRuns(Packages(laneOfIntegrator_, "Pulse"));
    ASSERT_EQ(1u, pulse.size()) << "one pulse";
    EXPECT_GE(pulse[0].first, a - 3);
    EXPECT_LE(pulse[0].first, a + 6);
    const double pulseStart = FirstRead(samples, "Pulse");
    EXPECT_GE(pulse[0].second - pulse[0].first + 1, 2);
    expectNone("Pulse", pulseStart + 1.2, end);
}

}  // namespace
