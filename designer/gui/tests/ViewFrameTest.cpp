// The live view: what it paints from the camera ring and the lane polygon, the camera
// choice, and a polygon drawn with the real mouse.
#include <wx/combobox.h>
#include <wx/dcmemory.h>
#include <wx/uiaction.h>

#include "DialogFixture.h"
#include "Viewer.h"
#include "ViewFrame.h"

namespace {
// wxImage holds three separate channels and no bounds are checked here, so callers pass a position
// inside the image.
wxColour Pixel(const wxImage& img, int x, int y) { return wxColour(img.GetRed(x, y), img.GetGreen(x, y), img.GetBlue(x, y)); }

// True when some pixel within radius of (x, y) has exactly that colour.
bool ColourNear(const wxImage& img, int x, int y, int radius, const wxColour& c)
{
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx) {
            const int px = x + dx, py = y + dy;
            // Positions beyond the image are skipped before Pixel reads them, so a search may be
            // centred on the border.
            if (px >= 0 && py >= 0 && px < img.GetWidth() && py < img.GetHeight() && Pixel(img, px, py) == c)
                return true;
        }
    return false;
}

// Gives each test a ViewFrame inside the fixture's parent window. Pictures, lanes and cameras
// travel through the global TheProject, so the helpers write there and the view is then asked to
// render or react.
class ViewFrameTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        // Returning from the base SetUp does not stop this one, so readiness is asked again;
        // without it no window is created and view stays null.
        if (!WxTestEnvironment::Ready()) return;
        view = new ViewFrame(parent);
    }
    void TearDown() override
    {
        if (WxTestEnvironment::Ready()) {
            // The ring outlives the test. Releasing every slot and resetting the index under the
            // ring's mutex keeps a picture from showing up in the next test.
            wxMutexLocker l(TheProject.viewRingMutex);
            for (cv::Mat& m : TheProject.cameraViewRing) m.release();
            TheProject.cameraViewIndex = 0;
        }
        DialogTest::TearDown();
    }
    // A picture of one colour in the ring's newest slot.
    static void PutPicture(int w, int h, cv::Vec3b rgb)
    {
        wxMutexLocker l(TheProject.viewRingMutex);
        // cv::Mat takes rows before columns, hence h first. The channels are stored in red, green,
        // blue order, the same order in which the rendered pixels are later compared.
        TheProject.cameraViewRing[0] = cv::Mat(h, w, CV_8UC3, cv::Scalar(rgb[0], rgb[1], rgb[2]));
        // The index is one past the newest picture, so 1 makes slot 0 the current one.
        TheProject.cameraViewIndex = 1;
    }
    Lane& AddLane(int id, const ShapeList& shape)
    {
        Lane l;
        l.id = id;
        l.name = wxString::Format("Lane%d", id);
        l.shape = shape;
        TheProject.lanes.Add(l);
        // Returns the element held by the project, not the local it was added from, so a test can
        // watch the view change it.
        return TheProject.lanes.Last();
    }
    void ChooseLane(int id)
    {
        // The handler is called directly with the lane id as the event's integer, so the choice
        // has taken effect when this returns.
        wxCommandEvent e(EVT_BROADCAST_ROI_CHANGED, 0);
        e.SetInt(id);
        view->SelectLane(e);
    }
    wxImage RenderImage(int w, int h)
    {
        wxBitmap bmp(w, h, 24);
        {
            wxMemoryDC dc(bmp);
            // The bitmap starts white, so a black margin in the result can only have been painted
            // by Render.
            dc.SetBackground(*wxWHITE_BRUSH);
            dc.Clear();
            view->Render(dc, w, h);
        }
        // The memory DC has gone out of scope here; a bitmap should not be read while it is still
        // selected into a DC.
        return bmp.ConvertToImage();
    }

    ViewFrame* view = nullptr;
};
}

