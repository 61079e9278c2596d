/*
 * Checks how the template list is parsed from tagged text, with ReadText on strings and Read on
 * files. The rules covered are which numbered blocks are taken and in what order, how the counts
 * limit them, which of several equal tags wins, and what is left after a file that cannot be read.
 * Some tests read twice into one set, as a read must replace what the last one left.
 */
#include <gtest/gtest.h>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>
#include "PlateTemplateSet.h"

namespace {

// %03d pads to three digits but does not cut: 1 gives TEMPLATE001 and 1000 gives TEMPLATE1000.
wxString Block(int n, const char* body) { return wxString::Format("<TEMPLATE%03d>%s<\\TEMPLATE%03d>", n, body, n); }

}  // namespace

TEST(PlateTemplateSet, GapsAndUnusedTemplatesAreDropped) {
    PlateTemplateSet set;
    // Block 3 stands before block 1 and block 2 is missing: the result follows the block numbers,
    // not the place in the text, and closes the gap.
    wxString text = "<USETEMPL>1<\\USETEMPL><NUMTEMPL>3<\\NUMTEMPL>" +
                    Block(3, "<ID>30<\\ID><USE>1<\\USE><NUMROW>1<\\NUMROW><TEMPL1>CC.NNN<\\TEMPL1>") +
                    Block(1, "<ID>10<\\ID><USE>1<\\USE><ISOCOUNTRY>I<\\ISOCOUNTRY><IDCOUNTRY>39<\\IDCOUNTRY>"
                             "<FFMIN>301<\\FFMIN><FFMAX>400<\\FFMAX>");
    set.ReadText(text);
    EXPECT_EQ(set.useTempl, 1);
    ASSERT_EQ(set.templates.size(), 2u);
    EXPECT_EQ(set.templates[0].id, 10);
    EXPECT_EQ(set.templates[0].isoCountry, "I");
    EXPECT_EQ(set.templates[0].idCountry, 39);
    EXPECT_EQ(set.templates[0].ffMax, 400);
    EXPECT_EQ(set.templates[1].id, 30);
    EXPECT_EQ(set.templates[1].templ1, "CC.NNN");
    EXPECT_EQ(set.templates[1].templateIndex, -1);

    // The same set is read again: the old templates go, and useTempl falls from 1 to 0 because its
    // tag is missing. USE 0 drops a block, while USE 2 keeps it just as 1 does.
    set.ReadText("<NUMTEMPL>3<\\NUMTEMPL>" + Block(1, "<ID>1<\\ID><USE>0<\\USE>") +
                 Block(2, "<ID>2<\\ID><USE>1<\\USE>") + Block(3, "<ID>3<\\ID><USE>2<\\USE>"));
    ASSERT_EQ(set.templates.size(), 2u);
    EXPECT_EQ(set.templates[0].id, 2);
    EXPECT_EQ(set.templates[1].id, 3);
    EXPECT_EQ(set.useTempl, 0);
}

TEST(PlateTemplateSet, BlockNamesAndRepeatedTags) {
    PlateTemplateSet set;
    // Of a repeated tag the first value counts: the ID is 7 and not 8, USETEMPL 2 and not 0.
    set.ReadText("<NUMTEMPL>1000<\\NUMTEMPL>" + Block(1000, "<ID>7<\\ID><USE>1<\\USE><ID>8<\\ID>") +
                 Block(10, "<ID>5<\\ID><USE>1<\\USE>") + "<USETEMPL>2<\\USETEMPL><USETEMPL>0<\\USETEMPL>");
    ASSERT_EQ(set.templates.size(), 2u);
    EXPECT_EQ(set.templates[0].id, 5);   // TEMPLATE010
    EXPECT_EQ(set.templates[1].id, 7);   // TEMPLATE1000, first ID counts
    EXPECT_EQ(set.useTempl, 2);
}

