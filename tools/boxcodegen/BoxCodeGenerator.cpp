/*
 * Draws synthetic greyscale pictures of container codes together with the rectangle that holds the
 * code. Load must supply a font first; RandomContainerCode and RandomCodeStyle then give inputs
 * for Render, which sets the text as ink masks, paints them on a ribbed surface, adds dirt, warps
 * the result and degrades it with blur, noise and JPEG. Random choices come from the caller's
 * cv::RNG, so adding, removing or reordering a draw changes every later picture made from the same
 * seed.
 */
#include "BoxCodeGenerator.h"

#include <algorithm>
#include <cmath>
#include <vector>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "ContainerCodeCheck.h"

namespace {

double Uniform(cv::RNG& rng, double a, double b) { return a + (b - a) * rng.uniform(0.0, 1.0); }

// One piece of the layout: an ink mask placed at a position of the canvas.
struct Placed {
    // TextMask crops to the ink, so Rect() is the extent of the visible glyphs, without side
    // bearings.
    cv::Mat mask;
    cv::Point at;
    cv::Rect Rect() const { return cv::Rect(at, mask.size()); }
};

const char* const kSizeTypes[] = {"22G1", "42G1", "45G1", "22U1", "L5G1", "45R1"};

} // namespace

const char* CodeLayoutName(CodeLayout layout)
{
    switch (layout) {
    case CodeLayout::OneRow: return "one row";
    case CodeLayout::TwoRows: return "two rows";
    case CodeLayout::Vertical: return "vertical";
    }
    // Reached only by a value outside the enumeration; without a default label the compiler can
    // warn about a new layout left out above.
    return "?";
}

std::string RandomContainerCode(cv::RNG& rng)
{
    std::string code;
    for (int i = 0; i < 3; ++i) code += static_cast<char>('A' + rng.uniform(0, 26));
    code += "UJZ"[rng.uniform(0, 3)];
    for (int i = 0; i < 6; ++i) code += static_cast<char>('0' + rng.uniform(0, 10));
    // The check digit is worked out from the ten characters so far and brings the code to the
    // eleven that Render insists on.
    code += static_cast<char>('0' + Iso6346CheckDigit(code));
    return code;
}

// The upper bound of an integer draw is exclusive: charHeight is 20 to 40 and jpegQuality 60 to
// 90.
BoxCodeStyle RandomCodeStyle(cv::RNG& rng, CodeLayout layout)
{
    BoxCodeStyle s;
    s.layout = layout;
    s.charHeight = rng.uniform(20, 41);
    s.lightOnDark = rng.uniform(0, 2) == 1;
    s.checkBox = rng.uniform(0, 2) == 1;
    s.sizeType = rng.uniform(0, 2) == 1;
    s.dark = rng.uniform(15, 90);
    // Light stays at least 80 above dark even when capped: the cap can bite only from dark 71 up,
    // and 250 less the highest dark, 89, still leaves 161.
    s.light = std::min(250, s.dark + rng.uniform(80, 180));
    s.ribAmplitude = Uniform(rng, 0, 25);
    // Tied to the character height, so ribs are one to three characters wide at any size.
    s.ribPeriod = Uniform(rng, 1.0, 3.0) * s.charHeight;
    s.dirtSpots = rng.uniform(0, 5);
    s.noise = Uniform(rng, 0, 7);
    s.blur = Uniform(rng, 0, 1.2);
    s.rotation = Uniform(rng, -5, 5);
    s.perspective = Uniform(rng, 0, 0.04);
    s.jpegQuality = rng.uniform(60, 91);
    s.margin = rng.uniform(0, s.charHeight + 1);
    return s;
}

bool BoxCodeGenerator::Load(const std::string& fontFile) { return renderer_.Load(fontFile); }

// Gives the text cropped to the union of its character boxes, or an empty Mat when nothing was
// drawn. The clone frees the result from the larger line image.
cv::Mat BoxCodeGenerator::TextMask(const std::string& text, int capHeight, int spacing)
{
    std::vector<cv::Rect> boxes;
    const cv::Mat line = renderer_.RenderMask(text, capHeight, spacing, &boxes);
    cv::Rect ink;
    for (const cv::Rect& b : boxes) ink = ink.area() ? (ink | b) : b;
    if (line.empty() || ink.area() == 0) return cv::Mat();
    return line(ink).clone();
}

