// The scene frame ring of the pushed-read integrators and their transit pictures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <vector>

#include <opencv2/imgcodecs.hpp>

#include "DBThread.h"
#include "FrameStamp.h"
#include "SceneFrames.h"
#include "StoreTestSupport.h"
#include "TransitPicture.h"

namespace fs = std::filesystem;

namespace {

// Pins the local time zone, since the tests build their times from local calendar parts and
// compare dated names and texts.
class SceneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The tzset call below makes the C library take up the new TZ value. The setting stays for
        // the rest of the process.
        setenv("TZ", "Europe/Rome", 1);
        tzset();
    }
};

// A frame of one colour, three bytes a pixel in RGB order. It owns the bytes, and Args hands out a
// bare pointer to them, so the object must outlive the FrameArgs and bytes must not be resized in
// between.
struct Pixels {
    std::vector<unsigned char> bytes;
    int width, height;
    Pixels(int w, int h, unsigned char r = 90, unsigned char g = 90, unsigned char b = 90)
        : bytes(static_cast<size_t>(w) * h * 3), width(w), height(h)
    {
        for (size_t i = 0; i < bytes.size(); i += 3) {
            bytes[i] = r;
            bytes[i + 1] = g;
            bytes[i + 2] = b;
        }
    }
    FrameArgs Args(const wxDateTime& t, const char* place = "<VIEWMARK>")
    {
        FrameArgs a;
        a.data = bytes.data();
        a.width = width;
        a.height = height;
        a.time = t;
        a.laneName = "Scene";
        a.place = place;
        return a;
    }
};

// Local time of the zone the fixture pins.
wxDateTime Call() { return wxDateTime(5, wxDateTime::Mar, 2024, 9, 0, 0, 0); }

// Writes a 12-byte stamp at the start of the frame: two marker bytes, day, zero-based month, year
// with the high byte first, the fixed time 10:20:30, milliseconds with the high byte first, and
// the low byte of the sum of those eleven. The year 2023 becomes 7 and 231 (7 * 256 + 231), 999 ms
// become 3 and 231. The buffer must hold at least 12 bytes.
void Stamp(Pixels& p, int day, int month0, int year, int ms)
{
    unsigned char* s = p.bytes.data();
    s[0] = 0xAA; s[1] = 0xBB; s[2] = static_cast<unsigned char>(day); s[3] = static_cast<unsigned char>(month0);
    s[4] = static_cast<unsigned char>(year / 256); s[5] = static_cast<unsigned char>(year % 256);
    s[6] = 10; s[7] = 20; s[8] = 30;
    s[9] = static_cast<unsigned char>(ms / 256); s[10] = static_cast<unsigned char>(ms % 256);
    unsigned sum = 0;
    for (int i = 0; i < 11; ++i) sum += s[i];
    s[11] = static_cast<unsigned char>(sum & 0xFF);
}

TEST_F(SceneTest, CaptureTimeFromTheStampOrTheCall)
{
    struct Case {
        const char* what;
        int w, h, day, month0, year, ms;
        bool zeroCheck;
        bool stamped;
    };
    // A stamp counts only when check byte, ranges and frame size all hold; otherwise the frame is
    // still made, with the time of the call. Four pixels give exactly the 12 bytes needed, two
    // give 6.
    const Case cases[] = {
        {"day 31", 8, 8, 31, 11, 2023, 5, false, true},
        {"month 0 is January", 8, 8, 2, 0, 2024, 999, false, true},
        {"check byte 0", 8, 8, 2, 0, 2024, 5, true, false},
        {"millisecond 1000", 8, 8, 2, 0, 2024, 1000, false, false},
        {"a frame of four pixels holds the stamp only just", 4, 1, 2, 0, 2024, 5, false, true},
        {"a frame of two pixels is too small", 2, 1, 2, 0, 2024, 5, false, false},
    };
    for (const Case& c : cases) {
        Pixels p(c.w, c.h);
        // Stamp writes 12 bytes, more than the 6 of the two-pixel frame; the buffer grows for that
        // while width and height still describe the small frame.
        p.bytes.resize(std::max<size_t>(p.bytes.size(), 12));
        Stamp(p, c.day, c.month0, c.year, c.ms);
        // The right sum here is 663, whose low byte is 151, so 0 is a wrong check byte.
        if (c.zeroCheck) p.bytes[11] = 0;
        const std::optional<SceneFrame> f = MakeSceneFrame(p.Args(Call()), 7, 0, true);
        ASSERT_TRUE(f) << c.what;
        if (!c.stamped) {
            EXPECT_TRUE(f->captureTime.IsEqualTo(Call())) << c.what;
            continue;
        }
        const wxDateTime::Tm tm = f->captureTime.GetTm();
        EXPECT_EQ(tm.mday, c.day) << c.what;
        EXPECT_EQ(static_cast<int>(tm.mon), c.month0) << c.what;
        EXPECT_EQ(tm.year, c.year) << c.what;
        EXPECT_EQ(tm.msec, c.ms) << c.what;
        // The stamp bytes stay in the kept image.
        EXPECT_EQ(f->image.data[0], 0xAA) << c.what;
    }
    FrameArgs none;
    EXPECT_FALSE(MakeSceneFrame(none, 0, 0, true));
}

