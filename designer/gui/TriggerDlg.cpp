/*
 * Lets the user add, change and remove the project's triggers, each backed by a plugin instance. A
 * new trigger is checked from the grid, created through the plugin manager, configured in the
 * plugin's own dialog or a general one, started, and then stored in the project. Changes to the
 * project happen between Halt and Resume, so every way out after a Halt must resume. The list
 * mirrors the project's triggers and is rebuilt after a change to them, with the selection kept as
 * an id rather than a row.
 */
#include "TriggerDlg.h"
#include "PluginTypeRow.h"

#include <cstdint>
#include <limits>
#include <wx/button.h>
#include <wx/intl.h>
#include <wx/listctrl.h>
#include <wx/propgrid/propgrid.h>
#include <wx/propgrid/props.h>

#include "GridValues.h"
#include "MessageIds.h"
#include "NameRule.h"
#include "PaneLayout.h"
#include "PaneWarning.h"
#include "ParametriScheda.h"
#include "PinStateHost.h"
#include "PluginSettingsText.h"
#include "Project.h"
#include "ProjectHalt.h"
#include "TextFit.h"
#include "TriggerPlugin.h"
#include "UiPrompts.h"

namespace {
const wxSize kSettingsDialogSize(-1, 700);

// A null result has two uses: OnAddTrigger takes it as a free id, and OnModifyTrigger as nothing
// to modify.
Trigger* FindTrigger(std::int32_t id)
{
    for (size_t i = 0; i < TheProject.triggers.GetCount(); ++i)
        if (TheProject.triggers[i].id == id) return &TheProject.triggers[i];
    return nullptr;
}
}

TriggerDlg::TriggerDlg(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, const wxString& name)
    : wxPanel(parent, id, pos, size, wxTAB_TRAVERSAL | wxNO_BORDER, name)
{
    BuildPropertyGrid();
    list = new wxListCtrl(this, ID_LIST, wxDefaultPosition, wxDefaultSize, wxLC_REPORT);
    int column = 0;
    for (const char* heading : {"Name", "Type", "ID"}) list->InsertColumn(column++, heading, wxLIST_FORMAT_LEFT);
    modifyButton = new wxButton(this, ID_MODIFY, _("Modify Trigger"));
    addButton = new wxButton(this, ID_ADD, _("Add Trigger"));
    removeButton = new wxButton(this, ID_REMOVE, _("Remove Trigger"));
    // Comes after the grid and the Add button exist, since both are handed over here.
    UseGridAsForm(grid, {addButton}, PromptTell(this));

    Bind(wxEVT_SIZE, &TriggerDlg::OnSize, this);
    Bind(wxEVT_BUTTON, &TriggerDlg::OnAddTrigger, this, ID_ADD);
    Bind(wxEVT_BUTTON, &TriggerDlg::OnRemoveTrigger, this, ID_REMOVE);
    Bind(wxEVT_BUTTON, &TriggerDlg::OnModifyTrigger, this, ID_MODIFY);
    list->Bind(wxEVT_LIST_ITEM_SELECTED, &TriggerDlg::OnItemSelected, this);
    // Its triggers' own settings dialogs ask it for the boards' pin states.
    ServePinStateRequests(this);
    RefreshList();
    ApplyLayout();
}

void TriggerDlg::BuildPropertyGrid()
{
    grid = new wxPropertyGrid(this, ID_GRID, wxDefaultPosition, wxDefaultSize,
                              wxPG_SPLITTER_AUTO_CENTER | wxPG_DEFAULT_STYLE);
    // Return moves to the next property; dedicating the key keeps the cell editors from taking it
    // first.
    grid->AddActionTrigger(wxPG_ACTION_NEXT_PROPERTY, WXK_RETURN);
    grid->DedicateKey(WXK_RETURN);
    grid->Append(new wxPropertyCategory(_("New Trigger"), "Trigger"));
    grid->Append(new wxStringProperty(_("Name"), "Name", wxString()));
    // Starts without choices; SetTypeChoices fills them from the trigger manager.
    grid->Append(new wxEnumProperty(_("Type"), "Type", wxArrayString(), wxArrayInt(), 0));
    grid->Append(new wxIntProperty(_("ID"), "ID", 1));
    SetTypeChoices();
}

