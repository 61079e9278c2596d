#pragma once
// The recognition engine: finds plate candidates in a grey search window, analyses, reads and
// matches them, and keeps the survivors as results until ClearResults.
#include <opencv2/core.hpp>
#include "CandidatoTarga.h"
#include "CharClassifier.h"
#include "LprProfile.h"
#include "PlateTemplateSet.h"

class DorvLPR {
public:
    explicit DorvLPR(const LprProfile& profile = LprProfile::MultiThreaded());
    ~DorvLPR();
    DorvLPR(const DorvLPR&) = delete;
    DorvLPR& operator=(const DorvLPR&) = delete;

    int ProcessImage(const cv::Mat* image);
    int ClearResults();
    int ResultCount() const { return (int)candidates.size(); }
    const CandidatoTarga& Result(int i) const { return *candidates[i]; }

    const LprProfile profile;
    CharClassifier classifier;
    PlateTemplateSet templateSet;
    float widthPercent = 50.0f;
    int minCharHeight = 10, maxCharHeight = 20;
    int minAspect = 6;

    // Frame images, alive during one ProcessImage call.
    cv::Mat greyImage, enhancedImage, darknessImage, binaryImage;
    ArrayComp components;
    ArrayCand candidates;

    // Stages of the frame, public so that each can be checked on its own.
    void NormaliseHeights();
    int Preprocess(const cv::Mat& input);
    void FindComponents(const cv::Mat& lineFree);
    void GroupComponents(ArrayComp comps);
    void AnalyseCandidates();
    void ReadAndMatch();
    // ReadAndMatch in its three steps: read one candidate (true when its text has a plate's
    // length), match one read candidate against the templates, drop the candidates left unread.
    bool ReadCandidate(CandidatoTarga& c);
    void MatchCandidate(CandidatoTarga& c);
    void DropUnread();
    void SuppressDuplicates();
    void ReleaseFrame();
    // The component search of one image (a band or the whole frame), offsets added.
    static void SearchComponents(const cv::Mat& image, int minH, int maxH, int minAspect, int xOffset,
                                 ArrayComp& out);
    // The line check of one height cluster; may clear its members.
    static void CheckLine(ComponentCluster& cluster, const ArrayComp& comps);
    // Transition density of the candidate's binary crop in per mille.
    static void MeasureDensity(CandidatoTarga& c);
    // The highest transition density kept for a candidate of characters this high.
    static int DensityLimit(int charHeight);
    // One candidate's analysis, as a worker runs it.
    void CandidateWorker(CandidatoTarga& c) const;
};
