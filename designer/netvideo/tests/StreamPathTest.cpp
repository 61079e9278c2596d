/*
 * Checks the percent-encoding done by StreamPath against fixed cases, the empty name included.
 */
#include <gtest/gtest.h>

#include "StreamPath.h"

TEST(RtspStreamPath, NamesArePercentEncodedWithUnreservedCharactersKept)
{
    struct Case {
        const char* name;
        const char* path;
    } cases[] = {
        {"Gate 1", "/Gate%201"},
        {"Lane_A-2.b~c", "/Lane_A-2.b~c"},
        {"a/b?c#d%e", "/a%2Fb%3Fc%23d%25e"},
        {"", "/"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.path, StreamPath(wxString::FromUTF8(c.name))) << c.name;
    // The literal is split so that the escape \xA9 does not take the following e as another hex
    // digit.
    EXPECT_EQ("/Entr%C3%A9e", StreamPath(wxString::FromUTF8("Entr\xC3\xA9" "e")));
}
