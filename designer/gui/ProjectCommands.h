#pragma once
// The project commands of the main window (New, Load, Save, Close, Modify, Import, Export),
// the open sequence they and the runtime download share, and the state of the menus that
// follows. A project is one folder: "<name>.dpj", the six record files, "templates.xml" and
// "countrycodes.txt". Nothing here changes the working folder. All on the GUI thread.
#include <wx/string.h>

#include "ProjectFile.h"

class MyFrame;
class SecretBox;

class ProjectCommands {
public:
    // By menu id; false for an id that is not a project command.
    bool Run(MyFrame& frame, int id);

    void NewProject(MyFrame& frame);
    void LoadProject(MyFrame& frame);
    // What Load does after its file dialog (also the start with a project to open).
    bool LoadProjectFile(MyFrame& frame, const wxString& path);
    // False when a file could not be written (each reason is logged).
    bool SaveProject();
    void CloseProject(MyFrame& frame);
    void ModifyProject(MyFrame& frame);
    int ImportProject(MyFrame& frame);
    void ExportProject(MyFrame& frame);
    // The open of a project the runtime link has just put into folder.
    void OpenDownloaded(MyFrame& frame, const wxString& folder);

    // The open sequence on projectName and projectFolder.
    int OpenProject(MyFrame& frame);
    // The project file at path into the settings; -1, with "Cannot load project settings",
    // when it is missing, unreadable or not UTF-8.
    int LoadProjectSettings(const wxString& path);
    // The settings into the project file at path; -1 (logged) when it cannot be written.
    int SaveProjectFile(const wxString& path);

    // The menus of an open project; afterNew leaves Download and Upload as they are.
    static void SetProjectOpenMenus(MyFrame& frame, bool afterNew);

private:
    ProjectFileFields CurrentFields() const;
    void StoreFields(const ProjectFileFields& fields);
    SecretBox Box() const;
    bool SaveRecordsAndFile(const wxString& folder, const wxString& fileName);
    void CloseSteps(MyFrame& frame);
    void ShowFirstItems(MyFrame& frame);

    // The stored password that did not open on this machine, kept until a new one is set.
    wxString keptPassword_;
};
