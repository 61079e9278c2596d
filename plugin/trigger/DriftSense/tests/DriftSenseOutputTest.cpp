// The motion trigger's output through the lane's operations: real crops (a step between
// black and white is motion, a repeated crop is none) on the plug-in's own clock.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "MyTrigger.h"

namespace {

using driftsense::MyTrigger;

constexpr bool M = true;    // this crop differs from the one before
constexpr bool N = false;   // this crop repeats the one before

struct Crop {
    std::uint32_t at;   // ms after Start
    bool motion;
    int output;         // GetTriggerState afterwards
    int state;          // the debounced motion state afterwards
};

struct OutputCase {
    const char* name;
    int logic, mode, delay, duration, persistence;
    std::vector<Crop> crops;
};

std::ostream& operator<<(std::ostream& os, const OutputCase& c) { return os << c.name; }

const OutputCase kCases[] = {
    // The fourth crop with motion starts one pulse; motion that goes on does not start another.
    {"TransitionPulseFromTheFourthCrop", 0, 1, 0, 4, 4,
     {{0, N, 0, 0}, {40, M, 0, 0}, {80, M, 0, 0}, {120, M, 0, 0}, {160, M, 0, 1}, {161, M, 1, 1},
      {4159, M, 1, 1}, {4160, M, 0, 1}, {4200, M, 0, 1}, {9000, M, 0, 1},
      // Motion ends (the counter decays from 4), then starts again: a new pulse.
      {9040, N, 0, 1}, {9080, N, 0, 1}, {9120, N, 0, 1}, {9160, N, 0, 0},
      {9200, M, 0, 0}, {9240, M, 0, 0}, {9280, M, 0, 0}, {9320, M, 0, 1}, {9321, M, 1, 1}}},
    {"TransitionNegatedPulsesAtTheEndOfMotion", 1, 1, 0, 1, 1,
     {{0, N, 0, 0}, {40, M, 0, 1}, {80, M, 0, 1}, {120, N, 0, 0}, {121, N, 1, 0}, {1119, N, 1, 0},
      {1120, N, 0, 0}, {1160, M, 0, 1}}},
    {"PulseOfZeroNeverOpens", 0, 1, 0, 0, 1,
     {{0, N, 0, 0}, {40, M, 0, 1}, {41, M, 0, 1}, {80, N, 0, 0}, {120, M, 0, 1}, {121, M, 0, 1}}},
    {"TransitionDelayFifteen", 0, 1, 15, 1, 1,
     {{0, N, 0, 0}, {40, M, 0, 1}, {1540, M, 0, 1}, {1541, M, 1, 1}, {2539, M, 1, 1}, {2540, M, 0, 1}}},
    {"LevelDirectWithoutDelay", 0, 0, 0, 4, 1,
     {{0, N, 0, 0}, {40, M, 0, 1}, {41, M, 1, 1}, {100, M, 1, 1}, {140, N, 0, 0}, {180, N, 0, 0},
      {220, M, 0, 1}, {221, M, 1, 1}}},
    {"LevelDirectDelayFifteen", 0, 0, 15, 4, 1,
     {{0, N, 0, 0}, {40, M, 0, 1}, {1540, M, 0, 1}, {1541, M, 1, 1}, {1600, N, 0, 0}}},
    // Persistence 4: motion x4 (state 1), none x2 (counter 2, still 1), motion (counter 3,
    // below 4: state 0), motion (counter 4: 1 again, a new edge).
    {"PersistenceFourDebounces", 0, 0, 0, 4, 4,
     {{0, N, 0, 0}, {40, M, 0, 0}, {80, M, 0, 0}, {120, M, 0, 0}, {160, M, 0, 1}, {200, N, 1, 1},
      {240, N, 1, 1}, {280, M, 0, 0}, {320, M, 0, 1}, {360, M, 1, 1}}},
    // Right after Start the signal start is 0: the first crop without motion opens the lane.
    {"LevelNegatedOpensAtOnceAfterStart", 1, 0, 0, 4, 1,
     {{0, N, 1, 0}, {40, M, 0, 1}, {80, N, 0, 0}, {81, N, 1, 0}}},
    {"PersistenceZeroFollowsEachCrop", 0, 0, 0, 4, 0,
     {{0, N, 0, 0}, {40, M, 0, 1}, {80, M, 1, 1}, {120, N, 0, 0}, {160, M, 0, 1}}},
};

class DriftSenseOutput : public ::testing::TestWithParam<OutputCase> {};

// Whole-crop area, sensitivity 25 (threshold 17).
wxString Settings(const OutputCase& c)
{
    wxString s;
    s << "<LOGICMODE>" << c.logic << "<\\LOGICMODE><OPMODE>" << c.mode << "<\\OPMODE><DELAY>" << c.delay
      << "<\\DELAY><DURATION>" << c.duration << "<\\DURATION><MOTSENS>25<\\MOTSENS><MOTPERS>" << c.persistence
      << "<\\MOTPERS><ROIDEF>1<\\ROIDEF><WIRE01X>0<\\WIRE01X><WIRE01Y>0<\\WIRE01Y><WIRE02X>1000<\\WIRE02X>"
      << "<WIRE02Y>0<\\WIRE02Y><WIRE03X>1000<\\WIRE03X><WIRE03Y>1000<\\WIRE03Y><WIRE04X>0<\\WIRE04X>"
      << "<WIRE04Y>1000<\\WIRE04Y>";
    return s;
}

// Feeds crops of 96 x 64: motion flips between black and white, none repeats.
class CropFeed {
public:
    explicit CropFeed(MyTrigger& t) : t_(t) {}
    void Next(bool motion)
    {
        if (motion) level_ = 255 - level_;
        std::vector<unsigned char> px(96 * 64, static_cast<unsigned char>(level_));
        t_.ProcessFrame(px.data(), 96, 64, 1);
        t_.SetPinStates("");
    }

private:
    MyTrigger& t_;
    int level_ = 0;
};

TEST_P(DriftSenseOutput, FollowsTheCrops)
{
    const OutputCase& c = GetParam();
    const std::uint32_t start = 50000;
    ManualClock clock(start);
    MyTrigger t(clock);
    ASSERT_EQ(0, t.SetSettings(Settings(c)));
    t.Start("T1", 1);
    CropFeed feed(t);
    for (size_t i = 0; i < c.crops.size(); ++i) {
        const Crop& k = c.crops[i];
        clock.Set(start + k.at);
        feed.Next(k.motion);
        EXPECT_EQ(k.output, t.GetTriggerState()) << "crop " << i << " at " << k.at << " ms";
        EXPECT_EQ(k.state, t.record().motionState.load()) << "crop " << i << " at " << k.at << " ms";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DriftSenseOutput, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<OutputCase>& i) { return std::string(i.param.name); });

TEST(DriftSenseArea, NoAreaKeepsTheLaneShutAndRemovingItClosesIt)
{
    ManualClock clock(1000);
    MyTrigger t(clock);
    OutputCase level{"", 0, 0, 0, 4, 1, {}};
    wxString noArea = Settings(level);
    noArea.Replace("<ROIDEF>1<\\ROIDEF>", "<ROIDEF>0<\\ROIDEF>");
    t.SetSettings(noArea);
    t.Start("T1", 1);
    CropFeed feed(t);
    for (int i = 0; i < 3; ++i) {
        clock.Advance(40);
        feed.Next(M);
        EXPECT_EQ(0, t.GetTriggerState());
    }
    // Area drawn: motion opens the lane.
    t.SetSettings(Settings(level));
    feed.Next(N);
    clock.Advance(40);
    feed.Next(M);
    clock.Advance(40);
    feed.Next(M);
    ASSERT_EQ(1, t.GetTriggerState());
    // Area removed while it is open: closed at the next crop, and it stays closed.
    t.SetSettings(noArea);
    clock.Advance(40);
    feed.Next(M);
    EXPECT_EQ(0, t.GetTriggerState());
    EXPECT_EQ(0, t.record().motionState.load());
    EXPECT_EQ(0, t.record().signal);
    clock.Advance(40);
    feed.Next(M);
    EXPECT_EQ(0, t.GetTriggerState());
}

TEST(DriftSenseArea, PulseEndsWhenTheAreaIsRemoved)
{
    ManualClock clock(1000);
    MyTrigger t(clock);
    const OutputCase pulse{"", 0, 1, 0, 60, 1, {}};
    t.SetSettings(Settings(pulse));
    t.Start("T1", 1);
    CropFeed feed(t);
    feed.Next(N);
    clock.Advance(40);
    feed.Next(M);
    clock.Advance(40);
    feed.Next(M);
    ASSERT_EQ(1, t.GetTriggerState());
    wxString noArea = Settings(pulse);
    noArea.Replace("<ROIDEF>1<\\ROIDEF>", "<ROIDEF>0<\\ROIDEF>");
    t.SetSettings(noArea);
    clock.Advance(40);
    feed.Next(N);
    EXPECT_EQ(0, t.GetTriggerState()) << "a 60 s pulse must not outlive the area";
}

TEST(DriftSenseArea, DialogCropsRunTheOutputUnderTheLockTheirThreadHolds)
{
    ManualClock clock(1000);
    MyTrigger t(clock);
    t.SetSettings(Settings(OutputCase{"", 0, 0, 0, 4, 1, {}}));
    t.Start("T1", 1);
    std::lock_guard<std::mutex> held(t.record().imageLock);
    EXPECT_EQ(0, t.MeasureHoldingImageLock(cv::Mat(64, 96, CV_8UC3, cv::Scalar(0, 0, 0))));
    clock.Advance(40);
    EXPECT_EQ(0, t.MeasureHoldingImageLock(cv::Mat(64, 96, CV_8UC3, cv::Scalar(255, 255, 255))));
    EXPECT_EQ(1, t.record().motionState.load());
    clock.Advance(40);
    EXPECT_EQ(0, t.MeasureHoldingImageLock(cv::Mat(64, 96, CV_8UC3, cv::Scalar(0, 0, 0))));
    EXPECT_EQ(1, t.GetTriggerState());
}

}  // namespace
