/*
 * Checks the template file format in both directions: FormatPlateTemplateFile turns a data record
 * into UTF-8 bytes, DecodePlateTemplateBytes turns bytes into text, and ParsePlateTemplateText
 * turns text back into a record. Italy and kItalyFile are the same content in both forms, and
 * ExpectSame compares two records field by field. Further tests cover 8-bit characters, counts
 * that disagree with the blocks present, telling the format from others, and reading from disk
 * with ReadPlateTemplateFile.
 */
#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "PlateTemplateFile.h"

namespace {

// The reference text for the byte-for-byte test, so tag order, line feeds and the three-digit
// block number all matter. Closing tags start with a backslash, and an empty value still gets its
// pair of tags.
const char kItalyFile[] =
    "<DORVANE_TEMPLATES_FILE>\n"
    "<USETEMPL>1<\\USETEMPL>\n"
    "<DISCARD>1<\\DISCARD>\n"
    "<DISCARDPERC>60<\\DISCARDPERC>\n"
    "<FORCESUB>0<\\FORCESUB>\n"
    "<FORCESUBPERC>0<\\FORCESUBPERC>\n"
    "<NUMTEMPL>1<\\NUMTEMPL>\n"
    "<TEMPLATE001>\n"
    "<ID>1<\\ID>\n"
    "<NUMROW>1<\\NUMROW>\n"
    "<TEMPL1>CCNNNCC<\\TEMPL1>\n"
    "<TEMPL2><\\TEMPL2>\n"
    "<ISOCOUNTRY>ITA<\\ISOCOUNTRY>\n"
    "<IDCOUNTRY>380<\\IDCOUNTRY>\n"
    "<FFMIN>500<\\FFMIN>\n"
    "<FFMAX>800<\\FFMAX>\n"
    "<USE>1<\\USE>\n"
    "<NUMFORB>1<\\NUMFORB>\n"
    "<FORBCHAR1>Q<\\FORBCHAR1>\n"
    "<NUMSUBS>1<\\NUMSUBS>\n"
    "<SUBCHAR1>\n"
    "<ORIGCHAR>O<\\ORIGCHAR>\n"
    "<NEWCHAR>0<\\NEWCHAR>\n"
    "<\\SUBCHAR1>\n"
    "<\\TEMPLATE001>\n"
    "<\\DORVANE_TEMPLATES_FILE>\n";

// The record form of kItalyFile. The fields not set here, forceSub, forceSubPerc and templ2, rely
// on their defaults matching the 0, 0 and empty value in that text.
PlateTemplateFileData Italy()
{
    PlateTemplateFileData d;
    d.useTempl = 1;
    d.discard = 1;
    d.discardPerc = 60;
    PlateTemplateRecord t;
    t.id = 1;
    t.numRow = 1;
    t.templ1 = "CCNNNCC";
    t.isoCountry = "ITA";
    t.idCountry = 380;
    t.ffMin = 500;
    t.ffMax = 800;
    t.use = 1;
    t.forbidden = {'Q'};
    t.substitutions = {{'O', '0'}};
    d.templates.push_back(t);
    return d;
}

// Compares field by field so that a failure names the field. It returns void because the fatal
// check on the template count needs that; the check stops the loop from indexing past the end of
// b.
void ExpectSame(const PlateTemplateFileData& a, const PlateTemplateFileData& b)
{
    EXPECT_EQ(a.useTempl, b.useTempl);
    EXPECT_EQ(a.discard, b.discard);
    EXPECT_EQ(a.discardPerc, b.discardPerc);
    EXPECT_EQ(a.forceSub, b.forceSub);
    EXPECT_EQ(a.forceSubPerc, b.forceSubPerc);
    ASSERT_EQ(a.templates.size(), b.templates.size());
    for (size_t i = 0; i < a.templates.size(); ++i) {
        const PlateTemplateRecord &x = a.templates[i], &y = b.templates[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(x.id, y.id);
        EXPECT_EQ(x.numRow, y.numRow);
        EXPECT_EQ(x.templ1, y.templ1);
        EXPECT_EQ(x.templ2, y.templ2);
        EXPECT_EQ(x.isoCountry, y.isoCountry);
        EXPECT_EQ(x.idCountry, y.idCountry);
        EXPECT_EQ(x.ffMin, y.ffMin);
        EXPECT_EQ(x.ffMax, y.ffMax);
        EXPECT_EQ(x.use, y.use);
        EXPECT_EQ(x.forbidden, y.forbidden);
        EXPECT_EQ(x.substitutions, y.substitutions);
    }
}

}  // namespace

TEST(PlateTemplateFile, TheWorkedExampleIsWrittenByteForByte)
{
    EXPECT_EQ(kItalyFile, FormatPlateTemplateFile(Italy()));
    // Parsing is checked against the same fixed text, so a mistake shared by writer and parser
    // can't cancel itself out.
    ExpectSame(Italy(), ParsePlateTemplateText(kItalyFile));
}

TEST(PlateTemplateFile, EverythingWrittenReadsBackTheSame)
{
    PlateTemplateFileData d;
    d.useTempl = 0;
    d.discard = 1;
    // Negative and largest int values must survive, since the percentages are not limited to 0 to
    // 100 on the way through.
    d.discardPerc = -7;
    d.forceSub = 1;
    d.forceSubPerc = 2147483647;
    // The remainders vary the shape of the blocks: one or two rows, zero to three forbidden
    // characters and zero to two substitutions. Ids start at -5.
    for (int i = 0; i < 1000; ++i) {   // the last block is TEMPLATE1000
        PlateTemplateRecord t;
        t.id = i * 3 - 5;
        t.numRow = 1 + i % 2;
        t.templ1 = "CC.NNN";
        t.templ2 = i % 2 ? "NNCC" : "";
        t.isoCountry = wxString::Format("C%d", i % 7);
        t.idCountry = i;
        t.ffMin = -i;
        t.ffMax = i * 10;
        t.use = i % 3;
        for (int k = 0; k < i % 4; ++k) t.forbidden.push_back((unsigned char)('A' + k));
        for (int k = 0; k < i % 3; ++k) t.substitutions.push_back({(unsigned char)('a' + k), (unsigned char)('0' + k)});
        d.templates.push_back(t);
    }
    const std::string bytes = FormatPlateTemplateFile(d);
    // The block number is padded to three digits but may grow to four. The last block has i = 999,
    // so its id is 999 * 3 - 5 = 2992.
    EXPECT_NE(std::string::npos, bytes.find("<TEMPLATE1000>\n<ID>2992<\\ID>"));
    ExpectSame(d, ParsePlateTemplateText(wxString::FromUTF8(bytes)));
}

TEST(PlateTemplateFile, EightBitCharactersTravelAsUtf8AndSurviveRepeatedSaves)
{
    PlateTemplateFileData d = Italy();
    d.templates[0].isoCountry = wxString::FromUTF8("\xC3\x96STERREICH");    // "Ö..."
    d.templates[0].templ1 = wxString::FromUTF8("CC.\xC3\x96NN");
    // In memory a forbidden or substituted character is one Windows-1252 byte; in the file it is
    // UTF-8. So 0xD6 is written as C3 96 and 0x80 as E2 82 AC.
    d.templates[0].forbidden = {0xD6, 0x80};                                // "Ö", "€"
    d.templates[0].substitutions = {{0xD6, 'O'}, {'E', 0x80}};
    std::string bytes = FormatPlateTemplateFile(d);
    EXPECT_NE(std::string::npos, bytes.find("<FORBCHAR1>\xC3\x96<\\FORBCHAR1>"));
    EXPECT_NE(std::string::npos, bytes.find("<FORBCHAR2>\xE2\x82\xAC<\\FORBCHAR2>"));
    EXPECT_NE(std::string::npos, bytes.find("<ISOCOUNTRY>\xC3\x96STERREICH<\\ISOCOUNTRY>"));
    // Each round reads what the round before wrote. Comparing bytes as well as records catches
    // characters that would be encoded again on every save.
    for (int round = 0; round < 3; ++round) {
        const PlateTemplateFileData back = ParsePlateTemplateText(DecodePlateTemplateBytes(bytes));
        ExpectSame(d, back);
        EXPECT_EQ(bytes, FormatPlateTemplateFile(back)) << "round " << round;
        bytes = FormatPlateTemplateFile(back);
    }
}

TEST(PlateTemplateFile, EightBitFilesAreReadInWindows1252)
{
    // A file an 8-bit writer left: not UTF-8, so its bytes are Windows-1252.
    const std::string bytes = "<NUMTEMPL>1<\\NUMTEMPL><TEMPLATE001><ISOCOUNTRY>\xD6<\\ISOCOUNTRY>"
                              "<NUMFORB>1<\\NUMFORB><FORBCHAR1>\x80<\\FORBCHAR1><\\TEMPLATE001>";
    // 0xD6 followed by "<" is not valid UTF-8, nor is a lone 0x80, which is what makes the decoder
    // fall back to Windows-1252.
    const PlateTemplateFileData d = ParsePlateTemplateText(DecodePlateTemplateBytes(bytes));
    ASSERT_EQ(1u, d.templates.size());
    EXPECT_EQ(wxString::FromUTF8("\xC3\x96"), d.templates[0].isoCountry);
    EXPECT_EQ(std::vector<unsigned char>{0x80}, d.templates[0].forbidden);
    // Text after a zero byte is not part of the file.
    EXPECT_EQ("<A>", DecodePlateTemplateBytes(std::string("<A>\0<B>", 7)));
}

TEST(PlateTemplateFile, CharactersWithoutAByteAndEmptyValuesReadAsZeroAndWriteEmpty)
{
    const PlateTemplateFileData d = ParsePlateTemplateText(wxString::FromUTF8(
        "<NUMTEMPL>1<\\NUMTEMPL><TEMPLATE001><NUMFORB>3<\\NUMFORB><FORBCHAR1>\xE2\x98\x83<\\FORBCHAR1>"
        "<FORBCHAR2><\\FORBCHAR2><FORBCHAR3>XY<\\FORBCHAR3><\\TEMPLATE001>"));
    ASSERT_EQ(1u, d.templates.size());
    // A character that Windows-1252 lacks and an empty value both become 0 and keep their places
    // in the list; of "XY" just the first character is taken.
    EXPECT_EQ((std::vector<unsigned char>{0, 0, 'X'}), d.templates[0].forbidden);
    const std::string bytes = FormatPlateTemplateFile(d);
    // A 0 is written as an empty value, not as a zero byte, because decoding drops whatever
    // follows a zero byte and the rest of the file would be lost.
    EXPECT_EQ(std::string::npos, bytes.find('\0'));
    EXPECT_NE(std::string::npos, bytes.find("<FORBCHAR1><\\FORBCHAR1>\n<FORBCHAR2><\\FORBCHAR2>\n"));
}

// The count sets the highest block number that is looked for, and numbers without a block are
// skipped. With NUMTEMPL 5 and just TEMPLATE002 present the result is one template; with NUMTEMPL
// 1 that same block lies above the limit and the result is none.
TEST(PlateTemplateFile, CountsAreCappedByTheBlocksPresent)
{
    struct Case {
        const char* what;
        const char* text;
        size_t templates;
    } cases[] = {
        {"NUMTEMPL 0 with blocks", "<NUMTEMPL>0<\\NUMTEMPL><TEMPLATE001><ID>1<\\ID><\\TEMPLATE001>", 0},
        {"negative NUMTEMPL", "<NUMTEMPL>-3<\\NUMTEMPL><TEMPLATE001><ID>1<\\ID><\\TEMPLATE001>", 0},
        {"more counted than present", "<NUMTEMPL>5<\\NUMTEMPL><TEMPLATE002><ID>2<\\ID><\\TEMPLATE002>", 1},
        {"block above the count", "<NUMTEMPL>1<\\NUMTEMPL><TEMPLATE002><ID>2<\\ID><\\TEMPLATE002>", 0},
        {"no tag of the format", "!CCCC.NNNNNNN,ISO6346,1!\n!CCCCNNNNNNN,BIC,2!\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PlateTemplateFileData d = ParsePlateTemplateText(c.text);
        EXPECT_EQ(c.templates, d.templates.size());
    }
    // A block with an opening and no closing form is there, with every field empty.
    const PlateTemplateFileData open = ParsePlateTemplateText("<NUMTEMPL>2<\\NUMTEMPL><TEMPLATE001><ID>4<\\ID>");
    ASSERT_EQ(1u, open.templates.size());
    // The text has ID 4, but without the closing tag of the block its content is not read.
    EXPECT_EQ(0, open.templates[0].id);
    EXPECT_TRUE(open.templates[0].templ1.empty());

    // NUMFORB 2 with one FORBCHAR, NUMSUBS 3 with one SUBCHAR: only what is there.
    const PlateTemplateFileData chars = ParsePlateTemplateText(
        "<NUMTEMPL>1<\\NUMTEMPL><TEMPLATE001><NUMFORB>2<\\NUMFORB><FORBCHAR1>Q<\\FORBCHAR1><NUMSUBS>3<\\NUMSUBS>"
        "<SUBCHAR2><ORIGCHAR>B<\\ORIGCHAR><NEWCHAR>8<\\NEWCHAR><\\SUBCHAR2><\\TEMPLATE001>");
    ASSERT_EQ(1u, chars.templates.size());
    EXPECT_EQ(std::vector<unsigned char>{'Q'}, chars.templates[0].forbidden);
    // The one pair present is number 2, yet it lands at index 0: gaps are closed up, so an index
    // does not tell the number in the file.
    ASSERT_EQ(1u, chars.templates[0].substitutions.size());
    EXPECT_EQ(std::make_pair((unsigned char)'B', (unsigned char)'8'), chars.templates[0].substitutions[0]);
}

// USE is carried as a plain number and does not filter the list; code that wants just the
// templates in use has to test it. Even -4 is kept as written.
TEST(PlateTemplateFile, TemplatesOutOfUseAreKeptWithTheirUse)
{
    const PlateTemplateFileData d = ParsePlateTemplateText(
        "<NUMTEMPL>3<\\NUMTEMPL><TEMPLATE001><USE>0<\\USE><ID>1<\\ID><\\TEMPLATE001>"
        "<TEMPLATE002><USE>1<\\USE><ID>2<\\ID><\\TEMPLATE002><TEMPLATE003><USE>-4<\\USE><ID>3<\\ID><\\TEMPLATE003>");
    ASSERT_EQ(3u, d.templates.size());
    EXPECT_EQ(0, d.templates[0].use);
    EXPECT_EQ(1, d.templates[1].use);
    EXPECT_EQ(-4, d.templates[2].use);
}

// Either the outer tag or settings tags without it are enough to recognise the format; a
// recognised file may hold no templates.
TEST(PlateTemplateFile, TemplateFilesAreToldFromOtherFormats)
{
    EXPECT_TRUE(IsPlateTemplateText(kItalyFile));
    EXPECT_TRUE(IsPlateTemplateText("<USETEMPL>1<\\USETEMPL><NUMTEMPL>0<\\NUMTEMPL>"));
    EXPECT_TRUE(IsPlateTemplateText("<DORVANE_TEMPLATES_FILE>\n<\\DORVANE_TEMPLATES_FILE>\n"));
    EXPECT_FALSE(IsPlateTemplateText("!CCCC.NNNNNNN,ISO6346,1!\n"));
    EXPECT_FALSE(IsPlateTemplateText(""));
    EXPECT_FALSE(IsPlateTemplateText("<\\NUMTEMPL>3<NUMTEMPL>"));   // closing form first
}

TEST(PlateTemplateFile, OnlyARegularFileIsReadAndAFailedReadChangesNothing)
{
    // mkdtemp replaces the six X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char dir[] = "/tmp/dorv_templfile_XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(dir));
    const std::string good = std::string(dir) + "/templates.xml";
    const std::string fifo = std::string(dir) + "/fifo.xml";
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before it is read below.
    std::ofstream(good) << kItalyFile;
    // A plain blocking open of a FIFO for reading waits for a writer, and there is none here, so a
    // reader that skipped the file type check could hang.
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));

    PlateTemplateFileData d;
    // A marker value: it must still be 42 after the three unsuccessful reads, and the good file
    // then replaces it with 60.
    d.discardPerc = 42;
    EXPECT_EQ(PlateTemplateFileResult::Missing, ReadPlateTemplateFile(std::string(dir) + "/none.xml", d));
    EXPECT_EQ(PlateTemplateFileResult::Failed, ReadPlateTemplateFile(fifo, d));
    // The directory exists, so it counts as Failed; Missing is the answer for a path with nothing
    // there.
    EXPECT_EQ(PlateTemplateFileResult::Failed, ReadPlateTemplateFile(dir, d));
    EXPECT_EQ(42, d.discardPerc);
    ASSERT_EQ(PlateTemplateFileResult::Ok, ReadPlateTemplateFile(good, d));
    ExpectSame(Italy(), d);
    std::filesystem::remove_all(dir);
}
