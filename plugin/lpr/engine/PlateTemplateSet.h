#pragma once
// The plate formats of a site, read from the project's template file, and the record of one
// reading of a candidate (the same record type).
#include <vector>
#include <wx/string.h>
#include "PlateTemplateFile.h"

struct PlateTemplate : PlateTemplateRecord {
    // As a reading.
    wxString readText, readMask, topMask, bottomMask;
    int score = 0;
    int templateIndex = -1;
    int meanConfidence = 0;
};

class PlateTemplateSet {
public:
    // Fills the set from the file at path, keeping the templates in use; a missing or
    // unreadable file, or anything but a regular file of a template file's size, leaves
    // template use off.
    // echoBlocks also prints every template block read.
    void Read(const wxString& path, bool echoBlocks = false);
    // The same from text already in memory.
    void ReadText(const wxString& text, bool echoBlocks = false);

    int useTempl = 0;
    int discard = 0, discardPerc = 0;
    int forceSub = 0, forceSubPerc = 0;
    std::vector<PlateTemplate> templates;
    std::vector<PlateTemplate> readings;

private:
    void Take(const PlateTemplateFileData& data);
};
