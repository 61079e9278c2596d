#pragma once
// What the lane output takes from an integrator's "::"-separated summary for the
// post-processors. A field counts only when a further "::" follows it.
#include <wx/datetime.h>
#include <wx/string.h>
#include "DorvApi.h"

struct DispatchFields {
    wxString plate;
    wxDateTime time;        // field 3 when it counts and reads, else now
    wxString imageFile;     // field 4 when it counts, else empty
};

// False when the summary has fewer than three fields (fewer than two "::"): nothing to dispatch.
DORV_API bool ParseDispatchFields(const wxString& summary, const wxDateTime& now, DispatchFields& out);
