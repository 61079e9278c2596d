// Text lines, deskew, character extraction and slant of one candidate.
#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>
#include "CandidateAnalysis.h"
#include "ImageHelpers.h"

namespace {

const double kPi = 3.1415;

// The value is cut toward zero, not rounded.
int LineAt(const LineFit& l, double x) { return (int)(x * l.slope + l.intercept); }

// Counts columns without ink. Deskew takes more of them as a sign that the characters stand better
// apart.
int EmptyColumns(const cv::Mat& m) {
    int n = 0;
    for (int x = 0; x < m.cols; x++)
        if (cv::countNonZero(m.col(x)) == 0) n++;
    return n;
}

// Picks the row with more characters, and the lower one on a tie, which is the same choice
// FitTextLines makes for the slope.
int ReferenceRow(const CandidatoTarga& c) {
    if (c.rowCount != 2) return 1;
    int row1 = 0, other = 0;
    for (const ComponenteConnessa& ch : c.chars) (ch.row == 1 ? row1 : other)++;
    return other >= row1 ? 2 : 1;
}

// Keeps just the mask pixels inside the character boxes of row r, so that frame remains and the
// other row do not disturb the trials.
cv::Mat TrialImage(const CandidatoTarga& c, int r) {
    cv::Mat mask = cv::Mat(c.charMask.size(), CV_8UC1, cv::Scalar(0));
    for (const ComponenteConnessa& ch : c.chars)
        if (ch.row == r)
            cv::rectangle(mask, cv::Point(ch.x, ch.y), cv::Point(ch.x + ch.w, ch.y + ch.h), cv::Scalar(255), -1);
    cv::Mat trial;
    cv::bitwise_and(c.charMask, mask, trial);
    return trial;
}

// Fits top, middle and bottom lines over chars, dropping the worst outlier once.
void FitThree(const ArrayComp& chars, LineFit* top, LineFit* mid, LineFit* bottom) {
    std::vector<bool> use(chars.size(), true);
    auto fit = [&]() {
        std::vector<FitPoint> t, m, b;
        for (size_t i = 0; i < chars.size(); i++) {
            if (!use[i]) continue;
            const ComponenteConnessa& ch = chars[i];
            double cx = ch.x + ch.w / 2;
            t.push_back({cx, (double)ch.y});
            m.push_back({cx, (double)(ch.y + ch.h / 2)});
            b.push_back({cx, (double)(ch.y + ch.h)});
        }
        *top = FitLine(t);
        *mid = FitLine(m);
        *bottom = FitLine(b);
    };
    fit();
    int worst = -1, worstE = 0;
    for (size_t i = 0; i < chars.size(); i++) {
        const ComponenteConnessa& ch = chars[i];
        int cx = ch.x + ch.w / 2;
        // The error adds the distances at the top and the bottom edge, so a box of the wrong
        // height counts as well as one that is displaced.
        int e = std::abs(LineAt(*bottom, cx) - (ch.y + ch.h)) + std::abs(LineAt(*top, cx) - ch.y);
        if (e > worstE) { worstE = e; worst = (int)i; }
    }
    if (worst >= 0) {
        use[worst] = false;
        fit();
    }
}

}  // namespace

// Measures from the column to the box centres; on equal distance the earlier character is
// returned, and without characters a default component.
ComponenteConnessa NearestCharacter(const CandidatoTarga& c, int column) {
    ComponenteConnessa none;
    int best = -1, bestD = 0;
    for (size_t i = 0; i < c.chars.size(); i++) {
        int d = std::abs(c.chars[i].x + c.chars[i].w / 2 - column);
        if (best < 0 || d < bestD) { best = (int)i; bestD = d; }
    }
    return best < 0 ? none : c.chars[best];
}

