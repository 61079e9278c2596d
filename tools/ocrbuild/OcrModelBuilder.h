#pragma once
// Builds a character model in the classifier's "ocr.dat" format from labelled character images:
// an integer projection of the normalised glyph (principal components), a few prototypes per
// class (k-means) and per-class distance statistics (model type 100).
#include <string>
#include <vector>
#include <opencv2/core.hpp>

struct OcrBuildParams {
    int glyphRows = 20, glyphCols = 14;
    int features = 32;
    int prototypesPerClass = 8;
    int trim = 20;      // trim percentage
    int aspect = 100;   // aspect value
    int widen = 50;     // widening percentage used for the training glyphs
    double projectionScale = 50000.0;
    bool strokeVariants = true;  // also train on each image eroded and dilated
    int holdBackEvery = 5;  // every n-th sample of a class is held back for the accuracy check
};

struct OcrSample {
    unsigned char label;  // as the classifier returns it: digits and lower-case letters
    cv::Mat image;        // 8-bit, bright ink on a dark ground
};

class OcrModelBuilder {
public:
    explicit OcrModelBuilder(const OcrBuildParams& p = OcrBuildParams()) : params(p) {}

    // A character image of the given label, dark ink on a light ground (a photo crop): it is
    // turned into the bright-on-dark form the reader hands to the classifier.
    void AddPhotoCrop(char label, const cv::Mat& grey);
    // A character image already bright on dark.
    void AddInkImage(char label, const cv::Mat& ink);

    // Builds the model; false when there is too little to build from.
    bool Build(std::string* error);
    // Writes the model file; false on a write error.
    bool Write(const std::string& path) const;
    // Share of held-back samples whose first alternative is their label (0 to 1), as read by
    // the real classifier from the written file.
    double HeldBackAccuracy(const std::string& modelPath, int* tested) const;

    static cv::Mat InkFromPhoto(const cv::Mat& grey);
    static char NormaliseLabel(char label);

    OcrBuildParams params;
    std::vector<OcrSample> samples;

private:
    std::vector<int> projection_;
    std::vector<int> prototypes_;
    std::vector<unsigned char> labels_;
    std::vector<int> statA_, statB_;
    std::vector<bool> heldBack_;
};

// Loads the shared training folders: gb/chars (label = first character of the file name) and
// */input/*.box with their page images. Returns the number of samples added.
int LoadTrainingFolder(const std::string& root, OcrModelBuilder& builder);
