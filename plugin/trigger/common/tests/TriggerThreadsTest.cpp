// One trigger instance driven as the program drives it: the lane thread per crop, the GUI
// thread with settings and starts, and the settings dialog's grab thread with its crops.
// Run under ThreadSanitizer, this shows the locking; here it also shows no deadlock and
// that settings written while lanes run come back whole.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "DriftSense/MyTrigger.h"
#include "PhaseGate/MyTrigger.h"

namespace {

// Corner points run around the square from 0,0 to 1000,1000. The doubled backslashes are C++
// escapes, so each closing tag holds a single one.
const char kAreaA[] =
    "<ROIDEF>1<\\ROIDEF><ROIDIR>1<\\ROIDIR><WIRE01X>0<\\WIRE01X><WIRE01Y>0<\\WIRE01Y><WIRE02X>1000<\\WIRE02X>"
    "<WIRE02Y>0<\\WIRE02Y><WIRE03X>1000<\\WIRE03X><WIRE03Y>1000<\\WIRE03Y><WIRE04X>0<\\WIRE04X><WIRE04Y>1000<\\WIRE04Y>";
// Differs from the first area in direction and in every corner, so a mix of the two texts would
// match neither.
const char kAreaB[] =
    "<ROIDEF>1<\\ROIDEF><ROIDIR>2<\\ROIDIR><WIRE01X>100<\\WIRE01X><WIRE01Y>100<\\WIRE01Y><WIRE02X>600<\\WIRE02X>"
    "<WIRE02Y>100<\\WIRE02Y><WIRE03X>600<\\WIRE03X><WIRE03Y>700<\\WIRE03Y><WIRE04X>100<\\WIRE04X><WIRE04Y>700<\\WIRE04Y>";

// Needs at least one text: the first is loaded before the threads start, the loop cycles through
// them by remainder, and the last is the one compared at the end.
template <class Trigger>
void DriveFromThreeThreads(const std::vector<wxString>& texts)
{
    ManualClock clock(1000);
    Trigger t(clock);
    t.SetSettings("<RESET><\\RESET>");
    t.SetSettings(texts[0]);
    t.Start("T1", 1);

    // Pin 2 is on and pin 3 off, the same board and pins that the PhaseGate texts name for red and
    // yellow.
    const wxString pins =
        "<BOARD>\n<NAME>Lights<\\NAME>\n<PIN>\n<ID>2<\\ID>\n<VALUE>1<\\VALUE>\n<\\PIN>\n"
        "<PIN>\n<ID>3<\\ID>\n<VALUE>0<\\VALUE>\n<\\PIN>\n<\\BOARD>\n";
    std::atomic<bool> stop{false};
    std::atomic<int> badStates{0};

    std::thread lane([&] {
        std::vector<unsigned char> dark(160 * 120, 10), bright(160 * 120, 240);
        // Runs at least 300 rounds, then on until stop is set, so the lane stays busy for as long
        // as settings are being written. The cap further down ends the loop even if stop never
        // comes.
        for (int i = 0; !stop.load() || i < 300; ++i) {
            clock.Advance(40);
            t.ProcessFrame(i % 3 ? bright.data() : dark.data(), 160, 120, 1);
            t.SetPinStates(i % 50 < 25 ? pins : wxString());
            const int s = t.GetTriggerState();
            // Counted in an atomic and checked after the join, which keeps test assertions out of
            // the lane thread.
            if (s != 0 && s != 1) ++badStates;
            if (i > 100000) break;
        }
    });
    std::thread grab([&] {
        const cv::Mat a(90, 120, CV_8UC3, cv::Scalar(20, 200, 90)), b(90, 120, CV_8UC3, cv::Scalar(200, 20, 90));
        for (int i = 0; !stop.load() || i < 300; ++i) {
            // Held for the whole round, so measuring and replacing viewCrop happen under one lock.
            std::lock_guard<std::mutex> held(t.record().imageLock);
            t.MeasureHoldingImageLock(i % 2 ? a : b);
            t.record().viewCrop = i % 2 ? a : b;
            if (i > 100000) break;
        }
    });

    for (int i = 0; i < 300; ++i) {
        t.SetSettings(texts[static_cast<size_t>(i) % texts.size()]);
        // The reset lands on top of the text just written: at i = 7 texts[1] is wiped, and i = 8
        // writes texts[2].
        if (i % 7 == 0) t.SetSettings("<RESET><\\RESET>");
        if (i % 11 == 0) t.Start("T1", 1);
        t.GetSettings(0);
    }
    t.SetSettings(texts.back());
    // Read while both other threads still run. Only this thread writes settings, so the value must
    // still hold after the joins.
    const wxString last = t.GetSettings(0);
    stop = true;
    lane.join();
    grab.join();

    EXPECT_EQ(0, badStates.load());
    EXPECT_EQ(last, t.GetSettings(0));
    // This instance has seen only the last text, so a value left over from an earlier one would
    // show as a difference.
    Trigger fresh(clock);
    fresh.SetSettings(texts.back());
    EXPECT_EQ(fresh.GetSettings(0), last) << "a settings text written while the lane ran came back changed";
}

TEST(TriggerThreads, PhaseGateLaneGrabAndSettings)
{
    const wxString phase = "<REDBOARD>Lights<\\REDBOARD><REDPIN>2<\\REDPIN><YELLOWBOARD>Lights<\\YELLOWBOARD>"
                           "<YELLOWPIN>3<\\YELLOWPIN><MAXRED>5<\\MAXRED><MINYELLOW>1<\\MINYELLOW><MOTSENS>60<\\MOTSENS>"
                           "<MOTPERS>100<\\MOTPERS>";
    DriveFromThreeThreads<phasegate::MyTrigger>(
        {phase + kAreaA, phase + "<ROIDEF>0<\\ROIDEF>", phase + kAreaB + "<DELAYRED>3<\\DELAYRED><LOGIC>1<\\LOGIC>"});
}

TEST(TriggerThreads, DriftSenseLaneGrabAndSettings)
{
    const wxString motion = "<OPMODE>1<\\OPMODE><DURATION>1<\\DURATION><MOTSENS>60<\\MOTSENS><MOTPERS>2<\\MOTPERS>";
    // The middle text switches ROIDEF to 0, so the area comes and goes while frames are processed.
    DriveFromThreeThreads<driftsense::MyTrigger>(
        {motion + kAreaA, motion + "<ROIDEF>0<\\ROIDEF>", motion + kAreaB + "<LOGICMODE>1<\\LOGICMODE><DELAY>2<\\DELAY>"});
}

}  // namespace