// Checks the fitted rectangle, the margins around it and the outline drawn from per mille
// coordinates. For example x = 100 becomes 3 + 100 * 494 / 1000 = 52 and y = 200 becomes 61 + 200
// * 277 / 1000 = 116.
TEST_F(ViewFrameTest, PictureFittedWithBlackMarginsAndTheLanePolygonOverIt)
{
    PutPicture(1280, 720, cv::Vec3b(200, 40, 60));
    // The 1280 x 720 picture in 500 x 400 is drawn 494 x 277 at (3, 61).
    AddLane(3, {{100, 200}, {500, 200}, {300, 600}});
    ChooseLane(3);
    const wxImage img = RenderImage(500, 400);
    EXPECT_EQ(wxColour(0, 0, 0), Pixel(img, 1, 1));
    // The picture covers rows 61 to 337, so rows 59 and 340 lie just outside it, above and below.
    EXPECT_EQ(wxColour(0, 0, 0), Pixel(img, 250, 59));
    EXPECT_EQ(wxColour(0, 0, 0), Pixel(img, 250, 340));
    EXPECT_EQ(wxColour(200, 40, 60), Pixel(img, 400, 300));
    EXPECT_EQ(wxColour(200, 40, 60), Pixel(img, 4, 62));
    // Read after the render, since the editor's area has to match the picture just drawn for
    // clicks to map to the right lane coordinates.
    const PictureRect& f = view->editor.Area();
    EXPECT_EQ(3, f.left);
    EXPECT_EQ(61, f.top);
    EXPECT_EQ(494, f.width);
    EXPECT_EQ(277, f.height);
    EXPECT_EQ(PolygonEditor::State::Idle, view->editor.GetState());
    // Vertices at (52, 116), (250, 116), (151, 227): rings of (0, 255, 0) around them, edges
    // in (0, 200, 0), the closing edge too.
    EXPECT_TRUE(ColourNear(img, 52, 116, 6, wxColour(0, 255, 0)));
    EXPECT_TRUE(ColourNear(img, 151, 227, 6, wxColour(0, 255, 0)));
    // The three edges are probed near their midpoints, away from the vertex rings: (151, 116) on
    // the top edge, (200, 171) on the right one and (101, 171) on the closing one.
    EXPECT_TRUE(ColourNear(img, 151, 116, 1, wxColour(0, 200, 0)));
    EXPECT_TRUE(ColourNear(img, 200, 171, 1, wxColour(0, 200, 0)));
    EXPECT_TRUE(ColourNear(img, 101, 171, 1, wxColour(0, 200, 0)));
    // At row 160 the slanted edges are at about x = 91 and x = 211, so a radius of 3 around the
    // middle cannot touch either.
    EXPECT_FALSE(ColourNear(img, 151, 160, 3, wxColour(0, 200, 0)));   // no fill

    // Two points show nothing; no picture is all black.
    AddLane(4, {{100, 200}, {500, 200}});
    ChooseLane(4);
    const wxImage two = RenderImage(500, 400);
    // A line between the two points would pass through (151, 116), so its absence shows that
    // nothing was drawn.
    EXPECT_FALSE(ColourNear(two, 151, 116, 3, wxColour(0, 200, 0)));
    {
        wxMutexLocker l(TheProject.viewRingMutex);
        // Only the slot is emptied; the index still points past it, so Render meets an empty
        // newest picture.
        TheProject.cameraViewRing[0].release();
    }
    const wxImage none = RenderImage(200, 100);
    EXPECT_EQ(wxColour(0, 0, 0), Pixel(none, 100, 50));
    EXPECT_EQ(wxColour(0, 0, 0), Pixel(none, 199, 99));
}

// Entry 0 of the combo is "None" and the cameras follow in project order, so entry 2 is the second
// camera. The project stores that camera's id, 9, not its position, and -1 for no camera.
TEST_F(ViewFrameTest, TheCameraChoiceSetsTheViewedCameraAndDropsOldPictures)
{
    Camera a, b;
    a.id = 4;
    a.name = "Gate";
    b.id = 9;
    b.name = "Yard";
    TheProject.cameras.Add(a);
    TheProject.cameras.Add(b);
    view->FillCameraCombo();
    ASSERT_EQ(3u, view->combo->GetCount());
    EXPECT_EQ("None", view->combo->GetString(0));
    EXPECT_EQ("Yard", view->combo->GetString(2));
    // The ring is filled before the choice, otherwise finding it empty afterwards would prove
    // nothing.
    PutPicture(64, 48, cv::Vec3b(1, 2, 3));

    view->combo->SetSelection(2);
    // SetSelection sends no event by itself, so one is sent by hand. It carries no index, which
    // lets the same object serve both choices.
    wxCommandEvent pick(wxEVT_COMBOBOX, ViewFrame::ID_COMBO);
    pick.SetEventObject(view->combo);
    view->combo->GetEventHandler()->ProcessEvent(pick);
    EXPECT_EQ(9, TheProject.viewedCameraId);
    {
        wxMutexLocker l(TheProject.viewRingMutex);
        for (const cv::Mat& m : TheProject.cameraViewRing) EXPECT_TRUE(m.empty());
    }
    view->combo->SetSelection(0);
    view->combo->GetEventHandler()->ProcessEvent(pick);
    EXPECT_EQ(-1, TheProject.viewedCameraId);
    EXPECT_EQ(wxRect(0, 0, 300, 20), ViewFrame::ComboRect(300, 200));
    ExpectLocksFree();
}

