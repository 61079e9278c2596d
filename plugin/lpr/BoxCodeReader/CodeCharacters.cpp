/*
 * Reads the characters of a segmented candidate and, when there are enough of them, looks for a
 * container code. Each box is cut from the reading image, scaled to one height and shown to the
 * classifier in a series of slightly different cuts until one is accepted. The boxes must already
 * be in reading order, because a box's place decides whether a digit is demanded. runningAspect
 * belongs to the caller and drifts with confidently read boxes, so earlier candidates influence
 * later ones.
 */
#include "CodeCharacters.h"

#include <algorithm>
#include <cstdlib>
#include <opencv2/imgproc.hpp>

#include "CodeSegmentation.h"
#include "ContainerCodeCheck.h"
#include "ImageHelpers.h"

namespace {

constexpr int kAttempts = 13;

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// Places 0 to 5 pass on the first reading's confidence alone. From place 6 on, a letter in front
// passes only if a digit that also reaches the level is among the other readings.
bool Accepted(const OcrAlternative* a, int n, int index)
{
    if (n <= 0 || a[0].confidence < kCodeAcceptance) return false;
    if (index <= 5) return true;
    // Past the owner code a digit must be among the readings.
    for (int k = 0; k < n; ++k)
        if (IsDigit(a[k].ch) && a[k].confidence >= kCodeAcceptance) return true;
    return false;
}

} // namespace

cv::Mat CodeCharacterImage(const cv::Mat& reading, const CodeBox& b)
{
    const cv::Mat cut = CropImage(reading, b.x, b.y - 1, b.w, b.h + 1);
    if (cut.empty()) return cut;
    const int cols = static_cast<int>(static_cast<float>(cut.cols) / static_cast<float>(cut.rows) * kNormalHeight);
    // A sliver can truncate to no columns, and cv::resize throws on an empty target size.
    if (cols <= 0) return cv::Mat();
    cv::Mat scaled, blurred;
    cv::resize(cut, scaled, cv::Size(cols, kNormalHeight), 0, 0, cv::INTER_LINEAR);
    cv::GaussianBlur(scaled, blurred, cv::Size(5, 5), 0);
    return blurred;
}

cv::Rect CutAttempt(int attempt, int f, int hh, int o)
{
    // P, Q, S, U: first column, first row, last column, last row.
    static const int table[kAttempts][4] = {
        {0, 0, 0, 0}, {2, 0, 0, 0}, {0, 0, -2, 0}, {0, 2, 0, 0}, {0, 0, 0, -2}, {2, 2, 0, 0}, {2, 0, 0, -2},
        {0, 2, -2, 0}, {0, 0, -2, -2}, {2, 2, -2, -2}, {0, 0, 0, 0}, {0, 0, 0, 0}, {3, 3, -3, -3}};
    // Last column and row start one past the end, so offset 0 is clamped back to the edge and -2
    // removes one line. For f = 20 and hh = 32, attempt 2 gives columns 0 to 18 and attempt 12 a
    // 15 x 27 cut from (3, 3).
    int P = table[attempt][0], Q = table[attempt][1];
    int S = f + table[attempt][2], U = hh + table[attempt][3];
    if (attempt == 10) S = o;
    if (attempt == 11) P = f - o;
    P = std::max(P, 0);
    Q = std::max(Q, 0);
    S = std::min(S, f - 1);
    U = std::min(U, hh - 1);
    return cv::Rect(P, Q, S - P + 1, U - Q + 1);
}

CharAlternative CodeCharacter(const OcrAlternative& a)
{
    CharAlternative c;
    if (a.ch >= 'a' && a.ch <= 'z') c.code = static_cast<std::uint16_t>(a.ch - 'a' + 'A');
    else if (IsDigit(a.ch)) c.code = a.ch;
    else c.code = '-';
    c.confidence = a.confidence;
    return c;
}

void CorrectLookAlikes(OcrAlternative* a, int n)
{
    if (n < 2) return;
    // Only characters are exchanged; confidences stay in rank order, so y at 80 over v at 70
    // becomes v at 80.
    const int gap = std::abs(a[0].confidence - a[1].confidence);
    if (a[0].ch == 'y' && a[1].ch == 'v' && gap < 15) {
        std::swap(a[0].ch, a[1].ch);
    } else if ((a[0].ch == 'o' || a[0].ch == '0') && (a[1].ch == 'd' || (n >= 3 && a[2].ch == 'd')) && gap < 25) {
        a[0].ch = 'd';
        a[1].ch = '0';
    }
}

