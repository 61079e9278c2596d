/*
 * Runs recognition for one lane on its own thread: crops added from outside wait in the queue, and
 * Entry passes them one by one to a LaneStep that is given the lane's plug-in. The plug-in is
 * fetched, started and stopped inside Entry. Run starts the thread; Delete sets the stop flag,
 * which Entry checks between packages, and joins.
 */
#include "LPRThread.h"

#include <cstdio>
#include <exception>
#include <memory>
#include "LPRPlugin.h"
#include "LaneStep.h"
#include "Project.h"
#include "Utf8Text.h"
#include "platform/Paths.h"
#include "platform/Tick.h"

// 450 frames in 30000 ms give 15.0; an elapsed time of 0 gives 0.0 instead of a division by zero.
wxString FormatLaneRate(const wxString& laneName, unsigned frames, std::uint32_t elapsedMs)
{
    const double seconds = elapsedMs / 1000.0;
    return wxString::Format("Lane %s FPS:%.1f\n", laneName, seconds > 0 ? frames / seconds : 0.0);
}

LPRThread::LPRThread(const LprThreadSettings& settings, Clock& clock)
    : settings_(settings), clock_(clock), queue_(settings.bufferLen, clock)
{
}

LPRThread::~LPRThread() { Delete(); }

int LPRThread::AddLPRPackage(const unsigned char* pixels, int width, int height)
{
    return queue_.Add(pixels, width, height);
}

void LPRThread::Run()
{
    // A running thread is left alone. After Delete has joined it, Run can start a new one, so the
    // stop flag is cleared here.
    if (thread_.joinable()) return;
    stop_ = false;
    thread_ = std::thread([this] { Entry(); });
}

void LPRThread::Delete()
{
    {
        // Changing the flag under the mutex keeps it from slipping between WaitForStop's test and
        // its wait, which would lose the wake-up.
        std::lock_guard<std::mutex> l(stopMutex_);
        stop_ = true;
    }
    stopCv_.notify_all();
    if (thread_.joinable()) thread_.join();
}

bool LPRThread::WaitForStop(unsigned ms)
{
    std::unique_lock<std::mutex> l(stopMutex_);
    return stopCv_.wait_for(l, std::chrono::milliseconds(ms), [this] { return stop_.load(); });
}

void LPRThread::ReportDroppedPackage(const char* what)
{
    const wxString line = wxString::Format("Lane %s: package dropped: %s\n", settings_.laneName, what);
    fputs(line.utf8_str(), stderr);
}

void LPRThread::Entry()
{
    Lane* lane = TheProject.GetLaneById(settings_.laneId);
    std::unique_ptr<LPRPlugin> plugin(lane ? TheProject.lprManager.GetLPRPlugin(lane->lprlib) : nullptr);
    if (!plugin) {
        // The lane reads nothing; crops stay queued until the lane is stopped.
        while (!WaitForStop(250)) {}
        return;
    }
    LprStartArgs args;
    args.minCharHeight = settings_.minCharHeight;
    args.maxCharHeight = settings_.maxCharHeight;
    args.templatesFile = wxString::FromUTF8(
        JoinPath(ToUtf8(TheProject.projectFolder), "templates.xml").c_str());
    args.useTemplate = wxString::Format("%d", lane->UseTemplate);
    // Set before the step is built, because the step is handed the flag in its constructor.
    if (plugin->Start(args) == 1) sceneOnly_ = true;

    LaneStep step(settings_.laneId, settings_.deltaRoiX, settings_.deltaRoiY, plugin.get(), sceneOnly_, clock_);
    step.Reset(clock_.Tick());
    unsigned frames = 0;
    std::uint32_t reportTick = clock_.Tick();
    bool exceptionLogged = false;

    while (!stop_.load()) {
        LPRPackage* p = queue_.Front();
        if (!p) {
            clock_.SleepMs(1);
            continue;
        }
        // An exception leaving a thread function would end the whole program.
        try {
            step.Process(*p);
        } catch (const std::exception& e) {
            // The package is dropped; the lane lives on. Logged once: it may repeat per frame.
            if (!exceptionLogged) ReportDroppedPackage(e.what());
            exceptionLogged = true;
        } catch (...) {
            if (!exceptionLogged) ReportDroppedPackage("unknown exception");
            exceptionLogged = true;
        }
        ++frames;
        // Popped only after the step, which works on the package Front returned. A package that
        // threw is popped too, so it is not tried again.
        queue_.PopFront();
        ++steps_;
        const std::uint32_t now = clock_.Tick();
        const std::uint32_t elapsed = TickElapsed(reportTick, now);
        // Tested only after a package: an idle lane prints nothing, and its idle time lowers the
        // next rate.
        if (elapsed > 30000) {
            Lane* l = TheProject.GetLaneById(settings_.laneId);
            const wxString line = FormatLaneRate(l ? l->name : settings_.laneName, frames, elapsed);
            fputs(line.utf8_str(), stderr);
            reportTick = now;
            frames = 0;
        }
        clock_.SleepMs(1);
    }
    fputs("Close LPR PLUGIN\n", stdout);
    plugin->Stop();
    fputs("LPR THREAD CLOSED\n", stdout);
    fflush(stdout);
}
