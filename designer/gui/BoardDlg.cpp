/*
 * Keeps the project's board list and the running plug-in instances in step with what the user does
 * in the pane. Each list row carries its board's id, and selecting a row copies that id to
 * selectedBoardId; modify and remove look the board up again by it, so no row index or pointer has
 * to survive a rebuild. Changes run between Halt and Resume, and a path that has halted must also
 * resume. RefreshList takes BoardsMutex itself, so callers let go of the lock before calling it.
 */
#include "BoardDlg.h"
#include "PluginTypeRow.h"

#include <vector>
#include <wx/button.h>
#include <wx/intl.h>
#include <wx/listctrl.h>
#include <wx/msgdlg.h>
#include <wx/propgrid/propgrid.h>
#include <wx/propgrid/props.h>

#include "BoardPlugin.h"
#include "GridValues.h"
#include "NameRule.h"
#include "PaneLayout.h"
#include "PaneWarning.h"
#include "ParametriScheda.h"
#include "Project.h"
#include "ProjectHalt.h"
#include "TextFit.h"
#include "UiPrompts.h"

namespace {
// The height is 700 and the width, -1, is left to the default.
const wxSize kModifyDialogSize(-1, 700);
// Sent to a board type's prototype before its description is read for a new board.
const char* const kBoardReset = "<RESET>";
}

BoardDlg::BoardDlg(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, const wxString& name)
    : wxPanel(parent, id, pos, size, wxTAB_TRAVERSAL | wxNO_BORDER, name)
{
    CreateGrid();
    list = new wxListCtrl(this, ID_LIST, wxDefaultPosition, wxDefaultSize, wxLC_REPORT, wxDefaultValidator, "list");
    int column = 0;
    // The order of the headings fixes the column numbers RefreshList writes to: 0 name, 1 type, 2
    // ID.
    for (const char* heading : {"Name", "Type", "ID"}) list->InsertColumn(column++, heading, wxLIST_FORMAT_LEFT);
    modifyButton = new wxButton(this, ID_MODIFY, _("Modify Board"));
    addButton = new wxButton(this, ID_ADD, _("Add Board"));
    removeButton = new wxButton(this, ID_REMOVE, _("Remove Board"));
    UseGridAsForm(grid, {addButton}, PromptTell(this));

    Bind(wxEVT_SIZE, &BoardDlg::OnSize, this);
    Bind(wxEVT_BUTTON, &BoardDlg::OnModify, this, ID_MODIFY);
    Bind(wxEVT_BUTTON, &BoardDlg::OnAddBoard, this, ID_ADD);
    Bind(wxEVT_BUTTON, &BoardDlg::OnRemoveBoard, this, ID_REMOVE);
    list->Bind(wxEVT_LIST_ITEM_SELECTED, &BoardDlg::OnSelectBoard, this);
    RefreshList();
    ApplyLayout();
}

void BoardDlg::CreateGrid()
{
    grid = new wxPropertyGrid(this, ID_GRID, wxDefaultPosition, wxDefaultSize,
                              wxPG_SPLITTER_AUTO_CENTER | wxPG_DEFAULT_STYLE);
    // Return moves on to the next row. Dedicating the key makes the grid handle it instead of
    // passing it to the row's editor control.
    grid->AddActionTrigger(wxPG_ACTION_NEXT_PROPERTY, WXK_RETURN);
    grid->DedicateKey(WXK_RETURN);
    grid->Append(new wxPropertyCategory(_("New Board"), "Board"));
    grid->Append(new wxStringProperty(_("Name"), "Name", wxString()));
    grid->Append(new wxEnumProperty(_("Type"), "Type", wxArrayString(), wxArrayInt(), 0));
    FillTypeChoices();
}

int BoardDlg::FillTypeChoices()
{
    FillPluginTypeRow(grid, TheProject.boardManager);
    return 0;
}

