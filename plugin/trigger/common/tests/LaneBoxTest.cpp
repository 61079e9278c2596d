/*
 * Runs a table of per mille lane boxes through LaneBoxRect and compares the pixel rectangles,
 * covering swapped, outlying and huge corners as well as boxes too small to use.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "LaneBox.h"

namespace {

struct BoxCase {
    const char* name;
    int width, height;
    // Both x values come before both y values: 250, 750, 100, 600 on 640 x 480 spans x 160 to 480
    // and y 48 to 288.
    int x1, x2, y1, y2;
    cv::Rect expected;
};

// Found by GoogleTest through the argument's namespace, so a failing case is reported by its name
// instead of its raw bytes.
void PrintTo(const BoxCase& c, std::ostream* os) { *os << c.name; }

class LaneBox : public ::testing::TestWithParam<BoxCase> {};

}  // namespace

TEST_P(LaneBox, InPixelsOfTheFrame)
{
    const BoxCase& c = GetParam();
    EXPECT_EQ(trigger::LaneBoxRect(c.width, c.height, c.x1, c.x2, c.y1, c.y2), c.expected);
}

// In the case under four pixels, 100 and 104 per mille of 640 become 64 and 66, and the width of 2
// rounds down to 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, LaneBox,
    ::testing::Values(
        BoxCase{"WholeFrame", 1000, 500, 0, 1000, 0, 1000, cv::Rect(0, 0, 1000, 500)},
        BoxCase{"SidesRoundedDownToFours", 1002, 502, 0, 1000, 0, 1000, cv::Rect(0, 0, 1000, 500)},
        BoxCase{"InnerBox", 640, 480, 250, 750, 100, 600, cv::Rect(160, 48, 320, 240)},
        BoxCase{"SwappedCornersTakenFromTheSmaller", 640, 480, 750, 250, 600, 100, cv::Rect(160, 48, 320, 240)},
        BoxCase{"PastTheFrameEndsAtItsEdge", 640, 480, 500, 1500, 0, 1000, cv::Rect(320, 0, 320, 480)},
        BoxCase{"NegativeValuesStartAtZero", 640, 480, -300, 500, -5, 500, cv::Rect(0, 0, 320, 240)},
        BoxCase{"LessThanFourPixelsLeavesNothing", 640, 480, 100, 104, 0, 1000, cv::Rect()},
        BoxCase{"HugeValuesDoNotOverflow", 30000, 20000, 0, 2147483647, 0, 2147483647, cv::Rect(0, 0, 30000, 20000)},
        BoxCase{"NoFrame", 0, 480, 0, 1000, 0, 1000, cv::Rect()}),
    [](const ::testing::TestParamInfo<BoxCase>& i) { return std::string(i.param.name); });
