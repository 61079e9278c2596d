/*
 * Builds the frame and read arguments the tests pass to ProcessFrame and ProcessResult, with
 * defaults for whatever a test does not vary.
 */
#pragma once
// Frames and reads as the host hands them to an integrator.
#include <vector>

#include <opencv2/core.hpp>

#include "PluginArgs.h"

struct CropBytes {
    std::vector<unsigned char> bytes;
    int width, height;
    // Three bytes a pixel, rows unpadded: 8 x 6 gives 144 bytes.
    CropBytes(int w, int h, unsigned char value = 90) : bytes(static_cast<size_t>(w) * h * 3, value), width(w), height(h) {}
};

inline FrameArgs Frame(CropBytes& crop, const wxDateTime& time, const char* lane = "L1", const char* place = "Site")
{
    FrameArgs a;
    // Points into the crop's own buffer, so the crop must outlive the frame's use.
    a.data = crop.bytes.data();
    a.width = crop.width;
    a.height = crop.height;
    a.time = time;
    a.laneName = lane;
    a.place = place;
    return a;
}

inline ResultArgs Read(const char* plate, int weight = 20, int y = 100, const char* info = "")
{
    ResultArgs r;
    r.plate = wxString::FromUTF8(plate);
    r.x = 10;
    r.y = y;
    r.width = 120;
    r.height = 30;
    // The weight parameter is passed on as the character height.
    r.charHeight = weight;
    r.confidence = 80;
    r.info = info;
    return r;
}

inline ResultArgs EmptyRead()
{
    ResultArgs r;
    r.plate = " ";
    r.charHeight = 0;
    r.info = "NOPAR";
    return r;
}

inline wxDateTime At(int second, int millisecond = 0)
{
    // At(3, 45) gives 08:05:03.045; tests spell this date in expected picture names.
    return wxDateTime(4, wxDateTime::Mar, 2013, 8, 5, 0, 0) + wxTimeSpan::Milliseconds(second * 1000LL + millisecond);
}
