// The core's own cost per camera frame: conversion, lane crops and masks, queueing, and the
// recognition step of each lane (integrator frame, grey image, motion detector or trigger,
// search window, reports, CSV log) with the fake reader, which costs next to nothing.
// One thread: the figure is the core's work per frame, without the queue hand-over.
// Usage: pipeline_bench [frames] [width] [height]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>
#include <unistd.h>
#include "CameraPlugin.h"
#include "FakeControl.h"
#include "GrabThread.h"
#include "IntegratorPlugin.h"
#include "LPRPlugin.h"
#include "LPRThread.h"
#include "LaneStep.h"
#include "Project.h"
#include "platform/Heap.h"
#include "platform/Tick.h"

namespace {
long RssKiB()
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.compare(0, 6, "VmRSS:") == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

struct Result {
    double fps;
    long rssBefore, rssAfter;
};

Result Run(int lanes, int frames, int width, int height, const std::string& logFolder)
{
    TheProject.Clear();
    TheProject.startFolder = logFolder.c_str();
    Integrator in;
    in.id = 1;
    in.name = "Int1";
    in.plugin = TheProject.integratorManager.CreaIntegratorPlugin("FakeIntegrator");
    TheProject.integrators.Add(in);
    Camera cam;
    cam.id = 1;
    cam.name = "Cam1";
    cam.plugin = TheProject.cameraManager.CreateCamera("FakeCamera");
    cam.plugin->SetSettings(wxString::Format("<WIDTH>%d<\\WIDTH><HEIGHT>%d<\\HEIGHT>", width, height));
    cam.plugin->Start(nullptr);
    TheProject.cameras.Add(cam);

    std::vector<std::unique_ptr<LPRPlugin>> readers;
    std::vector<std::unique_ptr<LaneStep>> steps;
    ManualClock clock;
    for (int i = 0; i < lanes; ++i) {
        Lane l;
        l.id = i + 1;
        l.name = wxString::Format("L%d", i + 1);
        l.camname = "Cam1";
        l.X1 = i * 1000 / lanes;
        l.X2 = (i + 1) * 1000 / lanes;
        l.Y1 = 0;
        l.Y2 = 1000;
        l.shape = ShapeFromBox(l.X1, l.Y1, l.X2, l.Y2);
        l.DROIX = l.DROIY = 20;
        l.trigname = "No Trigger";   // the motion detector gates every lane
        l.intname = "Int1";
        l.CreateLogs = 1;
        LprThreadSettings s;
        s.bufferLen = 4;
        s.laneId = l.id;
        l.lprThread = new LPRThread(s, clock);   // not run: the bench steps the queue itself
        TheProject.lanes.Add(l);
        readers.emplace_back(TheProject.lprManager.GetLPRPlugin("FakeLPR"));
        steps.emplace_back(new LaneStep(l.id, l.DROIX, l.DROIY, readers.back().get(), false, clock));
        steps.back()->Reset(clock.Tick());
    }
    GrabThread grab(clock);
    grab.cameraId = 1;
    grab.camera = TheProject.cameras[0].plugin;
    grab.cameraName = "Cam1";
    grab.Begin();

    auto one = [&] {
        grab.RunCycle();
        for (int i = 0; i < lanes; ++i) {
            PackageQueue& q = TheProject.lanes[i].lprThread->Queue();
            if (LPRPackage* p = q.Front()) {
                steps[i]->Process(*p);
                q.PopFront();
            }
        }
        FakeJournal::Clear();   // the fakes' journal is test support, not the core's memory
        clock.Advance(40);
    };
    for (int f = 0; f < 200; ++f) one();   // warm up: pools, first allocations
    const long rssBefore = RssKiB();
    const auto t0 = std::chrono::steady_clock::now();
    for (int f = 0; f < frames; ++f) one();
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const long rssAfter = RssKiB();
    for (size_t i = 0; i < TheProject.lanes.GetCount(); ++i) {
        delete TheProject.lanes[i].lprThread;
        TheProject.lanes[i].lprThread = nullptr;
    }
    for (auto& r : readers) r->Stop();
    TheProject.cameras[0].plugin->Stop();
    return {frames / s, rssBefore, rssAfter};
}
}

int main(int argc, char** argv)
{
    const int frames = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int width = argc > 2 ? std::atoi(argv[2]) : 1280;
    const int height = argc > 3 ? std::atoi(argv[3]) : 720;
    TheProject.SetStartFolder(DORV_FAKES_PLUGIN_DIR);
    TheProject.cameraManager.InitList();
    TheProject.lprManager.InitList();
    TheProject.integratorManager.LoadPlugin();
    FakeRead read;   // one read a frame, so reports and the CSV log are part of the cost
    read.plate = "AB123CD";
    read.score = 497;
    read.rect[0] = 4; read.rect[1] = 4; read.rect[2] = 60; read.rect[3] = 16;
    read.charHeight = 14;
    FakeScript::SetLprReads({read});
    char folder[] = "/tmp/dorv_pipeline_bench_XXXXXX";
    if (!mkdtemp(folder)) return 1;
    std::printf("cores %ld, frames %d of %dx%d RGB, fake reader with one read a frame\n", sysconf(_SC_NPROCESSORS_ONLN),
                frames, width, height);
    for (int heap = 0; heap < 2; ++heap) {
        if (heap) {
            // Second pass with the designer's own heap settings.
            KeepFrameBuffersInHeap();
            std::printf("with M_MMAP_THRESHOLD 64 MiB and M_TRIM_THRESHOLD 256 MiB:\n");
        } else {
            std::printf("with glibc's default allocator settings:\n");
        }
        for (int lanes : {1, 4}) {
            const Result r = Run(lanes, frames, width, height, folder);
            std::printf("  %d lane(s): %.0f frames/s (%.3f ms a frame), RSS %ld KiB before, %ld KiB after %d frames\n",
                        lanes, r.fps, 1000.0 / r.fps, r.rssBefore, r.rssAfter, frames);
        }
    }
    TheProject.Clear();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return 0;
}
