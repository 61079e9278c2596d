// The code-template list read from the template file.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "CodeTemplateList.h"

namespace {

// Turns marked text into a list of code templates, first from a string and then through a file.
// What stands between a pair of "!" marks is one item, split at its commas into pattern, name and
// number and appended to the caller's list. An answer of 1 means the input was accepted, even when
// it held no items, while -1 means it was refused. The file tests write their input into a
// temporary folder made anew for each test.
TEST(CodeTemplateList, ItemsGivePatternNameAndNumber)
{
    struct Expected {
        const char* pattern;
        const char* name;
        int number;
    };
    struct Case {
        const char* text;
        std::vector<Expected> items;
    };
    // An "A" turns into "C" in the pattern alone: "ABCU" gives "CBCU", while the name "AAA" keeps
    // its letters. The number skips leading blanks and stops at the first other sign, so "  42
    // left" gives 42 and "x" gives 0.
    const std::vector<Case> cases = {
        {"!ABCU,Owner,3!", {{"CBCU", "Owner", 3}}},
        {"junk!X1,N,7!more!Y,M,x!", {{"X1", "N", 7}, {"Y", "M", 0}}},
        {"!AAA!", {{"CCC", "AAA", 0}}},              // no comma: the whole item for all three
        {"!A1,  42 left!", {{"C1", "  42 left", 42}}},   // one comma: the rest is name and number
        {"!ZZZU,Name,-5!!", {{"ZZZU", "Name", -5}}},
        {"only one ! here", {}},
    };
    for (const Case& c : cases) {
        ArrayTemplates list;
        EXPECT_EQ(1, ParseCodeTemplates(wxString::FromUTF8(c.text), list)) << c.text;
        // The sizes must agree before the loop below uses one index for both lists.
        ASSERT_EQ(c.items.size(), list.size()) << c.text;
        for (size_t i = 0; i < list.size(); ++i) {
            EXPECT_EQ(wxString(c.items[i].pattern), list[i].pattern) << c.text;
            EXPECT_EQ(wxString(c.items[i].name), list[i].name) << c.text;
            EXPECT_EQ(c.items[i].number, list[i].number) << c.text;
        }
    }
}

TEST(CodeTemplateList, TextWithoutAnyMarkIsRefused)
{
    ArrayTemplates list;
    EXPECT_EQ(-1, ParseCodeTemplates("ABCU,Owner,3", list));
    EXPECT_TRUE(list.empty());
}

class CodeTemplateFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/dorv-codetemplates-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(tmpl));
        folder = tmpl;
    }
    void TearDown() override
    {
        // The name stays empty when mkdtemp failed, and then there is nothing to remove.
        if (!folder.empty()) std::filesystem::remove_all(folder);
    }
    std::string Write(const std::string& name, const std::string& bytes)
    {
        const std::string path = folder + "/" + name;
        // Binary mode and an explicit length keep zero bytes and line ends as given.
        FILE* f = fopen(path.c_str(), "wb");
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
        return path;
    }
    std::string folder;
};

TEST_F(CodeTemplateFile, ReadingTwiceAppendsAndAZeroByteEndsTheText)
{
    // The length 28 is 14 + 1 + 13; without it the string would end at the zero byte and the
    // second item would never reach the file.
    const std::string path = Write("templates.txt", std::string("!ABCU,Owner,3!\0!DEFU,Late,4!", 28));
    ArrayTemplates list;
    EXPECT_EQ(1, ReadCodeTemplates(wxString::FromUTF8(path), list));
    EXPECT_EQ(1, ReadCodeTemplates(wxString::FromUTF8(path), list));
    ASSERT_EQ(2u, list.size());
    EXPECT_EQ("CBCU", list[1].pattern);
    EXPECT_EQ(3, list[1].number);
}

TEST_F(CodeTemplateFile, MissingUnreadableAndMarklessFiles)
{
    ArrayTemplates list;
    // A file that does not exist is no error: the answer is 1 and the list stays as it was.
    EXPECT_EQ(1, ReadCodeTemplates(wxString::FromUTF8(folder + "/none.txt"), list));
    // The host's plate template file holds no "!": refused, nothing read.
    const std::string plates = Write("templates.xml", "<USETEMPL>1<\\USETEMPL>\n<NUMTEMPL>0<\\NUMTEMPL>\n");
    EXPECT_EQ(-1, ReadCodeTemplates(wxString::FromUTF8(plates), list));
    // A folder exists but cannot be read as a file.
    EXPECT_EQ(-1, ReadCodeTemplates(wxString::FromUTF8(folder), list));
    // Root reads a file whatever its permission bits say, so the case only holds for other users.
    if (geteuid() != 0) {
        const std::string locked = Write("locked.txt", "!ABCU,Owner,3!");
        chmod(locked.c_str(), 0);
        EXPECT_EQ(-1, ReadCodeTemplates(wxString::FromUTF8(locked), list));
    }
    EXPECT_TRUE(list.empty());
    // Text that is not UTF-8 is read as Latin-1.
    const std::string latin = Write("latin.txt", "!ABCU,Soci\xe9t\xe9,5!");
    EXPECT_EQ(1, ReadCodeTemplates(wxString::FromUTF8(latin), list));
    ASSERT_EQ(1u, list.size());
    EXPECT_EQ(wxString::FromUTF8("Soci\xc3\xa9t\xc3\xa9"), list[0].name);
}

} // namespace