cv::Mat RotateImage(const cv::Mat& image, double angle, bool binarise) {
    // Deskew reads the empty result as "rotation not possible" and falls back to the shear.
    if (image.rows < 10) return cv::Mat();
    cv::Point2f centre((float)(image.cols / 2), (float)(image.rows / 2));
    cv::Mat rot = cv::getRotationMatrix2D(centre, angle, 1.0);
    cv::Mat out;
    cv::warpAffine(image, out, rot, image.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(0));
    // The interpolation leaves grey values at the edges, which a mask must not have.
    if (binarise) cv::threshold(out, out, 128, 255, cv::THRESH_BINARY);
    return out;
}

// Levels a sloping line by moving whole columns up or down around the middle one. With 200 columns
// and a tangent of 0.1, column 150 moves by (100 - 150) * 0.1 = -5, five rows up. Widths stay as
// they are, unlike in a rotation.
cv::Mat ShearImage(const cv::Mat& image, double angle) {
    cv::Mat out = cv::Mat(image.size(), CV_8UC1, cv::Scalar(0));
    float t = std::tan((float)angle);
    int half = image.cols / 2;
    for (int i = 0; i < image.rows; i++)
        for (int j = 0; j < image.cols; j++) {
            int v = (int)(((float)i + (float)(half - j) * t) * 1000.0f);
            int row = v / 1000;
            // v holds thousandths of a row, so 12600 gives row 12 with a remainder of 600 and goes
            // to 13. An exact half is cut toward zero.
            if (std::abs(v - 1000 * (v / 1000)) > 500) row += v < 0 ? -1 : 1;
            if (row >= 0 && row < image.rows) out.at<unsigned char>(row, j) = image.at<unsigned char>(i, j);
        }
    return out;
}

// Finds the text lines and the skew that Deskew, ExtractCharacters and MeasureSlant build on. The
// mean slope is converted to degrees as if it were an angle in radians, which holds for small
// slopes: 0.05 gives about 2.9 degrees.
int FitTextLines(CandidatoTarga& c) {
    if (c.charMask.empty()) return -1;
    if (c.rowCount == 1) {
        FitThree(c.chars, &c.topLine, &c.middleLine, &c.bottomLine);
        c.skewAngle = (c.topLine.slope + c.middleLine.slope + c.bottomLine.slope) / 3.0 * 180.0 / kPi;
        return 0;
    }
    int row1 = 0, other = 0;
    for (const ComponenteConnessa& ch : c.chars) (ch.row == 1 ? row1 : other)++;
    // Two rows share one slope, taken from the row with more characters since it gives the
    // steadier fit.
    int ref = row1 > other ? 1 : 2;
    ArrayComp refChars;
    for (const ComponenteConnessa& ch : c.chars)
        if ((ref == 1) == (ch.row == 1)) refChars.push_back(ch);
    LineFit t, m, b;
    FitThree(refChars, &t, &m, &b);
    double k = (t.slope + m.slope + b.slope) / 3.0;
    c.skewAngle = k * 180.0 / kPi;
    double a = c.skewAngle * kPi / 180.0;
    double topSum = 0, bottomSum = 0;
    int topN = 0, bottomN = 0;
    for (const ComponenteConnessa& ch : c.chars) {
        double cx = ch.x + ch.w / 2;
        // Each box is projected back to column 0 along the common slope, and the mean of these
        // values is the intercept of its row's outer edge.
        if (ch.row == 1) { topSum += (float)(ch.y - cx * a); topN++; }
        else { bottomSum += (float)(ch.y + ch.h - cx * a); bottomN++; }
    }
    c.topLine = {k, topN ? topSum / topN : 0.0};
    c.bottomLine = {k, bottomN ? bottomSum / bottomN : 0.0};
    // For two rows the middle line is the border between them: intercepts of 10 and 70 put it at
    // 40. Later steps tell the rows apart by it.
    c.middleLine = {k, (c.topLine.intercept + c.bottomLine.intercept) / 2.0};
    return 0;
}