// Drives the editor through mouse events handed straight to the window. With 400 pixels for 1000
// per mille, a click at 43 gives (43 - 3) * 1000 / 400 = 100, and one at 203 gives 500.
TEST_F(ViewFrameTest, ClosedPolygonsReplaceTheLaneOnlyWhenTheyHaveAnArea)
{
    PutPicture(1000, 1000, cv::Vec3b(90, 90, 90));
    Lane& lane = AddLane(3, ShapeFromBox(0, 0, 1000, 1000));
    lane.X2 = lane.Y2 = 1000;
    ChooseLane(3);
    view->SetSize(406, 406);   // the picture is drawn 400 x 400 at (3, 3)
    // The render gives the editor its picture area; until it has one, clicks are ignored.
    RenderImage(406, 406);
    auto click = [this](int x, int y) {
        wxMouseEvent down(wxEVT_LEFT_DOWN);
        down.SetPosition(wxPoint(x, y));
        // The event is processed before this returns, so results can be checked right after a
        // click without running the event loop.
        view->ProcessWindowEvent(down);
    };
    // One point, then closed at once: refused with a word, the lane keeps its polygon.
    prompts.Expect("message", "The polygon was not applied: a lane needs at least three points around an area.", "ok");
    click(43, 43);
    // One pixel from the first point counts as closing, so no second point is added and the
    // polygon is refused.
    click(44, 44);
    EXPECT_EQ(0u, prompts.Pending());
    EXPECT_EQ(ShapeFromBox(0, 0, 1000, 1000), lane.shape);
    EXPECT_TRUE(mainWindow.Journal().empty());
    // Another lane chosen while drawing: nothing changes.
    click(43, 43);
    click(203, 43);
    // This is the lane already chosen, so even choosing it again has to drop the two points placed
    // so far.
    ChooseLane(3);
    EXPECT_EQ(PolygonEditor::State::Idle, view->editor.GetState());
    EXPECT_EQ(ShapeFromBox(0, 0, 1000, 1000), lane.shape);
    // A triangle: box and polygon replaced, the lane pane told.
    click(43, 43);
    click(203, 43);
    click(123, 203);
    click(44, 44);
    EXPECT_EQ((ShapeList{{100, 100}, {500, 100}, {300, 500}}), lane.shape);
    // The box is the bounding box of the new points: x from 100 to 500 and y from 100 to 500.
    EXPECT_EQ(100, lane.X1);
    EXPECT_EQ(100, lane.Y1);
    EXPECT_EQ(500, lane.X2);
    EXPECT_EQ(500, lane.Y2);
    // A single entry also shows that neither the refused nor the dropped drawing told the lane
    // pane anything.
    EXPECT_EQ((std::vector<std::string>{"roi1"}), mainWindow.Journal());
    ExpectLocksFree();
}

// Same path as with synthetic events, but through the system's pointer, so the window must really
// be on screen and results arrive with a delay.
TEST_F(ViewFrameTest, ATriangleDrawnWithTheMouse)
{
    PutPicture(1000, 1000, cv::Vec3b(90, 90, 90));
    Lane& lane = AddLane(5, ShapeFromBox(0, 0, 1000, 1000));
    ChooseLane(5);
    parent->SetClientSize(406, 406);
    view->SetSize(0, 0, 406, 406);
    parent->Show();
    parent->Raise();
    // Showing a window can take a while; this waits up to about a second, 50 rounds of 20 ms,
    // handling events meanwhile.
    for (int i = 0; i < 50 && !view->IsShownOnScreen(); ++i) {
        RunPending();
        wxMilliSleep(20);
    }
    view->Refresh(false);
    // Update paints at once, which gives the editor its area. The assertion below stops the test
    // if that has not happened, as clicks would then do nothing.
    view->Update();
    RunPending();
    ASSERT_EQ(PolygonEditor::State::Idle, view->editor.GetState());

    wxUIActionSimulator sim;
    auto clickAt = [&](int x, int y) {
        // The simulator moves the pointer in screen coordinates, while the test thinks in the
        // view's client coordinates.
        const wxPoint p = view->ClientToScreen(wxPoint(x, y));
        sim.MouseMove(p);
        RunPending();
        sim.MouseClick();
        RunPending();
    };
    // One point closed at once: the user is told, the lane keeps its polygon.
    const std::string refused = "The polygon was not applied: a lane needs at least three points around an area.";
    prompts.Expect("message", refused, "ok");
    clickAt(43, 83);
    clickAt(44, 84);
    // The click may reach the window later than the simulator returns, so the expected prompt is
    // polled for.
    for (int i = 0; i < 50 && prompts.Pending() > 0; ++i) {
        RunPending();
        wxMilliSleep(20);
    }
    EXPECT_EQ(0u, prompts.Pending());
    EXPECT_EQ(ShapeFromBox(0, 0, 1000, 1000), lane.shape);
    EXPECT_TRUE(mainWindow.Journal().empty());

    clickAt(43, 83);
    clickAt(243, 83);
    clickAt(143, 283);
    clickAt(43, 83);
    // Three points mark the new triangle, so the wait ends as soon as the lane's polygon has been
    // replaced.
    for (int i = 0; i < 50 && lane.shape.size() != 3; ++i) {
        RunPending();
        wxMilliSleep(20);
    }
    ASSERT_EQ(3u, lane.shape.size());
    EXPECT_EQ((ShapeList{{100, 200}, {600, 200}, {350, 700}}), lane.shape);
    EXPECT_EQ((std::vector<std::string>{"roi1"}), mainWindow.Journal());
    parent->Hide();
}

TEST_F(ViewFrameTest, TheViewerPaintsNothingAndIsBlack)
{
    // Allocated with new and never deleted here, because a wxWidgets parent destroys its child
    // windows.
    auto* viewer = new Viewer(parent, wxID_ANY, wxDefaultPosition, wxSize(50, 50), "vwr");
    EXPECT_EQ("vwr", viewer->GetName());
    EXPECT_EQ(*wxBLACK, viewer->GetBackgroundColour());
}