int BoardDlg::RefreshList()
{
    struct Row {
        wxString name, type;
        std::int32_t id;
    };
    // The rows are copied under the lock and shown after it is released, so BoardsMutex is not
    // held during the slower work on the list control.
    std::vector<Row> rows;
    {
        wxMutexLocker lock(BoardsMutex);
        for (size_t i = 0; i < TheProject.boards.GetCount(); ++i) {
            const Board& b = TheProject.boards[i];
            rows.push_back({b.name, b.plugin ? b.plugin->GetName() : wxString(), b.id});
        }
    }
    list->DeleteAllItems();
    for (size_t i = 0; i < rows.size(); ++i) {
        const long item = list->InsertItem(static_cast<long>(i), rows[i].name);
        list->SetItem(item, 1, rows[i].type);
        list->SetItem(item, 2, wxString::Format("%d", rows[i].id));
        // OnSelectBoard reads the id back from here.
        list->SetItemData(item, rows[i].id);
    }
    selectedBoardId = -1;
    return 0;
}

void BoardDlg::ApplyLayout()
{
    const wxSize c = GetClientSize();
    const ItemPaneRects r = ItemPaneLayout(c.x, c.y);
    PlaceScrolled(grid, r.grid);
    addButton->SetSize(r.add);
    PlaceScrolled(list, r.list);
    modifyButton->SetSize(r.modify);
    removeButton->SetSize(r.remove);
}

void BoardDlg::OnSize(wxSizeEvent& event)
{
    ApplyLayout();
    Refresh(false);
    event.Skip();
}

// The caller must have configured the instance already. It is started before it is filed, so other
// threads that walk the list find it running. From here on the record holds the pointer, and the
// caller must not delete it.
void BoardDlg::AppendBoard(const wxString& name, std::int32_t id, const wxString& settings, BoardPlugin* instance)
{
    instance->Start(TheProject.mainFrame, name, id);
    Board record;
    record.name = name;
    record.settings = settings;
    record.id = id;
    record.plugin = instance;
    {
        wxMutexLocker lock(BoardsMutex);
        TheProject.boards.Add(record);
    }
    RefreshList();
}

// The name, type and id are checked before the halt, so a refused entry does not interrupt the
// running project. After the halt, failures only warn and fall through to Resume at the end.
void BoardDlg::OnAddBoard(wxCommandEvent&)
{
    TheProject.TouchActivity();
    const wxString name = grid->GetPropertyByName("Name")->GetValueAsString();
    const wxString problem = NameProblem(ItemKind::Board, name, wxString());
    if (!problem.empty()) {
        DORV_PANE_WARNING(problem);
        return;
    }
    wxPGProperty* typeRow = grid->GetPropertyByName("Type");
    // Without a chosen row the type stays empty and is refused just below.
    const wxString type = typeRow->GetChoiceSelection() >= 0 ? typeRow->GetValueAsString() : wxString();
    if (type.empty()) {
        DORV_PANE_WARNING(_("Board not specified"));
        return;
    }
    const std::int32_t id = TheProject.GetNextBoardId();
    // Ids given out here are positive, which leaves -1 free to mean that nothing is selected.
    if (id <= 0) {
        DORV_PANE_WARNING(_("ID not valid"));
        return;
    }
    if (TheProject.GetBoardById(id)) {
        DORV_PANE_WARNING(_("ID already assigned"));
        return;
    }

    ProjectHalt& halt = TheProjectHalt();
    halt.Halt();
    PluginBoardManager& m = TheProject.boardManager;
    BoardPlugin* prototype = m.FindPlugin(type);
    if (!prototype) {
        DORV_PANE_WARNING(_("Cannot create plugin"));
    } else if (prototype->HasOwnSettingsDialog()) {
        // A plug-in with its own dialog is configured on the new instance itself, so the instance
        // must exist before the user has accepted anything.
        BoardPlugin* instance = m.CreaBoardPlugin(prototype->GetType());
        if (!instance) {
            DORV_PANE_WARNING(_("Plugin error"));
        } else if (instance->ShowSettings(this, TheProject.GetProjectDescription())) {
            AppendBoard(name, id, instance->GetSettings(0), instance);
        } else {
            // On cancel the instance was never filed, so this is its last owner and has to delete
            // it.
            instance->Stop(0);
            delete instance;
        }
    } else {
        // The prototype describes a fresh board; the new instance gets the answer instead.
        prototype->SetSettings(kBoardReset);
        ParametriScheda dlg(this, prototype->GetSettings(0));
        // A return code of 1 means accepted. The instance is created only then, so cancelling the
        // generic dialog leaves nothing to clean up.
        if (Prompts().RunModal(dlg) == 1) {
            BoardPlugin* instance = m.CreaBoardPlugin(prototype->GetType());
            if (!instance) {
                DORV_PANE_WARNING(_("Plugin error"));
            } else {
                instance->SetSettings(dlg.text);
                AppendBoard(name, id, dlg.text, instance);
            }
        }
    }
    halt.Resume(TheProject.mainFrameSink);
}