// Levels the candidate by rotation or by shear, whichever leaves more empty columns between the
// characters of the reference row; a tie goes to the shear. It needs the lines and the angle from
// FitTextLines. The character boxes are not moved with the images, so they have to be extracted
// again afterwards.
int Deskew(CandidatoTarga& c) {
    if (c.charMask.empty() || c.normDarkness.empty() || c.normGrey.empty()) return 0;
    int r = ReferenceRow(c);
    cv::Mat trial = TrialImage(c, r);
    cv::Mat rotated = trial.cols >= 10 ? RotateImage(trial, c.skewAngle, true) : cv::Mat();
    cv::Mat sheared = ShearImage(trial, c.skewAngle * kPi / 180.0);
    c.rotateDeskew = (!rotated.empty() && EmptyColumns(rotated) > EmptyColumns(sheared)) ? 1 : 0;

    float a = (float)(c.skewAngle * kPi / 180.0);
    float t = std::tan(a);
    int half = c.charMask.cols / 2;
    int minX = c.charMask.cols, maxR = 0;
    for (const ComponenteConnessa& ch : c.chars) {
        minX = std::min(minX, ch.x);
        maxR = std::max(maxR, ch.x + ch.w);
    }
    float shift;
    if (c.rotateDeskew) {
        float sec = std::sqrt(t * t + 1.0f);
        // A rotation also stretches distances along the line, so the bounds widen by 1 / cos - 1.
        // At 10 degrees, minX 100 and maxR 300 become 97 and 306, the margin of 2 included.
        c.leftBound = minX - (int)((sec - 1.0f) * (float)minX) - 2;
        c.rightBound = (int)((sec - 1.0f) * (float)maxR) + maxR + 2;
        shift = (float)(std::sin(a) * -(float)half);
    } else {
        c.leftBound = minX - 2;
        c.rightBound = maxR + 2;
        shift = -(float)half * t;
    }
    for (LineFit* l : {&c.topLine, &c.middleLine, &c.bottomLine}) {
        // The lines must follow the images. With half = 100 and a tangent of 0.1 the shear moves
        // column 0 down by 10, so an intercept of 20 becomes 30 while the slope falls to about 0.
        l->slope -= a;
        l->intercept -= shift;
    }
    cv::Mat dark, grey;
    if (c.rotateDeskew) {
        // No binarising here: the darkness values are still needed in full for the scaling below.
        dark = RotateImage(c.normDarkness, c.skewAngle, false);
        grey = RotateImage(c.normGrey, c.skewAngle, false);
    } else {
        dark = ShearImage(c.normDarkness, c.skewAngle * kPi / 180.0);
        grey = ShearImage(c.normGrey, c.skewAngle * kPi / 180.0);
    }
    if (dark.empty() || grey.empty()) return 0;
    for (int x = 0; x < dark.cols; x++) {
        // Each column is scaled by the darkness of its nearest character, so faint and strong
        // characters on one plate reach the same level.
        int M = NearestCharacter(c, x).darkness;
        for (int y = 0; y < dark.rows; y++) {
            unsigned char& p = dark.at<unsigned char>(y, x);
            // 80 percent of the character's darkness counts as full. With M = 100, p = 40 gives 50
            // and then 127, which the threshold below leaves as background, while p = 41 gives 130
            // and becomes ink.
            int N = M != 0 ? std::min(100, (int)(p * 100 / (0.8 * M))) : 3 * p;
            p = (unsigned char)std::clamp(N * 255 / 100, 0, 255);
        }
    }
    // The mask is rebuilt from the levelled darkness instead of being transformed itself, which
    // would blur its edges.
    cv::threshold(dark, c.charMask, 127, 255, cv::THRESH_BINARY);
    c.normDarkness = dark;
    c.normGrey = grey;
    return 0;
}

