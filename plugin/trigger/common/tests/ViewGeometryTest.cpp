/*
 * Checks by worked numbers how a picture is fitted into a view, how view pixels become per-mille
 * points of that picture and back, and how the band's font is sized.
 */
#include <gtest/gtest.h>

#include "ViewGeometry.h"

using trigger::AreaPoint;

TEST(ViewGeometry, AClickInTheFittedPictureIsItsPerMille)
{
    // A 400 x 300 crop in a 600 x 600 view is shown 600 x 450 at top 75.
    const PictureRect shown = FitPicture(600, 600, 400, 300);
    ASSERT_EQ(shown, (PictureRect{0, 75, 600, 450}));
    // The top comes off before scaling: (300 - 75) * 1000 / 450 = 500.
    EXPECT_EQ(trigger::ViewToPerMille(300, 300, shown), (AreaPoint{500, 500}));
    EXPECT_EQ(trigger::ViewToPerMille(0, 75, shown), (AreaPoint{0, 0}));
    EXPECT_EQ(trigger::ViewToPerMille(600, 525, shown), (AreaPoint{1000, 1000}));

    int x = 0, y = 0;
    trigger::PerMilleToView(AreaPoint{500, 500}, shown, x, y);
    EXPECT_EQ(x, 300);
    EXPECT_EQ(y, 300);
}

TEST(ViewGeometry, ClicksBesideThePictureTakeItsEdge)
{
    const PictureRect shown{0, 75, 600, 450};
    EXPECT_EQ(trigger::ViewToPerMille(300, 10, shown), (AreaPoint{500, 0}));
    EXPECT_EQ(trigger::ViewToPerMille(-50, 590, shown), (AreaPoint{0, 1000}));
    // An empty rectangle has no size to divide by, so the answer is the origin.
    EXPECT_EQ(trigger::ViewToPerMille(300, 300, PictureRect{}), (AreaPoint{0, 0}));
}

TEST(ViewGeometry, TheTextBandFontFitsBothWays)
{
    EXPECT_DOUBLE_EQ(trigger::BandFontSize(600, 300, 20), 15.75);        // limited by the height
    EXPECT_DOUBLE_EQ(trigger::BandFontSize(300, 600, 20), 6.3);          // limited by the width
    // Zeros in the last two arguments must still give a finite size.
    EXPECT_DOUBLE_EQ(trigger::BandFontSize(300, 0, 0), 12.6);            // nothing measured
}