void TriggerDlg::SetTypeChoices()
{
    FillPluginTypeRow(grid, TheProject.triggerManager);
}

// Brings the new-trigger form up to date: the types are filled again and the ID row gets the
// project's next id.
int TriggerDlg::FillTypeChoices()
{
    SetTypeChoices();
    grid->SetPropertyValue("ID", static_cast<long>(TheProject.GetNextTriggerId()));
    return 0;
}

int TriggerDlg::RefreshList()
{
    list->DeleteAllItems();
    for (size_t i = 0; i < TheProject.triggers.GetCount(); ++i) {
        const Trigger& t = TheProject.triggers[i];
        const long item = list->InsertItem(static_cast<long>(i), t.name);
        // A trigger may have no plugin, and its type is then shown empty.
        list->SetItem(item, 1, t.plugin ? t.plugin->GetName() : wxString());
        list->SetItem(item, 2, wxString::Format("%d", t.id));
        // OnItemSelected reads the id back from here, so selection does not depend on the row
        // number.
        list->SetItemData(item, t.id);
    }
    // Deleting the rows dropped the selection. Added ids are above zero, so -1 matches none of
    // them.
    selectedId = -1;
    NotifyTriggersChanged();
    return 0;
}

void TriggerDlg::NotifyTriggersChanged() { PostDorvMessage(TheProject.mainFrameSink, ID_TRIGGERS_CHANGED, 0); }

void TriggerDlg::ApplyLayout()
{
    const wxSize c = GetClientSize();
    const ItemPaneRects r = ItemPaneLayout(c.x, c.y);
    PlaceScrolled(grid, r.grid);
    addButton->SetSize(r.add);
    PlaceScrolled(list, r.list);
    modifyButton->SetSize(r.modify);
    removeButton->SetSize(r.remove);
}

void TriggerDlg::OnSize(wxSizeEvent& event)
{
    ApplyLayout();
    Refresh(false);
    event.Skip();
}

void TriggerDlg::OnAddTrigger(wxCommandEvent&)
{
    TheProject.TouchActivity();
    const wxString name = grid->GetPropertyByName("Name")->GetValueAsString();
    // The last argument is empty because a new trigger has no present name; OnModifyTrigger passes
    // the existing one.
    const wxString problem = NameProblem(ItemKind::Trigger, name, wxString());
    if (!problem.empty()) {
        DORV_PANE_WARNING(problem);
        return;
    }
    wxPGProperty* typeRow = grid->GetPropertyByName("Type");
    // Without a selected choice the type is empty, no prototype is looked up, and creation ends in
    // the branch for a missing instance.
    const wxString type = typeRow->GetChoiceSelection() >= 0 ? typeRow->GetValueAsString() : wxString();
    if (type.empty()) DORV_PANE_WARNING(_("Trigger type not specified"));
    // An id beyond the record's 32 bits would be cut to another one.
    const wxVariant idValue = grid->GetPropertyByName("ID")->GetValue();
    // The property holds a longlong when the number does not fit a long. Read at full width,
    // 4294967297 is refused below; cut to 32 bits it would pass as 1.
    const long long idRead = idValue.GetType() == "longlong" ? idValue.GetLongLong().GetValue() : idValue.GetLong();
    if (idRead <= 0 || idRead > std::numeric_limits<std::int32_t>::max()) {
        DORV_PANE_WARNING(_("ID not valid"));
        return;
    }
    const auto id = static_cast<std::int32_t>(idRead);
    if (FindTrigger(id)) {
        DORV_PANE_WARNING(_("ID already assigned"));
        return;
    }

    ProjectHalt& halt = TheProjectHalt();
    // Halting waits until the input has passed its checks, so a refused name or id does not
    // interrupt the project.
    halt.Halt();
    PluginTriggerManager& m = TheProject.triggerManager;
    TriggerPlugin* prototype = type.empty() ? nullptr : FindPrototypeByName(m, type);
    TriggerPlugin* instance = prototype ? m.CreaTriggerPlugin(prototype->GetType()) : nullptr;
    if (!instance) {
        DORV_PANE_WARNING(_("Cannot create trigger plugin"));
        // Without this the project would stay halted after a failed creation.
        halt.Resume(TheProject.mainFrameSink);
        return;
    }
    Trigger record;
    record.name = name;
    record.id = id;
    bool accepted = false;
    // Sent before either dialog opens, so the settings it shows are those the plugin has after
    // this command.
    instance->SetSettings(kSettingsResetCommand);
    if (instance->HasOwnSettingsDialog()) {
        // The dialog's pin-state requests are answered by this pane meanwhile.
        if (instance->ShowSettings(this, TheProject.GetProjectDescription())) {
            record.settings = instance->GetSettings(0);
            accepted = true;
        }
    } else {
        ParametriScheda dlg(this, instance->GetSettings(0), wxDefaultPosition, kSettingsDialogSize);
        // The value 1 means accepted; any other result leaves the instance to be deleted below.
        if (Prompts().RunModal(dlg) == 1) {
            record.settings = dlg.text;
            instance->SetSettings(dlg.text);
            accepted = true;
        }
    }
    if (accepted) {
        // From here the stored record carries the instance pointer. The pointer is set before Add
        // so that the project's entry has it too.
        record.plugin = instance;
        instance->Start(record.name, record.id);
        // Prepares the form for the next trigger: after 7 it proposes 8. If that is taken, the
        // check on the next Add finds it.
        grid->SetPropertyValue("ID", static_cast<long>(id) + 1);
        grid->SetPropertyValue("Name", " ");
        TheProject.triggers.Add(record);
        RefreshList();
    } else {
        // No record refers to a cancelled instance, so it is freed here.
        delete instance;
    }
    NotifyTriggersChanged();
    halt.Resume(TheProject.mainFrameSink);
}