// Repairs the extracted boxes in a fixed order: join overlapping parts, split double characters,
// join narrow neighbours, then drop boxes that are too low, out of bounds or isolated. Only
// neighbours in the list are compared, so it must be sorted by row and x. Joining comes first
// because the height test would otherwise remove the parts of broken characters.
int CleanCharacters(CandidatoTarga& c) {
    int p = DominantAspect(c);
    auto lineH = [&](int x) { return std::abs(LineAt(c.bottomLine, x) - LineAt(c.topLine, x)); };
    ArrayComp& v = c.chars;
    auto unite = [](const ComponenteConnessa& a, const ComponenteConnessa& b) {
        ComponenteConnessa u = a;
        int l = std::min(a.x, b.x), t = std::min(a.y, b.y);
        u.w = std::max(a.x + a.w, b.x + b.w) - l;
        u.h = std::max(a.y + a.h, b.y + b.h) - t;
        u.x = l;
        u.y = t;
        u.aspect = u.h > 0 ? u.w * 1000 / u.h : 0;
        return u;
    };
    for (size_t i = 0; i + 1 < v.size(); i++) {
        ComponenteConnessa& cur = v[i];
        ComponenteConnessa& next = v[i + 1];
        if (next.x < cur.x || next.x > cur.x + cur.w || cur.row != next.row) continue;
        ComponenteConnessa u = unite(cur, next);
        int overlap = std::min(std::abs(next.w), std::abs(cur.x + cur.w - next.x));
        // The parts are joined only if the union fits the line height better than either alone. On
        // a line of 30, parts of 14 and 13 with a union of 29 miss by 16, 17 and 1, so they are
        // joined.
        int L = lineH((u.x + u.x + u.w) / 2);
        if (u.h > 0 && overlap > 1 && cur.h > 0 && next.h > 0 &&
            std::abs(u.h - L) < std::min(std::abs(cur.h - L), std::abs(next.h - L))) {
            cur = u;
            v.erase(v.begin() + i + 1);
        }
    }
    for (size_t i = 0; i < v.size(); i++) {
        ComponenteConnessa& ch = v[i];
        if (ch.h <= 0 || ch.w < 2) continue;
        // A nearly full-height box over 1.6 times the usual aspect is taken as two touching
        // characters. With p = 500, a box 26 wide and 30 high has 866 against a limit of 800 and
        // becomes two of width 13.
        if (ch.h > lineH(ch.x + ch.w / 2) * 8 / 10 && ch.w * 1000 / ch.h > p * 16 / 10) {
            ComponenteConnessa half = ch;
            // The right half takes its place from the full width, so it must be set before ch.w is
            // halved.
            half.x = ch.x + ch.w / 2;
            half.w = ch.w / 2;
            ch.w = ch.w / 2;
            v.insert(v.begin() + i + 1, half);
        }
    }
    auto asp = [](int w, int h) { return h > 0 ? w * 1000 / h : 1000; };
    for (size_t i = 0; i + 1 < v.size(); i++) {
        ComponenteConnessa& cur = v[i];
        ComponenteConnessa& next = v[i + 1];
        if (std::abs(next.x - (cur.x + cur.w)) >= 6 || cur.row != next.row) continue;
        int a1 = asp(cur.w, cur.h), a2 = asp(next.w, next.h);
        // Both parts must be clearly narrow, as the two stems of a broken character are; a normal
        // neighbour is never swallowed.
        if (!(a1 < 0.7 * p && a2 < 0.7 * p)) continue;
        ComponenteConnessa u = unite(cur, next);
        int e = asp(u.w, u.h);
        // With p = 500, two stems of 7 by 30 have an aspect of 233 each. Joined over a gap of 2
        // they are 16 wide with 533, which misses by 33 instead of 267, so they become one.
        if (std::abs(p - e) < (std::abs(p - a1) + std::abs(p - a2)) / 2) {
            cur = u;
            v.erase(v.begin() + i + 1);
        }
    }
    for (size_t i = 0; i < v.size();) {
        const ComponenteConnessa& ch = v[i];
        int cx = ch.x + ch.w / 2;
        bool remove;
        if (c.rowCount == 1) {
            int L = lineH(cx);
            // The smaller limit applies, so low lines get a margin of 4 pixels: a line of 30 asks
            // for 25, a line of 20 for 16.
            remove = ch.h < std::min(L - 4, L * 85 / 100);
        } else {
            // With two rows the height is that of the character's own row, from the outer line to
            // the middle one.
            int H = ch.row == 1 ? std::abs(LineAt(c.middleLine, cx) - LineAt(c.topLine, cx))
                                : std::abs(LineAt(c.bottomLine, cx) - LineAt(c.middleLine, cx));
            remove = ch.h < std::min(H - 4, H * 75 / 100);
        }
        if (!remove) remove = ch.x < c.leftBound - 3 || ch.x + ch.w > c.rightBound + 3;
        if (remove) v.erase(v.begin() + i);
        else i++;
    }
    // S is about three character widths: a mean height of 32 and an aspect of 500 give 48 pixels.
    int S = c.meanCharHeight * p * 3 / 1000;
    ArrayComp kept;
    for (size_t i = 0; i < v.size(); i++) {
        bool near = false;
        for (size_t j = 0; j < v.size() && !near; j++) {
            if (j == i) continue;
            int cx = v[j].x + v[j].w / 2;
            near = cx >= v[i].x - S && cx <= v[i].x + v[i].w + S;
        }
        // Survivors are gathered in a second list, so each box is judged against the full set and
        // dropping one does not isolate the next. A box that stands alone is always dropped.
        if (near) kept.push_back(v[i]);
    }
    v = kept;
    return 0;
}

