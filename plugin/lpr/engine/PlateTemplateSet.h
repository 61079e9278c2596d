#pragma once
// The plate formats of a site, read from the project's template file, and the record of one
// reading of a candidate (the same record type).
#include <utility>
#include <vector>
#include <wx/string.h>

struct PlateTemplate {
    int id = 0;
    int numRow = 0;
    wxString templ1, templ2;
    wxString isoCountry;
    int idCountry = 0;
    int ffMin = 0, ffMax = 0;
    std::vector<unsigned char> forbidden;
    std::vector<std::pair<unsigned char, unsigned char>> substitutions;
    // As a reading.
    wxString readText, readMask, topMask, bottomMask;
    int score = 0;
    int templateIndex = -1;
    int meanConfidence = 0;
};

class PlateTemplateSet {
public:
    static constexpr size_t kMaxFileBytes = 4u << 20;   // far above any site's template file
    // Characters of template, substitution and forbidden blocks one read visits, nested
    // blocks counted each time: bounds the work of a file built to repeat its text.
    static constexpr size_t kReadBudget = 16u << 20;

    // Fills the set from the file at path; a missing or unreadable file, or anything but a
    // regular file of at most kMaxFileBytes, leaves template use off.
    // echoBlocks also prints every template block read.
    void Read(const wxString& path, bool echoBlocks = false);
    // The same from text already in memory.
    void ReadText(const wxString& text, bool echoBlocks = false);

    int useTempl = 0;
    int discard = 0, discardPerc = 0;
    int forceSub = 0, forceSubPerc = 0;
    std::vector<PlateTemplate> templates;
    std::vector<PlateTemplate> readings;
};
