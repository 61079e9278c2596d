#pragma once
// The ranges a real lane or camera can use, in one place: the loaders bring what a file
// holds into them, the run control does it again before lanes start, and the
// configuration dialogs accept the same ranges.
#include <cstdint>
#include "DorvApi.h"
#include "ItemRecords.h"

namespace ItemLimits {
// Box corners and polygon points, per mille of the camera frame.
constexpr std::int32_t kPerMilleMin = 0;
constexpr std::int32_t kPerMilleMax = 1000;
// Points of one lane polygon.
constexpr std::int32_t kMaxShapePoints = 256;
// Character heights in pixels; the largest minimum is half the largest maximum, so the
// run control's "twice the minimum" stays in range.
constexpr std::int32_t kCharHeightMin = 0;
constexpr std::int32_t kMaxCharHeightMin = 200;
constexpr std::int32_t kMaxCharHeightMax = 400;
// Search-window margins in percent; the run control puts 20 for a value outside.
constexpr std::int32_t kMarginMin = 0;
constexpr std::int32_t kMarginMax = 300;
constexpr std::int32_t kMarginDefault = 20;
// Crops one lane may queue.
constexpr std::int32_t kBufferLenMin = 0;
constexpr std::int32_t kBufferLenMax = 50;
// Stream port; -1 (or any value up to 0) for none.
constexpr std::int32_t kPortMax = 65535;
// Stream frame rate, picture size code, bit rate in bits per second.
constexpr std::int32_t kFpsMin = 1;
constexpr std::int32_t kFpsMax = 60;
constexpr std::int32_t kFrameDimMax = 2;
constexpr std::int32_t kBitrateMin = 50000;
constexpr std::int32_t kBitrateMax = 20000000;
// Items of one kind in one record file.
constexpr std::int32_t kMaxItemsPerFile = 1000;
}

// The polygon's bounding box lies inside the frame and covers an area (neither flat nor a
// point); box receives it. False for no points.
DORV_API bool ShapeFitsFrame(const ShapeList& shape, ShapeBox& box);

// Brings every field of the lane into the ranges above; true when one changed.
DORV_API bool ClampLane(Lane& lane);
// Only what the lane pipeline works with: box, polygon, character heights, queue length.
DORV_API bool ClampLanePipeline(Lane& lane);
// The same for the stream settings of a camera.
DORV_API bool ClampCamera(Camera& camera);
