/*
 * Turns a settings description into rows of a property grid and the edited rows back into a
 * settings answer. The constructor parses the text into params and then builds the grid from it;
 * CommitAnswer walks the same params in the same order, so the two loops must number the pin
 * parameters alike. A pin parameter becomes a pair of rows, and a change of its board refills its
 * pins. The grid holds the edited values until CommitAnswer copies them to text and editedName,
 * all of them or none.
 */
#include "ParametriScheda.h"

#include <vector>
#include <wx/button.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/propgrid/propgrid.h>
#include <wx/propgrid/props.h>

#include "BoardPlugin.h"
#include "GridValues.h"
#include "PaneLayout.h"
#include "Project.h"
#include "PromptProperties.h"
#include "TaggedText.h"
#include "TextFit.h"

namespace {
const long kDialogStyle = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER;

// The kinds of pins a pin parameter lists: all, the two output kinds or the two input kinds.
std::vector<int> PinListKinds(int kind)
{
    // Plain PIN has no case of its own: it falls to the default and lists all pins.
    switch (static_cast<ParameterKind>(kind)) {
    case ParameterKind::PIN_OUT: return {PIN_KIND_OUTPUT_A, PIN_KIND_OUTPUT_B};
    case ParameterKind::PIN_INP: return {PIN_KIND_INPUT_A, PIN_KIND_INPUT_B};
    default: return {PIN_KIND_ALL};
    }
}

wxPGChoices MakeChoices(const wxArrayString& labels, const wxArrayInt& values)
{
    // The arrays run in parallel: values[i] is what the row stores when labels[i] is chosen, so
    // values must not be shorter than labels.
    wxPGChoices c;
    for (size_t i = 0; i < labels.GetCount(); ++i) c.Add(labels[i], values[i]);
    return c;
}
}

ParametriScheda::ParametriScheda(wxWindow* parent, const wxString& description, const wxPoint& pos,
                                 const wxSize& size)
    : wxDialog(parent, wxID_ANY, _("Impostazioni scheda"), pos, size, kDialogStyle, "name"), text(description)
{
    // Without a name row the label is still empty here, so editedName is empty too, and
    // CommitAnswer leaves it that way.
    editedName = nameRowLabel;
    ParseDescription();
    BuildGrid();
}

ParametriScheda::ParametriScheda(wxWindow* parent, const wxString& description, const wxString& label,
                                 const wxString& value, const wxPoint& pos, const wxSize& size)
    : wxDialog(parent, wxID_ANY, _("Impostazioni scheda"), pos, size, kDialogStyle, "name"),
      text(description),
      nameRowMode(true),
      nameRowLabel(label),
      nameRowValue(value)
{
    editedName = nameRowLabel;
    // Has to come before BuildGrid, which makes its rows from params.
    ParseDescription();
    BuildGrid();
}

ParametriScheda::~ParametriScheda() = default;

ParametriScheda::Rects ParametriScheda::LayoutRects(int w, int h)
{
    // The two buttons keep their height at the bottom and the grid takes the rest: at a client
    // height of 700 the grid ends at 640, "Update" covers 642 to 670 and "Cancel" 671 to 699.
    Rects r;
    r.grid = LayoutRect(0, 0, w, h - 60);
    r.update = LayoutRect(1, h - 58, w - 2, 28);
    r.cancel = LayoutRect(1, h - 29, w - 2, 28);
    return r;
}

void ParametriScheda::ParseDescription()
{
    PluginSettingsDescription d = ParseSettingsDescription(text);
    // The default title is translated; a plug-in's own title is shown as it stands.
    if (d.title != kDefaultSettingsTitle) SetTitle(d.title);
    params = d.params;
}

void ParametriScheda::PinChoices(int boardId, int kind, wxArrayString& labels, wxArrayInt& values)
{
    // Added before the board is looked up, so an unknown id or a board without a plug-in still
    // leaves one valid choice, -1.
    labels.Add("NO PIN");
    values.Add(-1);
    // Brief: the board thread calls the same instances meanwhile.
    wxMutexLocker lock(BoardsMutex);
    Board* board = TheProject.GetBoardById(boardId);
    if (!board || !board->plugin) return;
    for (int k : PinListKinds(kind)) board->plugin->ListPins(&labels, &values, k);
}

