#pragma once
// Builds a character model in the classifier's "ocr.dat" format from labelled character images:
// an integer projection of the normalised glyph (principal components), a few prototypes per
// class (k-means) and per-class distance statistics (model type 100).
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>
#include <opencv2/core.hpp>

struct OcrBuildParams {
    int glyphRows = 20, glyphCols = 14;
    int features = 32;
    int prototypesPerClass = 24;
    int trim = 20;      // trim percentage
    int aspect = 60;    // aspect value: boxes narrower than 0.6 of the expected width are widened
    int widen = 50;     // widening percentage used for the training glyphs
    double projectionScale = 50000.0;
    bool strokeVariants = true;  // also train on each image eroded and dilated
    double acceptOwnShare = 0.95;  // share of a class's training images within its upper distance bound
    int holdBackEvery = 5;  // every n-th sample of a class is held back for the accuracy check
};

// Where training images come from; the accuracy is reported per source.
enum OcrSource { UkCrops, PageCrops, RenderedGlyphs, ContainerGlyphs, OtherImages, OcrSourceCount };
const char* OcrSourceName(OcrSource s);

struct OcrSample {
    unsigned char label;  // as the classifier returns it: digits and lower-case letters
    cv::Mat image;        // 8-bit, bright ink on a dark ground
    OcrSource source = OtherImages;
};

// Held-back images read by the real classifier from the written model.
struct OcrHeldBackReport {
    int tested[OcrSourceCount] = {}, right[OcrSourceCount] = {};
    // (true label, first alternative or '?' when rejected) -> count, over every source.
    std::map<std::pair<char, char>, int> confusions;
    int Tested() const;
    int Right() const;
    // The n most frequent confusions, most frequent first (ties in label order).
    std::vector<std::pair<std::pair<char, char>, int>> TopConfusions(size_t n) const;
};

class OcrModelBuilder {
public:
    explicit OcrModelBuilder(const OcrBuildParams& p = OcrBuildParams()) : params(p) {}

    // A character image of the given label, dark ink on a light ground (a photo crop): it is
    // turned into the bright-on-dark form the reader hands to the classifier.
    void AddPhotoCrop(char label, const cv::Mat& grey, OcrSource source = OtherImages);
    // A character image already bright on dark.
    void AddInkImage(char label, const cv::Mat& ink, OcrSource source = OtherImages);

    // Builds the model; false when there is too little to build from.
    bool Build(std::string* error);
    // Writes the model file; false on a write error.
    bool Write(const std::string& path) const;
    // Share of held-back samples whose first alternative is their label (0 to 1), as read by
    // the real classifier from the written file.
    double HeldBackAccuracy(const std::string& modelPath, int* tested) const;
    // The same per source, with the confusions; false when the model cannot be loaded.
    bool HeldBack(const std::string& modelPath, OcrHeldBackReport* report) const;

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

// Adds `perFont` degraded renderings of every plate character (digits and A-Z) in every face
// of fontFiles, drawn reproducibly from seed. Returns the number of samples added.
int AddRenderedGlyphs(OcrModelBuilder& builder, const std::vector<std::string>& fontFiles, int perFont,
                      uint64_t seed);
