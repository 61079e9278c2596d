/*
 * Builds the rows of a lane settings grid from a LaneRowSetup and reads the user's entries back
 * out. Two functions fill the setup with different defaults, AppendLaneRows turns it into
 * properties, and the later calls find those properties by name. The names are therefore the
 * contract between writing and reading. Choice rows hold the value of an entry, not its position,
 * and -1 stands for no choice throughout. The item lists are snapshots of TheProject, so a row
 * changes only when SetRowChoices replaces its entries.
 */
#include "LaneRows.h"

#include <algorithm>
#include <climits>
#include <wx/intl.h>
#include <wx/propgrid/props.h>

#include "GridValues.h"
#include "Project.h"

namespace {

wxPGChoices YesNo()
{
    wxPGChoices c;
    c.Add("Yes", 1);
    c.Add("No", 0);
    return c;
}

wxPGChoices FrameDims()
{
    wxPGChoices c;
    c.Add("Full frame", 0);
    c.Add("Half", 1);
    c.Add("Quarter", 2);
    return c;
}

// An enumeration whose initial value may be carried by no entry (then none is chosen).
wxEnumProperty* Choice(const wxString& label, const wxString& name, const wxPGChoices& choices, int value)
{
    wxPGChoices copy(choices);
    auto* p = new wxEnumProperty(label, name, copy, 0);
    // A long is matched against the entries' values. The null variant leaves the row blank, where
    // otherwise the constructor's initial value would stay in force.
    if (choices.Index(value) >= 0) p->SetValue(static_cast<long>(value));
    else p->SetValue(wxVariant());
    return p;
}

// Pins to the nearest limit instead of wrapping: 5000000000 becomes 2147483647, where a plain cast
// would give the plausible-looking 705032704.
std::int32_t ToInt32(std::int64_t v) { return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX)); }

}  // namespace

LaneRowSetup NewLaneRows()
{
    LaneRowSetup s;
    s.firstLabel = _("Add New ROI");
    s.firstName = "PROPADDROI";
    s.id = TheProject.GetNextLaneId();
    s.bufferLabel = _("Images Buffer Length");
    s.bufferLen = 5;
    s.shape = "0,0; 1000, 0; 1000, 1000; 0, 1000";
    s.frameDim = 1;
    s.minLabel = _("Char Min Height");
    s.maxLabel = _("Char Max Height");
    s.minCar = 18;
    s.maxCar = 50;
    s.droix = 10;
    s.droiy = 20;
    s.cameraCategory = "CAMERA_";
    // The empty text means no "none" entry. Without cameras the list is empty, so the 0 below
    // matches nothing and the row starts blank.
    s.cameras = CameraChoices(wxString());
    s.camera = TheProject.cameras.GetCount() > 0 ? TheProject.cameras[0].id : 0;
    s.triggers = TriggerChoices(_("No trigger"));
    s.integrators = IntegratorChoices(_("No Lane"));
    // The "none" entries carry -1, so 0 selects something only if an item has id 0. Otherwise the
    // row starts blank, which ChosenValue reports as -1, the same as "none".
    s.trigger = 0;
    s.integrator = 0;
    return s;
}

LaneRowSetup LanePaneRows()
{
    LaneRowSetup s;
    s.firstLabel = _("Modify ROI Parameters");
    s.id = 1;
    s.bufferLabel = _("Images Buffer Len");
    s.bufferLen = 20;
    s.frameDim = 0;
    s.minLabel = _("Min Char Height");
    s.maxLabel = _("Max Char Height");
    s.minCar = 2;
    s.maxCar = 2;
    s.droix = 20;
    s.droiy = 20;
    s.cameraCategory = "CAMERAPROP";
    if (TheProject.cameras.GetCount() > 0) {
        s.cameras = CameraChoices(wxString());
        s.camera = TheProject.cameras[0].id;
    } else {
        // Without cameras the row still gets one entry, valued -1 and chosen, so it shows a text
        // instead of a blank.
        s.cameras.Add("No camera", -1);
        s.camera = -1;
    }
    // Only the "none" entry is offered at first; SetRowChoices can put in the real triggers later.
    s.triggers.Add(_("No trigger"), -1);
    s.trigger = -1;
    s.integrators = IntegratorChoices(_("No Lane"));
    s.integrator = 0;
    return s;
}

