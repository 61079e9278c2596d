// The stored result viewer: picture order, click zoom, placement, and the database look-up
// against the test database.
#include <wx/frame.h>

#include "DbTestSettings.h"
#include "GuiTestSupport.h"
#include "HangUpServer.h"
#include "PeerProcess.h"
#include "Project.h"
#include "ShowFrameDlg.h"
#include "StoredImageNav.h"
#include "SiteConnection.h"
#include "TransitWriter.h"
#include "platform/Tick.h"

// The read's picture is number one, followed by the plates and then the scenes in the order given:
// 1 + 2 + 3 = 6. Six steps forward end at the read again, and one step back from there lands on
// the last scene.
TEST(StoredImageSequence, WalksThePlatePicturesThenTheScenePicturesAndWraps)
{
    StoredImageSequence s;
    wxArrayString plates, scenes;
    plates.Add("p1");
    plates.Add("p2");
    scenes.Add("s1");
    scenes.Add("s2");
    scenes.Add("s3");
    s.Set("read", plates, scenes);
    EXPECT_EQ("IMAGES: 01/06", s.CounterText());
    EXPECT_EQ("read", s.CurrentFile());
    const char* order[] = {"p1", "p2", "s1", "s2", "s3", "read"};
    for (const char* file : order) {
        s.Next();
        EXPECT_EQ(file, s.CurrentFile());
    }
    EXPECT_EQ("IMAGES: 01/06", s.CounterText());
    s.Previous();
    EXPECT_EQ("IMAGES: 06/06", s.CounterText());
    EXPECT_EQ("s3", s.CurrentFile());

    // With the read alone both directions stay on it, so an empty list causes no step outside the
    // sequence.
    s.Set("read", wxArrayString(), wxArrayString());
    s.Next();
    EXPECT_EQ("IMAGES: 01/01", s.CounterText());
    s.Previous();
    EXPECT_EQ("read", s.CurrentFile());
}

TEST(ClickZoom, ClicksDoubleHalveAndIgnoreTheFirstSecond)
{
    // The start time is 5000. A click at 5999 is 999 ms later and is refused, one at 6000 is the
    // first that counts.
    ClickZoom z(5000);
    const wxPoint origin(0, 35);
    const wxSize drawn(400, 300);
    EXPECT_FALSE(z.Click(true, 10, 10, 5999, origin, drawn));
    EXPECT_FLOAT_EQ(1.0f, z.zoom);
    // A left click doubles and a right click halves, with 1 as the floor: 2, 4, 2, 1 and again 1.
    // The last click still returns true, since it was accepted although nothing changed.
    const bool lefts[] = {true, true, false, false, false};
    const float zooms[] = {2, 4, 2, 1, 1};
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(z.Click(lefts[i], 200, 185, 6000 + i, origin, drawn));
        EXPECT_FLOAT_EQ(zooms[i], z.zoom) << i;
    }
    // The focus is kept in thousandths of the drawn picture, measured from its origin: 200 / 400
    // and (185 - 35) / 300 both give 500.
    EXPECT_EQ(500, z.focusX);
    EXPECT_EQ(500, z.focusY);
    // The zoom has to end at the maximum however many doublings follow. The click at the left edge
    // of the picture gives a focus of 0.
    for (int i = 0; i < 10; ++i) z.Click(true, 0, 35, 7000, origin, drawn);
    EXPECT_FLOAT_EQ(ClickZoom::kMaxZoom, z.zoom);
    EXPECT_EQ(0, z.focusX);
    // Before anything was drawn the focus stays.
    ClickZoom fresh(0);
    fresh.Click(true, 100, 100, 2000, wxPoint(), wxSize());
    EXPECT_EQ(0, fresh.focusX);
}

