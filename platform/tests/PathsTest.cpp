/*
 * Checks joining, containment, slash conversion and folder creation, mostly on plain text; the
 * last test builds a real tree in a temporary folder.
 */
#include <gtest/gtest.h>
#include <cstdlib>
#include <unistd.h>

#include "platform/Paths.h"

TEST(Paths, Join)
{
    // Exactly one slash ends up at the joint, whether neither side brings one or both do.
    EXPECT_EQ(JoinPath("/a/b", "c.txt"), "/a/b/c.txt");
    EXPECT_EQ(JoinPath("/a/b/", "/c.txt"), "/a/b/c.txt");
    EXPECT_EQ(JoinPath("/", "x"), "/x");
    EXPECT_EQ(JoinPath("/a", "LPR_Logs/x.csv"), "/a/LPR_Logs/x.csv");
}

struct UnderCase {
    const char* folder;
    const char* path;
    bool under;
};

TEST(Paths, UnderItsFolder)
{
    // "/pq" shares the prefix "/p" but is a different folder, so a bare prefix test would fail.
    // Dots are resolved first: "/p/x/../../p/y" climbs to the root and comes back to "/p/y".
    const UnderCase cases[] = {
        {"/p", "/p/a.csv", true},   {"/p", "/p", true},           {"/p", "/p/../q/a", false},
        {"/p", "/pq/a", false},     {"/p/", "/p/x/../y", true},   {"/p", "/p/x/../../p/y", true},
        {"/p", "/p/../../etc", false},
    };
    for (const auto& c : cases) EXPECT_EQ(PathIsUnder(c.folder, c.path), c.under) << c.folder << " " << c.path;
}

TEST(Paths, SlashesAndProgramFolder)
{
    EXPECT_EQ(ToSlashes("LPR_Logs\\a.csv"), "LPR_Logs/a.csv");
    EXPECT_TRUE(IsAbsolutePath(ProgramFolder()));
    EXPECT_TRUE(DirExists(ProgramFolder()));
}

TEST(Paths, MakeDirsCreatesParents)
{
    char tmpl[] = "/tmp/dorv-paths-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string deep = std::string(tmpl) + "/a/b/c";
    EXPECT_TRUE(MakeDirs(deep));
    EXPECT_TRUE(DirExists(deep));
    // A folder exists but must not count as a file.
    EXPECT_FALSE(FileExists(deep));
    std::system((std::string("rm -rf ") + tmpl).c_str());
}
