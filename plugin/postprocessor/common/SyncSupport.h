#pragma once
// What the two synchronisation processors share besides the mirror: reading their
// settings answers and handling the picture files that database rows name.
#include <string>
#include <wx/string.h>

// The next VALUE element of a settings answer (taken only when its opening tag comes
// first): its text, and rest cut behind it. False when there is none.
bool NextSettingValue(wxString& rest, wxString& value);

// A path stored by an integrator, as a file of this machine: "\" as "/", a Windows drive
// dropped so that it lies under the program folder, relative paths resolved there.
std::string ResolveStoredPath(const std::string& stored, const std::string& programFolder);
// Deletes the picture a row names, when it is a plain picture file. Prints nothing.
void RemoveStoredPicture(const std::string& stored, const std::string& programFolder);
