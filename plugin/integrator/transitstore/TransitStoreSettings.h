#pragma once
// How an integrator configures its transit store; set before the store thread runs.
#include <wx/string.h>

// Which integrator's store: the full one, the older seven-field one of the edge reads (no
// learning, no country, direction or plate box on the server, dotted local STAMP, more
// console lines), or the full one with the connection string, local inserts and transit
// statements printed.
enum class StoreVariant { Standard, Edge, Vega };

struct TransitStoreSettings {
    wxString server;              // SQL Server is used only when longer than 4 characters
    wxString database;
    wxString user;
    wxString password;
    int laneId = 0;               // LANEID of every local row
    bool checkWhitelist = false;
    bool checkBlacklist = false;
    int whitelistTolerance = 0;   // consecutive characters that may differ
    int blacklistTolerance = 0;
    int notWhitelistedCode = 1;
    int blacklistedCode = 4;
    int expiredCode = 2;
    int learningMinutes = 0;      // white-list learning on the server; 0 = off
    StoreVariant variant = StoreVariant::Standard;
};
