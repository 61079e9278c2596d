// "layout.ini": the record, its damaged forms, and the main window applying it.
#include <sys/stat.h>

#include <fstream>

#include <wx/button.h>
#include <wx/display.h>
#include <wx/listctrl.h>
#include <wx/propgrid/propgrid.h>

#include "FileStore.h"
#include "DemoLayout.h"
#include "FrameFixture.h"
#include "LayoutFile.h"
#include "CameraDlg.h"
#include "LPRList.h"
#include "LaneLPRResult.h"
#include "ViewFrame.h"

namespace {
// Names the manager finds the panes by; for an unknown name GetPane gives an invalid record, hence
// the IsOk checks in the tests that loop over these.
const char* const kSidePanes[] = {"Video Sources",   "Boards Management", "Triggers Management",
                                  "Video Sources Management", "ROIs Management", "Lanes Management",
                                  "Post Processor Management"};

void ShowWithItsPanesEnabled(MyFrame* frame)
{
    frame->EnablePanes();
    frame->RefreshPanes();
    frame->Show();
    RunPending();
}

// Four bytes, lowest first, built by shifts so the host's byte order does not matter. The cast to
// unsigned keeps the shift well defined for negative values: -20 becomes ec ff ff ff.
std::string Int(std::int32_t v)
{
    std::string s;
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xff));
    return s;
}
// Five 32-bit numbers, 20 bytes, and then the text. The length n is passed apart from the text so
// that a case can claim a length that is wrong.
std::string Record(int x, int y, int w, int h, std::int32_t n, const std::string& text)
{
    return Int(x) + Int(y) + Int(w) + Int(h) + Int(n) + text;
}
}

// The accented letter takes two bytes in UTF-8 and one in the file, so n is 17 and not 18: it
// counts the encoded bytes. Reading the bytes back must give the same text again.
TEST(LayoutFile, EncodesLittleEndianWithWindows1252Text)
{
    WindowLayout l;
    l.x = 10;
    l.y = -20;
    l.width = 1024;
    l.height = 700;
    l.perspective = wxString::FromUTF8("layout2|name=Caf\xc3\xa9");
    const std::string bytes = EncodeLayout(l);
    EXPECT_EQ(Record(10, -20, 1024, 700, 17, "layout2|name=Caf\xe9"), bytes);
    WindowLayout back;
    ASSERT_TRUE(DecodeLayout(bytes, back));
    EXPECT_EQ(10, back.x);
    EXPECT_EQ(-20, back.y);
    EXPECT_EQ(1024, back.width);
    EXPECT_EQ(700, back.height);
    EXPECT_EQ(l.perspective, back.perspective);
}

