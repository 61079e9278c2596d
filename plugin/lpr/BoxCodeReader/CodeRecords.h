#pragma once
// The container reader's records: boxes (components and characters), clusters and code
// candidates. Value types; copying a list copies its elements.
#include <string>
#include <vector>
#include <opencv2/core.hpp>
#include "Components.h"

// A component or a character box.
struct CodeBox {
    ArrayCar alternatives;
    int x = 0, y = 0, w = 0, h = 0;
    int aspect = 0;              // 128 * w / h
    int row = 0;                 // 0 upper (or only), 1 lower
    bool drop = false;
    int splitPair = 0;           // halves of one wide box share a number above 0
    int strokeEnhanced = 0, groundEnhanced = 0;   // means in the enhanced image
    int strokeGrey = 0, groundGrey = 0;           // means in the plain grey image
};
typedef std::vector<CodeBox> CodeBoxes;

struct CodeCluster {
    int count = 0;
    std::vector<int> members;    // indices of boxes
    int contrast = 0;            // contrast clusters only
    int x = 0, y = 0, w = 0, h = 0;
    int meanHeight = 0;
};
typedef std::vector<CodeCluster> CodeClusters;

// A region that may hold a code; once read, a result.
struct CodeCandidate {
    int x = 0, y = 0, w = 0, h = 0;     // region in the search window
    int rejected = 0;                   // characters the classifier refused
    int confidenceSum = 0;
    int templateIndex = -1;             // no code template: the reader has none
    bool vertical = false;
    int rows = 1;
    int charHeight = 0;
    CodeBoxes boxes;                    // region coordinates
    CodeBoxes normBoxes;                // in the normalised images
    cv::Mat grey, enhanced, binary, detail;                    // region crops
    cv::Mat normGrey, normEnhanced, normBinary, reading;      // normalised images
    std::vector<ArrayCar> positions;    // one per read character
    std::string code;
};
typedef std::vector<CodeCandidate> CodeCandidates;
