#pragma once
// The plate templates of one project as the templates manager edits them: read from the
// project's "templates.xml", written back with the five settings and, per template, USE
// decided by the countries in use. Templates themselves are never added or changed here.
#include <vector>
#include <wx/string.h>
#include "PlateTemplateFile.h"

// The countries of templates, each once in the order of its first template; used: those
// with a template in use. Linear: a file under the size limit holds tens of thousands.
struct TemplateCountries {
    std::vector<wxString> available, used;
};
TemplateCountries CountriesOf(const std::vector<PlateTemplateRecord>& templates);

class PlateTemplateStore : public PlateTemplateFileData {
public:
    // "<folder>/templates.xml"; empty when there is no project folder.
    static wxString PathIn(const wxString& projectFolder);

    // Reads the file: settings and the template list replaced as a whole. A missing or
    // unreadable file (or no path) leaves the store as it was.
    void LoadTemplates(const wxString& path);

    // Writes the store (through a temporary file renamed over the old one); each template's
    // USE is 1 when its ISOCOUNTRY equals an entry of usedCountries exactly, else 0. The
    // store is not changed. False when nothing was written: no path, the file there is not a
    // template file (another format kept under the same name is never overwritten) or
    // cannot be read, or the write failed.
    bool SaveTemplates(const wxString& path, const std::vector<wxString>& usedCountries) const;
};
