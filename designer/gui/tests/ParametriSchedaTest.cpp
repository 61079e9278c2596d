// The generic settings dialog: its rows per kind, the pin rows on a fake board, the answer
// it writes, and how it ends.
#include <wx/button.h>
#include <wx/propgrid/propgrid.h>
#include <wx/propgrid/props.h>

#include "DialogFixture.h"
#include "ParametriScheda.h"
#include "PromptProperties.h"

namespace {
// Builds one parameter block. In the C++ literal "\\" is a single backslash, so the closing tag
// reads "<\NAME>". The arguments go in unescaped. sel carries the entries of a CHOICE, parted by
// ";", and def the starting value.
wxString Param(const char* name, const char* type, const char* sel, const char* def)
{
    return wxString::Format("<PARAMETER>\n<NAME>%s<\\NAME>\n<TYPE>%s<\\TYPE>\n<SEL>%s<\\SEL>\n<DEFAULT>%s<\\DEFAULT>\n<\\PARAMETER>\n",
                            name, type, sel, def);
}

// Wraps parameter blocks into a whole description. A null title leaves the TITLE tag out
// altogether, which is how the pin test reaches the dialog's default title.
wxString Description(const wxString& params, const char* title = "Fake Settings")
{
    return wxString("<CAMERAPLUGIN>\n") + (title ? wxString::Format("<TITLE>%s<\\TITLE>\n", title) : wxString()) +
           params + "<\\CAMERAPLUGIN>\n";
}

// Flattens a row's choices to "label=value" texts, so that one comparison covers labels, values,
// order and count. Pass it rows that have choices, such as the enum, board and pin rows.
std::vector<std::string> Labels(wxPGProperty* p)
{
    std::vector<std::string> out;
    const wxPGChoices& c = p->GetChoices();
    for (unsigned i = 0; i < c.GetCount(); ++i)
        out.push_back(c.GetLabel(i).ToStdString() + "=" + std::to_string(c.GetValue(i)));
    return out;
}

// Gives the kind argument of every ListPins call on the fake board since the journal was last
// cleared, in call order. Clear the journal first, or earlier calls are counted too.
std::vector<std::string> ListPinsKinds()
{
    std::vector<std::string> out;
    for (const FakeCall& c : FakeJournal::CallsOf("board", "ListPins")) out.push_back(c.args);
    return out;
}

// Sends the button's event straight to the dialog. ProcessWindowEvent is synchronous, so the
// handler has run by the time this returns, and no real mouse input or visible window is needed.
void Click(wxDialog& dlg, int id)
{
    wxCommandEvent e(wxEVT_BUTTON, id);
    e.SetEventObject(dlg.FindWindow(id));
    dlg.ProcessWindowEvent(e);
}

class ParametriSchedaTest : public DialogTest {
protected:
    // A failed ASSERT leaves just this helper, not the calling test. The calling test then goes on
    // with the failure recorded.
    void AddBoard(int id, const char* name)
    {
        ASSERT_GT(TheProject.AddBoard(id, name, "FakeBoard", ""), 0);
    }
};
}