TEST(PlateTemplateSet, SubstitutionsAndForbiddenCharacters) {
    PlateTemplateSet set;
    set.ReadText("<NUMTEMPL>1<\\NUMTEMPL>" +
                 Block(1, "<USE>1<\\USE><NUMSUBS>3<\\NUMSUBS><NUMFORB>2<\\NUMFORB>"
                          "<SUBCHAR1><ORIGCHAR>O<\\ORIGCHAR><NEWCHAR>0<\\NEWCHAR><\\SUBCHAR1>"
                          "<SUBCHAR2><ORIGCHAR>I<\\ORIGCHAR><NEWCHAR><\\NEWCHAR><\\SUBCHAR2>"
                          "<SUBCHAR3><ORIGCHAR>B8<\\ORIGCHAR><NEWCHAR>8<\\NEWCHAR><\\SUBCHAR3>"
                          "<FORBCHAR1>Q<\\FORBCHAR1><FORBCHAR2>U<\\FORBCHAR2>"));
    ASSERT_EQ(set.templates.size(), 1u);
    const PlateTemplate& t = set.templates[0];
    ASSERT_EQ(t.substitutions.size(), 3u);
    EXPECT_EQ(t.substitutions[0], std::make_pair((unsigned char)'O', (unsigned char)'0'));
    // An empty NEWCHAR gives code 0, and the pair is kept rather than dropped.
    EXPECT_EQ(t.substitutions[1], std::make_pair((unsigned char)'I', (unsigned char)0));
    // Only the first character of a longer value is used, so B8 gives B.
    EXPECT_EQ(t.substitutions[2], std::make_pair((unsigned char)'B', (unsigned char)'8'));
    EXPECT_EQ(t.forbidden, (std::vector<unsigned char>{'Q', 'U'}));
}

TEST(PlateTemplateSet, HugeCountsAreCappedByTheBlocksPresent) {
    PlateTemplateSet set;
    // Two billion templates and substitutions are announced but one of each is present, so the
    // lists must grow with what is found and not with the count. The negative NUMFORB gives an
    // empty list.
    set.ReadText("<NUMTEMPL>2000000000<\\NUMTEMPL>" +
                 Block(2, "<USE>1<\\USE><NUMSUBS>2000000000<\\NUMSUBS><NUMFORB>-5<\\NUMFORB>"
                          "<SUBCHAR1><ORIGCHAR>A<\\ORIGCHAR><NEWCHAR>4<\\NEWCHAR><\\SUBCHAR1>"));
    ASSERT_EQ(set.templates.size(), 1u);
    EXPECT_EQ(set.templates[0].substitutions.size(), 1u);
    EXPECT_TRUE(set.templates[0].forbidden.empty());
}

TEST(PlateTemplateSet, OnlyTheBlocksPresentAreVisitedWhateverTheirNumbers) {
    // One block numbered near the top of the range: visiting every number below it took most
    // of an hour, and its substitution and forbidden lists grew towards gigabytes.
    PlateTemplateSet set;
    // The count equals the block's number, so the upper limit is inclusive. Block 5 comes last in
    // the text but first in the list, and SUBCHAR7 likewise goes before SUBCHAR999999999.
    set.ReadText("<NUMTEMPL>999999999<\\NUMTEMPL>" +
                 Block(999999999, "<USE>1<\\USE><NUMSUBS>999999999<\\NUMSUBS><NUMFORB>999999999<\\NUMFORB>"
                                  "<SUBCHAR999999999><ORIGCHAR>O<\\ORIGCHAR><NEWCHAR>0<\\NEWCHAR><\\SUBCHAR999999999>"
                                  "<SUBCHAR7><ORIGCHAR>I<\\ORIGCHAR><NEWCHAR>1<\\NEWCHAR><\\SUBCHAR7>"
                                  "<FORBCHAR999999999>Q<\\FORBCHAR999999999>") +
                 Block(5, "<USE>1<\\USE><ID>5<\\ID>"));
    ASSERT_EQ(set.templates.size(), 2u);
    EXPECT_EQ(set.templates[0].id, 5);
    const PlateTemplate& t = set.templates[1];
    ASSERT_EQ(t.substitutions.size(), 2u);
    EXPECT_EQ(t.substitutions[0], std::make_pair((unsigned char)'I', (unsigned char)'1'));
    EXPECT_EQ(t.substitutions[1], std::make_pair((unsigned char)'O', (unsigned char)'0'));
    EXPECT_EQ(t.forbidden, (std::vector<unsigned char>{'Q'}));

    // Counts still limit: blocks above them are not read.
    set.ReadText("<NUMTEMPL>2<\\NUMTEMPL>" + Block(3, "<USE>1<\\USE>") + Block(2, "<USE>1<\\USE><ID>2<\\ID>"));
    // Block 3 is skipped although just two blocks are present: the count of 2 bounds the block
    // number, not how many blocks are taken.
    ASSERT_EQ(set.templates.size(), 1u);
    EXPECT_EQ(set.templates[0].id, 2);
}

