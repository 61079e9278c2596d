/*
 * Lets the user add, change and remove the project's integrators, each with a plug-in instance of
 * its own. Adding runs from the grid rows through a name check, a new id and a settings dialog to
 * a started plug-in that joins the project's array; changing and removing act on the id remembered
 * from the last list selection. A plug-in either shows its own dialog or hands over a settings
 * text that the generic dialog edits. The three handlers halt the project before they touch a
 * plug-in and resume it at the end, and IntegratorsMutex is held for the change itself, not while
 * a dialog is open.
 */
#include "IntegratorDlg.h"
#include "PluginTypeRow.h"

#include <cstdio>
#include <wx/button.h>
#include <wx/intl.h>
#include <wx/listctrl.h>
#include <wx/propgrid/propgrid.h>
#include <wx/propgrid/props.h>

#include "GridValues.h"
#include "IntegratorPlugin.h"
#include "MessageIds.h"
#include "NameRule.h"
#include "PaneEvents.h"
#include "PaneLayout.h"
#include "PaneWarning.h"
#include "ParametriScheda.h"
#include "PluginSettingsText.h"
#include "Project.h"
#include "ProjectHalt.h"
#include "TextFit.h"
#include "UiPrompts.h"

namespace {
// The width of -1 leaves that dimension to the default; only the height of 700 is fixed.
const wxSize kSettingsDialogSize(-1, 700);

// A setting the dialog does not list yields an empty text instead of a null access, so
// ReadListSettings can ask for rows that a given plug-in lacks.
wxString ShownValue(ParametriScheda& dlg, const wxString& name)
{
    wxPGProperty* row = dlg.FindValueRow(name);
    return row ? row->GetValueAsString() : wxString();
}
}

IntegratorDlg::IntegratorDlg(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                             const wxString& name)
    : wxPanel(parent, id, pos, size, wxTAB_TRAVERSAL | wxNO_BORDER, name)
{
    BuildPropertyGrid();
    list = new wxListCtrl(this, ID_LIST, wxDefaultPosition, wxDefaultSize, wxLC_REPORT, wxDefaultValidator, "list");
    int column = 0;
    for (const char* heading : {"Name", "Type", "ID", "Mode"})
        list->InsertColumn(column++, wxGetTranslation(heading), wxLIST_FORMAT_LEFT);
    addButton = new wxButton(this, ID_ADD, _("Add Lane"));
    modifyButton = new wxButton(this, ID_MODIFY, _("Modify Lane"));
    removeButton = new wxButton(this, ID_REMOVE, _("Remove Lane"));
    UseGridAsForm(grid, {addButton}, PromptTell(this));

    Bind(wxEVT_SIZE, &IntegratorDlg::OnSize, this);
    Bind(wxEVT_BUTTON, &IntegratorDlg::OnModifyIntegrator, this, ID_MODIFY);
    Bind(wxEVT_BUTTON, &IntegratorDlg::OnAddIntegrator, this, ID_ADD);
    Bind(wxEVT_BUTTON, &IntegratorDlg::OnRemoveIntegrator, this, ID_REMOVE);
    list->Bind(wxEVT_LIST_ITEM_SELECTED, &IntegratorDlg::OnItemSelected, this);
    // Integrators' own settings dialogs ask it for the boards' pin states.
    ServePinStateRequests(this);
    RefreshList();
    ApplyLayout();
}

IntegratorDlg::Rects IntegratorDlg::LayoutRects(int w, int h)
{
    return ItemPaneLayout(w, h);
}

void IntegratorDlg::ApplyLayout()
{
    const wxSize c = GetClientSize();
    const Rects r = LayoutRects(c.x, c.y);
    PlaceScrolled(grid, r.grid);
    addButton->SetSize(r.add);
    PlaceScrolled(list, r.list);
    modifyButton->SetSize(r.modify);
    removeButton->SetSize(r.remove);
}

void IntegratorDlg::OnSize(wxSizeEvent& event)
{
    ApplyLayout();
    Refresh(false);
    event.Skip();
}

