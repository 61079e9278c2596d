#pragma once
// Rendered container-code windows with their ground truth: a painted ISO 6346 code on a
// container side, in one of the usual layouts, spoilt the way a camera sees it.
#include <string>
#include <vector>
#include <opencv2/core.hpp>
#include "GlyphRenderer.h"

enum class CodeLayout { OneRow, TwoRows, Vertical };
const char* CodeLayoutName(CodeLayout layout);

// How one window is drawn. Every spoiling value at 0 gives a clean, level window.
struct BoxCodeStyle {
    CodeLayout layout = CodeLayout::OneRow;
    int charHeight = 28;         // cap height in pixels
    bool lightOnDark = false;    // light paint on a dark side
    bool checkBox = true;        // the check digit in its painted box
    bool sizeType = false;       // a size-type line ("22G1") near the code
    int dark = 40, light = 200;  // grey levels of the paint and the side, by polarity
    double ribAmplitude = 0;     // corrugation: shading of the vertical ribs, grey levels
    double ribPeriod = 60;       // rib period in pixels
    int dirtSpots = 0;           // smudges of dirt
    double noise = 0;            // Gaussian noise sigma, grey levels
    double blur = 0;             // Gaussian blur sigma, pixels
    double rotation = 0;         // degrees, counter-clockwise
    double perspective = 0;      // corner displacement as a share of the window size
    int jpegQuality = 0;         // 0: no JPEG round trip
    int margin = 0;              // extra ground around the code, pixels
};

struct BoxCodeWindow {
    cv::Mat image;               // 8-bit grey
    std::string code;            // the eleven characters
    cv::Rect box;                // the code's characters in the window
    std::vector<unsigned char> jpeg;   // the encoded window, when the style asks for JPEG
};

// A random code: three letters and U, J or Z, six digits, then the check digit (0 for a
// remainder of 10).
std::string RandomContainerCode(cv::RNG& rng);

// A random style of the given layout within the ranges a terminal camera meets: characters 20
// to 40 pixels high, either polarity, turned up to 5 degrees, mild perspective, JPEG 60 to 90.
BoxCodeStyle RandomCodeStyle(cv::RNG& rng, CodeLayout layout);

class BoxCodeGenerator {
public:
    // False when the font cannot be loaded.
    bool Load(const std::string& fontFile);
    // The window of code (eleven characters) drawn in style; the random parts (ribs' phase,
    // dirt, noise, perspective) come from rng. Empty image when the code is not 11 long.
    BoxCodeWindow Render(const std::string& code, const BoxCodeStyle& style, cv::RNG& rng);

private:
    // Ink mask of text in one line, cut to its ink, characters spacing apart.
    cv::Mat TextMask(const std::string& text, int capHeight, int spacing);
    GlyphRenderer renderer_;
};

// The faces the generator draws with by default, and the face left out of the character
// model's training (for measuring).
std::string CodeFontFile();
std::string UnseenCodeFontFile();
