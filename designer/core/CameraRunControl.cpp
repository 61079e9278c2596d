/*
 * Starts and stops the workers of one camera. The slots grabThread, soapThread and wsDiscovery own
 * their objects, and a filled slot means started. CameraStop ends, deletes and empties each one,
 * which is what lets a later CameraStart pass its first check.
 */
#include "CameraRunControl.h"

#include <cstdio>
#include <wx/intl.h>
#include <wx/log.h>

#include "CameraPlugin.h"
#include "GrabThread.h"
#include "ItemRecords.h"
#include "NetVideoServices.h"
#include "PipelineClock.h"
#include "Project.h"

namespace {
const int kDiscoveryUdpPort = 3702;
}

int CameraStart(Camera& cam, wxEvtHandler* eventWindow)
{
    // A second start would leave the running threads without an owner.
    if (cam.grabThread || cam.soapThread || cam.wsDiscovery) {
        std::fprintf(stderr, "Camera %s already started\n", static_cast<const char*>(cam.name.utf8_str()));
        return 0;
    }
    NetVideoServices& net = TheNetVideo();
    if (cam.port > 0) {
        cam.soapThread = net.StartSoapThread(cam.name, cam.port, cam.bitrate);
        cam.wsDiscovery = cam.AutoDiscovery ? net.StartWSDiscovery(cam.name, cam.port, kDiscoveryUdpPort) : nullptr;
        net.AddLiveStream(cam.name, cam.bitrate);
    } else {
        cam.soapThread = nullptr;
        cam.wsDiscovery = nullptr;
    }
    // A camera whose plug-in could not be created at load has nothing to start or poll.
    if (!cam.plugin) return 0;
    cam.plugin->Start(TheProject.viewerWindow);

    auto* grab = new GrabThread(PipelineClock());
    // Everything is filled in before Run, because the new thread reads these fields without a
    // lock.
    grab->cameraId = cam.id;
    grab->camera = cam.plugin;
    grab->cameraName = cam.name;
    grab->frameSink = eventWindow;
    grab->streamPort = cam.port;
    grab->frameDim = cam.FrameDim;
    grab->streamFps = cam.FPS;
    // Stored before Run so that CameraStop can find and delete the object if the thread fails to
    // start.
    cam.grabThread = grab;
    if (!grab->Run()) {
        wxLogWarning(_("Cannot start sampling camera \"%s\""), cam.name);
        // CameraStop leaves the plug-in alone, so it is stopped and released separately. The
        // function still returns 0; the cleared sampling flag is what tells the failure.
        CameraStop(cam);
        cam.plugin->Stop();
        cam.plugin->Release();
        cam.sampling = 0;
    }
    return 0;
}

int CameraStop(Camera& cam)
{
    if (cam.grabThread) {
        cam.grabThread->Delete();
        delete cam.grabThread;
        cam.grabThread = nullptr;
    }
    NetVideoServices& net = TheNetVideo();
    net.RemoveLiveStream(cam.name);
    if (cam.soapThread) {
        cam.soapThread->Stop();
        delete cam.soapThread;
        cam.soapThread = nullptr;
    }
    if (cam.wsDiscovery) {
        cam.wsDiscovery->Stop();
        delete cam.wsDiscovery;
        cam.wsDiscovery = nullptr;
    }
    return 0;
}
