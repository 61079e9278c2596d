#pragma once
// The project file ("<name>.dpj"): one PROJECT block of tagged text in UTF-8 with the
// project's site, database and local-store settings. Each tag is read by itself, so
// neither the block nor the order of the tags matters to the reader. The database password
// is kept protected on disk; a plain one from an older or received file is taken as it
// stands and written back protected.
#include <string>
#include <wx/string.h>

#include "ItemRecords.h"

class SecretBox;

struct ProjectFileFields {
    wxString projectName;
    wxString projectFolder;
    SiteSettings site;            // site.dbPassword is the plain password
    int useLocalDb = 0;
    int syncPeriod = 0;
    int storageDays = 0;
    bool whitelist = false;
    // A protected password that does not open on this machine: written back as it stands
    // while no new password is set, so the file does not lose it.
    wxString keptPassword;
};

enum class ProjectFileRead {
    Ok,
    Unreadable,         // missing, not a regular file, unreadable or not UTF-8: nothing changed
    PasswordNotOpened   // read, but the stored password does not open here (now empty, kept)
};

// The file's text with the password value given as it is to be stored.
wxString FormatProjectFile(const ProjectFileFields& fields, const wxString& passwordValue);

// Applies a project file's text to fields: the tags present replace their fields, the
// local store is always on, a missing period or storage is 5, the whitelist is on only for
// exactly "Yes".
ProjectFileRead ApplyProjectFileText(const wxString& text, const SecretBox& box, ProjectFileFields& fields);

// Reads the file at path into fields.
ProjectFileRead LoadProjectFile(const std::string& path, const SecretBox& box, ProjectFileFields& fields);

// Writes the file (mode 0600, a temporary file renamed over the old one) with the password
// protected. False when it cannot be written or the password cannot be protected; the file
// is then as it was.
bool SaveProjectFile(const std::string& path, const SecretBox& box, const ProjectFileFields& fields);

// The bytes of a stored project file with its password in plain form, as a runtime reads
// it; empty when the file cannot be read. A password that does not open here goes empty.
std::string ProjectFileForRuntime(const std::string& path, const SecretBox& box);
