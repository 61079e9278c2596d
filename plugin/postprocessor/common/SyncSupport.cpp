/*
 * Cuts setting values one at a time off the front of an answer, and resolves a stored path before
 * the picture it names is deleted.
 */
#include "SyncSupport.h"

#include "StoreFolders.h"
#include "platform/PictureFiles.h"

bool NextSettingValue(wxString& rest, wxString& value)
{
    const size_t open = rest.find("<VALUE>");
    const size_t close = rest.find("<\\VALUE>");
    // On false both arguments stay unchanged; a closing tag ahead of the first opening one also
    // ends the reading.
    if (open == wxString::npos || close == wxString::npos || close < open + 7) return false;
    value = rest.substr(open + 7, close - open - 7);
    rest = rest.substr(close + 8);
    return true;
}

std::string ResolveStoredPath(const std::string& stored, const std::string& programFolder)
{
    return ResolveFolder(stored, programFolder);
}

void RemoveStoredPicture(const std::string& stored, const std::string& programFolder)
{
    const std::string path = ResolveStoredPath(stored, programFolder);
    if (!path.empty()) RemovePictureFile(path);
}