void ParametriScheda::BuildGrid()
{
    grid = new wxPropertyGrid(this, ID_GRID, wxDefaultPosition, wxDefaultSize,
                              wxPG_SPLITTER_AUTO_CENTER | wxPG_DEFAULT_STYLE);
    grid->SetExtraStyle(wxPG_EX_HELP_AS_TOOLTIPS);
    grid->DedicateKey(WXK_RETURN);
    grid->AddActionTrigger(wxPG_ACTION_NEXT_PROPERTY, WXK_RETURN);

    if (nameRowMode) grid->Append(new wxStringProperty(nameRowLabel, nameRowLabel, nameRowValue));

    // The boards as they are now: names and ids, copied under the board lock.
    wxArrayString boardLabels;
    wxArrayInt boardIds;
    boardLabels.Add("NO BOARD");
    boardIds.Add(-1);
    {
        // The lock ends with this block: PinChoices, called for the rows below, takes BoardsMutex
        // itself, and a wxMutex is not recursive by default.
        wxMutexLocker lock(BoardsMutex);
        for (size_t i = 0; i < TheProject.boards.GetCount(); ++i) {
            boardLabels.Add(TheProject.boards[i].name);
            boardIds.Add(TheProject.boards[i].id);
        }
    }

    // Counts pin parameters only, not all parameters: INT, PIN, HEADER, PIN_OUT gives the rows
    // Board0 and Pins0, then Board1 and Pins1. CommitAnswer finds the rows again by the same
    // count.
    int pinNumber = 0;
    for (const Parametro& p : params) {
        switch (p.kind) {
        case ParameterKind::STRING: grid->Append(new wxStringProperty(p.name, p.name, p.defaultText)); break;
        case ParameterKind::INT: grid->Append(new wxIntProperty(p.name, p.name, p.defaultInt)); break;
        case ParameterKind::CHOICE: {
            wxArrayInt values;
            // A choice is stored as its place in the list. The first one is selected, unless the
            // default text is found among the choices.
            for (size_t i = 0; i < p.choices.GetCount(); ++i) values.Add(static_cast<int>(i));
            wxPGProperty* row = grid->Append(new wxEnumProperty(p.name, p.name, p.choices, values, 0));
            const int at = p.choices.Index(p.defaultText);
            if (at != wxNOT_FOUND) row->SetChoiceSelection(at);
            break;
        }
        case ParameterKind::FILE:
            grid->Append(new PromptFileProperty(p.name, p.name, p.defaultText, kSettingsFileWildcard));
            break;
        case ParameterKind::FOLDER: grid->Append(new PromptDirProperty(p.name, p.name, p.defaultText)); break;
        case ParameterKind::PASSWORD: {
            wxPGProperty* row = grid->Append(new wxStringProperty(p.name, p.name, p.defaultText));
            row->SetAttribute(wxPG_STRING_PASSWORD, true);
            break;
        }
        case ParameterKind::HEADER: grid->Append(new wxPropertyCategory(p.name, p.name)); break;
        case ParameterKind::PIN:
        case ParameterKind::PIN_OUT:
        case ParameterKind::PIN_INP: {
            const int k = pinNumber++;
            grid->Append(new wxPropertyCategory(p.name, p.name));
            int boardAt = 0;
            wxString boardName;
            if (PinDefaultBoard(p.defaultText, boardName)) {
                // The comparison respects case, and of two boards with the same name the first is
                // taken. A name that is not found leaves the row on "NO BOARD".
                const int at = boardLabels.Index(boardName, true);
                // Index 0 is "NO BOARD", never a board's name.
                if (at > 0) boardAt = at;
            }
            // The labels "Board" and "Pins" repeat for each pin parameter; the numbered property
            // names are what tells the rows apart for GetPropertyByName.
            grid->Append(new wxEnumProperty(_("Board"), wxString::Format("Board%d", k), boardLabels, boardIds,
                                            boardIds[boardAt]));
            wxArrayString pinLabels;
            wxArrayInt pinIds;
            if (boardAt > 0) {
                PinChoices(boardIds[boardAt], static_cast<int>(p.kind), pinLabels, pinIds);
            } else {
                pinLabels.Add("NO PIN");
                pinIds.Add(-1);
            }
            const int wanted = PinDefaultId(p.defaultText);
            // A default pin which the board does not list falls back to -1, the "NO PIN" entry, so
            // the row starts on a value it really offers.
            const int start = pinIds.Index(wanted) != wxNOT_FOUND ? wanted : -1;
            grid->Append(new wxEnumProperty(_("Pins"), wxString::Format("Pins%d", k), pinLabels, pinIds, start));
            // Appended once per pin parameter, which keeps index k equal to the number in the row
            // names; OnBoardChanged reads the kind back from there.
            pinKinds.Add(static_cast<int>(p.kind));
            break;
        }
        }
    }

    updateButton = new wxButton(this, ID_UPDATE, _("Update"));
    cancelButton = new wxButton(this, ID_CANCEL, _("Cancel"));
    UseGridAsForm(grid, {updateButton}, PromptTell(this));

    Bind(wxEVT_SIZE, &ParametriScheda::OnSize, this);
    Bind(wxEVT_CLOSE_WINDOW, &ParametriScheda::OnClose, this);
    Bind(wxEVT_BUTTON, &ParametriScheda::OnCancel, this, ID_CANCEL);
    Bind(wxEVT_BUTTON, &ParametriScheda::OnUpdate, this, ID_UPDATE);
    Bind(wxEVT_PG_CHANGED, &ParametriScheda::OnBoardChanged, this, ID_GRID);
    // Comes last because the layout touches the grid and both buttons, as does the size handler
    // bound above.
    ApplyLayout();
}

