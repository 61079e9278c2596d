// The settings dialog's property grid: every setting of the integrator, the board and pin
// choices built from the project's boards, and applying the grid to the tracker.
#include "SettingsDlg.h"

#include <wx/intl.h>
#include <wx/propgrid/advprops.h>
#include <wx/propgrid/props.h>

#include "GridForm.h"
#include "TransitTracker.h"

namespace signalwatch {

namespace {

// Decides which property class a row gets in CreateGrid and how ApplyGrid reads it back. A new
// kind needs a case in both switches.
enum class Kind { Int, Text, Folder, YesNo, Direction, Board, InputPin, OutputPin };

// One row of the grid, either a category or a setting. Building and applying both walk the same
// rows, so a setting added to the table is shown and stored without further code, unless its kind
// or name needs special handling.
struct Item {
    const char* category;       // label of a new category, or null to stay in the last one
    const char* categoryName;
    const char* label;          // null for a category without properties
    const char* name;
    Kind kind;
    // Pointers to members, used as s.*number or s.*text on whichever settings object is at hand. A
    // setting fills just one of them: text for Text, Folder and Board, number for the other kinds.
    // A category has both null.
    int SignalSettings::*number;
    wxString SignalSettings::*text;
};

#define INT(label, name, field) {nullptr, nullptr, label, name, Kind::Int, &SignalSettings::field, nullptr}
#define YESNO(label, name, field) {nullptr, nullptr, label, name, Kind::YesNo, &SignalSettings::field, nullptr}
// The kind is only a filler here: both loops test the category first and skip the row before
// looking at the kind or the null member pointers.
#define CATEGORY(label, name) {label, name, nullptr, nullptr, Kind::Int, nullptr, nullptr}

// The row order is the display order, and a setting belongs to the category above it. The names
// are the keys for GetProperty and must be unique. The board and pin names are also compared as
// text in PinOf, IsAlive, PinChoices and CreateGrid, so renaming one means changing it there too.
const Item kItems[] = {
    CATEGORY("Gate Parameters", "PROPTRIG"),
    CATEGORY("Transit Settings", "TRSETS"),
    INT("Lane ID", "LANEID", laneId),
    {nullptr, nullptr, "Town", "TOWN", Kind::Text, nullptr, &SignalSettings::town},
    {nullptr, nullptr, "Address", "ADDRESS", Kind::Text, nullptr, &SignalSettings::address},
    {nullptr, nullptr, "Transit Direction", "TRDIR", Kind::Direction, &SignalSettings::direction, nullptr},
    {nullptr, nullptr, "Image Folder", "IMGFOLDER", Kind::Folder, nullptr, &SignalSettings::imageFolder},
    YESNO("Use Subfolders", "USESUBF", useSubfolders),
    CATEGORY("Elaboration Settings", "PROCSETS"),
    INT("Trajectory minimun length", "RECLEN", recLen),
    INT("Trajectory holding time (ms)", "CONSERR", consErr),
    INT("Num. Min. Recurrence", "NUMMINREC", numMinRec),
    INT("Min. Char Difference", "MINCHAR", minChar),
    INT("Same Plate Timeout (ms)", "TIMEOUT", timeout),
    CATEGORY("OCR Camera Settings", "OCRSETS"),
    INT("Pre LPR OCR Frames", "NFRAMEOCRBEF", preOcr),
    INT("Post LPR OCR Frames", "NFRAMEOCRPOST", postOcr),
    INT("Frames OCR Delay (ms)", "DELAYOCR", delayOcr),
    CATEGORY("Scene Camera Settings", "SCENESETS"),
    INT("Pre LPR Scene Frames", "NFRAMESCENEBEF", preScene),
    INT("Post LPR Scene Frames", "NFRAMESCENEPOST", postScene),
    INT("Frames Scene Delay (ms)", "DELAYSCENE", delayScene),
    CATEGORY("Database Settings", "DBSETS"),
    YESNO("Check Whitelist", "CHECKWHITE", checkWhite),
    YESNO("Check Blacklist", "CHECKBLACK", checkBlack),
    INT("Whitelist Tolerance", "WHITETOL", whiteTol),
    INT("Blacklist Tolerance", "BLACKTOL", blackTol),
    CATEGORY("Trafficlight Settings", "TLSETS"),
    CATEGORY("Yellow Light Pin", "YELSETS"),
    {nullptr, nullptr, "Board", "YELLOWBOARD", Kind::Board, nullptr, &SignalSettings::yellowBoard},
    {nullptr, nullptr, "Input Pin", "YELLOWPIN", Kind::InputPin, &SignalSettings::yellowPin, nullptr},
    CATEGORY("Red Light Pin", "REDSETS"),
    {nullptr, nullptr, "Board", "REDBOARD", Kind::Board, nullptr, &SignalSettings::redBoard},
    {nullptr, nullptr, "Input Pin", "REDPIN", Kind::InputPin, &SignalSettings::redPin, nullptr},
    CATEGORY("Alive Pin", "ALIVESETS"),
    {nullptr, nullptr, "Board", "ALIVEBOARD", Kind::Board, nullptr, &SignalSettings::aliveBoard},
    {nullptr, nullptr, "Output Pin", "ALIVEPIN", Kind::OutputPin, &SignalSettings::alivePin, nullptr},
    CATEGORY("Alarm Management", "ALMMAN"),
    YESNO("Check Error while saving transit data", "ERRTRANSIT", errTransit),
    YESNO("Check Error Memory Full", "ERRMEMORY", errMemory),
    YESNO("Check Error Camera Transmission", "ERRCAMERA", errCamera),
    YESNO("Check Error OCR recognition", "ERROCR", errOcr),
    INT("Maximum Time Camera Error (s)", "CAMERATIME", cameraTime),
    INT("Maximum Time OCR Error (min)", "OCRTIME", ocrTime),
};

#undef INT
#undef YESNO
#undef CATEGORY

}  // namespace

const char kPhaseGateNote[] =
    "A red-light lane needs a PhaseGate trigger: without one every crossing is stored as a violation, "
    "on green too.";

namespace {

// The pin property that a board property governs.
const char* PinOf(const wxString& boardProperty)
{
    if (boardProperty == "YELLOWBOARD") return "YELLOWPIN";
    if (boardProperty == "REDBOARD") return "REDPIN";
    if (boardProperty == "ALIVEBOARD") return "ALIVEPIN";
    // Null means the property governs no pin, and OnPropertyChanged then leaves the change until
    // the grid is applied.
    return nullptr;
}

// Marks the two rows that ApplyGrid leaves untouched unless it is called with withAlive.
bool IsAlive(const char* name) { return wxString(name) == "ALIVEBOARD" || wxString(name) == "ALIVEPIN"; }

}  // namespace

// Null when no loaded board has the name. The boards list keeps ownership, so the pointer is good
// only until CloseDevices clears it.
BoardPlugin* SettingsDlg::FindBoard(const wxString& name) const
{
    BoardPlugin* found = nullptr;
    for (const BoardEntry& b : boards)
        if (b.name == name && b.board) found = b.board.get();   // the last of that name
    return found;
}

wxPGChoices SettingsDlg::PinChoices(const wxString& board, const char* pinProperty) const
{
    wxPGChoices choices;
    // Always present, so -1 is a valid value for each pin property even when the board is unknown
    // and the list ends here.
    choices.Add("NO PIN", -1);
    BoardPlugin* plugin = FindBoard(board);
    if (!plugin) return choices;
    wxArrayString names;
    wxArrayInt ids;
    // The alive pin is an output, so both output kinds are offered; the light pins are read and
    // list inputs only.
    if (wxString(pinProperty) == "ALIVEPIN") {
        plugin->ListPins(&names, &ids, PIN_KIND_OUTPUT_A);
        plugin->ListPins(&names, &ids, PIN_KIND_OUTPUT_B);
    } else {
        plugin->ListPins(&names, &ids, PIN_KIND_INPUT_A);
    }
    // Stops at the shorter array: three names with two ids give two choices, never one without an
    // id.
    for (size_t i = 0; i < names.size() && i < ids.size(); ++i) choices.Add(names[i], ids[i]);
    return choices;
}

// A choice's value is the board's index in the boards list: with boards A and B and B configured,
// the value is 1. If two share a name the later one is selected, as in FindBoard. An unknown name
// leaves -1, "NO BOARD".
void SettingsDlg::AppendBoardChoice(const char* label, const char* name, const wxString& configured)
{
    wxPGChoices choices;
    choices.Add("NO BOARD", -1);
    int value = -1;
    for (size_t i = 0; i < boards.size(); ++i) {
        choices.Add(boards[i].name, static_cast<int>(i));
        if (boards[i].name == configured) value = static_cast<int>(i);
    }
    grid->Append(new wxEnumProperty(wxGetTranslation(label), name, choices, value));
}

void SettingsDlg::AppendPinChoice(const char* label, const char* name, const wxString& board, int configured)
{
    wxPGChoices choices = PinChoices(board, name);
    auto* prop = new wxEnumProperty(wxGetTranslation(label), name, choices, -1);
    grid->Append(prop);
    // A pin the board does not list is not replaced. If 7 is configured but not offered, the
    // property shows no value, 7 is remembered under the property's name, and EnumValue returns it
    // when the grid is applied.
    if (choices.Index(configured) != wxNOT_FOUND) {
        prop->SetValue(static_cast<long>(configured));
    } else {
        unlisted[name] = configured;
        prop->SetValueToUnspecified();
    }
}

// Fills the grid from the tracker's current settings. It runs once, from the constructor, after
// the boards have been read.
void SettingsDlg::CreateGrid()
{
    grid = new wxPropertyGrid(this, ID_PROPERTY_GRID, wxDefaultPosition, wxDefaultSize,
                              wxPG_SPLITTER_AUTO_CENTER | wxPG_DEFAULT_STYLE);
    const SignalSettings& s = tracker->settings;
    wxPGChoices yesNo, direction;
    yesNo.Add("YES", 1);
    yesNo.Add("NO", 0);
    direction.Add("INCOMING", 0);
    direction.Add("OUTGOING", 1);
    // Lets the help string set on the traffic-light category appear as a tooltip.
    grid->SetExtraStyle(wxPG_EX_HELP_AS_TOOLTIPS);
    for (const Item& item : kItems) {
        if (item.category) {
            wxPGProperty* category =
                grid->Append(new wxPropertyCategory(wxGetTranslation(item.category), item.categoryName));
            // Crossings are violations whatever the light shows unless a trigger gates the lane.
            if (wxString(item.categoryName) == "TLSETS") category->SetHelpString(kPhaseGateNote);
            continue;
        }
        const wxString label = wxGetTranslation(item.label);
        switch (item.kind) {
        case Kind::Int:
            grid->Append(new wxIntProperty(label, item.name, s.*item.number));
            break;
        case Kind::Text:
            grid->Append(new wxStringProperty(label, item.name, s.*item.text));
            break;
        case Kind::Folder:
            grid->Append(new wxDirProperty(label, item.name, s.*item.text));
            break;
        case Kind::YesNo:
        case Kind::Direction: {
            wxPGChoices& choices = item.kind == Kind::YesNo ? yesNo : direction;
            auto* prop = new wxEnumProperty(label, item.name, choices, 0);
            grid->Append(prop);
            // Only 0 and 1 are offered. Another stored number, such as 2, is shown as unspecified
            // and remembered, so applying an untouched grid writes 2 back instead of changing it
            // to YES or NO.
            const int value = s.*item.number;
            if (choices.Index(value) != wxNOT_FOUND) {
                prop->SetValue(static_cast<long>(value));
            } else {
                unlisted[item.name] = value;
                prop->SetValueToUnspecified();
            }
            break;
        }
        case Kind::Board:
            AppendBoardChoice(item.label, item.name, s.*item.text);
            break;
        case Kind::InputPin:
        case Kind::OutputPin: {
            // The first pin list follows the board in the settings; later board changes in the
            // grid go through OnPropertyChanged.
            const wxString board = wxString(item.name) == "YELLOWPIN" ? s.yellowBoard
                                   : wxString(item.name) == "REDPIN"  ? s.redBoard
                                                                      : s.aliveBoard;
            AppendPinChoice(item.label, item.name, board, s.*item.number);
            break;
        }
        }
    }
}

// Returns the value to store for a choice property. A picked choice wins over a remembered one, so
// an old entry in unlisted does no harm once the user has chosen. Without either, or without the
// property, the result is -1.
int SettingsDlg::EnumValue(const char* name) const
{
    wxPGProperty* prop = grid->GetProperty(name);
    if (!prop) return -1;
    if (prop->IsValueUnspecified() || prop->GetChoiceSelection() < 0) {
        auto it = unlisted.find(name);
        return it != unlisted.end() ? it->second : -1;
    }
    // The selection is a position, not the value: YES is at position 0 but stands for 1, NO at
    // position 1 stands for 0.
    return prop->GetChoices().GetValue(static_cast<unsigned>(prop->GetChoiceSelection()));
}

// Keeps a pin list in step with its board. Only the grid changes here; the tracker sees the new
// board and pin when ApplyGrid runs.
void SettingsDlg::OnPropertyChanged(wxPropertyGridEvent& event)
{
    wxPGProperty* prop = event.GetProperty();
    if (!prop) return;
    const char* pinName = PinOf(prop->GetName());
    if (!pinName) return;   // other changes wait until they are applied
    const int index = prop->GetChoiceSelection();
    // The label is the board's name, which PinChoices needs to find it. "NO BOARD" is also the
    // text ApplyGrid stores when nothing is selected.
    const wxString board = index >= 0 ? prop->GetChoices().GetLabel(static_cast<unsigned>(index)) : wxString("NO BOARD");
    wxPGProperty* pin = grid->GetProperty(pinName);
    if (!pin) return;
    pin->SetChoices(PinChoices(board, pinName));
    // The remembered number belonged to the former board. Left in place, EnumValue could still
    // return it for the new one.
    unlisted.erase(pinName);
    // Falls back to "NO PIN", because the same id may mean another pin on the new board. The user
    // has to pick the pin again after each board change.
    pin->SetValue(-1L);
    grid->RefreshProperty(pin);
}

void SettingsDlg::ApplyGrid(bool withAlive)
{
    // Starts from a full copy, so values that are skipped below, such as the alive pair or a
    // missing property, keep what the tracker has.
    SignalSettings s = tracker->settings;
    for (const Item& item : kItems) {
        if (item.category || (!withAlive && IsAlive(item.name))) continue;
        wxPGProperty* prop = grid->GetProperty(item.name);
        if (!prop) continue;
        switch (item.kind) {
        case Kind::Int:
            // The 0 is the fallback value passed along for the read.
            s.*item.number = static_cast<int>(GridIntValue(grid, item.name, 0));   // accepted in range
            break;
        case Kind::Text:
        case Kind::Folder:
            s.*item.text = prop->GetValueAsString();
            break;
        case Kind::YesNo:
        case Kind::Direction:
        case Kind::InputPin:
        case Kind::OutputPin:
            // Stores the choice's value, or the remembered one if the setting matched no choice
            // and the user picked none.
            s.*item.number = EnumValue(item.name);
            break;
        case Kind::Board: {
            const int index = prop->GetChoiceSelection();
            // Stores the board's name, not its index, since indexes depend on which boards were
            // loaded this time.
            s.*item.text = index >= 0 ? prop->GetChoices().GetLabel(static_cast<unsigned>(index)) : wxString("NO BOARD");
            break;
        }
        }
    }
    // The working line becomes the saved one.
    s.savedStop = tracker->GetStopLine();
    // The tracker gets all changes in one call, the stop line included. From now on, closing
    // without saving returns to this line.
    tracker->ApplySettings(s);
}

}  // namespace signalwatch
