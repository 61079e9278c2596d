#pragma once
// What an integrator hands to its transit store, and what the store writes to SQL Server.
#include <cstdint>
#include <wx/datetime.h>
#include <wx/string.h>

// One transit.
struct TransitRecord {
    wxString plate;
    wxString laneName;       // the lane or gate (the integrator's instance name)
    int placeId = 0;
    wxString imageFile;
    int laneId = 0;
    int direction = 2;       // 0 incoming, 1 outgoing, 2 not resolved
    wxDateTime transitTime;  // local time, milliseconds kept
    int countryId = 0;
    wxString isoCountry;
    int roiX = 0, roiY = 0, roiWidth = 0, roiHeight = 0;
    wxDateTime redStart, yellowStart;   // light phases, where an integrator knows them
};

// One saved image of a transit, bound for Images.
struct TransitImageRow {
    wxString imagePath;
    wxString plate;
    wxDateTime readTime;
    wxDateTime imageTime;
    int redDelta = 0;
    int yellowDelta = 0;
    int siteId = 0;
    int position = 0;
    int sceneFlag = 1;
    wxString secondText;
};

// Alarm codes of the transit store.
enum TransitAlarm { kAlarmNone = 0, kAlarmNotWhitelisted = 1, kAlarmExpired = 2, kAlarmBlacklisted = 4 };
