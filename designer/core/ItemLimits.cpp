/*
 * Forces lane and camera values into the ranges of ItemLimits and reports whether anything was
 * changed. ClampLane builds on ClampLanePipeline and shares ClampStream with ClampCamera.
 * ShapeFitsFrame only tests and alters no shape.
 */
#include "ItemLimits.h"
#include <algorithm>

namespace {

// Moves the value to the nearest bound: with 1 and 30 as bounds, 45 becomes 30. True means it was
// changed.
bool Clamp(std::int32_t& value, std::int32_t lo, std::int32_t hi)
{
    const std::int32_t v = std::min(std::max(value, lo), hi);
    if (v == value) return false;
    value = v;
    return true;
}

// Unlike Clamp, a margin out of range falls back to the default, not to the nearest bound.
bool ClampMargin(std::int32_t& value)
{
    if (value >= ItemLimits::kMarginMin && value <= ItemLimits::kMarginMax) return false;
    value = ItemLimits::kMarginDefault;
    return true;
}

bool ClampStream(std::int32_t& port, std::int32_t& fps, std::int32_t& frameDim, std::int32_t& bitrate)
{
    using namespace ItemLimits;
    bool changed = false;
    // A port out of range becomes -1 and not the nearest valid number, which would be a port
    // nobody chose.
    if (port < -1 || port > kPortMax) {
        port = -1;
        changed = true;
    }
    // With |= the call is made even when changed is already true; a || would skip the clamping.
    changed |= Clamp(fps, kFpsMin, kFpsMax);
    if (frameDim < 0 || frameDim > kFrameDimMax) {
        frameDim = 0;
        changed = true;
    }
    changed |= Clamp(bitrate, kBitrateMin, kBitrateMax);
    return changed;
}

}  // namespace

bool ShapeFitsFrame(const ShapeList& shape, ShapeBox& box)
{
    using namespace ItemLimits;
    if (!GetShapeBoundingBox(shape, box)) return false;
    // The strict comparisons refuse a flat box, such as one whose points all have x = 200.
    return box.x1 >= kPerMilleMin && box.y1 >= kPerMilleMin && box.x2 <= kPerMilleMax && box.y2 <= kPerMilleMax &&
           box.x1 < box.x2 && box.y1 < box.y2;
}

bool ClampLanePipeline(Lane& lane)
{
    using namespace ItemLimits;
    bool changed = false;
    for (std::int32_t* v : {&lane.X1, &lane.Y1, &lane.X2, &lane.Y2})
        changed |= Clamp(*v, kPerMilleMin, kPerMilleMax);
    // Surplus points are dropped from the end before the rest are clamped.
    if (lane.shape.size() > static_cast<size_t>(kMaxShapePoints)) {
        lane.shape.resize(kMaxShapePoints);
        changed = true;
    }
    for (ShapePoint& p : lane.shape) {
        changed |= Clamp(p.x, kPerMilleMin, kPerMilleMax);
        changed |= Clamp(p.y, kPerMilleMin, kPerMilleMax);
    }
    changed |= Clamp(lane.HMIN, kCharHeightMin, kMaxCharHeightMin);
    changed |= Clamp(lane.HMAX, kCharHeightMin, kMaxCharHeightMax);
    changed |= Clamp(lane.BufferLen, kBufferLenMin, kBufferLenMax);
    return changed;
}

bool ClampLane(Lane& lane)
{
    bool changed = ClampLanePipeline(lane);
    changed |= ClampMargin(lane.DROIX);
    changed |= ClampMargin(lane.DROIY);
    changed |= ClampStream(lane.port, lane.FPS, lane.FrameDim, lane.bitrate);
    return changed;
}

bool ClampCamera(Camera& camera)
{
    return ClampStream(camera.port, camera.FPS, camera.FrameDim, camera.bitrate);
}