void IntegratorDlg::BuildPropertyGrid()
{
    grid = new wxPropertyGrid(this, ID_GRID, wxDefaultPosition, wxDefaultSize,
                              wxPG_SPLITTER_AUTO_CENTER | wxPG_DEFAULT_STYLE);
    // Enter is taken away from the cell editor so that the action trigger below can use it to move
    // to the next row.
    grid->DedicateKey(WXK_RETURN);
    grid->AddActionTrigger(wxPG_ACTION_NEXT_PROPERTY, WXK_RETURN);
    grid->Append(new wxPropertyCategory(_("New Lane"), "NEWGATE"));
    grid->Append(new wxStringProperty(_("Name"), "Name", wxString()));
    // The row starts without entries; it must exist before FillTypeChoices looks it up to fill it.
    grid->Append(new wxEnumProperty(_("Type"), "Type", wxArrayString(), wxArrayInt(), 0));
    FillTypeChoices();
    // The entries carry the stored mode numbers, not their positions: the initial value 0 selects
    // "Unattended" although it is the second entry, and OnAddIntegrator can store the row's value
    // unchanged.
    wxPGChoices modes;
    modes.Add(_("Attended"), 1);
    modes.Add(_("Unattended"), 0);
    grid->Append(new wxEnumProperty(_("Operative Mode"), "OpMode", modes, 0));
}

int IntegratorDlg::FillTypeChoices()
{
    FillPluginTypeRow(grid, TheProject.integratorManager);
    return 0;
}

wxString IntegratorDlg::ModeText(std::int32_t mode)
{
    if (mode == 1) return "Attended";
    if (mode == 0) return "Unattended";
    return "UNDEFINED";
}

// The name is appended in a tag pair whose closing tag uses a backslash, doubled here only by the
// C++ literal. Whoever changes the name has to tag the text again, as ModifyGeneric does.
wxString IntegratorDlg::TaggedSettings(const wxString& settings, const wxString& name)
{
    return settings + "<INTNAME>" + name + "<\\INTNAME>";
}

// Returns a new heap object that nothing here deletes; ModifyGeneric passes it on with its
// message. The dialog must still exist, and the labels must match its row names exactly, colon
// included.
WBListSettings* IntegratorDlg::ReadListSettings(ParametriScheda& dlg, const wxString& integratorName)
{
    auto* s = new WBListSettings;
    s->integratorName = integratorName;
    s->checkWhitelist = ShownValue(dlg, "Check Whitelist:");
    s->checkBlacklist = ShownValue(dlg, "Check Blacklist:");
    s->transitDirection = ShownValue(dlg, "Transit Direction:");
    s->whitelistTolerance = ShownValue(dlg, "Whitelist tolerance:");
    s->blacklistTolerance = ShownValue(dlg, "Blacklist tolerance:");
    return s;
}

// Clears the selection along with the rows, so a handler that runs next finds no integrator until
// the user picks a row again.
int IntegratorDlg::RefreshList()
{
    list->DeleteAllItems();
    for (size_t i = 0; i < TheProject.integrators.GetCount(); ++i) {
        const Integrator& n = TheProject.integrators[i];
        const long item = list->InsertItem(static_cast<long>(i), n.name);
        list->SetItem(item, 1, n.plugin ? n.plugin->GetName() : wxString());
        list->SetItem(item, 2, wxString::Format("%d", n.id));
        list->SetItem(item, 3, ModeText(n.OpMode));
        // The row keeps the integrator's id, not its position, so a selection still names the
        // right one after others are removed.
        list->SetItemData(item, n.id);
    }
    selectedId = -1;
    return 0;
}

void IntegratorDlg::NotifyIntegratorsChanged()
{
    PostDorvMessage(TheProject.mainFrameSink, ID_INTEGRATORS_CHANGED, 0);
}

