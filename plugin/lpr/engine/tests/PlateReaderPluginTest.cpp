/*
 * Loads both editions of the reader through the host's plugin manager and reads rendered plates
 * with them, from Start through ClearResults, ProcessFrame and GetResult to Stop. The plugin tests
 * build a Project, a temporary folder with the character model and, if given, a templates file,
 * which is removed with the object. Further tests cover unusual frames, FIFOs in place of the
 * files, and the tagged info text built by LprResultInfo.
 */
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <opencv2/imgproc.hpp>
#include "LPRPlugin.h"
#include "PluginLPRManager.h"
#include "PlateReaderPlugin.h"
#include "RenderText.h"
#include "TaggedText.h"
#include "TestModel.h"
#include "DorvTestPaths.h"

namespace fs = std::filesystem;

namespace {

struct Edition {
    const char* type;
    const char* description;
};
const Edition kEditions[] = {{"PlateReaderMT", "Multithread PlateReader"}, {"PlateReader", "PlateReader"}};

// Instances come from the host's own LPR manager, which scans build/bin/plugin/lpr and loads
// every library with RTLD_LOCAL: both editions live side by side in this process.
LPRPlugin* Create(const char* type) {
    // Both statics are set up at the first call and shared by the tests, so the libraries are
    // scanned once. A failed scan is remembered, and every later call then returns null.
    static PluginLPRManager manager;
    static bool scanned = [] {
        manager.SetProgramFolder(DORV_BIN_DIR);
        return manager.InitList() == 0;
    }();
    return scanned ? manager.GetLPRPlugin(type) : nullptr;
}

struct Project {
    std::string dir;
    explicit Project(const std::string& templates) {
        char d[] = "/tmp/dorv_lprproj_XXXXXX";
        // mkdtemp writes the unique name over the X's in place, hence the writable array instead
        // of a string literal.
        dir = mkdtemp(d);
        fs::copy_file(RenderedModelPath(), dir + "/ocr.dat");
        if (!templates.empty()) std::ofstream(dir + "/templates.xml") << templates;
    }
    ~Project() { fs::remove_all(dir); }
    LprStartArgs Args() const {
        LprStartArgs a;
        a.minCharHeight = 15;
        a.maxCharHeight = 40;
        // The path is handed over even when no such file was written; ocr.dat lies in the same
        // folder and is not passed separately.
        a.templatesFile = wxString::FromUTF8(dir + "/templates.xml");
        return a;
    }
};

// The plate AB123CD fits only the second template, with C for a letter and N for a digit; its
// index is 1, counted from 0.
const char kTemplates[] =
    "<USETEMPL>1<\\USETEMPL><NUMTEMPL>2<\\NUMTEMPL>"
    "<TEMPLATE001><USE>1<\\USE><NUMROW>1<\\NUMROW><TEMPL1>NNNNNNN<\\TEMPL1><ISOCOUNTRY>ZZ<\\ISOCOUNTRY>"
    "<IDCOUNTRY>9<\\IDCOUNTRY><FFMIN>300<\\FFMIN><FFMAX>900<\\FFMAX><\\TEMPLATE001>"
    "<TEMPLATE002><USE>1<\\USE><NUMROW>1<\\NUMROW><TEMPL1>CCNNNCC<\\TEMPL1><ISOCOUNTRY>HR<\\ISOCOUNTRY>"
    "<IDCOUNTRY>385<\\IDCOUNTRY><FFMIN>301<\\FFMIN><FFMAX>900<\\FFMAX><\\TEMPLATE002>";

}  // namespace

