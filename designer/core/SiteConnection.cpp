#include "SiteConnection.h"

#include "ConnectionString.h"

namespace {

std::string Utf8(const wxString& s)
{
    const wxScopedCharBuffer b = s.utf8_str();
    return std::string(b.data(), b.length());
}

} // namespace

wxString BuildSiteConnectionString(const SiteSettings& site)
{
    const std::string s = "Driver={SQL Server};Server=" + OdbcAttributeValue(Utf8(site.dbServer) + ",1433") +
                          ";Trusted_Connection=no;Database=" + OdbcAttributeValue(Utf8(site.dbName)) +
                          ";Uid=" + OdbcAttributeValue(Utf8(site.dbUser)) +
                          ";Pwd=" + OdbcAttributeValue(Utf8(site.dbPassword)) + ";";
    return wxString::FromUTF8(s.data(), s.size());
}