// Rebuilds c.chars from the contours of the mask, using the lines and bounds that Deskew left.
// Whole characters are accepted by size and position, pieces touching a line are kept for
// CleanCharacters to join, and the result is ordered by row and then from left to right.
int ExtractCharacters(CandidatoTarga& c) {
    c.chars.clear();
    if (c.charMask.empty()) return 0;
    // Long horizontal runs would tie several characters into one contour.
    cv::Mat work = EraseLongRows(c.charMask, c.meanCharHeight);
    std::vector<std::vector<cv::Point>> contours;
    std::vector<cv::Vec4i> hierarchy;
    cv::findContours(work, contours, hierarchy, cv::RETR_CCOMP, cv::CHAIN_APPROX_SIMPLE);
    int height = c.charMask.rows;
    if (!contours.empty()) {
        int first = 0;
        while (first >= 0 && hierarchy[first][3] >= 0) first = hierarchy[first][3];
        while (first >= 0 && hierarchy[first][1] >= 0) first = hierarchy[first][1];
        // Following only the "next" links of the top level visits the outer contours and skips the
        // holes, such as the inside of a 0.
        for (int i = first; i >= 0; i = hierarchy[i][0]) {
            cv::Rect r = cv::boundingRect(contours[i]);
            int x = r.x, y = r.y, w = r.width, h = r.height;
            int aspect = h ? w * 1000 / h : 2000;
            int cx = x + w / 2;
            // The band reaches 6 pixels beyond the fitted lines on both sides. The tests below
            // take the 6 off again where they mean the line itself.
            int T = (int)(cx * c.topLine.slope + c.topLine.intercept - 6);
            int B = (int)(cx * c.bottomLine.slope + c.bottomLine.intercept + 6);
            bool span = c.leftBound <= cx && cx <= c.rightBound;
            int row = 0;
            bool widen = false;
            if (c.rowCount == 1) {
                // Lines at 10 and 40 give a band from 4 to 46, 42 high. A whole character then
                // needs a height of 29 or more and must lie inside the band.
                int lineH = std::abs(B - T);
                if (lineH * 7 / 10 <= h && h < lineH * 12 / 10 && aspect < 2000 && y >= T && y + h <= B && span)
                    row = 1;
                else if ((std::abs(y - (T + 6)) < 5 || std::abs(y + h - (B - 6)) < 5) && h >= 6 && span)
                    row = 1, widen = true;
            } else {
                int M = (int)(cx * c.middleLine.slope + c.middleLine.intercept);
                int upperH = std::abs(T - M), lowerH = std::abs(B - M);
                int cc = (h + 2 * y) / 2;
                // The centre of the box decides the row, and one exactly on the middle line goes
                // to the upper row. A centre outside the band leaves row at 0, and the contour is
                // skipped.
                if (T <= cc && cc <= M) {
                    if (upperH * 6 / 10 <= h && h < upperH * 11 / 10 && aspect < 2000 && y >= T && y + h <= M + 6 && span)
                        row = 1;
                    else if ((std::abs(y - (T + 6)) < 5 || std::abs(y + h - M) < 5) && h >= 6 && span)
                        row = 1, widen = true;
                } else if (M <= cc && cc <= B) {
                    if (lowerH * 6 / 10 <= h && h < lowerH * 11 / 10 && aspect < 2000 && y >= M - 6 && y + h <= B && span)
                        row = 2;
                    else if ((std::abs(y - M) < 5 || std::abs(y + h - (B - 6)) < 5) && h >= 6 && span)
                        row = 2, widen = true;
                }
            }
            if (!row) continue;
            // Pieces found at a line get a pixel more above and below, unless the image edge is
            // too near.
            if (widen) {
                if (y > 1) y--;
                if (y + h + 2 < height) h += 2;
            }
            ComponenteConnessa ch;
            ch.x = x; ch.y = y; ch.w = w; ch.h = h;
            ch.aspect = aspect;
            ch.row = row;
            c.chars.push_back(ch);
        }
    }
    // More than 20 pieces are taken as texture or noise, not as text.
    if (c.chars.size() > 20) c.chars.clear();
    // CleanCharacters compares neighbours, so this order must be in place before it runs.
    std::stable_sort(c.chars.begin(), c.chars.end(), [](const ComponenteConnessa& a, const ComponenteConnessa& b) {
        return a.row != b.row ? a.row < b.row : a.x < b.x;
    });
    CleanCharacters(c);
    if (c.chars.size() > 3) {
        cv::Mat boxes = cv::Mat(c.charMask.size(), CV_8UC1, cv::Scalar(0));
        for (const ComponenteConnessa& ch : c.chars)
            cv::rectangle(boxes, cv::Point(ch.x, ch.y), cv::Point(ch.x + ch.w, ch.y + ch.h), cv::Scalar(255), -1);
        cv::Mat pixels;
        cv::bitwise_and(c.charMask, boxes, pixels);
        // The mean covers only ink pixels inside the accepted boxes, so the plate's background
        // does not shift it.
        c.charGrey = MaskedMean(c.normGrey, pixels);
        for (ComponenteConnessa& ch : c.chars) {
            cv::Mat g = CropImage(c.normGrey, ch.x, ch.y, ch.w, ch.h);
            cv::Mat m = CropImage(c.charMask, ch.x, ch.y, ch.w, ch.h);
            ch.meanGrey = (g.empty() || m.empty()) ? 255.0f : (float)MaskedMean(g, m);
        }
    }
    for (size_t i = 0; i < c.chars.size();) {
        const ComponenteConnessa& ch = c.chars[i];
        cv::Mat piece = CropImage(c.charMask, ch.x, ch.y, ch.w, ch.h);
        bool remove = false;
        if (!piece.empty()) {
            int e = 0;
            for (int y = 0; y < piece.rows; y++)
                if (cv::countNonZero(piece.row(y)) == 0) e++;
            // Empty rows inside a box mean that it holds separate pieces one above the other. Of
            // 32 rows, 4 empty ones give 12 percent and pass, while 5 give 15 and remove the box.
            remove = e * 100 / piece.rows > 12;
        }
        if (remove) c.chars.erase(c.chars.begin() + i);
        else i++;
    }
    return 0;
}

