/*
 * Moves plate templates between a project's file and memory and derives the country lists from
 * them. A load reads into a separate record and takes it over only when the read succeeded. A save
 * first looks at the file already in place and gives up if that is not one it may replace.
 */
#include "PlateTemplateStore.h"
#include <string>
#include <unordered_set>
#include "FileStore.h"
#include "Utf8Text.h"
#include "platform/Paths.h"
#include "platform/RegularFile.h"

TemplateCountries CountriesOf(const std::vector<PlateTemplateRecord>& templates)
{
    TemplateCountries out;
    std::unordered_set<std::wstring> available, used;
    for (const PlateTemplateRecord& t : templates) {
        const std::wstring code = t.isoCountry.ToStdWstring();
        // The second member of insert's result is true only for a code not met before: IT, DE, IT
        // gives IT, DE.
        if (available.insert(code).second) out.available.push_back(t.isoCountry);
        if (t.use != 0 && used.insert(code).second) out.used.push_back(t.isoCountry);
    }
    return out;
}

wxString PlateTemplateStore::PathIn(const wxString& projectFolder)
{
    if (projectFolder.empty()) return wxString();
    return wxString::FromUTF8(JoinPath(ToUtf8(projectFolder), "templates.xml"));
}

void PlateTemplateStore::LoadTemplates(const wxString& path)
{
    PlateTemplateFileData read;
    if (ReadPlateTemplateFile(ToUtf8(path), read) != PlateTemplateFileResult::Ok) return;
    static_cast<PlateTemplateFileData&>(*this) = std::move(read);
}

bool PlateTemplateStore::SaveTemplates(const wxString& path, const std::vector<wxString>& usedCountries) const
{
    const std::string file = ToUtf8(path);
    if (file.empty()) return false;
    std::string old;
    switch (ReadRegularFile(file, old, kPlateTemplateFileMaxBytes)) {
    case RegularFileResult::Missing: break;
    case RegularFileResult::Failed: return false;   // a folder, a FIFO, an unreadable file
    case RegularFileResult::Ok:
        // An empty file may be replaced like a missing one; one with content must first be
        // recognised as a template file.
        if (!old.empty() && !IsPlateTemplateText(DecodePlateTemplateBytes(old))) return false;
        break;
    }
    std::unordered_set<std::wstring> used;
    for (const wxString& code : usedCountries) used.insert(code.ToStdWstring());
    // The new USE values go into this copy only.
    PlateTemplateFileData out = *this;
    for (PlateTemplateRecord& t : out.templates) t.use = used.count(t.isoCountry.ToStdWstring()) ? 1 : 0;
    return WriteFileAtomically(file, FormatPlateTemplateFile(out), 0644);
}
