#pragma once
// The designer's access to the site's SQL Server database: the connection check and the
// look-up of the images the integrators stored for one plate read.
#include <wx/arrstr.h>
#include <wx/datetime.h>
#include <wx/string.h>

#include "DorvApi.h"
#include "ItemRecords.h"
#include "odbccore.h"

// "Driver={SQL Server};Server=<server>,1433;Trusted_Connection=no;Database=...;Uid=...;Pwd=...;"
// Values holding ';', '{' or '}' are brace-quoted, so a password cannot add attributes.
DORV_API wxString BuildSiteConnectionString(const SiteSettings& site);

class DORV_API TransitWriter {
public:
    TransitWriter() = default;
    ~TransitWriter();
    TransitWriter(const TransitWriter&) = delete;
    TransitWriter& operator=(const TransitWriter&) = delete;

    // 1 connected, 0 not (with a beep).
    int Connect(const wxString& connectionString);
    // Paths of the Images rows of this plate whose TimeImg lies within 10 s of time
    // (whole seconds, local time, both ends included), in PosImage order: scene images
    // to sceneImages, the others to plateImages. 1 when at least one row was read.
    int QueryImages(const wxString& plate, const wxDateTime& time, wxArrayString& plateImages,
                    wxArrayString& sceneImages);
    bool IsConnected() const { return connected != 0; }

    ODBCConnection conn;
    int connected = 0;
};
