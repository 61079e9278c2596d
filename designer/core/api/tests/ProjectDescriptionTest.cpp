// The project description as the host writes it, and texts that stretch its rules.
#include <gtest/gtest.h>

#include "ProjectDescription.h"
#include "TaggedText.h"

namespace {

// Writes one camera block. The writers append to the same text, so the calls must run in the order
// in which the tags are to appear. The settings go in unescaped and may hold tags of their own.
wxString Camera(const wxString& name, const wxString& type, const wxString& settings)
{
    wxString t;
    OpenTag(t, "NEWCAMERA");
    AddTag(t, "CAMNAME", name);
    AddTag(t, "CAMPLUGIN", type);
    AddTag(t, "CAMSETTINGS", settings);
    CloseTag(t, "NEWCAMERA");
    return t;
}

// The heights 12 and 60 and the template flag 1 are fixed here and differ from the reader's
// defaults of 10, 50 and 0, so a field that was not read shows up in the checks.
wxString Lane(const wxString& name, const wxString& camera, int x1, int y1, int x2, int y2)
{
    wxString t;
    OpenTag(t, "NEWLANE");
    AddTag(t, "LANENAME", name);
    AddTag(t, "LANECAMNAME", camera);
    AddIntTag(t, "LANEX1", x1);
    AddIntTag(t, "LANEY1", y1);
    AddIntTag(t, "LANEX2", x2);
    AddIntTag(t, "LANEY2", y2);
    AddIntTag(t, "HMIN", 12);
    AddIntTag(t, "HMAX", 60);
    AddIntTag(t, "USETEMPL", 1);
    CloseTag(t, "NEWLANE");
    return t;
}

// Writes one board block in the same way, with BNAME for its name and BPLUG for its type.
wxString Board(const wxString& name, const wxString& type)
{
    wxString t;
    OpenTag(t, "NEWBOARD");
    AddTag(t, "BNAME", name);
    AddTag(t, "BPLUG", type);
    CloseTag(t, "NEWBOARD");
    return t;
}

// The text as the host's project writes it: cameras, boards, lanes.
wxString Describe(const wxString& cameras, const wxString& boards, const wxString& lanes)
{
    wxString t;
    OpenTag(t, "PROJECT_CAMERAS");
    t += cameras;
    CloseTag(t, "PROJECT_CAMERAS");
    OpenTag(t, "PROJECT_BOARDS");
    t += boards;
    CloseTag(t, "PROJECT_BOARDS");
    OpenTag(t, "PROJECT_LANES");
    t += lanes;
    CloseTag(t, "PROJECT_LANES");
    return t;
}

}  // namespace

// Each reader gets the same full text and picks out only its own kind of block, keeping the order
// of the text.
TEST(ProjectDescription, AProjectAsTheHostWritesItGivesEveryItemInOrder)
{
    const wxString text = Describe(Camera("Gate", "MJPEG", "<URL>http://a<\\URL>") + Camera("Back", "StreamEye", "x"),
                                   Board("IO", "FakeBoard") + Board("IO2", "FakeBoard"),
                                   Lane("In", "Gate", 100, 200, 900, 800) + Lane("Out", "Back", 0, 0, 1000, 1000));
    const auto cameras = ReadDescribedCameras(text);
    ASSERT_EQ(cameras.size(), 2u);
    EXPECT_EQ(cameras[0].name, "Gate");
    EXPECT_EQ(cameras[0].type, "MJPEG");
    // The settings come back with their inner tags untouched, since only the closing CAMSETTINGS
    // tag ends the value.
    EXPECT_EQ(cameras[0].settings, "<URL>http://a<\\URL>");
    EXPECT_EQ(cameras[1].name, "Back");

    const auto lanes = ReadDescribedLanes(text);
    ASSERT_EQ(lanes.size(), 2u);
    EXPECT_EQ(lanes[0].name, "In");
    EXPECT_EQ(lanes[0].cameraName, "Gate");
    // The four coordinates all differ, so two swapped fields could not go unnoticed.
    EXPECT_EQ(lanes[0].x1, 100);
    EXPECT_EQ(lanes[0].y1, 200);
    EXPECT_EQ(lanes[0].x2, 900);
    EXPECT_EQ(lanes[0].y2, 800);
    EXPECT_EQ(lanes[0].minCharHeight, 12);
    EXPECT_EQ(lanes[0].maxCharHeight, 60);
    EXPECT_EQ(lanes[0].useTemplates, 1);
    EXPECT_EQ(lanes[1].name, "Out");

    const auto boards = ReadDescribedBoards(text);
    ASSERT_EQ(boards.size(), 2u);
    EXPECT_EQ(boards[0].name, "IO");
    EXPECT_EQ(boards[0].type, "FakeBoard");
    EXPECT_EQ(boards[1].name, "IO2");
}

TEST(ProjectDescription, AnEmptyTextGivesNoItems)
{
    EXPECT_TRUE(ReadDescribedCameras("").empty());
    EXPECT_TRUE(ReadDescribedLanes("").empty());
    EXPECT_TRUE(ReadDescribedBoards("").empty());
    // Here the outer blocks are present but hold no camera, which gives the same empty list as no
    // text at all.
    EXPECT_TRUE(ReadDescribedCameras(Describe("", "", "")).empty());
}

