// Reading of a candidate's characters into its plate text, with the look-alike tests.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <opencv2/imgproc.hpp>
#include "CandidateAnalysis.h"
#include "DorvLPR.h"
#include "ImageHelpers.h"

namespace {

// Columns and rows (inclusive) of window geometry g of a W x H character image.
void WindowBox(int g, int W, int H, int expW, int* c0, int* c1, int* r0, int* r1) {
    *c0 = 0; *c1 = W - 1; *r0 = 0; *r1 = H - 1;
    // The ends are inclusive, so a start of 2 drops two columns or rows while an end of W - 2 or H
    // - 2 drops one. Geometries 10 and 11 are for images wider than expected: with W = 30 and expW
    // = 20 they give columns 0 to 20 and 10 to 29, the left and the right part.
    switch (g) {
    case 1: *c0 = 2; break;
    case 2: *c1 = W - 2; break;
    case 3: *r0 = 2; break;
    case 4: *r1 = H - 2; break;
    case 5: *c0 = 2; *r0 = 2; break;
    case 6: *c0 = 2; *r1 = H - 2; break;
    case 7: *c1 = W - 2; *r0 = 2; break;
    case 8: *c1 = W - 2; *r1 = H - 3; break;
    case 9: *c0 = 2; *c1 = W - 2; *r0 = 2; *r1 = H - 2; break;
    case 10: *c1 = std::min(expW, W - 1); break;
    case 11: *c0 = std::max(0, W - expW); break;
    default: break;
    }
}

// Labels, in either case, that pass with a confidence of 10 where the others need 30.
bool LowThreshold(int c) { return c == 'm' || c == 'M' || c == 'y' || c == 'Y' || c == 'x' || c == 'X'; }

}  // namespace

