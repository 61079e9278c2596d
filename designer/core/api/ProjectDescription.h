#pragma once
// Reading the project description that the host hands to a plug-in's own settings dialog:
// its cameras, lanes and boards, each from the item blocks wherever they stand in the text.
// Only the text is read here; creating the plug-in instances is the dialog's business.
#include <vector>
#include <wx/string.h>
#include "DorvApi.h"

struct DescribedCamera {
    wxString name;       // CAMNAME
    wxString type;       // CAMPLUGIN: the camera plug-in's type
    wxString settings;   // CAMSETTINGS: the camera's settings text
};

struct DescribedLane {
    wxString name;         // LANENAME
    wxString cameraName;   // LANECAMNAME
    // The lane box in per mille of the camera frame.
    int x1 = 0, x2 = 1000, y1 = 0, y2 = 1000;
    int minCharHeight = 10, maxCharHeight = 50;
    int useTemplates = 0;
};

struct DescribedBoard {
    wxString name;   // BNAME
    wxString type;   // BPLUG: the board plug-in's type
};

// Every NEWCAMERA block whose name, type and settings are all there and not empty.
DORV_API std::vector<DescribedCamera> ReadDescribedCameras(const wxString& description);
// Every NEWLANE block with a name and a camera name; a missing number takes its default,
// a present one is read as atoi reads it.
DORV_API std::vector<DescribedLane> ReadDescribedLanes(const wxString& description);
// Every NEWBOARD block with a name and a type.
DORV_API std::vector<DescribedBoard> ReadDescribedBoards(const wxString& description);
