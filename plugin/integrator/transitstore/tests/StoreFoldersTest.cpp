/*
 * Resolves a table of folder settings against one program folder: drive paths and relative ones
 * land under it, a rooted path only loses its trailing slash, and an empty setting stays empty.
 */
#include <gtest/gtest.h>

#include "StoreFolders.h"

TEST(ResolveFolder, DrivesDroppedRelativeUnderTheProgramFolder)
{
    const struct {
        const char* setting;
        const char* expected;
    } cases[] = {
        {"C:\\img", "/opt/dorv/img"},     {"C:/img", "/opt/dorv/img"},       {"d:\\a\\b\\", "/opt/dorv/a/b"},
        {"img", "/opt/dorv/img"},         {"./img/../pics", "/opt/dorv/pics"}, {"/srv/img/", "/srv/img"},
        {"", ""},                         {"C:\\", "/opt/dorv"},
    };
    for (const auto& c : cases) EXPECT_EQ(ResolveFolder(c.setting, "/opt/dorv"), c.expected) << c.setting;
}