// Each character is tried through several windows, the best reading is kept, look-alikes are
// settled by the shape tests, and the winner is appended in the order of c.chars. It writes
// widthPercent and classifier.widening of the shared engine, so two candidates must not be read at
// the same time.
int ReadCharacters(DorvLPR& engine, CandidatoTarga& c) {
    c.text.clear();
    c.reads.clear();
    c.confidenceSum = 0;
    // formFactor is per mille and the classifier takes per cent: 500 gives 50.
    int wp = c.formFactor / 10;
    engine.widthPercent = (float)wp;
    engine.classifier.widening = wp;
    for (const ComponenteConnessa& ch : c.chars) {
        if (ch.w <= 1 || ch.h <= 9) continue;
        cv::Mat img = CropImage(c.normDarkness, ch.x - 1, ch.y, ch.w + 1, ch.h);
        if (img.empty()) continue;
        cv::Mat smooth;
        cv::GaussianBlur(img, smooth, cv::Size(5, 5), 0, 0, cv::BORDER_REPLICATE);
        int W = img.cols, H = img.rows;
        int expW = (int)(engine.widthPercent * (float)H / 100.0f);
        bool wide = H > 0 && (float)W * 100.0f / (float)H > engine.widthPercent;
        OcrAlternative alts[10], kept[10];
        int keptN = 0, keptConf = -1;
        bool accepted = false;
        // Tries 0 to 11 apply geometries 0 to 11 to the plain crop. Later tries use the blurred
        // one, try 14 taking geometry 1, and are reached only while no reading has 80 or more.
        for (int win = 0; win < 25 && !accepted; win++) {
            int g = win < 12 ? win : (win == 12 ? 0 : win - 13);
            if ((g == 10 || g == 11) && !wide) continue;
            int c0, c1, r0, r1;
            WindowBox(g, W, H, expW, &c0, &c1, &r0, &r1);
            if (c1 - c0 + 1 < 3 || r1 - r0 + 1 < 9) continue;
            cv::Mat piece = CropImage(win < 12 ? img : smooth, c0, r0, c1 - c0 + 1, r1 - r0 + 1);
            if (piece.empty()) continue;
            // The row pointers point into piece, which must stay alive until Classify returns.
            std::vector<const unsigned char*> rows(piece.rows);
            for (int y = 0; y < piece.rows; y++) rows[y] = piece.ptr<unsigned char>(y);
            int n = engine.classifier.Classify(rows.data(), piece.rows, piece.cols, alts, nullptr, 10, 10);
            if (n < 1) continue;
            int s = alts[0].confidence;
            int thr = LowThreshold(alts[0].ch) ? 10 : 30;
            if (s < thr) continue;
            // A reading of 80 ends the search. Below that only a strictly better one replaces the
            // kept one, so the earlier window wins a tie: 55, 62, 62 keeps the second.
            if (s >= 80 || s > keptConf) {
                std::copy(alts, alts + n, kept);
                keptN = n;
                keptConf = s;
            }
            if (s >= 80) accepted = true;
        }
        // A character without an acceptable reading leaves no gap mark, so the text can be shorter
        // than c.chars.
        if (keptN < 1) continue;
        int n = keptN;
        OcrAlternative* a = kept;
        int s = a[0].confidence;
        int first = a[0].ch;
        // Puts the rejected look-alike second. With a single alternative the first is copied
        // beforehand, so that the new entry has its other fields filled.
        auto setSecond = [&](unsigned char code, int conf) {
            if (n < 2) { n = 2; a[1] = a[0]; }
            a[1].ch = code;
            a[1].confidence = (unsigned char)conf;
        };
        // The tests compare lower-case labels, so they have to run before the conversion to
        // capitals below. A result of 0 leaves the classifier's choice as it was.
        if (first == '0' || first == 'd' || first == 'o') {
            int r = TestRoundLetter(c, ch);
            if (r == 1) { a[0].ch = 'd'; setSecond('0', s); }
            else if (r == 2) { a[0].ch = '0'; setSecond('o', s); }
            else if (r == 3) { a[0].ch = 'q'; setSecond('0', s); }
        } else if (first == 'y' || first == 'v') {
            int r = TestVY(c, ch);
            if (r == 1) a[0].ch = 'v';
            else if (r == 2) a[0].ch = 'y';
        } else if ((first == 'c' || first == 'g') && engine.profile.testCG) {
            int r = TestCG(c, ch);
            if (r == 1) a[0].ch = 'c';
            else if (r == 2) a[0].ch = 'g';
        }
        // A round letter becomes d when d is second or third with a confidence at most one point
        // away: o at 72 and d at 71 gives d first and o second.
        if (engine.profile.roundToD && n >= 2 && (a[0].ch == 'o' || a[0].ch == '0')) {
            if ((a[1].ch == 'd' && std::abs(s - a[1].confidence) < 2) ||
                (n >= 3 && a[2].ch == 'd' && std::abs(s - a[2].confidence) < 2)) {
                a[0].ch = 'd';
                a[1].ch = 'o';
            }
        }
        ComponenteConnessa pos;
        pos.x = ch.x; pos.y = ch.y; pos.w = ch.w; pos.h = ch.h;
        pos.aspect = ch.aspect;
        pos.row = ch.row;
        for (int i = 0; i < n; i++) {
            int code = a[i].ch;
            CharAlternative alt;
            // Lower-case letters become capitals, digits stay, and any other label is stored as a
            // dash.
            if (code >= 'a' && code <= 'z') alt.code = (std::uint16_t)(code - 'a' + 'A');
            else if (code >= '0' && code <= '9') alt.code = (std::uint16_t)code;
            else alt.code = '-';
            alt.confidence = a[i].confidence;
            pos.entries.push_back(alt);
        }
        int C = pos.entries[0].code;
        s = pos.entries[0].confidence;
        if (s > 95 && ch.h > 0 && ch.w > 0)
            engine.widthPercent = (float)((double)ch.w / (double)ch.h + 0.99 * engine.widthPercent);
        // A character whose mean grey exceeds the candidate's by 10 or more loses two points per
        // level: 70 with a difference of 15 falls to 40. A and 4 are exempt. The reduced value
        // decides acceptance only; the sum below takes the full confidence.
        int value = s;
        if (ch.meanGrey - c.charGrey >= 10 && C != 'A' && C != '4')
            value = s - (int)(std::fabs(c.charGrey - ch.meanGrey) * 20 / 10);
        int accept = (C == 'M' || C == 'Y' || C == 'X') ? 10 : 30;
        if (value >= accept) {
            c.text += wxUniChar(C);
            c.reads.push_back(pos);
            c.confidenceSum += s;
        }
    }
    return 0;
}