void ParametriScheda::ApplyLayout()
{
    const wxSize c = GetClientSize();
    const Rects r = LayoutRects(c.x, c.y);
    PlaceScrolled(grid, r.grid);
    updateButton->SetSize(r.update);
    cancelButton->SetSize(r.cancel);
}

void ParametriScheda::OnSize(wxSizeEvent& event)
{
    ApplyLayout();
    Refresh(false);
    event.Skip();
}

void ParametriScheda::OnBoardChanged(wxPropertyGridEvent& event)
{
    // Only a change of a board row matters here: it refills the pins row with the same number. All
    // other rows return early, and CommitAnswer reads them later.
    const wxString name = event.GetPropertyName();
    // The name row's property name is the caller's label, which may itself begin with "Board", so
    // it is ruled out first.
    if (nameRowMode && name == nameRowLabel) return;
    if (!name.StartsWith("Board")) return;
    wxPGProperty* changed = event.GetProperty();
    if (!changed) return;
    const int boardId = static_cast<int>(changed->GetValue().GetLong());
    // Skips the five letters of "Board": "Board2" gives k = 2 and leads to "Pins2" and
    // pinKinds[2].
    const int k = ParseLeadingInt(name.Mid(5));
    if (k < 0) return;
    wxPGProperty* pins = grid->GetPropertyByName(wxString::Format("Pins%d", k));
    if (!pins) return;
    const int kind = static_cast<size_t>(k) < pinKinds.GetCount() ? pinKinds[k] : static_cast<int>(ParameterKind::PIN);
    wxArrayString labels;
    wxArrayInt ids;
    PinChoices(boardId, kind, labels, ids);
    pins->SetChoices(MakeChoices(labels, ids));
    // The old pin id may mean nothing on the new board, so the row goes back to "NO PIN". The
    // choices are replaced first, since the value is looked up among them.
    pins->SetValue(wxVariant(-1L));
    grid->RefreshProperty(pins);
}

