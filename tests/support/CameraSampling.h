#pragma once
// What the camera pane does on "Start Sampling": start the camera's plug-in, open its live
// stream and run its grab thread. Tests that run lanes headless start their cameras with it.
#include "GrabThread.h"
#include "NetVideoServices.h"
#include "PipelineClock.h"
#include "Project.h"

inline void StartCameraSampling(Camera& cam)
{
    cam.plugin->Start(nullptr);
    TheNetVideo().AddLiveStream(cam.name, cam.bitrate);
    auto* g = new GrabThread(PipelineClock());
    g->cameraId = cam.id;
    g->camera = cam.plugin;
    g->cameraName = cam.name;
    g->frameSink = TheProject.lprEventSink;
    g->streamPort = cam.port;
    g->frameDim = cam.FrameDim;
    g->streamFps = cam.FPS;
    cam.grabThread = g;
    cam.sampling = 1;
    g->Run();
}
