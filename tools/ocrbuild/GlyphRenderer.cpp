/*
 * Draws characters with a FreeType face into coverage masks and, from such a mask, makes one crop
 * that looks cut from a photograph. Load has to succeed first: it measures the face, and rendering
 * without a loaded face gives an empty image. Sizes are asked for as the ink height of "0", which
 * is turned into a font height and remembered until another face is loaded. DegradedGlyph takes a
 * mask and the character's ink box through shape changes, lighting, shrinking, noise and JPEG,
 * carrying the box along so that the last cut still finds the character.
 */
#include "GlyphRenderer.h"
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <opencv2/freetype.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

std::vector<std::string> PlateFontFiles() {
    static const char* const kFiles[] = {
        "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
        "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
        "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed.ttf",
        "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-Bold.ttf",
        "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
        "/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf",
        "/usr/share/fonts/truetype/liberation/LiberationSansNarrow-Regular.ttf",
        "/usr/share/fonts/truetype/liberation/LiberationSansNarrow-Bold.ttf",
        "/usr/share/fonts/truetype/roboto/unhinted/RobotoCondensed-Regular.ttf",
        "/usr/share/fonts/truetype/roboto/unhinted/RobotoCondensed-Medium.ttf",
        "/usr/share/fonts/truetype/roboto/unhinted/RobotoCondensed-Bold.ttf",
        "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Medium.ttf",
        "/usr/share/fonts/opentype/b612/B612-Regular.otf",
        "/usr/share/fonts/opentype/b612/B612-Bold.otf",
        "/usr/share/fonts/opentype/b612/B612Mono-Regular.otf",
    };
    std::vector<std::string> out;
    std::error_code ec;
    for (const char* f : kFiles)
        if (std::filesystem::is_regular_file(f, ec)) out.push_back(f);
    return out;
}

GlyphRenderer::GlyphRenderer() = default;
GlyphRenderer::~GlyphRenderer() = default;

// Old measurements are dropped before anything can fail, since they hold for one face only. On
// failure ft_ is released, which is what RenderMask tests.
bool GlyphRenderer::Load(const std::string& fontFile) {
    capPerHeight_ = 0.0;
    fontHeights_.clear();
    try {
        ft_ = cv::freetype::createFreeType2();
        ft_->loadFontData(fontFile, 0);
    } catch (const cv::Exception&) {
        ft_.release();
        return false;
    }
    // The cap height of this face per unit of font height, from a large "0".
    const int probe = 200;
    // The text is white, so the three channels are equal and the first one serves as the mask.
    cv::Mat m(probe * 2, probe * 2, CV_8UC3, cv::Scalar::all(0));
    ft_->putText(m, "0", cv::Point(probe / 2, probe / 2), probe, cv::Scalar::all(255), -1, cv::LINE_AA, false);
    std::vector<cv::Mat> planes;
    cv::split(m, planes);
    cv::Rect r = cv::boundingRect(planes[0] > 128);
    // A face without ink for "0" is refused; its ratio would be zero and FontHeightFor divides by
    // it.
    if (r.height <= 0) {
        ft_.release();
        return false;
    }
    // For example, 146 inked rows at font height 200 give 0.73, so a cap height of 40 starts from
    // lround(40 / 0.73) = 55.
    capPerHeight_ = r.height / (double)probe;
    return true;
}

int GlyphRenderer::FontHeightFor(int capHeight) {
    auto known = fontHeights_.find(capHeight);
    if (known != fontHeights_.end()) return known->second;
    // The face's sizes are not quite proportional at small sizes: measure and correct once.
    int fh = std::max(1, (int)std::lround(capHeight / capPerHeight_));
    // At most two corrections, ending early once the height fits or nothing is inked. If 55 gives
    // 39 rows where 40 are wanted, 55 * 40 / 39 rounds to 56.
    for (int pass = 0; pass < 2; pass++) {
        cv::Mat m(3 * fh, 3 * fh, CV_8UC3, cv::Scalar::all(0));
        ft_->putText(m, "0", cv::Point(fh / 2, fh / 2), fh, cv::Scalar::all(255), -1, cv::LINE_AA, false);
        std::vector<cv::Mat> planes;
        cv::split(m, planes);
        cv::Mat ink = planes[0] > 128;
        int h = cv::countNonZero(ink) ? cv::boundingRect(ink).height : 0;
        if (h <= 0 || h == capHeight) break;
        fh = std::max(1, (int)std::lround(fh * capHeight / (double)h));
    }
    fontHeights_[capHeight] = fh;
    return fh;
}

