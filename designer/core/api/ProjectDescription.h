#pragma once
// Reading the project description that the host hands to a plug-in's own settings dialog:
// its cameras, lanes and boards, each found by its item block wherever it stands. Only the
// text is read here; the dialogs create their own plug-in instances from it.
#include <vector>
#include <wx/string.h>
#include "DorvApi.h"

struct ProjectCamera {
    wxString name;       // CAMNAME
    wxString type;       // CAMPLUGIN: the camera plug-in's type name
    wxString settings;   // CAMSETTINGS
};

struct LaneEntry {
    wxString name;         // LANENAME
    wxString cameraName;   // LANECAMNAME
    // The lane box in per mille of the camera frame.
    int x1 = 0, x2 = 1000, y1 = 0, y2 = 1000;
    int minCharHeight = 10, maxCharHeight = 50;
    int useTemplate = 0;
};

struct ProjectBoard {
    wxString name;   // BNAME
    wxString type;   // BPLUG: the board plug-in's type name
};

// Every "NEWCAMERA" block whose name, type and settings are all non-empty, in text order.
DORV_API std::vector<ProjectCamera> ReadProjectCameras(const wxString& description);
// Every "NEWLANE" block with a name and a camera name; a missing number takes its default
// (box 0..1000 both ways, character heights 10 and 50, no template).
DORV_API std::vector<LaneEntry> ReadProjectLanes(const wxString& description);
// Every "NEWBOARD" block with a name and a type.
DORV_API std::vector<ProjectBoard> ReadProjectBoards(const wxString& description);
