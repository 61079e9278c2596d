// ViewMark loaded as the designer loads it: through the LPR manager from the built tree.
#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include "PluginLPRManager.h"
#include "DorvTestPaths.h"

namespace {

// Loads the plugin through the manager and checks its answers through the LPRPlugin interface
// alone. The fixture names the program folder before InitList scans it, and each test then asks
// the manager for an instance by type name. The tests cover the names, the calls of a running lane
// and the fixed result.
class ViewMarkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        manager.SetProgramFolder(DORV_BIN_DIR);
        ASSERT_EQ(manager.InitList(), 0);
    }
    PluginLPRManager manager;
};

TEST_F(ViewMarkTest, ScannedAsAnLprTypeAndCreatedByName)
{
    bool found = false;
    // The scan may list other types too, so the type is searched for and not expected at a fixed
    // index.
    for (size_t i = 0; i < manager.GetCount(); ++i)
        found = found || manager.GetPrototypeType(i) == "ViewMark";
    ASSERT_TRUE(found);
    LPRPlugin* lpr = manager.GetLPRPlugin("ViewMark");
    ASSERT_NE(lpr, nullptr);
    EXPECT_EQ(lpr->GetName(), "ViewMark");
    EXPECT_EQ(lpr->GetDescription(), "ViewMark plugin");
    EXPECT_EQ(lpr->GetType(), "ViewMark");
}

TEST_F(ViewMarkTest, MarksTheLaneAsSceneOnlyAndNeverReads)
{
    LPRPlugin* lpr = manager.GetLPRPlugin("ViewMark");
    ASSERT_NE(lpr, nullptr);
    EXPECT_EQ(lpr->Start(LprStartArgs()), 1);
    cv::Mat grey(120, 200, CV_8UC1, cv::Scalar(90));
    // Several frames show that the count does not build up.
    for (int frame = 0; frame < 3; ++frame) {
        lpr->ClearResults();
        lpr->ProcessFrame(&grey);
        EXPECT_EQ(lpr->GetResultCount(), 0);
    }
    EXPECT_EQ(lpr->HasOwnSettingsDialog(), 0);
    EXPECT_EQ(lpr->ShowSettings(nullptr, "x"), 0);
    lpr->Stop();
}

TEST_F(ViewMarkTest, GetResultFillsTheSceneMarkForAnyIndex)
{
    LPRPlugin* lpr = manager.GetLPRPlugin("ViewMark");
    ASSERT_NE(lpr, nullptr);
    for (int index : {-1, 0, 5}) {
        wxString plate, info;
        // The starting values differ from the expected ones, so an output left unwritten would be
        // noticed.
        int score = -7, rect[4] = {1, 2, 3, 4}, charHeight = -7, templateMatch = -7;
        EXPECT_EQ(lpr->GetResult(index, &plate, &score, rect, &charHeight, &templateMatch, &info), index);
        EXPECT_EQ(plate, "<VIEWMARK>");
        EXPECT_EQ(info, "<VIEWMARK>");
        EXPECT_EQ(score, 100);
        EXPECT_EQ(charHeight, 0);
        EXPECT_EQ(templateMatch, 0);
        // The combined bits are 0 only when all four values are 0.
        EXPECT_EQ(rect[0] | rect[1] | rect[2] | rect[3], 0);
    }
}

}  // namespace
