/*
 * Lets the user add, change and remove the project's post-processors, and carries a lane's changed
 * list settings over to them. The button handlers halt the project, work on TheProject.processors
 * and resume; ProcessorsMutex is taken only for short steps, not while a dialog is open. Rows of
 * the list carry the record's id, and selectedId links a selected row to Modify and Remove.
 * ApplyTransitSettings works without a halt, so there the mutex alone keeps the lanes away from an
 * instance.
 */
#include "ProcessorDlg.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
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
#include "PluginSettingsText.h"
#include "PostProcessorPlugin.h"
#include "Project.h"
#include "ProjectHalt.h"
#include "TextFit.h"
#include "UiPrompts.h"

namespace {
const wxSize kSettingsDialogSize(-1, 700);
const char* const kNoIntegrator = "No Integrator";

// An empty text leaves the row as the post-processor had it: it means the integrator had
// no such row, and an empty value would switch the check off.
void SetShownText(ParametriScheda& dlg, const wxString& name, const wxString& text)
{
    if (text.empty()) return;
    // A post-processor without a parameter of that name is passed over.
    if (wxPGProperty* row = dlg.FindValueRow(name)) row->SetValueFromString(text);
}

void SetNumber(ParametriScheda& dlg, const wxString& name, const wxString& text)
{
    ParameterKind kind = ParameterKind::STRING;
    if (text.empty()) return;
    wxPGProperty* row = dlg.FindValueRow(name, &kind);
    if (!row) return;
    // Reads the leading number: "12 px" gives 12, a text without digits 0. A long can be wider
    // than the int such a row holds, hence the limits: where long has 64 bits, "3000000000"
    // becomes 2147483647.
    long value = std::strtol(text.utf8_str(), nullptr, 10);
    if (value > INT_MAX) value = INT_MAX;
    if (value < INT_MIN) value = INT_MIN;
    // The same parameter may be a text or a choice in another plug-in; such a row takes the number
    // as text.
    if (kind == ParameterKind::INT)
        row->SetValue(wxVariant(value));
    else
        row->SetValueFromString(wxString::Format("%ld", value));
}
}

ProcessorDlg::ProcessorDlg(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                           const wxString& name)
    : wxPanel(parent, id, pos, size, wxTAB_TRAVERSAL | wxNO_BORDER, name)
{
    BuildPropertyGrid();
    list = new wxListCtrl(this, ID_LIST, wxDefaultPosition, wxDefaultSize, wxLC_REPORT, wxDefaultValidator, "list");
    int column = 0;
    for (const char* heading : {"ID", "Name", "Type", "Ref. Integrator"})
        list->InsertColumn(column++, heading, wxLIST_FORMAT_LEFT);
    addButton = new wxButton(this, ID_ADD, _("Add Post Processor"));
    modifyButton = new wxButton(this, ID_MODIFY, _("Modify Post Processor"));
    removeButton = new wxButton(this, ID_REMOVE, _("Remove Post Processor"));
    UseGridAsForm(grid, {addButton}, PromptTell(this));

    Bind(wxEVT_SIZE, &ProcessorDlg::OnSize, this);
    Bind(wxEVT_BUTTON, &ProcessorDlg::OnModifyProcessor, this, ID_MODIFY);
    Bind(wxEVT_BUTTON, &ProcessorDlg::OnAddProcessor, this, ID_ADD);
    Bind(wxEVT_BUTTON, &ProcessorDlg::OnRemoveProcessor, this, ID_REMOVE);
    list->Bind(wxEVT_LIST_ITEM_SELECTED, &ProcessorDlg::OnItemSelected, this);
    // Post-processors' own settings dialogs ask it for the boards' pin states.
    ServePinStateRequests(this);
    RefreshList();
    ApplyLayout();
}

ProcessorDlg::Rects ProcessorDlg::LayoutRects(int w, int h)
{
    return ItemPaneLayout(w, h);
}

void ProcessorDlg::ApplyLayout()
{
    // The constructor builds the grid first, and BuildPropertyGrid lays out at its end, when
    // neither the list nor the buttons exist. No layout runs between the creation of the list and
    // that of the buttons, so this one test covers them all.
    if (!list) return;
    const wxSize c = GetClientSize();
    const Rects r = LayoutRects(c.x, c.y);
    if (grid) PlaceScrolled(grid, r.grid);
    addButton->SetSize(r.add);
    PlaceScrolled(list, r.list);
    modifyButton->SetSize(r.modify);
    removeButton->SetSize(r.remove);
}

