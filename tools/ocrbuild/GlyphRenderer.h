#pragma once
// Character images drawn with TrueType/OpenType faces through OpenCV's FreeType module: the one
// place where glyphs are rendered from fonts. Besides clean text lines it makes photo-like crops
// of one character, spoilt the way road photographs spoil plates, for training the classifier.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include <opencv2/core.hpp>

namespace cv { namespace freetype { class FreeType2; } }

// The plate-like faces (condensed and DIN-like sans families) that the Debian font packages of
// scripts/install-deps.sh install; only the files present are returned, in a fixed order.
std::vector<std::string> PlateFontFiles();

class GlyphRenderer {
public:
    GlyphRenderer();
    ~GlyphRenderer();
    // False when the font file cannot be loaded.
    bool Load(const std::string& fontFile);

    // A text line with the given cap height (the ink height of "0"), dark ink on a light ground,
    // `spacing` pixels between characters; boxes receives each character's ink box (empty for a
    // blank). The line has a margin of one cap height on every side.
    cv::Mat RenderLine(const std::string& text, int capHeight, int ink, int ground, int spacing,
                       std::vector<cv::Rect>* boxes);
    // The same as a mask: 255 on ink, 0 elsewhere.
    cv::Mat RenderMask(const std::string& text, int capHeight, int spacing, std::vector<cv::Rect>* boxes);

private:
    int FontHeightFor(int capHeight);
    cv::Ptr<cv::freetype::FreeType2> ft_;
    double capPerHeight_ = 0.0;  // ink height of "0" per unit of font height
    std::map<int, int> fontHeights_;  // font height for each cap height asked for
};

// How strongly a road photograph spoils a plate character; every value is drawn between its
// bounds from a seeded generator.
struct GlyphDegradation {
    int minHeight = 12, maxHeight = 34;    // character height in the photo, pixels
    double maxRotation = 5.0;              // degrees
    double maxShear = 0.12;                // horizontal shear (slant) as a fraction of the height
    double minWidthScale = 0.85, maxWidthScale = 1.15;
    int maxStroke = 2;                     // stroke grown by up to this many pixels at 40 px (thinned by 1)
    double maxBlur = 1.1;                  // Gaussian sigma in photo pixels
    double maxNoise = 8.0;                 // Gaussian noise sigma in grey levels
    int minContrast = 40;                  // ground minus ink, grey levels
    double maxShade = 0.4;                 // light falling off across the character, share of the ground
    int minJpeg = 25, maxJpeg = 90;        // JPEG quality
    double neighbourChance = 0.7;          // chance of a neighbour cut into the box on each side
};

// A crop of one character as the plate reader cuts it from a photo (dark ink on a light ground,
// scaled to `outHeight` rows), from a line of `ch` between random neighbours drawn from
// `alphabet`. Empty when the font has no ink for the character.
cv::Mat DegradedGlyph(GlyphRenderer& renderer, char ch, const std::string& alphabet, const GlyphDegradation& d,
                      cv::RNG& rng, int outHeight = 32);