TEST(PicturePlacement, FitsCentresAndFollowsTheFocusWhenZoomed)
{
    // 500 x 500 client: picture area y 35..400, 500 wide; 640 x 480 fits as 486 x 365.
    PicturePlacement p = PlacePicture(640, 480, 500, 500, 1.0f, 0, 0);
    // The height decides the fit: 365 / 480 is smaller than 500 / 640, and 640 * 365 / 480 is 486
    // after rounding down. Centred around (250, 217) the origin is (7, 35).
    EXPECT_EQ(wxSize(486, 365), p.drawn);
    EXPECT_EQ(wxPoint(250 - 243, 217 - 182), p.origin);
    EXPECT_EQ(wxRect(p.origin, p.drawn), p.target);
    EXPECT_EQ(wxRect(0, 0, 640, 480), p.source);

    // Zoom 2 on the middle keeps the middle in the middle: the visible part is the centre.
    p = PlacePicture(640, 480, 500, 500, 2.0f, 500, 500);
    // Twice the already rounded 486 and not a new fit, which would give 973.
    EXPECT_EQ(wxSize(972, 730), p.drawn);
    EXPECT_EQ(wxPoint(250 - 486, 217 - 365), p.origin);
    // The enlarged picture is wider and higher than the picture area, so the target is that area
    // and the source shrinks to the part in view.
    EXPECT_EQ(wxRect(0, 35, 500, 365), p.target);
    const int centreX = p.source.x + p.source.width / 2, centreY = p.source.y + p.source.height / 2;
    EXPECT_NEAR(320, centreX, 2);
    EXPECT_NEAR(240, centreY, 2);
    EXPECT_LE(p.source.width, 500 * 640 / 972 + 2) << "only the visible part is rescaled";

    // A corner click brings the corner in without the left edge passing 0 or the top 35.
    p = PlacePicture(640, 480, 500, 500, 2.0f, 0, 0);
    // Centring on the corner would put the origin at (250, 217) and leave empty space on the left
    // and above, so it is held at (0, 35).
    EXPECT_EQ(wxPoint(0, 35), p.origin);
    EXPECT_EQ(0, p.source.x);
    EXPECT_EQ(0, p.source.y);
    p = PlacePicture(640, 480, 500, 500, 2.0f, 1000, 1000);
    EXPECT_LE(p.origin.x, 0);
    EXPECT_LE(p.origin.y, 35);
    EXPECT_FALSE(p.target.IsEmpty());
    // GetRight and GetBottom are inclusive in wxRect, so 639 and 479 are the last column and row
    // of the picture.
    EXPECT_LE(p.source.GetRight(), 639);
    EXPECT_LE(p.source.GetBottom(), 479);

    // Nothing to draw.
    EXPECT_TRUE(PlacePicture(640, 480, 0, 500, 1.0f, 0, 0).target.IsEmpty());
    // The picture area ends above the client's lower edge (400 of 500 in the example above), so a
    // height of 43 leaves nothing below the top at 35.
    EXPECT_TRUE(PlacePicture(640, 480, 500, 43, 1.0f, 0, 0).target.IsEmpty());
    EXPECT_TRUE(PlacePicture(0, 0, 500, 500, 1.0f, 0, 0).target.IsEmpty());
}