// An edit stops the plug-in, changes its settings and the record, and starts it again, in that
// order. The record is up to date before Start because Start is given the name stored there.
void BoardDlg::OnModify(wxCommandEvent&)
{
    TheProject.TouchActivity();
    ProjectHalt& halt = TheProjectHalt();
    halt.Halt();
    // The board polling and the lanes are stopped: the board list changes only here, on this
    // thread, so BoardsMutex covers each change and is never held while a dialog is shown (a
    // pin-state answer from within the dialog takes it).
    Board* board = TheProject.GetBoardById(selectedBoardId);
    if (!board || !board->plugin) {
        Prompts().Message(_("Error: cannot find board plugin"), wxMessageBoxCaptionStr, wxOK | wxCENTRE, nullptr);
        halt.Resume(nullptr);
        return;
    }
    BoardPlugin* plugin = board->plugin;
    if (plugin->HasOwnSettingsDialog()) {
        // The plug-in is stopped before its own dialog opens, so both outcomes below have to end
        // in the Start that follows.
        plugin->Stop(0);
        if (plugin->ShowSettings(this, TheProject.GetProjectDescription())) {
            const wxString settings = plugin->GetSettings(0);
            // The lock lasts to the end of this block and is gone before Start is called.
            wxMutexLocker lock(BoardsMutex);
            board->settings = settings;
        } else {
            // Cancelled: the board stays in the list, so it runs again as it was.
            plugin->SetSettings(board->settings);
        }
        plugin->Start(TheProject.mainFrame, board->name, board->id);
    } else {
        // Unlike the other branch, the board is not stopped until the dialog is accepted with a
        // valid name; cancelling leaves the instance untouched.
        ParametriScheda dlg(this, plugin->GetSettings(0), _("Board name"), board->name, wxDefaultPosition,
                            kModifyDialogSize);
        while (Prompts().RunModal(dlg) == 1) {
            const wxString problem = NameProblem(ItemKind::Board, dlg.editedName, board->name);
            if (!problem.empty()) {
                DORV_PANE_WARNING(problem);
                // The same dialog object is shown again, still holding the edited values.
                continue;
            }
            plugin->Stop(0);
            plugin->SetSettings(dlg.text);
            // Worked out before the record is changed, as the two names are equal afterwards.
            const bool renamed = dlg.editedName != board->name;
            {
                wxMutexLocker lock(BoardsMutex);
                board->settings = dlg.text;
                if (renamed) board->name = dlg.editedName;
            }
            // Only a new name alters what the list shows, and rebuilding it drops the selection.
            // The board pointer was fetched earlier, so the Start below does not depend on
            // selectedBoardId.
            if (renamed) RefreshList();
            plugin->Start(TheProject.mainFrame, board->name, board->id);
            break;
        }
    }
    halt.Resume(TheProject.mainFrameSink);
}

// Looks for the selected id in the list, stops that board and takes its record out; with nothing
// selected the loop does not run and the project just resumes.
void BoardDlg::OnRemoveBoard(wxCommandEvent&)
{
    TheProject.TouchActivity();
    ProjectHalt& halt = TheProjectHalt();
    halt.Halt();
    bool removed = false;
    {
        wxMutexLocker lock(BoardsMutex);
        for (size_t i = 0; selectedBoardId >= 0 && i < TheProject.boards.GetCount(); ++i) {
            Board& b = TheProject.boards[i];
            if (b.id != selectedBoardId) continue;
            // The instance stays alive: lanes' plug-ins may still hold it.
            if (b.plugin) b.plugin->Stop(0);
            // The reference b points into the array, so it must not be used after this. Leaving
            // the loop at once also avoids going on with shifted indexes.
            TheProject.boards.RemoveAt(i);
            removed = true;
            break;
        }
    }
    if (removed) RefreshList();
    halt.Resume(TheProject.mainFrameSink);
}

void BoardDlg::OnSelectBoard(wxListEvent& event)
{
    TheProject.TouchActivity();
    selectedBoardId = static_cast<std::int32_t>(event.GetData());
}
