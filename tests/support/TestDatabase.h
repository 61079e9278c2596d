#pragma once
// The test database that scripts/test-services.sh starts: PostgreSQL behind the ODBC
// driver name "SQL Server". Tests that need it skip when the services are not running.
#include <cstdlib>
#include <string>

#include "ConnectionString.h"

#define DORV_REQUIRE_TEST_DB()                                                              \
    do {                                                                                    \
        if (!std::getenv("DORV_TEST_SERVICES"))                                             \
            GTEST_SKIP() << "needs the test database: run under scripts/test-services.sh";  \
    } while (0)

inline std::string TestEnv(const char* name, const char* fallback = "")
{
    const char* v = std::getenv(name);
    return v ? v : fallback;
}

// The connection string in the form the designer builds, with the test credentials.
inline std::string TestConnectionString(const std::string& server, const std::string& user,
                                        const std::string& password,
                                        const std::string& database = TestEnv("DORV_TEST_DB_NAME"))
{
    return "Driver={SQL Server};Server=" + OdbcAttributeValue(server + ",1433") +
           ";Trusted_Connection=no;Database=" + OdbcAttributeValue(database) +
           ";Uid=" + OdbcAttributeValue(user) + ";Pwd=" + OdbcAttributeValue(password) + ";";
}

inline std::string TestConnectionString()
{
    return TestConnectionString(TestEnv("DORV_TEST_DB_SERVER"), TestEnv("DORV_TEST_DB_USER"),
                                TestEnv("DORV_TEST_DB_PASSWORD"));
}
