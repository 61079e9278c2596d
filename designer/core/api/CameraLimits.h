#pragma once
// The largest picture a camera plug-in decodes and hands on, shared by the camera
// plug-ins: a camera (or anything answering in its place) must not make one frame cost
// gigabytes.
#include <cstdint>
#include "DorvApi.h"

// 7680 x 4320 (8K) unless the environment variable DORV_CAMERA_MAX_PIXELS holds another
// positive number of pixels.
DORV_API std::int64_t CameraMaxPixels();