BoxCodeWindow BoxCodeGenerator::Render(const std::string& code, const BoxCodeStyle& style, cv::RNG& rng)
{
    BoxCodeWindow out;
    const int H = style.charHeight;
    if (code.size() != 11 || H < 4) return out;
    // For H = 30 this gives 3 pixels between characters and 18 between groups.
    const int spacing = std::max(1, H / 8), gap = std::max(3, H * 3 / 5);

    // The pieces in layout coordinates; the code's characters first.
    std::vector<Placed> pieces;
    cv::Rect checkInk;
    // Returns the ink's rectangle in layout coordinates; text without ink adds no piece and
    // returns an empty one.
    auto add = [&](const std::string& text, int capHeight, cv::Point at) -> cv::Rect {
        Placed p{TextMask(text, capHeight, spacing), at};
        if (p.mask.empty()) return cv::Rect();
        pieces.push_back(p);
        return p.Rect();
    };
    const std::string owner = code.substr(0, 4), serial = code.substr(4, 6), check = code.substr(10, 1);
    const int pad = std::max(2, H / 5);   // between the check digit and its box
    switch (style.layout) {
    case CodeLayout::OneRow: {
        const cv::Rect o = add(owner, H, cv::Point(0, 0));
        const cv::Rect s = add(serial, H, cv::Point(o.br().x + gap, 0));
        // The extra pad leaves the full gap between the serial and the check digit's box, not just
        // its ink: with H = 30 the digit starts 24 pixels on and its box 18.
        checkInk = add(check, H, cv::Point(s.br().x + gap + pad, 0));
        break;
    }
    case CodeLayout::TwoRows: {
        const cv::Rect o = add(owner, H, cv::Point(0, 0));
        const int y = o.br().y + H / 2;
        const cv::Rect s = add(serial, H, cv::Point(0, y));
        checkInk = add(check, H, cv::Point(s.br().x + gap + pad, y));
        break;
    }
    case CodeLayout::Vertical: {
        int y = 0;
        for (size_t i = 0; i < code.size(); ++i) {
            Placed p{TextMask(code.substr(i, 1), H, spacing), cv::Point()};
            if (p.mask.empty()) return out;
            if (i == 10) y += pad;
            // Centres each glyph on x = H / 2. A wide one may start left of zero, which the later
            // shift makes good.
            p.at = cv::Point(H / 2 - p.mask.cols / 2, y);
            pieces.push_back(p);
            if (i == 10) checkInk = p.Rect();
            y = p.Rect().br().y + std::max(3, H * 2 / 5);
        }
        break;
    }
    }
    // A row layout has exactly three pieces, so a group without ink ends here with no picture.
    if (pieces.size() < 3 || checkInk.area() == 0) return out;
    cv::Rect codeBox;
    // Taken before the size type is added, so the reported box covers the eleven characters only,
    // not the size type or the check digit's frame.
    for (const Placed& p : pieces) codeBox = codeBox.area() ? (codeBox | p.Rect()) : p.Rect();
    const cv::Rect frame(checkInk.x - pad, checkInk.y - pad, checkInk.width + 2 * pad, checkInk.height + 2 * pad);
    cv::Rect all = codeBox | frame;
    if (style.sizeType) {
        // The bound must match the number of entries in kSizeTypes.
        const std::string text = kSizeTypes[rng.uniform(0, 6)];
        const int h = std::max(8, H * 4 / 5);
        // Below the code, where terminals paint it; beside a stacked code.
        const cv::Point at = style.layout == CodeLayout::Vertical ? cv::Point(all.br().x + H, all.br().y - h)
                                                                  : cv::Point(all.x, all.br().y + H);
        all |= add(text, h, at);
    }

    // The canvas, with room for turning and the perspective.
    const int margin = H + style.margin;
    // Moves the layout's top left corner to (margin, margin): with H = 30, style.margin 10 and
    // all.x = -3, x shifts by 43.
    const cv::Point shift(margin - all.x, margin - all.y);
    cv::Mat mask = cv::Mat::zeros(all.height + 2 * margin, all.width + 2 * margin, CV_8UC1);
    for (const Placed& p : pieces) {
        cv::Mat dst = mask(p.Rect() + shift);
        // dst is a view into mask, so this writes the canvas; taking the maximum keeps ink already
        // there where pieces overlap.
        cv::max(dst, p.mask, dst);
    }
    // Drawn into the mask, the frame gets the same paint, ribs and warp as the characters.
    if (style.checkBox)
        cv::rectangle(mask, frame + shift, cv::Scalar(255), std::max(1, H / 12), cv::LINE_AA);
    codeBox += shift;

    // Paint on a ribbed side, then dirt.
    const double paint = style.lightOnDark ? style.light : style.dark;
    const double side = style.lightOnDark ? style.dark : style.light;
    cv::Mat grey(mask.size(), CV_32F);
    const double phase = Uniform(rng, 0, 2 * CV_PI);
    for (int y = 0; y < grey.rows; ++y) {
        float* g = grey.ptr<float>(y);
        const unsigned char* m = mask.ptr<unsigned char>(y);
        for (int x = 0; x < grey.cols; ++x) {
            // The mask is the paint's share, which keeps soft glyph edges: with paint 200 on side
            // 50, a mask value of 128 gives about 125 before the rib is added. Floats let sums
            // leave 0 to 255 until the final conversion.
            const double a = m[x] / 255.0;
            const double rib = style.ribPeriod > 0 ? style.ribAmplitude * std::sin(2 * CV_PI * x / style.ribPeriod + phase) : 0;
            g[x] = static_cast<float>(side * (1 - a) + paint * a + rib);
        }
    }
    for (int i = 0; i < style.dirtSpots; ++i) {
        cv::Mat spot = cv::Mat::zeros(grey.size(), CV_32F);
        const cv::Point c(rng.uniform(0, grey.cols), rng.uniform(0, grey.rows));
        const cv::Size axes(rng.uniform(H / 4 + 1, H + 2), rng.uniform(H / 4 + 1, H + 2));
        // The offset runs from -50 to 25, so spots darken more often than they brighten; the blur
        // below softens their edges.
        cv::ellipse(spot, c, axes, Uniform(rng, 0, 180), 0, 360, cv::Scalar(Uniform(rng, -50, 25)), cv::FILLED);
        cv::GaussianBlur(spot, spot, cv::Size(0, 0), std::max(1.0, H / 6.0));
        grey += spot;
    }

    // Turn about the centre and move the corners a little.
    const cv::Point2f centre(grey.cols / 2.0f, grey.rows / 2.0f);
    const cv::Mat turn = cv::getRotationMatrix2D(centre, style.rotation, 1.0);
    const cv::Point2f corners[4] = {{0, 0}, {static_cast<float>(grey.cols), 0},
                                    {static_cast<float>(grey.cols), static_cast<float>(grey.rows)},
                                    {0, static_cast<float>(grey.rows)}};
    cv::Point2f moved[4];
    for (int i = 0; i < 4; ++i) {
        const cv::Point2f& p = corners[i];
        // Each corner is rotated, then pushed by up to perspective times the canvas size: 0.04 on
        // 400 columns is at most 16 pixels.
        moved[i].x = static_cast<float>(turn.at<double>(0, 0) * p.x + turn.at<double>(0, 1) * p.y + turn.at<double>(0, 2) +
                                        Uniform(rng, -1, 1) * style.perspective * grey.cols);
        moved[i].y = static_cast<float>(turn.at<double>(1, 0) * p.x + turn.at<double>(1, 1) * p.y + turn.at<double>(1, 2) +
                                        Uniform(rng, -1, 1) * style.perspective * grey.rows);
    }
    const cv::Mat warp = cv::getPerspectiveTransform(corners, moved);
    cv::Mat warped;
    // Replicating the border fills the corners uncovered by turning with surface tones instead of
    // black.
    cv::warpPerspective(grey, warped, warp, grey.size(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    std::vector<cv::Point2f> boxCorners = {cv::Point2f(codeBox.tl()), cv::Point2f(codeBox.br().x, codeBox.y),
                                           cv::Point2f(codeBox.br()), cv::Point2f(codeBox.x, codeBox.br().y)};
    // The same matrix moves the box, so it follows the picture. The result is the upright
    // rectangle round the turned corners: 200 by 30 turned by 5 degrees needs about 202 by 47.
    cv::perspectiveTransform(boxCorners, boxCorners, warp);
    out.box = cv::boundingRect(boxCorners) & cv::Rect(0, 0, warped.cols, warped.rows);

    if (style.blur > 0.2) cv::GaussianBlur(warped, warped, cv::Size(0, 0), style.blur);
    // Noise comes after the blur, which would otherwise smooth the grain away.
    if (style.noise > 0) {
        cv::Mat noise(warped.size(), CV_32F);
        rng.fill(noise, cv::RNG::NORMAL, 0.0, style.noise);
        warped += noise;
    }
    warped.convertTo(out.image, CV_8U);
    if (style.jpegQuality > 0) {
        cv::imencode(".jpg", out.image, out.jpeg, {cv::IMWRITE_JPEG_QUALITY, style.jpegQuality});
        // Decoding again makes image show the compression losses of jpeg; with quality 0 the image
        // stays uncompressed and jpeg is not filled.
        out.image = cv::imdecode(out.jpeg, cv::IMREAD_GRAYSCALE);
    }
    // Set only here, so the early returns above leave the code as constructed.
    out.code = code;
    return out;
}

std::string CodeFontFile() { return "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-Bold.ttf"; }

// A fixed-width face, so letter shapes and spacing differ from those of the condensed one above.
std::string UnseenCodeFontFile() { return "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf"; }