TEST(PicturePlacement, PlateCropBandAndBox)
{
    EXPECT_TRUE(PlaceCrop(100, 20, 500, 50).IsEmpty());   // band 45..45
    EXPECT_EQ(1, PlaceCrop(100, 20, 500, 51).height);     // band 45..46
    // The band of a 500 x 500 client is y 405..495: a 100 x 20 crop is bound by its
    // height, a 200 x 20 crop by the width; both centred.
    EXPECT_EQ(wxRect(25, 405, 450, 90), PlaceCrop(100, 20, 500, 500));
    // At full width the crop is 500 * 20 / 200 = 50 high, and 405 + (90 - 50) / 2 puts it at 425.
    EXPECT_EQ(wxRect(0, 425, 500, 50), PlaceCrop(200, 20, 500, 500));
    struct Case {
        int x, y, w, h;
        // The box is cut to the 640 x 480 picture. The third row starts at -20, -5 and is 40 x 20,
        // so 20 x 15 remains from the corner. A box outside, or one without width, gives an empty
        // rectangle.
        wxRect expected;
    } cases[] = {
        {10, 20, 60, 15, wxRect(10, 20, 60, 15)},
        {600, 400, 80, 30, wxRect(600, 400, 40, 30)},    // clipped at the right edge
        {-20, -5, 40, 20, wxRect(0, 0, 20, 15)},
        {700, 10, 50, 20, wxRect()},                     // outside
        {10, 10, 0, 20, wxRect()},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, ClipBox(c.x, c.y, c.w, c.h, 640, 480)) << c.x << "," << c.y;
}

namespace {
class ViewerDb : public ::testing::Test {
protected:
    void SetUp() override
    {
        DORV_REQUIRE_WX();
        parent = new wxFrame(nullptr, wxID_ANY, "parent");
        // The process id in the plate keeps the rows of this run apart from those of another run
        // on the same test database.
        read.plate = wxString::Format("SF%d", static_cast<int>(getpid()));
        read.time = wxDateTime(1, wxDateTime::Mar, 2026, 10, 0, 0);
        read.imageFile = Picture("read", 200, 100, 10);
        read.box[0] = 50;
        read.box[1] = 40;
        read.box[2] = 80;
        read.box[3] = 20;
    }
    void TearDown() override
    {
        // gtest calls TearDown even when SetUp has skipped the test. The parent is still null
        // then.
        if (!WxTestEnvironment::Ready()) return;
        // A frame's Destroy only queues the deletion, so the pending events are run to carry it
        // out.
        parent->Destroy();
        RunPending();
        wxMutexLocker l(TheProject.siteSettingsMutex);
        // The project is global: without this the next test would start with a database set.
        TheProject.siteSettings = SiteSettings();
    }
    // Writes a one-colour picture as PNG and gives its path. The size is computed as size_t from
    // the first factor on, with three bytes per pixel.
    wxString Picture(const std::string& name, int w, int h, unsigned char grey)
    {
        wxImage img(w, h);
        memset(img.GetData(), grey, static_cast<size_t>(w) * h * 3);
        const std::string path = dir.file(name + ".png");
        img.SaveFile(path, wxBITMAP_TYPE_PNG);
        return wxString::FromUTF8(path.c_str());
    }
    // Keeps running this thread's pending events while it waits for the look-up to be done.
    static bool WaitLookup(ShowFrameDlg& dlg)
    {
        return camtest::WaitFor([&] {
            RunPending();
            return dlg.LookupDone();
        });
    }
    // Calls the handler directly, without a click in a window. In these tests 6000 steps forward
    // and 6001 steps back.
    void Press(ShowFrameDlg& dlg, int id)
    {
        wxCommandEvent e(wxEVT_BUTTON, id);
        dlg.OnButton(e);
    }

    TestFolder dir;
    wxFrame* parent = nullptr;
    LPRPackage read;
};
}

