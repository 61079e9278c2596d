#include "BoxCodeReaderPlugin.h"

#include <cstdio>
#include <exception>
#include <opencv2/imgproc.hpp>

#include "OcrModelPath.h"
#include "Utf8Text.h"

namespace boxcode {

namespace {

// A confidence sum above this counts as a code found in the direct run.
constexpr int kFoundSum = 30;

// 8-bit grey copy of the window; colour by RGB weights (lane crops are RGB). Empty when the
// window is of another kind.
cv::Mat GreyCopy(const cv::Mat& window)
{
    cv::Mat grey;
    if (window.empty() || window.depth() != CV_8U) return grey;
    if (window.channels() < 2) grey = window.clone();
    else if (window.channels() == 3) cv::cvtColor(window, grey, cv::COLOR_RGB2GRAY);
    else if (window.channels() == 4) cv::cvtColor(window, grey, cv::COLOR_RGBA2GRAY);
    return grey;
}

} // namespace

int MyLPR::Start(LprStartArgs args)
{
    ReadCodeTemplates(args.templatesFile, engine.templates);
    engine.runningAspect = 50.0f;
    engine.classifier.Release();
    const wxString model = FindOcrModel(args.templatesFile);
    if (!model.empty()) engine.classifier.Load(ToUtf8(model));   // without a model nothing is read
    engine.minHeight = args.minCharHeight;
    engine.maxHeight = args.maxCharHeight;
    return 0;
}

int MyLPR::ProcessFrame(cv::Mat* image)
{
    if (!image) return -1;
    cv::Mat grey = GreyCopy(*image);
    if (grey.empty()) return -1;
    try {
        engine.Process(grey);
        bool found = false;
        for (const CodeCandidate& c : engine.results) found = found || c.confidenceSum > kFoundSum;
        if (!found) {
            engine.ClearResults();
            cv::bitwise_not(grey, grey);
            engine.Process(grey);
        }
    } catch (const std::exception& e) {
        // A failure inside the engine (an allocation among them) drops the window.
        engine.ClearResults();
        if (!failureReported_) std::fprintf(stderr, "BoxCodeReader: window dropped: %s\n", e.what());
        failureReported_ = true;
    }
    return 0;
}

int MyLPR::GetResult(int index, wxString* plate, int* score, int rect[4], int* charHeight, int* templateMatch,
                     wxString* info)
{
    if (index < 0 || index >= engine.ResultCount()) {
        if (plate) *plate = "-";
        if (score) *score = 0;
        if (rect) rect[0] = rect[1] = rect[2] = rect[3] = 0;
        if (charHeight) *charHeight = 0;
        if (templateMatch) *templateMatch = -1;
        if (info) *info = " ";
        return -1;
    }
    const CodeCandidate& c = engine.results[static_cast<size_t>(index)];
    if (plate) *plate = wxString::FromUTF8(c.code.c_str());
    if (score) *score = c.confidenceSum;
    if (rect) {
        rect[0] = c.x;
        rect[1] = c.y;
        rect[2] = c.w;
        rect[3] = c.h;
    }
    if (charHeight) *charHeight = c.charHeight;
    if (templateMatch) *templateMatch = c.templateIndex;   // no code template: -1
    if (info) *info = " ";
    return index;
}

int MyLPR::ClearResults()
{
    engine.ClearResults();
    return 0;
}

} // namespace boxcode