// Age is counted on the ManualClock between intakes, not from the frames' own times, which are all
// the same here.
TEST_F(SceneTest, TheRingKeepsFramesByAgeAndOnlyOfTheSceneLane)
{
    ManualClock clock(100000);
    SceneRecorder rec(clock);
    SceneSettings s;   // pre 0, post 0: one second of frames
    Pixels p(16, 12);
    ASSERT_TRUE(rec.Intake(p.Args(Call(), "North"), false, 1, s));
    EXPECT_EQ(rec.RingSize(), 0u) << "a reading lane's frame is not kept";
    rec.Intake(p.Args(Call()), true, 0, s);
    clock.Advance(600);
    rec.Intake(p.Args(Call()), true, 0, s);
    clock.Advance(400);
    rec.Intake(p.Args(Call()), true, 0, s);   // the first is now 1000 ms old: kept
    EXPECT_EQ(rec.RingSize(), 3u);
    clock.Advance(1);
    // The ring now holds the frames of 100600, 101000 and 101001; the new one makes up for the one
    // dropped.
    rec.Intake(p.Args(Call()), true, 0, s);   // 1001 ms: gone
    EXPECT_EQ(rec.RingSize(), 3u);
    EXPECT_EQ(rec.PendingCount(), 0u);
    // With pre 1, post 2, delay 100: 1 * 3 * 100 * 5 + 1000 = 2500 ms.
    s.preFrames = 1;
    s.postFrames = 2;
    s.framesDelay = 100;
    clock.Advance(2499);
    // At 103500 the frame of 100600 is 2900 ms old and goes; those of 101000 and 101001 are 2500
    // and 2499 ms old and stay beside the new one.
    rec.Intake(p.Args(Call()), true, 0, s);
    EXPECT_EQ(rec.RingSize(), 3u) << "2500 ms old is still kept";
    clock.Advance(2);
    rec.Intake(p.Args(Call()), true, 0, s);
    EXPECT_EQ(rec.RingSize(), 2u);
    rec.ClearRing();
    EXPECT_EQ(rec.RingSize(), 0u);
    EXPECT_FALSE(rec.Newest());
}

