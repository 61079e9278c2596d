#include "ResultSummary.h"
#include "TaggedText.h"

#include <wx/arrstr.h>

bool ParseSummaryTime(const wxString& text, wxDateTime& out)
{
    const int dot = text.Find('.');
    const wxString main = dot == wxNOT_FOUND ? text : text.Left(dot);
    wxDateTime t;
    wxString::const_iterator end;
    if (!t.ParseFormat(main, "%d-%m-%Y %H:%M:%S", &end) || !t.IsValid()) return false;
    if (dot != wxNOT_FOUND) {
        int ms = ParseLeadingInt(text.Mid(dot + 1));
        if (ms < 0) ms = 0;
        if (ms > 999) ms = 999;
        t.SetMillisecond(static_cast<wxDateTime::wxDateTime_t>(ms));
    }
    out = t;
    return true;
}

ResultSummaryFields SplitResultSummary(const wxString& summary, const wxDateTime& now)
{
    ResultSummaryFields f;
    // The pieces before each "::" are the fields in order; the piece after the last one is
    // only the height, and a text without "::" holds no field.
    wxArrayString parts;
    wxString rest = summary;
    for (;;) {
        const int p = rest.Find("::");
        if (p == wxNOT_FOUND) break;
        parts.Add(rest.Left(p));
        rest = rest.Mid(p + 2);
    }
    if (parts.empty()) {
        f.time = now;
        return f;
    }
    auto field = [&](size_t i) { return i < parts.size() ? parts[i] : wxString(); };
    auto has = [&](size_t i) { return i < parts.size(); };

    f.plate = field(0);
    f.integratorName = field(1);
    if (!ParseSummaryTime(field(2), f.time)) f.time = now;
    f.imageFile = field(3);
    f.extraText = field(4);
    if (has(5)) f.countryId = ParseLeadingInt(parts[5]);
    if (has(6)) f.isoCountry = parts[6];
    f.direction = ParseLeadingInt(field(7));
    f.x = ParseLeadingInt(field(8));
    f.y = ParseLeadingInt(field(9));
    f.width = ParseLeadingInt(field(10));
    f.height = ParseLeadingInt(rest);
    return f;
}
