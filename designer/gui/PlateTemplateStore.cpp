#include "PlateTemplateStore.h"
#include <algorithm>
#include "FileStore.h"
#include "Utf8Text.h"
#include "platform/Paths.h"
#include "platform/RegularFile.h"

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
        if (!old.empty() && !IsPlateTemplateText(DecodePlateTemplateBytes(old))) return false;
        break;
    }
    PlateTemplateFileData out = *this;
    for (PlateTemplateRecord& t : out.templates)
        t.use = std::find(usedCountries.begin(), usedCountries.end(), t.isoCountry) != usedCountries.end() ? 1 : 0;
    return WriteFileAtomically(file, FormatPlateTemplateFile(out), 0644);
}