wxPropertyGrid* CreateLaneGrid(wxWindow* parent, int id)
{
    auto* grid = new wxPropertyGrid(parent, id, wxDefaultPosition, wxDefaultSize,
                                    wxPG_SPLITTER_AUTO_CENTER | wxPG_DEFAULT_STYLE);
    grid->AddActionTrigger(wxPG_ACTION_NEXT_PROPERTY, WXK_RETURN);
    // Without this an open cell editor would receive Enter itself and the action above would not
    // run.
    grid->DedicateKey(WXK_RETURN);
    return grid;
}

// Renaming a property here silently cuts it off from ReadLaneForm and from callers of the lookup
// functions, which use the same literal names. Labels may change freely because they are only
// shown.
void AppendLaneRows(wxPropertyGrid* grid, const LaneRowSetup& s)
{
    grid->Append(new wxPropertyCategory(s.firstLabel, s.firstName.empty() ? wxString(wxPG_LABEL) : s.firstName));
    // A category given only a label uses that label, translation included, as its property name,
    // so it cannot be looked up by a fixed name.
    grid->Append(new wxPropertyCategory(_("ROI Settings")));
    grid->Append(new wxStringProperty(_("ROI Name"), "ROI Name", wxString()));
    grid->Append(new wxIntProperty(_("ID"), "ROI ID", s.id));
    grid->Append(new wxIntProperty(s.bufferLabel, "BufferLen", s.bufferLen));
    grid->Append(new wxPropertyCategory(_("ROI")));
    grid->Append(new wxStringProperty(_("Shape"), "Shape", s.shape));
    grid->Append(new wxPropertyCategory(_("Streaming Port")));
    grid->Append(new wxIntProperty(_("Port (-1 not streaming)"), "STRPORT", -1));
    grid->Append(Choice(_("Autodiscovery"), "AUTODISC", YesNo(), 0));
    grid->Append(new wxIntProperty("FPS", "STREAMFPS", 10));
    grid->Append(new wxIntProperty("Bitrate (Kb/s)", "BITRATE", 1000));
    grid->Append(Choice(_("Frame Dimension"), "STREAMFRAMEDIM", FrameDims(), s.frameDim));
    grid->Append(new wxPropertyCategory(_("LPR Settings")));
    grid->Append(new wxIntProperty(s.minLabel, "MinCar", s.minCar));
    grid->Append(new wxIntProperty(s.maxLabel, "MaxCar", s.maxCar));
    grid->Append(new wxIntProperty(_("Delta ROI X (%)"), "DROIX", s.droix));
    grid->Append(new wxIntProperty(_("Delta ROI Y (%)"), "DROIY", s.droiy));
    grid->Append(Choice(_("Generate LPR Log File"), "CREATELOG", YesNo(), 0));
    // Property names are case-sensitive and must be unique in the grid. "LPRTYPE", "TRIGGER" and
    // "GATE" name categories, while "LPR Type", "Trigger" and "Gate" name the rows under them.
    grid->Append(new wxPropertyCategory(_("LPR_Type"), "LPRTYPE"));
    grid->Append(Choice(_("LPR Type"), "LPR Type", LprTypeChoices(), 0));
    grid->Append(new wxPropertyCategory(_("Camera"), s.cameraCategory));
    grid->Append(Choice(_("Camera"), "CAMERASEL", s.cameras, s.camera));
    grid->Append(new wxPropertyCategory(_("Trigger"), "TRIGGER"));
    grid->Append(Choice(_("Trigger"), "Trigger", s.triggers, s.trigger));
    grid->Append(new wxPropertyCategory(_("Lane"), "GATE"));
    grid->Append(Choice(_("Lane"), "Gate", s.integrators, s.integrator));
}

