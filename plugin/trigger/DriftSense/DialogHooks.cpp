/*
 * Fills the settings grid from the trigger's record and writes the edited values back to it.
 * BuildGrid and Apply are tied together only by the property names, such as "DELAY", so a name
 * changed in one must change in the other. The view's outline colour is read from the same record.
 */
#include "DialogHooks.h"

#include <wx/propgrid/advprops.h>
#include <wx/propgrid/propgrid.h>

#include "GridForm.h"
#include "GridValues.h"

namespace driftsense {

namespace {
wxPGProperty* Choice(const wxString& label, const wxString& name, wxPGChoices choices, int value)
{
    auto* p = new wxEnumProperty(label, name, choices);
    // Selects by the choice's value, not its position: TRANSITION stands first in its list but has
    // the value 1.
    p->SetValue(value);
    return p;
}

int ChoiceValue(wxPropertyGrid& grid, const char* name, int fallback)
{
    wxPGProperty* p = grid.GetProperty(name);
    // A missing property or one without a selection keeps the caller's fallback.
    if (!p || p->GetChoiceSelection() == wxNOT_FOUND) return fallback;
    return p->GetValue().GetLong();
}

// In range: the dialog accepted the grid before it is read.
int IntValue(wxPropertyGrid& grid, const char* name) { return static_cast<int>(GridIntValue(&grid, name, 0)); }
}  // namespace

void DialogHooks::BuildGrid(wxPropertyGrid& grid, const std::vector<trigger::BoardEntry>&)
{
    const GridValues v = CurrentValues(trigger_.record());
    grid.Append(new wxPropertyCategory("Trigger Parameters", "PROPTRIG"));
    wxPGChoices logic;
    logic.Add("DIRECT LOGIC", 0);
    logic.Add("NEGATE LOGIC", 1);
    grid.Append(Choice("Signals Logic", "LOGICMODE", logic, v.logic));
    wxPGChoices mode;
    mode.Add("TRANSITION", 1);
    mode.Add("LEVEL", 0);
    grid.Append(Choice("Logic Mode", "OPMODE", mode, v.mode));
    grid.Append(new wxIntProperty("Signal Duration (s) (only for transition mode)", "DURATION", v.duration));
    grid.Append(new wxIntProperty("Trigger Delay (10th of sec)", "DELAY", v.delay));
    grid.Append(new wxPropertyCategory("Motion Parameters", "MOTTRIG"));
    grid.Append(new wxIntProperty("Motion Sensivity (0=min 100=max)", "MOTSENS", v.sensitivity));
    grid.Append(new wxIntProperty("Motion Persistence (Frames)", "MOTPERS", v.persistence));
}

void DialogHooks::Apply(wxPropertyGrid& grid)
{
    // Read before anything is written, as the fallback for the two choices; the four numbers don't
    // use it.
    const GridValues current = CurrentValues(trigger_.record());
    GridValues v;
    v.mode = ChoiceValue(grid, "OPMODE", current.mode);
    v.logic = ChoiceValue(grid, "LOGICMODE", current.logic);
    v.delay = IntValue(grid, "DELAY");
    v.duration = IntValue(grid, "DURATION");
    v.sensitivity = IntValue(grid, "MOTSENS");
    v.persistence = IntValue(grid, "MOTPERS");
    ApplyGridValues(v, trigger_.record());
}

void DialogHooks::Measure(const cv::Mat& crop) { trigger_.MeasureHoldingImageLock(crop); }

trigger::ViewStyle DialogHooks::Style()
{
    trigger::ViewStyle style;
    Record& record = trigger_.record();
    // The record is captured by reference and read whenever the outline is drawn, so the colour
    // follows the output: red at 1, green otherwise. The trigger must therefore outlive the
    // returned style.
    style.idleOutline = [&record](trigger::ViewFrame&) {
        return record.triggerOutput.load() == 1 ? wxColour(250, 50, 50) : wxColour(50, 250, 50);
    };
    return style;
}

}  // namespace driftsense
