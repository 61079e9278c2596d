// Camera settings text, the answer reader, the frame stamp and credential stripping.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <vector>

#include "CameraSettingsText.h"
#include "FrameStamp.h"
#include "UrlUserInfo.h"

namespace {

// The stamp is local time: pin the zone so the table holds wherever the tests run.
class FrameStamp : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("TZ", "Europe/Rome", 1);
        tzset();
    }
};

struct StampCase {
    int year, month, day, hour, minute, second, ms;
    std::vector<unsigned> bytes;
};

TEST_F(FrameStamp, BytesFromLocalTime)
{
    const StampCase cases[] = {
        {2014, 3, 5, 14, 7, 9, 250, {0xAA, 0xBB, 0x05, 0x02, 0x07, 0xDE, 0x0E, 0x07, 0x09, 0x00, 0xFA, 0x69}},
        {2013, 12, 31, 23, 59, 59, 999, {0xAA, 0xBB, 0x1F, 0x0B, 0x07, 0xDD, 0x17, 0x3B, 0x3B, 0x03, 0xE7, 0xEA}},
        {2000, 1, 1, 0, 0, 0, 0, {0xAA, 0xBB, 0x01, 0x00, 0x07, 0xD0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
    };
    for (const StampCase& c : cases) {
        const wxDateTime t(static_cast<wxDateTime::wxDateTime_t>(c.day),
                           static_cast<wxDateTime::Month>(c.month - 1), c.year,
                           static_cast<wxDateTime::wxDateTime_t>(c.hour),
                           static_cast<wxDateTime::wxDateTime_t>(c.minute),
                           static_cast<wxDateTime::wxDateTime_t>(c.second),
                           static_cast<wxDateTime::wxDateTime_t>(c.ms));
        unsigned char out[kFrameStampSize + 2] = {};
        out[kFrameStampSize] = 0x5A;
        WriteFrameStamp(out, t);
        std::vector<unsigned> got(out, out + kFrameStampSize);
        std::vector<unsigned> want = c.bytes;
        if (c.year == 2000) {   // checksum of the third case computed here
            unsigned sum = 0;
            for (int i = 0; i < 11; ++i) sum += want[i];
            want[11] = sum & 0xFF;
        }
        EXPECT_EQ(got, want) << c.year << "-" << c.month << "-" << c.day;
        EXPECT_EQ(out[kFrameStampSize], 0x5A) << "wrote past the stamp";
    }
}

TEST(CameraSettingsText, DescriptionCarriesCurrentValuesInOrder)
{
    CameraSettings s;
    s.address = "http://cam/cgi-bin/mjpeg";
    s.user = "root";
    s.password = "pw";
    s.maxFps = 12;
    const wxString text = CameraSettingsText("URI:", "Username:", s);
    const wxString want =
        "<CAMERAPLUGIN>\n<TITLE>Video Settings<\\TITLE>\n"
        "<PARAMETER>\n<NAME>URI:<\\NAME>\n<TYPE>STRING<\\TYPE>\n<DEFAULT>http://cam/cgi-bin/mjpeg<\\DEFAULT>\n<\\PARAMETER>\n"
        "<PARAMETER>\n<NAME>Username:<\\NAME>\n<TYPE>STRING<\\TYPE>\n<DEFAULT>root<\\DEFAULT>\n<\\PARAMETER>\n"
        "<PARAMETER>\n<NAME>Password<\\NAME>\n<TYPE>PASSWORD<\\TYPE>\n<DEFAULT>pw<\\DEFAULT>\n<\\PARAMETER>\n"
        "<PARAMETER>\n<NAME>Max FPS (0-30)<\\NAME>\n<TYPE>INT<\\TYPE>\n<SEL><\\SEL>\n<DEFAULT>12<\\DEFAULT>\n<\\PARAMETER>\n"
        "<\\CAMERAPLUGIN>\n";
    EXPECT_EQ(text, want);
}

TEST(CameraSettingsText, AnswerValuesTakenInOrderUntilOneIsMissing)
{
    struct Case {
        const char* answer;
        const char* address;
        const char* user;
        const char* password;
        int fps;
    };
    const Case cases[] = {
        {"<RETURN>\n<PARAMETER>\n<NAME>a<\\NAME>\n<TYPE>STRING<\\TYPE>\n<VALUE>http://h/p<\\VALUE>\n<\\PARAMETER>\n"
         "<PARAMETER>\n<VALUE>u<\\VALUE>\n<\\PARAMETER>\n<PARAMETER>\n<VALUE>p w<\\VALUE>\n<\\PARAMETER>\n"
         "<PARAMETER>\n<VALUE>7<\\VALUE>\n<\\PARAMETER>\n<\\RETURN>\n",
         "http://h/p", "u", "p w", 7},
        {"<VALUE>a<\\VALUE><VALUE>b<\\VALUE>", "a", "b", "old-pw", 25},
        {"<VALUE>a<\\VALUE><VALUE>b<\\VALUE><VALUE><\\VALUE><VALUE>abc<\\VALUE>", "a", "b", "", 0},
        {"<VALUE>a<\\VALUE><VALUE>b<\\VALUE><VALUE>c<\\VALUE><VALUE> 30fps<\\VALUE>", "a", "b", "c", 30},
        {"<RESET><\\RESET>", "old", "olduser", "old-pw", 25},
        {"<\\VALUE>x<VALUE>y", "old", "olduser", "old-pw", 25},
        {"<VALUE>only-open", "old", "olduser", "old-pw", 25},
    };
    for (const Case& c : cases) {
        CameraSettings s;
        s.address = "old";
        s.user = "olduser";
        s.password = "old-pw";
        ApplyCameraSettingsAnswer(c.answer, s);
        EXPECT_EQ(s.address, c.address) << c.answer;
        EXPECT_EQ(s.user, c.user) << c.answer;
        EXPECT_EQ(s.password, c.password) << c.answer;
        EXPECT_EQ(s.maxFps, c.fps) << c.answer;
    }
}

TEST(UrlUserInfo, CredentialsRemovedFromEveryAddress)
{
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"rtsp://admin:secret@10.0.0.5:554/live", "rtsp://10.0.0.5:554/live"},
        {"Open input RTSP://u:p@w@cam/x and http://a:b@h", "Open input RTSP://cam/x and http://h"},
        // A path holding '@' cannot be told from a password holding '/': it is cut too.
        {"rtsp://cam/path@odd", "rtsp://odd"},
        {"http://user@host", "http://host"},
        // Passwords holding the characters that end an address, and addresses without scheme.
        {"MJPEG DISCONNECT: NO STREAM  http://admin:pa/ss@cam:8080/video admin", "MJPEG DISCONNECT: NO STREAM  http://cam:8080/video admin"},
        {"rtsp://u:a?b#c\"d'e@10.0.0.5/live", "rtsp://10.0.0.5/live"},
        {"Open input u:s3cr/et@10.0.0.5/live", "Open input 10.0.0.5/live"},
        {"\"admin:pw@cam\"", "\"cam\""},
        {"[rtsp @ 0x55d0] method DESCRIBE failed", "[rtsp @ 0x55d0] method DESCRIBE failed"},
        {"no address here", "no address here"},
        {"[tcp] Connection to tcp://127.0.0.1:9 failed", "[tcp] Connection to tcp://127.0.0.1:9 failed"},
        {"trailing ://", "trailing ://"},
    };
    for (const Case& c : cases) EXPECT_EQ(StripUserInfo(c.in), c.out) << c.in;
}

}  // namespace