// Returns 1 for d, 2 for zero, 3 for q and 0 when the crop cannot be judged. Ink is bright, so a
// high mean in a corner means that the corner is filled.
int TestRoundLetter(const CandidatoTarga& c, const ComponenteConnessa& ch) {
    cv::Mat piece = CropImage(c.normDarkness, ch.x, ch.y, ch.w, ch.h);
    if (piece.empty() || ch.w <= 0 || ch.h <= 0) return 0;
    cv::Mat R;
    cv::resize(piece, R, cv::Size(2 * ch.h, 2 * ch.w), 0, 0, cv::INTER_CUBIC);
    int RW = R.cols, RH = R.rows;
    if (RH < 4) return 0;
    cv::Mat B;
    cv::threshold(R, B, 128, 255, cv::THRESH_BINARY);
    int minX = 65535, maxX = 65535, minY = 65535, maxY = 65535;
    std::vector<cv::Point> ink;
    cv::findNonZero(B, ink);
    if (!ink.empty()) {
        cv::Rect r = cv::boundingRect(ink);
        minX = r.x; maxX = r.x + r.width - 1; minY = r.y; maxY = r.y + r.height - 1;
    }
    int dw = (maxX - minX) / 5, dh = (maxY - minY) / 5;
    auto triangle = [&](cv::Point a, cv::Point b, cv::Point d) {
        cv::Mat m = cv::Mat(R.size(), CV_8UC1, cv::Scalar(0));
        cv::Point pts[3] = {a, b, d};
        cv::fillConvexPoly(m, pts, 3, cv::Scalar(255));
        return cv::countNonZero(m) ? (int)cv::mean(R, m)[0] : 0;
    };
    int TL = triangle({minX, minY}, {minX + dw, minY}, {minX, minY + dh});
    int TR = triangle({maxX - dw, minY}, {maxX, minY}, {maxX, minY + dh});
    int BL = triangle({minX, maxY - dh}, {minX, maxY}, {minX + dw, maxY});
    int BR = triangle({maxX - dw, maxY}, {maxX, maxY}, {maxX, maxY - dh});
    // A left corner more than 100 levels brighter than the right one at the same height means a
    // straight left side, hence d.
    if (TL - TR > 100 || BL - BR > 100) return 1;
    // Ink along a one-pixel line, in units of full white, so grey pixels count in part.
    auto lineInk = [&](cv::Point a, cv::Point b) {
        cv::Mat m = cv::Mat(R.size(), CV_8UC1, cv::Scalar(0));
        cv::line(m, a, b, cv::Scalar(255), 1, 8);
        cv::bitwise_and(m, R, m);
        return (int)(cv::sum(m)[0] / 255);
    };
    int Ltl = lineInk({0, 0}, {RW / 2, RH / 3});
    int Ltr = lineInk({RW - 1, 0}, {RW / 2, RH / 3});
    int Lbl = lineInk({0, RH - 1}, {RW / 2, 2 * RH / 3});
    int Lbr = lineInk({RW - 1, RH - 1}, {RW / 2, 2 * RH / 3});
    // A tail shows as extra ink on the lower right diagonal, by half the mean of the other three
    // or at least 5. With a mean of 6 the limit is 11, so 12 gives q and 10 gives zero.
    int m = (Ltr + Lbl + Ltl) / 3;
    return Lbr < m + std::max(m * 5 / 10, 5) ? 2 : 3;
}

// Compares the ink of the upper and lower halves of the right third. Means of 60 and 80 give 1
// (c), 60 and 100 give 2 (g), and 10 and 30 give 0, since the ratio is passed but the difference
// is too small.
int TestCG(const CandidatoTarga& c, const ComponenteConnessa& ch) {
    cv::Mat piece = CropImage(c.normDarkness, ch.x - 1, ch.y, ch.w + 2, ch.h);
    if (piece.empty()) return 0;
    int W = piece.cols, H = piece.rows;
    if (H < 4 || W / 3 < 1 || H / 2 < 1) return 0;
    int x0 = 2 * W / 3, cw = std::min(W / 3, W - x0);
    double upper = cv::mean(piece(cv::Rect(x0, 0, cw, H / 2)))[0];
    double lower = cv::mean(piece(cv::Rect(x0, H / 2, cw, H / 2)))[0];
    if (!(lower > 1.5 * upper)) return 1;
    if (lower - upper > 30) return 2;
    return 0;
}

// Follows the outer left and right ink edges and compares their slopes above and below the middle.
// Edges that run on straight give 1 (v), edges that bend give 2 (y).
int TestVY(const CandidatoTarga& c, const ComponenteConnessa& ch) {
    cv::Mat piece = CropImage(c.normDarkness, ch.x - 1, ch.y, ch.w + 2, ch.h);
    if (piece.empty()) return 0;
    int W = piece.cols, H = piece.rows;
    if (H <= 3) return 0;
    cv::Mat B;
    cv::threshold(piece, B, 200, 255, cv::THRESH_BINARY);
    std::vector<FitPoint> ul, ur, ll, lr;
    for (int i = 0; i < H; i++) {
        const unsigned char* p = B.ptr<unsigned char>(i);
        int l = -1, r = -1;
        for (int x = 0; x < W; x++)
            if (p[x]) { if (l < 0) l = x; r = x; }
        if (l < 0) continue;
        if (i <= H / 2) {
            // The row is the abscissa, so a nearly vertical stroke has a small, finite slope. In
            // the upper half an edge counts only on its own side of the middle.
            if (l < W / 2) ul.push_back({(double)i, (double)l});
            if (r > W / 2) ur.push_back({(double)i, (double)r});
        } else {
            ll.push_back({(double)i, (double)l});
            lr.push_back({(double)i, (double)r});
        }
    }
    double sul = FitLine(ul).slope, sur = FitLine(ur).slope, sll = FitLine(ll).slope, slr = FitLine(lr).slope;
    // Mean change of the two edges, with slope differences scaled as if they were radians. Left
    // 0.3 to 0.2 and right -0.3 to -0.2 gives about 5.7, a v; left 0.3 to -0.3 with the right
    // unchanged gives about 17, a y.
    double change = (std::fabs(sul - sll) * 180 / 3.1415 + std::fabs(sur - slr) * 180 / 3.1415) * 0.5;
    return change < 8 ? 1 : 2;
}