namespace {

struct BoxReading {
    OcrAlternative alternatives[kCodeAlternatives];
    int n = 0;
    bool accepted = false;
};

// The cut attempts of one box until one is accepted.
BoxReading ReadBox(const cv::Mat& reading, const CodeBox& box, int index, CharClassifier& classifier,
                   float runningAspect)
{
    BoxReading out;
    const cv::Mat character = CodeCharacterImage(reading, box);
    const int f = character.cols, hh = character.rows;
    // With runningAspect 60 and 32 rows, 19 columns are expected; a character 24 columns wide has
    // 75 percent and counts as wide.
    const int o = static_cast<int>(runningAspect * static_cast<float>(hh) / 100);
    // The left and the right part are tried only when two characters may have joined.
    const bool wide = !character.empty() && runningAspect < 100.0f * static_cast<float>(f) / static_cast<float>(hh);
    for (int attempt = 0; attempt < kAttempts && !character.empty() && !out.accepted; ++attempt) {
        if ((attempt == 10 || attempt == 11) && !wide) continue;
        const cv::Rect r = CutAttempt(attempt, f, hh, o);
        // Also skips the empty or negative sizes that result when the edges of a cut cross.
        if (r.width <= 2 || r.height <= 8) continue;
        std::vector<const unsigned char*> rows(static_cast<size_t>(r.height));
        for (int y = 0; y < r.height; ++y) rows[static_cast<size_t>(y)] = character.ptr<unsigned char>(r.y + y) + r.x;
        out.n = classifier.Classify(rows.data(), r.height, r.width, out.alternatives, nullptr, kCodeAcceptance,
                                    kCodeAlternatives);
        // The first accepted attempt ends the loop, so the table's order is an order of
        // preference.
        out.accepted = Accepted(out.alternatives, out.n, index);
    }
    return out;
}

} // namespace

void ReadCodeCharacters(CodeCandidate& candidate, CharClassifier& classifier, float& runningAspect)
{
    candidate.positions.clear();
    candidate.code.clear();
    const CodeBoxes& boxes = candidate.normBoxes;
    int rejoined = 0;   // halves read as one box so far: the positions after them move back
    for (size_t i = 0; i < boxes.size(); ++i) {
        CodeBox box = boxes[i];
        if (box.w < 2 || box.h < 10) continue;
        // Once boxes 3 and 4 have been read as one letter, box 5 is place 4.
        const int index = static_cast<int>(i) - rejoined;
        BoxReading read = ReadBox(candidate.reading, box, index, classifier, runningAspect);
        // A wide letter (M, W) halved by the split: its halves read as no character or as
        // characters less sure than the whole box they were.
        if (i + 1 < boxes.size() && SplitHalves(box, boxes[i + 1])) {
            const BoxReading right = ReadBox(candidate.reading, boxes[i + 1], index + 1, classifier, runningAspect);
            const CodeBox whole = Rejoined(box, boxes[i + 1]);
            const BoxReading joined = ReadBox(candidate.reading, whole, index, classifier, runningAspect);
            // The weaker half counts, or 0 if either was refused. Halves at 70 and 55 lose to a
            // whole at 56, not to one at 55.
            const int halves = !read.accepted || !right.accepted
                                   ? 0
                                   : std::min(read.alternatives[0].confidence, right.alternatives[0].confidence);
            if (joined.accepted && joined.alternatives[0].confidence > halves) {
                read = joined;
                box = whole;
                ++i;
                ++rejoined;
            }
        }
        if (!read.accepted) {
            ++candidate.rejected;
            continue;
        }
        OcrAlternative* alternatives = read.alternatives;
        const int n = read.n;
        // Must come before CodeCharacter, as it compares lower-case letters.
        CorrectLookAlikes(alternatives, n);
        ArrayCar kept;
        for (int k = 0; k < n && k < 4; ++k) kept.push_back(CodeCharacter(alternatives[k]));
        // The ratio is added unscaled to a percentage, which gives it a weight of one hundredth:
        // 60 and a 24 x 32 box give 59.4 + 0.75 = 60.15.
        if (alternatives[0].confidence >= 96)
            runningAspect = 0.99f * runningAspect + static_cast<float>(box.w) / static_cast<float>(box.h);
        if (alternatives[0].confidence >= kCodeAcceptance && alternatives[0].relScore >= 99) {
            candidate.code += static_cast<char>(kept[0].code);
            candidate.positions.push_back(kept);
        }
    }
}

void ReadCode(CodeCandidate& candidate, CharClassifier& classifier, float& runningAspect)
{
    ReadCodeCharacters(candidate, classifier, runningAspect);
    candidate.confidenceSum = 0;
    // A container code has eleven characters, check digit included. With fewer, the sum stays 0
    // and code keeps the raw text.
    if (candidate.positions.size() < 11) return;
    const CodeReading reading = FindContainerCode(candidate.positions);
    candidate.code = reading.text;
    candidate.confidenceSum = reading.confidence;
}
