/*
 * Joins the site's database settings into one ODBC connection string, quoting each value on its
 * own.
 */
#include "SiteConnection.h"

#include "ConnectionString.h"
#include "Utf8Text.h"

wxString BuildSiteConnectionString(const SiteSettings& site)
{
    // The port is appended before quoting, so it stays part of the Server value.
    const std::string s = "Driver={SQL Server};Server=" + OdbcAttributeValue(ToUtf8(site.dbServer) + ",1433") +
                          ";Trusted_Connection=no;Database=" + OdbcAttributeValue(ToUtf8(site.dbName)) +
                          ";Uid=" + OdbcAttributeValue(ToUtf8(site.dbUser)) +
                          ";Pwd=" + OdbcAttributeValue(ToUtf8(site.dbPassword)) + ";";
    return wxString::FromUTF8(s.data(), s.size());
}
