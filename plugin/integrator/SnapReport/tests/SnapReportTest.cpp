// SnapReport on a reading lane: pictures named after plate and time, report lines grouped
// into files by 30-second gaps, and the frame list taken by each report.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <opencv2/imgcodecs.hpp>

#include "MyIntegrator.h"
#include "StoreTestSupport.h"

namespace fs = std::filesystem;
using snapreport::MyIntegrator;

namespace {

// One block for each value, all named "x": ApplySnapSettings takes the values by their order, so a
// test leaves one out simply by passing a shorter list.
wxString Answer(const std::vector<std::string>& values)
{
    wxString a = "<INTNAME>Snap1<\\INTNAME><RETURN>\n";
    for (const std::string& v : values)
        a << "<PARAMETER>\n<NAME>x<\\NAME>\n<VALUE>" << wxString::FromUTF8(v) << "<\\VALUE>\n<\\PARAMETER>\n";
    return a + "<\\RETURN>\n";
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A folder that does not exist counts as empty, as the iterator would throw on it. Directory order
// is unspecified, hence the sort; the names begin with the day, so they sort by time only within
// one day.
std::vector<std::string> Reports(const std::string& folder)
{
    std::vector<std::string> names;
    if (!fs::exists(folder)) return names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(SnapReportSettings, ThreeValuesAndTheReset)
{
    MyIntegrator in(Clock::System(), "/tmp");
    EXPECT_EQ(in.SetSettings(Answer({"pics", "No", "reports"})), 1);
    EXPECT_EQ(in.settings.instanceName, "Snap1");
    EXPECT_EQ(in.settings.imagesFolder, "pics");
    EXPECT_EQ(in.settings.useSubfolders, 0);
    EXPECT_EQ(in.settings.reportFolder, "reports");
    // The third value is missing, so the call fails, yet the two values before it have already
    // been applied.
    EXPECT_EQ(in.SetSettings(Answer({"other", "Yes"})), -1);
    EXPECT_EQ(in.settings.imagesFolder, "other");
    EXPECT_EQ(in.settings.useSubfolders, 1);
    EXPECT_EQ(in.SetSettings("<RESET><\\RESET>"), 1);
    EXPECT_EQ(in.settings.imagesFolder, "C:\\img");
    EXPECT_EQ(in.settings.reportFolder, "C:\\report");
    // The reset restores the defaults of everything but the instance name.
    EXPECT_EQ(in.settings.instanceName, "Snap1");
    // 7 is neither No nor Yes; building the description puts it back to 1 in the settings
    // themselves.
    in.settings.useSubfolders = 7;
    const wxString d = in.GetSettings(0);
    EXPECT_EQ(in.settings.useSubfolders, 1);
    EXPECT_NE(d.Find("<NAME>Report file:<\\NAME>\n<TYPE>FOLDER<\\TYPE>\n<SEL> <\\SEL>\n<DEFAULT>C:\\report<\\DEFAULT>"),
              wxNOT_FOUND) << d;
}

class SnapReportLane : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Local times must not depend on the machine's zone; tzset makes the C library take up the
        // new value.
        setenv("TZ", "Europe/Rome", 1);
        tzset();
        // The lambda below reads wall at every call, so a test moves the wall time just by
        // assigning to it.
        wall = wxDateTime(5, wxDateTime::Mar, 2024, 14, 7, 9, 250);
        in = std::make_unique<MyIntegrator>(clock, dir.path(), [this] { return wall; });
    }
    void Begin(const std::string& subfolders = "Yes", const std::string& images = "img")
    {
        ASSERT_EQ(in->SetSettings(Answer({images, subfolders, "report"})), 1);
        // ProcessResult makes the images folder when it is missing but opens the report file
        // without making its folder, so the test has to create that one.
        fs::create_directories(dir.path() + "/report");
        PluginStartArgs args;
        args.placeName = "North";
        args.placeId = 11;
        ASSERT_EQ(in->Start(args), 0);
    }
    int Frame(const char* place = "North")
    {
        std::vector<unsigned char> px(200 * 100 * 3, 100);
        FrameArgs a;
        a.data = px.data();
        a.width = 200;
        a.height = 100;
        // The capture time is 750 ms before wall, so a result shows which of the two it used: the
        // summary says 14:07:08, the file name 14_07_09_250.
        a.time = wxDateTime(5, wxDateTime::Mar, 2024, 14, 7, 8, 500);
        a.laneName = "Lane A";
        a.place = place;
        return in->ProcessFrame(a);
    }
    wxString Report(const char* plate)
    {
        ResultArgs r;
        r.plate = wxString::FromUTF8(plate);
        return in->ProcessResult(r);
    }

    StoreFolder dir;
    // Starting above 30000 makes the first report begin a named file, since Start sets the last
    // write tick to 0; from a lower start the lines would go to report.dat.
    ManualClock clock{100000};
    wxDateTime wall;
    // Declared last and so destroyed first, while the clock and the wall time it refers to still
    // exist.
    std::unique_ptr<MyIntegrator> in;
};

TEST_F(SnapReportLane, EachReadGivesAPictureAReportLineAndASummary)
{
    Begin();
    EXPECT_EQ(Frame(), 1);
    EXPECT_EQ(Frame(), 2);
    const std::string day = dir.path() + "/img/05_03_2024";
    const std::string picture = day + "/AB_12-05_03_2024_14_07_09_250.jpg";
    // The star becomes a question mark in the summary and an underscore in the file name.
    EXPECT_EQ(Report("AB*12"), wxString::FromUTF8("AB?12::Snap1::05-03-2024 14:07:08::" + picture + "::-"));
    const cv::Mat jpeg = cv::imread(picture);
    ASSERT_FALSE(jpeg.empty());
    EXPECT_EQ(jpeg.cols, 200);
    // The frame is grey 100 throughout, so a green value under 30 in row 5 can only come from the
    // band.
    EXPECT_LT(jpeg.at<cv::Vec3b>(5, 1)[1], 30) << "black band";
    // A second read of the same package finds no frame: nothing at all.
    EXPECT_EQ(Report("CD34"), "");
    EXPECT_EQ(in->FrameCount(), 0u);

    // The host's empty read: seven question marks, seven underscores in the name.
    Frame();
    // One blank is shorter than two characters, which is what turns the plate into question marks.
    const wxString empty = Report(" ");
    const std::string emptyPicture = day + "/_______-05_03_2024_14_07_09_250.jpg";
    EXPECT_EQ(empty, wxString::FromUTF8("???????::Snap1::05-03-2024 14:07:08::" + emptyPicture + "::-"));
    EXPECT_TRUE(fs::exists(emptyPicture));

    const std::vector<std::string> files = Reports(dir.path() + "/report");
    ASSERT_EQ(files, std::vector<std::string>{"report_05_03_2024_14_07_09.dat"});
    EXPECT_EQ(ReadFile(dir.path() + "/report/" + files[0]),
              picture + " 05-03-2024 14-07-09-250 AB?12\n" + emptyPicture + " 05-03-2024 14-07-09-250 ???????\n");
}

TEST_F(SnapReportLane, ReportsMoreThanThirtySecondsApartBeginANewFile)
{
    Begin();
    // afterMs counts from the report before, seconds from the start. The third report comes 59 s
    // after the first but only 30000 ms after the second, so the file goes on; the gap of 31000 ms
    // ends it.
    const struct { std::uint32_t afterMs; int seconds; size_t files; } steps[] = {
        {0, 0, 1}, {29000, 29, 1}, {30000, 59, 1}, {31000, 90, 2}};
    for (const auto& s : steps) {
        clock.Advance(s.afterMs);
        // The tick clock decides when a file ends and the wall time names it; they are
        // independent, so both must be moved.
        wall = wxDateTime(5, wxDateTime::Mar, 2024, 14, 7, 9, 250) + wxTimeSpan::Seconds(s.seconds);
        Frame();
        EXPECT_NE(Report("AB12"), "");
        EXPECT_EQ(Reports(dir.path() + "/report").size(), s.files) << s.seconds;
    }
    const std::vector<std::string> files = Reports(dir.path() + "/report");
    ASSERT_EQ(files.size(), 2u);
    // 14:07:09 plus 90 s is 14:08:39.
    EXPECT_EQ(files[1], "report_05_03_2024_14_08_39.dat") << "named after the report that began it";
    const std::string first = ReadFile(dir.path() + "/report/" + files[0]);
    EXPECT_EQ(std::count(first.begin(), first.end(), '\n'), 3);
}

TEST_F(SnapReportLane, SceneFramesAreNotKeptAndFoldersFollowTheSettings)
{
    Begin("No");
    // The counter has not moved yet, and a marked frame returns it as it stands.
    EXPECT_EQ(Frame("<VIEWMARK>"), 0);
    EXPECT_EQ(Report("AB12"), "") << "a scene lane's frame is not kept";
    Frame();
    const wxString s = Report("AB12");
    EXPECT_TRUE(s.Contains(wxString::FromUTF8("::" + dir.path() + "/img/AB12-05_03_2024_14_07_09_250.jpg::"))) << s;
    EXPECT_TRUE(fs::exists(dir.path() + "/img/AB12-05_03_2024_14_07_09_250.jpg"));

    // A plate from outside cannot choose the picture's folder; an empty images folder gives
    // no picture and an empty path.
    Frame();
    // Each dot and slash turns into an underscore: "../../" gives six, and the slash before x one
    // more.
    const wxString up = Report("../../etc/x");
    EXPECT_TRUE(up.Contains(wxString::FromUTF8(dir.path() + "/img/______etc_x-"))) << up;
    // No new Start is needed, as each report resolves its folders from the current settings.
    ASSERT_EQ(in->SetSettings(Answer({"", "Yes", "report"})), 1);
    Frame();
    EXPECT_EQ(Report("EF56"), "EF56::Snap1::05-03-2024 14:07:08::::-");
    const std::string report = ReadFile(dir.path() + "/report/" + Reports(dir.path() + "/report")[0]);
    // With no picture the line begins with the blank that follows the path. The line break before
    // it shows that it was appended to the same file, the tick clock having stood still.
    EXPECT_NE(report.find("\n 05-03-2024 14-07-09-250 EF56\n"), std::string::npos) << report;
}

} // namespace
