/*
 * Fills a SiteSettings record from four environment variables. An unset variable is caught before
 * the conversion, because getenv returns null for it and FromUTF8 needs a real string.
 */
#pragma once
// Site settings that point at the test database of scripts/test-services.sh.
#include <cstdlib>
#include <string>

#include "ItemRecords.h"
#include "TestDatabase.h"

inline wxString TestEnvValue(const char* name)
{
    const char* v = std::getenv(name);
    return wxString::FromUTF8(v ? v : "");
}

inline SiteSettings TestSiteSettings()
{
    SiteSettings s;
    s.dbServer = TestEnvValue("DORV_TEST_DB_SERVER");
    s.dbName = TestEnvValue("DORV_TEST_DB_NAME");
    s.dbUser = TestEnvValue("DORV_TEST_DB_USER");
    s.dbPassword = TestEnvValue("DORV_TEST_DB_PASSWORD");
    return s;
}