TEST_F(ParametriSchedaTest, OneRowOfTheRightClassPerKind)
{
    // Some values sit on an edge: "12ab" is no clean number, "int" differs from INT in letter case
    // alone, and "Board1;5" names a board that the project does not have.
    const wxString desc = Description(
        Param("Address", "STRING", "", "http://cam") + Param("Port", "INT", "", "12ab") +
        Param("Mode", "CHOICE", "Incoming;Outgoing;Automatic", "Outgoing") + Param("Clip", "FILE", "", "/a.avi") +
        Param("Folder", "FOLDER", "", "/srv") + Param("Network", "HEADER", "", "") +
        Param("Secret", "PASSWORD", "", "pw") + Param("Odd", "int", "", "kept") +
        Param("Relay", "PIN_OUT", "", "Board1;5"));
    ParametriScheda dlg(parent, desc);
    EXPECT_EQ("Fake Settings", dlg.GetTitle());
    wxPropertyGrid* g = dlg.grid;
    ASSERT_NE(nullptr, g);
    EXPECT_EQ(ParametriScheda::ID_GRID, g->GetId());

    EXPECT_NE(nullptr, dynamic_cast<wxStringProperty*>(g->GetPropertyByName("Address")));
    EXPECT_EQ("http://cam", g->GetPropertyByName("Address")->GetValueAsString());
    auto* port = dynamic_cast<wxIntProperty*>(g->GetPropertyByName("Port"));
    ASSERT_NE(nullptr, port);
    // The leading digits count and the rest is dropped: "12ab" gives 12.
    EXPECT_EQ(12, port->GetValue().GetLong());
    auto* mode = dynamic_cast<wxEnumProperty*>(g->GetPropertyByName("Mode"));
    ASSERT_NE(nullptr, mode);
    // The choice values are positions in SEL counted from 0, so the default "Outgoing" is
    // selection 1.
    EXPECT_EQ((std::vector<std::string>{"Incoming=0", "Outgoing=1", "Automatic=2"}), Labels(mode));
    EXPECT_EQ(1, mode->GetChoiceSelection());
    auto* clip = dynamic_cast<PromptFileProperty*>(g->GetPropertyByName("Clip"));
    ASSERT_NE(nullptr, clip);
    EXPECT_EQ("AVI files (*.avi)|*.avi| MPG files (*.mpg)|*.mpg", clip->GetAttribute(wxPG_FILE_WILDCARD).GetString());
    EXPECT_NE(nullptr, dynamic_cast<PromptDirProperty*>(g->GetPropertyByName("Folder")));
    EXPECT_TRUE(g->GetPropertyByName("Network")->IsCategory());
    auto* secret = g->GetPropertyByName("Secret");
    ASSERT_NE(nullptr, secret);
    EXPECT_TRUE(secret->GetAttribute(wxPG_STRING_PASSWORD).GetBool());
    // A TYPE naming no kind is a text row.
    EXPECT_NE(nullptr, dynamic_cast<wxStringProperty*>(g->GetPropertyByName("Odd")));
    EXPECT_EQ("kept", g->GetPropertyByName("Odd")->GetValueAsString());
    // No board in the project: the pin group has its two rows with nothing to choose.
    EXPECT_TRUE(g->GetPropertyByName("Relay")->IsCategory());
    // The number in "Board0" and "Pins0" counts pin parameters, not all parameters: Relay is the
    // ninth parameter here but the first with a pin.
    EXPECT_EQ((std::vector<std::string>{"NO BOARD=-1"}), Labels(g->GetPropertyByName("Board0")));
    EXPECT_EQ((std::vector<std::string>{"NO PIN=-1"}), Labels(g->GetPropertyByName("Pins0")));

    // Unshown use: "Update" without a modal loop writes the answer; a header has no value.
    dlg.WriteAnswer();
    // The types written can differ from those read: Odd's "int" comes back as STRING and Relay's
    // PIN_OUT as PIN. A choice is written by its label, not its position, and a missing board as
    // "NO BOARD;-1".
    const wxString want =
        "<RETURN>\n"
        "<PARAMETER>\n<NAME>Address<\\NAME>\n<TYPE>STRING<\\TYPE>\n<VALUE>http://cam<\\VALUE>\n<\\PARAMETER>\n"
        "<PARAMETER>\n<NAME>Port<\\NAME>\n<TYPE>INT<\\TYPE>\n<VALUE>12<\\VALUE>\n<\\PARAMETER>\n"
        "<PARAMETER>\n<NAME>Mode<\\NAME>\n<TYPE>CHOICE<\\TYPE>\n<VALUE>Outgoing<\\VALUE>\n<\\PARAMETER>\n"
        "<PARAMETER>\n<NAME>Clip<\\NAME>\n<TYPE>FILE<\\TYPE>\n<VALUE>/a.avi<\\VALUE>\n<\\PARAMETER>\n"
        "<PARAMETER>\n<NAME>Folder<\\NAME>\n<TYPE>FOLDER<\\TYPE>\n<VALUE>/srv<\\VALUE>\n<\\PARAMETER>\n"
        "<PARAMETER>\n<NAME>Network<\\NAME>\n<\\PARAMETER>\n"
        "<PARAMETER>\n<NAME>Secret<\\NAME>\n<TYPE>PASSWORD<\\TYPE>\n<VALUE>pw<\\VALUE>\n<\\PARAMETER>\n"
        "<PARAMETER>\n<NAME>Odd<\\NAME>\n<TYPE>STRING<\\TYPE>\n<VALUE>kept<\\VALUE>\n<\\PARAMETER>\n"
        "<PARAMETER>\n<NAME>Relay<\\NAME>\n<TYPE>PIN<\\TYPE>\n<VALUE>NO BOARD;-1<\\VALUE>\n<\\PARAMETER>\n"
        "<\\RETURN>\n";
    EXPECT_EQ(want.ToStdString(), dlg.text.ToStdString());
}