// The first three cameras lack one of the three texts each: settings, name, type. Such a block is
// skipped without ending the scan, so D behind them is still found.
TEST(ProjectDescription, ACameraWithoutNameTypeOrSettingsIsLeftOut)
{
    const wxString text = Describe(Camera("A", "MJPEG", "") + Camera("", "MJPEG", "s") + Camera("C", "", "s") +
                                       Camera("D", "MJPEG", "s"),
                                   "", "");
    const auto cameras = ReadDescribedCameras(text);
    ASSERT_EQ(cameras.size(), 1u);
    EXPECT_EQ(cameras[0].name, "D");
}

// The first lane has only its two required names, so its numbers all come from the defaults:
// corners 0,0 and 1000,1000, heights 10 to 50, and no templates.
TEST(ProjectDescription, MissingLaneNumbersTakeTheirDefaults)
{
    const auto lanes = ReadDescribedLanes("<NEWLANE><LANENAME>L<\\LANENAME><LANECAMNAME>C<\\LANECAMNAME><\\NEWLANE>");
    ASSERT_EQ(lanes.size(), 1u);
    EXPECT_EQ(lanes[0].x1, 0);
    EXPECT_EQ(lanes[0].y1, 0);
    EXPECT_EQ(lanes[0].x2, 1000);
    EXPECT_EQ(lanes[0].y2, 1000);
    EXPECT_EQ(lanes[0].minCharHeight, 10);
    EXPECT_EQ(lanes[0].maxCharHeight, 50);
    EXPECT_EQ(lanes[0].useTemplates, 0);

    // Present numbers are read as atoi reads them; tags out of order count as missing.
    const auto read = ReadDescribedLanes(
        "<NEWLANE><LANENAME>L<\\LANENAME><LANECAMNAME>C<\\LANECAMNAME><LANEX1> 25px<\\LANEX1>"
        "<LANEX2><\\LANEX2><\\LANEY2>5<LANEY2><HMIN>-3<\\HMIN><\\NEWLANE>");
    ASSERT_EQ(read.size(), 1u);
    // The leading blank is skipped and the "p" ends the number: " 25px" gives 25.
    EXPECT_EQ(read[0].x1, 25);
    // LANEX2 is present but empty, so it reads as 0. The default of 1000 applies only when the
    // element is missing.
    EXPECT_EQ(read[0].x2, 0);
    // The closing tag stands before the opening one, so the 5 is ignored and the default is taken.
    EXPECT_EQ(read[0].y2, 1000);
    // The reader passes a negative height on as it is; it does not limit the range.
    EXPECT_EQ(read[0].minCharHeight, -3);
}

// A lane needs its own name and a camera name. As with cameras, an incomplete block is passed over
// and the scan goes on to M.
TEST(ProjectDescription, ALaneWithoutNameOrCameraIsLeftOut)
{
    const auto lanes = ReadDescribedLanes(Lane("", "Gate", 0, 0, 1000, 1000) + Lane("L", "", 0, 0, 1000, 1000) +
                                          Lane("M", "Gate", 0, 0, 1000, 1000));
    ASSERT_EQ(lanes.size(), 1u);
    EXPECT_EQ(lanes[0].name, "M");
}

// The readers look for item blocks in the whole text and do not use the surrounding PROJECT tags.
TEST(ProjectDescription, ItemBlocksCountWhereverTheyStand)
{
    // Lanes inside the boards' block and outside any block are read all the same.
    const wxString text = Describe(Camera("Gate", "MJPEG", "s"), Lane("In", "Gate", 1, 2, 3, 4), "") +
                          Lane("Loose", "Gate", 5, 6, 7, 8) + Board("Loose", "FakeBoard");
    const auto lanes = ReadDescribedLanes(text);
    ASSERT_EQ(lanes.size(), 2u);
    EXPECT_EQ(lanes[0].name, "In");
    EXPECT_EQ(lanes[1].name, "Loose");
    // The lane placed inside the boards' block is not taken for a board; only the loose board at
    // the end counts.
    ASSERT_EQ(ReadDescribedBoards(text).size(), 1u);
}

// After A, the rest of the text has a closing tag ahead of its next opening tag. That ends the
// scan, so C is not reached although its block is complete.
TEST(ProjectDescription, TheScanEndsAtTheFirstBrokenBlock)
{
    const wxString text = Board("A", "FakeBoard") + "<\\NEWBOARD><NEWBOARD><BNAME>B<\\BNAME>" + Board("C", "FakeBoard");
    const auto boards = ReadDescribedBoards(text);
    ASSERT_EQ(boards.size(), 1u);
    EXPECT_EQ(boards[0].name, "A");
    // These blocks are well formed but lack a name or a type, so each is left out on its own.
    EXPECT_TRUE(ReadDescribedBoards(Board("", "FakeBoard") + Board("X", "")).empty());
}

TEST(ProjectDescription, ARepeatedCameraNameIsASecondEntryInTextOrder)
{
    // Whoever looks a camera up by name takes the later one; the reader keeps both.
    const auto cameras = ReadDescribedCameras(Describe(Camera("Nord", "MJPEG", "a") + Camera("Nord", "StreamEye", "b"), "", ""));
    ASSERT_EQ(cameras.size(), 2u);
    // Both entries have the same name, so type and settings are what tells them apart.
    EXPECT_EQ(cameras[0].type, "MJPEG");
    EXPECT_EQ(cameras[1].type, "StreamEye");
    EXPECT_EQ(cameras[1].settings, "b");
}
