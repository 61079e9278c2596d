// What the settings dialog's grid does to the running motion trigger.
#include <gtest/gtest.h>

#include "FrameworkSettings.h"
#include "GridValues.h"
#include "MyTrigger.h"

namespace {
using driftsense::GridValues;
using driftsense::MyTrigger;
using trigger::AreaPoint;
}  // namespace

// Applying the grid has to reach the stored settings, the threshold derived from them and the
// saved area, and each is checked through a different way out of the record.
TEST(DriftSenseGrid, ApplyStoresTheValuesAndSavesTheDrawnArea)
{
    ManualClock clock(0);
    MyTrigger t(clock);
    t.SetSettings("<RESET><\\RESET>");
    GridValues v = driftsense::CurrentValues(t.record());
    EXPECT_EQ(v.sensitivity, 25);
    EXPECT_EQ(v.persistence, 4);
    EXPECT_EQ(v.duration, 4);
    // Coordinates run from 0 to 1000 across the crop. The points come back as WIRE01 to WIRE04, so
    // the third gives X 990 and the fourth Y 980 in the text below.
    const std::vector<AreaPoint> drawn{{10, 20}, {990, 20}, {990, 980}, {10, 980}};
    {
        // Changes only the live area, as drawing does. The lock must be released before
        // ApplyGridValues, which takes it itself.
        std::lock_guard<std::mutex> area(t.record().areaLock);
        t.record().livePoints = drawn;
        t.record().liveAreaDefined = 1;
    }
    v.logic = 1;
    v.mode = 1;
    v.delay = 7;
    v.duration = 2;
    v.sensitivity = 100;
    v.persistence = 6;
    driftsense::ApplyGridValues(v, t.record());
    EXPECT_FLOAT_EQ(t.record().threshold.load(), 2.0f);   // no longer the reset's 7.0
    const wxString text = t.GetSettings(0);
    for (const char* kv : {"<LOGICMODE>1<\\LOGICMODE>", "<OPMODE>1<\\OPMODE>", "<DELAY>7<\\DELAY>",
                           "<DURATION>2<\\DURATION>", "<MOTSENS>100<\\MOTSENS>", "<MOTPERS>6<\\MOTPERS>",
                           "<ROIDEF>1<\\ROIDEF>", "<WIRE03X>990<\\WIRE03X>", "<WIRE04Y>980<\\WIRE04Y>"})
        EXPECT_TRUE(text.Contains(kv)) << kv;

    // A later cancel goes back to what was applied, not to the area before it.
    {
        // The live area is wiped first, so the points compared below can only have come from the
        // saved copy.
        std::lock_guard<std::mutex> area(t.record().areaLock);
        t.record().livePoints.clear();
        t.record().liveAreaDefined = 0;
        trigger::RestoreSavedArea(t.record());
    }
    EXPECT_EQ(t.record().livePoints, drawn);
    EXPECT_EQ(t.record().liveAreaDefined.load(), 1);
}
