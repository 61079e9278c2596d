#pragma once
// The designer's global locks. Order: LprOutputMutex before ProcessorsMutex;
// ProcessorsMutex or IntegratorsMutex before BoardsMutex; BoardsMutex is innermost.
// SelectionMutex, LaneResultMutex and the project's viewRingMutex are never held together
// with LprOutputMutex or with one another. None of them is recursive.
#include <wx/thread.h>
#include "DorvApi.h"

DORV_API extern wxMutex LprOutputMutex;   // integrator frame/result calls, processor dispatch, overlays
DORV_API extern wxMutex LanesMutex;       // lane list changes, each grab thread's pass over the lanes
DORV_API extern wxMutex IntegratorsMutex; // integrator list changes, board thread's integrator calls
DORV_API extern wxMutex ProcessorsMutex;  // post-processor list changes, every post-processor call
DORV_API extern wxMutex BoardsMutex;      // board list and every board plug-in call
DORV_API extern wxMutex ResultsMutex;     // Project::recentResults
DORV_API extern wxMutex SelectionMutex;   // Project::viewedCameraId, Project::shownLaneId
DORV_API extern wxMutex LaneResultMutex;  // the lane result ring and its read tables