TEST_F(ViewerDb, ShowsTheReadThenThePlateAndScenePicturesOfTheDatabase)
{
    DORV_REQUIRE_TEST_DB();
    TransitWriter db;
    ASSERT_EQ(1, db.Connect(BuildSiteConnectionString(TestSiteSettings())));
    // Rows with the same plate may be left from an earlier run that had the same process id and
    // stopped before its clean-up.
    db.conn.Execute("DELETE FROM Images WHERE Plate = ?", 2500, {SqlParam::Text(read.plate.ToStdString())});
    // The offset is in seconds from the read's time. Offsets of -10 and 10 must be found and 11
    // must not. The rows go in unsorted: the viewer shows those with scene 0 as plates and the
    // others as scenes, each group ordered by pos and not by time, so scene2 at +10 comes before
    // scene3 at +4.
    struct Row {
        const char* name;
        int pos, scene, offset;
    } rows[] = {{"scene2", 5, 1, 10}, {"plate1", 1, 0, -10}, {"scene1", 2, 2, -3},
                {"plate2", 3, 0, 0},  {"scene3", 6, 1, 4},   {"late", 7, 0, 11}};
    std::vector<wxString> files;
    for (const Row& r : rows) {
        const wxString file = Picture(r.name, 40, 30, 50);
        files.push_back(file);
        SqlTimestamp t{2026, 3, 1, 10, 0, 0, 0};
        // A time before the read falls into the minute before ten: -10 becomes 09:59:50.
        if (r.offset < 0) {
            t.hour = 9;
            t.minute = 59;
            t.second = 60 + r.offset;
        } else {
            t.second = r.offset;
        }
        ASSERT_TRUE(db.conn.Execute(
            "INSERT INTO Images (ImgPath, Plate, TimeOCR, TimeImg, DTimeRed, DTimeYellow, IDSite, PosImage, SceneImg) "
            "VALUES (?, ?, ?, ?, 0, 0, 1, ?, ?)",
            2500,
            {SqlParam::Text(std::string(file.utf8_str())), SqlParam::Text(read.plate.ToStdString()),
             SqlParam::Timestamp(t), SqlParam::Timestamp(t), SqlParam::Int(r.pos), SqlParam::Int(r.scene)}));
    }
    {
        wxMutexLocker l(TheProject.siteSettingsMutex);
        TheProject.siteSettings = TestSiteSettings();
    }
    {
        // The dialog lives in a block of its own, so it is gone before the rows are deleted below.
        ShowFrameDlg dlg(parent, read);
        // The read's own picture is shown at once.
        EXPECT_EQ(read.imageFile, dlg.currentFile());
        EXPECT_TRUE(dlg.picture().IsOk());
        ASSERT_TRUE(WaitLookup(dlg));
        EXPECT_EQ("IMAGES: 01/06", dlg.counter->GetLabel());
        const char* order[] = {"plate1", "plate2", "scene1", "scene2", "scene3"};
        for (int i = 0; i < 5; ++i) {
            Press(dlg, 6000);
            EXPECT_EQ(dir.file(std::string(order[i]) + ".png"), std::string(dlg.currentFile().utf8_str()));
            // The read is picture 1, so the first step (i = 0) shows 02.
            EXPECT_EQ(wxString::Format("IMAGES: %02d/06", i + 2), dlg.counter->GetLabel());
            EXPECT_TRUE(dlg.picture().IsOk());
        }
        Press(dlg, 6000);
        EXPECT_EQ("IMAGES: 01/06", dlg.counter->GetLabel());
        EXPECT_EQ(read.imageFile, dlg.currentFile());
        Press(dlg, 6001);
        EXPECT_EQ("IMAGES: 06/06", dlg.counter->GetLabel());
        // The plate crop stays the read's, whatever picture is shown.
        EXPECT_EQ(wxSize(80, 20), dlg.plateCrop().GetSize());
    }
    db.conn.Execute("DELETE FROM Images WHERE Plate = ?", 2500, {SqlParam::Text(read.plate.ToStdString())});
}

TEST_F(ViewerDb, AServerThatHangsUpLeavesOnlyTheRead)
{
    DORV_REQUIRE_TEST_DB();
    HangUpServer server(TestDbPort());
    if (server.address().empty()) GTEST_SKIP() << "no loopback address to listen on";
    {
        wxMutexLocker l(TheProject.siteSettingsMutex);
        TheProject.siteSettings = TestSiteSettings();
        // The other settings stay valid, so the look-up gets as far as the server that hangs up.
        TheProject.siteSettings.dbServer = wxString::FromUTF8(server.address().c_str());
    }
    // Keeps the expected database error out of the test's output. Its text is not checked.
    testing::internal::CaptureStderr();
    ShowFrameDlg dlg(parent, read);
    // The dialog is built before the look-up has answered: it counts the read alone.
    EXPECT_EQ("IMAGES: 01/01", dlg.counter->GetLabel());
    ASSERT_TRUE(WaitLookup(dlg));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ("IMAGES: 01/01", dlg.counter->GetLabel());
    Press(dlg, 6000);
    EXPECT_EQ(read.imageFile, dlg.currentFile());
}

