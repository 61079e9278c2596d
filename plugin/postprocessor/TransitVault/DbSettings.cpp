/*
 * Joins the database settings into one ODBC connection string, passing each value through
 * OdbcAttributeValue so that a semicolon inside a password cannot end its attribute early.
 */
#include "DbSettings.h"

#include "ConnectionString.h"

DbSettings MakeDbSettings(const std::string& server, const std::string& name, const std::string& user,
                          const std::string& password)
{
    DbSettings s;
    s.server = server;
    s.name = name;
    s.user = user;
    s.password = password;
    s.connectionString = "Driver={SQL Server};Server=" + OdbcAttributeValue(server) +
                         ";Trusted_Connection=no;Database=" + OdbcAttributeValue(name) +
                         ";Uid=" + OdbcAttributeValue(user) + ";Pwd=" + OdbcAttributeValue(password) + ";";
    return s;
}
