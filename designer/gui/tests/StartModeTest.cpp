/*
 * Checks how StartModeFromArgs turns the command line into a start mode, for a debug build (second
 * argument true) and a release build. The table runs each command line through both builds; the
 * second test follows the notice text, which is filled only when a release build lowers -nopwd
 * from mode 2 to 1.
 */
#include <gtest/gtest.h>

#include "StartMode.h"

namespace {

TEST(StartMode, FirstArgumentOnlyAndExactly)
{
    const struct {
        // The program name comes first, so the option counts only in second place. Fully lower or
        // fully upper case works for -dbg, but -nopwd is taken in lower case alone.
        std::vector<wxString> args;
        int debugMode, releaseMode;
    } cases[] = {
        {{"Dorvane-Designer"}, 0, 0},
        {{"Dorvane-Designer", "-dbg"}, 1, 1},
        {{"Dorvane-Designer", "-DBG"}, 1, 1},
        {{"Dorvane-Designer", "-Dbg"}, 0, 0},
        {{"Dorvane-Designer", "-dBG"}, 0, 0},
        {{"Dorvane-Designer", "dbg"}, 0, 0},
        {{"Dorvane-Designer", "-dbg "}, 0, 0},
        {{"Dorvane-Designer", "-nopwd"}, 2, 1},
        {{"Dorvane-Designer", "-NOPWD"}, 0, 0},
        {{"Dorvane-Designer", "--help"}, 0, 0},
        {{"Dorvane-Designer", "x", "-nopwd"}, 0, 0},
        {{"Dorvane-Designer", "x", "-dbg"}, 0, 0},
        {{"Dorvane-Designer", "-dbg", "-nopwd"}, 1, 1},
        {{"Dorvane-Designer", "-nopwd", "-dbg"}, 2, 1},
    };
    for (const auto& c : cases) {
        wxString what;
        for (const wxString& a : c.args) what += a + " ";
        EXPECT_EQ(StartModeFromArgs(c.args, true), c.debugMode) << what;
        EXPECT_EQ(StartModeFromArgs(c.args, false), c.releaseMode) << what;
    }
}

TEST(StartMode, ReleaseBuildSaysTheLoginIsKept)
{
    // Starts filled to show that a call without a notice clears the old text.
    wxString notice = "stale";
    EXPECT_EQ(StartModeFromArgs({"Dorvane-Designer", "-dbg"}, false, &notice), 1);
    EXPECT_TRUE(notice.empty());
    EXPECT_EQ(StartModeFromArgs({"Dorvane-Designer", "-nopwd"}, false, &notice), 1);
    EXPECT_TRUE(notice.Contains("login is kept")) << notice;
    EXPECT_EQ(StartModeFromArgs({"Dorvane-Designer", "-nopwd"}, true, &notice), 2);
    EXPECT_TRUE(notice.empty());
}

} // namespace
