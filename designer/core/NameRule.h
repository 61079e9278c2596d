#pragma once
// The one rule for item names, shared by every pane: names form one name space across
// boards, cameras, integrators, lanes, triggers and post-processors.
#include <wx/string.h>
#include "DorvApi.h"

enum class ItemKind { Board, Camera, Integrator, Lane, Trigger, PostProcessor };

// The warning for a name the user entered, translated; empty when the name is fine.
// currentName is the item's own name when it is modified (an unchanged name is not
// compared with the others), empty when it is added. Refused: an empty name, a blank,
// a character outside Windows-1252 or "<\" (names are stored as 8-bit text and travel in
// tagged texts), for cameras and lanes a name that cannot be a file or stream name, and a
// name any item of any kind already bears.
DORV_API wxString NameProblem(ItemKind kind, const wxString& name, const wxString& currentName);

// The label its warnings begin with: "Camera name", "ROI Name", "Lane name" (integrators)...
DORV_API wxString NameLabel(ItemKind kind);

// True when any item of the project bears exactly that name.
DORV_API bool NameInUse(const wxString& name);
