// Cost of a trigger per lane crop: ProcessFrame (motion measurement of a drawn area and the
// plug-in's decision), then SetPinStates with a two-board pin text and GetTriggerState, as
// the lane thread calls them. Crops alternate between two pictures, so every call measures
// motion. Usage: trigger_bench [crops]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "DriftSense/MyTrigger.h"
#include "PhaseGate/MyTrigger.h"

namespace {

// Four corners, (100,300), (900,300), (950,950) and (50,950), form a trapezoid that is wider at
// the bottom. Both plug-ins get this same area at both crop sizes, so their rows can be compared.
const char kArea[] =
    "<ROIDEF>1<\\ROIDEF><ROIDIR>0<\\ROIDIR><WIRE01X>100<\\WIRE01X><WIRE01Y>300<\\WIRE01Y><WIRE02X>900<\\WIRE02X>"
    "<WIRE02Y>300<\\WIRE02Y><WIRE03X>950<\\WIRE03X><WIRE03Y>950<\\WIRE03Y><WIRE04X>50<\\WIRE04X>"
    "<WIRE04Y>950<\\WIRE04Y>";

// Board Lights has pins 0 to 3 with only pin 0 at 1. The PhaseGate settings in main name pins 0
// and 1 of this board, so red reads 1 and yellow reads 0.
const char kPins[] =
    "<BOARD>\n<NAME>Lights<\\NAME>\n<PIN>\n<ID>0<\\ID>\n<VALUE>1<\\VALUE>\n<\\PIN>\n<PIN>\n<ID>1<\\ID>\n"
    "<VALUE>0<\\VALUE>\n<\\PIN>\n<PIN>\n<ID>2<\\ID>\n<VALUE>0<\\VALUE>\n<\\PIN>\n<PIN>\n<ID>3<\\ID>\n"
    "<VALUE>0<\\VALUE>\n<\\PIN>\n<\\BOARD>\n<BOARD>\n<NAME>Aux<\\NAME>\n<PIN>\n<ID>0<\\ID>\n<VALUE>0<\\VALUE>\n"
    "<\\PIN>\n<\\BOARD>\n";

// Two grey crops of a road-like picture, the second with a box moved.
std::vector<cv::Mat> Crops(int w, int h)
{
    cv::Mat a(h, w, CV_8UC1);
    cv::randu(a, 60, 140);
    cv::GaussianBlur(a, a, cv::Size(9, 9), 3);
    // Cloned before a box is drawn, so the noisy background is identical and only the box differs.
    // At 640 x 480 the 128 x 80 box moves from (160,240) to (240,280).
    cv::Mat b = a.clone();
    cv::rectangle(a, cv::Rect(w / 4, h / 2, w / 5, h / 6), cv::Scalar(230), cv::FILLED);
    cv::rectangle(b, cv::Rect(w / 4 + w / 8, h / 2 + h / 12, w / 5, h / 6), cv::Scalar(230), cv::FILLED);
    return {a, b};
}

template <class Trigger>
void Run(const char* name, const std::string& settings, int w, int h, int crops)
{
    Trigger t(Clock::System());
    t.SetSettings(settings);
    t.Start("T1", 1);
    std::vector<cv::Mat> frames = Crops(w, h);
    const wxString pins = kPins;
    std::vector<double> us;
    us.reserve(static_cast<size_t>(crops));
    int open = 0;
    // The first 50 calls are a warm-up whose times are not stored.
    for (int i = 0; i < crops + 50; ++i) {
        cv::Mat& f = frames[static_cast<size_t>(i % 2)];
        const auto a = std::chrono::steady_clock::now();
        t.ProcessFrame(f.data, w, h, 1);
        t.SetPinStates(pins);
        open += t.GetTriggerState();
        const auto b = std::chrono::steady_clock::now();
        if (i >= 50) us.push_back(std::chrono::duration<double, std::micro>(b - a).count());
    }
    // The sorted times give the percentiles by index: with 2000 crops the median is entry 1000 and
    // the 95th percentile entry 1900.
    std::sort(us.begin(), us.end());
    double sum = 0;
    for (double v : us) sum += v;
    std::printf("| %s | %d x %d | %.0f | %.0f | %.0f | %d |\n", name, w, h, us[us.size() / 2], sum / us.size(),
                us[us.size() * 95 / 100], open);
}

}  // namespace

int main(int argc, char** argv)
{
    // At least one crop, because Run indexes the list of times and divides by its size. Text that
    // is not a number reads as 0 and becomes 1.
    const int crops = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;
    // The std::string is needed for the +, since two character arrays cannot be added.
    const std::string phase = std::string(
        "<REDBOARD>Lights<\\REDBOARD><REDPIN>0<\\REDPIN><YELLOWBOARD>Lights<\\YELLOWBOARD><YELLOWPIN>1<\\YELLOWPIN>"
        "<MOTSENS>70<\\MOTSENS><MOTPERS>250<\\MOTPERS>") + kArea;
    const std::string motion = std::string(
        "<OPMODE>0<\\OPMODE><LOGICMODE>0<\\LOGICMODE><MOTSENS>70<\\MOTSENS><MOTPERS>2<\\MOTPERS>") + kArea;
    std::printf("| plug-in | lane crop | median us | mean us | 95th percentile us | crops open |\n|---|---|---|---|---|---|\n");
    for (const cv::Size s : {cv::Size(640, 480), cv::Size(1920, 1080)}) {
        Run<phasegate::MyTrigger>("PhaseGate", phase, s.width, s.height, crops);
        Run<driftsense::MyTrigger>("DriftSense", motion, s.width, s.height, crops);
    }
    return 0;
}
