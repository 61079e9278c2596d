#include "CountryCodesFile.h"
#include "TaggedText.h"
#include "platform/Cp1252.h"

namespace {
constexpr size_t kRowLength = 67;
}

std::vector<CountryCode> ParseCountryCodes(const std::string& bytes)
{
    std::vector<CountryCode> out;
    size_t start = 0;
    for (;;) {
        const size_t end = bytes.find("\r\n", start);
        if (end == std::string::npos) break;   // no row end: not part of the table
        if (end == start) break;               // an empty row ends it
        const std::string row = bytes.substr(start, end - start);
        start = end + 2;
        if (row.size() < kRowLength) continue;
        // One byte is one character in Windows-1252, so columns count bytes.
        CountryCode c;
        c.name = wxString(Cp1252ToWide(row.substr(0, 48))).Trim(true).Trim(false);
        c.alpha2 = wxString(Cp1252ToWide(row.substr(48, 2)));
        c.alpha3 = wxString(Cp1252ToWide(row.substr(56, 3)));
        c.numeric = ParseLeadingInt(wxString(Cp1252ToWide(row.substr(64, 3))));
        out.push_back(c);
    }
    return out;
}
