/*
 * Shows project, site and database settings in a property grid and, on confirmation, checks them
 * and copies them into TheProject. The constructor leaves the grid at its defaults, so a caller
 * editing the open project also calls FillFromProject before showing the dialog. The confirm
 * button runs CreateProject, and only a result of 1 ends the dialog, with return code 1;
 * cancelling or closing gives 0. Site and database values are read and written under
 * siteSettingsMutex. The quoted property names tie building, filling and reading together, so a
 * rename has to reach all of them.
 */
#include "NewPrjDialog.h"

#include <sys/stat.h>

#include <algorithm>

#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/propgrid/advprops.h>
#include <wx/propgrid/props.h>

#include "GridValues.h"
#include "PaneLayout.h"
#include "Project.h"
#include "TextFit.h"
#include "UiPrompts.h"
#include "Utf8Text.h"
#include "platform/Paths.h"
#include "platform/SafeName.h"

namespace {
// Texts of the grid that travel inside tagged text: a '<' or '>' could plant a tag
// (a database server) in the project file.
const char* const kTaggedTexts[] = {"Project Name", "Project Folder", "Site Name", "IP", "Name", "Username",
                                    "Password"};
}

// modifyMode changes only the texts here and the checks in CreateProject; it loads no values.
NewPrjDialog::NewPrjDialog(wxWindow* parent, const wxPoint& pos, const wxSize& size, int modifyMode)
    : wxDialog(parent, wxID_ANY, modifyMode ? _("Modify Project") : _("New Project"), pos, size,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      modify(modifyMode)
{
    grid = new wxPropertyGrid(this, ID_GRID, wxDefaultPosition, wxDefaultSize,
                              wxPG_SPLITTER_AUTO_CENTER | wxPG_DEFAULT_STYLE);
    // Enter belongs to the grid and moves on to the next property.
    grid->AddActionTrigger(wxPG_ACTION_NEXT_PROPERTY, WXK_RETURN);
    // Without this the open cell editor would receive Enter before the grid does.
    grid->DedicateKey(WXK_RETURN);
    BuildPropertyGrid();
    createButton = new wxButton(this, ID_CREATE, modify ? _("Modify Project") : _("Create Project"));
    cancelButton = new wxButton(this, ID_CANCEL, _("Cancel"));
    UseGridAsForm(grid, {createButton}, PromptTell(this));
    Bind(wxEVT_BUTTON, &NewPrjDialog::OnCreateProject, this, ID_CREATE);
    Bind(wxEVT_BUTTON, &NewPrjDialog::OnCancel, this, ID_CANCEL);
    Bind(wxEVT_CLOSE_WINDOW, &NewPrjDialog::OnClose, this);
    Bind(wxEVT_SIZE, &NewPrjDialog::OnSize, this);
    // Escape works as the Cancel button.
    SetEscapeId(ID_CANCEL);
    // The splitter stays centred: the grid is twice as wide as its longest label needs.
    const int buttons = 2 * FitHeight(createButton, 19) + 4;
    // Room for both buttons and three grid rows: with buttons 19 high and rows of 20, that is 42 +
    // 60 = 102.
    const wxSize least(GridWidthForLabels(grid),
                       buttons + 3 * grid->GetRowHeight());
    SetMinClientSize(least);
    // Overrides the size handed to the constructor: 250 by 400, or more where the minimum asks for
    // it.
    SetSize(std::max(250, GetMinSize().x), std::max(400, GetMinSize().y));
    // Called outright, so the children have their places without waiting for a size event.
    DoLayout();
}

// The second argument of each property is its lookup key. Keys are not translated, so lookups work
// in any language. Some are easy to mistake: "Name" is the database's name and "ID" the site's
// number.
void NewPrjDialog::BuildPropertyGrid()
{
    grid->Append(new wxPropertyCategory(_("New Project"), "New Project"));
    grid->Append(new wxStringProperty(_("Project Name"), "Project Name"));
    auto* folder = new wxDirProperty(_("Project Folder"), "Project Folder");
    // The chooser starts at the user's home.
    folder->SetAttribute(wxPG_FILE_INITIAL_PATH, wxGetHomeDir());
    grid->Append(folder);
    grid->Append(new wxPropertyCategory(_("Site Properties"), "Site Properties"));
    grid->Append(new wxStringProperty(_("Site Name"), "Site Name"));
    grid->Append(new wxIntProperty(_("Site ID"), "ID", 1));
    grid->Append(new wxPropertyCategory(_("Database Settings"), "DBSettings"));
    grid->Append(new wxStringProperty(_("IP"), "IP"));
    grid->Append(new wxStringProperty(_("Name"), "Name"));
    grid->Append(new wxStringProperty(_("Username"), "Username"));
    wxPGProperty* password = grid->Append(new wxStringProperty(_("Password"), "Password"));
    // Masks the display only; the grid keeps the real text, which CreateProject reads back.
    password->SetAttribute(wxPG_STRING_PASSWORD, true);
    grid->Append(new wxIntProperty("Syncronization Period (Min)", "SYNCROTIME", 5));
    grid->Append(new wxIntProperty("Local DB Storage", "DBTIME", 5));
    grid->Append(new wxPropertyCategory(_("Auto remove"), "DBUpdateInfo"));
    wxPGChoices yesNo;
    yesNo.Add("No", 0);
    // The value 1, not the label, is what CreateProject compares with.
    yesNo.Add("Yes", 1);
    grid->Append(new wxEnumProperty("Whitelist", "WHITELIST", yesNo, 0));
}

// The lock also covers the periods and the whitelist flag, as it does when CreateProject stores
// them.
void NewPrjDialog::FillFromProject()
{
    grid->SetPropertyValue("Project Name", TheProject.projectName);
    grid->SetPropertyValue("Project Folder", TheProject.projectFolder);
    {
        wxMutexLocker lock(TheProject.siteSettingsMutex);
        const SiteSettings& s = TheProject.siteSettings;
        grid->SetPropertyValue("Site Name", s.placeName);
        // The casts give the grid the long values that its integer properties hold.
        grid->SetPropertyValue("ID", static_cast<long>(s.placeId));
        grid->SetPropertyValue("IP", s.dbServer);
        grid->SetPropertyValue("Name", s.dbName);
        grid->SetPropertyValue("Username", s.dbUser);
        grid->SetPropertyValue("Password", s.dbPassword);
        grid->SetPropertyValue("SYNCROTIME", static_cast<long>(TheProject.syncPeriod));
        grid->SetPropertyValue("DBTIME", static_cast<long>(TheProject.storageDays));
        grid->SetPropertyValue("WHITELIST", TheProject.whitelist ? 1L : 0L);
    }
    // Read-only stops the user, not the code. When modifying, CreateProject leaves the projectName
    // and projectFolder members empty.
    grid->SetPropertyReadOnly("Project Name");
    grid->SetPropertyReadOnly("Project Folder");
}

// The first failing check shows its message and returns -1 before any setting is stored, so a
// refused dialog leaves the project's settings as they were.
int NewPrjDialog::CreateProject()
{
    TheProject.TouchActivity();
    // Runs in both modes and before the other checks: a site name such as "a<b" is refused.
    for (const char* name : kTaggedTexts) {
        const wxString v = grid->GetPropertyValueAsString(name);
        if (v.find('<') != wxString::npos || v.find('>') != wxString::npos) {
            Prompts().Message(_("The characters < and > cannot be used"), wxMessageBoxCaptionStr, wxOK, this);
            return -1;
        }
    }
    // Name and folder are taken only for a new project; an open one keeps its own.
    if (!modify) {
        projectName = grid->GetPropertyValueAsString("Project Name");
        projectFolder = grid->GetPropertyValueAsString("Project Folder");
        if (projectName.empty()) {
            Prompts().Message(_("Project name not specified"), wxMessageBoxCaptionStr, wxOK, this);
            return -1;
        }
        // An empty folder would put the project below the file system's root.
        if (projectFolder.empty()) {
            Prompts().Message(_("Project folder not specified"), wxMessageBoxCaptionStr, wxOK, this);
            return -1;
        }
        // The name becomes a folder and a file name.
        if (!IsSafeName(projectName.ToStdWstring()) || projectName == ".") {
            Prompts().Message(_("The project name cannot be used as a file name"), wxMessageBoxCaptionStr, wxOK,
                              this);
            return -1;
        }
        // An existing folder brings no question. mkdir makes a single level: for /data/a/b without
        // /data/a it fails, and the dialog stays open.
        if (!DirExists(ToUtf8(projectFolder)) &&
            Prompts().Message(_("Destination directory does not exists, create it?"), "Warning", wxYES_NO, this) ==
                wxYES &&
            mkdir(ToUtf8(projectFolder).c_str(), 0755) != 0) {
            Prompts().Message(_("Cannot create destination directory"), wxMessageBoxCaptionStr, wxOK, this);
            return -1;
        }
    }
    {
        // Stored in one block under the lock, so another thread that takes it never sees half of
        // the new settings.
        wxMutexLocker lock(TheProject.siteSettingsMutex);
        SiteSettings& s = TheProject.siteSettings;
        s.placeId = static_cast<int>(GridIntValue(grid, "ID", 0));
        s.placeName = grid->GetPropertyValueAsString("Site Name");
        s.dbServer = grid->GetPropertyValueAsString("IP");
        s.dbName = grid->GetPropertyValueAsString("Name");
        s.dbUser = grid->GetPropertyValueAsString("Username");
        s.dbPassword = grid->GetPropertyValueAsString("Password");
        // Not offered in the grid; every confirmation sets it.
        TheProject.useLocalDb = 1;
        TheProject.syncPeriod = static_cast<int>(GridIntValue(grid, "SYNCROTIME", 0));
        TheProject.storageDays = static_cast<int>(GridIntValue(grid, "DBTIME", 0));
        TheProject.whitelist = grid->GetPropertyValueAsInt("WHITELIST") == 1;
    }
    return 1;
}

// EndModal is only valid for a dialog run with ShowModal, so one shown otherwise just gets its
// return code.
void NewPrjDialog::OnCreateProject(wxCommandEvent&)
{
    if (CreateProject() != 1) return;
    if (IsModal())
        EndModal(1);
    else
        SetReturnCode(1);
}

void NewPrjDialog::OnCancel(wxCommandEvent&)
{
    TheProject.TouchActivity();
    if (IsModal())
        EndModal(0);
    else
        SetReturnCode(0);
}

// OnCancel ignores its argument, so an empty event will do. Without Skip the default close
// handling does not follow.
void NewPrjDialog::OnClose(wxCloseEvent&)
{
    wxCommandEvent none;
    OnCancel(none);
}

// Stacks the grid, the confirm button and the cancel button from the top. With a client height of
// 400 and b of 19 the grid is 358 high, and the buttons start at 360 and 380, which leaves one
// pixel below the last.
void NewPrjDialog::DoLayout()
{
    // Children move here, never while painting: moving them from a paint loops on GTK.
    const wxSize c = GetClientSize();
    const int b = FitHeight(createButton, 19);
    PlaceScrolled(grid, LayoutRect(0, 0, c.x, c.y - 2 * b - 4));
    createButton->SetSize(LayoutRect(5, c.y - 2 * b - 2, c.x - 10, b));
    cancelButton->SetSize(LayoutRect(5, c.y - b - 1, c.x - 10, b));
}

void NewPrjDialog::OnSize(wxSizeEvent& event)
{
    // cancelButton is the last child created, so once it is set DoLayout finds the grid and both
    // buttons.
    if (cancelButton) DoLayout();
    Refresh(false);
    event.Skip();
}
