/*
 * Checks how FitPicture scales a picture into an area while keeping its aspect, and where it
 * places the result.
 */
#include <gtest/gtest.h>

#include "PictureFit.h"

TEST(PictureFit, APictureIsShownAsLargeAsItFitsAndCentred)
{
    // The aspect 4/3 at full width 600 gives height 450, and (600 - 450) / 2 leaves 75 above.
    EXPECT_EQ(FitPicture(600, 600, 400, 300), (PictureRect{0, 75, 600, 450}));
    EXPECT_EQ(FitPicture(600, 600, 300, 400), (PictureRect{75, 0, 450, 600}));
    EXPECT_EQ(FitPicture(800, 400, 400, 200), (PictureRect{0, 0, 800, 400}));
    // Truncated, not rounded: 601 / (4/3) = 450.75.
    EXPECT_EQ(FitPicture(601, 601, 400, 300), (PictureRect{0, 75, 601, 450}));
}

TEST(PictureFit, DegenerateSizesGiveNoOrASquarePicture)
{
    EXPECT_EQ(FitPicture(0, 600, 400, 300), PictureRect{});
    EXPECT_EQ(FitPicture(600, 0, 400, 300), PictureRect{});
    EXPECT_EQ(FitPicture(600, 400, 0, 300), PictureRect{});
    // A height of 0 counts as the aspect 1.
    EXPECT_EQ(FitPicture(600, 400, 50, 0), (PictureRect{100, 0, 400, 400}));
}