void ProcessorDlg::OnSize(wxSizeEvent& event)
{
    ApplyLayout();
    Refresh(false);
    event.Skip();
}

void ProcessorDlg::DestroyPropertyGrid()
{
    if (!grid) return;
    grid->Destroy();
    // Cleared so that ApplyLayout and OnAddProcessor, which both test grid, do not touch a
    // destroyed window.
    grid = nullptr;
}

int ProcessorDlg::BuildPropertyGrid()
{
    // Starts from nothing, so that the types and lanes offered are those of this moment; a name
    // already typed is lost.
    DestroyPropertyGrid();
    grid = new wxPropertyGrid(this, ID_GRID, wxDefaultPosition, wxDefaultSize,
                              wxPG_SPLITTER_AUTO_CENTER | wxPG_DEFAULT_STYLE);
    grid->DedicateKey(WXK_RETURN);
    grid->AddActionTrigger(wxPG_ACTION_NEXT_PROPERTY, WXK_RETURN);
    grid->Append(new wxPropertyCategory(_("New Post Processor"), "Post Processor"));
    grid->Append(new wxStringProperty(_("Name"), "Name", wxString()));

    wxPGChoices types;
    PluginProcessorManager& m = TheProject.processorManager;
    for (size_t i = 0; i < m.GetCount(); ++i) types.Add(m.GetPrototype(i)->GetName(), static_cast<int>(i));
    grid->Append(new wxEnumProperty(_("Type"), "Type", types, 0));

    wxPGChoices references;
    references.Add(kNoIntegrator, -1);
    {
        // Held while names and ids are copied into the choices; the row itself is made after the
        // lock is released.
        wxMutexLocker lock(IntegratorsMutex);
        for (size_t i = 0; i < TheProject.integrators.GetCount(); ++i) {
            const Integrator& integrator = TheProject.integrators[i];
            std::printf("Add integrator %s %d\n", static_cast<const char*>(integrator.name.utf8_str()), integrator.id);
            references.Add(integrator.name, integrator.id);
        }
        std::fflush(stdout);
    }
    // The property name differs from the label: OnAddProcessor looks the row up as "Reference
    // Gate", so changing only one of the two places would lose the reference.
    grid->Append(new wxEnumProperty(_("Reference Lane"), "Reference Gate", references, -1));
    ApplyLayout();
    return 0;
}

int ProcessorDlg::RefreshList()
{
    list->DeleteAllItems();
    for (size_t i = 0; i < TheProject.processors.GetCount(); ++i) {
        const PostProcessor& p = TheProject.processors[i];
        const long item = list->InsertItem(static_cast<long>(i), wxString::Format("%d", p.id));
        list->SetItem(item, 1, p.name);
        list->SetItem(item, 2, p.plugin ? p.plugin->GetName() : wxString());
        list->SetItem(item, 3, p.refIntegrator);
        // The id travels with the row, so OnItemSelected need not translate a row number into a
        // record.
        list->SetItemData(item, p.id);
    }
    // The new rows are unselected. No record added here has an id of 0 or less, so -1 makes
    // FindSelected return null until a row is selected again.
    selectedId = -1;
    return 0;
}

void ProcessorDlg::NotifyProcessorsChanged() { PostDorvMessage(TheProject.mainFrameSink, ID_PROCESSORS_CHANGED, 0); }

PostProcessor* ProcessorDlg::FindSelected()
{
    // The result points into the project's list and must not be used once that record is removed.
    for (size_t i = 0; i < TheProject.processors.GetCount(); ++i)
        if (TheProject.processors[i].id == selectedId) return &TheProject.processors[i];
    return nullptr;
}

void ProcessorDlg::AddRecord(const PostProcessor& record)
{
    // Needs record.plugin set and its settings in place, which both callers see to. The instance
    // is started before the record joins the list, so a reader of the list does not meet one that
    // is not started.
    record.plugin->Start(TheProject.MakeStartArgs(record.id));
    {
        // The lanes are halted; the lock keeps the list whole for any other reader.
        wxMutexLocker lock(ProcessorsMutex);
        TheProject.processors.Add(record);
    }
    RefreshList();
    NotifyProcessorsChanged();
}

