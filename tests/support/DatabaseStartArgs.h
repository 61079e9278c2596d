#pragma once
// The start arguments of a plug-in that stores into the test database.
#include "PluginArgs.h"
#include "TestDatabase.h"

inline PluginStartArgs DatabaseStartArgs(const wxString& placeName, int placeId)
{
    PluginStartArgs args;
    args.placeName = placeName;
    args.placeId = placeId;
    args.dbServer = wxString::FromUTF8(TestEnv("DORV_TEST_DB_SERVER"));
    args.dbName = wxString::FromUTF8(TestEnv("DORV_TEST_DB_NAME"));
    args.dbUser = wxString::FromUTF8(TestEnv("DORV_TEST_DB_USER"));
    args.dbPassword = wxString::FromUTF8(TestEnv("DORV_TEST_DB_PASSWORD"));
    return args;
}