wxPGChoices LprTypeChoices()
{
    wxPGChoices c;
    PluginLPRManager& m = TheProject.lprManager;
    // The value is the index in the manager, not in the list shown. If the second of three
    // prototypes is null, the two entries carry 0 and 2, so a chosen value still finds its
    // plug-in.
    for (size_t i = 0; i < m.GetCount(); ++i)
        if (LPRPlugin* p = m.GetPrototype(i)) c.Add(p->GetType(), static_cast<int>(i));
    return c;
}

wxPGChoices CameraChoices(const wxString& none)
{
    wxPGChoices c;
    if (!none.empty()) c.Add(none, -1);
    for (size_t i = 0; i < TheProject.cameras.GetCount(); ++i) c.Add(TheProject.cameras[i].name, TheProject.cameras[i].id);
    return c;
}

wxPGChoices TriggerChoices(const wxString& none)
{
    wxPGChoices c;
    if (!none.empty()) c.Add(none, -1);
    for (size_t i = 0; i < TheProject.triggers.GetCount(); ++i)
        c.Add(TheProject.triggers[i].name, TheProject.triggers[i].id);
    return c;
}

wxPGChoices IntegratorChoices(const wxString& none)
{
    wxPGChoices c;
    if (!none.empty()) c.Add(none, -1);
    // Held until the return, so code that takes the same mutex cannot change the list during the
    // loop.
    wxMutexLocker l(IntegratorsMutex);
    for (size_t i = 0; i < TheProject.integrators.GetCount(); ++i)
        c.Add(TheProject.integrators[i].name, TheProject.integrators[i].id);
    return c;
}

void SetRowChoices(wxPropertyGrid* grid, const char* name, const wxPGChoices& choices, int value)
{
    wxPGProperty* p = grid->GetPropertyByName(name);
    if (!p) return;
    // The entries go in before the value, because the value is resolved against whatever entries
    // the row has at that moment. A value left from the old list is overwritten in both branches.
    p->SetChoices(choices);
    if (choices.Index(value) >= 0) p->SetValue(static_cast<long>(value));
    else p->SetValue(wxVariant());
    grid->RefreshProperty(p);
}

bool ChooseRowByText(wxPropertyGrid* grid, const char* name, const wxString& text)
{
    wxPGProperty* p = grid->GetPropertyByName(name);
    if (!p) return false;
    const wxPGChoices& c = p->GetChoices();
    // A row without a choice list fails IsOk and ends in false. With duplicate texts the first
    // entry wins.
    for (unsigned i = 0; c.IsOk() && i < c.GetCount(); ++i)
        if (c.GetLabel(i) == text) {
            p->SetChoiceSelection(static_cast<int>(i));
            return true;
        }
    return false;
}

int ChosenValue(wxPropertyGrid* grid, const char* name)
{
    wxPGProperty* p = grid->GetPropertyByName(name);
    // A missing row, a blank row and an index outside the entries all give -1, and so does a
    // chosen "none" entry. A caller cannot tell these apart.
    if (!p || p->GetValue().IsNull()) return -1;
    const int index = p->GetChoiceSelection();
    if (index < 0 || index >= static_cast<int>(p->GetChoices().GetCount())) return -1;
    return p->GetChoices().GetValue(static_cast<unsigned>(index));
}

// Choice rows are not read here; ChosenValue serves those. Numbers other than the port are pinned
// to the int32 range, so an absurd entry stays absurd for the checks instead of wrapping into an
// acceptable one.
LaneForm ReadLaneForm(wxPropertyGrid* grid)
{
    LaneForm f;
    f.name = GridShownText(grid, "ROI Name");
    f.id = ToInt32(GridIntValue(grid, "ROI ID", -1));
    f.bufferLen = ToInt32(GridIntValue(grid, "BufferLen", 0));
    f.shapeText = GridShownText(grid, "Shape");
    f.port = GridIntValue(grid, "STRPORT", -1);
    f.fps = ToInt32(GridIntValue(grid, "STREAMFPS", 0));
    f.minCar = ToInt32(GridIntValue(grid, "MinCar", -1));
    f.maxCar = ToInt32(GridIntValue(grid, "MaxCar", -1));
    f.droix = ToInt32(GridIntValue(grid, "DROIX", -1));
    f.droiy = ToInt32(GridIntValue(grid, "DROIY", -1));
    return f;
}