void IntegratorDlg::OnAddIntegrator(wxCommandEvent&)
{
    TheProject.TouchActivity();
    wxPGProperty* nameRow = grid->GetPropertyByName("Name");
    const wxString name = nameRow ? nameRow->GetValueAsString() : wxString();
    // The empty last argument means there is no current name; ModifyGeneric passes the
    // integrator's present one there.
    const wxString problem = NameProblem(ItemKind::Integrator, name, wxString());
    if (!problem.empty()) {
        DORV_PANE_WARNING(problem);
        return;
    }
    wxPGProperty* typeRow = grid->GetPropertyByName("Type");
    // The chosen entry's text is the type name by which the plug-in is looked up below.
    const wxString type = typeRow && typeRow->GetChoiceSelection() >= 0 ? typeRow->GetValueAsString() : wxString();
    if (type.empty()) DORV_PANE_WARNING(_("Lane type not specified"));
    wxPGProperty* modeRow = grid->GetPropertyByName("OpMode");
    const std::int32_t mode = modeRow ? static_cast<std::int32_t>(modeRow->GetValue().GetLong()) : 0;
    // An id of zero or less is refused before the project is halted, so this return needs no
    // matching Resume.
    const std::int32_t id = TheProject.GetNextIntegratorId();
    if (id <= 0) {
        DORV_PANE_WARNING(_("ID not valid"));
        return;
    }

    // No list lock across the settings dialog: the lanes are halted, and a GUI-thread path
    // taking the lock inside the modal loop would deadlock.
    ProjectHalt& halt = TheProjectHalt();
    // From here on there is no early return: failures only warn and leave record.plugin null, and
    // control reaches the Resume at the end.
    halt.Halt();
    PluginIntegratorManager& m = TheProject.integratorManager;
    // The manager's plug-in of this type serves as a pattern: it tells which dialog to use and
    // supplies the generic settings text, while the integrator gets a separate instance from
    // CreaIntegratorPlugin.
    IntegratorPlugin* proto = m.FindPlugin(type);
    Integrator record;
    record.name = name;
    record.id = id;
    record.OpMode = mode;
    if (!proto) {
        DORV_PANE_WARNING(_("Lane not found"));
    } else if (proto->HasOwnSettingsDialog()) {
        // This dialog belongs to the plug-in, so the instance has to exist before the user has
        // accepted anything; a cancel must therefore stop and delete it.
        IntegratorPlugin* inst = m.CreaIntegratorPlugin(proto->GetType());
        if (!inst) {
            DORV_PANE_WARNING(_("Error, cannot create Lane plugin"));
        } else {
            inst->SetSettings(kSettingsResetCommand);
            if (inst->ShowSettings(this, TheProject.GetProjectDescription())) {
                record.settings = TaggedSettings(inst->GetSettings(0), name);
                record.plugin = inst;
            } else {
                inst->Stop(" ", 0);
                delete inst;
            }
        }
    } else {
        proto->SetSettings(kSettingsResetCommand);
        // The generic dialog needs only the settings text, so the instance is created after
        // acceptance and a cancel leaves nothing to clean up.
        ParametriScheda dlg(this, proto->GetSettings(0), wxDefaultPosition, kSettingsDialogSize);
        if (Prompts().RunModal(dlg) == 1) {
            record.plugin = m.CreaIntegratorPlugin(proto->GetType());
            if (!record.plugin)
                DORV_PANE_WARNING(_("Error, cannot create Lane plugin"));
            else
                record.settings = TaggedSettings(dlg.text, name);
        }
    }
    // A null plug-in here means the user cancelled or a step above failed, and the project's array
    // stays as it was.
    if (record.plugin) {
        // The settings go in before Start, because the plug-in's threads take them when they
        // start.
        record.plugin->SetSettings(record.settings);
        record.plugin->Start(TheProject.MakeStartArgs(id));
        {
            // The lock covers only the insertion and is released before the list is rebuilt and
            // the main window is told.
            wxMutexLocker lock(IntegratorsMutex);
            TheProject.integrators.Add(record);
        }
        RefreshList();
        NotifyIntegratorsChanged();
    }
    halt.Resume(TheProject.mainFrameSink);
}