TEST(PlateTemplateSet, BlockValuesAreWhatTheTagReaderGives) {
    // First opening tag to first closing tag after it; a closing tag in front of the opening
    // one means no value (the block is skipped), a repeated block counts once.
    PlateTemplateSet set;
    // The stray closing tag in front costs block 1 its value. Block 2 runs to its own closing tag
    // and so contains a whole block 3, but its first ID is still 2. Block 3 is found inside that
    // text with ID 3, ahead of the later one with ID 9.
    set.ReadText("<NUMTEMPL>3<\\NUMTEMPL><\\TEMPLATE001>" + Block(1, "<USE>1<\\USE><ID>1<\\ID>") +
                 "<TEMPLATE002><USE>1<\\USE><ID>2<\\ID><TEMPLATE003><USE>1<\\USE><ID>3<\\ID><\\TEMPLATE003><\\TEMPLATE002>" +
                 Block(3, "<USE>1<\\USE><ID>9<\\ID>"));
    ASSERT_EQ(set.templates.size(), 2u);
    EXPECT_EQ(set.templates[0].id, 2);   // the nested block belongs to it as text
    EXPECT_EQ(set.templates[1].id, 3);   // the first TEMPLATE003 counts
}

TEST(PlateTemplateSet, OnlyARegularFileIsRead) {
    char dir[] = "/tmp/dorv_templ_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string fifo = std::string(dir) + "/fifo.xml";
    const std::string zero = std::string(dir) + "/zero.xml";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(symlink("/dev/zero", zero.c_str()), 0);
    for (const std::string& path : {fifo, zero}) {
        PlateTemplateSet set;
        // Preset to 1 so that the 0 checked below proves that Read has reset it.
        set.useTempl = 1;
        set.Read(path);   // neither waits for a writer nor reads without end
        EXPECT_EQ(set.useTempl, 0) << path;
        EXPECT_TRUE(set.templates.empty());
    }
    // unlink removes the symlink itself and not its target, and rmdir works only once the folder
    // is empty.
    unlink(fifo.c_str());
    unlink(zero.c_str());
    rmdir(dir);
}

TEST(PlateTemplateSet, MissingFileLeavesTemplateUseOff) {
    char dir[] = "/tmp/dorv_templ_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string path = std::string(dir) + "/templates.xml";
    {
        // The inner block closes the stream, so the text is written out before Read opens the
        // file.
        std::ofstream out(path);
        out << "<USETEMPL>1<\\USETEMPL><DISCARD>1<\\DISCARD><DISCARDPERC>60<\\DISCARDPERC>"
               "<FORCESUB>1<\\FORCESUB><FORCESUBPERC>70<\\FORCESUBPERC><NUMTEMPL>1<\\NUMTEMPL>"
               "<TEMPLATE001><USE>1<\\USE><TEMPL1>CCNNN<\\TEMPL1><\\TEMPLATE001>";
    }
    PlateTemplateSet set;
    set.Read(path);
    EXPECT_EQ(set.useTempl, 1);
    EXPECT_EQ(set.discardPerc, 60);
    EXPECT_EQ(set.forceSubPerc, 70);
    ASSERT_EQ(set.templates.size(), 1u);
    // The same set now reads a missing file, and the switches set by the first read must not
    // survive it.
    set.Read(std::string(dir) + "/none.xml");
    EXPECT_EQ(set.useTempl, 0);
    EXPECT_EQ(set.discard, 0);
    EXPECT_EQ(set.forceSub, 0);
    EXPECT_TRUE(set.templates.empty());
    unlink(path.c_str());
    rmdir(dir);
}