void ProcessorDlg::OnAddProcessor(wxCommandEvent&)
{
    TheProject.TouchActivity();
    wxPGProperty* nameRow = grid ? grid->GetPropertyByName("Name") : nullptr;
    const wxString name = nameRow ? nameRow->GetValueAsString() : wxString();
    const wxString problem = NameProblem(ItemKind::PostProcessor, name, wxString());
    if (!problem.empty()) {
        DORV_PANE_WARNING(problem);
        return;
    }
    wxPGProperty* refRow = grid->GetPropertyByName("Reference Gate");
    // The reference is kept as the integrator's name, not its id; ApplyTransitSettings later
    // compares that same text.
    const wxString reference = refRow ? refRow->GetValueAsString() : wxString(kNoIntegrator);
    wxPGProperty* typeRow = grid->GetPropertyByName("Type");
    const wxString type = typeRow && typeRow->GetChoiceSelection() >= 0 ? typeRow->GetValueAsString() : wxString();
    if (type.empty()) DORV_PANE_WARNING(_("Post Processor type not specified"));
    const std::int32_t id = TheProject.GetNextPostProcessorId();
    if (id <= 0) {
        DORV_PANE_WARNING(_("ID not valid"));
        return;
    }

    // No list lock across the settings dialog: the lanes are halted, and a GUI-thread path
    // taking the lock inside the modal loop would deadlock.
    ProjectHalt& halt = TheProjectHalt();
    // Below this line no path returns early: each one, a cancelled dialog included, runs down to
    // Resume, without which the project would stay halted.
    halt.Halt();
    PluginProcessorManager& m = TheProject.processorManager;
    PostProcessorPlugin* proto = m.FindPlugin(type);
    PostProcessor record;
    record.name = name;
    record.id = id;
    record.refIntegrator = reference;
    if (!proto) {
        DORV_PANE_WARNING(_("Post processor not present"));
    } else {
        // The prototype is shared by all additions of its type, so it gets the reset command
        // before its settings are shown.
        proto->SetSettings(kSettingsResetCommand);
        if (proto->HasOwnSettingsDialog()) {
            // A plug-in with its own dialog must exist before the user has confirmed, since the
            // instance itself shows the dialog. In the other branch the instance is made only
            // after "Update", and a cancel leaves nothing to free.
            PostProcessorPlugin* inst = m.CreaProcessorPlugin(proto->GetType());
            if (!inst) {
                DORV_PANE_WARNING(_("Error, cannot create post processor plugin"));
            } else {
                inst->SetSettings(kSettingsResetCommand);
                if (inst->ShowSettings(this, TheProject.GetProjectDescription())) {
                    record.settings = inst->GetSettings(0);
                    record.plugin = inst;
                    AddRecord(record);
                } else {
                    inst->Stop(" ", 0);
                    // The instance has not reached a record or the list, so nobody else would free
                    // it.
                    delete inst;
                }
            }
        } else {
            ParametriScheda dlg(this, proto->GetSettings(0), wxDefaultPosition, kSettingsDialogSize);
            if (Prompts().RunModal(dlg) == 1) {
                record.settings = dlg.text;
                record.plugin = m.CreaProcessorPlugin(proto->GetType());
                if (!record.plugin) {
                    DORV_PANE_WARNING(_("Error, cannot create post processor plugin"));
                } else {
                    // The settings go in before AddRecord, which starts the instance.
                    record.plugin->SetSettings(record.settings);
                    AddRecord(record);
                }
            }
        }
    }
    halt.Resume(TheProject.mainFrameSink);
}

