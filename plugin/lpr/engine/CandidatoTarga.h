#pragma once
// Records shared by every stage of the recognition: plate candidates and groups.
#include <vector>
#include <opencv2/core.hpp>
#include <wx/string.h>
#include "Components.h"
#include "PlateTemplateSet.h"

struct LineFit {
    double slope = 0.0;
    double intercept = 0.0;
};

// One group of components or characters; the grouping stages use different fields.
struct ComponentCluster {
    int count = 0;
    std::vector<int> members;
    std::vector<int> values;
    int meanValue = 0;
    int x = 0, y = 0, w = 0, h = 0;
    int meanHeight = 0;
    int angle = 0;
    int lastX = 0, lastY = 0;
    int contrastMin = 0, contrastMax = 0;
    int backgroundMin = 0, backgroundMax = 0;
};
typedef std::vector<ComponentCluster> ArrayCluster;

// One plate candidate and, when it survives, one result.
class CandidatoTarga {
public:
    CandidatoTarga() = default;
    CandidatoTarga(const CandidatoTarga& other);
    CandidatoTarga& operator=(const CandidatoTarga& other);

    void ReleaseImages();
    bool Valid() const { return comps.size() >= 4 && chars.size() <= 18; }

    int x = 0, y = 0, w = 0, h = 0;
    int index = 0;
    PlateTemplate originalRead, bestRead, bestTemplate;
    int formFactor = 500;
    double charGrey = 0.0;
    int leftBound = 0, rightBound = 0;
    LineFit topLine, middleLine, bottomLine;
    int rotateDeskew = 0;
    double skewAngle = 0.0;
    int slantAngle = 0;
    int confidenceSum = 0;
    int transitionDensity = 0;
    int rowCount = 0;
    int meanCharHeight = 0;
    int charHeight = 0;
    ArrayComp comps, chars, reads;
    // Crops of the frame images at the box.
    cv::Mat enhancedCrop, binaryCrop, darknessCrop;
    // The candidate scaled to its normalised character height.
    cv::Mat normGrey, charMask, normDarkness;
    wxString text;
};
typedef std::vector<CandidatoTarga*> ArrayCand;
