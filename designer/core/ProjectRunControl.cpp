// Starting and stopping the project's threads: lanes, sampling cameras, the board thread,
// and stopping every plug-in instance. All on the GUI thread; every stop waits for the
// thread's end.
#include <cstdio>
#include <wx/intl.h>
#include <wx/log.h>
#include "BoardPlugin.h"
#include "BoardThread.h"
#include "CameraRunControl.h"
#include "CameraPlugin.h"
#include "GrabThread.h"
#include "IntegratorPlugin.h"
#include "ItemLimits.h"
#include "LPRThread.h"
#include "NetVideoServices.h"
#include "PipelineClock.h"
#include "PostProcessorPlugin.h"
#include "Project.h"
#include "TriggerPlugin.h"

namespace {
// The UDP port that WS-Discovery uses by standard. Every lane with AutoDiscovery passes this same
// one, while its SOAP port is its own.
const int kDiscoveryUdpPort = 3702;

void Err(const char* line) { fputs(line, stderr); }
void Out(const char* line)
{
    fputs(line, stdout);
    // Flushed at once so that the line is out before the next stop, which may wait long for a
    // thread.
    fflush(stdout);
}

// Takes the pointers by reference and nulls them, so the lane's own fields are cleared and a
// repeated stop finds nothing left to delete. Either may be null.
void StopServices(SoapThread*& soap, WSDiscovery*& discovery)
{
    if (soap) {
        soap->Stop();
        delete soap;
        soap = nullptr;
    }
    if (discovery) {
        discovery->Stop();
        delete discovery;
        discovery = nullptr;
    }
}
}

// Overwrites each lane's thread and service pointers without looking at them, so the lanes must
// have been stopped before, as ProjectHalt does. A lane whose port is 0 or less gets no live
// stream and no services, but still its LPR thread.
int Project::StartLanes()
{
    NetVideoServices& net = TheNetVideo();
    const size_t count = lanes.GetCount();
    for (size_t i = 0; i < count; ++i) {
        Lane& lane = lanes[i];
        if (lane.port > 0) {
            net.AddLiveStream(lane.name, lane.bitrate);
            lane.soapThread = net.StartSoapThread(lane.name, lane.port, lane.bitrate);
            lane.wsDiscovery = lane.AutoDiscovery ? net.StartWSDiscovery(lane.name, lane.port, kDiscoveryUdpPort)
                                                  : nullptr;
        } else {
            lane.soapThread = nullptr;
            lane.wsDiscovery = nullptr;
        }
        bool clamped = false;
        {
            // A lane edited since it was loaded is brought into range again; grab threads
            // read the box and polygon under this lock.
            wxMutexLocker l(LanesMutex);
            clamped = ClampLanePipeline(lane);
        }
        if (clamped) wxLogWarning(_("Lane \"%s\": values out of range were brought into range"), lane.name);
        // Out of range goes to 20, not to the nearest limit: 301 becomes 20, while 300 stays.
        if (lane.DROIX < 0 || lane.DROIX > 300) lane.DROIX = 20;
        if (lane.DROIY < 0 || lane.DROIY > 300) lane.DROIY = 20;
        // HMIN is settled first because HMAX is judged against it: 4 and 8 become 10 and then 20.
        // HMAX always ends up above HMIN.
        if (lane.HMIN <= 10) lane.HMIN = 10;
        if (lane.HMAX <= lane.HMIN) lane.HMAX = 2 * lane.HMIN;

        // Filled only after the corrections above, so the thread gets the corrected values.
        LprThreadSettings s;
        s.bufferLen = lane.BufferLen;
        s.minCharHeight = lane.HMIN;
        s.maxCharHeight = lane.HMAX;
        s.deltaRoiX = lane.DROIX;
        s.deltaRoiY = lane.DROIY;
        s.laneId = lane.id;
        s.laneName = lane.name;
        auto* t = new LPRThread(s, PipelineClock());
        {
            wxMutexLocker l(LanesMutex);
            lane.lprThread = t;
        }
        t->Run();
    }
    return 0;
}

// Goes by the lane's present name and port, so it must run before an edit changes them: with the
// port set from 8080 to 0 first, the live stream would not be removed.
int Project::StopLanes()
{
    NetVideoServices& net = TheNetVideo();
    const size_t count = lanes.GetCount();
    for (size_t i = 0; i < count; ++i) {
        Lane& lane = lanes[i];
        Err("Stop lpr thread\n");
        LPRThread* t = nullptr;
        {
            // A grab thread started meanwhile must not queue on a thread being deleted.
            wxMutexLocker l(LanesMutex);
            t = lane.lprThread;
            lane.lprThread = nullptr;
        }
        if (t) {
            // Waits for the thread's end with LanesMutex already released, so grab threads are not
            // held up meanwhile.
            t->Delete();
            delete t;
        }
        Out("LPR STOPPED\n");
        if (lane.port > 0) {
            Err("Remove h264 stream\n");
            net.RemoveLiveStream(lane.name);
            Err("Stop soap\n");
        }
        // Called whatever the port: a lane without services has null pointers here.
        StopServices(lane.soapThread, lane.wsDiscovery);
    }
    return 0;
}

int Project::StopCameras()
{
    const size_t count = cameras.GetCount();
    for (size_t i = 0; i < count; ++i) {
        Camera& cam = cameras[i];
        if (!cam.sampling) continue;
        CameraStop(cam);
        if (cam.plugin) {
            cam.plugin->Stop();
            cam.plugin->Release();
        }
        // Cleared last; this flag makes a second call, and CloseAllPlugins, pass over the camera.
        cam.sampling = 0;
    }
    return 0;
}

// Stops the instances but keeps the lists, the plug-in pointers and the sampling flags as they
// are. Cameras that are not sampling are skipped; the other kinds are stopped whenever they have
// an instance.
int Project::CloseAllPlugins()
{
    const size_t nCameras = cameras.GetCount(), nIntegrators = integrators.GetCount(),
                 nBoards = boards.GetCount(), nTriggers = triggers.GetCount(),
                 nProcessors = processors.GetCount();
    Out("Close cameras\n");
    for (size_t i = 0; i < nCameras; ++i) {
        Camera& c = cameras[i];
        if (c.sampling && c.plugin) {
            c.plugin->Stop();
            c.plugin->Release();
        }
    }
    Out("Close integrators\n");
    for (size_t i = 0; i < nIntegrators; ++i)
        if (integrators[i].plugin) integrators[i].plugin->Stop(" ", -1);
    Out("Close boards\n");
    for (size_t i = 0; i < nBoards; ++i)
        if (boards[i].plugin) boards[i].plugin->Stop(0);
    Out("Close triggers\n");
    for (size_t i = 0; i < nTriggers; ++i)
        if (triggers[i].plugin) triggers[i].plugin->Stop(triggers[i].name, triggers[i].id);
    Out("Close postprocs\n");
    for (size_t i = 0; i < nProcessors; ++i)
        if (processors[i].plugin) processors[i].plugin->Stop(processors[i].name, processors[i].id);
    return 0;
}

// Also serves as the first start, since stopping without a thread does nothing. A new object is
// needed each time because a wxThread cannot be run again once it has ended.
void Project::RestartBoardThread()
{
    StopBoardThread();
    boardThread = new BoardThread(PipelineClock());
    boardThread->Run();
}

void Project::StopBoardThread()
{
    if (!boardThread) return;
    boardThread->Delete();
    delete boardThread;
    // Null means no board thread, which the test at the top relies on when stops are repeated.
    boardThread = nullptr;
}