TEST_F(SceneTest, PendingSavesPickTheNearestFramesAndNameThemAfterTheRead)
{
    StoreFolder dir;
    ManualClock clock(50000);
    wxDateTime today(6, wxDateTime::Mar, 2024, 0, 0, 30, 0);   // saved just after midnight
    // The recorder asks this callable for the day of the save, so the date of the folder can
    // differ from that of the read.
    SceneRecorder rec(clock, [&] { return today; });
    TransitStoreSettings ss;
    DBThread store(ss, dir.path());   // not run: the rows stay queued for the test to count
    SceneSettings s;
    s.preFrames = 1;
    s.postFrames = 1;
    s.framesDelay = 500;
    s.folder = dir.path() + "/scene";
    fs::create_directories(s.folder);
    s.siteName = "North";
    s.siteId = 11;
    s.store = &store;
    const wxDateTime read(5, wxDateTime::Mar, 2024, 23, 59, 59, 900);
    // Frames at read - 600 (red), read - 400 (green), read + 300 (blue): the pre target
    // (read - 500) is 100 ms from both red and green; the older, red, wins.
    Pixels red(40, 30, 250, 0, 0), green(40, 30, 0, 250, 0), blue(40, 30, 0, 0, 250);
    rec.Intake(red.Args(read - wxTimeSpan::Milliseconds(600)), true, 0, s);
    rec.Intake(green.Args(read - wxTimeSpan::Milliseconds(400)), true, 0, s);
    rec.Intake(blue.Args(read + wxTimeSpan::Milliseconds(300)), true, 0, s);
    // The plate goes into file names: the dots, slash and star turn into underscores, so ../AB*1
    // becomes ___AB_1 and adds no folder step to the path.
    rec.RegisterSave("../AB*1", read);
    // The comparison is strict: at exactly 1 * 500 ms the save still waits; at 501 ms the next
    // intake carries it out.
    clock.Advance(500);
    rec.Intake(blue.Args(read + wxTimeSpan::Milliseconds(300)), true, 0, s);
    EXPECT_EQ(rec.PendingCount(), 1u) << "due only once post x delay has passed";
    clock.Advance(1);
    rec.Intake(blue.Args(read + wxTimeSpan::Milliseconds(300)), true, 0, s);
    EXPECT_EQ(rec.PendingCount(), 0u);

    // The folder is dated with the day of the save; the names carry the read time.
    const std::string folder = s.folder + "/06_03_2024";
    const std::string base = folder + "/___AB_1-05_03_2024_23_59_59_900-";
    for (int seq = 1; seq <= 3; ++seq)
        EXPECT_TRUE(fs::exists(base + "0" + std::to_string(seq) + ".jpg")) << base << seq;
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 3);
    EXPECT_EQ(store.QueuedImages(), 3u);
    // Samples the second row from the bottom, clear of the band and its text. JPEG is lossy, so
    // the checks use thresholds rather than exact colours.
    auto colourBelowBand = [](const std::string& file) {
        const cv::Mat m = cv::imread(file);   // BGR
        return m.at<cv::Vec3b>(m.rows - 2, m.cols / 2);
    };
    const cv::Vec3b pre = colourBelowBand(base + "01.jpg");
    EXPECT_GT(pre[2], 200) << "the older of two equally near frames";
    EXPECT_LT(pre[1], 60);
    const cv::Vec3b at = colourBelowBand(base + "02.jpg");   // read: green is 400 ms off, blue 300
    EXPECT_GT(at[0], 200);
    // The target is read + 500 ms, from which blue is 200 ms away and green 900.
    const cv::Vec3b post = colourBelowBand(base + "03.jpg");
    EXPECT_GT(post[0], 200);
}

TEST_F(SceneTest, AnEmptyRingAtSaveTimeWritesNothingAndDropsTheSave)
{
    StoreFolder dir;
    ManualClock clock(1000);
    SceneRecorder rec(clock);
    SceneSettings s;
    s.postFrames = 1;
    s.framesDelay = 10;
    s.folder = dir.path() + "/scene";
    fs::create_directories(s.folder);
    rec.RegisterSave("AB1", Call());
    clock.Advance(100000);
    Pixels p(8, 8);
    // This intake still works through the due save, although its own frame is not kept.
    rec.Intake(p.Args(Call(), "North"), false, 1, s);   // frames of another lane keep the ring empty
    EXPECT_EQ(rec.PendingCount(), 0u);
    EXPECT_TRUE(fs::is_empty(s.folder));
}

