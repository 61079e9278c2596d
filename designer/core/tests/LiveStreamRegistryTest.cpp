/*
 * Checks the table of live streams, which is keyed by exact name and filled only while the server
 * runs. A stream is added, a client attached to it, and pushed frames then go to that client's
 * Encode; without a client they are dropped. Adding a name again starts a fresh entry, and a
 * stream has one client at a time, the latest attached.
 */
#include <gtest/gtest.h>
#include <memory>
#include <vector>
#include "LiveStreamRegistry.h"

namespace {
// Keeps the size of each frame it is given, so the length of the list is the number of frames
// encoded.
struct CountingSink : LiveFrameSink {
    std::vector<std::pair<int, int>> frames;
    void Encode(const unsigned char*, int w, int h) override { frames.emplace_back(w, h); }
};
}

TEST(LiveStreamRegistry, RegistersOnlyWhileTheServerRuns)
{
    LiveStreamRegistry r;
    // Ignored without an error, because the server is not running yet.
    r.AddLiveStream("Gate", 1000);
    EXPECT_EQ(0, r.HasLiveStream("Gate"));
    r.SetServerRunning(true);
    r.AddLiveStream("Gate", 1000);
    EXPECT_EQ(1, r.HasLiveStream("Gate"));
    EXPECT_EQ(0, r.HasLiveStream("gate"));   // names are case-sensitive
    r.RemoveLiveStream("GATE");
    EXPECT_EQ(1, r.HasLiveStream("Gate"));
    r.AddLiveStream("Gate", 2000);
    // The name was added twice, yet one removal clears it: the second call replaced the entry.
    r.RemoveLiveStream("Gate");
    EXPECT_EQ(0, r.HasLiveStream("Gate"));
}

TEST(LiveStreamRegistry, ReRegisteringANameReplacesTheEntryAndItsClient)
{
    LiveStreamRegistry r;
    r.SetServerRunning(true);
    r.AddLiveStream("Gate", 1000);
    r.SetLiveStreamSize("Gate", 320, 240);
    auto old = std::make_shared<CountingSink>();
    ASSERT_TRUE(r.AttachClient("Gate", old));
    r.AddLiveStream("Gate", 2000);
    // 2 x 2 pixels of three bytes each, which is all that a push of this size may read.
    const unsigned char px[12] = {};
    r.PushLiveFrame("Gate", px, 2, 2);
    EXPECT_TRUE(old->frames.empty());        // the replaced entry's client is gone with it
    int w = 0, h = 0, b = 0;
    ASSERT_TRUE(r.StreamSettings("Gate", w, h, b));
    EXPECT_EQ(2000, b);
    EXPECT_EQ(640, w);                       // a fresh entry: the default size again
    EXPECT_EQ(480, h);
    r.RemoveLiveStream("Gate");              // one removal leaves no entry behind
    EXPECT_EQ(0, r.HasLiveStream("Gate"));
}

TEST(LiveStreamRegistry, DetachingAnOldSessionLeavesTheNewOneAttached)
{
    LiveStreamRegistry r;
    r.SetServerRunning(true);
    r.AddLiveStream("Lane", 500);
    auto first = std::make_shared<CountingSink>();
    auto second = std::make_shared<CountingSink>();
    ASSERT_TRUE(r.AttachClient("Lane", first));
    ASSERT_TRUE(r.AttachClient("Lane", second));   // the next media configured before the old one ends
    // The session is told apart by its pointer. The first one has already been displaced, so its
    // late detach must not cut off the second.
    r.DetachClient("Lane", first.get());
    const unsigned char px[12] = {};
    r.PushLiveFrame("Lane", px, 2, 2);
    EXPECT_TRUE(first->frames.empty());
    EXPECT_EQ(1u, second->frames.size());
    r.DetachClient("Lane", second.get());
    r.PushLiveFrame("Lane", px, 2, 2);
    EXPECT_EQ(1u, second->frames.size());
}

TEST(LiveStreamRegistry, EncodesOnlyWhileAClientIsActive)
{
    LiveStreamRegistry r;
    r.SetServerRunning(true);
    r.AddLiveStream("Lane1", 500);
    const unsigned char px[12] = {};
    r.PushLiveFrame("Lane1", px, 2, 2);      // no client: dropped
    auto sink = std::make_shared<CountingSink>();
    // Attaching reports failure when no stream has exactly this name.
    EXPECT_FALSE(r.AttachClient("lane1", sink));
    ASSERT_TRUE(r.AttachClient("Lane1", sink));
    r.PushLiveFrame("Lane1", px, 2, 2);
    r.PushLiveFrame("LANE1", px, 2, 2);
    r.DetachClient("Lane1", sink.get());
    r.PushLiveFrame("Lane1", px, 2, 2);
    // Of four pushes one is encoded: the others came before the client, under another spelling, or
    // after the detach.
    EXPECT_EQ(1u, sink->frames.size());

    int w = 0, h = 0, b = 0;
    ASSERT_TRUE(r.StreamSettings("Lane1", w, h, b));
    EXPECT_EQ(640, w);
    EXPECT_EQ(480, h);
    EXPECT_EQ(500, b);
    r.SetLiveStreamSize("Lane1", 320, 180);
    // Setting the size of an unknown stream is ignored and leaves the other entries alone.
    r.SetLiveStreamSize("Nobody", 1, 1);
    ASSERT_TRUE(r.StreamSettings("Lane1", w, h, b));
    EXPECT_EQ(320, w);
    EXPECT_EQ(180, h);
}