// Tries 21 slants and takes the one at which most slanted lines run between the characters without
// meeting ink, then hands the angle to CorrectSlant. Only the reference row is tested, and at
// equal counts the larger k wins.
int MeasureSlant(CandidatoTarga& c) {
    if (c.charMask.empty()) return 0;
    int r = ReferenceRow(c);
    cv::Mat trial = TrialImage(c, r);
    int W = trial.cols, H = trial.rows;
    int lb = W, rb = 0;
    for (const ComponenteConnessa& ch : c.chars)
        if (ch.row == r) { lb = std::min(lb, ch.x); rb = std::max(rb, ch.x + ch.w); }
    c.leftBound = lb;
    c.rightBound = rb;
    auto topAt = [&](int x) {
        int t = LineAt(c.topLine, x);
        if (t < 0) t = 0;
        // Two rows short of the height, since the bottom is held at H - 1 and must stay below the
        // top.
        if (t >= H) t = H - 2;
        return t;
    };
    auto bottomAt = [&](int x) {
        int b = LineAt(c.bottomLine, x);
        if (b >= H) b = H - 1;
        if (b < 0) b = 0;
        return b;
    };
    long long sum = 0;
    for (int x = lb; x < rb; x++) sum += std::abs(bottomAt(x) - topAt(x));
    int n = std::abs(lb - rb);
    int lineH = n < 1 ? H : (int)(sum / n);
    int bestK = -10, bestCount = -1;
    for (int k = -10; k <= 10; k++) {
        int count = 0;
        for (int x = lb; x < rb; x++) {
            int top = topAt(x), bottom = bottomAt(x);
            if (top >= bottom) continue;
            // One percent is forgiven because of specks: over a distance of 30 the line has 31
            // pixels and 29 must be empty.
            int need = (bottom - top) * 99 / 100;
            int empty = 0;
            for (int y = top; y <= bottom; y++) {
                // The offset runs from k at the top to -k at the bottom and is 0 halfway, so the
                // line turns around its middle.
                float off = (float)k - (float)(y - top) * 2.0f * (float)k / (float)(bottom - top);
                int col = x + RoundHalfTowardZero(off);
                if (col >= 0 && col < W && trial.at<unsigned char>(y, col) == 0) empty++;
            }
            if (empty >= need) count++;
        }
        if (count >= bestCount) { bestCount = count; bestK = k; }
    }
    int minX = W, maxR = 0;
    for (const ComponenteConnessa& ch : c.chars) {
        minX = std::min(minX, ch.x);
        maxR = std::max(maxR, ch.x + ch.w);
    }
    // The bounds used for the trials covered one row; from here on they span the characters of
    // both.
    c.leftBound = minX;
    c.rightBound = maxR;
    // k is the offset at half the line height. With k = 3 and a height of 30 the angle is atan(3 /
    // 15), about 11 degrees, stored as -11 for a lean to the right at the top.
    float angle = std::atan2((float)bestK, (float)lineH * 0.5f) * -180.0f / 3.1415f;
    c.slantAngle = (int)std::nearbyint(angle);
    return CorrectSlant(c);
}