void TriggerDlg::OnModifyTrigger(wxCommandEvent&)
{
    TheProject.TouchActivity();
    ProjectHalt& halt = TheProjectHalt();
    halt.Halt();
    // Looked up after the halt, and the pointer is used until the end of the method, so the
    // triggers array must not gain or lose entries in between.
    Trigger* trigger = FindTrigger(selectedId);
    if (!trigger) {
        // Nothing was changed: the lanes and the board thread run again, nobody is told.
        halt.Resume(nullptr);
        return;
    }
    TriggerPlugin* plugin = trigger->plugin;
    if (plugin && plugin->HasOwnSettingsDialog()) {
        // Also after a cancel: the dialog may have applied settings of its own.
        plugin->ShowSettings(this, TheProject.GetProjectDescription());
        trigger->settings = plugin->GetSettings(0);
    } else if (plugin) {
        ParametriScheda dlg(this, plugin->GetSettings(0), _("Trigger name"), trigger->name, wxDefaultPosition,
                            kSettingsDialogSize);
        // A refused name runs the same dialog object again; the loop ends with a valid name or a
        // cancel, and a cancel leaves the trigger running untouched.
        while (Prompts().RunModal(dlg) == 1) {
            const wxString problem = NameProblem(ItemKind::Trigger, dlg.editedName, trigger->name);
            if (!problem.empty()) {
                DORV_PANE_WARNING(problem);
                continue;
            }
            // It runs under its old name: a second Start without a Stop would run it twice.
            plugin->Stop(trigger->name, trigger->id);
            // The rename sits between Stop and Start: Stop needs the old name, and Start below
            // reads trigger->name afresh.
            if (dlg.editedName != trigger->name) {
                TheProject.RenameTrigger(trigger->name, dlg.editedName);
                // This resets selectedId to -1, so the rest of the method works through the
                // trigger pointer and not the selection.
                RefreshList();
            }
            trigger->settings = dlg.text;
            plugin->SetSettings(dlg.text);
            plugin->Start(trigger->name, trigger->id);
            break;
        }
    }
    NotifyTriggersChanged();
    halt.Resume(TheProject.mainFrameSink);
}

void TriggerDlg::OnRemoveTrigger(wxCommandEvent&)
{
    TheProject.TouchActivity();
    ProjectHalt& halt = TheProjectHalt();
    halt.Halt();
    TheProject.RemoveTrigger(selectedId);
    // Takes the removed row away and clears selectedId, which would otherwise still hold the
    // removed id.
    RefreshList();
    NotifyTriggersChanged();
    halt.Resume(TheProject.mainFrameSink);
}

void TriggerDlg::OnItemSelected(wxListEvent& event)
{
    TheProject.TouchActivity();
    // The data is the trigger id that RefreshList attached to the row.
    selectedId = static_cast<std::int32_t>(event.GetData());
}
