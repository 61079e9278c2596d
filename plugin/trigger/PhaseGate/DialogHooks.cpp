/*
 * Connects the shared settings dialog to a trigger that watches two board pins as well as motion.
 * BuildGrid fills the grid from a snapshot of the record, GridChanged refills a pin list when its
 * board changes, and Apply reads the grid back and stores it through ApplyGridValues, which takes
 * the locks. Pin answers become lamps on the view, and the outline callback made by Style combines
 * those lamps with the motion state. Properties are looked up by name, so the names used in
 * BuildGrid, Apply and GridChanged must agree.
 */
#include "DialogHooks.h"

#include <wx/arrstr.h>
#include <wx/propgrid/advprops.h>
#include <wx/propgrid/propgrid.h>

#include "BoardPlugin.h"
#include "GridForm.h"
#include "GridValues.h"
#include "PinAnswer.h"

namespace phasegate {

namespace {

const char kNoBoard[] = "NO BOARD";
const char kNoPin[] = "NO PIN";

wxPGChoices BoardChoices(const std::vector<trigger::BoardEntry>& boards)
{
    wxPGChoices c;
    // The other values are positions in the board list and serve only to select an entry; the
    // record keeps the board's name, because Apply reads the text shown.
    c.Add(kNoBoard, -1);
    for (size_t i = 0; i < boards.size(); ++i) c.Add(boards[i].name, static_cast<int>(i));
    return c;
}

int BoardValue(const std::vector<trigger::BoardEntry>& boards, const wxString& name)
{
    int value = -1;
    // The loop ends at the first match, so of two boards with one name the earlier is selected,
    // the same one PinChoices lists. An unknown name leaves -1, the NO BOARD entry.
    for (size_t i = 0; i < boards.size() && value < 0; ++i)
        if (boards[i].name == name) value = static_cast<int>(i);
    return value;
}

// "NO PIN", then the input pins of the board of that name (none when there is no such board).
wxPGChoices PinChoices(const std::vector<trigger::BoardEntry>& boards, const wxString& boardName)
{
    wxPGChoices c;
    c.Add(kNoPin, -1);
    for (const trigger::BoardEntry& b : boards) {
        if (b.name != boardName) continue;
        wxArrayString names;
        wxArrayInt ids;
        b.board->ListPins(&names, &ids, PIN_KIND_INPUT_A);
        // Stops at the shorter list, so uneven answers from a board are not read past their end.
        // The value of an entry is the pin's id, not its position: a first pin with id 7 is stored
        // as 7.
        for (size_t i = 0; i < names.size() && i < ids.size(); ++i) c.Add(names[i], ids[i]);
        break;
    }
    return c;
}

wxPGProperty* Choice(const wxString& label, const wxString& name, wxPGChoices choices, int value)
{
    auto* p = new wxEnumProperty(label, name, choices);
    p->SetValue(value);
    return p;
}

// The value of an enumeration; fallback when nothing of its list is selected (a stored pin
// the board no longer lists stays as it was).
int ChoiceValue(wxPropertyGrid& grid, const char* name, int fallback)
{
    wxPGProperty* p = grid.GetProperty(name);
    if (!p || p->GetChoiceSelection() == wxNOT_FOUND) return fallback;
    return p->GetValue().GetLong();
}

// In range: the dialog accepted the grid before it is read.
int IntValue(wxPropertyGrid& grid, const char* name) { return static_cast<int>(GridIntValue(&grid, name, 0)); }

}  // namespace

void DialogHooks::BuildGrid(wxPropertyGrid& grid, const std::vector<trigger::BoardEntry>& boards)
{
    // One snapshot for the whole grid. Its locks are released again on return, so none of them is
    // held while the boards list their pins.
    const GridValues v = CurrentValues(trigger_.record());
    grid.Append(new wxPropertyCategory("Trigger Parameters", "PROPTRIG"));
    grid.Append(new wxPropertyCategory("IO Parameters", "SIGTRIG"));
    grid.Append(Choice("YELLOW Signal Board", "YELLOWBOARD", BoardChoices(boards), BoardValue(boards, v.yellowBoard)));
    grid.Append(Choice("YELLOW Input Pin", "YELLOWPIN", PinChoices(boards, v.yellowBoard), v.yellowPin));
    grid.Append(Choice("RED Signal Board", "REDBOARD", BoardChoices(boards), BoardValue(boards, v.redBoard)));
    grid.Append(Choice("RED Input Pin", "REDPIN", PinChoices(boards, v.redBoard), v.redPin));
    wxPGChoices logic;
    logic.Add("DIRECT LOGIC", 0);
    logic.Add("NEGATE LOGIC", 1);
    grid.Append(Choice("Signals Logic", "SIGLOGIC", logic, v.logic));
    // A disabled limit is stored and shown as -1. Entering 0 has the same effect, as
    // ApplyGridValues turns it into -1.
    grid.Append(new wxIntProperty("Minimum Allowed Yellow Time (10th of sec) [-1 disable]", "MINYELLOW", v.minYellow));
    grid.Append(new wxIntProperty("Maximum Allowed Yellow Time (s) [-1 disable]", "MAXYELLOW", v.maxYellow));
    grid.Append(new wxIntProperty("Maximum Allowed Red Time (s) [-1 disable]", "MAXRED", v.maxRed));
    grid.Append(new wxIntProperty("Trigger Delay (10th of sec)", "REDDELAY", v.delay));
    grid.Append(new wxPropertyCategory("Motion Parameters", "MOTTRIG"));
    grid.Append(new wxIntProperty("Motion Sensivity (0=min 100=max)", "MOTSENS", v.sensitivity));
    grid.Append(new wxIntProperty("Motion Persistence (ms)", "MOTPERS", v.persistence));
}

void DialogHooks::Apply(wxPropertyGrid& grid)
{
    // Supplies the fallbacks for lists with nothing selected. If the record holds pin 5 and the
    // board lists only 0 to 3, pin 5 is stored again.
    const GridValues current = CurrentValues(trigger_.record());
    GridValues v;
    v.redBoard = grid.GetPropertyValueAsString("REDBOARD");
    v.redPin = ChoiceValue(grid, "REDPIN", current.redPin);
    v.yellowBoard = grid.GetPropertyValueAsString("YELLOWBOARD");
    v.yellowPin = ChoiceValue(grid, "YELLOWPIN", current.yellowPin);
    v.logic = ChoiceValue(grid, "SIGLOGIC", current.logic);
    v.maxRed = IntValue(grid, "MAXRED");
    v.maxYellow = IntValue(grid, "MAXYELLOW");
    v.minYellow = IntValue(grid, "MINYELLOW");
    v.delay = IntValue(grid, "REDDELAY");
    v.sensitivity = IntValue(grid, "MOTSENS");
    v.persistence = IntValue(grid, "MOTPERS");
    ApplyGridValues(v, trigger_.record());
}

void DialogHooks::GridChanged(wxPropertyGridEvent& event, wxPropertyGrid& grid,
                              const std::vector<trigger::BoardEntry>& boards)
{
    const wxString changed = event.GetPropertyName();
    // Only the two board properties have a list that depends on them; any other change is skipped,
    // so that it goes on to further handlers.
    const char* pin = changed == "YELLOWBOARD" ? "YELLOWPIN" : changed == "REDBOARD" ? "REDPIN" : nullptr;
    if (!pin) {
        event.Skip();
        return;
    }
    wxPGProperty* p = grid.GetProperty(pin);
    if (!p) return;
    wxPGChoices pins = PinChoices(boards, grid.GetPropertyValueAsString(changed));
    p->SetChoices(pins);
    // A pin id belongs to its board: keeping 3 after a change would quietly select pin 3 of the
    // new one. The new list is set first, since it has to contain the -1 of NO PIN.
    p->SetValue(-1);
    grid.RefreshProperty(p);
}

void DialogHooks::PinAnswer(const wxString& pinStates, trigger::ViewFrame& view)
{
    PinLamps lamps;
    // An answer that yields no lamps leaves the last ones showing.
    if (!LampsFromAnswer(pinStates, trigger_.record(), lamps)) return;
    view.SetLamps(lamps);
    view.Refresh(false);
}

void DialogHooks::Measure(const cv::Mat& crop) { trigger_.MeasureHoldingImageLock(crop); }

trigger::ViewStyle DialogHooks::Style()
{
    trigger::ViewStyle style;
    style.lamps = true;
    Record& record = trigger_.record();
    // The view calls this after Style has returned, so it captures the trigger's record and no
    // local object; the trigger must outlive the view.
    style.idleOutline = [&record](trigger::ViewFrame& view) {
        int redPin;
        {
            // Held only for copying the pin, and released before the view is called.
            std::lock_guard<std::mutex> phase(record.phaseLock);
            redPin = record.phase.redPin;
        }
        // A trigger without a red pin is always armed.
        if (redPin < 0) view.SetLamps(PinLamps{1, 0, 0});
        // Red needs motion and a lit red lamp together. Without a red pin the lamps have just been
        // set, so motion alone decides.
        const bool red = record.motionState.load() == 1 && view.Lamps().red != 0;
        return red ? wxColour(250, 50, 50) : wxColour(50, 250, 50);
    };
    return style;
}

}  // namespace phasegate