cv::Mat GlyphRenderer::RenderMask(const std::string& text, int capHeight, int spacing, std::vector<cv::Rect>* boxes) {
    // Cleared before the early return, so an empty mask comes with no boxes; otherwise there is
    // one box for each character, in text order.
    if (boxes) boxes->clear();
    if (!ft_ || capHeight <= 0) return cv::Mat();
    int fh = FontHeightFor(capHeight);
    int base = 0;
    // Each character is drawn on its own so that its ink box is known.
    std::vector<int> advance;
    int width = 0;
    for (char c : text) {
        int a = ft_->getTextSize(std::string(1, c), fh, -1, &base).width;
        advance.push_back(a);
        width += a + spacing;
    }
    // The baseline lies at row 2 * capHeight, so at cap height 40 a capital fills about rows 40 to
    // 80, and the rows below leave room for descenders.
    int W = width + 2 * capHeight, H = 3 * capHeight + fh / 2;
    cv::Mat line(H, W, CV_8UC1, cv::Scalar(0));
    std::vector<cv::Mat> planes;
    int x = capHeight;
    for (size_t i = 0; i < text.size(); i++) {
        // A canvas of its own, a cap height wider on each side than the advance.
        int cw = advance[i] + 2 * capHeight;
        cv::Mat one(H, cw, CV_8UC3, cv::Scalar::all(0));
        ft_->putText(one, std::string(1, text[i]), cv::Point(capHeight, 2 * capHeight), fh, cv::Scalar::all(255), -1,
                     cv::LINE_AA, true);
        cv::split(one, planes);
        // The pen stands capHeight into the small canvas, so shifting the canvas left by that much
        // puts the pen at x. With negative spacing the last canvas runs past the line's end, hence
        // the clipping.
        cv::Rect canvas(x - capHeight, 0, cw, H);
        cv::Rect onLine = canvas & cv::Rect(0, 0, W, H);
        cv::Mat part = planes[0](onLine - canvas.tl());
        // Only pixels above half coverage count towards the box, so the faint antialiased rim does
        // not widen it.
        cv::Mat inkMask = part > 128;
        cv::Rect r = cv::countNonZero(inkMask) ? cv::boundingRect(inkMask) + onLine.tl() : cv::Rect();
        if (boxes) boxes->push_back(r);
        cv::Mat dst = line(onLine);
        // The canvases of neighbours overlap; taking the maximum keeps ink already drawn, where a
        // plain copy would black it out.
        cv::max(dst, part, dst);
        x += advance[i] + spacing;
    }
    return line;
}

cv::Mat GlyphRenderer::RenderLine(const std::string& text, int capHeight, int ink, int ground, int spacing,
                                  std::vector<cv::Rect>* boxes) {
    cv::Mat mask = RenderMask(text, capHeight, spacing, boxes);
    if (mask.empty()) return mask;
    cv::Mat out;
    // ground where there is no ink, ink where the mask is full
    mask.convertTo(out, CV_8U, (ink - ground) / 255.0, ground);
    return out;
}

namespace {

double Uniform(cv::RNG& rng, double a, double b) { return a + (b - a) * rng.uniform(0.0, 1.0); }

}  // namespace