bool ParametriScheda::CommitAnswer()
{
    // Works in two passes: it first collects all values and notes whether one is refused, and only
    // then writes the members. After a refusal text and editedName are therefore as before.
    wxString name = editedName;
    if (nameRowMode) {
        wxPGProperty* row = grid->GetPropertyByName(nameRowLabel);
        name = row ? row->GetValue().GetString() : wxString();
    }
    std::vector<wxString> values;
    bool refused = nameRowMode && BreaksSettingsText(name);
    int pinNumber = 0;
    for (const Parametro& p : params) {
        wxString value;
        if (IsPinKind(p.kind)) {
            const int k = pinNumber++;
            wxPGProperty* board = grid->GetPropertyByName(wxString::Format("Board%d", k));
            wxPGProperty* pins = grid->GetPropertyByName(wxString::Format("Pins%d", k));
            // The answer takes the board by its shown name but the pin by its id. A missing row
            // counts as "NO BOARD" or -1.
            value = PinAnswerValue(board ? board->GetValueAsString() : wxString("NO BOARD"),
                                   pins ? static_cast<int>(pins->GetValue().GetLong()) : -1);
        } else if (p.kind != ParameterKind::HEADER) {
            wxPGProperty* row = grid->GetPropertyByName(p.name);
            if (row) {
                if (p.kind == ParameterKind::INT)
                    value = wxString::Format("%lld", static_cast<long long>(GridIntValue(grid, p.name, 0)));
                else if (p.kind == ParameterKind::CHOICE)
                    value = ChoiceAnswerValue(p.choices, row->GetChoiceSelection());
                else   // the value itself: the shown text is masked or shortened
                    value = row->GetValue().GetString();
            } else if (p.kind == ParameterKind::CHOICE) {
                // Only a choice gets this word when its row is missing; the other kinds then
                // answer with an empty value.
                value = "Error";
            }
            if (BreaksSettingsText(value)) refused = true;
        }
        // One entry per parameter, a header's empty one included, so that values[i] belongs to
        // params[i] in WriteSettingsAnswer.
        values.push_back(value);
    }
    if (refused) {
        wxLogWarning(_("Settings and names cannot contain \"<\\\""));
        wxLog::FlushActive();
        return false;
    }
    editedName = name;
    // text now holds the answer instead of the description, but params and the rows remain. The
    // same dialog can thus be shown and committed again, as ProcessorDlg does after a name it
    // refuses.
    text = WriteSettingsAnswer(params, values);
    return true;
}

wxPGProperty* ParametriScheda::FindValueRow(const wxString& name, ParameterKind* kind)
{
    // Searches params and not the grid, so generated rows such as "Board0" and the name row cannot
    // be returned by accident. The first parameter of that name decides; kind is left untouched
    // when it is a header or a pin, or when none is found.
    for (const Parametro& p : params) {
        if (p.name != name) continue;
        if (p.kind == ParameterKind::HEADER || IsPinKind(p.kind)) return nullptr;
        if (kind) *kind = p.kind;
        return grid->GetPropertyByName(name);
    }
    return nullptr;
}

void ParametriScheda::WriteAnswer()
{
    // OnUpdate ignores its event, so an empty one will do. An unshown dialog is not modal, which
    // leaves CommitAnswer as the step that counts.
    wxCommandEvent e;
    OnUpdate(e);
}

void ParametriScheda::OnUpdate(wxCommandEvent&)
{
    TheProject.TouchActivity();
    // A refused value keeps the dialog open with its rows as typed, so the user can correct them.
    if (!CommitAnswer()) return;
    if (IsModal()) EndModal(1);
}

void ParametriScheda::OnCancel(wxCommandEvent&)
{
    TheProject.TouchActivity();
    if (IsModal()) EndModal(0);
}

void ParametriScheda::OnClose(wxCloseEvent&)
{
    TheProject.TouchActivity();
    // EndModal may only be called inside a modal loop. The event is not skipped and nothing is
    // destroyed here: the dialog belongs to its creator, which may hold it on the stack.
    if (IsModal())
        EndModal(0);
    else
        Hide();
}
