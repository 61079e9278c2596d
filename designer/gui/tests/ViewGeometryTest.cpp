// Where the live view draws its picture and how a lane polygon is drawn with the mouse.
#include <gtest/gtest.h>

#include "PolygonEditor.h"

// A 3 pixel margin is kept on each side and sizes are rounded down. For 1280 x 720 in 500 x 400
// the width is 500 - 6 = 494, the height 494 * 720 / 1280 = 277, and the top (400 - 277) / 2 = 61.
// A window side of 6 leaves no room and is refused, as is a picture with a zero side.
TEST(FitViewPicture, ProportionsKeptInsideTheMargins)
{
    const struct {
        int pw, ph, w, h;
        bool ok;
        int x, y, width, height;
    } cases[] = {
        {1280, 720, 500, 400, true, 3, 61, 494, 277},
        {720, 1280, 500, 400, true, 139, 3, 221, 394},   // height-bound: 394 * 0.5625 = 221.6
        {100, 100, 106, 106, true, 3, 3, 100, 100},
        {100, 100, 6, 100, false, 0, 0, 0, 0},
        {100, 100, 100, 6, false, 0, 0, 0, 0},
        {0, 100, 500, 400, false, 0, 0, 0, 0},
        {100, 0, 500, 400, false, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        PictureRect f;
        EXPECT_EQ(c.ok, FitViewPicture(c.pw, c.ph, c.w, c.h, f)) << c.pw << "x" << c.ph << " in " << c.w << "x" << c.h;
        // On refusal the rectangle is not compared, so the zeros in those rows are only fillers.
        if (!c.ok) continue;
        EXPECT_EQ(c.x, f.left);
        EXPECT_EQ(c.y, f.top);
        EXPECT_EQ(c.width, f.width);
        EXPECT_EQ(c.height, f.height);
    }
}

namespace {
// A 1000 x 500 picture drawn at (10, 20): one pixel is one per mille across, two down.
PolygonEditor Ready()
{
    PolygonEditor e;
    PictureRect f;
    f.left = 10;
    f.top = 20;
    f.width = 1000;
    f.height = 500;
    // Setting the area takes the editor from NoArea to Idle, the state in which a click can start
    // a polygon.
    e.SetArea(f);
    return e;
}
// The parentheses of this call keep the commas between braced points from splitting the arguments
// of the EXPECT macros.
ShapeList Pts(std::initializer_list<ShapePoint> l) { return ShapeList(l); }
}

TEST(PolygonEditor, NothingBeforeTheFirstPicture)
{
    PolygonEditor e;
    EXPECT_EQ(PolygonEditor::State::NoArea, e.GetState());
    // The same position lies inside the picture of Ready(), so only the lack of an area makes this
    // click count for nothing.
    EXPECT_EQ(PolygonEditor::Result::None, e.LeftDown(50, 50));
    EXPECT_EQ(PolygonEditor::State::NoArea, e.GetState());
    EXPECT_EQ(PolygonEditor::State::Idle, Ready().GetState());
}

// While drawing, the list holds the placed points plus a last, floating one that follows the
// mouse. The first click therefore yields two equal points, a move rewrites the last, and a
// further click fixes it and appends a copy. Closing removes the floating point. Pixel (110, 120)
// becomes (110 - 10, (120 - 20) * 2) = (100, 200).
TEST(PolygonEditor, ClicksMovesAndClosing)
{
    using R = PolygonEditor::Result;
    using S = PolygonEditor::State;
    struct Step {
        char op;           // 'd' left down, 'm' move, 'x' drop (another lane chosen)
        int x, y;
        R result;
        S state;
        // The whole expected list after the step, including the floating point while the state is
        // Drawing.
        ShapeList points;
    };
    // The picture spans x from 10 to 1010 and y from 20 to 520, so (5, 30), (300, 10) and (1015,
    // 120) are margin positions. The closing clicks land up to 5 pixels from the first point:
    // (113, 124) is 3 across and 4 down from (110, 120). Dropping keeps the old points in the list
    // but returns to Idle, so later moves leave them alone.
    const struct {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"first click outside the picture",
         {{'d', 5, 30, R::None, S::Idle, {}}, {'d', 300, 10, R::None, S::Idle, {}}}},
        {"triangle with moves",
         {{'d', 110, 120, R::Repaint, S::Drawing, Pts({{100, 200}, {100, 200}})},
          {'m', 510, 120, R::Repaint, S::Drawing, Pts({{100, 200}, {500, 200}})},
          {'d', 510, 120, R::Repaint, S::Drawing, Pts({{100, 200}, {500, 200}, {500, 200}})},
          {'m', 310, 320, R::Repaint, S::Drawing, Pts({{100, 200}, {500, 200}, {300, 600}})},
          {'d', 310, 320, R::Repaint, S::Drawing, Pts({{100, 200}, {500, 200}, {300, 600}, {300, 600}})},
          {'d', 113, 124, R::Closed, S::Idle, Pts({{100, 200}, {500, 200}, {300, 600}})}}},
        {"margin click while drawing adds nothing, moving there keeps the floating point",
         {{'d', 110, 120, R::Repaint, S::Drawing, Pts({{100, 200}, {100, 200}})},
          {'m', 510, 120, R::Repaint, S::Drawing, Pts({{100, 200}, {500, 200}})},
          {'m', 1015, 120, R::Repaint, S::Drawing, Pts({{100, 200}, {500, 200}})},
          {'d', 1015, 120, R::None, S::Drawing, Pts({{100, 200}, {500, 200}})}}},
        {"closing right after the first click leaves one point",
         {{'d', 110, 120, R::Repaint, S::Drawing, Pts({{100, 200}, {100, 200}})},
          {'d', 112, 121, R::Closed, S::Idle, Pts({{100, 200}})}}},
        {"closing with two points",
         {{'d', 110, 120, R::Repaint, S::Drawing, Pts({{100, 200}, {100, 200}})},
          {'d', 410, 120, R::Repaint, S::Drawing, Pts({{100, 200}, {400, 200}, {400, 200}})},
          {'d', 110, 125, R::Closed, S::Idle, Pts({{100, 200}, {400, 200}})}}},
        {"another lane chosen while drawing drops the drawing",
         {{'d', 110, 120, R::Repaint, S::Drawing, Pts({{100, 200}, {100, 200}})},
          {'x', 0, 0, R::None, S::Idle, Pts({{100, 200}, {100, 200}})},
          {'m', 400, 200, R::None, S::Idle, Pts({{100, 200}, {100, 200}})}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with a fresh editor, while the steps inside a case build on one
        // another.
        PolygonEditor e = Ready();
        int n = 0;
        for (const Step& s : c.steps) {
            SCOPED_TRACE(n++);
            // A drop yields no result to compare, so its rows expect this initial None.
            R r = R::None;
            if (s.op == 'd') r = e.LeftDown(s.x, s.y);
            else if (s.op == 'm') r = e.Move(s.x, s.y);
            else e.Drop();
            // Compared as integers, so a failure prints readable numbers instead of the bytes of a
            // scoped enum.
            EXPECT_EQ(static_cast<int>(s.result), static_cast<int>(r));
            EXPECT_EQ(static_cast<int>(s.state), static_cast<int>(e.GetState()));
            EXPECT_EQ(s.points, e.Points());
        }
    }
}

// Closing may leave any number of points, so this separate check decides whether they can become a
// lane: at least three, spread in both directions, with coordinates within 0 to 1000.
TEST(PolygonEditor, OnlyAPolygonWithAreaIsApplied)
{
    EXPECT_FALSE(PolygonEditor::Applicable(Pts({{100, 200}})));
    EXPECT_FALSE(PolygonEditor::Applicable(Pts({{100, 200}, {400, 200}})));
    EXPECT_FALSE(PolygonEditor::Applicable(Pts({{100, 200}, {400, 200}, {700, 200}})));   // flat
    EXPECT_FALSE(PolygonEditor::Applicable(Pts({{100, 200}, {100, 400}, {100, 900}})));   // flat
    // This triangle has an area; the one coordinate of 1001 is what rules it out.
    EXPECT_FALSE(PolygonEditor::Applicable(Pts({{100, 200}, {1001, 200}, {300, 600}})));
    EXPECT_TRUE(PolygonEditor::Applicable(Pts({{100, 200}, {500, 200}, {300, 600}})));
    // The limits 0 and 1000 themselves are allowed, so a lane may touch the picture's border.
    EXPECT_TRUE(PolygonEditor::Applicable(Pts({{0, 0}, {1000, 0}, {1000, 1000}})));
}
