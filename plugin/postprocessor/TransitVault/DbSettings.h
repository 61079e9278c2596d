#pragma once
// The site database settings and the connection string built from them. The password
// reaches only this string, which goes to the ODBC driver and nowhere else.
#include <string>

struct DbSettings {
    std::string server;
    std::string name;
    std::string user;
    std::string password;
    std::string connectionString;
};

// "Driver={SQL Server};Server=%s;Trusted_Connection=no;Database=%s;Uid=%s;Pwd=%s;" with
// every value quoted where it holds a separator; no port is added after the server.
DbSettings MakeDbSettings(const std::string& server, const std::string& name, const std::string& user,
                          const std::string& password);
