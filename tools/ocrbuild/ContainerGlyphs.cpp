/*
 * Makes training samples of container-code characters by drawing them from fonts and spoiling them
 * at random. Each glyph is thickened or thinned, turned, scaled, painted in grey and given blur
 * and noise, then put through the reader's own enhancement and normalising before it goes to the
 * model builder. Training images thus carry the same traces of processing as the images met in
 * reading. All randomness comes from one generator per font, so adding or moving a draw changes
 * every later sample of that font.
 */
#include "ContainerGlyphs.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <opencv2/imgproc.hpp>

#include "CodeCandidates.h"
#include "CodeCharacters.h"
#include "CodeSegmentation.h"
#include "OcrModelBuilder.h"

namespace {

double Uniform(cv::RNG& rng, double a, double b) { return a + (b - a) * rng.uniform(0.0, 1.0); }

// Stroke and ground means of grey inside box, over mask's ink and the rest.
void Levels(const cv::Mat& grey, const cv::Mat& mask, const cv::Rect& box, double* stroke, double* ground)
{
    // The mask and the grey image must have the same size, as one box cuts both. Without ink or
    // without ground the result falls back to 0 or 255, the far ends for dark paint on a light
    // side.
    cv::Mat ink = mask(box) > 128, rest;
    cv::bitwise_not(ink, rest);
    *stroke = cv::countNonZero(ink) ? cv::mean(grey(box), ink)[0] : 0;
    *ground = cv::countNonZero(rest) ? cv::mean(grey(box), rest)[0] : 255;
}

} // namespace

std::vector<std::string> ContainerFontFiles()
{
    static const char* const kFiles[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                                         "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-Bold.ttf"};
    // The order matters: AddContainerGlyphs seeds each font by its place in this list.
    std::vector<std::string> out;
    std::error_code ec;
    for (const char* f : kFiles)
        if (std::filesystem::is_regular_file(f, ec)) out.push_back(f);
    return out;
}