// A record is taken whole or not at all. It needs the 20 header bytes and n bytes of text, with n
// not negative; 0x7fffffff added to 20 would overflow a 32-bit sum. Bytes beyond n do no harm.
TEST(LayoutFile, DamagedRecordsChangeNothing)
{
    const std::string good = Record(1, 2, 300, 400, 3, "abc");
    struct Case {
        const char* what;
        std::string bytes;
        bool ok;
    } cases[] = {
        {"whole", good, true},
        {"text cut short", good.substr(0, good.size() - 1), false},
        {"header cut short", good.substr(0, 19), false},
        {"empty", "", false},
        {"n past the end", Record(1, 2, 300, 400, 4, "abc"), false},
        {"huge n", Record(1, 2, 300, 400, 0x7fffffff, "abc"), false},
        {"negative n", Record(1, 2, 300, 400, -1, "abc"), false},
        {"empty text", Record(1, 2, 300, 400, 0, ""), true},
        {"bytes after the text are ignored", Record(1, 2, 300, 400, 2, "abc"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WindowLayout l;
        // Values that differ from the record's 1 and "abc", so a field written before the failure
        // was found would show.
        l.x = 77;
        l.perspective = "kept";
        EXPECT_EQ(c.ok, DecodeLayout(c.bytes, l));
        if (!c.ok) {
            EXPECT_EQ(77, l.x);
            EXPECT_EQ("kept", l.perspective);
        }
    }
}

// Each axis is judged alone: below 100 the width becomes 400 and x 0, the height 300 and y 0. So
// 99 x 500 at (30, 40) gives 400 x 500 at (0, 40), while 100 x 100 is left as it is.
TEST(LayoutFile, SmallWindowsGetTheirMinimumsAtTheOrigin)
{
    struct Case {
        int x, y, w, h;
        int ex, ey, ew, eh;
    } cases[] = {
        {30, 40, 50, 80, 0, 0, 400, 300},
        {30, 40, 100, 100, 30, 40, 100, 100},
        {30, 40, 99, 500, 0, 40, 400, 500},
        {30, 40, 500, 99, 30, 0, 500, 300},
        {30, 40, -5, 0, 0, 0, 400, 300},
    };
    for (const Case& c : cases) {
        WindowLayout l;
        l.x = c.x; l.y = c.y; l.width = c.w; l.height = c.h;
        ApplyLayoutMinimums(l);
        EXPECT_EQ(wxRect(c.ex, c.ey, c.ew, c.eh), wxRect(l.x, l.y, l.width, l.height)) << c.w << "x" << c.h;
    }
}

// The size is cut to the area, and the position is moved so that the window ends inside: with a
// width of 900, x = 1000 becomes 1280 - 900 = 380, and with a height of 700, y = 900 becomes 24 +
// 1000 - 700 = 324. In the last row x + width is more than an int32 holds, so that sum cannot be
// formed in 32 bits.
TEST(LayoutFile, WindowsAreKeptWithinTheDisplayArea)
{
    struct Case {
        const char* what;
        int x, y, w, h;
        int ex, ey, ew, eh;
    } cases[] = {
        {"inside", 30, 40, 900, 700, 30, 40, 900, 700},
        {"huge", 0, 0, 100000, 100000, 0, 24, 1280, 1000},
        {"off to the right and below", 1000, 900, 900, 700, 380, 324, 900, 700},
        {"above and left", -500, -30, 900, 700, 0, 24, 900, 700},
        {"near the int32 limits", 2147483000, -2147483000, 900, 700, 380, 24, 900, 700},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WindowLayout l;
        l.x = c.x; l.y = c.y; l.width = c.w; l.height = c.h;
        ClampLayoutToArea(l, 0, 24, 1280, 1000);
        EXPECT_EQ(wxRect(c.ex, c.ey, c.ew, c.eh), wxRect(l.x, l.y, l.width, l.height));
    }
    WindowLayout l;
    l.x = -5; l.width = 100000;
    ClampLayoutToArea(l, 0, 0, 0, 0);   // no area known: nothing to clamp to
    EXPECT_EQ(wxRect(-5, 0, 100000, 0), wxRect(l.x, l.y, l.width, l.height));
}

// Both the layout2 mark and a pane's name are needed: dock sizes alone name no pane, and a name=
// without the mark does not count.
TEST(LayoutFile, APerspectiveWithoutPanesIsNoLayout)
{
    EXPECT_TRUE(PerspectiveNamesPanes("layout2|name=View Frame;state=0|"));
    for (const char* p : {"", "layout2|", "layout2|dock_size(2,0,0)=440|", "hello name=x"})
        EXPECT_FALSE(PerspectiveNamesPanes(p)) << p;
}

TEST(LayoutFile, SavedReadableByAllThroughATemporaryFile)
{
    TestFolder dir;
    WindowLayout l;
    l.width = 640;
    l.height = 480;
    l.perspective = "p";
    ASSERT_TRUE(SaveLayoutFile(dir.wx(), l));
    struct stat st;
    ASSERT_EQ(0, stat(dir.file("layout.ini").c_str(), &st));
    EXPECT_EQ(0644u, st.st_mode & 0777);
    // A failing stat means that the temporary name is gone once the save has succeeded.
    EXPECT_NE(0, stat(dir.file("layout.ini.tmp").c_str(), &st));
    WindowLayout back;
    ASSERT_TRUE(LoadLayoutFile(dir.wx(), back));
    EXPECT_EQ(640, back.width);
    EXPECT_FALSE(LoadLayoutFile(dir.wx() + "/missing", back));
    EXPECT_FALSE(SaveLayoutFile(dir.wx() + "/missing", l));
}

// Both toggles turn a pane's default round: by default the view is shown and the result hidden.
// Finding them the other way in a second frame therefore shows that the file was applied.
TEST_F(FrameTest, LayoutRoundTripRestoresPanesAndTheWindow)
{
    Make();
    frame->SetSize(40, 50, 900, 650);
    Menu(ID_MENU_LPR_OUTPUT);     // shown
    Menu(ID_MENU_VIDEO_VIEW);     // hidden
    ASSERT_EQ(0, frame->SavePerspective(start.wx()));
    frame->Destroy();
    // Destroy deletes the frame later, within RunPending, so the pointer is dropped before it can
    // dangle.
    frame = nullptr;
    RunPending();

    // The next start applies it.
    Make();
    EXPECT_TRUE(frame->aui.GetPane(frame->laneResult).IsShown());
    EXPECT_FALSE(frame->aui.GetPane(frame->viewFrame).IsShown());
    EXPECT_EQ(wxSize(900, 650), frame->GetSize());
}

// A record that cannot be decoded gives -1 and leaves the window at 800 x 600. One that decodes
// but holds no usable perspective gives 0: its size is applied, raised to the minimum for 50 x 80,
// and the panes stay.
TEST_F(FrameTest, LayoutFilesThatCannotBeUsedKeepTheDefaults)
{
    Make();
    struct Case {
        const char* what;
        std::string bytes;
        int result;
        wxSize size;
    } cases[] = {
        {"tiny window", Record(30, 40, 50, 80, 0, ""), 0, wxSize(400, 300)},
        {"truncated", Record(30, 40, 900, 700, 10, "layout2|"), -1, wxSize(800, 600)},
        {"n past the end", Record(30, 40, 900, 700, 1000000, "x"), -1, wxSize(800, 600)},
        {"not a perspective", Record(30, 40, 900, 700, 5, "hello"), 0, wxSize(900, 700)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Put back in each pass, so a size left by the case before is not taken for this one's.
        frame->SetSize(0, 0, 800, 600);
        ASSERT_TRUE(WriteFileAtomically(start.file("layout.ini"), c.bytes, 0644));
        EXPECT_EQ(c.result, frame->LoadPerspective(start.wx()));
        EXPECT_EQ(c.size, frame->GetSize());
        // The default arrangement stays: the video source view shown, the result view hidden.
        EXPECT_TRUE(frame->aui.GetPane(frame->viewFrame).IsShown());
        EXPECT_FALSE(frame->aui.GetPane(frame->laneResult).IsShown());
    }
    unlink(start.file("layout.ini").c_str());
    EXPECT_EQ(-1, frame->LoadPerspective(start.wx()));
}

TEST_F(FrameTest, TheDemoLayoutShowsTheLiveViewAndTheLaneResultBesideTheList)
{
    Make();
    ASSERT_TRUE(SaveLayoutFile(start.wx(), DemoLayout()));
    EXPECT_EQ(0, frame->LoadPerspective(start.wx()));
    EXPECT_EQ(wxSize(1280, 960), frame->GetSize());
    EXPECT_TRUE(frame->aui.GetPane(frame->viewFrame).IsShown());
    EXPECT_TRUE(frame->aui.GetPane(frame->laneResult).IsShown());
    EXPECT_TRUE(frame->aui.GetPane(frame->lprList).IsShown()) << "the result list is the centre";
    // Sizes are compared only after the pending events, when the dock has laid the panes out.
    RunPending();
    EXPECT_GE(frame->lprList->GetSize().x, frame->GetClientSize().x / 2) << "the list has the larger share";
    EXPECT_FALSE(frame->aui.GetPane(frame->cameraDlg).IsShown());
    // The two share the right side's height instead of keeping their smallest size.
    EXPECT_GT(frame->laneResult->GetSize().y, 300);
    EXPECT_GT(frame->viewFrame->GetSize().y, 300);
}

// What a damaged or older layout file gives: a window within the display and the result list
// in view, whatever the file says of them.
TEST_F(FrameTest, DamagedLayoutsStillGiveAWindowOnScreenWithTheList)
{
    Make();
    const wxString saved = frame->aui.SavePerspective();
    // A copy, so hiding the centre and taking its share changes the text built here and not the
    // frame's live layout.
    wxAuiPaneInfo centre = frame->aui.GetPane(frame->lprList);
    const wxString centreText = frame->aui.SavePaneInfo(centre);
    centre.dock_proportion = 0;
    centre.Hide();
    wxString hiddenCentre = saved;
    // Exactly one replacement: with none, the case would run on the undamaged layout.
    ASSERT_EQ(1u, hiddenCentre.Replace(centreText, frame->aui.SavePaneInfo(centre)));
    const std::string savedText(saved.mb_str(wxConvISO8859_1)), hiddenText(hiddenCentre.mb_str(wxConvISO8859_1));
    const int n = static_cast<int>(savedText.size()), hn = static_cast<int>(hiddenText.size());
    const wxRect area = wxDisplay(0u).GetClientArea();

    struct Case {
        const char* what;
        std::string bytes;
        bool defaultPanes;   // the default arrangement: the video source view, no lane result
    } cases[] = {
        {"huge window", Record(0, 0, 100000, 100000, n, savedText), false},
        {"far off screen", Record(50000, -50000, 900, 700, n, savedText), false},
        {"centre hidden with no share", Record(30, 40, 900, 700, hn, hiddenText), false},
        {"no panes", Record(30, 40, 900, 700, 8, "layout2|"), true},
        {"dock sizes only", Record(30, 40, 900, 700, 29, "layout2|dock_size(2,0,0)=440|"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Another arrangement first, so that falling back to the default is seen.
        frame->aui.GetPane(frame->laneResult).Show();
        frame->aui.GetPane(frame->viewFrame).Hide();
        frame->aui.Update();
        ASSERT_TRUE(WriteFileAtomically(start.file("layout.ini"), c.bytes, 0644));
        EXPECT_EQ(0, frame->LoadPerspective(start.wx()));
        RunPending();
        const wxRect r = frame->GetRect();
        EXPECT_TRUE(area.Contains(r)) << r.x << "," << r.y << " " << r.width << "x" << r.height;
        EXPECT_TRUE(frame->aui.GetPane(frame->lprList).IsShown());
        // A pane can count as shown and still get no room, as with a dock share of 0, so its size
        // is checked too.
        EXPECT_GT(frame->lprList->GetSize().x, 100);
        EXPECT_GT(frame->lprList->GetSize().y, 100);
        if (c.defaultPanes) {
            EXPECT_TRUE(frame->aui.GetPane(frame->viewFrame).IsShown());
            EXPECT_FALSE(frame->aui.GetPane(frame->laneResult).IsShown());
        }
    }
    unlink(start.file("layout.ini").c_str());
}

// Best and least sizes come from each pane's own record in the manager. At the best size labels,
// rows and button texts have to fit; at the least only overlap is ruled out.
TEST_F(FrameTest, EachSidePaneAtItsBestSizeShowsItsTextsAndAtItsLeastKeepsItsRowsApart)
{
    ShowWithItsPanesEnabled(Make());
    for (const char* name : kSidePanes) {
        SCOPED_TRACE(name);
        wxAuiPaneInfo& info = frame->aui.GetPane(name);
        ASSERT_TRUE(info.IsOk());
        wxWindow* pane = info.window;
        const wxSize best = info.best_size, least = info.min_size;
        SCOPED_TRACE(wxString::Format("best %dx%d, least %dx%d", best.x, best.y, least.x, least.y).ToStdString());
        // Never smaller than the sizes the panes were designed with.
        EXPECT_GE(best.x, 150);
        EXPECT_GE(best.y, 150);
        EXPECT_GE(least.x, 50);
        EXPECT_GE(least.y, 50);

        // The pane laid out at that size as the dock would size it (kept hidden, so the dock
        // does not size it back).
        auto resize = [&](const wxSize& size) {
            pane->SetSize(size);
            // A hidden window may get no size event from the toolkit, so one is sent by hand; it
            // is handled before ProcessEvent returns, and the children can be measured at once.
            wxSizeEvent sized(size, pane->GetId());
            pane->GetEventHandler()->ProcessEvent(sized);
        };
        resize(best);
        for (wxWindow* child : pane->GetChildren()) {
            if (!child->IsShown()) continue;
            if (auto* grid = dynamic_cast<wxPropertyGrid*>(child)) {
                // The grid's own measure of its longest label, against where its centred splitter stands.
                grid->CenterSplitter();
                // Read first, because SetSplitterLeft moves the splitter to the leftmost place
                // that still clears the labels. The centred position must not lie left of that, or
                // labels would be cut.
                const int shown = grid->GetSplitterPosition();
                grid->SetSplitterLeft(true);
                EXPECT_GE(shown, grid->GetSplitterPosition());
                int rows = 0;
                // Rows folded away in a collapsed parent are not counted, as they take no height.
                for (wxPropertyGridIterator it = grid->GetIterator(wxPG_ITERATE_VISIBLE); !it.AtEnd(); ++it) ++rows;
                EXPECT_GE(grid->GetSize().y, rows * grid->GetRowHeight()) << "rows out of view";
            } else if (dynamic_cast<wxListCtrl*>(child)) {
                EXPECT_GT(child->GetSize().y, 0) << "a list with no rows in view";
            } else if (auto* button = dynamic_cast<wxButton*>(child)) {
                EXPECT_LE(button->GetBestSize().x, button->GetSize().x) << button->GetLabel();
            }
        }

        // At its least size the rows may be short, but none is drawn over another.
        resize(least);
        const wxWindowList& children = pane->GetChildren();
        for (auto a = children.begin(); a != children.end(); ++a)
            for (auto b = std::next(a); b != children.end(); ++b) {
                // Both rectangles are in the pane's coordinates. Hidden children and those
                // squeezed to nothing cover no other and are left out.
                const wxRect ra = (*a)->GetRect(), rb = (*b)->GetRect();
                if ((*a)->IsShown() && (*b)->IsShown() && !ra.IsEmpty() && !rb.IsEmpty())
                    EXPECT_FALSE(ra.Intersects(rb)) << (*a)->GetName() << " over " << (*b)->GetName();
            }
    }
}

// Shown, so GTK lays each size out as a squeezed dock gives it: a grid or list with no room for
// its scroll bar gives way (GTK cannot fit the bar in less and complains) and comes back with it.
TEST_F(FrameTest, EachSidePaneShrunkWhileShownGivesNoGridOrListLessThanARow)
{
    ShowWithItsPanesEnabled(Make());
    for (const char* name : kSidePanes) {
        SCOPED_TRACE(name);
        const wxAuiPaneInfo& info = frame->aui.GetPane(name);
        ASSERT_TRUE(info.IsOk());
        // Copied before DetachPane, which removes the manager's entry that `info` refers to.
        const wxSize best = info.best_size, least = info.min_size;
        wxWindow* pane = info.window;
        // Out of the dock, which would size it back at its next layout.
        frame->aui.DetachPane(pane);
        pane->Move(0, 0);
        pane->Show();
        const auto noneTooSmall = [pane] { toolkit::ExpectScrolledHiddenOrARowTall(pane); };
        toolkit::ResizeStepByStep(pane, best, least, 6, noneTooSmall);
        toolkit::ResizeStepByStep(pane, least, best, 1, noneTooSmall);
        // A hidden grid or list may pass the check on the way, so this catches one that gave way
        // and did not return.
        for (wxWindow* child : pane->GetChildren())
            if (dynamic_cast<wxPropertyGrid*>(child) || dynamic_cast<wxListCtrl*>(child))
                EXPECT_TRUE(child->IsShown()) << child->GetName() << " not back at the best size";
        // A detached pane stays a child of the frame; hidden, this one does not lie over the next.
        pane->Hide();
    }
}
