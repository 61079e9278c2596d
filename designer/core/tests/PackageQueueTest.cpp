/*
 * Checks the bounded queue that holds plate crops until they are processed. Add takes raw
 * three-byte pixels, refuses a crop when the queue is full or a side is too small, and otherwise
 * stores a copy stamped with the clock. Front and PopFront hand the packages out in the order they
 * came. A wxWidgets assert handler records the message that one kind of refusal raises.
 */
#include <gtest/gtest.h>
#include <vector>
#include <opencv2/core.hpp>
#include <wx/debug.h>
#include "PackageQueue.h"
#include "platform/Tick.h"

namespace {
// Global because the assert handler is a plain function and cannot carry a list of its own.
std::vector<wxString> gAsserts;
void RecordAssert(const wxString& file, int, const wxString& func, const wxString& cond, const wxString& msg)
{
    gAsserts.push_back(file + "|" + func + "|" + cond + "|" + msg);
}

// Installs the recorder for one test and puts the previous handler back at the end, even when the
// test leaves early.
struct AssertRecorder {
    wxAssertHandler_t old;
    AssertRecorder() { gAsserts.clear(); old = wxSetAssertHandler(RecordAssert); }
    ~AssertRecorder() { wxSetAssertHandler(old); }
};

// The first byte labels the crop, so that a test can recognise it when it comes out.
std::vector<unsigned char> Crop(int w, int h, unsigned char first)
{
    std::vector<unsigned char> px(static_cast<size_t>(w) * h * 3, 7);
    px[0] = first;
    return px;
}
}

TEST(PackageQueue, SizeRules)
{
    AssertRecorder rec;
    ManualClock clock(1234);
    // A side below 10 is refused silently, and a side from 10 to 20 is refused with an assert.
    // Both sides must exceed 20, as in 21 x 21.
    struct Case { int w, h, queued; bool message; } cases[] = {
        {9, 100, 0, false}, {100, 9, 0, false},
        {10, 10, 0, true}, {20, 100, 0, true}, {100, 20, 0, true},
        {21, 21, 1, false}, {640, 480, 1, false},
    };
    for (const Case& c : cases) {
        PackageQueue q(5, clock);
        gAsserts.clear();
        std::vector<unsigned char> px = Crop(c.w, c.h, 1);
        EXPECT_EQ(c.queued, q.Add(px.data(), c.w, c.h)) << c.w << "x" << c.h;
        EXPECT_EQ(static_cast<size_t>(c.queued), q.Size());
        ASSERT_EQ(c.message ? 1u : 0u, gAsserts.size()) << c.w << "x" << c.h;
        if (c.message) {
            EXPECT_EQ("LPRThread.cpp|LPRThread::AddLPRPackage|pack->img|Cannot create pack image", gAsserts[0]);
        }
    }
}

TEST(PackageQueue, QueuedPackageCopiesTheCrop)
{
    ManualClock clock(777);
    PackageQueue q(3, clock);
    std::vector<unsigned char> px(30 * 22 * 3);
    // Varied bytes make a shifted or partial copy show up; byte 5 is 5 * 31 = 155.
    for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<unsigned char>(i * 31);
    ASSERT_EQ(1, q.Add(px.data(), 30, 22));
    px.assign(px.size(), 0);   // the caller's buffer may go away
    LPRPackage* p = q.Front();
    ASSERT_NE(nullptr, p);
    ASSERT_NE(nullptr, p->image);
    EXPECT_EQ(30, p->image->cols);
    EXPECT_EQ(22, p->image->rows);
    EXPECT_EQ(CV_8UC3, p->image->type());
    EXPECT_EQ(static_cast<unsigned char>(5 * 31), p->image->data[5]);
    EXPECT_EQ(777u, p->tick);
    EXPECT_EQ("unknown", p->plate);
    EXPECT_TRUE(p->time.IsValid());
}

TEST(PackageQueue, FullQueueDropsTheNewestAndKeepsOrder)
{
    ManualClock clock;
    PackageQueue q(3, clock);
    for (int i = 1; i <= 5; ++i) {
        std::vector<unsigned char> px = Crop(32, 24, static_cast<unsigned char>(i));
        // A full queue turns away the newcomer instead of pushing out the oldest, so crops 4 and 5
        // are lost.
        EXPECT_EQ(i <= 3 ? 1 : 0, q.Add(px.data(), 32, 24)) << i;
    }
    std::vector<int> order;
    // Front returns null once the queue is empty, which ends the loop. The label is read before
    // PopFront removes the package.
    while (LPRPackage* p = q.Front()) {
        order.push_back(p->image->data[0]);
        q.PopFront();
    }
    EXPECT_EQ((std::vector<int>{1, 2, 3}), order);
    // room again once emptied
    std::vector<unsigned char> px = Crop(32, 24, 9);
    EXPECT_EQ(1, q.Add(px.data(), 32, 24));
}

TEST(PackageQueue, ZeroLengthRefusesEverything)
{
    AssertRecorder rec;
    ManualClock clock;
    PackageQueue q(0, clock);
    std::vector<unsigned char> px = Crop(64, 48, 1);
    EXPECT_EQ(0, q.Add(px.data(), 64, 48));
    // In a queue with room this size would raise the assert, so it shows which test comes first.
    std::vector<unsigned char> small = Crop(15, 15, 1);
    EXPECT_EQ(0, q.Add(small.data(), 15, 15));
    EXPECT_TRUE(gAsserts.empty());   // a full queue refuses before the size is looked at
    EXPECT_EQ(nullptr, q.Front());
}
