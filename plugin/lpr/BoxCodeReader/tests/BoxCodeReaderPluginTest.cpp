// The container reader plug-in as the host loads it: build/bin/plugin/lpr/BoxCodeReader.so
// through the LPR manager, reading generated windows with a model of their face.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>
#include <opencv2/imgproc.hpp>

#include "CodeFixtures.h"
#include "LPRPlugin.h"
#include "PluginLPRManager.h"
#include "DorvTestPaths.h"

namespace fs = std::filesystem;

namespace {

// The manager and the folder scan are function statics, so the scan runs once, on the first call,
// and its outcome is kept: after a failed scan each later call gives null too. The callers put the
// returned instance in a unique_ptr and so own it.
LPRPlugin* Create()
{
    static PluginLPRManager manager;
    static const bool scanned = [] {
        manager.SetProgramFolder(DORV_BIN_DIR);
        return manager.InitList() == 0;
    }();
    return scanned ? manager.GetLPRPlugin("BoxCodeReader") : nullptr;
}

// A project folder holding the model beside the template file the host names.
struct Project {
    std::string dir;
    Project()
    {
        // mkdtemp overwrites the six X in place, so the template has to be a writable array and
        // not a string literal.
        char d[] = "/tmp/dorv_boxproj_XXXXXX";
        dir = mkdtemp(d);
        fs::copy_file(CodeModelPath(), dir + "/ocr.dat");
        // The text holds no "!", for which ParseCodeTemplates gives -1, yet the tests expect Start
        // to return 0 with this file. The temporary stream closes at the end of the statement, so
        // the file is complete before a plug-in opens it.
        std::ofstream(dir + "/templates.xml") << "<USETEMPL>1<\\USETEMPL><NUMTEMPL>0<\\NUMTEMPL>";
    }
    ~Project() { fs::remove_all(dir); }
    LprStartArgs Args() const
    {
        LprStartArgs a;
        // The limits 16 to 40 enclose the heights 26 and 28 at which the tests draw their codes.
        a.minCharHeight = 16;
        a.maxCharHeight = 40;
        a.templatesFile = wxString::FromUTF8(dir + "/templates.xml");
        a.useTemplate = "1";
        return a;
    }
};

struct Read {
    std::string plate;
    int score = 0, rect[4] = {0, 0, 0, 0}, charHeight = 0, templ = 0;
    std::string info;
};

// One window as the lane thread hands it over: clear, process, every result, clear.
std::vector<Read> ReadWindow(LPRPlugin& lpr, const cv::Mat& window)
{
    std::vector<Read> reads;
    // Results pile up over frames until they are cleared, so a leftover from an earlier call would
    // be counted as a read of this window.
    lpr.ClearResults();
    // ProcessFrame takes a pointer to a non-const image. The clone keeps the caller's window
    // unchanged, which matters where the same window is read again or by two threads at once.
    cv::Mat copy = window.clone();
    EXPECT_EQ(0, lpr.ProcessFrame(&copy));
    for (int i = 0; i < lpr.GetResultCount(); ++i) {
        Read r;
        wxString plate, info;
        // On success GetResult returns the index it was asked for, not 0.
        EXPECT_EQ(i, lpr.GetResult(i, &plate, &r.score, r.rect, &r.charHeight, &r.templ, &info));
        r.plate = plate.ToStdString();
        r.info = info.ToStdString();
        reads.push_back(r);
    }
    lpr.ClearResults();
    return reads;
}

class BoxCodePlugin : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed ASSERT here skips the test body, but gtest still calls TearDown.
        ASSERT_FALSE(CodeModelPath().empty());
        lpr.reset(Create());
        ASSERT_NE(nullptr, lpr);
        ASSERT_EQ(0, lpr->Start(project.Args()));
    }
    void TearDown() override
    {
        // lpr is null when SetUp stopped before or at Create.
        if (lpr) lpr->Stop();
    }
    // Members are destroyed in reverse order, so the plug-in instance goes before the folder with
    // its model is removed.
    Project project;
    std::unique_ptr<LPRPlugin> lpr;
};

TEST_F(BoxCodePlugin, NamesItselfAndHasNoDialog)
{
    EXPECT_EQ("BoxCodeReader", lpr->GetName());
    EXPECT_EQ("BoxCodeReader", lpr->GetDescription());
    EXPECT_EQ("BoxCodeReader", lpr->GetType());
    EXPECT_EQ(0, lpr->HasOwnSettingsDialog());
    EXPECT_EQ(0, lpr->ShowSettings(nullptr, ""));
}