void ProcessorDlg::OnModifyProcessor(wxCommandEvent&)
{
    TheProject.TouchActivity();
    ProjectHalt& halt = TheProjectHalt();
    halt.Halt();
    // Looked up only after the halt. With nothing selected p is null, and the handler goes
    // straight on to Resume.
    PostProcessor* p = FindSelected();
    if (p && p->plugin) {
        const std::int32_t id = p->id;
        if (p->plugin->HasOwnSettingsDialog()) {
            {
                // Released again before the dialog opens: its modal loop runs other handlers on
                // this thread, and one that takes ProcessorsMutex would wait for ever.
                wxMutexLocker lock(ProcessorsMutex);
                p->plugin->Stop(p->name, p->id);
            }
            const bool confirmed = p->plugin->ShowSettings(this, TheProject.GetProjectDescription()) != 0;
            wxMutexLocker lock(ProcessorsMutex);
            if (confirmed) p->settings = p->plugin->GetSettings(0);
            // Also reached after a cancel: the instance was stopped before its dialog opened and
            // has to run again, with its stored settings left as they were.
            p->plugin->Start(TheProject.MakeStartArgs(id));
        } else {
            ParametriScheda dlg(this, p->plugin->GetSettings(0), _("Post Processor name"), p->name,
                                wxDefaultPosition, kSettingsDialogSize);
            // Repeats until the name is accepted or the user cancels. The continue below shows the
            // same dialog again, with the rows as the user left them.
            while (Prompts().RunModal(dlg) == 1) {
                const wxString problem = NameProblem(ItemKind::PostProcessor, dlg.editedName, p->name);
                if (!problem.empty()) {
                    DORV_PANE_WARNING(problem);
                    continue;
                }
                bool renamed = false;
                {
                    wxMutexLocker lock(ProcessorsMutex);
                    // Stop gets the old name, so it comes before the rename. Settings are then
                    // changed while the instance is stopped, and Start follows with the new ones,
                    // all under one lock.
                    p->plugin->Stop(p->name, p->id);
                    // No other record names a post-processor: the rename is its own.
                    renamed = dlg.editedName != p->name;
                    if (renamed) p->name = dlg.editedName;
                    p->settings = dlg.text;
                    p->plugin->SetSettings(p->settings);
                    p->plugin->Start(TheProject.MakeStartArgs(id));
                }
                // Only the name is shown in the list, so changed settings alone need no refresh,
                // and the selection then stays.
                if (renamed) RefreshList();
                break;
            }
        }
    }
    // A modification tells the main window nothing.
    halt.Resume(nullptr);
}

void ProcessorDlg::OnRemoveProcessor(wxCommandEvent&)
{
    TheProject.TouchActivity();
    ProjectHalt& halt = TheProjectHalt();
    halt.Halt();
    // Asked while the project is halted but without the mutex, which is taken just for the
    // removal. The answer "No" still leads to Resume below.
    if (Prompts().Message(_("Remove Post Processor?"), _("Warning!"), wxYES_NO, this) == wxYES) {
        {
            wxMutexLocker lock(ProcessorsMutex);
            TheProject.RemovePostProcessor(selectedId);
        }
        RefreshList();
        NotifyProcessorsChanged();
    }
    halt.Resume(TheProject.mainFrameSink);
}

void ProcessorDlg::OnItemSelected(wxListEvent& event)
{
    TheProject.TouchActivity();
    selectedId = static_cast<std::int32_t>(event.GetData());
}

int ProcessorDlg::ApplyTransitSettings(const wxString& integratorName, const wxString& direction,
                                       const wxString& checkWhitelist, const wxString& checkBlacklist,
                                       const wxString& whitelistTolerance, const wxString& blacklistTolerance)
{
    // The lanes run meanwhile and call the post-processors under ProcessorsMutex: every
    // call into an instance here takes it too. Only this thread changes the list.
    for (size_t i = 0; i < TheProject.processors.GetCount(); ++i) {
        // Goes through all post-processors, as several may refer to one integrator. With "Gate 1"
        // given, a record that refers to "Gate 1" is changed and one with "No Integrator" is
        // passed over.
        PostProcessor& p = TheProject.processors[i];
        if (p.refIntegrator != integratorName || !p.plugin) continue;
        wxString description;
        {
            // The lock ends before the dialog below is built, because filling its pin rows takes
            // BoardsMutex; the two are thus not held together.
            wxMutexLocker lock(ProcessorsMutex);
            // An own dialog's state is no settings description: rewriting it would lose it.
            if (p.plugin->HasOwnSettingsDialog()) continue;
            description = p.plugin->GetSettings(0);
        }
        // Not shown: it serves to parse the description, set a few rows by name and write the
        // answer. Parameters without a new value go back with the values the description gave
        // their rows.
        ParametriScheda dlg(this, description, wxDefaultPosition, kSettingsDialogSize);
        SetShownText(dlg, "Transit Direction", direction);
        SetShownText(dlg, "Check Whitelist", checkWhitelist);
        SetShownText(dlg, "Check Blacklist", checkBlacklist);
        SetNumber(dlg, "Whitelist Tolerance", whitelistTolerance);
        SetNumber(dlg, "Blacklist Tolerance", blacklistTolerance);
        // A refused value leaves this post-processor running with its old settings, and the loop
        // goes on to the next.
        if (!dlg.CommitAnswer()) continue;
        wxMutexLocker lock(ProcessorsMutex);
        // Stop, new settings and Start share one lock, so a lane's call comes either before or
        // after the whole change.
        p.plugin->Stop(p.name, p.id);
        p.settings = dlg.text;
        p.plugin->SetSettings(p.settings);
        p.plugin->Start(TheProject.MakeStartArgs(p.id));
    }
    return 0;
}
