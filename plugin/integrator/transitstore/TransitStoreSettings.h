#pragma once
// How an integrator configures its transit store; set before the store thread runs.
#include <functional>
#include <wx/string.h>

#include "TransitRecords.h"

class TransitWriter;

// How one integrator's store differs from the common one.
struct TransitStoreSwitches {
    bool drainQueueEachCycle = false;   // every queued transit per cycle (else four)
    bool keepFailedImageRows = false;   // one connection per image pass; a failed row stays first
    bool localPlateLists = true;        // false: local ALARM 0 without look-ups
    bool dottedStamp = false;           // local STAMP "%Y-%m-%d %H.%M.%S"
    bool unreadMatchesAny = false;      // list checks: a plate's "_" is a wildcard
    bool localCountry = true;           // false: local rows without IDCOUNTRY and ISOCOUNTRY
    bool colonStopOnly = false;         // local white list: a STOP in the dotted form counts as ended
    bool lockMessage = true;            // false: a locked local file prints nothing (the row still waits)
    bool printSteps = false;            // each transit's queueing, server steps and image rows printed
    bool printStatements = false;       // connection string (no password), local inserts, transit statement
    // The server statements of an integrator with rows of its own; empty: the common ones.
    std::function<bool(TransitWriter&, const TransitRecord&, int alarm)> insertTransit;
    std::function<bool(TransitWriter&, const TransitRecord&, int alarm)> insertAlarm;
};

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
    TransitStoreSwitches switches;
};
