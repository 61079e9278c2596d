/*
 * Turns a parsed template file into the set the matcher works on. Both ways of reading end in
 * Take, which replaces the switches and the templates together, while readings is left for the
 * matcher to fill.
 */
#include "PlateTemplateSet.h"
#include "Utf8Text.h"

void PlateTemplateSet::Read(const wxString& path, bool echoBlocks)
{
    PlateTemplateFileData data;
    if (ReadPlateTemplateFile(ToUtf8(path), data, echoBlocks) != PlateTemplateFileResult::Ok) {
        useTempl = discard = discardPerc = forceSub = forceSubPerc = 0;
        templates.clear();
        return;
    }
    Take(data);
}

void PlateTemplateSet::ReadText(const wxString& text, bool echoBlocks)
{
    Take(ParsePlateTemplateText(text, echoBlocks));
}

void PlateTemplateSet::Take(const PlateTemplateFileData& data)
{
    useTempl = data.useTempl;
    discard = data.discard;
    discardPerc = data.discardPerc;
    forceSub = data.forceSub;
    forceSubPerc = data.forceSubPerc;
    templates.clear();
    for (const PlateTemplateRecord& r : data.templates) {
        // Skipping shifts the positions: a templateIndex counts the kept templates, not the
        // records of the file.
        if (r.use == 0) continue;   // the reader keeps only the templates in use
        PlateTemplate t;
        static_cast<PlateTemplateRecord&>(t) = r;
        templates.push_back(std::move(t));
    }
}