TEST_F(ParametriSchedaTest, PinRowsOnAFakeBoard)
{
    // The ids 5 and 7 differ from the rows' positions in the list, so a choice value that was a
    // position instead of a board id would show up below.
    AddBoard(5, "Board0x");
    AddBoard(7, "Board1");
    // Drops whatever adding the boards recorded, so that the calls compared below are the dialog's
    // own.
    FakeJournal::Clear();
    // The fake board: inputs 0..3 are kind 0, outputs 4..7 kind 2.
    const wxString desc = Description(Param("Relay", "PIN_OUT", "", "Board1;5") +
                                      Param("Sensor", "PIN_INP", "", "Board1;9") +
                                      Param("Any", "PIN", "", "Board1;2") + Param("Loose", "PIN", "", "Board1"),
                                      nullptr);
    ParametriScheda dlg(parent, desc);
    EXPECT_EQ("Impostazioni scheda", dlg.GetTitle());
    wxPropertyGrid* g = dlg.grid;
    // One run of calls per pin row: PIN_OUT asks for kinds 2 and 3, PIN_INP for 0 and 1, PIN for
    // 99. Loose names no pin and asks for nothing.
    EXPECT_EQ((std::vector<std::string>{"2", "3", "0", "1", "99"}), ListPinsKinds());
    EXPECT_EQ((std::vector<std::string>{"NO BOARD=-1", "Board0x=5", "Board1=7"}), Labels(g->GetPropertyByName("Board0")));
    EXPECT_EQ("Board1", g->GetPropertyByName("Board0")->GetValueAsString());
    EXPECT_EQ((std::vector<std::string>{"NO PIN=-1", "OUT0=4", "OUT1=5", "OUT2=6", "OUT3=7"}),
              Labels(g->GetPropertyByName("Pins0")));
    EXPECT_EQ(5, g->GetPropertyByName("Pins0")->GetValue().GetLong());
    EXPECT_EQ((std::vector<std::string>{"NO PIN=-1", "IN0=0", "IN1=1", "IN2=2", "IN3=3"}),
              Labels(g->GetPropertyByName("Pins1")));
    // A pin id the board does not have starts on "NO PIN".
    EXPECT_EQ(-1, g->GetPropertyByName("Pins1")->GetValue().GetLong());
    // Nine choices are "NO PIN" and the board's eight pins, as kind 99 gave inputs and outputs
    // together.
    EXPECT_EQ(9u, g->GetPropertyByName("Pins2")->GetChoices().GetCount());
    EXPECT_EQ(2, g->GetPropertyByName("Pins2")->GetValue().GetLong());
    // Without ";" the board row starts on "NO BOARD" and nothing is listed.
    EXPECT_EQ("NO BOARD", g->GetPropertyByName("Board3")->GetValueAsString());
    EXPECT_EQ((std::vector<std::string>{"NO PIN=-1"}), Labels(g->GetPropertyByName("Pins3")));

    // Choosing a board refills only its own pin row, with its own kind, and resets it.
    FakeJournal::Clear();
    // ChangePropertyValue acts like an edit by the user and sends the grid's change event, which
    // SetPropertyValue does not. The 5 is the id of Board0x, not a list position.
    ASSERT_TRUE(g->ChangePropertyValue("Board1", wxVariant(5L)));
    EXPECT_EQ((std::vector<std::string>{"0", "1"}), ListPinsKinds());
    EXPECT_EQ(-1, g->GetPropertyByName("Pins1")->GetValue().GetLong());
    EXPECT_EQ(5u, g->GetPropertyByName("Pins1")->GetChoices().GetCount());
    EXPECT_EQ(5, g->GetPropertyByName("Pins0")->GetValue().GetLong());
    EXPECT_EQ(2, g->GetPropertyByName("Pins2")->GetValue().GetLong());
    // -1 is the value of "NO BOARD"; choosing it must also take the old board's pins out of the
    // list.
    ASSERT_TRUE(g->ChangePropertyValue("Board0", wxVariant(-1L)));
    EXPECT_EQ((std::vector<std::string>{"NO PIN=-1"}), Labels(g->GetPropertyByName("Pins0")));
    EXPECT_EQ(-1, g->GetPropertyByName("Pins0")->GetValue().GetLong());
    ASSERT_TRUE(g->ChangePropertyValue("Pins1", wxVariant(3L)));

    dlg.WriteAnswer();
    // The reader yields the values in parameter order. Relay lost its board, Sensor moved to
    // Board0x and pin 3, Any was left alone, and Loose never had a board.
    SettingsValueReader r(dlg.text);
    std::vector<std::string> values;
    wxString v;
    while (r.Next(v)) values.push_back(v.ToStdString());
    EXPECT_EQ((std::vector<std::string>{"NO BOARD;-1", "Board0x;3", "Board1;2", "NO BOARD;-1"}), values);
    ExpectLocksFree();
}

