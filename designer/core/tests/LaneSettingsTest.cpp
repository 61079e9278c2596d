/*
 * Pins down how a lane's shape text is read and written, and in which order a lane form is
 * refused. The shape tests feed texts to ParseShapeText and send lists through FormatShapeText and
 * back. The fixture then holds one camera and two lanes, against which CheckNewLane and
 * CheckLaneChange judge a filled form. Each table row spoils a valid form, often in two ways at
 * once, so that the reported problem shows which rule comes first. A change to the rule order
 * therefore breaks these tables even when the single rules still hold.
 */
#include <gtest/gtest.h>

#include <vector>

#include "LaneSettings.h"

namespace {

// Wrapping the braces in a call keeps their commas from splitting the arguments of the EXPECT
// macros.
ShapeList Points(std::initializer_list<ShapePoint> p) { return ShapeList(p); }
// The full square that a readable text falls back to when it yields fewer than two points, as
// "500,500" and the empty text do.
const ShapeList kCorners = Points({{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}});

TEST(ShapeText, ReadsTheGrammarAndRefusesUnreadableTexts)
{
    // For a refused text, points is what the list holds afterwards, not a value to ignore. Numbers
    // are read by their leading digits, so "12abc" gives 12, a missing second number gives 0, and
    // a value too large for 32 bits stops at INT32_MAX.
    struct Case {
        const char* text;
        bool readable;
        ShapeList points;
    } cases[] = {
        {"0,0; 1000, 0; 1000, 1000; 0, 1000", true, kCorners},
        {"", true, kCorners},
        {"500,500", true, kCorners},
        {"100,100;;900,900", true, Points({{100, 100}, {900, 900}})},
        {"100; 200", true, Points({{100, 0}, {200, 0}})},
        {"12abc,5; 7,8", true, Points({{12, 5}, {7, 8}})},
        {"  -5, +7;1,2", true, Points({{-5, 7}, {1, 2}})},
        {",,;", true, kCorners},                      // one point (0, 0): the corners
        {",,;,;3,4", true, Points({{0, 0}, {0, 0}, {3, 4}})},
        {"1,,2;3,4", true, Points({{1, 2}, {3, 4}})},  // empty number pieces are skipped
        {"10,20,30; 100,100", false, {}},
        {"a,b", false, {}},
        {"10, ;", false, Points({})},
        {"5,5; 10, ;", false, Points({{5, 5}})},      // the points before the fault stay
        {"-,3", false, {}},
        {"99999999999,1;2,3", true, Points({{INT32_MAX, 1}, {2, 3}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The stale point (9, 9) shows that the parser clears the list itself, even for a text
        // such as "a,b" that it refuses at once.
        ShapeList points = Points({{9, 9}});
        EXPECT_EQ(ParseShapeText(c.text, points), c.readable);
        EXPECT_EQ(points, c.points);
    }
}

TEST(ShapeText, WritesPointsBackInTheirOwnFormAndReadsThemAgain)
{
    // The written form ends in a space and has no semicolon after the last point.
    EXPECT_EQ(FormatShapeText(kCorners), "0, 0; 1000, 0; 1000, 1000; 0, 1000 ");
    EXPECT_EQ(FormatShapeText(Points({{-3, 7}})), "-3, 7 ");
    // Every list here has at least two points. A single point would not survive the trip, since
    // its text reads back as the four corners.
    for (const ShapeList& p : {kCorners, Points({{100, 100}, {900, 900}}), Points({{-1, 2}, {3, -4}, {1000, 5}})}) {
        ShapeList back;
        ASSERT_TRUE(ParseShapeText(FormatShapeText(p), back));
        EXPECT_EQ(back, p);
    }
}

// North has id 1 and South id 2, so id 3 is free. Port 8554 belongs to the camera and 8600 to
// North, which lets the tables tell the two port messages apart.
class LaneChecks : public ::testing::Test {
protected:
    void SetUp() override
    {
        Camera camera;
        camera.name = "Gate";
        camera.id = 1;
        camera.port = 8554;
        cameras.Add(camera);
        Lane lane;
        lane.name = "North";
        lane.id = 1;
        lane.port = 8600;
        lanes.Add(lane);
        lane.name = "South";
        lane.id = 2;
        // A port of -1 takes no part in the collision rule: a new lane that also has -1 is
        // accepted below.
        lane.port = -1;
        lanes.Add(lane);
    }
    // Passes each rule as it stands, with the fields not set here left at their defaults, so a
    // refusal comes from what the row changed.
    LaneForm NewLane()
    {
        LaneForm f;
        f.name = "East";
        f.id = 3;
        f.shapeText = "0,0; 1000, 0; 1000, 1000; 0, 1000";
        return f;
    }
    ArrayCamera cameras;
    ArrayLane lanes;
};

// The order is port in use, frame rate, port range, buffer length, shape text, name, id, box and
// LPR values. The row "flat box" shows one such pair: its minimum height of -1 is wrong too, but
// the box is reported.
TEST_F(LaneChecks, NewLaneRefusalsComeInTheirOrder)
{
    struct Case {
        const char* what;
        // Lambdas without captures convert to plain function pointers, so a row can carry its own
        // change.
        void (*change)(LaneForm&);
        // The outcome of a name check made by the caller. Empty means the name passed; other text
        // comes back unchanged as the problem once its turn comes.
        const char* name;
        wxString problem;
        // True just for the port and frame rate refusals, which come before the other rules.
        bool messageBox;
        // Tells whether the shape text had been parsed with success before the refusal, so it is
        // false for the unreadable shape itself.
        bool shapeRead;
    } cases[] = {
        {"camera port beats a bad frame rate", [](LaneForm& f) { f.port = 8554; f.fps = 0; }, "",
         "Streaming port already assigned to Gate", true, false},
        {"lane port", [](LaneForm& f) { f.port = 8600; }, "", "Streaming port already assigned to another lane", true, false},
        {"frame rate with a port", [](LaneForm& f) { f.port = 9000; f.fps = 0; }, "", "Unvalid Streaming Frame Rate", true, false},
        {"port beyond 65535", [](LaneForm& f) { f.port = 65536; }, "", "Streaming port not valid", true, false},
        {"buffer of one", [](LaneForm& f) { f.bufferLen = 1; f.shapeText = "a"; }, "", "Invalid images buffer length", false, false},
        {"unreadable shape beats the name", [](LaneForm& f) { f.shapeText = "10,20,30; 100,100"; }, "ROI Name not specified",
         "ROI shape not valid", false, false},
        {"name rule", [](LaneForm& f) { f.id = -1; }, "ROI Name needs to be unique", "ROI Name needs to be unique", false, true},
        {"negative id", [](LaneForm& f) { f.id = -1; f.shapeText = "100; 200"; }, "", "ID not specified", false, true},
        {"taken id", [](LaneForm& f) { f.id = 2; f.shapeText = "100; 200"; }, "", "Id already exists", false, true},
        {"flat box", [](LaneForm& f) { f.shapeText = "100; 200"; f.minCar = -1; }, "", "ROI not valid", false, true},
        {"outside the frame", [](LaneForm& f) { f.shapeText = "-1,0; 500,500"; }, "", "ROI not valid", false, true},
        {"above the frame", [](LaneForm& f) { f.shapeText = "0,0; 500,1001"; }, "", "ROI not valid", false, true},
        {"negative min height", [](LaneForm& f) { f.minCar = -1; }, "", "LPR Configuration not valid", false, true},
        {"max below min", [](LaneForm& f) { f.maxCar = 17; }, "", "LPR Configuration not valid", false, true},
        {"negative delta", [](LaneForm& f) { f.droiy = -1; }, "", "LPR Configuration not valid", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LaneForm f = NewLane();
        c.change(f);
        LaneCheck check = CheckNewLane(f, c.name, cameras, lanes);
        EXPECT_EQ(check.problem, c.problem);
        EXPECT_EQ(check.messageBox, c.messageBox);
        EXPECT_EQ(check.shapeRead, c.shapeRead);
    }
}

// The smallest accepted values: id 0, a buffer of two, zero deltas and a minimum height equal to
// the maximum. A frame rate of 0 or -3 passes while the port is 0 or -1, because the rate counts
// only with a port in use.
TEST_F(LaneChecks, NewLaneAcceptsTheEdgesOfEachRule)
{
    struct Case {
        const char* what;
        void (*change)(LaneForm&);
        ShapeList shape;
    } cases[] = {
        {"default shape", [](LaneForm&) {}, kCorners},
        {"empty shape", [](LaneForm& f) { f.shapeText = ""; }, kCorners},
        {"skipped piece", [](LaneForm& f) { f.shapeText = "100,100;;900,900"; }, Points({{100, 100}, {900, 900}})},
        {"no port skips a bad frame rate", [](LaneForm& f) { f.port = 0; f.fps = 0; }, kCorners},
        {"port -1 equal to a lane's", [](LaneForm& f) { f.port = -1; f.fps = -3; }, kCorners},
        {"id 0", [](LaneForm& f) { f.id = 0; }, kCorners},
        {"equal heights, small minimum", [](LaneForm& f) { f.minCar = 5; f.maxCar = 5; f.droix = 0; f.droiy = 0; }, kCorners},
        {"buffer of two", [](LaneForm& f) { f.bufferLen = 2; }, kCorners},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LaneForm f = NewLane();
        c.change(f);
        LaneCheck check = CheckNewLane(f, "", cameras, lanes);
        EXPECT_EQ(check.problem, "");
        EXPECT_TRUE(check.shapeRead);
        EXPECT_EQ(check.shape, c.shape);
    }
    // The box the record takes comes with an accepted shape.
    LaneForm f = NewLane();
    // The box spans the extremes of the three points: x runs from 120 to 900 and y from 100 to
    // 950, though no single point holds two of the minima.
    f.shapeText = "700,100; 900,400; 120,950";
    const LaneCheck check = CheckNewLane(f, "", cameras, lanes);
    ASSERT_EQ(check.problem, "");
    EXPECT_EQ((std::vector<int>{120, 100, 900, 950}), (std::vector<int>{check.box.x1, check.box.y1, check.box.x2, check.box.y2}));
}

// A change is judged in another order than a new lane: buffer length first, then name, id and
// taken name, and the shape text only after these. The port range comes last. A minimum height of
// 5, which a new lane may have, is refused here.
TEST_F(LaneChecks, LaneChangeRefusalsComeInTheirOrder)
{
    // The port row uses 4294967296 + 8554, which would turn into the valid port 8554 if it were
    // cut to 32 bits before the range test.
    struct Case {
        const char* what;
        void (*change)(LaneForm&);
        const char* name;
        wxString problem;
        bool shapeRead;
    } cases[] = {
        {"buffer of one beats every other rule", [](LaneForm& f) { f.bufferLen = 1; f.id = -1; }, "ROI Name not specified",
         "Invalid images buffer length", false},
        {"name rule", [](LaneForm& f) { f.id = -1; }, "ROI Name cannot contain spaces", "ROI Name cannot contain spaces", false},
        {"negative id", [](LaneForm& f) { f.id = -1; f.shapeText = "x"; }, "", "ID not specified", false},
        {"another lane's id", [](LaneForm& f) { f.id = 2; f.shapeText = "x"; }, "", "Id already exists", false},
        {"another lane's name", [](LaneForm& f) { f.name = "South"; f.shapeText = "x"; }, "", "Name already exists", false},
        {"unreadable shape", [](LaneForm& f) { f.shapeText = "10, ;"; }, "", "ROI shape not valid", false},
        {"flat box", [](LaneForm& f) { f.shapeText = "100; 200"; f.minCar = 5; }, "", "ROI not valid", true},
        {"min height 5", [](LaneForm& f) { f.minCar = 5; }, "", "LPR Configuration not valid", true},
        {"max below min", [](LaneForm& f) { f.minCar = 20; f.maxCar = 19; }, "", "LPR Configuration not valid", true},
        {"negative delta", [](LaneForm& f) { f.droix = -1; }, "", "LPR Configuration not valid", true},
        {"port beyond 65535", [](LaneForm& f) { f.port = 4294967296LL + 8554; }, "", "Streaming port not valid", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LaneForm f = NewLane();
        f.name = "North";
        f.id = 1;
        // This is the camera's port, but CheckLaneChange is not given the cameras and so cannot
        // report the clash.
        f.port = 8554;     // ports are not checked here
        f.fps = 0;
        c.change(f);
        // The 1 names the lane being edited, so North's own name and id do not count as taken.
        LaneCheck check = CheckLaneChange(f, c.name, 1, lanes);
        EXPECT_EQ(check.problem, c.problem);
        EXPECT_FALSE(check.messageBox);
        EXPECT_EQ(check.shapeRead, c.shapeRead);
    }
}

// The rows keep both values, change one of them to a free one, and use id 0, the lowest allowed.
TEST_F(LaneChecks, LaneChangeKeepsItsOwnNameAndIdAndMayTakeFreeOnes)
{
    struct Case {
        const char* name;
        std::int32_t id;
    } cases[] = {{"North", 1}, {"North", 7}, {"West", 1}, {"West", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LaneForm f = NewLane();
        f.name = c.name;
        f.id = c.id;
        f.shapeText = "100,100;;900,900";
        LaneCheck check = CheckLaneChange(f, "", 1, lanes);
        EXPECT_EQ(check.problem, "");
        EXPECT_EQ(check.shape, Points({{100, 100}, {900, 900}}));
    }
}

}  // namespace