TEST(PlateReaderPlugin, BothEditionsLoadSideBySideAndReadARenderedPlate) {
    ASSERT_FALSE(RenderedModelPath().empty());
    Project project(kTemplates);
    cv::Mat frame = RenderText("AB123CD", 420, 140);
    for (const Edition& ed : kEditions) {
        LPRPlugin* lpr = Create(ed.type);
        ASSERT_NE(lpr, nullptr) << ed.type;
        EXPECT_EQ(lpr->GetName(), ed.type);
        EXPECT_EQ(lpr->GetType(), ed.type);
        EXPECT_EQ(lpr->GetDescription(), ed.description);
        EXPECT_EQ(lpr->HasOwnSettingsDialog(), 0);
        ASSERT_EQ(lpr->Start(project.Args()), 0);
        // The second round shows that nothing of the first frame is left after ClearResults: the
        // count must be 1 again, not 2.
        for (int round = 0; round < 2; round++) {
            EXPECT_EQ(lpr->ClearResults(), 0);
            EXPECT_EQ(lpr->ProcessFrame(&frame), 0);
            ASSERT_EQ(lpr->GetResultCount(), 1) << ed.type;
            wxString plate, info;
            int score = 0, rect[4] = {0, 0, 0, 0}, charHeight = 0, templ = -2;
            ASSERT_EQ(lpr->GetResult(0, &plate, &score, rect, &charHeight, &templ, &info), 0);
            EXPECT_EQ(plate, "AB123CD") << ed.type;
            EXPECT_GT(score, 7 * 30);
            EXPECT_NEAR(charHeight, 30, 4);
            EXPECT_GT(rect[2], 100);
            EXPECT_LT(rect[0] + rect[2], frame.cols + 1);
            EXPECT_EQ(templ, 1);
            EXPECT_EQ(GetTagInt(info, "NUMROW"), 1);
            EXPECT_EQ(GetTagInt(info, "CID"), 385);
            EXPECT_EQ(GetTagValue(info, "CLAB"), "HR");
            EXPECT_EQ(GetTagValue(info, "LISTTEMPL"), "CCNNNCC");
            // The middle of the template's form factor range: (301 + 900) / 2 = 600 in whole
            // numbers.
            EXPECT_EQ(GetTagInt(info, "FFBEST"), 600);
            EXPECT_GT(GetTagInt(info, "PERC"), 50);
            wxString orig = GetTagValue(info, "ORIG");
            orig.Replace(".", "");
            EXPECT_EQ(orig, "CCNNNCC") << info;  // the spacing of the rendering gives gap dots
            EXPECT_EQ(GetTagValue(info, "BESTTEMPL"), GetTagValue(info, "ORIG"));
            EXPECT_FALSE(info.Contains("\n"));
            wxString again;
            lpr->GetResult(0, &plate, &score, rect, &charHeight, &templ, &again);
            EXPECT_EQ(again, info);
            // With one result, 1 is the first index past the end. A bad index must also overwrite
            // the values left by the good call with neutral ones.
            for (int bad : {-1, 1}) {
                EXPECT_EQ(lpr->GetResult(bad, &plate, &score, rect, &charHeight, &templ, &info), -1);
                EXPECT_EQ(plate, "-");
                EXPECT_EQ(info, " ");
                EXPECT_EQ(score, 0);
                EXPECT_EQ(templ, -1);
                EXPECT_EQ(rect[2], 0);
            }
        }
        EXPECT_EQ(lpr->ClearResults(), 0);
        EXPECT_EQ(lpr->GetResultCount(), 0);
        lpr->Stop();
        // The instance belongs to the caller, which stops it before deleting it.
        delete lpr;
    }
}

TEST(PlateReaderPlugin, WithoutTemplatesTheInfoSaysSo) {
    ASSERT_FALSE(RenderedModelPath().empty());
    Project project("");
    LPRPlugin* lpr = Create("PlateReaderMT");
    ASSERT_NE(lpr, nullptr);
    ASSERT_EQ(lpr->Start(project.Args()), 0);
    cv::Mat frame = RenderText("AB123CD", 420, 140);
    lpr->ProcessFrame(&frame);
    ASSERT_EQ(lpr->GetResultCount(), 1);
    wxString plate, info;
    int score, rect[4], ch, templ;
    lpr->GetResult(0, &plate, &score, rect, &ch, &templ, &info);
    EXPECT_EQ(templ, -1);
    wxString n = "TEMPL. NOT USED";
    // FFORIG is copied from the answer itself because it depends on the rendering; the check
    // further down bounds it separately.
    wxString expected = wxString::Format(
        "<NUMROW>0<\\NUMROW><CID>-1<\\CID><CLAB>%s<\\CLAB><LISTTEMPL>%s<\\LISTTEMPL><BESTTEMPL>%s<\\BESTTEMPL>"
        "<FFBEST>0<\\FFBEST><PERC>0<\\PERC><ORIG>%s<\\ORIG><FFORIG>%d<\\FFORIG>",
        n, n, n, n, GetTagInt(info, "FFORIG"));
    EXPECT_EQ(info, expected);
    EXPECT_GT(GetTagInt(info, "FFORIG"), 250);
    lpr->Stop();
    delete lpr;
}

TEST(PlateReaderPlugin, FramesTheEngineCannotTakeAreNotReadAndNothingEscapes) {
    ASSERT_FALSE(RenderedModelPath().empty());
    Project project(kTemplates);
    const cv::Mat good = RenderText("AB123CD", 420, 140);
    std::vector<cv::Mat> bad;
    for (int type : {CV_8UC2, CV_8UC(5), CV_16UC1, CV_32FC3}) {
        cv::Mat m(140, 420, type);
        std::memset(m.data, 90, m.total() * m.elemSize());
        bad.push_back(m);
    }
    bad.push_back(cv::Mat());
    for (const Edition& ed : kEditions) {
        SCOPED_TRACE(ed.type);
        std::unique_ptr<LPRPlugin> lpr(Create(ed.type));
        ASSERT_NE(lpr, nullptr);
        ASSERT_EQ(lpr->Start(project.Args()), 0);
        for (cv::Mat& frame : bad) {
            EXPECT_EQ(lpr->ClearResults(), 0);
            // The engine's own ProcessImage answers -1 for a 16-bit frame, but the plugin returns
            // 0 and shows such a frame as one without results.
            EXPECT_EQ(lpr->ProcessFrame(&frame), 0) << frame.type();
            EXPECT_EQ(lpr->GetResultCount(), 0);
        }
        EXPECT_EQ(lpr->ProcessFrame(nullptr), 0);
        // A four-channel picture is read as colour; the reader still works after the others.
        cv::Mat bgra;
        cv::cvtColor(good, bgra, cv::COLOR_GRAY2BGRA);
        for (const cv::Mat* frame : std::initializer_list<const cv::Mat*>{&good, &bgra}) {
            cv::Mat copy = frame->clone();
            lpr->ClearResults();
            EXPECT_EQ(lpr->ProcessFrame(&copy), 0);
            ASSERT_EQ(lpr->GetResultCount(), 1) << frame->channels();
            wxString plate;
            // Outputs the caller does not want may be null.
            lpr->GetResult(0, &plate, nullptr, nullptr, nullptr, nullptr, nullptr);
            EXPECT_EQ(plate, "AB123CD");
        }
        lpr->Stop();
    }
}