TEST_F(ParametriSchedaTest, NameRowStaysOutOfTheAnswer)
{
    // The last two arguments add a row with that label and starting value. It is no parameter of
    // the description, so its value comes back in editedName and not in text.
    ParametriScheda dlg(parent, Description(Param("Address", "STRING", "", "a")), "Camera name", "Cam1");
    wxPropertyGrid* g = dlg.grid;
    ASSERT_NE(nullptr, g->GetPropertyByName("Camera name"));
    EXPECT_EQ("Cam1", g->GetPropertyByName("Camera name")->GetValueAsString());
    // A change of the name row is no board choice.
    FakeJournal::Clear();
    ASSERT_TRUE(g->ChangePropertyValue("Camera name", wxVariant("Cam2")));
    EXPECT_TRUE(ListPinsKinds().empty());
    dlg.WriteAnswer();
    EXPECT_EQ("Cam2", dlg.editedName);
    EXPECT_FALSE(dlg.text.Contains("Camera name"));
    EXPECT_FALSE(dlg.text.Contains("Cam2"));
    EXPECT_TRUE(dlg.text.Contains("<VALUE>a<\\VALUE>"));
}

TEST_F(ParametriSchedaTest, ATextThatWouldShiftTheValuesIsRefused)
{
    const wxString desc = Description(Param("Address", "STRING", "", "a") + Param("Pw", "PASSWORD", "", ""));
    ParametriScheda dlg(parent, desc, "Camera name", "Cam1");
    // One prompt is expected per refused answer, so this is set up again before the second
    // attempt.
    prompts.Expect("message", "Settings and names cannot contain \"<\\\"", "ok");
    // Written as it stands, this would close the value early and open a second one. A reader
    // taking values in order would then get "x" and "y" for one parameter, and any later value
    // would move by one place.
    dlg.grid->SetPropertyValue("Pw", "x<\\VALUE><VALUE>y");
    dlg.WriteAnswer();
    // text holds the description until an answer is accepted, so a refusal must leave it equal to
    // the input.
    EXPECT_EQ(desc, dlg.text);
    prompts.Expect("message", "Settings and names cannot contain \"<\\\"", "ok");
    // With the password put right, the name alone is at fault, which shows that the name row is
    // checked as well.
    dlg.grid->SetPropertyValue("Pw", "fine");
    dlg.grid->SetPropertyValue("Camera name", "<RESET><\\RESET>");
    dlg.WriteAnswer();
    EXPECT_EQ(desc, dlg.text);
    // Before an accepted answer editedName still holds the row's label, not the name "Cam1".
    EXPECT_EQ("Camera name", dlg.editedName);
    // The input is kept: putting the name right is enough.
    dlg.grid->SetPropertyValue("Camera name", "Cam1");
    dlg.WriteAnswer();
    EXPECT_TRUE(dlg.text.Contains("<VALUE>fine<\\VALUE>"));
    EXPECT_EQ("Cam1", dlg.editedName);
}

