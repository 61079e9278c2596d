#pragma once
// The connection string of the project's site database.
#include <wx/string.h>

#include "DorvApi.h"
#include "ItemRecords.h"

// "Driver={SQL Server};Server=<server>,1433;Trusted_Connection=no;Database=...;Uid=...;Pwd=...;"
// Values holding ';', '{' or '}' are brace-quoted, so a password cannot add attributes.
DORV_API wxString BuildSiteConnectionString(const SiteSettings& site);