// The dialog runs without the lock; only the stop, the new settings and the restart are done under
// it. Since neither name nor type changes, the list needs no rebuild.
void IntegratorDlg::ModifyOwnDialog(Integrator& integrator)
{
    // The plug-in keeps its name. Its threads took their settings at start: the lanes are
    // halted, so it is stopped and started again with the accepted text.
    if (integrator.plugin->ShowSettings(this, TheProject.GetProjectDescription())) {
        wxMutexLocker lock(IntegratorsMutex);
        integrator.plugin->Stop(integrator.name, integrator.id);
        integrator.settings = TaggedSettings(integrator.plugin->GetSettings(0), integrator.name);
        integrator.plugin->SetSettings(integrator.settings);
        integrator.plugin->Start(TheProject.MakeStartArgs(integrator.id));
    } else {
        // The plug-in was not stopped on this path, so there is nothing to restart.
        std::fputs("Parameters not saved\n", stderr);
        std::fflush(stderr);
    }
}

// Shows the generic dialog until the name is acceptable or the user gives up, then swaps name and
// settings while the plug-in is stopped. Until the loop ends, neither the integrator nor its
// plug-in has been stopped or given new settings.
bool IntegratorDlg::ModifyGeneric(Integrator& integrator)
{
    ParametriScheda dlg(this, integrator.plugin->GetSettings(0), _("Lane name"), integrator.name,
                        wxDefaultPosition, kSettingsDialogSize);
    for (;;) {
        if (Prompts().RunModal(dlg) != 1) return false;
        // The present name goes along so that the check can tell an unchanged name from one taken
        // by another integrator.
        const wxString problem = NameProblem(ItemKind::Integrator, dlg.editedName, integrator.name);
        if (problem.empty()) break;
        DORV_PANE_WARNING(problem);
    }
    const wxString newName = dlg.editedName;
    {
        wxMutexLocker lock(IntegratorsMutex);
        // Stop comes before the rename, so the plug-in is stopped under the name it had so far.
        integrator.plugin->Stop(integrator.name, integrator.id);
        if (newName != integrator.name) {
            // Lanes and post-processors name their integrator: they follow.
            TheProject.RenameIntegrator(integrator.name, newName);
            PostToMainFrame(EVT_LANE_UPDATE, -1);
        }
        // The text is tagged with the new name, so the stored settings and the integrator agree
        // after a rename.
        integrator.settings = TaggedSettings(dlg.text, newName);
        integrator.plugin->SetSettings(integrator.settings);
        integrator.plugin->Start(TheProject.MakeStartArgs(integrator.id));
    }
    RefreshList();
    NotifyIntegratorsChanged();
    PostToMainFrame(EVT_WBLIST_UPDATE, -1, ReadListSettings(dlg, newName));
    return true;
}

// A selectedId that matches no integrator, such as -1 after a list rebuild, skips both dialogs and
// goes straight to the final Resume.
void IntegratorDlg::OnModifyIntegrator(wxCommandEvent&)
{
    TheProject.TouchActivity();
    ProjectHalt& halt = TheProjectHalt();
    halt.Halt();
    Integrator* integrator = TheProject.GetIntegratorById(selectedId);
    if (integrator && integrator->plugin) {
        if (integrator->plugin->HasOwnSettingsDialog()) {
            ModifyOwnDialog(*integrator);
        } else if (!ModifyGeneric(*integrator)) {
            // Cancelled: nothing changed, nothing to tell.
            halt.Resume(nullptr);
            return;
        }
    }
    halt.Resume(TheProject.mainFrameSink);
}

// The question is asked with the project already halted, so both answers lead to the Resume at the
// end. The lock is taken only after a yes, never while the message is open.
void IntegratorDlg::OnRemoveIntegrator(wxCommandEvent&)
{
    TheProject.TouchActivity();
    ProjectHalt& halt = TheProjectHalt();
    halt.Halt();
    if (Prompts().Message(_("Remove Lane?"), _("Warning!"), wxYES_NO, this) == wxYES) {
        {
            wxMutexLocker lock(IntegratorsMutex);
            TheProject.RemoveIntegrator(selectedId);
        }
        RefreshList();
        NotifyIntegratorsChanged();
    }
    halt.Resume(TheProject.mainFrameSink);
}

void IntegratorDlg::OnItemSelected(wxListEvent& event)
{
    TheProject.TouchActivity();
    // The event's data is the id that RefreshList stored with the row; modify and remove work on
    // it.
    selectedId = static_cast<std::int32_t>(event.GetData());
}
