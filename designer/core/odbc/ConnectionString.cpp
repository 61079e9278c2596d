#include "ConnectionString.h"

std::string OdbcAttributeValue(const std::string& value)
{
    if (value.find_first_of(";{}") == std::string::npos) return value;
    std::string out = "{";
    for (char c : value) {
        out.push_back(c);
        if (c == '}') out.push_back('}');
    }
    out.push_back('}');
    return out;
}

std::string SqlServerConnectionString(const std::string& server, const std::string& database,
                                      const std::string& user, const std::string& password)
{
    return "Driver={SQL Server};Server=" + OdbcAttributeValue(server) + ";Trusted_Connection=no;Database=" +
           OdbcAttributeValue(database) + ";Uid=" + OdbcAttributeValue(user) + ";Pwd=" + OdbcAttributeValue(password) +
           ";";
}
