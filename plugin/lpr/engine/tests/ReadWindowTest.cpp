// A plate is read wherever the read window sits round it: an installer draws lanes by hand, so
// a shift of a few pixels must not decide whether a plate is read.
#include <gtest/gtest.h>
#include <algorithm>
#include <fstream>
#include <string>
#include <tuple>
#include <unistd.h>
#include <vector>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include "DorvLPR.h"
#include "RenderText.h"
#include "TestModel.h"
#include "DorvTestPaths.h"

namespace {

struct Edition {
    const char* name;
    LprProfile profile;
};
const Edition kEditions[] = {{"threaded", LprProfile::MultiThreaded()}, {"single", LprProfile::SingleThreaded()}};

// The texts of the results whose boxes overlap the plate's box (window coordinates).
std::vector<std::string> ReadsOver(DorvLPR& e, const cv::Mat& window, const cv::Rect& plate) {
    e.ClearResults();
    EXPECT_EQ(e.ProcessImage(&window), 0);
    std::vector<std::string> texts;
    for (int i = 0; i < e.ResultCount(); i++) {
        const CandidatoTarga& c = e.Result(i);
        if ((cv::Rect(c.x, c.y, c.w, c.h) & plate).area() > 0) texts.push_back(std::string(c.text.utf8_str()));
    }
    e.ClearResults();
    return texts;
}

// Outer components as (x, y, w, h), in one order.
std::vector<std::tuple<int, int, int, int>> Boxes(const ArrayComp& comps) {
    std::vector<std::tuple<int, int, int, int>> boxes;
    for (const ComponenteConnessa& c : comps) boxes.emplace_back(c.x, c.y, c.w, c.h);
    std::sort(boxes.begin(), boxes.end());
    return boxes;
}

int EditDistance(const std::string& a, const std::string& b) {
    std::vector<int> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); j++) row[j] = (int)j;
    for (size_t i = 1; i <= a.size(); i++) {
        int diag = row[0];
        row[0] = (int)i;
        for (size_t j = 1; j <= b.size(); j++) {
            int up = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (a[i - 1] != b[j - 1])});
            diag = up;
        }
    }
    return row[b.size()];
}

}  // namespace

// The threaded edition's four bands find the same components as one search of the whole image:
// a character across a band border is one component, not two short pieces.
TEST(ReadWindow, BandsFindCharactersAcrossTheirBordersWhole) {
    TextStyle st;
    const cv::Mat text = RenderText("AB123CD", 300, 100, st);
    for (int x = 40; x <= 60; x += 2) {
        SCOPED_TRACE("plate at x " + std::to_string(x));
        // 400 columns: bands of 100, no right remainder; the ink is bright on dark as searched.
        cv::Mat image(100, 400, CV_8UC1, cv::Scalar(0));
        cv::Mat ink;
        cv::threshold(text, ink, 128, 255, cv::THRESH_BINARY_INV);
        ink.copyTo(image(cv::Rect(x, 0, text.cols, text.rows)));
        DorvLPR banded, whole(LprProfile::SingleThreaded());
        for (DorvLPR* e : {&banded, &whole}) {
            e->minCharHeight = 15;
            e->maxCharHeight = 60;
        }
        banded.FindComponents(image);
        whole.FindComponents(image);
        EXPECT_EQ(7u, whole.components.size());
        EXPECT_EQ(Boxes(whole.components), Boxes(banded.components));
        for (const ComponenteConnessa& c : banded.components) EXPECT_GT(c.h, 30) << "a piece at x " << c.x;
    }
}

// The rendered plate of the site scenario, in a window with the same margin on every side,
// shifted sideways and up and down: every window reads it, in both editions.
TEST(ReadWindow, TheRenderedPlateIsReadInEveryShiftedWindow) {
    ASSERT_FALSE(RenderedModelPath().empty());
    const cv::Rect plate(150, 200, 300, 100);
    cv::Mat scene(480, 640, CV_8UC1, cv::Scalar(95));
    cv::rectangle(scene, cv::Rect(90, 150, 460, 250), cv::Scalar(60), cv::FILLED);
    RenderText("AB123CD", plate.width, plate.height).copyTo(scene(plate));
    const int margin = 30;
    for (const Edition& ed : kEditions) {
        SCOPED_TRACE(ed.name);
        DorvLPR e(ed.profile);
        ASSERT_EQ(0, e.classifier.Load(RenderedModelPath()));
        e.minCharHeight = 15;
        e.maxCharHeight = 60;
        std::string missed;
        for (int dy = -10; dy <= 10; dy += 5)
            for (int dx = -10; dx <= 10; dx++) {
                const cv::Rect window(plate.x - margin + dx, plate.y - margin + dy, plate.width + 2 * margin,
                                      plate.height + 2 * margin);
                const cv::Rect inWindow(plate.x - window.x, plate.y - window.y, plate.width, plate.height);
                const std::vector<std::string> reads = ReadsOver(e, scene(window).clone(), inWindow);
                if (std::find(reads.begin(), reads.end(), "AB123CD") == reads.end())
                    missed += " (" + std::to_string(dx) + ", " + std::to_string(dy) + ")";
            }
        EXPECT_EQ("", missed) << "windows shifted by (dx, dy) that did not read the plate";
    }
}

// Real photographs, each plate in a window with a margin round it, shifted sideways: every
// window reads the same text as the centred one, which is the plate's (two characters may be
// misread: the editions read some differently).
TEST(ReadWindow, APhotographedPlateReadsTheSameInEveryShiftedWindow) {
    const std::string model = DORV_BIN_DIR + "/ocr.dat";
    // Built with the whole program from the shared training images.
    if (access(model.c_str(), R_OK) != 0) GTEST_SKIP() << "no character model in " << DORV_BIN_DIR;
    for (const char* file : {"test_018", "test_031", "test_036"}) {
        SCOPED_TRACE(file);
        const std::string path = std::string(DORV_SHARED_DIR) + "/data/plates/eu-dev/" + file;
        const cv::Mat image = cv::imread(path + ".jpg", cv::IMREAD_GRAYSCALE);
        ASSERT_FALSE(image.empty()) << path;
        // The plate's box and text from the photograph's ground truth ("file x y w h plate").
        cv::Rect plate;
        std::string name, text;
        std::ifstream(path + ".txt") >> name >> plate.x >> plate.y >> plate.width >> plate.height >> text;
        ASSERT_FALSE(text.empty()) << path << ".txt";
        const int mx = plate.width / 2 + 20, my = plate.height + 20;
        for (const Edition& ed : kEditions) {
            SCOPED_TRACE(ed.name);
            DorvLPR e(ed.profile);
            ASSERT_EQ(0, e.classifier.Load(model));
            e.minCharHeight = 10;
            e.maxCharHeight = 60;
            auto readAt = [&](int dx) {
                const cv::Rect window(plate.x - mx + dx, plate.y - my, plate.width + 2 * mx,
                                      plate.height + 2 * my);
                const cv::Rect inWindow(plate.x - window.x, plate.y - window.y, plate.width,
                                        plate.height);
                return ReadsOver(e, image(window).clone(), inWindow);
            };
            const std::vector<std::string> centred = readAt(0);
            ASSERT_EQ(1u, centred.size());
            EXPECT_LE(EditDistance(text, centred[0]), 2) << centred[0];
            for (int dx = -12; dx <= 12; dx++) EXPECT_EQ(centred, readAt(dx)) << "shifted by " << dx;
        }
    }
}
