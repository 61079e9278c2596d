#pragma once
// The country table ("countrycodes.txt" beside a project's plate templates): Windows-1252
// text, one country a row in fixed columns, each row ended by CR LF.
#include <string>
#include <vector>
#include <wx/string.h>
#include "DorvApi.h"

struct CountryCode {
    wxString name;     // blanks at both ends removed
    wxString alpha2;   // ISO 3166 codes
    wxString alpha3;
    int numeric = 0;
};

// The table's countries in file order. It ends at the first empty row or at the end of the
// text; a last row without its CR LF is not part of it; a row shorter than 67 characters is
// no country row.
DORV_API std::vector<CountryCode> ParseCountryCodes(const std::string& bytes);
