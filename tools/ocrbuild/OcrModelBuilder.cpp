/*
 * Collects labelled character images as bright-on-dark samples and turns them into a model file
 * for CharClassifier. Build sets some samples aside, reduces the others to integer features,
 * clusters each class into prototypes and derives its confidence bounds; Write stores the result.
 * HeldBack then reads the samples set aside through the real classifier. The calls belong in that
 * order on one builder, with the sample list left unchanged after Build, because the held-back
 * flags go by position in it.
 */
#include "OcrModelBuilder.h"
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include "CharClassifier.h"
#include "GlyphRenderer.h"

namespace fs = std::filesystem;

// Both Add methods pass labels through here, so 'Q' and 'q' train one class and HeldBack can
// compare labels directly with what the classifier returns.
char OcrModelBuilder::NormaliseLabel(char label) {
    if (label >= 'A' && label <= 'Z') return (char)(label - 'A' + 'a');
    return label;
}

// Otsu's threshold splits the inverted image into ink and ground, and the two mean levels set a
// linear stretch. With inverted ground 30 and ink 180, M is 150: level 30 maps to 0, level 150 (80
// percent of the way) to 255, and values beyond are clipped.
cv::Mat OcrModelBuilder::InkFromPhoto(const cv::Mat& grey) {
    cv::Mat g;
    if (grey.channels() > 1) cv::cvtColor(grey, g, cv::COLOR_BGR2GRAY);
    else g = grey;
    cv::Mat inv = 255 - g;
    cv::Mat ink;
    cv::threshold(inv, ink, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
    cv::Mat bgMask = 255 - ink;
    // If one side of the split has no pixels its mean is replaced by the end of the scale, and M
    // is kept at 1 or more so that the division below holds for a flat image.
    double bg = cv::countNonZero(bgMask) ? cv::mean(inv, bgMask)[0] : 0.0;
    double fg = cv::countNonZero(ink) ? cv::mean(inv, ink)[0] : 255.0;
    double M = std::max(1.0, fg - bg);
    // As the reader normalises the darkness by the characters' own level.
    cv::Mat out;
    inv.convertTo(out, CV_8U, 255.0 / (0.8 * M), -bg * 255.0 / (0.8 * M));
    return out;
}

const char* OcrSourceName(OcrSource s) {
    switch (s) {
        case UkCrops: return "UK plate crops";
        case PageCrops: return "page crops";
        case RenderedGlyphs: return "rendered glyphs";
        case ContainerGlyphs: return "container glyphs";
        default: return "other images";
    }
}

void OcrModelBuilder::AddPhotoCrop(char label, const cv::Mat& grey, OcrSource source) {
    if (grey.empty()) return;
    samples.push_back({(unsigned char)NormaliseLabel(label), InkFromPhoto(grey), source});
}

void OcrModelBuilder::AddInkImage(char label, const cv::Mat& ink, OcrSource source) {
    if (ink.empty()) return;
    // A Mat copy shares its pixels; the clone keeps the sample intact when the caller reuses its
    // buffer.
    samples.push_back({(unsigned char)NormaliseLabel(label), ink.clone(), source});
}

namespace {

// Row pointers are used because a Mat may be a view whose rows do not follow each other directly.
// out is resized and zeroed on each call, and a false result means there is no glyph to use.
bool Glyph(const cv::Mat& img, const OcrBuildParams& p, std::vector<unsigned char>& out) {
    std::vector<const unsigned char*> rows(img.rows);
    for (int y = 0; y < img.rows; y++) rows[y] = img.ptr<unsigned char>(y);
    out.assign((size_t)p.glyphRows * p.glyphCols, 0);
    GlyphParams gp{p.trim, p.aspect, p.widen, p.glyphRows, p.glyphCols};
    return MakeGlyph(rows.data(), img.rows, img.cols, gp, out.data(), nullptr, nullptr);
}

// Takes its own copy because it sorts. The position is rounded to the nearest: of 101 values, q
// 0.99 picks index 99. The result is capped to fit an int.
int Percentile(std::vector<long long> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t i = (size_t)std::min<double>((double)v.size() - 1, q * (double)(v.size() - 1) + 0.5);
    return (int)std::min<long long>(v[i], 2000000000LL);
}

}  // namespace

bool OcrModelBuilder::Build(std::string* error) {
    const OcrBuildParams& p = params;
    int dim = p.glyphRows * p.glyphCols;
    // Held-back samples: every n-th of each class of each source.
    heldBack_.assign(samples.size(), false);
    // Counted per source and label, so with holdBackEvery 5 the 5th, 10th and so on of each pair
    // are held back, and a pair with fewer than five samples is trained on whole. A value of 1 or
    // less holds back nothing.
    std::map<std::pair<int, int>, int> seen;
    for (size_t i = 0; i < samples.size(); i++)
        if (p.holdBackEvery > 1 && ++seen[{samples[i].source, samples[i].label}] % p.holdBackEvery == 0)
            heldBack_[i] = true;

    std::vector<std::vector<unsigned char>> glyphs;
    std::vector<int> glyphLabel;
    std::vector<unsigned char> g;
    for (size_t i = 0; i < samples.size(); i++) {
        // Held-back images must not influence the model, or the accuracy would be measured on
        // images it has learnt.
        if (heldBack_[i]) continue;
        // Thinner and bolder strokes than the sample's own: plates differ in stroke weight.
        cv::Mat thin, bold;
        const cv::Mat& img = samples[i].image;
        std::vector<cv::Mat> variants{img};
        // Rendered glyphs come with their own spoiling.
        if (p.strokeVariants && img.rows >= 16 && samples[i].source != RenderedGlyphs &&
            samples[i].source != ContainerGlyphs) {
            // The empty kernel means 3 by 3. Ink is bright here, so erosion thins the strokes and
            // dilation thickens them.
            cv::erode(img, thin, cv::Mat());
            cv::dilate(img, bold, cv::Mat());
            variants.push_back(thin);
            variants.push_back(bold);
            for (double deg : {-4.0, 4.0}) {
                // r is declared inside the loop on purpose: a reused Mat would let the second
                // rotation overwrite the pixels of the first, already in variants.
                cv::Mat r, rot = cv::getRotationMatrix2D(cv::Point2f(img.cols / 2.0f, img.rows / 2.0f), deg, 1.0);
                cv::warpAffine(img, r, rot, img.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(0));
                variants.push_back(r);
            }
        }
        for (const cv::Mat& v : variants) {
            if (!Glyph(v, p, g)) continue;
            glyphs.push_back(g);
            glyphLabel.push_back(samples[i].label);
        }
    }
    int F = std::min(p.features, dim);
    // PCA yields no more components than there are rows, so this check guarantees the F
    // eigenvectors read below; with the default 32 features at least 33 glyphs are needed.
    if ((int)glyphs.size() < F + 1) {
        if (error) *error = "too few training images";
        return false;
    }
    cv::Mat data((int)glyphs.size(), dim, CV_32F);
    for (size_t i = 0; i < glyphs.size(); i++)
        for (int k = 0; k < dim; k++) data.at<float>((int)i, k) = glyphs[i][k];
    // Only the eigenvectors are kept. Subtracting the mean would shift the features of all glyphs
    // alike, which cancels out in the distances between them.
    cv::PCA pca(data, cv::Mat(), cv::PCA::DATA_AS_ROW, F);
    projection_.assign((size_t)F * dim, 0);
    for (int f = 0; f < F; f++)
        for (int k = 0; k < dim; k++)
            projection_[(size_t)f * dim + k] = (int)std::lround(pca.eigenvectors.at<float>(f, k) * p.projectionScale);

    // Features exactly as the classifier computes them.
    CharClassifier probe;
    probe.numFeatures = F;
    probe.glyphRows = p.glyphRows;
    probe.glyphCols = p.glyphCols;
    probe.projection = projection_;
    std::vector<long long> feat(F);
    std::map<int, std::vector<std::vector<float>>> byClass;
    for (size_t i = 0; i < glyphs.size(); i++) {
        probe.Project(glyphs[i].data(), feat.data());
        byClass[glyphLabel[i]].push_back(std::vector<float>(feat.begin(), feat.end()));
    }
    prototypes_.clear();
    labels_.clear();
    cv::RNG rng(12345);
    std::map<int, std::vector<std::vector<float>>> protoByClass;
    for (auto& [label, vecs] : byClass) {
        // At least three samples a prototype, so that a prototype stands for a shape, not an image.
        int k = std::max(1, std::min<int>(p.prototypesPerClass, (int)vecs.size() / 3));
        cv::Mat m((int)vecs.size(), F, CV_32F);
        for (size_t i = 0; i < vecs.size(); i++)
            for (int f = 0; f < F; f++) m.at<float>((int)i, f) = vecs[i][f];
        cv::Mat bestLabels, centres;
        // kmeans draws from OpenCV's global generator. Setting it to the same state before each
        // class makes the clusters repeatable and independent of the other classes.
        cv::theRNG() = rng;
        cv::kmeans(m, k, bestLabels, cv::TermCriteria(cv::TermCriteria::EPS + cv::TermCriteria::COUNT, 30, 0.5), 2,
                   cv::KMEANS_PP_CENTERS, centres);
        for (int c = 0; c < centres.rows; c++) {
            std::vector<float> proto(F);
            for (int f = 0; f < F; f++) {
                proto[f] = centres.at<float>(c, f);
                // Entry k of labels_ belongs to the F values starting at k * F in prototypes_; the
                // two must grow together.
                prototypes_.push_back((int)std::lround(proto[f]));
            }
            labels_.push_back((unsigned char)label);
            protoByClass[label].push_back(proto);
        }
    }
    // Per-class statistics: the reader's confidence is 80 at A + 2B and 20 at A + 4B. The upper
    // bound sits where the nearest other classes begin, the lower one where the class's own
    // samples end, so that confidence measures the margin between them.
    statA_.assign(256, 0);
    statB_.assign(256, 0);
    for (auto& [label, vecs] : byClass) {
        std::vector<long long> own, other;
        for (const std::vector<float>& v : vecs) {
            // Squared distances to the nearest prototype of the same class and of any other class;
            // -1 means none found yet.
            long long bestOwn = -1, bestOther = -1;
            for (size_t k = 0; k < labels_.size(); k++) {
                long long s = 0;
                for (int f = 0; f < F; f++) {
                    long long diff = (long long)std::lround(v[f]) - prototypes_[k * F + f];
                    s += diff * diff;
                }
                long long& best = labels_[k] == label ? bestOwn : bestOther;
                if (best < 0 || s < best) best = s;
            }
            own.push_back(bestOwn);
            if (bestOther >= 0) other.push_back(bestOther);
        }
        // U is the distance at which confidence drops to 20: the median distance to the nearest
        // other class, or, with a single class, a bound somewhat beyond its own spread.
        long long U = other.empty() ? 4LL * Percentile(own, 0.99) + 4 : Percentile(other, 0.50);
        // Worn, blurred or cut characters lie far from their prototypes; the confidence must not
        // fall below the reader's thresholds for the bulk of a class's own images.
        U = std::max<long long>(U, Percentile(own, p.acceptOwnShare));
        // L, where confidence is 80, is held between half and three quarters of U. With U 1000 and
        // a 99th percentile of 600, L is 600, B 200 and A 200, so A + 2B = 600 and A + 4B = 1000.
        // A percentile of 900 is cut to L 750, giving B 125 and A 500.
        long long L = std::max<long long>(Percentile(own, 0.99), U / 2);
        L = std::min(L, U * 3 / 4);
        // At least 1, so the two confidence points stay apart even when U and L meet.
        long long B = std::max<long long>(1, (U - L) / 2);
        statB_[label] = (int)std::min<long long>(B, 500000000LL);
        statA_[label] = (int)std::max<long long>(std::min<long long>(L - 2 * B, 2000000000LL), -2000000000LL);
    }
    return true;
}

// Needs a Build that returned true, since the statistics have their 256 entries only then. Numbers
// are written as raw ints in the machine's own byte order, and a failed write can leave a partial
// file.
bool OcrModelBuilder::Write(const std::string& path) const {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return false;
    // Version in columns 16 to 19, model type in columns 27 to 30.
    char header[64];
    snprintf(header, sizeof header, "DORVANE OCR VER %4d TYPE %4d\n", 1, 100);
    // Derived from the projection, because Build may have used fewer features than params asks
    // for.
    int F = (int)(projection_.size() / (size_t)(params.glyphRows * params.glyphCols));
    int dims[6] = {F, params.glyphRows, params.glyphCols, (int)labels_.size(), params.trim, params.aspect};
    bool ok = fputs(header, f) >= 0 && fwrite(dims, sizeof(int), 6, f) == 6 &&
              fwrite(projection_.data(), sizeof(int), projection_.size(), f) == projection_.size() &&
              fwrite(prototypes_.data(), sizeof(int), prototypes_.size(), f) == prototypes_.size() &&
              fwrite(labels_.data(), 1, labels_.size(), f) == labels_.size() &&
              fwrite(statA_.data(), sizeof(int), 256, f) == 256 && fwrite(statB_.data(), sizeof(int), 256, f) == 256;
    // The file is closed whatever happened before, and a failed close counts as an error because
    // buffered data may only reach the disk then.
    return fclose(f) == 0 && ok;
}

int OcrHeldBackReport::Tested() const {
    int n = 0;
    for (int t : tested) n += t;
    return n;
}

int OcrHeldBackReport::Right() const {
    int n = 0;
    for (int r : right) n += r;
    return n;
}

// The map is already in label order and the stable sort keeps that order among equal counts. A
// list shorter than n is returned whole.
std::vector<std::pair<std::pair<char, char>, int>> OcrHeldBackReport::TopConfusions(size_t n) const {
    std::vector<std::pair<std::pair<char, char>, int>> v(confusions.begin(), confusions.end());
    std::stable_sort(v.begin(), v.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    if (v.size() > n) v.resize(n);
    return v;
}

bool OcrModelBuilder::HeldBack(const std::string& modelPath, OcrHeldBackReport* report) const {
    *report = OcrHeldBackReport();
    CharClassifier cls;
    FILE* f = fopen(modelPath.c_str(), "rb");
    if (!f || cls.Load(f) != 0) return false;
    // The model file holds trim and aspect but not the widening, so it is set here to the value
    // the training glyphs were made with.
    cls.widening = params.widen;
    OcrAlternative alts[10];
    for (size_t i = 0; i < samples.size(); i++) {
        // Samples added after Build have no flag and are passed over.
        if (i >= heldBack_.size() || !heldBack_[i]) continue;
        const cv::Mat& img = samples[i].image;
        std::vector<const unsigned char*> rows(img.rows);
        for (int y = 0; y < img.rows; y++) rows[y] = img.ptr<unsigned char>(y);
        report->tested[samples[i].source]++;
        int k = cls.Classify(rows.data(), img.rows, img.cols, alts, nullptr, 10, 10);
        char read = k > 0 ? (char)alts[0].ch : '?';
        if (read == (char)samples[i].label) report->right[samples[i].source]++;
        else report->confusions[{(char)samples[i].label, read}]++;
    }
    return true;
}

double OcrModelBuilder::HeldBackAccuracy(const std::string& modelPath, int* tested) const {
    OcrHeldBackReport r;
    bool ok = HeldBack(modelPath, &r);
    if (tested) *tested = ok ? r.Tested() : 0;
    // 0.0 also stands for an unreadable model or nothing to test; a tested count above 0 tells a
    // real zero apart.
    return ok && r.Tested() ? (double)r.Right() / r.Tested() : 0.0;
}

int LoadTrainingFolder(const std::string& root, OcrModelBuilder& builder) {
    size_t before = builder.samples.size();
    std::error_code ec;
    fs::path gb = fs::path(root) / "gb" / "chars";
    std::vector<fs::path> files;
    if (fs::is_directory(gb, ec))
        for (const auto& e : fs::directory_iterator(gb, ec))
            if (e.is_regular_file()) files.push_back(e.path());
    // Directory order is not defined, and which samples are held back depends on their order, so
    // sorting keeps the split the same from run to run.
    std::sort(files.begin(), files.end());
    for (const fs::path& f : files) {
        std::string name = f.filename().string();
        if (name.empty() || !std::isalnum((unsigned char)name[0])) continue;
        cv::Mat img = cv::imread(f.string(), cv::IMREAD_GRAYSCALE);
        if (!img.empty()) builder.AddPhotoCrop(name[0], img, UkCrops);
    }
    std::vector<fs::path> boxes;
    if (fs::is_directory(root, ec))
        for (const auto& e : fs::recursive_directory_iterator(root, ec))
            if (e.is_regular_file() && e.path().extension() == ".box") boxes.push_back(e.path());
    std::sort(boxes.begin(), boxes.end());
    for (const fs::path& b : boxes) {
        fs::path page = b;
        // The page image has to lie beside its box file under the same stem; a box file without a
        // readable page is skipped.
        page.replace_extension(".tif");
        cv::Mat img = cv::imread(page.string(), cv::IMREAD_GRAYSCALE);
        if (img.empty()) continue;
        std::ifstream in(b);
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream ls(line);
            std::string ch;
            int l, bt, r, t;
            // A line holds the symbol, then left, bottom, right and top; whatever follows is
            // ignored. Symbols longer than one byte, punctuation and malformed lines are skipped.
            if (!(ls >> ch >> l >> bt >> r >> t) || ch.size() != 1 || !std::isalnum((unsigned char)ch[0])) continue;
            // Box coordinates count from the bottom-left corner of the page.
            int y0 = img.rows - t, y1 = img.rows - bt;
            cv::Rect rect(l, y0, r - l, y1 - y0);
            rect &= cv::Rect(0, 0, img.cols, img.rows);
            if (rect.width < 2 || rect.height < 6) continue;
            builder.AddPhotoCrop(ch[0], img(rect).clone(), PageCrops);
        }
    }
    // Counts samples really added, as empty images are dropped on the way.
    return (int)(builder.samples.size() - before);
}

int AddRenderedGlyphs(OcrModelBuilder& builder, const std::vector<std::string>& fontFiles, int perFont,
                      uint64_t seed) {
    static const std::string kChars = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    size_t before = builder.samples.size();
    GlyphDegradation d;
    GlyphRenderer renderer;
    for (size_t f = 0; f < fontFiles.size(); f++) {
        if (!renderer.Load(fontFiles[f])) continue;
        // One generator per face, so that a missing face leaves the others' images unchanged.
        cv::RNG rng(seed + 7919 * (uint64_t)f);
        // Each round covers the whole alphabet, so raising perFont appends images to a face
        // without changing its earlier ones. Renderings that come back empty are dropped, so the
        // returned count can be below faces * perFont * 36.
        for (int k = 0; k < perFont; k++)
            for (char ch : kChars) builder.AddPhotoCrop(ch, DegradedGlyph(renderer, ch, kChars, d, rng), RenderedGlyphs);
    }
    return (int)(builder.samples.size() - before);
}
