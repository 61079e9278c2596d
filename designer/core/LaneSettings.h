#pragma once
// The lane settings as the user types them in the add-lane dialog and the lane pane:
// the polygon's shape text and the checks each form runs before anything is stopped or
// changed. Pure functions: the caller gathers the form and the project's lists.
#include <cstdint>
#include <wx/string.h>
#include "DorvApi.h"
#include "ItemRecords.h"

// Points "x, y" in per mille, separated by ";". Fills points (emptied first) and returns
// false when the text is unreadable (a third number in a point, a number piece without
// digits); the points read before the fault stay. Fewer than two points read become the
// four frame corners.
DORV_API bool ParseShapeText(const wxString& text, ShapeList& points);
// "x, y; x, y; ... x, y " (one space after the last point).
DORV_API wxString FormatShapeText(const ShapeList& points);

// What the user entered in the lane settings grid.
struct LaneForm {
    wxString name;
    std::int32_t id = 0;
    std::int32_t bufferLen = 5;
    wxString shapeText;
    std::int64_t port = -1;      // as typed: a port above 65535 is refused
    std::int32_t fps = 10;
    std::int32_t minCar = 18;
    std::int32_t maxCar = 50;
    std::int32_t droix = 10;
    std::int32_t droiy = 20;
};

struct LaneCheck {
    wxString problem;          // the first refusal; empty when the form passed every check
    bool messageBox = false;   // shown in a message box (streaming checks), else a warning
    bool shapeRead = false;    // the shape text was read: shape holds it, to be written back
    ShapeList shape;
    ShapeBox box;              // the shape's bounding box, once the frame check ran
};

// The add-lane checks in their order. nameProblem is the name rule's verdict on the name
// for a new lane (empty: accepted).
DORV_API LaneCheck CheckNewLane(const LaneForm& form, const wxString& nameProblem,
                                const ArrayCamera& cameras, const ArrayLane& lanes);

// The lane pane's "Save Changes" checks in their order, for the lane selectedId.
// nameProblem is the name rule's verdict on the name with the lane's own name allowed.
DORV_API LaneCheck CheckLaneChange(const LaneForm& form, const wxString& nameProblem,
                                   std::int32_t selectedId, const ArrayLane& lanes);
