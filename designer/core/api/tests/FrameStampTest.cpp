/*
 * Checks the twelve-byte date and time stamp at the start of a frame from both sides.
 * WriteFrameStamp output is read back with ReadFrameStamp, and frames built by hand with Stamped
 * cover the field limits, the marker and the check byte. The fixture fixes the time zone first,
 * because the stamps hold local calendar fields.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <vector>

#include "FrameStamp.h"

namespace {

class FrameStampReader : public ::testing::Test {
protected:
    void SetUp() override
    {
        // tzset makes the C library pick up the new TZ value; the results then don't depend on the
        // zone of the machine.
        setenv("TZ", "Europe/Rome", 1);
        tzset();
    }
};

// Lays out a stamp by hand, independently of WriteFrameStamp: marker, day, month from 0, year,
// time and milliseconds. Year and milliseconds take two bytes, high byte first, so 2023 is 7 and
// 231. Out-of-range fields are stored as given, and size must be at least 12.
std::vector<unsigned char> Stamped(int day, int month0, int year, int hour, int minute, int second, int ms,
                                   std::size_t size = 64)
{
    std::vector<unsigned char> f(size, 0x40);
    f[0] = 0xAA;
    f[1] = 0xBB;
    f[2] = static_cast<unsigned char>(day);
    f[3] = static_cast<unsigned char>(month0);
    f[4] = static_cast<unsigned char>(year / 256);
    f[5] = static_cast<unsigned char>(year % 256);
    f[6] = static_cast<unsigned char>(hour);
    f[7] = static_cast<unsigned char>(minute);
    f[8] = static_cast<unsigned char>(second);
    f[9] = static_cast<unsigned char>(ms / 256);
    f[10] = static_cast<unsigned char>(ms % 256);
    // The check byte is the low byte of the sum of the eleven bytes before it, marker included.
    // For 1 April 2023, 01:02:03.004 the sum is 609, which gives 97.
    unsigned sum = 0;
    for (int i = 0; i < 11; ++i) sum += f[i];
    f[11] = static_cast<unsigned char>(sum & 0xFF);
    return f;
}

TEST_F(FrameStampReader, WrittenStampsReadBackToTheMillisecond)
{
    const wxDateTime times[] = {
        wxDateTime(5, wxDateTime::Mar, 2014, 14, 7, 9, 250),
        wxDateTime(31, wxDateTime::Dec, 2013, 23, 59, 59, 999),
        wxDateTime(1, wxDateTime::Jan, 2000, 0, 0, 0, 0),
        wxDateTime(29, wxDateTime::Feb, 2024, 12, 30, 0, 7),
    };
    for (const wxDateTime& t : times) {
        std::vector<unsigned char> f(100, 0);
        WriteFrameStamp(f.data(), t);
        const std::optional<wxDateTime> got = ReadFrameStamp(f.data(), f.size());
        ASSERT_TRUE(got.has_value()) << t.FormatISOCombined();
        EXPECT_EQ(got->GetValue(), t.GetValue()) << t.FormatISOCombined();
    }
}

TEST_F(FrameStampReader, TableOfStamps)
{
    struct Case {
        const char* what;
        std::vector<unsigned char> frame;
        bool valid;
        int day, month0, year;
    };
    // Stamped computes a matching check byte even for impossible fields, so the refusals in this
    // list come from the field values themselves.
    std::vector<Case> cases = {
        {"day 31 of a 31-day month", Stamped(31, 0, 2024, 10, 0, 0, 0), true, 31, 0, 2024},
        {"month byte 0 is January", Stamped(15, 0, 2023, 1, 2, 3, 4), true, 15, 0, 2023},
        {"month byte 11 is December", Stamped(15, 11, 2023, 1, 2, 3, 4), true, 15, 11, 2023},
        {"month 12", Stamped(15, 12, 2023, 1, 2, 3, 4), false, 0, 0, 0},
        {"31 April", Stamped(31, 3, 2023, 1, 2, 3, 4), false, 0, 0, 0},
        {"29 February of a common year", Stamped(29, 1, 2023, 1, 2, 3, 4), false, 0, 0, 0},
        {"day 0", Stamped(0, 3, 2023, 1, 2, 3, 4), false, 0, 0, 0},
        {"millisecond 999", Stamped(1, 3, 2023, 1, 2, 3, 999), true, 1, 3, 2023},
        {"millisecond 1000", Stamped(1, 3, 2023, 1, 2, 3, 1000), false, 0, 0, 0},
        {"hour 24", Stamped(1, 3, 2023, 24, 0, 0, 0), false, 0, 0, 0},
        {"minute 60", Stamped(1, 3, 2023, 0, 60, 0, 0), false, 0, 0, 0},
        {"second 60", Stamped(1, 3, 2023, 0, 0, 60, 0), false, 0, 0, 0},
        {"year 0", Stamped(1, 3, 0, 0, 0, 0, 0), false, 0, 0, 0},
        {"frame of exactly twelve bytes", Stamped(1, 3, 2023, 1, 2, 3, 4, 12), true, 1, 3, 2023},
    };
    {
        Case c{"wrong check byte", Stamped(1, 3, 2023, 1, 2, 3, 4), false, 0, 0, 0};
        c.frame[11] = static_cast<unsigned char>(c.frame[11] + 1);
        cases.push_back(c);
    }
    {
        Case c{"check byte 0 on valid fields", Stamped(1, 3, 2023, 1, 2, 3, 4), false, 0, 0, 0};
        // These fields sum to 97 in the low byte, so a check byte of 0 is a mismatch and does not
        // count as "no check".
        c.frame[11] = 0;
        cases.push_back(c);
    }
    {
        Case c{"no marker", Stamped(1, 3, 2023, 1, 2, 3, 4), false, 0, 0, 0};
        c.frame[1] = 0xBA;
        cases.push_back(c);
    }
    // Eleven zero bytes sum to 0, which equals the check byte, so the sum alone would not refuse a
    // black frame.
    cases.push_back({"all black frame", std::vector<unsigned char>(64, 0), false, 0, 0, 0});
    for (const Case& c : cases) {
        const std::optional<wxDateTime> got = ReadFrameStamp(c.frame.data(), c.frame.size());
        // A fatal check, because the lines below dereference the optional.
        ASSERT_EQ(got.has_value(), c.valid) << c.what;
        if (!c.valid) continue;
        const wxDateTime::Tm tm = got->GetTm(wxDateTime::Local);
        EXPECT_EQ(tm.mday, c.day) << c.what;
        EXPECT_EQ(static_cast<int>(tm.mon), c.month0) << c.what;
        EXPECT_EQ(tm.year, c.year) << c.what;
    }
    EXPECT_FALSE(ReadFrameStamp(nullptr, 100).has_value());
    // The bytes form a valid stamp; the length passed is what makes the read fail.
    const std::vector<unsigned char> whole = Stamped(1, 3, 2023, 1, 2, 3, 4, 12);
    EXPECT_FALSE(ReadFrameStamp(whole.data(), 11).has_value()) << "eleven bytes cannot hold a stamp";
}

} // namespace