TEST(PlateReaderPlugin, StartDoesNotWaitOnAFifoInPlaceOfItsFiles) {
    ASSERT_FALSE(RenderedModelPath().empty());
    Project project("");
    // mkfifo fails on an existing name, so the copied model has to go first; templates.xml was
    // never written for this project.
    fs::remove(project.dir + "/ocr.dat");
    ASSERT_EQ(mkfifo((project.dir + "/ocr.dat").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo((project.dir + "/templates.xml").c_str(), 0600), 0);
    std::unique_ptr<LPRPlugin> lpr(Create("PlateReaderMT"));
    ASSERT_NE(lpr, nullptr);
    // Opening a FIFO for reading normally blocks until a writer comes, so Start runs on another
    // thread and the test can give up after 20 seconds.
    auto started = std::async(std::launch::async, [&] { return lpr->Start(project.Args()); });
    if (started.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        for (const char* name : {"/ocr.dat", "/templates.xml"}) {
            // Opening the other end lets a stuck reader go on, and closing it gives that reader
            // end of file. O_NONBLOCK keeps this open from blocking in turn: without a reader it
            // fails, hence the check of fd.
            const int fd = open((project.dir + name).c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) close(fd);
        }
        // The thread still uses lpr and project, so it must end before the failure leaves the test
        // and destroys them.
        started.wait();
        FAIL() << "Start waited on a FIFO";
    }
    EXPECT_EQ(started.get(), 0);
    lpr->Stop();
}

// In the first case the rows CC and NNNN are joined by #, and FFBEST is (301 + 400) / 2 = 350. In
// the second, without a match, the template fields get placeholders, the list being just the #
// between two empty rows, but ORIG keeps the original mask. In the third, with templates off, the
// index 0 is ignored and even NUMROW and ORIG lose their values. FFORIG is 512 throughout.
TEST(LprResultInfo, Variants) {
    CandidatoTarga c;
    c.formFactor = 512;
    c.rowCount = 2;
    c.originalRead.readMask = "CC#NNNN";
    struct Case { bool on; int templateIndex; const char* expected; } cases[] = {
        {true, 0,
         "<NUMROW>2<\\NUMROW><CID>33<\\CID><CLAB>F<\\CLAB><LISTTEMPL>CC#NNNN<\\LISTTEMPL><BESTTEMPL>CC#NNNN<\\BESTTEMPL>"
         "<FFBEST>350<\\FFBEST><PERC>88<\\PERC><ORIG>CC#NNNN<\\ORIG><FFORIG>512<\\FFORIG>"},
        {true, -1,
         "<NUMROW>2<\\NUMROW><CID>-1<\\CID><CLAB>UNDEF<\\CLAB><LISTTEMPL>#<\\LISTTEMPL><BESTTEMPL>-<\\BESTTEMPL>"
         "<FFBEST>0<\\FFBEST><PERC>0<\\PERC><ORIG>CC#NNNN<\\ORIG><FFORIG>512<\\FFORIG>"},
        {false, 0,
         "<NUMROW>0<\\NUMROW><CID>-1<\\CID><CLAB>TEMPL. NOT USED<\\CLAB><LISTTEMPL>TEMPL. NOT USED<\\LISTTEMPL>"
         "<BESTTEMPL>TEMPL. NOT USED<\\BESTTEMPL><FFBEST>0<\\FFBEST><PERC>0<\\PERC><ORIG>TEMPL. NOT USED<\\ORIG>"
         "<FFORIG>512<\\FFORIG>"},
    };
    for (const Case& k : cases) {
        // c is shared by the cases, so both template fields are reset; otherwise the second case
        // would still carry the values of the first.
        c.bestRead = PlateTemplate();
        c.bestTemplate = PlateTemplate();
        c.bestRead.templateIndex = k.templateIndex;
        if (k.templateIndex >= 0) {
            c.bestRead.readMask = "CC#NNNN";
            c.bestRead.score = 88;
            c.bestTemplate.templ1 = "CC";
            c.bestTemplate.templ2 = "NNNN";
            c.bestTemplate.isoCountry = "F";
            c.bestTemplate.idCountry = 33;
            c.bestTemplate.ffMin = 301;
            c.bestTemplate.ffMax = 400;
        }
        EXPECT_EQ(MyLPR::LprResultInfo(c, k.on), k.expected);
    }
}