TEST_F(SceneTest, ThePictureHasItsBandItsBoxAndItsCrop)
{
    StoreFolder dir;
    Pixels p(200, 100, 120, 120, 120);
    SceneFrame f = *MakeSceneFrame(p.Args(Call()), 0, 0, false);
    // The outline runs through columns 50 and 110 and rows 40 and 60, both ends included, while
    // the crop is 60 x 20, so the outline spans one pixel more each way than the crop.
    f.x = 50;
    f.y = 40;
    f.width = 60;
    f.height = 20;
    cv::Mat crop;
    const cv::Mat pic = ComposeTransitPicture(f, "North", "AB123CD", &crop);
    ASSERT_EQ(pic.rows, 100);
    ASSERT_EQ(pic.cols, 200);
    // The top tenth is black but for the white text; below it the frame is untouched.
    int white = 0;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 200; ++x) {
            const cv::Vec3b v = pic.at<cv::Vec3b>(y, x);
            if (v[0] > 128 && v[1] > 128 && v[2] > 128) ++white;
            EXPECT_TRUE(v[0] == v[1] && v[1] == v[2]) << x << "," << y;   // black to white only
        }
    EXPECT_GT(white, 0) << "no text in the band";
    EXPECT_EQ(pic.at<cv::Vec3b>(10, 5), cv::Vec3b(120, 120, 120));
    // The box in dark red (RGB order), one pixel wide.
    EXPECT_EQ(pic.at<cv::Vec3b>(40, 80), cv::Vec3b(200, 0, 0));
    EXPECT_EQ(pic.at<cv::Vec3b>(60, 80), cv::Vec3b(200, 0, 0));
    EXPECT_EQ(pic.at<cv::Vec3b>(50, 50), cv::Vec3b(200, 0, 0));
    EXPECT_EQ(pic.at<cv::Vec3b>(50, 110), cv::Vec3b(200, 0, 0));
    EXPECT_EQ(pic.at<cv::Vec3b>(50, 80), cv::Vec3b(120, 120, 120));
    EXPECT_EQ(pic.at<cv::Vec3b>(41, 80), cv::Vec3b(120, 120, 120));
    ASSERT_EQ(crop.cols, 60);
    ASSERT_EQ(crop.rows, 20);
    // This pixel is the corner of the box, which is painted red in pic; grey here proves the
    // order.
    EXPECT_EQ(crop.at<cv::Vec3b>(0, 0), cv::Vec3b(120, 120, 120)) << "the crop is taken before drawing";
    EXPECT_EQ(TransitBannerText(f, "North", "AB123CD"), "Time: 05/03/2024 09:00:00  - North  -  Lane: Scene - Plate: AB123CD");

    // Saved: the picture and the crop beside it.
    const std::string path = dir.path() + "/AB123CD.jpg";
    // 0 means written, -1 that there was no image. The crop's name is the picture's with _roi
    // before the extension.
    EXPECT_EQ(DrawTransitBanner("AB123CD", path, f, "North"), 0);
    const cv::Mat roi = cv::imread(dir.path() + "/AB123CD_roi.jpg");
    EXPECT_EQ(roi.cols, 60);
    EXPECT_EQ(roi.rows, 20);
    EXPECT_EQ(cv::imread(path).cols, 200);

    // A box reaching beyond the image: drawn as far as it lies inside, no crop.
    f.x = 150;
    f.width = 100;
    // crop still holds the first picture's cut-out, so the call has to clear it and not just leave
    // it alone.
    const cv::Mat clipped = ComposeTransitPicture(f, "North", "AB", &crop);
    EXPECT_EQ(clipped.at<cv::Vec3b>(40, 199), cv::Vec3b(200, 0, 0));
    EXPECT_EQ(clipped.at<cv::Vec3b>(50, 150), cv::Vec3b(200, 0, 0));
    EXPECT_TRUE(crop.empty());
    const std::string outside = dir.path() + "/OUT.jpg";
    EXPECT_EQ(DrawTransitBanner("AB", outside, f, "North"), 0);
    EXPECT_TRUE(fs::exists(outside));
    EXPECT_FALSE(fs::exists(dir.path() + "/OUT_roi.jpg"));
    // No image: nothing written.
    SceneFrame none;
    EXPECT_EQ(DrawTransitBanner("AB", dir.path() + "/NONE.jpg", none, "North"), -1);
    EXPECT_FALSE(fs::exists(dir.path() + "/NONE.jpg"));
}

TEST_F(SceneTest, AShortTextIsLimitedByTheBandHeightALongOneByItsWidth)
{
    Pixels p(400, 300, 0, 0, 0);
    SceneFrame f = *MakeSceneFrame(p.Args(Call()), 0, 0, false);
    // Finds the rightmost and lowest bright pixel in the top tenth; -1 means none. The frames are
    // black, so a bright pixel comes from what was drawn.
    auto extent = [](const cv::Mat& m, int& right, int& bottom) {
        right = -1;
        bottom = -1;
        for (int y = 0; y < m.rows / 10; ++y)
            for (int x = 0; x < m.cols; ++x)
                if (m.at<cv::Vec3b>(y, x)[0] > 100) {
                    right = std::max(right, x);
                    bottom = std::max(bottom, y);
                }
    };
    int right = 0, bottom = 0;
    f.laneName = std::string(300, 'W');
    extent(ComposeTransitPicture(f, "S", "AB"), right, bottom);
    EXPECT_GT(right, 300) << "a long text fills the width";
    EXPECT_LT(right, 400);
    Pixels wide(3000, 300, 0, 0, 0);
    SceneFrame g = *MakeSceneFrame(wide.Args(Call()), 0, 0, false);
    // Empty names leave only the fixed words and the time, a text too short to reach the width of
    // 3000 before it fills the 30 rows of the band.
    g.laneName = "";
    const cv::Mat shortOne = ComposeTransitPicture(g, "", "");
    extent(shortOne, right, bottom);
    EXPECT_LT(right, 2000) << "a short text on a wide picture is limited by the band's height";
    EXPECT_GE(bottom, 18) << "a short text is as tall as the band allows";
    EXPECT_LT(bottom, 30);
}

} // namespace