TEST_F(BoxCodePlugin, CodesOfEitherPaintAndLayoutAreReportedWithTheirRegionAndHeight)
{
    struct Case {
        CodeLayout layout;
        bool lightOnDark;
        bool colour;   // an RGB lane crop
    };
    const Case cases[] = {{CodeLayout::OneRow, false, false}, {CodeLayout::Vertical, false, false},
                          {CodeLayout::OneRow, true, false},  {CodeLayout::Vertical, true, false},
                          {CodeLayout::OneRow, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(CodeLayoutName(c.layout)) + (c.lightOnDark ? ", light on dark" : "") +
                     (c.colour ? ", colour" : ""));
        const BoxCodeWindow w = CodeWindow("CSQU3054383", c.layout, 28, c.lightOnDark);
        cv::Mat window = w.image;
        // The three channels are equal, so the colour case must give the same read as the grey
        // one.
        if (c.colour) cv::cvtColor(w.image, window, cv::COLOR_GRAY2RGB);
        const std::vector<Read> reads = ReadWindow(*lpr, window);
        ASSERT_EQ(1u, reads.size());
        const Read& r = reads[0];
        EXPECT_EQ("CSQU3054383", r.plate);
        // Integer division: the score must reach 451 (11 times 41) to pass, as 450 / 11 is still
        // 40.
        EXPECT_GT(r.score / 11, 40);   // the lane keeps it
        EXPECT_EQ(-1, r.templ);
        EXPECT_EQ(" ", r.info);
        EXPECT_NEAR(28, r.charHeight, 4);
        const cv::Rect region(r.rect[0], r.rect[1], r.rect[2], r.rect[3]);
        // The intersection equals w.box only when the region covers the whole drawn code; a larger
        // region passes as well.
        EXPECT_EQ(w.box, w.box & region) << region;
    }
}

TEST_F(BoxCodePlugin, AWindowReadDirectlyIsNotInverted)
{
    // Dark paint above, light paint below: the direct run reads the upper code, so the lower
    // one, which only the inverted run could read, is not reported.
    const cv::Mat dark = CodeWindow("CSQU3054383", CodeLayout::OneRow).image;
    const cv::Mat light = CodeWindow("TGHU4000080", CodeLayout::OneRow, 28, true).image;
    // vconcat needs equal widths, so both images are cut to the narrower one.
    const int width = std::min(dark.cols, light.cols);
    cv::Mat both;
    cv::vconcat(dark.colRange(0, width), light.colRange(0, width), both);
    std::vector<Read> reads = ReadWindow(*lpr, both);
    ASSERT_EQ(1u, reads.size());
    EXPECT_EQ("CSQU3054383", reads[0].plate);
    // The region's lower edge lies above the seam at dark.rows, which shows that the read came
    // from the upper half.
    EXPECT_LT(reads[0].rect[1] + reads[0].rect[3], dark.rows);
    // Alone, the light code is read by the inverted run.
    reads = ReadWindow(*lpr, light);
    ASSERT_EQ(1u, reads.size());
    EXPECT_EQ("TGHU4000080", reads[0].plate);
}

TEST_F(BoxCodePlugin, OneWrongDigitReportsNothing)
{
    // CSQU305438 has the weighted sum 6185, remainder 3 modulo 11. The first code ends in 4
    // instead. In the second, a 5 became 6 at weight 64, so the sum is 6249, the remainder 1, and
    // the final 3 no longer fits. Neither may be repaired by a second alternative, so nothing is
    // reported.
    for (const char* code : {"CSQU3054384", "CSQU3064383"})
        for (CodeLayout layout : {CodeLayout::OneRow, CodeLayout::Vertical})
            EXPECT_TRUE(ReadWindow(*lpr, CodeWindow(code, layout).image).empty()) << code;
}

TEST_F(BoxCodePlugin, AnIndexOutsideTheResultsGivesTheNeutralRead)
{
    // Two codes stacked in one window give two results.
    const cv::Mat a = CodeWindow("CSQU3054383", CodeLayout::OneRow).image;
    const cv::Mat b = CodeWindow("TGHU4000080", CodeLayout::OneRow).image;
    cv::Mat both;
    cv::vconcat(a, b.colRange(0, std::min(a.cols, b.cols)), both);
    cv::Mat window = both.colRange(0, std::min(a.cols, b.cols)).clone();
    lpr->ClearResults();
    ASSERT_EQ(0, lpr->ProcessFrame(&window));
    ASSERT_EQ(2, lpr->GetResultCount());
    // With two results, 2 is the first index past the end, 5 lies well beyond it and -1 before the
    // start.
    for (int index : {5, 2, -1}) {
        wxString plate = "x", info = "x";
        // The outputs start with values other than the neutral ones, so one that GetResult left
        // untouched would show.
        int score = 9, rect[4] = {1, 2, 3, 4}, charHeight = 9, templ = 9;
        EXPECT_EQ(-1, lpr->GetResult(index, &plate, &score, rect, &charHeight, &templ, &info));
        EXPECT_EQ("-", plate);
        EXPECT_EQ(0, score);
        EXPECT_EQ(0, rect[0] + rect[1] + rect[2] + rect[3]);
        EXPECT_EQ(0, charHeight);
        EXPECT_EQ(-1, templ);
        EXPECT_EQ(" ", info);
    }
    EXPECT_EQ(0, lpr->ClearResults());
    EXPECT_EQ(0, lpr->GetResultCount());
}

