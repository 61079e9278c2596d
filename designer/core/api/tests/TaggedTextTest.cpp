/*
 * Pins down the tagged text format: writers that append elements, readers that fetch a value by
 * tag name, and a visitor that walks repeated blocks. The parameterised cases cover searching and
 * number reading, while the plain tests cover writing, presence and block lists.
 */
#include <gtest/gtest.h>
#include <ostream>
#include <vector>

#include "TaggedText.h"

TEST(TaggedText, WritersUseBackslashClosingTagsAndLineFeeds)
{
    wxString t;
    EXPECT_EQ(OpenTag(t, "B"), 1);
    EXPECT_EQ(AddIntTag(t, "C", 1), 1);
    EXPECT_EQ(AddIntTag(t, "ID", -3), 1);
    EXPECT_EQ(AddTag(t, "V", "a<b>c"), 1);
    EXPECT_EQ(CloseTag(t, "B"), 1);
    EXPECT_EQ(t, "<B>\n<C>1<\\C>\n<ID>-3<\\ID>\n<V>a<b>c<\\V>\n<\\B>\n");
    // The value of a block starts right after its opening tag, so the line feed written there
    // belongs to it.
    EXPECT_EQ(GetTagValue(t, "B"), "\n<C>1<\\C>\n<ID>-3<\\ID>\n<V>a<b>c<\\V>\n");
    EXPECT_EQ(GetTagInt(GetTagValue(t, "B"), "C"), 1);
}

struct FindCase {
    const char* text;
    const char* name;
    const char* value;
};

// GoogleTest finds this overload by argument type and prints a failed case readably. It must stay
// in the namespace of FindCase.
void PrintTo(const FindCase& c, std::ostream* os) { *os << c.name << " in " << c.text; }

class TagFind : public ::testing::TestWithParam<FindCase> {};

// A missing element and an empty one both give an empty text here.
TEST_P(TagFind, FirstOpeningAndFirstClosingTag)
{
    const FindCase& c = GetParam();
    EXPECT_EQ(GetTagValue(wxString::FromUTF8(c.text), c.name), wxString::FromUTF8(c.value)) << c.text;
}

INSTANTIATE_TEST_SUITE_P(Cases, TagFind, ::testing::Values(
    FindCase{"<N>x<\\N>", "N", "x"},
    FindCase{"<N><\\N>", "N", ""},
    FindCase{"<M>x<\\M>", "N", ""},
    FindCase{"<N>x", "N", ""},
    // A closing tag before the first opening tag makes the element missing,
    // even when a complete element follows.
    FindCase{"<\\N><N>x<\\N>", "N", ""},
    FindCase{"<N>first<\\N><N>second<\\N>", "N", "first"},
    // Nesting under one name: the outer value runs to the inner closing tag.
    FindCase{"<N>a<N>b<\\N>c<\\N>", "N", "a<N>b"},
    // "<ID>" is not found inside "<PINID>".
    FindCase{"<PINID>7<\\PINID><ID>3<\\ID>", "ID", "3"},
    FindCase{"<PINID>7<\\PINID>", "ID", ""},
    FindCase{"<n>x<\\n>", "N", ""},
    FindCase{"<N> keep \n spaces <\\N>", "N", " keep \n spaces "},
    FindCase{"<N>é€<\\N>", "N", "é€"}));

struct IntCase {
    const char* value;
    int expected;
};

void PrintTo(const IntCase& c, std::ostream* os) { *os << '"' << c.value << '"'; }

class TagInt : public ::testing::TestWithParam<IntCase> {};

TEST_P(TagInt, ReadsLeadingDecimal)
{
    const wxString text = wxString("<V>") + wxString::FromUTF8(GetParam().value) + "<\\V>";
    EXPECT_EQ(GetTagInt(text, "V"), GetParam().expected) << GetParam().value;
}

// Numbers beyond the int range are held at its limits. The lowest is written as -2147483647 - 1
// because 2147483648 does not fit an int.
INSTANTIATE_TEST_SUITE_P(Cases, TagInt, ::testing::Values(
    IntCase{" 42abc", 42}, IntCase{"-7", -7}, IntCase{"+5", 5}, IntCase{"abc", 0}, IntCase{"", 0},
    IntCase{"\t\n12", 12}, IntCase{"- 3", 0}, IntCase{"007", 7}, IntCase{"99999999999", 2147483647},
    IntCase{"-99999999999", -2147483647 - 1}));

TEST(TaggedText, MissingIntegerIsZero)
{
    EXPECT_EQ(GetTagInt("<A>1<\\A>", "B"), 0);
    EXPECT_EQ(GetTagInt("<\\A><A>1<\\A>", "A"), 0);
}

// Needed because GetTagValue gives an empty text in both cases. The whole tag must match, so BNAME
// does not count as NAME.
TEST(TaggedText, ElementPresenceTellsEmptyFromMissing)
{
    EXPECT_TRUE(HasTagElement("<NAME><\\NAME>", "NAME"));
    EXPECT_TRUE(HasTagElement("<NAME>b1<\\NAME>", "NAME"));
    EXPECT_FALSE(HasTagElement("<NAME>b1", "NAME"));
    EXPECT_FALSE(HasTagElement("<\\NAME><NAME>b1", "NAME"));
    EXPECT_FALSE(HasTagElement("<BNAME>b1<\\BNAME>", "NAME"));
}

TEST(TaggedText, BlockListVisitsEachBlockInOrder)
{
    const wxString text = "<BOARD>\n<NAME>1<\\NAME>\n<\\BOARD>\n<BOARD>\n<NAME>2<\\NAME>\n<\\BOARD>\n";
    std::vector<int> seen;
    ForEachTagBlock(text, "BOARD", [&](const wxString& inner) { seen.push_back(GetTagInt(inner, "NAME")); });
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
}

TEST(TaggedText, BlockListStopsAtStrayClosingTag)
{
    std::vector<wxString> seen;
    auto visit = [&](const wxString& inner) { seen.push_back(inner); };
    ForEachTagBlock("<\\BOARD><BOARD>a<\\BOARD>", "BOARD", visit);
    EXPECT_TRUE(seen.empty());
    // The remaining text after the first block starts with a stray closing tag: stop there.
    ForEachTagBlock("<BOARD>a<\\BOARD><\\BOARD><BOARD>b<\\BOARD>", "BOARD", visit);
    // The first call added nothing to seen, so the one entry comes from the second call.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], "a");
}

// Values are not escaped when written. Reading stops at the first closing tag, so "x" is returned
// and "y" is lost.
TEST(TaggedText, ValueHoldingItsOwnClosingTagIsCut)
{
    wxString t;
    AddTag(t, "P", "x<\\P>y");
    EXPECT_EQ(GetTagValue(t, "P"), "x");
}
