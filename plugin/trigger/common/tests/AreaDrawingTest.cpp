#include <gtest/gtest.h>

#include "AreaDrawing.h"
#include "PictureFit.h"
#include "ViewGeometry.h"

using trigger::AreaDrawing;
using trigger::AreaPoint;

namespace {
// The view of these cases shows its crop at 600 x 450 from the view's corner.
const PictureRect kShown{0, 0, 600, 450};
AreaPoint At(int x, int y) { return trigger::ViewToPerMille(x, y, kShown); }
}  // namespace

TEST(AreaDrawing, FourClicksDrawAnAreaWithHorizontalTopAndBottom)
{
    AreaDrawing d;
    std::vector<AreaPoint> live{{1, 1}, {2, 2}, {3, 3}, {4, 4}};
    const int clicks[4][2] = {{100, 100}, {500, 120}, {520, 400}, {80, 420}};
    EXPECT_EQ(d.LeftUp(At(100, 100), live), AreaDrawing::Click::Started);
    EXPECT_TRUE(d.drawing());
    EXPECT_EQ(live, (std::vector<AreaPoint>{At(100, 100), At(100, 100)}));
    for (int i = 1; i < 4; ++i) {
        d.Move(At(clicks[i][0], clicks[i][1]), live);
        EXPECT_EQ(d.LeftUp(At(clicks[i][0], clicks[i][1]), live),
                  i < 3 ? AreaDrawing::Click::CornerFixed : AreaDrawing::Click::AskToAdd);
    }
    EXPECT_EQ(d.Finish(true, live), 1);
    EXPECT_FALSE(d.drawing());
    // The second corner on the first's line, the fourth on the third's; the last click
    // itself adds nothing.
    EXPECT_EQ(live, (std::vector<AreaPoint>{At(100, 100), At(500, 100), At(520, 400), At(80, 400)}));
}

TEST(AreaDrawing, TheMovingCornerFollowsTheMouse)
{
    AreaDrawing d;
    std::vector<AreaPoint> live;
    d.Move(AreaPoint{9, 9}, live);   // idle: nothing
    EXPECT_TRUE(live.empty());
    d.LeftUp(AreaPoint{100, 100}, live);
    d.Move(AreaPoint{400, 300}, live);
    EXPECT_EQ(live.back(), (AreaPoint{400, 100}));
    d.LeftUp(AreaPoint{400, 300}, live);   // fixes the corner where it is clicked
    d.Move(AreaPoint{450, 700}, live);
    EXPECT_EQ(live, (std::vector<AreaPoint>{{100, 100}, {400, 100}, {450, 700}}));
}

TEST(AreaDrawing, NoLeavesNoArea)
{
    AreaDrawing d;
    std::vector<AreaPoint> live;
    d.LeftUp(AreaPoint{100, 100}, live);
    d.LeftUp(AreaPoint{500, 100}, live);
    d.LeftUp(AreaPoint{500, 500}, live);
    ASSERT_EQ(d.LeftUp(AreaPoint{100, 500}, live), AreaDrawing::Click::AskToAdd);
    EXPECT_EQ(d.Finish(false, live), 0);
    EXPECT_TRUE(live.empty());
    EXPECT_FALSE(d.drawing());
    // The next click starts afresh.
    EXPECT_EQ(d.LeftUp(AreaPoint{7, 8}, live), AreaDrawing::Click::Started);
}
