#include <gtest/gtest.h>

#include "ProjectDescription.h"

namespace {

const char* kProject =
    "<PROJECT_CAMERAS>\n"
    "<NEWCAMERA>\n<CAMNAME>Nord<\\CAMNAME>\n<CAMPLUGIN>MJPEG<\\CAMPLUGIN>\n"
    "<CAMSETTINGS><CAMERAPLUGIN>\n<URL>http://127.0.0.1:8080/<\\URL>\n<\\CAMERAPLUGIN>\n<\\CAMSETTINGS>\n<\\NEWCAMERA>\n"
    "<NEWCAMERA>\n<CAMNAME>Sud<\\CAMNAME>\n<CAMPLUGIN>StreamEye<\\CAMPLUGIN>\n<CAMSETTINGS><\\CAMSETTINGS>\n<\\NEWCAMERA>\n"
    "<NEWCAMERA>\n<CAMNAME>Nord<\\CAMNAME>\n<CAMPLUGIN>StreamEye<\\CAMPLUGIN>\n<CAMSETTINGS>x<\\CAMSETTINGS>\n<\\NEWCAMERA>\n"
    "<\\PROJECT_CAMERAS>\n"
    "<PROJECT_BOARDS>\n"
    "<NEWBOARD>\n<BNAME>IO 1<\\BNAME>\n<BPLUG>FakeBoard<\\BPLUG>\n<\\NEWBOARD>\n"
    "<NEWBOARD>\n<BNAME><\\BNAME>\n<BPLUG>FakeBoard<\\BPLUG>\n<\\NEWBOARD>\n"
    // A lane block out of place is a lane all the same.
    "<NEWLANE>\n<LANENAME>Stray<\\LANENAME>\n<LANECAMNAME>Sud<\\LANECAMNAME>\n<\\NEWLANE>\n"
    "<\\PROJECT_BOARDS>\n"
    "<PROJECT_LANES>\n"
    "<NEWLANE>\n<LANENAME>L1<\\LANENAME>\n<LANECAMNAME>Nord<\\LANECAMNAME>\n<LANEX1>100<\\LANEX1>\n"
    "<LANEY1>200<\\LANEY1>\n<LANEX2>900<\\LANEX2>\n<LANEY2>800<\\LANEY2>\n<HMIN>12<\\HMIN>\n<HMAX>40<\\HMAX>\n"
    "<USETEMPL>1<\\USETEMPL>\n<\\NEWLANE>\n"
    "<NEWLANE>\n<LANENAME>L2<\\LANENAME>\n<LANECAMNAME>Nord<\\LANECAMNAME>\n<LANEX1> -7x<\\LANEX1>\n"
    "<LANEY1>abc<\\LANEY1>\n<\\NEWLANE>\n"
    "<NEWLANE>\n<LANENAME><\\LANENAME>\n<LANECAMNAME>Nord<\\LANECAMNAME>\n<\\NEWLANE>\n"
    "<\\PROJECT_LANES>\n";

}  // namespace

TEST(ProjectDescription, AnEmptyTextHasNoItems)
{
    EXPECT_TRUE(ReadProjectCameras("").empty());
    EXPECT_TRUE(ReadProjectLanes("").empty());
    EXPECT_TRUE(ReadProjectBoards("").empty());
}

TEST(ProjectDescription, CamerasNeedNameTypeAndSettingsAndKeepTheirOrder)
{
    const std::vector<ProjectCamera> cams = ReadProjectCameras(kProject);
    ASSERT_EQ(cams.size(), 2u);   // the camera with empty settings is left out
    EXPECT_EQ(cams[0].name, "Nord");
    EXPECT_EQ(cams[0].type, "MJPEG");
    EXPECT_EQ(cams[0].settings, "<CAMERAPLUGIN>\n<URL>http://127.0.0.1:8080/<\\URL>\n<\\CAMERAPLUGIN>\n");
    // A repeated name is a second entry; whoever looks a camera up takes the later one.
    EXPECT_EQ(cams[1].name, "Nord");
    EXPECT_EQ(cams[1].type, "StreamEye");
}

TEST(ProjectDescription, LanesTakeDefaultsForMissingNumbersAndAtoiForTheRest)
{
    const std::vector<LaneEntry> lanes = ReadProjectLanes(kProject);
    ASSERT_EQ(lanes.size(), 3u);   // the nameless lane is left out

    EXPECT_EQ(lanes[0].name, "Stray");
    EXPECT_EQ(lanes[0].cameraName, "Sud");
    EXPECT_EQ(lanes[0].x1, 0);
    EXPECT_EQ(lanes[0].x2, 1000);
    EXPECT_EQ(lanes[0].y1, 0);
    EXPECT_EQ(lanes[0].y2, 1000);
    EXPECT_EQ(lanes[0].minCharHeight, 10);
    EXPECT_EQ(lanes[0].maxCharHeight, 50);
    EXPECT_EQ(lanes[0].useTemplate, 0);

    EXPECT_EQ(lanes[1].name, "L1");
    EXPECT_EQ(lanes[1].x1, 100);
    EXPECT_EQ(lanes[1].y1, 200);
    EXPECT_EQ(lanes[1].x2, 900);
    EXPECT_EQ(lanes[1].y2, 800);
    EXPECT_EQ(lanes[1].minCharHeight, 12);
    EXPECT_EQ(lanes[1].maxCharHeight, 40);
    EXPECT_EQ(lanes[1].useTemplate, 1);

    EXPECT_EQ(lanes[2].x1, -7);   // leading blanks and sign, trailing text ignored
    EXPECT_EQ(lanes[2].y1, 0);    // present but not a number
    EXPECT_EQ(lanes[2].x2, 1000);
    EXPECT_EQ(lanes[2].y2, 1000);
}

TEST(ProjectDescription, BoardsNeedNameAndType)
{
    const std::vector<ProjectBoard> boards = ReadProjectBoards(kProject);
    ASSERT_EQ(boards.size(), 1u);
    EXPECT_EQ(boards[0].name, "IO 1");
    EXPECT_EQ(boards[0].type, "FakeBoard");
}

TEST(ProjectDescription, TheScanStopsAtABlockWhoseClosingTagComesFirst)
{
    const wxString text =
        "<NEWBOARD><BNAME>A<\\BNAME><BPLUG>T<\\BPLUG><\\NEWBOARD>"
        "<\\NEWBOARD><NEWBOARD><BNAME>B<\\BNAME><BPLUG>T<\\BPLUG><\\NEWBOARD>";
    const std::vector<ProjectBoard> boards = ReadProjectBoards(text);
    ASSERT_EQ(boards.size(), 1u);
    EXPECT_EQ(boards[0].name, "A");
}
