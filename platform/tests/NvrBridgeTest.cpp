/*
 * Checks what bridge calls return and what they leave in the journal: name, arguments and time, in
 * order. The journal is shared by the whole process, so each test clears it before its first call
 * and again at the end.
 */
#include <gtest/gtest.h>

#include <map>
#include <thread>
#include <vector>

#include "platform/NvrBridge.h"

TEST(NvrBridge, CallsSucceedAndAreJournalledInOrder)
{
    ClearNvrJournal();
    testing::internal::CaptureStderr();
    // Here non-zero means success, whereas the recorder calls in the next test return 0.
    EXPECT_NE(0, VbInit());
    VbCleanup();
    // Ends the capture before the first ASSERT, which could otherwise leave the test with stderr
    // still redirected.
    const std::string err = testing::internal::GetCapturedStderr();
    const std::vector<NvrCall> calls = NvrJournal();
    ASSERT_EQ(2u, calls.size());
    EXPECT_EQ("VbInit", calls[0].name);
    EXPECT_EQ("VbCleanup", calls[1].name);
    EXPECT_EQ(23u, calls[0].time.size()) << calls[0].time;   // yyyy-mm-dd hh:mm:ss.mmm
    // The text has fixed width with the largest unit first, so comparing strings compares times;
    // equality covers two calls within one millisecond.
    EXPECT_LE(calls[0].time, calls[1].time);
    EXPECT_NE(std::string::npos, err.find("VbInit()"));
    EXPECT_LT(err.find("VbInit()"), err.find("VbCleanup()"));
    ClearNvrJournal();
    EXPECT_TRUE(NvrJournal().empty());
}

// The recorder calls, made from several threads at once as request threads make them: each
// call is journalled whole, with its arguments as passed.
TEST(NvrRecorderCalls, ArgumentsAsPassedFromSeveralThreads)
{
    ClearNvrJournal();
    EXPECT_EQ(IvBind2SendEvent("10.0.0.9", 22, "10.0.0.2", nullptr), 0);
    EXPECT_EQ(IvBind2AddBookmark("10.0.0.9", "10.0.0.7", "VEHICLE;speed=1;", nullptr), 0);
    EXPECT_EQ(IvBind2AddBookmark2("10.0.0.9", "10.0.0.7", "a \"b\"", nullptr, 1), 0);
    std::vector<NvrCall> calls = NvrJournal();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].name, "IvBind2SendEvent");
    EXPECT_EQ(calls[0].args, "\"10.0.0.9\", 22, \"10.0.0.2\", NULL");
    EXPECT_EQ(calls[1].args, "\"10.0.0.9\", \"10.0.0.7\", \"VEHICLE;speed=1;\", NULL");
    EXPECT_EQ(calls[2].name, "IvBind2AddBookmark2");
    // Quotes inside an argument are journalled unescaped, and a null pointer appears as NULL
    // without quotes.
    EXPECT_EQ(calls[2].args, "\"10.0.0.9\", \"10.0.0.7\", \"a \"b\"\", NULL, 1");

    ClearNvrJournal();
    std::vector<std::thread> threads;
    // Thread 2 sends 200 to 249, so id / 100 names the thread and id % 100 the position within it.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 50; ++i) IvBind2SendEvent("nvr", t * 100 + i, "src", nullptr);
        });
    for (std::thread& th : threads) th.join();
    calls = NvrJournal();
    ASSERT_EQ(calls.size(), 200u);
    std::map<int, int> next;   // each thread's calls keep their order
    for (const NvrCall& c : calls) {
        // The number follows the first comma, and stoi stops at the next one.
        const int id = std::stoi(c.args.substr(c.args.find(", ") + 2));
        // Counters start at 0 on first use. Threads may interleave freely, but a lost, repeated or
        // reordered call breaks the count.
        EXPECT_EQ(id % 100, next[id / 100]++) << c.args;
    }
    ClearNvrJournal();
}
