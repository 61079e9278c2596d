#pragma once
// Argument records passed by value to the plug-ins' start, frame, result and transit calls.
#include <wx/string.h>
#include <wx/datetime.h>
#include "DorvApi.h"

struct PluginStartArgs {
    wxWindow* mainFrame = nullptr;   // the designer's main window
    int itemId = 0;                  // the item's id (0 for the local-uplink instance)
    wxString placeName;              // PLACENAME
    int placeId = 0;                 // PLACEID
    wxString dbServer;               // PLACEDBIP
    wxString dbName;                 // PLACEDBNAME
    wxString dbUser;                 // PLACEDBUSERNAME
    wxString dbPassword;             // PLACEDBPASSWORD
};

struct LprStartArgs {
    int minCharHeight = 10;
    int maxCharHeight = 20;
    wxString templatesFile;          // "<project folder>/templates.xml"
    wxString useTemplate;            // "0" or "1"
};

struct FrameArgs {
    unsigned char* data = nullptr;   // width*3 bytes a row, rows contiguous; valid during the call
    int width = 0;
    int height = 0;
    int depth = 8;                   // bits per channel
    wxDateTime time;                 // time of the call, with milliseconds
    wxString laneName;
    wxString place;                  // the lane's place text, or "<VIEWMARK>" on a scene-only lane
};

struct ResultArgs {
    wxString plate;                  // " " for an empty read
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int charHeight = 0;
    int reserved = -1;
    int confidence = 0;              // average per character
    wxString info;                   // the read's info text; "NOPAR" for an empty read
};

struct TransitArgs {
    wxString plate;
    wxString imageFile;
    wxDateTime time;
    wxString integratorName;
    wxString placeName;
    int laneId = 0;
    int placeId = 0;
};
