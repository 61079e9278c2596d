#pragma once
// The main window's reading of an integrator's "::"-separated result summary.
#include <wx/string.h>
#include <wx/datetime.h>
#include "DorvApi.h"

struct ResultSummaryFields {
    wxString plate;
    wxString integratorName;
    wxDateTime time;              // field 3, or now when it does not read
    wxString imageFile;
    wxString extraText;           // field 5, unchanged
    int countryId = -1;
    wxString isoCountry = "Unknown";
    int direction = 0;
    int x = 0, y = 0, width = 0, height = 0;
};

// Splits at "::" from the left into twelve fields; the text after the last "::" is only the
// height, however many fields stand before it, and a text without "::" leaves every field
// at its default. now is used when the time does not read.
DORV_API ResultSummaryFields SplitResultSummary(const wxString& summary, const wxDateTime& now);

// "dd-mm-yyyy HH:MM:SS[.ms]" as the integrators write it; false when it does not read.
DORV_API bool ParseSummaryTime(const wxString& text, wxDateTime& out);
