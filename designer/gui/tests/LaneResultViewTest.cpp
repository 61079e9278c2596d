// The lane result view on a ring the test fills: where the picture, the boxes and the
// labels land, by their colours.
#include <wx/frame.h>
#include <wx/rawbmp.h>

#include "GuiTestSupport.h"
#include "LaneLPRResult.h"
#include "LaneResultGeometry.h"
#include "Project.h"

// The picture keeps its proportions and is centred below a strip 25 pixels high: 640 x 480 in a
// 400 x 400 window has 375 rows left, is drawn 300 high and starts at 25 + 75 / 2 = 62 in whole
// numbers. A picture without width, or a window with no room below the strip, gives an empty
// rectangle.
TEST(LaneResultGeometry, FitsBelowTheComboStrip)
{
    struct Case {
        int pw, ph, w, h;
        wxRect expected;
    } cases[] = {
        {640, 480, 400, 400, wxRect(0, 62, 400, 300)},
        {640, 480, 800, 325, wxRect(200, 25, 400, 300)},   // height-bound: starts right below the strip
        {100, 100, 300, 125, wxRect(100, 25, 100, 100)},
        {640, 480, 400, 25, wxRect()},
        {0, 480, 400, 400, wxRect()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, FitLaneResult(c.pw, c.ph, c.w, c.h)) << c.pw << "x" << c.ph << " in " << c.w << "x" << c.h;
}

TEST(LaneResultGeometry, LabelsBelowInTheUpperHalfAboveInTheLower)
{
    // 640 x 480 drawn 320 x 240.
    ReadMarks upper = PlaceReadMarks(wxRect(100, 100, 80, 20), 640, 480, 320, 240);
    EXPECT_EQ(wxRect(50, 50, 40, 10), upper.box);
    EXPECT_EQ(wxRect(50, 60, 40, 10), upper.label);
    ReadMarks lower = PlaceReadMarks(wxRect(100, 300, 80, 20), 640, 480, 320, 240);
    EXPECT_EQ(wxRect(50, 150, 40, 10), lower.box);
    EXPECT_EQ(wxRect(50, 140, 40, 10), lower.label);
    // The first size is the room, the second the extent of the text. Text that fits keeps 12
    // points, text twice too wide gets 12 * 50 / 100 = 6, the result stops at 1, and a text
    // without extent, which gives no ratio, keeps 12.
    EXPECT_EQ(1, LabelPointSize(wxSize(2, 2), wxSize(200, 30)));
    EXPECT_EQ(12, LabelPointSize(wxSize(100, 30), wxSize(100, 20)));
    EXPECT_EQ(6, LabelPointSize(wxSize(50, 30), wxSize(100, 20)));
    EXPECT_EQ(12, LabelPointSize(wxSize(40, 10), wxSize(0, 0)));
}

namespace {
wxColour Pixel(const wxImage& img, int x, int y) { return wxColour(img.GetRed(x, y), img.GetGreen(x, y), img.GetBlue(x, y)); }

// The state lives in the global TheProject, so it is set before each test and cleared after it.
// The lanes go in before the view is made, because the combo is expected to list them straight
// after construction.
class LaneResultView : public ::testing::Test {
protected:
    void SetUp() override
    {
        DORV_REQUIRE_WX();
        TheProject.Clear();
        Lane a, b;
        // The ids differ from the combo positions 1 and 2, so storing a position instead of an id
        // would fail.
        a.id = 4;
        a.name = "North";
        b.id = 6;
        b.name = "South";
        TheProject.lanes.Add(a);
        TheProject.lanes.Add(b);
        SetShown(-1);
        Fill(0, 0, 0);
        parent = new wxFrame(nullptr, wxID_ANY, "parent");
        view = new LaneLPRResult(parent, wxDefaultPosition, wxSize(400, 400), "LaneLPRResult");
    }
    void TearDown() override
    {
        // GoogleTest calls TearDown even when SetUp was left early, and then there is no frame to
        // destroy.
        if (!WxTestEnvironment::Ready()) return;
        // Destroy defers the deletion of a frame; RunPending lets it and its child view go before
        // the project they read is cleared.
        parent->Destroy();
        RunPending();
        SetShown(-1);
        Fill(0, 0, 0);
        TheProject.Clear();
    }
    static void SetShown(int id)
    {
        wxMutexLocker l(SelectionMutex);
        TheProject.shownLaneId = id;
    }
    // Slot 0 written last: a grey 640 x 480 picture and `used` reads.
    static void Fill(int width, int height, int used)
    {
        wxMutexLocker l(LaneResultMutex);
        for (int s = 0; s < 3; ++s) {
            TheProject.laneResultRing[s] = cv::Mat();
            for (int i = 0; i < 10; ++i) TheProject.laneResultUsed[s][i] = 0;
        }
        // The index stands one past the slot written last, so 1 makes slot 0 the one to show.
        TheProject.laneResultIndex = 1;
        if (width == 0) return;
        TheProject.laneResultRing[0] = cv::Mat(height, width, CV_8UC3, cv::Scalar(90, 90, 90));
        // At most ten, the length of a slot's arrays. The tenth box runs from 10 + 62 * 9 = 568 to
        // 618 and so stays inside a picture 640 wide.
        for (int i = 0; i < used; ++i) {
            // Ten boxes side by side, alternately in the upper and the lower half.
            TheProject.laneResultBoxes[0][i] = cv::Rect(10 + 62 * i, i % 2 ? 380 : 60, 50, 30);
            TheProject.laneResultPlates[0][i] = wxString::Format("P%d", i);
            TheProject.laneResultHeights[0][i] = 20 + i;
            TheProject.laneResultUsed[0][i] = 1;
        }
    }

    wxFrame* parent = nullptr;
    LaneLPRResult* view = nullptr;
};
}

TEST_F(LaneResultView, ComboListsTheLanesAndChoosesTheShownOne)
{
    EXPECT_EQ(3u, view->combo->GetCount());
    EXPECT_EQ("None", view->combo->GetString(0));
    EXPECT_EQ("South", view->combo->GetString(2));
    EXPECT_EQ("None", view->combo->GetValue());
    SetShown(6);
    view->FillLaneCombo();
    EXPECT_EQ("South", view->combo->GetValue());

    struct Case {
        const char* choice;
        int shown;
    } cases[] = {{"North", 4}, {"None", -1}, {"South", 6}};
    for (const Case& c : cases) {
        {
            // Zeroed before each choice, so a tick other than 0 comes from this choice. The inner
            // block releases the mutex before the handler runs.
            wxMutexLocker l(TheProject.viewRingMutex);
            TheProject.viewRequestTick = 0;
        }
        view->combo->SetValue(c.choice);
        wxCommandEvent e(wxEVT_COMBOBOX, view->combo->GetId());
        view->OnComboSelected(e);
        wxMutexLocker l(SelectionMutex);
        EXPECT_EQ(c.shown, TheProject.shownLaneId) << c.choice;
        wxMutexLocker r(TheProject.viewRingMutex);
        EXPECT_NE(0u, TheProject.viewRequestTick);
    }
}

TEST_F(LaneResultView, BoxesAndLabelsByTheirColours)
{
    Fill(640, 480, 10);
    SetShown(4);
    const wxImage img = view->Render(400, 400).ConvertToImage();
    // 640 x 480 in 400 x 400: drawn 400 x 300 at (0, 62), scale 0.625.
    EXPECT_EQ(wxColour(0, 0, 0), Pixel(img, 200, 30)) << "black above the picture";
    EXPECT_EQ(wxColour(0, 0, 0), Pixel(img, 200, 370)) << "black below it";
    EXPECT_EQ(wxColour(90, 90, 90), Pixel(img, 398, 200));
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        // Scaled by 400 / 640 = 5 / 8 and cut to whole pixels: box 1 at (72, 380) lands at x = 45,
        // y = 237 with w = 31, h = 18, so its top is 62 + 237 = 299 and its label starts at 281.
        const int x = (10 + 62 * i) * 5 / 8, y = (i % 2 ? 380 : 60) * 5 / 8, w = 50 * 5 / 8, h = 30 * 5 / 8;
        const int top = 62 + y;
        // The four sides of the box are red.
        EXPECT_EQ(wxColour(205, 0, 0), Pixel(img, x + w / 2, top));
        EXPECT_EQ(wxColour(205, 0, 0), Pixel(img, x, top + h / 2));
        EXPECT_EQ(wxColour(205, 0, 0), Pixel(img, x + w, top + h / 2));
        // Inside the box the picture shows.
        EXPECT_EQ(wxColour(90, 90, 90), Pixel(img, x + 4, top + 4));
        // The label: the box's size, below it in the upper half, above in the lower; its
        // corner inside the outline is black (the text is centred, away from the corner).
        const int labelTop = i % 2 ? top - h : top + h;
        // The label's side away from the box is probed, because the near one falls on the box's
        // own outline.
        EXPECT_EQ(wxColour(205, 0, 0), Pixel(img, x + w / 2, i % 2 ? labelTop : labelTop + h));
        EXPECT_EQ(wxColour(0, 0, 0), Pixel(img, x + 3, i % 2 ? labelTop + 3 : labelTop + h - 3));
    }
}