// Every random choice comes from rng in sequence, so adding or moving a draw changes all later
// images of the same seed. An empty result also arises when no ink survives the warp or the final
// cut is too small; AddPhotoCrop ignores such images.
cv::Mat DegradedGlyph(GlyphRenderer& renderer, char ch, const std::string& alphabet, const GlyphDegradation& d,
                      cv::RNG& rng, int outHeight) {
    const int cap = 40;  // drawing scale; the photo scale comes later
    std::string text;
    // Index of ch in text and in boxes; it moves to 1 when a left neighbour is put before it.
    int target = 0;
    if (!alphabet.empty() && rng.uniform(0.0, 1.0) < d.neighbourChance) {
        text += alphabet[rng.uniform(0, (int)alphabet.size())];
        target = 1;
    }
    text += ch;
    if (!alphabet.empty() && rng.uniform(0.0, 1.0) < d.neighbourChance) text += alphabet[rng.uniform(0, (int)alphabet.size())];
    int spacing = (int)std::lround(Uniform(rng, 0.04, 0.3) * cap);
    std::vector<cv::Rect> boxes;
    cv::Mat mask = renderer.RenderMask(text, cap, spacing, &boxes);
    if (mask.empty() || boxes[target].area() == 0) return cv::Mat();

    // Only the target and what may be cut into its box are worked on.
    cv::Rect work = cv::Rect(boxes[target].x - cap / 2, boxes[target].y - cap / 2, boxes[target].width + cap,
                             boxes[target].height + cap) & cv::Rect(0, 0, mask.cols, mask.rows);
    mask = mask(work).clone();
    // The box moves into the coordinates of the cut mask; everything below works in those.
    boxes[target] -= work.tl();

    // Stroke weight; thinning stays at one pixel, or light faces lose their strokes.
    int stroke = rng.uniform(-std::min(1, d.maxStroke), d.maxStroke + 1);
    if (stroke != 0) {
        cv::Mat k = cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(2 * std::abs(stroke) + 1, 2 * std::abs(stroke) + 1));
        if (stroke > 0) cv::dilate(mask, mask, k);
        else cv::erode(mask, mask, k);
    }
    // Rotation, slant and width, about the target character's centre; the target's own mask
    // gives its box afterwards.
    cv::Rect tb = boxes[target];
    // Neighbours may touch or overlap the target after warping, so its box is measured on a mask
    // holding nothing outside its old box.
    cv::Mat own = cv::Mat::zeros(mask.size(), CV_8UC1);
    mask(tb).copyTo(own(tb));
    cv::Point2f c(tb.x + tb.width / 2.0f, tb.y + tb.height / 2.0f);
    double angle = Uniform(rng, -d.maxRotation, d.maxRotation) * CV_PI / 180.0;
    double shear = Uniform(rng, -d.maxShear, d.maxShear);
    double sx = Uniform(rng, d.minWidthScale, d.maxWidthScale);
    cv::Matx22d rot(std::cos(angle), -std::sin(angle), std::sin(angle), std::cos(angle));
    cv::Matx22d shr(1, shear, 0, 1), scl(sx, 0, 0, 1);
    cv::Matx22d A = rot * shr * scl;
    // Maps p to c + A(p - c), which keeps the centre c in place. A applies the width first, then
    // the slant, then the rotation; both masks need the same M.
    cv::Mat M = (cv::Mat_<double>(2, 3) << A(0, 0), A(0, 1), c.x - A(0, 0) * c.x - A(0, 1) * c.y, A(1, 0), A(1, 1),
                 c.y - A(1, 0) * c.x - A(1, 1) * c.y);
    cv::warpAffine(mask, mask, M, mask.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(0));
    cv::warpAffine(own, own, M, own.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(0));
    if (cv::countNonZero(own > 128) == 0) return cv::Mat();
    cv::Rect box = cv::boundingRect(own > 128);

    // Grey levels, uneven light.
    int contrast = rng.uniform(d.minContrast, 200);
    // Ground is at least contrast + 20, so ink never falls below 20: contrast 100 gives ground 120
    // to 255 and ink 20 to 155.
    int ground = rng.uniform(std::min(255, contrast + 20), 256);
    int ink = ground - contrast;
    cv::Mat grey;
    mask.convertTo(grey, CV_32F, (ink - ground) / 255.0, ground);
    double shade = Uniform(rng, 0.0, d.maxShade);
    double dir = Uniform(rng, 0.0, 2 * CV_PI);
    for (int y = 0; y < grey.rows; y++) {
        float* g = grey.ptr<float>(y);
        for (int x = 0; x < grey.cols; x++) {
            // Distance from the centre along dir, in units of 80 pixels. With shade 0.4 the centre
            // keeps 0.8 of its light, a point 40 pixels along dir keeps 0.6, and one 40 pixels the
            // other way keeps all of it.
            double t = ((x - c.x) * std::cos(dir) + (y - c.y) * std::sin(dir)) / (2.0 * cap);
            g[x] = (float)(g[x] * (1.0 - shade * std::clamp(t + 0.5, 0.0, 1.0)));
        }
    }
    // Down to the photo's scale, then blur, noise and JPEG.
    int h = rng.uniform(d.minHeight, d.maxHeight + 1);
    // The scale follows the warped box, so the character itself, not the canvas, gets height h: 20
    // from a 40-row box gives 0.5.
    double s = h / (double)box.height;
    cv::Mat small;
    cv::resize(grey, small, cv::Size(), s, s, cv::INTER_AREA);
    double sigma = Uniform(rng, 0.0, d.maxBlur);
    if (sigma > 0.2) cv::GaussianBlur(small, small, cv::Size(0, 0), sigma);
    cv::Mat noise(small.size(), CV_32F);
    rng.fill(noise, cv::RNG::NORMAL, 0.0, Uniform(rng, 0.0, d.maxNoise));
    small += noise;
    cv::Mat photo;
    // Values stay in floating point up to here; the conversion rounds them and clips noise that
    // went outside 0 to 255.
    small.convertTo(photo, CV_8U);
    std::vector<unsigned char> jpeg;
    cv::imencode(".jpg", photo, jpeg, {cv::IMWRITE_JPEG_QUALITY, rng.uniform(d.minJpeg, d.maxJpeg + 1)});
    photo = cv::imdecode(jpeg, cv::IMREAD_GRAYSCALE);

    // The reader's cut: the character's box, give or take a pixel, then scaled to its height.
    cv::Rect r((int)std::floor(box.x * s) - rng.uniform(0, 2), (int)std::floor(box.y * s) - rng.uniform(0, 2),
               (int)std::ceil(box.width * s) + rng.uniform(0, 3), (int)std::ceil(box.height * s) + rng.uniform(0, 2));
    r &= cv::Rect(0, 0, photo.cols, photo.rows);
    if (r.width < 2 || r.height < 6) return cv::Mat();
    cv::Mat crop;
    double up = outHeight / (double)r.height;
    // Width follows the same factor as height, so a 10 by 16 cut becomes 20 by 32.
    cv::resize(photo(r), crop, cv::Size(std::max(1, (int)std::lround(r.width * up)), outHeight), 0, 0, cv::INTER_CUBIC);
    return crop;
}
