#pragma once
// Names one character image with a trained model read from "ocr.dat": a linear projection of
// the normalised glyph onto integer features, labelled prototypes and distance statistics.
#include <cstdio>
#include <string>
#include <vector>

struct OcrAlternative {
    unsigned char confidence = 0;  // 0 to 100
    unsigned char relScore = 0;    // 0 to 100
    unsigned char ch = 0;
};

// The box and glyph normalisation shared by the classifier and the model builder.
struct GlyphParams {
    int trim = 0;       // trim percentage
    int aspect = 0;     // aspect value
    int widen = 50;     // widening percentage
    int rows = 0, cols = 0;
};
// Fills glyph (rows * cols bytes) from a character image (bright ink on dark). False when the
// box is empty or too large to classify. boxH, boxW receive the final box size.
bool MakeGlyph(const unsigned char* const* rows, int height, int width, const GlyphParams& p,
               unsigned char* glyph, int* boxH, int* boxW);

class CharClassifier {
public:
    // Reads a model from an open file and closes it: 0, -3 bad header or dimensions, -2 no memory.
    int Load(FILE* file);
    // The same from the file at path: -1 when it cannot be opened.
    int Load(const std::string& path);
    // Up to maxAlternatives alternatives (alternatives holds that many) best first, each with
    // both confidences at least threshold; 0 when the best class falls below it, -4 without a
    // model. boxSize, when given, receives (h, w). The plate readers pass 10 and 10.
    int Classify(const unsigned char* const* rows, int height, int width, OcrAlternative* alternatives,
                 int* boxSize, int threshold, int maxAlternatives);
    void Release();
    bool Loaded() const { return numProto > 0; }

    int widening = 50;
    int threshold1 = 0, threshold2 = 0;

    // The model, public for the model builder's checks and the tests.
    int modelType = 0, version = 0;
    int numFeatures = 0, glyphRows = 0, glyphCols = 0, numProto = 0;
    int trim = 0, aspect = 0;
    std::vector<int> statA, statB;  // 256 each
    int globalMean = 0, globalSpread = 0;
    std::vector<int> prototypes;   // numProto * numFeatures
    std::vector<int> projection;   // numFeatures * glyphRows * glyphCols
    std::vector<unsigned char> labels;
    std::vector<unsigned char> glyph;
    std::vector<long long> features;

    // Features of a glyph, as the classifier computes them.
    void Project(const unsigned char* g, long long* out) const;
    // Distance bounds of class c.
    void Bounds(int c, double* lower, double* upper) const;
};