TEST_F(ViewerDb, PlateCropFollowsTheBox)
{
    // The read's picture is 200 x 100. A box at 180, 90 of 40 x 20 is cut to 20 x 10, and one at
    // 300 lies outside and gives no crop.
    struct Case {
        int x, y, w, h;
        wxSize crop;
    } cases[] = {{50, 40, 80, 20, wxSize(80, 20)}, {180, 90, 40, 20, wxSize(20, 10)}, {300, 10, 20, 10, wxSize()}};
    for (const Case& c : cases) {
        read.box[0] = c.x;
        read.box[1] = c.y;
        read.box[2] = c.w;
        read.box[3] = c.h;
        testing::internal::CaptureStdout();
        ShowFrameDlg dlg(parent, read);
        const std::string out = testing::internal::GetCapturedStdout();
        // An invalid image has no size to ask for, so it is compared as an empty one.
        EXPECT_EQ(c.crop, dlg.plateCrop().IsOk() ? dlg.plateCrop().GetSize() : wxSize()) << c.x;
        // The printed line has the box as it was given, before clipping, with 10 added to its y:
        // 40 is printed as 50.
        EXPECT_EQ(wxString::Format("ROIIMG %d %d %d %d W:200 H:100\n", c.x, c.y + 10, c.w, c.h).ToStdString(), out);
        EXPECT_TRUE(dlg.LookupDone()) << "no database set: nothing to ask";
    }
}

TEST_F(ViewerDb, ClicksZoomOnlyAfterTheFirstSecond)
{
    ManualClock clock(10000);
    ShowFrameDlg dlg(parent, read, &clock);
    dlg.Render(500, 500);   // a drawing gives the mouse its origin and size
    wxMouseEvent left(wxEVT_LEFT_UP), right(wxEVT_RIGHT_UP);
    // A point inside the drawn picture, which fits the 500 x 500 client as 500 x 250.
    left.m_x = right.m_x = 250;
    left.m_y = right.m_y = 217;
    // Stops one millisecond short of the second, and the next step of 1 reaches it: 1000 ms after
    // opening is the first moment a click counts.
    clock.Advance(999);
    dlg.OnMouseUp(left);
    EXPECT_FLOAT_EQ(1.0f, dlg.zoom().zoom);
    clock.Advance(1);
    testing::internal::CaptureStdout();
    // The same sequence as for ClickZoom alone, now through the dialog's mouse handler.
    const float expected[] = {2, 4, 2, 1, 1};
    wxMouseEvent* clicks[] = {&left, &left, &right, &right, &right};
    for (int i = 0; i < 5; ++i) {
        dlg.OnMouseUp(*clicks[i]);
        EXPECT_FLOAT_EQ(expected[i], dlg.zoom().zoom) << i;
    }
    const std::string out = testing::internal::GetCapturedStdout();
    // Position 0 means that the output begins with this line. It gives the fitted size, 500 x 250,
    // and not the size after zooming.
    EXPECT_EQ(0u, out.find("ZOOMF:2.00 WIMG:500 HIMG:250")) << out;
    // A change of picture sets the zoom back.
    dlg.OnMouseUp(left);
    wxCommandEvent next(wxEVT_BUTTON, 6000);
    dlg.OnButton(next);
    EXPECT_FLOAT_EQ(1.0f, dlg.zoom().zoom);
}
