#pragma once
// The rows the synchronisation processors carry between databases: local transits on
// their way to SQL Server, server transits on their way to a remote server, and plate
// list entries of the mirrors.
#include <optional>
#include <string>
#include <wx/datetime.h>
#include <wx/string.h>

// One local TRANSITS row with SYNCRO 0, bound for the server's Transits.
struct PendingTransit {
    int localId = 0;
    wxString plate;
    wxString imageFile;   // "*" already replaced by "_"
    wxString laneName;
    int siteId = 0;
    int alarm = 0;
    int radarVelocity = 0, speedLimit = 0, trafficLightStatus = 0;
    wxString machineAddress = "127.0.0.1";
    int synchronised = 0;
    wxString note = " ";
    wxDateTime transitTime;   // local time, whole seconds
    int countryId = 0;
    wxString isoCountry;
};

// One plate list row as the local uplink mirrors it. A start or stop that was NULL or
// could not be read stays invalid and is written as NULL.
struct PlateEntry {
    int id = 0;
    wxString plate;
    wxDateTime start, stop;
    int blacklist = 0;
    int cardId = 0;
};

// One server Transits row with Syncro 0, bound for the remote server.
struct ServerTransit {
    int id = 0;
    wxString plate;
    wxString imageFile;
    wxString lane;
    int siteId = 0;
    int alarm = 0;
    int radarVelocity = 0, speedLimit = 0, trafficLightStatus = 0;
    wxString machineAddress;
    int copied = 0;
    wxString note;
    wxDateTime transitTime;   // local time, whole seconds
};

// One Platelist row of either server, every column taken whole; nullopt is SQL NULL.
struct ServerPlateEntry {
    int id = 0;
    std::optional<std::string> plate;
    std::optional<std::string> start, stop;   // as the server prints them
    int blacklist = 0;
    int badge = 0;
    bool badgeNull = false;
    std::optional<std::string> name, surname, address, description;
};
