#pragma once
// What a lane hands on: its crops to the lane's integrator, its reads (or one empty read per
// package) to the integrator as results, and the integrator's summaries to the
// post-processors and the main window. The callers hold LprOutputMutex.
#include <opencv2/core.hpp>
#include <wx/string.h>
#include "DorvApi.h"
#include "LPRPackage.h"
#include "LPRResult.h"

class IntegratorPlugin;

// The identity of the calling lane thread.
struct LaneRef {
    int laneId = 0;
    bool sceneOnly = false;
};

// The lane's integrator plug-in (lane by id, integrator by exact name), or null.
DORV_API IntegratorPlugin* FindLaneIntegrator(int laneId, wxString* integratorName = nullptr);

// colour: the lane's RGB crop. The integrator's answer, or 0 when there is none to call.
DORV_API int UpdateIntegratorFrame(const LaneRef& lane, const cv::Mat& colour);
// found 1: result holds the read (confidence = the per-character average); found 0: the
// empty read. Always 0.
DORV_API int SendLPRResult(const LaneRef& lane, LPRResult result, int found, LPRPackage package);
// Hands a summary of at least three fields to every post-processor of that integrator.
DORV_API int DispatchToProcessors(const LaneRef& lane, const wxString& summary, const wxString& integratorName);
