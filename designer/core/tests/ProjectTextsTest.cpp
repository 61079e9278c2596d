/*
 * Checks three texts a project exchanges: the description of its cameras, boards and lanes, the
 * pin states of its boards, and the pin commands applied to them. The first two are compared as
 * whole strings, so tag order and line ends count; the commands are judged by the SetPinValue
 * calls that the fake board leaves in the journal. Closing tags begin with a backslash, which the
 * literals double. The journal is shared by the fakes, so the command test empties it right before
 * the calls it checks.
 */
#include "PipelineFixture.h"

namespace {
class ProjectTextsTest : public PipelineFixture {};

// The journal's "pin value" pairs of the board's set calls.
std::vector<std::string> Sets()
{
    std::vector<std::string> out;
    // Reads are filtered out, so an empty result means that no pin was written, not that the board
    // was never asked.
    for (const FakeCall& c : FakeJournal::CallsOf("board", "SetPinValue")) out.push_back(c.args);
    return out;
}
}

TEST_F(ProjectTextsTest, DescriptionOfAnEmptyAndOfAFullProject)
{
    // A project without items still gives all three sections in a fixed order, each with its two
    // tags.
    EXPECT_EQ("<PROJECT_CAMERAS>\n<\\PROJECT_CAMERAS>\n<PROJECT_BOARDS>\n<\\PROJECT_BOARDS>\n"
              "<PROJECT_LANES>\n<\\PROJECT_LANES>\n",
              TheProject.GetProjectDescription());

    Camera& cam = AddCamera(1, "Cam1", 64, 48);
    // The settings go into the text verbatim; their final newline is why the closing CAMSETTINGS
    // tag stands on a line of its own.
    cam.settings = "<CAMERAPLUGIN>\n<URL>x<\\URL>\n<\\CAMERAPLUGIN>\n";
    TheProject.AddBoard(1, "B1", "FakeBoard", "");
    Lane& lane = AddLane(1, "L1");
    // HMIN and HMAX are not set here, yet the text must show 12 and 40.
    lane.X1 = 10; lane.Y1 = 20; lane.X2 = 900; lane.Y2 = 800; lane.UseTemplate = 1;
    const wxString t = TheProject.GetProjectDescription();
    EXPECT_EQ("<PROJECT_CAMERAS>\n<NEWCAMERA>\n<CAMNAME>Cam1<\\CAMNAME>\n<CAMPLUGIN>FakeCamera<\\CAMPLUGIN>\n"
              "<CAMSETTINGS><CAMERAPLUGIN>\n<URL>x<\\URL>\n<\\CAMERAPLUGIN>\n<\\CAMSETTINGS>\n<\\NEWCAMERA>\n"
              "<\\PROJECT_CAMERAS>\n<PROJECT_BOARDS>\n<NEWBOARD>\n<BNAME>B1<\\BNAME>\n<BPLUG>FakeBoard<\\BPLUG>\n"
              "<\\NEWBOARD>\n<\\PROJECT_BOARDS>\n<PROJECT_LANES>\n<NEWLANE>\n<LANENAME>L1<\\LANENAME>\n"
              "<LANECAMNAME>Cam1<\\LANECAMNAME>\n<LANEX1>10<\\LANEX1>\n<LANEY1>20<\\LANEY1>\n<LANEX2>900<\\LANEX2>\n"
              "<LANEY2>800<\\LANEY2>\n<HMIN>12<\\HMIN>\n<HMAX>40<\\HMAX>\n<USETEMPL>1<\\USETEMPL>\n<\\NEWLANE>\n"
              "<\\PROJECT_LANES>\n",
              t);
}

