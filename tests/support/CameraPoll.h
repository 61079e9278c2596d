#pragma once
// One poll of a camera plug-in as the grab thread makes it.
#include "CameraPlugin.h"

namespace camtest {

struct Frame {
    int width = 0, height = 0, bpp = 0, number = -7;
    unsigned char* data = nullptr;
};

inline Frame Grab(CameraPlugin& cam)
{
    Frame f;
    cam.BeginGrab();
    f.data = cam.GetFrame(&f.width, &f.height, &f.bpp, &f.number);
    cam.EndGrab();
    return f;
}

}  // namespace camtest
