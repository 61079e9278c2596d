// UTF-8 text of strings that several threads read at once.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "Utf8Text.h"

namespace {

TEST(Utf8Text, EncodesEveryPlaneAndKeepsEmbeddedNuls)
{
    struct Case {
        wxString text;
        std::string utf8;
    };
    const std::vector<Case> cases = {
        {wxString(), ""},
        {wxString("AB123CD"), "AB123CD"},
        {wxString::FromUTF8("Cant\xc3\xb9 \xe2\x82\xac"), "Cant\xc3\xb9 \xe2\x82\xac"},
        {wxString::FromUTF8("\xf0\x9f\x9a\x97 lane"), "\xf0\x9f\x9a\x97 lane"},
        {wxString(L"a\0b", 3), std::string("a\0b", 3)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.utf8, ToUtf8(c.text)) << c.utf8;
        // The same bytes wxString's own accessor gives.
        const wxScopedCharBuffer own = c.text.utf8_str();
        EXPECT_EQ(std::string(own.data(), own.length()), ToUtf8(c.text)) << c.utf8;
    }
}

// The thread sanitizer run is what judges this case: wxString's own accessors write a
// cache inside the string and would race here.
TEST(Utf8Text, ThreadsConvertingOneSharedStringReadItOnly)
{
    const wxString shared = wxString::FromUTF8("/srv/dorvane/progetto \xc3\xa8");
    const std::string expected = "/srv/dorvane/progetto \xc3\xa8";
    std::vector<std::thread> threads;
    std::vector<int> wrong(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i)
                if (ToUtf8(shared) != expected) ++wrong[t];
        });
    for (std::thread& th : threads) th.join();
    for (int w : wrong) EXPECT_EQ(0, w);
}

} // namespace