TEST_F(BoxCodePlugin, WindowsThatAreNoPictureAreRefused)
{
    EXPECT_EQ(-1, lpr->ProcessFrame(nullptr));
    // The first type has the right depth but two channels, the second one channel but 16 bits, the
    // third three channels but floats. Either property alone is enough for a refusal.
    for (int type : {CV_8UC2, CV_16UC1, CV_32FC3}) {
        cv::Mat m(60, 200, type, cv::Scalar::all(90));
        EXPECT_EQ(-1, lpr->ProcessFrame(&m)) << type;
        EXPECT_EQ(0, lpr->GetResultCount());
    }
    cv::Mat empty;
    EXPECT_EQ(-1, lpr->ProcessFrame(&empty));
    // An even grey picture is valid input: it returns 0 with no results, unlike the -1 of a
    // refused one.
    cv::Mat plain(60, 200, CV_8UC1, cv::Scalar(90));
    EXPECT_EQ(0, lpr->ProcessFrame(&plain));
    EXPECT_EQ(0, lpr->GetResultCount());
}

TEST_F(BoxCodePlugin, StopFreesTheModelAndAStartReadsItAgain)
{
    const cv::Mat window = CodeWindow("CSQU3054383", CodeLayout::OneRow).image;
    lpr->Stop();
    // ReadWindow also expects ProcessFrame to return 0, so a stopped instance must accept the
    // window and simply find nothing.
    EXPECT_TRUE(ReadWindow(*lpr, window).empty());
    // The instance stays and can be started again.
    ASSERT_EQ(0, lpr->Start(project.Args()));
    EXPECT_EQ(1u, ReadWindow(*lpr, window).size());
}

// One instance reads the windows alone to give the expected lines. Then two instances read them at
// the same time, and each must give the same lines, so state shared between instances would show
// as a difference.
TEST(BoxCodePluginThreads, TwoInstancesOnTwoThreadsReadAsOneAlone)
{
    ASSERT_FALSE(CodeModelPath().empty());
    Project project;
    std::vector<cv::Mat> windows;
    // The weighted sums of the last two codes leave remainder 10, which is written as check digit
    // 0: for TGHU400008 the sum is 4553 = 11 * 413 + 10.
    const char* codes[] = {"CSQU3054383", "TGHU4000080", "MSKU1000090"};
    for (const char* code : codes)
        for (CodeLayout layout : {CodeLayout::OneRow, CodeLayout::Vertical})
            for (bool light : {false, true}) windows.push_back(CodeWindow(code, layout, 26, light).image);
    auto readAll = [&](LPRPlugin& lpr) {
        std::vector<std::vector<Read>> all;
        // Three codes, two layouts and two paints make 12 windows, so two rounds give 24 entries.
        // The second round runs on an instance that has already read them.
        for (int round = 0; round < 2; ++round)
            for (const cv::Mat& w : windows) all.push_back(ReadWindow(lpr, w));
        return all;
    };
    // Folds each window's reads into one line of plate, score and left edge. A window without a
    // read gives an empty line, so positions still match between runs.
    auto plates = [](const std::vector<std::vector<Read>>& all) {
        std::vector<std::string> out;
        for (const auto& reads : all) {
            std::string line;
            for (const Read& r : reads)
                line += r.plate + "/" + std::to_string(r.score) + "/" + std::to_string(r.rect[0]) + " ";
            out.push_back(line);
        }
        return out;
    };
    std::unique_ptr<LPRPlugin> alone(Create());
    ASSERT_NE(nullptr, alone);
    alone->Start(project.Args());
    const std::vector<std::string> expected = plates(readAll(*alone));
    alone->Stop();
    size_t found = 0;
    for (const std::string& line : expected) found += line.empty() ? 0 : 1;
    // At least 13 of the 24 lines must hold a read; otherwise the comparisons below could pass on
    // empty lines alone.
    EXPECT_GT(found, expected.size() / 2);

    std::unique_ptr<LPRPlugin> first(Create()), second(Create());
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    first->Start(project.Args());
    second->Start(project.Args());
    std::vector<std::vector<Read>> a, b;
    // Each thread writes only its own vector and uses its own instance. The windows are shared but
    // only cloned, so no lock is needed; the vectors may be compared only after both joins.
    std::thread ta([&] { a = readAll(*first); });
    std::thread tb([&] { b = readAll(*second); });
    ta.join();
    tb.join();
    EXPECT_EQ(expected, plates(a));
    EXPECT_EQ(expected, plates(b));
    first->Stop();
    second->Stop();
}

} // namespace
