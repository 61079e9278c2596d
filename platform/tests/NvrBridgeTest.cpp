#include <gtest/gtest.h>

#include "platform/NvrBridge.h"

TEST(NvrBridge, CallsSucceedAndAreJournalledInOrder)
{
    ClearNvrJournal();
    testing::internal::CaptureStderr();
    EXPECT_NE(0, VbInit());
    VbCleanup();
    const std::string err = testing::internal::GetCapturedStderr();
    const std::vector<NvrCall> calls = NvrJournal();
    ASSERT_EQ(2u, calls.size());
    EXPECT_EQ("VbInit", calls[0].name);
    EXPECT_EQ("VbCleanup", calls[1].name);
    EXPECT_EQ(23u, calls[0].time.size()) << calls[0].time;   // yyyy-mm-dd hh:mm:ss.mmm
    EXPECT_LE(calls[0].time, calls[1].time);
    EXPECT_NE(std::string::npos, err.find("VbInit()"));
    EXPECT_LT(err.find("VbInit()"), err.find("VbCleanup()"));
    ClearNvrJournal();
    EXPECT_TRUE(NvrJournal().empty());
}