TEST_F(LaneResultView, NothingShownIsBlack)
{
    struct Case {
        const char* what;
        int shown, width, used;
    } cases[] = {{"None chosen", -1, 640, 3}, {"no picture written yet", 4, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fill(c.width, 480, c.used);
        SetShown(c.shown);
        const wxImage img = view->Render(300, 300).ConvertToImage();
        bool allBlack = true;
        for (int y = 0; y < 300 && allBlack; y += 7)
            for (int x = 0; x < 300 && allBlack; x += 7)
                if (Pixel(img, x, y) != wxColour(0, 0, 0)) allBlack = false;
        EXPECT_TRUE(allBlack);
    }
}

TEST_F(LaneResultView, EntriesWithoutTheirFlagDrawNothing)
{
    Fill(640, 480, 2);
    {
        wxMutexLocker l(LaneResultMutex);
        TheProject.laneResultUsed[0][1] = 0;
    }
    SetShown(4);
    const wxImage img = view->Render(400, 400).ConvertToImage();
    // Box 0 still has its outline at (21, 99); at (60, 299), where the outline of box 1 would run,
    // the bare picture shows although its rectangle and text are still in the slot.
    EXPECT_EQ(wxColour(205, 0, 0), Pixel(img, (10 + 25) * 5 / 8, 62 + 60 * 5 / 8));
    EXPECT_EQ(wxColour(90, 90, 90), Pixel(img, (72 + 25) * 5 / 8, 62 + 380 * 5 / 8));
}