int CorrectSlant(CandidatoTarga& c) {
    if (c.slantAngle == 0 || c.rowCount != 1) return 0;  // two-row plates keep their images
    if (c.charMask.empty() || c.normDarkness.empty() || c.normGrey.empty()) return 0;
    float t = (float)std::tan(c.slantAngle * kPi / 180.0);
    cv::Mat mask = c.charMask.clone(), dark = c.normDarkness.clone(), grey = c.normGrey.clone();
    int W = mask.cols;
    for (int x = 0; x < W; x++) {
        int mid = (LineAt(c.bottomLine, x) + LineAt(c.topLine, x)) / 2;
        for (int y = 0; y < mask.rows; y++) {
            // Rows move in proportion to their distance from the middle of the text. At -11
            // degrees a pixel 15 rows above it has s = 3 and goes three columns to the left, which
            // sets a right-leaning stroke upright.
            int s = RoundHalfTowardZero((float)(y - mid) * t);
            if (s == 0 || x - s < 0 || x - s >= W) continue;
            // Pixels are read from the old images and written to the copies, so none is moved
            // twice. Places that receive no pixel keep their former value.
            mask.at<unsigned char>(y, x - s) = c.charMask.at<unsigned char>(y, x);
            if (y < dark.rows && x < dark.cols && x - s < dark.cols)
                dark.at<unsigned char>(y, x - s) = c.normDarkness.at<unsigned char>(y, x);
            if (y < grey.rows && x < grey.cols && x - s < grey.cols)
                grey.at<unsigned char>(y, x - s) = c.normGrey.at<unsigned char>(y, x);
        }
    }
    c.charMask = mask;
    c.normDarkness = dark;
    c.normGrey = grey;
    return 0;
}
