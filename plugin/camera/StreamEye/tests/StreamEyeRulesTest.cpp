// StreamEye's pure rules: credentials in the stream address and the frame-rate gate.
#include <gtest/gtest.h>

#include "StreamAddress.h"

namespace {

TEST(StreamAddress, CredentialsGoRightAfterTheScheme)
{
    struct Case {
        const char* address;
        const char* user;
        const char* password;
        const char* full;
    };
    const Case cases[] = {
        {"rtsp://10.0.0.5/live", "admin", "pw", "rtsp://admin:pw@10.0.0.5/live"},
        {"RtSp://cam:554/a", "u", "p", "RtSp://u:p@cam:554/a"},
        {"rtsp://cam/a", "u", "", "rtsp://u:@cam/a"},
        {"rtsp://cam/a", "", "", "rtsp://:@cam/a"},
        {"rtsp://cam/a", "us er", "p@ss:w/rd%", "rtsp://us%20er:p%40ss%3Aw%2Frd%25@cam/a"},
        {"http://cam/a", "u", "p", "http://cam/a"},
        {"cam/a", "u", "p", "cam/a"},
        {"", "u", "p", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(FullStreamAddress(c.address, c.user, c.password), c.full) << c.address;
}

TEST(FrameGate, DeliversOnlyAfterTheFramePeriod)
{
    struct Case {
        int fps;
        std::uint32_t last, now;
        bool due;
    };
    const Case cases[] = {
        {5, 1000, 1150, false}, {5, 1000, 1200, false}, {5, 1000, 1201, true},
        {25, 0, 40, false},     {25, 0, 41, true},      {30, 0, 34, true},
        {1000, 5, 6, false},    {1000, 5, 7, true},     {2000, 5, 6, true},
        {0, 0, 100000, false},  {-5, 0, 100000, false}, {5, 0xFFFFFF00u, 0x00000010u, true},
    };
    for (const Case& c : cases) EXPECT_EQ(FrameDue(c.fps, c.last, c.now), c.due) << c.fps << " " << c.last << "->" << c.now;
}

}  // namespace
