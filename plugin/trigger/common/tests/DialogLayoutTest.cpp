/*
 * Pins the dialog's layout to exact rectangles for three client sizes and lane choice heights.
 * Rows above the grid hang from the top, rows below it from the bottom, and the grid takes what is
 * left.
 */
#include <gtest/gtest.h>

#include "DialogLayout.h"

TEST(DialogLayout, ViewOnTheLeftThreeQuartersControlsInTheRightColumn)
{
    const trigger::DialogLayout d = trigger::LayOutDialog(800, 600);
    EXPECT_EQ(d.viewPanel, (PictureRect{0, 0, 600, 600}));
    EXPECT_EQ(d.controlPanel, (PictureRect{600, 0, 200, 600}));
    EXPECT_EQ(d.view, (PictureRect{2, 2, 598, 598}));
    EXPECT_EQ(d.laneChoice, (PictureRect{602, 0, 198, 20}));
    EXPECT_EQ(d.startSampling, (PictureRect{602, 24, 198, 20}));
    EXPECT_EQ(d.stopSampling, (PictureRect{602, 46, 198, 20}));
    EXPECT_EQ(d.pauseSampling, (PictureRect{602, 68, 198, 20}));
    EXPECT_EQ(d.grid, (PictureRect{602, 90, 198, 395}));
    EXPECT_EQ(d.update, (PictureRect{602, 510, 198, 20}));
    EXPECT_EQ(d.removeArea, (PictureRect{602, 554, 198, 20}));
    EXPECT_EQ(d.saveExit, (PictureRect{602, 576, 198, 20}));
}

TEST(DialogLayout, OddSizesUseIntegerQuarters)
{
    // Each column is its own truncated quarter: 3 * 1001 / 4 = 750 for the view and 1001 / 4 = 250
    // for the controls, so one pixel column stays unused and the grid is 248 wide, not 249.
    const trigger::DialogLayout d = trigger::LayOutDialog(1001, 703);
    EXPECT_EQ(d.view, (PictureRect{2, 2, 748, 701}));
    EXPECT_EQ(d.grid, (PictureRect{752, 90, 248, 498}));
    EXPECT_EQ(d.saveExit.top, 679);
}

TEST(DialogLayout, ATallerLaneChoicePushesTheRowsBelowItDown)
{
    EXPECT_EQ(trigger::LayOutDialog(800, 600, 12).grid, trigger::LayOutDialog(800, 600).grid);   // never below 20
    // A choice 34 high: 14 pixels more, taken from the grid.
    const trigger::DialogLayout d = trigger::LayOutDialog(800, 600, 34);
    EXPECT_EQ(d.laneChoice, (PictureRect{602, 0, 198, 34}));
    EXPECT_EQ(d.startSampling, (PictureRect{602, 38, 198, 20}));
    EXPECT_EQ(d.pauseSampling, (PictureRect{602, 82, 198, 20}));
    EXPECT_EQ(d.grid, (PictureRect{602, 104, 198, 381}));
    // Still at 510 as with the default choice, since the grid's lower edge stays at 485 (104 +
    // 381).
    EXPECT_EQ(d.update, (PictureRect{602, 510, 198, 20}));
}
