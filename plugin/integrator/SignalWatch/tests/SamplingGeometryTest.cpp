// The pure pieces of the settings dialog's sampling and preview: the lane crop, the reader's
// grey image, the fit of the image in the window, the side picked by the pointer, the
// guides and ticks of a line, the lamps from pin states, and what the preview draws.
#include <gtest/gtest.h>

#include <ostream>

#include "LaneImage.h"
#include "PreviewDrawing.h"
#include "PreviewGeometry.h"
#include "SettingsLayout.h"
#include "TransitTracker.h"

using namespace signalwatch;

namespace {

struct CropCase {
    int x1, x2, y1, y2, width, height;
    cv::Rect expected;
};

void PrintTo(const CropCase& c, std::ostream* os)
{
    *os << c.x1 << "," << c.x2 << "," << c.y1 << "," << c.y2 << " on " << c.width << "x" << c.height;
}

class LaneCrop : public ::testing::TestWithParam<CropCase> {};

TEST_P(LaneCrop, BoxInPerMilleBecomesAPaddingFreeRectangleInsideTheFrame)
{
    const CropCase& c = GetParam();
    EXPECT_EQ(LaneCropRect(c.x1, c.x2, c.y1, c.y2, c.width, c.height), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, LaneCrop, ::testing::Values(
    CropCase{0, 1000, 0, 1000, 1281, 721, cv::Rect(0, 0, 1280, 720)},
    CropCase{250, 750, 100, 900, 640, 480, cv::Rect(160, 48, 320, 384)},
    CropCase{333, 667, 0, 500, 1000, 1000, cv::Rect(333, 0, 332, 500)},     // 334 rounded down
    CropCase{750, 250, 900, 100, 640, 480, cv::Rect(160, 48, 320, 384)},    // corners swapped
    CropCase{-200, 1500, -1, 2000, 640, 480, cv::Rect(0, 0, 640, 480)},     // clamped to the frame
    CropCase{1200, 1500, 0, 1000, 640, 480, cv::Rect()},                    // wholly to the right
    CropCase{500, 500, 0, 1000, 640, 480, cv::Rect()},                      // zero width
    CropCase{500, 504, 0, 1000, 640, 480, cv::Rect()},                      // under 4 pixels wide
    CropCase{0, 1000, 0, 1000, 0, 480, cv::Rect()},
    CropCase{0, 1000, 0, 1000, 100000, 100000, cv::Rect(0, 0, 100000, 100000)}));   // no overflow

TEST(ReaderImage, IsTheCropInGreyWeighedAsRgb)
{
    cv::Mat crop(4, 4, CV_8UC3, cv::Scalar(255, 0, 0));   // pure red in R, G, B order
    const cv::Mat grey = ReaderImage(crop);
    ASSERT_EQ(grey.type(), CV_8UC1);
    EXPECT_EQ(grey.size(), crop.size());
    EXPECT_EQ(grey.at<unsigned char>(0, 0), 76);   // 0.299 * 255: red weighed as red, not as blue
    EXPECT_TRUE(ReaderImage(cv::Mat()).empty());
}

TEST(PreviewFit, ScalesToTheNarrowerSideAndCentres)
{
    // A wide window: the height fits.
    PreviewFit f = FitPreview(600, 300, 400, 400);
    EXPECT_EQ(f.width, 300);
    EXPECT_EQ(f.height, 300);
    EXPECT_EQ(f.left, 150);
    EXPECT_EQ(f.top, 0);
    EXPECT_FLOAT_EQ(f.scale, 400.0f / 300.0f);
    EXPECT_EQ(f.snapshotWidth, 100);
    EXPECT_EQ(f.snapshotHeight, 100);

    // A tall window: the width fits.
    f = FitPreview(320, 500, 640, 480);
    EXPECT_EQ(f.width, 320);
    EXPECT_EQ(f.height, 240);
    EXPECT_EQ(f.left, 0);
    EXPECT_EQ(f.top, 130);
    EXPECT_FLOAT_EQ(f.scale, 2.0f);
    EXPECT_EQ(f.snapshotWidth, 106);
    EXPECT_EQ(f.snapshotHeight, 80);

    // A window without height shows nothing; an image without height counts as square.
    f = FitPreview(200, 0, 640, 480);
    EXPECT_EQ(f.width, 0);
    EXPECT_EQ(f.height, 0);
    f = FitPreview(200, 100, 640, 0);
    EXPECT_EQ(f.width, 100);
    EXPECT_EQ(f.height, 100);
}

TEST(PreviewFit, WindowPointsMapToImagePixelsWithScaleAndOffsets)
{
    const PreviewFit f = FitPreview(600, 300, 400, 400);   // image at 150,0, 300x300, scale 4/3
    EXPECT_TRUE(InsideImage(f, cv::Point(150, 0)));
    EXPECT_TRUE(InsideImage(f, cv::Point(449, 299)));
    EXPECT_FALSE(InsideImage(f, cv::Point(149, 10)));   // the black border
    EXPECT_FALSE(InsideImage(f, cv::Point(450, 10)));
    EXPECT_FALSE(InsideImage(f, cv::Point(200, 300)));
    EXPECT_EQ(WindowToImage(f, cv::Point(150, 0)), cv::Point(0, 0));
    EXPECT_EQ(WindowToImage(f, cv::Point(300, 150)), cv::Point(200, 200));
    EXPECT_EQ(WindowToImage(f, cv::Point(151, 1)), cv::Point(1, 1));    // 1.33 truncated
    EXPECT_EQ(WindowToImage(f, cv::Point(90, 0)), cv::Point(-80, 0));   // off the image: outside it
    EXPECT_FALSE(InsideImage(PreviewFit(), cv::Point(0, 0)));           // nothing shown yet
}

struct SideCase {
    cv::Point start, end, pointer;
    int side;
};

void PrintTo(const SideCase& c, std::ostream* os)
{
    *os << c.start << "->" << c.end << " pointer " << c.pointer;
}

class PointerSide : public ::testing::TestWithParam<SideCase> {};

TEST_P(PointerSide, FollowsTheAngleBetweenLineAndPointer)
{
    const SideCase& c = GetParam();
    EXPECT_EQ(SideFromPointer(c.start, c.end, c.pointer), c.side);
}

INSTANTIATE_TEST_SUITE_P(Cases, PointerSide, ::testing::Values(
    SideCase{{100, 100}, {200, 100}, {150, 100}, 0},    // on the line: 0 degrees
    SideCase{{100, 100}, {200, 100}, {150, 130}, 1},    // below a left-to-right line: +31 degrees
    SideCase{{100, 100}, {200, 100}, {150, 70}, 0},     // above it: -31 degrees
    SideCase{{100, 100}, {200, 100}, {150, 200}, 2},    // +63 degrees: outside both sectors
    SideCase{{100, 100}, {200, 100}, {150, 0}, 2},
    SideCase{{100, 100}, {200, 100}, {50, 100}, 0},     // behind the start: asin gives 0
    SideCase{{100, 100}, {100, 100}, {150, 130}, 2},    // a line of no length
    SideCase{{100, 100}, {200, 100}, {101, 100}, 2},    // the pointer 1 pixel from the start
    SideCase{{100, 100}, {101, 100}, {110, 105}, 1}));  // a 1-pixel line takes a side

TEST(PointerSide, AngleLimitsBelongToTheSidesThemselves)
{
    EXPECT_EQ(SideOfAngle(0.0), 0);
    EXPECT_EQ(SideOfAngle(45.0), 1);
    EXPECT_EQ(SideOfAngle(-45.0), 0);
    EXPECT_EQ(SideOfAngle(0.001), 1);
    EXPECT_EQ(SideOfAngle(45.001), 2);
    EXPECT_EQ(SideOfAngle(-45.001), 2);
}

TEST(LineMarks, AShortLineStillGetsFortyPixelGuidesAndTicksOfAQuarterOrEighth)
{
    const cv::Point s(100, 100), e(110, 100);   // 10 px, drawn left to right
    EXPECT_EQ(MarkLength(s, e), 40);
    Segment plus, minus;
    GuideLines(s, e, plus, minus);
    EXPECT_EQ(plus.a, s);
    EXPECT_EQ(plus.b, cv::Point(128, 128));   // 40 * cos 45 = 28.28, truncated
    EXPECT_EQ(minus.b, cv::Point(128, 71));   // 100 - 28.28 = 71.7, truncated towards zero

    // The quarter turn of 1.57075 rad is a hair short of 90 degrees: a tick of t pixels
    // reaches t - 0.00001 across the line, truncated to t - 1 downwards and to t upwards.
    Segment tick;
    ASSERT_TRUE(SideTick(s, e, 1, 4, tick));   // on screen: a quarter, 10 px below the line
    EXPECT_EQ(tick.a, cv::Point(105, 100));
    EXPECT_EQ(tick.b, cv::Point(105, 109));
    ASSERT_TRUE(SideTick(s, e, 0, 8, tick));   // in the image: an eighth, 5 px above
    EXPECT_EQ(tick.a, cv::Point(105, 100));
    EXPECT_EQ(tick.b, cv::Point(105, 95));
    ASSERT_TRUE(SideTick(s, e, 2, 8, tick));   // both sides: across the line
    EXPECT_EQ(tick.a, cv::Point(104, 95));
    EXPECT_EQ(tick.b, cv::Point(105, 104));
    EXPECT_FALSE(SideTick(s, e, 3, 8, tick));

    const cv::Point far(100, 300);   // 200 px downwards
    EXPECT_EQ(MarkLength(s, far), 200);
    ASSERT_TRUE(SideTick(s, far, 1, 8, tick));   // side 1 of a downward line lies to its left
    EXPECT_EQ(tick.a, cv::Point(100, 200));
    EXPECT_EQ(tick.b, cv::Point(75, 200));
}

cv::Vec3b At(const cv::Mat& m, int x, int y) { return m.at<cv::Vec3b>(y, x); }

TEST(PreviewDrawing, StopLineIsBlueWithItsSideTickAndAnUndefinedLineIsNotDrawn)
{
    cv::Mat image(100, 200, CV_8UC3, cv::Scalar(0, 0, 0));
    StopLine line;
    line.x0 = 20, line.y0 = 50, line.x1 = 180, line.y1 = 50, line.direction = 0;
    DrawStopLine(image, line);
    EXPECT_EQ(cv::countNonZero(image.reshape(1)), 0);

    line.defined = 1;
    DrawStopLine(image, line);
    EXPECT_EQ(At(image, 100, 50), cv::Vec3b(0, 0, 255));
    EXPECT_EQ(At(image, 100, 35), cv::Vec3b(0, 0, 255));   // tick of 160 / 8 = 20 px upwards
    EXPECT_EQ(At(image, 100, 70), cv::Vec3b(0, 0, 0));     // nothing below
    EXPECT_EQ(At(image, 10, 50), cv::Vec3b(0, 0, 0));
}

TEST(PreviewDrawing, TracksOfAtLeastRecLenReadsAreDrawnGreen)
{
    std::vector<VehicleTrack> tracks(2);
    for (int i = 0; i < 3; ++i) {
        TrackRead r;
        r.centre = cv::Point(10 + 20 * i, 10);
        tracks[0].reads.push_back(r);
    }
    for (int i = 0; i < 2; ++i) {
        TrackRead r;
        r.centre = cv::Point(10 + 20 * i, 40);
        tracks[1].reads.push_back(r);
    }
    struct Case {
        int recLen;
        bool first, second;
    };
    for (const Case c : {Case{3, true, false}, Case{0, true, true}, Case{-1, false, false}}) {
        cv::Mat image(60, 60, CV_8UC3, cv::Scalar(0, 0, 0));
        DrawTracks(image, tracks, c.recLen);
        EXPECT_EQ(At(image, 40, 10) == cv::Vec3b(0, 200, 0), c.first) << c.recLen;
        EXPECT_EQ(At(image, 20, 40) == cv::Vec3b(0, 200, 0), c.second) << c.recLen;
    }
}

TEST(PreviewDrawing, TheCrossingSnapshotShowsForOneSecond)
{
    ManualClock clock(5000);
    TransitTracker tracker(clock);
    tracker.settings.recLen = 2;
    tracker.settings.consErr = 100000;
    tracker.settings.numMinRec = 1;
    cv::Mat image, shot;
    EXPECT_EQ(tracker.ComposePreview(clock.Tick(), image, shot), TransitTracker::PreviewState::None);
    tracker.SetPreview(cv::Mat(8, 40, CV_8UC3, cv::Scalar(1, 2, 3)));
    EXPECT_EQ(tracker.ComposePreview(clock.Tick(), image, shot), TransitTracker::PreviewState::TooSmall);
    tracker.SetPreview(cv::Mat(300, 400, CV_8UC3, cv::Scalar(1, 2, 3)));

    StopLine line;
    line.defined = 1, line.x0 = 100, line.y0 = 200, line.x1 = 300, line.y1 = 200, line.direction = 0;
    tracker.SetStopLine(line);
    auto read = [&](int cy) {
        clock.Advance(100);
        tracker.AddRead("AB123CD", cv::Rect(180, cy - 10, 40, 20), 90, clock.Tick());
        tracker.MergeTracks();
        wxString plate;
        return tracker.DecideTransit(&plate, clock.Tick());
    };
    EXPECT_EQ(read(260), 0);
    EXPECT_EQ(read(150), 1);   // up across the line
    const std::uint32_t taken = clock.Tick();

    ASSERT_EQ(tracker.ComposePreview(taken + 999, image, shot), TransitTracker::PreviewState::Ready);
    EXPECT_EQ(shot.size(), cv::Size(400, 300));
    EXPECT_EQ(At(image, 200, 200), cv::Vec3b(0, 0, 255));   // the stop line, drawn into the preview
    EXPECT_EQ(At(image, 200, 205), cv::Vec3b(0, 200, 0));   // the track from 260 to 150
    EXPECT_EQ(tracker.ComposePreview(taken + 1000, image, shot), TransitTracker::PreviewState::Ready);
    EXPECT_TRUE(shot.empty());
}

}  // namespace

TEST(SettingsLayout, TwentyPixelRowsAndTallerChoicesPushTheRowsBelowThemDown)
{
    // 800 x 600: the preview in the left three quarters, the column from x 602, 198 wide.
    SettingsLayout l = LayOutSettings(800, 600);
    EXPECT_EQ(l.preview, cv::Rect(2, 2, 598, 598));
    EXPECT_EQ(l.leftPanel, cv::Rect(0, 0, 600, 600));
    EXPECT_EQ(l.rightPanel, cv::Rect(600, 0, 200, 600));
    EXPECT_EQ(l.laneChoice, cv::Rect(602, 0, 198, 20));
    EXPECT_EQ(l.lprChoice, cv::Rect(602, 22, 198, 20));
    EXPECT_EQ(l.start, cv::Rect(602, 44, 198, 20));
    EXPECT_EQ(l.pause, cv::Rect(602, 88, 198, 20));
    EXPECT_EQ(l.grid, cv::Rect(602, 110, 198, 415));
    EXPECT_EQ(l.update, cv::Rect(602, 532, 198, 20));
    EXPECT_EQ(l.saveExit, cv::Rect(602, 576, 198, 20));
    EXPECT_EQ(LayOutSettings(800, 600, 12).grid, l.grid);   // never lower than 20

    // Choices 34 high: 28 pixels more for the two, taken from the grid.
    l = LayOutSettings(800, 600, 34);
    EXPECT_EQ(l.laneChoice, cv::Rect(602, 0, 198, 34));
    EXPECT_EQ(l.lprChoice, cv::Rect(602, 36, 198, 34));
    EXPECT_EQ(l.start, cv::Rect(602, 72, 198, 20));
    EXPECT_EQ(l.grid, cv::Rect(602, 138, 198, 387));
    EXPECT_EQ(l.update, cv::Rect(602, 532, 198, 20));
}
