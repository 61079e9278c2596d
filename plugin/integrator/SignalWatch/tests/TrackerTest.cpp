// The tracker on a manual clock: reads become tracks, tracks cross the stop line, plates
// are voted.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "TransitTracker.h"

using namespace signalwatch;

namespace {

class Tracker : public ::testing::Test {
protected:
    Tracker() : tracker(clock)
    {
        tracker.settings.recLen = 4;
        tracker.settings.consErr = 1000;
        tracker.settings.numMinRec = 2;
    }

    void Line(int direction, int defined = 1)
    {
        StopLine l;
        l.defined = defined;
        l.x0 = 100;
        l.y0 = 200;
        l.x1 = 300;
        l.y1 = 200;
        l.direction = direction;
        tracker.SetStopLine(l);
    }
    // One read after dt ms: box w x h whose centre is (cx, cy).
    int Read(int cx, int cy, unsigned dt = 100, const char* plate = "AB123CD", int conf = 80, int w = 40, int h = 20)
    {
        clock.Advance(dt);
        ++tracker.frameCounter;
        tracker.AddRead(plate, cv::Rect(cx - w / 2, cy - h / 2, w, h), conf, clock.Tick());
        tracker.MergeTracks();
        return tracker.DecideTransit(&plate_, clock.Tick());
    }
    size_t Count() const { return tracker.Tracks().size(); }