TEST_F(ProjectTextsTest, PinStates)
{
    EXPECT_EQ("", TheProject.GetBoardPinStates());
    // One input and no output gives B1 a single PIN block; B2, with neither, gets only its name.
    TheProject.AddBoard(1, "B1", "FakeBoard", "<INPUTS>1<\\INPUTS><OUTPUTS>0<\\OUTPUTS>");
    TheProject.AddBoard(2, "B2", "FakeBoard", "<INPUTS>0<\\INPUTS><OUTPUTS>0<\\OUTPUTS>");
    // A board put straight into the list, without a plug-in type, still gets a block, but without
    // pins.
    Board none;
    none.id = 3;
    none.name = "B3";
    TheProject.boards.Add(none);
    FakeScript::SetBoardPin(0, 7);
    EXPECT_EQ("<BOARD>\n<NAME>B1<\\NAME>\n<PIN>\n<ID>0<\\ID>\n<VALUE>7<\\VALUE>\n<\\PIN>\n<\\BOARD>\n"
              "<BOARD>\n<NAME>B2<\\NAME>\n<\\BOARD>\n"
              "<BOARD>\n<NAME>B3<\\NAME>\n<\\BOARD>\n",
              TheProject.GetBoardPinStates());
}

TEST_F(ProjectTextsTest, Commands)
{
    struct Case { const char* what; const char* text; std::vector<std::string> sets; } cases[] = {
        {"one pin", "<BOARD><NAME>B1<\\NAME><PINID>4<\\PINID><VALUE>1<\\VALUE><\\BOARD>", {"4 1"}},
        {"equal value: no set", "<BOARD><NAME>B1<\\NAME><PINID>4<\\PINID><VALUE>0<\\VALUE><\\BOARD>", {}},
        {"same pin twice, set once",
         "<BOARD><NAME>B1<\\NAME><PINID>5<\\PINID><VALUE>1<\\VALUE><\\BOARD>"
         "<BOARD><NAME>B1<\\NAME><PINID>5<\\PINID><VALUE>1<\\VALUE><\\BOARD>"
         "<BOARD><NAME>B1<\\NAME><PINID>6<\\PINID><VALUE>2<\\VALUE><\\BOARD>",
         {"5 1", "6 2"}},
        {"letter case differs", "<BOARD><NAME>b1<\\NAME><PINID>4<\\PINID><VALUE>1<\\VALUE><\\BOARD>", {}},
        {"unknown board, later block still applied",
         "<BOARD><NAME>Bx<\\NAME><PINID>4<\\PINID><VALUE>1<\\VALUE><\\BOARD>"
         "<BOARD><NAME>B1<\\NAME><PINID>7<\\PINID><VALUE>3<\\VALUE><\\BOARD>",
         {"7 3"}},
        {"no PINID and VALUE: pin 0 to 0 (already 0)", "<BOARD><NAME>B1<\\NAME><\\BOARD>", {}},
        {"no NAME: board \"--\"", "<BOARD><PINID>4<\\PINID><VALUE>1<\\VALUE><\\BOARD>", {}},
        {"closing tag first ends the reading", "<\\BOARD><BOARD><NAME>B1<\\NAME><PINID>4<\\PINID><VALUE>1<\\VALUE><\\BOARD>", {}},
        {"empty", "", {}},
    };
    for (const Case& c : cases) {
        TheProject.Clear();
        TheProject.AddBoard(1, "B1", "FakeBoard", "<INPUTS>0<\\INPUTS><OUTPUTS>8<\\OUTPUTS>");
        FakeJournal::Clear();
        // The result is 0 even for an unknown board or an empty text, so the journal alone shows
        // whether a command took effect.
        EXPECT_EQ(0, TheProject.ApplyBoardPinCommands(c.text));
        EXPECT_EQ(c.sets, Sets()) << c.what;
    }
    // an equal value costs one read and no set
    TheProject.Clear();
    TheProject.AddBoard(1, "B1", "FakeBoard", "<INPUTS>0<\\INPUTS><OUTPUTS>8<\\OUTPUTS>");
    FakeJournal::Clear();
    TheProject.ApplyBoardPinCommands("<BOARD><NAME>B1<\\NAME><PINID>2<\\PINID><VALUE>0<\\VALUE><\\BOARD>");
    // The single read is how the command finds that the pin already holds the value.
    EXPECT_EQ(1u, FakeJournal::CallsOf("board", "GetPinValue").size());
    EXPECT_TRUE(Sets().empty());
}
