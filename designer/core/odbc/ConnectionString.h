#pragma once
// Connection-string values: a value holding ';', '{' or '}' is written in braces with
// every '}' doubled, so it can neither end its attribute early nor add another one.
#include <string>

std::string OdbcAttributeValue(const std::string& value);

// The connection string as it may be printed: every Pwd (or Password) attribute written
// with its name and "=" but without its value, brace-quoted values included.
std::string ConnectionStringWithoutPassword(const std::string& connectionString);

// "Driver={SQL Server};Server=%s;Trusted_Connection=no;Database=%s;Uid=%s;Pwd=%s;" with
// each value passed through OdbcAttributeValue; no port is added to the server.
std::string SqlServerConnectionString(const std::string& server, const std::string& database,
                                      const std::string& user, const std::string& password);