    ManualClock clock{1000};
    TransitTracker tracker;
    wxString plate_;
};

TEST_F(Tracker, AReadOnTheBorderOfTheLastBoxOnlyRefreshesTheTrack)
{
    Read(100, 100, 100);
    const std::uint32_t before = tracker.Tracks()[0].lastUpdate;
    Read(120, 110, 50);   // the first box spans x 80..120, y 90..110: the corner
    const auto tracks = tracker.Tracks();
    ASSERT_EQ(tracks.size(), 1u);
    EXPECT_EQ(tracks[0].reads.size(), 1u);
    EXPECT_EQ(tracks[0].lastUpdate, before + 50);
}

TEST_F(Tracker, LoneReadsSpawnATwoReadCopyOnlyFromFivePixelsAndAfterTwentyMilliseconds)
{
    struct Case {
        int dx;
        unsigned dt;
        size_t tracks;   // after the second read
    } cases[] = {{4, 100, 2}, {5, 21, 3}, {5, 20, 2}, {3, 500, 2}};
    for (const Case& c : cases) {
        tracker.ClearTracks();
        Read(100, 100, 100, "A", 80, 2, 2);
        Read(100 + c.dx, 100, c.dt, "A", 80, 2, 2);
        const auto tracks = tracker.Tracks();
        ASSERT_EQ(tracks.size(), c.tracks) << c.dx << " px, " << c.dt << " ms";
        EXPECT_EQ(tracks[0].reads.size(), 1u);   // the lone read stays
        if (c.tracks == 3) {
            EXPECT_EQ(tracks[1].reads.size(), 1u);
            EXPECT_EQ(tracks[2].reads.size(), 2u);
        }
    }
}

TEST_F(Tracker, ATurnOfThirtyDegreesOrMoreStartsANewTrack)
{
    // Steps of 20 px up; then a 30-px step turned 28 degrees (extends) or 32 (does not).
    for (double degrees : {28.0, 32.0}) {
        tracker.ClearTracks();
        Read(200, 300);
        Read(200, 280);
        const double rad = degrees * 3.14159265 / 180.0;
        Read(200 + static_cast<int>(std::lround(30 * std::sin(rad))), 280 - static_cast<int>(std::lround(30 * std::cos(rad))));
        size_t longest = 0;
        for (const VehicleTrack& t : tracker.Tracks()) longest = std::max(longest, t.reads.size());
        EXPECT_EQ(longest, degrees < 30 ? 3u : 2u) << degrees;
    }
}

TEST_F(Tracker, TheSpeedLimitFollowsThePreviousStep)
{
    // Previous step 10 px in 100 ms: 180 px/s allowed; small boxes so that no read refreshes.
    for (int step : {9, 10}) {
        tracker.ClearTracks();
        Read(200, 300, 100, "A", 80, 2, 2);
        Read(200, 290, 100, "A", 80, 2, 2);
        Read(200, 290 - step, 50, "A", 80, 2, 2);
        size_t longest = 0;
        for (const VehicleTrack& t : tracker.Tracks()) longest = std::max(longest, t.reads.size());
        EXPECT_EQ(longest, step == 9 ? 3u : 2u) << step << " px in 50 ms";
    }
}

// A vehicle driving up the picture across the horizontal line y = 200 at x = 200.
std::vector<int> UpAcross() { return {270, 250, 230, 210, 190, 170}; }

TEST_F(Tracker, ACrossingIsDecidedTowardsTheEnforcedSideOnly)
{
    struct Case {
        int direction;
        bool up;
        int decidedAt;   // read index, -1 never
    } cases[] = {{0, true, 4}, {1, true, -1}, {2, true, 4}, {1, false, 4}, {0, false, -1}, {2, false, 4}};
    for (const Case& c : cases) {
        tracker.ClearTracks();
        Line(c.direction);
        clock.Advance(5000);
        int decidedAt = -1;
        std::vector<int> ys = UpAcross();
        if (!c.up) ys = {130, 150, 170, 190, 210, 230};
        for (size_t i = 0; i < ys.size(); ++i) {
            if (Read(200, ys[i]) && decidedAt < 0) decidedAt = static_cast<int>(i);
        }
        EXPECT_EQ(decidedAt, c.decidedAt) << "direction " << c.direction << (c.up ? " up" : " down");
        if (c.decidedAt >= 0) {
            EXPECT_EQ(plate_, "NORES");   // the later call decides nothing new
        }
    }
}

TEST_F(Tracker, NoDecisionWithoutALineOrWithTooFewReads)
{
    Line(0, 0);
    for (int y : UpAcross()) EXPECT_EQ(Read(200, y), 0);
    tracker.ClearTracks();
    tracker.settings.recLen = 7;   // six reads are one too few
    Line(0);
    for (int y : UpAcross()) EXPECT_EQ(Read(200, y), 0);
}

TEST_F(Tracker, TheDecidedTrackVotesItsPlate)
{
    Line(0);
    const char* plates[] = {"AAA", "BBB", "AAA", "BBB", "AAA", "BBB"};
    const int conf[] = {80, 90, 75, 71, 72, 71};
    std::vector<int> ys = {310, 290, 270, 250, 230, 210};
    for (size_t i = 0; i < ys.size(); ++i) EXPECT_EQ(Read(200, ys[i], 100, plates[i], conf[i]), 0);
    EXPECT_EQ(Read(200, 190, 100, "CCC", 60), 1);   // below 71: no vote
    EXPECT_EQ(plate_, "BBB");

    tracker.ClearTracks();
    tracker.settings.numMinRec = 4;
    for (size_t i = 0; i < ys.size(); ++i) Read(200, ys[i], 100, plates[i], conf[i]);
    EXPECT_EQ(Read(200, 190, 100, "CCC", 60), 1);
    EXPECT_EQ(plate_, "NORES");
}

TEST_F(Tracker, ADecidedTrackIsNotDecidedAgainAndExpires)
{
    Line(0);
    int decisions = 0;
    for (int y : {270, 250, 230, 210, 190, 170, 150, 130}) decisions += Read(200, y);
    EXPECT_EQ(decisions, 1);
    EXPECT_EQ(plate_, "NORES");
    EXPECT_GT(Count(), 0u);
    clock.Advance(999);
    tracker.DecideTransit(&plate_, clock.Tick());
    EXPECT_GT(Count(), 0u);
    clock.Advance(1);
    tracker.DecideTransit(&plate_, clock.Tick());
    EXPECT_EQ(Count(), 0u);
}

TEST_F(Tracker, OfTwoTracksSharingAPositionTheShorterGoes)
{
    // Vehicle one: five reads up x = 200. Small boxes, so that no read refreshes a track.
    for (int y : {300, 280, 260, 240, 220}) Read(200, y, 100, "A", 80, 2, 2);
    // Vehicle two comes up from the lower right; its third read lies exactly on (200, 260).
    Read(240, 340, 100, "B", 80, 2, 2);
    Read(220, 300, 100, "B", 80, 2, 2);
    clock.Advance(100);
    tracker.AddRead("B", cv::Rect(199, 259, 2, 2), 80, clock.Tick());
    auto lengths = [&] {
        std::vector<size_t> out;
        for (const VehicleTrack& t : tracker.Tracks())
            if (t.reads.size() >= 3) out.push_back(t.reads.size());
        return out;
    };
    EXPECT_EQ(lengths(), (std::vector<size_t>{5, 3}));
    tracker.MergeTracks();
    EXPECT_EQ(lengths(), (std::vector<size_t>{5}));
}

TEST_F(Tracker, TheFrameNearestTheLineIsChosen)
{
    EXPECT_EQ(tracker.FindStopLineFrame(), -1);
    Line(0);
    for (int y : {260, 230, 205, 180}) Read(200, y);
    // Frame numbers 1..4; centre y 205 is 5 px from the midpoint (200, 200).
    EXPECT_EQ(tracker.FindStopLineFrame(), 3);
}

}  // namespace
