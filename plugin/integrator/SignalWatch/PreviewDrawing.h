#pragma once
// What the live preview draws into the lane image itself (so that a crossing snapshot
// taken from it carries them): the vehicle tracks and the stop line with its side tick.
#include <vector>

#include <opencv2/core.hpp>

#include "SignalSettings.h"
#include "TransitTracker.h"

namespace signalwatch {

// Every track with at least recLen reads (compared unsigned: a negative recLen draws none),
// as green lines from read centre to read centre.
void DrawTracks(cv::Mat& image, const std::vector<VehicleTrack>& tracks, int recLen);

// A defined stop line in blue, 2 px, with its side tick (an eighth of its length, at least 5 px).
void DrawStopLine(cv::Mat& image, const StopLine& line);

// A read's plate box as the sampling draws it: green, 1 px.
void DrawReadBox(cv::Mat& image, const cv::Rect& box);

}  // namespace signalwatch
