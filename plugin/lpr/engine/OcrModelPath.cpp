/*
 * Builds a short list of folders and returns the first "ocr.dat" found in them, so a project's own
 * model wins over the program's.
 */
#include "OcrModelPath.h"

#include <dlfcn.h>
#include <vector>
#include <wx/filename.h>

wxString FindOcrModel(const wxString& templatesFile) {
    std::vector<wxString> folders;
    if (!templatesFile.empty()) folders.push_back(wxFileName(templatesFile).GetPath());
    // Linked into each reader plug-in: the address names the plug-in's own file.
    Dl_info info;
    if (dladdr((void*)&FindOcrModel, &info) && info.dli_fname) {
        wxFileName so(wxString::FromUTF8(info.dli_fname));
        so.MakeAbsolute();
        wxFileName dir = wxFileName::DirName(so.GetPath());
        dir.RemoveLastDir();
        dir.RemoveLastDir();
        folders.push_back(dir.GetPath());
    }
    for (const wxString& f : folders) {
        // A template path without a folder part would otherwise look for the model in the file
        // system's root.
        if (f.empty()) continue;
        wxString path = f + "/ocr.dat";
        if (wxFileName::FileExists(path)) return path;
    }
    return wxString();
}