TEST_F(ParametriSchedaTest, RealModalRunsEndAsTheirButtonsSay)
{
    const wxString desc = Description(Param("Address", "STRING", "", "a") + Param("Port", "INT", "", "7"));
    {
        ParametriScheda dlg(parent, desc);
        // Queued before ShowModal because that call blocks; the click runs once the modal loop
        // handles pending events.
        dlg.CallAfter([&dlg] { Click(dlg, ParametriScheda::ID_CANCEL); });
        EXPECT_EQ(0, dlg.ShowModal());
        EXPECT_EQ(desc, dlg.text);
    }
    {
        ParametriScheda dlg(parent, desc);
        dlg.CallAfter([&dlg] { dlg.Close(); });
        // Closing the window need not give the same code as Cancel. What counts is that it is not
        // 1, the result of Update.
        EXPECT_NE(1, dlg.ShowModal());
        EXPECT_EQ(desc, dlg.text);
    }
    {
        // Filled and confirmed from inside its own loop.
        ParametriScheda dlg(parent, desc, "Camera name", "Cam1");
        bool wasModal = false;
        // Capturing the locals by reference works because ShowModal returns, with this lambda
        // done, before they go out of scope.
        dlg.CallAfter([&dlg, &wasModal] {
            wasModal = dlg.IsModal();
            dlg.grid->ChangePropertyValue("Address", wxVariant("http://127.0.0.1:8080/"));
            dlg.grid->ChangePropertyValue("Port", wxVariant(42L));
            Click(dlg, ParametriScheda::ID_UPDATE);
        });
        EXPECT_EQ(1, dlg.ShowModal());
        EXPECT_TRUE(wasModal);
        EXPECT_EQ("Cam1", dlg.editedName);
        SettingsValueReader r(dlg.text);
        wxString v;
        ASSERT_TRUE(r.Next(v));
        EXPECT_EQ("http://127.0.0.1:8080/", v);
        ASSERT_TRUE(r.Next(v));
        EXPECT_EQ("42", v);
    }
    ExpectLocksFree();
}

TEST_F(ParametriSchedaTest, LayoutFollowsTheClientSize)
{
    const ParametriScheda::Rects r = ParametriScheda::LayoutRects(300, 700);
    // The grid leaves 60 pixels for the buttons: 700 - 60 = 640. The buttons are 28 high, start 58
    // and 29 pixels above the bottom edge (642 and 671), and are 300 - 2 = 298 wide.
    EXPECT_EQ(wxRect(0, 0, 300, 640), r.grid);
    EXPECT_EQ(wxRect(1, 642, 298, 28), r.update);
    EXPECT_EQ(wxRect(1, 671, 298, 28), r.cancel);
    const ParametriScheda::Rects tiny = ParametriScheda::LayoutRects(1, 10);
    // Sizes stop at 0 while positions may go negative: the grid height 10 - 60 and the button
    // width 1 - 2 become 0, but the button's top stays at 10 - 58 = -48.
    EXPECT_EQ(wxRect(0, 0, 1, 0), tiny.grid);
    EXPECT_EQ(wxRect(1, -48, 0, 28), tiny.update);
}