cv::Mat ContainerGlyph(GlyphRenderer& renderer, char ch, bool stacked, cv::RNG& rng)
{
    const int cap = 40;
    std::vector<cv::Rect> boxes;
    cv::Mat mask = renderer.RenderMask(std::string(1, ch), cap, 0, &boxes);
    if (mask.empty() || boxes.empty() || boxes[0].area() == 0) return cv::Mat();
    // Gives -1 to 2: -1 thins with a 3-pixel element, 1 and 2 thicken with 3 and 5 pixels, and 0
    // leaves the stroke alone.
    const int stroke = rng.uniform(-1, 3);
    if (stroke != 0) {
        const cv::Mat k = cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(2 * std::abs(stroke) + 1, 2 * std::abs(stroke) + 1));
        if (stroke > 0) cv::dilate(mask, mask, k);
        else cv::erode(mask, mask, k);
    }
    const cv::Point2f centre(boxes[0].x + boxes[0].width / 2.0f, boxes[0].y + boxes[0].height / 2.0f);
    const cv::Mat turn = cv::getRotationMatrix2D(centre, Uniform(rng, -4, 4), 1.0);
    cv::warpAffine(mask, mask, turn, mask.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(0));
    // Thinning can wipe out a fine stroke, and the height measured below must not be 0.
    if (cv::countNonZero(mask > 128) == 0) return cv::Mat();

    // Paint on a side, at the camera's scale.
    const int h = rng.uniform(18, 41);
    // Measured after the stroke change and the turn, so the ink really ends up about h pixels
    // high: ink 40 high with h = 20 gives 0.5.
    const double s = h / static_cast<double>(cv::boundingRect(mask > 128).height);
    // The contrast stays at 70 or more, since even the darkest-capped case, 89 against 250, is
    // wider than that.
    const int dark = rng.uniform(15, 90), light = std::min(250, dark + rng.uniform(70, 180));
    cv::Mat grey, small, smallMask;
    // Full ink becomes dark and empty mask becomes light, with edge pixels in between. Floats keep
    // blur and noise unrounded until the conversion back to 8 bits clips them.
    mask.convertTo(grey, CV_32F, (dark - light) / 255.0, light);
    cv::resize(grey, small, cv::Size(), s, s, cv::INTER_AREA);
    cv::resize(mask, smallMask, cv::Size(), s, s, cv::INTER_AREA);
    const double sigma = Uniform(rng, 0, 1.0);
    if (sigma > 0.2) cv::GaussianBlur(small, small, cv::Size(0, 0), sigma);
    cv::Mat noise(small.size(), CV_32F);
    rng.fill(noise, cv::RNG::NORMAL, 0.0, Uniform(rng, 0, 6));
    small += noise;
    small.convertTo(grey, CV_8U);
    // Taken from the mask, so noise in the picture cannot shift the box.
    const cv::Rect box = cv::boundingRect(smallMask > 128);

    // The reader's steps: enhancement, then its reading image at 32-pixel characters.
    const int k = SmoothingSize(h * 2 / 3, h * 4 / 3);
    // A copy, because the enhancement changes its image in place.
    cv::Mat enhanced = grey.clone();
    EnhanceStrokes(enhanced, DarkDetail(grey, k));
    const double scale = kNormalHeight / static_cast<double>(box.height);
    const cv::Size size(std::max(1, static_cast<int>(grey.cols * scale)), std::max(1, static_cast<int>(grey.rows * scale)));
    cv::Mat reading;
    if (stacked) {
        double S = 0, B = 0;
        Levels(enhanced, smallMask, box, &S, &B);
        // Two limits, each a fifth of the way in from its end: ground 200 and stroke 50 give L =
        // 170 and T = 80. Without contrast T reaches L, and the stretch below would divide by zero
        // or turn the polarity round.
        const double L = (4 * B + S) / 5, T = (4 * S + B) / 5;
        if (T >= L) return cv::Mat();
        cv::Mat norm;
        cv::resize(enhanced, norm, size, 0, 0, cv::INTER_LINEAR);
        // With those limits, grey 170 maps to 0, 125 to about 128 and 80 to 255, so the strokes
        // come out bright.
        norm.convertTo(reading, CV_8U, 255.0 / (T - L), -L * 255.0 / (T - L));   // saturates both ways
    } else {
        cv::resize(DarkDetail(enhanced, k), reading, size, 0, 0, cv::INTER_CUBIC);
        // Ten times the detail, clipped at 255, so a difference of 26 grey levels is already full
        // ink.
        reading.convertTo(reading, CV_8U, 10.0);
    }
    CodeBox b;
    b.x = static_cast<int>(box.x * scale);
    b.y = static_cast<int>(box.y * scale);
    // Rounded, and at least 1, so a thin character keeps a usable width.
    b.w = std::max(1, static_cast<int>(std::lround(box.width * scale)));
    b.h = std::max(1, static_cast<int>(std::lround(box.height * scale)));
    return CodeCharacterImage(reading, b);
}

int AddContainerGlyphs(OcrModelBuilder& builder, const std::vector<std::string>& fontFiles, int perFont, uint64_t seed)
{
    static const std::string kChars = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    const size_t before = builder.samples.size();
    GlyphRenderer renderer;
    for (size_t f = 0; f < fontFiles.size(); ++f) {
        if (!renderer.Load(fontFiles[f])) continue;
        // Seeded by position, so a font that fails to load does not change the samples of the
        // others.
        cv::RNG rng(seed + 104729 * static_cast<uint64_t>(f + 1));
        // Even rounds use the row reading and odd ones the stacked reading, so both kinds are
        // trained from each font once perFont is 2 or more.
        for (int n = 0; n < perFont; ++n)
            for (char ch : kChars) builder.AddInkImage(ch, ContainerGlyph(renderer, ch, n % 2 == 1, rng), ContainerGlyphs);
    }
    // Counts by growth of the builder's list, so an image that added no sample is not included.
    return static_cast<int>(builder.samples.size() - before);
}
