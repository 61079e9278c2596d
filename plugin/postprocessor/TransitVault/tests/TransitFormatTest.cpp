// The transit file layout, the time texts and the encrypted file as the openssl command
// line opens it.
#include <gtest/gtest.h>

#include <string>

#include "EncryptTransitFile.h"
#include "OpenSslCli.h"
#include "TransitFile.h"
#include "TransitTimes.h"

using namespace vaulttest;

namespace {
// Every field is a single digit and the milliseconds are 45, so a missing leading zero shows at
// once: 45 ms has to come out as 045.
const wxDateTime kInstant(5, wxDateTime::Mar, 2026, 8, 7, 6, 45);

// Only path, scene flag and position vary between images. The deltas have opposite signs, so a
// lost minus or a swapped pair changes the expected text.
TransitImage Image(const std::string& path, int scene, int pos)
{
    TransitImage i;
    i.path = path;
    i.plate = "AB123CD";
    i.ocrTime = kInstant;
    // The last millisecond of the day before, so that it differs from ocrTime in every part. If
    // IMGTIME and OCRTIME were exchanged, the layout test would fail.
    i.imageTime = wxDateTime(4, wxDateTime::Mar, 2026, 23, 59, 59, 999);
    i.redDelta = -120;
    i.yellowDelta = 30;
    i.siteId = 7;
    i.position = pos;
    i.sceneFlag = scene;
    return i;
}
}

TEST(TransitTimesTest, FormatsTable)
{
    EXPECT_EQ(FormatMillisTime(kInstant), "05-03-2026 08:07:06.045");
    // The snap time writes its milliseconds with four digits and no separators: 05032026080706
    // followed by 0045.
    EXPECT_EQ(FormatSnapTime(kInstant), "050320260807060045");
    EXPECT_EQ(FormatDayTime(kInstant), "05-03-2026 08:07:06");
    EXPECT_EQ(FormatFileDate(kInstant), "05_03_2026");
    EXPECT_EQ(PlainTransitFileName(kInstant), "transit_05032026080706.hex");
    // A default-built wxDateTime is invalid. The time text is then empty, while the file date
    // keeps its shape with zeros.
    EXPECT_EQ(FormatMillisTime(wxDateTime()), "");
    EXPECT_EQ(FormatFileDate(wxDateTime()), "00_00_0000");
}

TEST(TransitTimesTest, ClientTimesTable)
{
    // Day comes first. Leading zeros may be missing, but the year needs four digits, the date must
    // exist (29 February passes in 2024, not in 2025) and nothing may follow the seconds, not even
    // a space.
    struct Case {
        const char* text;
        bool ok;
        const char* back;
    } cases[] = {
        {"05-03-2026 08:07:06", true, "05-03-2026 08:07:06"},
        {"5-3-2026 8:7:6", true, "05-03-2026 08:07:06"},
        {"29-02-2024 23:59:59", true, "29-02-2024 23:59:59"},
        {"29-02-2025 00:00:00", false, ""},
        {"05-13-2026 08:07:06", false, ""},
        {"05-03-2026 24:00:00", false, ""},
        {"05-03-2026 08:07:06 ", false, ""},
        {"2026-03-05 08:07:06", false, ""},
        {"05-03-26 08:07:06", false, ""},
        {"0000", false, ""},
        {"", false, ""},
    };
    for (const Case& c : cases) {
        wxDateTime t;
        EXPECT_EQ(ParseDayTime(c.text, t), c.ok) << c.text;
        if (c.ok) EXPECT_EQ(FormatDayTime(t), c.back) << c.text;
        else EXPECT_FALSE(t.IsValid()) << c.text;
    }
}

TEST(TransitTimesTest, DatabaseTimesTakeTheFractionAsAFraction)
{
    // Digits after the point count as a decimal fraction: .4 is 400 ms, .04 is 40 ms, and digits
    // past the third are cut off. No fraction at all means zero, but a bare point is refused.
    struct Case {
        const char* text;
        bool ok;
        const char* millis;
    } cases[] = {
        {"2026-03-05 08:07:06.045", true, "05-03-2026 08:07:06.045"},
        {"2026-03-05 08:07:06.04", true, "05-03-2026 08:07:06.040"},   // PostgreSQL's 40 ms
        {"2026-03-05 08:07:06.4", true, "05-03-2026 08:07:06.400"},
        {"2026-03-05 08:07:06.0451234", true, "05-03-2026 08:07:06.045"},
        {"2026-03-05 08:07:06", true, "05-03-2026 08:07:06.000"},
        {"2026-03-05 08:07:06.", false, ""},
        {"2026-03-05", false, ""},
        {"", false, ""},
        {"garbage", false, ""},
    };
    for (const Case& c : cases) {
        wxDateTime t;
        EXPECT_EQ(ParseDatabaseTime(c.text, t), c.ok) << c.text;
        // Runs for refused texts too: t stays invalid there and formats as an empty string, which
        // is what those rows expect.
        EXPECT_EQ(FormatMillisTime(t), c.millis) << c.text;
    }
}

TEST(TransitFileTest, EmptyListGivesHeaderAndClosingTagOnly)
{
    const wxDateTime from(1, wxDateTime::Jan, 2026, 0, 0, 0), to(2, wxDateTime::Jan, 2026, 12, 30, 0);
    const std::string file = TransitFile::Header(0, from, to, kInstant) + TransitFile::Footer();
    // Closing tags start with a backslash, not a slash, and the query time drops the 45 ms of
    // kInstant because this element carries whole seconds only.
    EXPECT_EQ(file,
              "<RELEAVED_TRANSIT>\n<NUMTR>0<\\NUMTR>\n<FROM>01-01-2026 00:00:00<\\FROM>\n"
              "<TO>02-01-2026 12:30:00<\\TO>\n<QUERYTIME>05-03-2026 08:07:06<\\QUERYTIME>\n<\\RELEAVED_TRANSIT>\n");
}

TEST(TransitFileTest, TransitBlockHoldsEveryFieldInOrder)
{
    TransitRecord t;
    t.id = 12;
    t.plate = "AB123CD";
    t.town = "Città";
    // The angle brackets are there to pin that values go into the block as they are, without
    // escaping.
    t.address = "Via <Roma> 1";
    t.placeId = 7;
    t.lane = "Lane 1";
    t.transitTime = kInstant;
    // The yellow time is left unset on purpose: its element must still appear, with nothing
    // between the tags.
    t.redTime = kInstant;
    t.imageFile = "/data/img/a.jpg";
    t.ocrImages = {Image("/data/img/ocr1.jpg", 0, 1)};
    t.sceneImages = {Image("/data/img/scene1.jpg", 1, 2)};
    // The id of 12 appears nowhere in this text. SCENEIMG without a number is the flag inside an
    // image, while SCENEIMG001 is the numbered wrapper around one.
    EXPECT_EQ(TransitFile::TransitBlock(t),
              "<TRANSIT>\n<PLATE>AB123CD<\\PLATE>\n<TOWN>Città<\\TOWN>\n<ADDRESS>Via <Roma> 1<\\ADDRESS>\n"
              "<IDSITE>7<\\IDSITE>\n<LANE>Lane 1<\\LANE>\n<TRTIME>05-03-2026 08:07:06.045<\\TRTIME>\n"
              "<REDTIME>05-03-2026 08:07:06.045<\\REDTIME>\n<YELLOWTIME><\\YELLOWTIME>\n"
              "<TRIMAGE>/data/img/a.jpg<\\TRIMAGE>\n"
              "<IMGOCR>\n<NUMIMGOCR>1<\\NUMIMGOCR>\n<OCRIMG001>\n<SCENEIMG>0<\\SCENEIMG>\n"
              "<PATH>/data/img/ocr1.jpg<\\PATH>\n<IMGTIME>04-03-2026 23:59:59.999<\\IMGTIME>\n"
              "<OCRTIME>05-03-2026 08:07:06.045<\\OCRTIME>\n<IMGPLATE>AB123CD<\\IMGPLATE>\n<POSIMG>1<\\POSIMG>\n"
              "<DTIMERED>-120<\\DTIMERED>\n<DTIMEYEL>30<\\DTIMEYEL>\n<IDSITE>7<\\IDSITE>\n<\\OCRIMG001>\n<\\IMGOCR>\n"
              "<IMGSCENE>\n<NUMIMGSCENE>1<\\NUMIMGSCENE>\n<SCENEIMG001>\n<SCENEIMG>1<\\SCENEIMG>\n"
              "<PATH>/data/img/scene1.jpg<\\PATH>\n<IMGTIME>04-03-2026 23:59:59.999<\\IMGTIME>\n"
              "<OCRTIME>05-03-2026 08:07:06.045<\\OCRTIME>\n<IMGPLATE>AB123CD<\\IMGPLATE>\n<POSIMG>2<\\POSIMG>\n"
              "<DTIMERED>-120<\\DTIMERED>\n<DTIMEYEL>30<\\DTIMEYEL>\n<IDSITE>7<\\IDSITE>\n<\\SCENEIMG001>\n"
              "<\\IMGSCENE>\n<\\TRANSIT>\n");
}

TEST(TransitFileTest, ImageBlocksAreNumberedFromOneAndGrowPastThreeDigits)
{
    TransitRecord none;
    const std::string empty = TransitFile::TransitBlock(none);
    // With no images the section and its count of 0 are still written, so a reader finds both
    // sections in every block.
    EXPECT_NE(empty.find("<IMGOCR>\n<NUMIMGOCR>0<\\NUMIMGOCR>\n<\\IMGOCR>\n"), std::string::npos);
    EXPECT_NE(empty.find("<IMGSCENE>\n<NUMIMGSCENE>0<\\NUMIMGSCENE>\n<\\IMGSCENE>\n"), std::string::npos);

    TransitRecord many;
    // Three digits are a minimum width, not a limit: image 999 is followed by OCRIMG1000.
    many.ocrImages.assign(1000, Image("/x.jpg", 0, 0));
    const std::string block = TransitFile::TransitBlock(many);
    EXPECT_NE(block.find("<NUMIMGOCR>1000<\\NUMIMGOCR>\n<OCRIMG001>\n"), std::string::npos);
    EXPECT_NE(block.find("<\\OCRIMG999>\n<OCRIMG1000>\n"), std::string::npos);
    EXPECT_EQ(block.find("<OCRIMG000>"), std::string::npos);
}

TEST(TransitSignatureTest, BlockLayout)
{
    // The same instant is passed twice and printed in two forms, whole seconds for the creation
    // date and the unbroken form with milliseconds for the snap time.
    EXPECT_EQ(TransitSignature("transit_05032026080706.hex", kInstant, kInstant, "ABCD", "KEY"),
              "<SIGNATURE>\n<ORIGNAME>transit_05032026080706.hex<\\ORIGNAME>\n"
              "<CREATIONDATE>05-03-2026 08:07:06<\\CREATIONDATE>\n<SNAPTIME>050320260807060045<\\SNAPTIME>\n"
              "<DESKEY>ABCD<\\DESKEY>\n<PUBKEY>KEY<\\PUBKEY>\n<\\SIGNATURE>\n");
}

// The key pair is made once for the suite and shared by its tests, which only read it. Each test
// encrypts with a public form of the key and lets the command line open the result with the
// private one.
class EncryptedFileCli : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir_ = new TempDir();
        key_ = new CliKeyPair(CliKeyPair::Make(*dir_, "client"));
    }
    static void TearDownTestSuite()
    {
        // The key pair was made inside the directory, so it goes first.
        delete key_;
        delete dir_;
    }
    static TempDir* dir_;
    static CliKeyPair* key_;
};
TempDir* EncryptedFileCli::dir_ = nullptr;
CliKeyPair* EncryptedFileCli::key_ = nullptr;

TEST_F(EncryptedFileCli, OpensslOpensFilesMadeForEveryKeyForm)
{
    std::string content;
    // 7 and 256 share no factor, so the bytes run through all 256 values, zero and line feed
    // included. Text handling anywhere on the way would damage them.
    for (int i = 0; i < 5000; ++i) content.push_back(static_cast<char>(i * 7));
    content += "<SIGNATURE>\n inside the content";   // a client splits at the last one
    for (const std::string* form : {&key_->spki, &key_->pkcs1, &key_->xml}) {
        std::string file;
        ASSERT_EQ(EncryptTransitFile(content, "/data/img/a.jpg", *form, kInstant, file), 1);
        const SplitFile s = Split(file);
        ASSERT_TRUE(s.ok);
        // The cipher works in blocks of 8 bytes: 5000 bytes plus the 31 added above give 5031,
        // padded to 5032.
        EXPECT_EQ(s.content.size() % 8, 0u);
        EXPECT_EQ(Element(s.signature, "ORIGNAME"), "/data/img/a.jpg");
        EXPECT_EQ(Element(s.signature, "SNAPTIME"), "050320260807060045");
        EXPECT_EQ(Element(s.signature, "PUBKEY"), *form);
        // 512 hex digits are 256 bytes, the size of one RSA result under a 2048-bit key.
        EXPECT_EQ(Element(s.signature, "DESKEY").size(), 512u);
        std::string plain, keyText;
        ASSERT_TRUE(OpenWithCli(*dir_, *key_, file, plain, &keyText));
        EXPECT_EQ(plain, content);
        // The unwrapped key is itself hex text. DecryptEvp in VaultTestSupport.h takes its first
        // 48 digits as the 24 bytes of the triple DES key.
        EXPECT_EQ(keyText.size(), 64u);
        EXPECT_EQ(file.find(keyText), std::string::npos);   // the key text itself is never written
    }
}

TEST_F(EncryptedFileCli, EmptyContentIsOneBlockOfPadding)
{
    std::string file;
    ASSERT_EQ(EncryptTransitFile("", "transit_05032026080706.hex", key_->spki, kInstant, file), 1);
    const SplitFile s = Split(file);
    ASSERT_TRUE(s.ok);
    // Padding is added even when there is nothing to pad, so empty content becomes one full block.
    EXPECT_EQ(s.content.size(), 8u);
    // Starts non-empty so that the check below proves the output was really replaced by an empty
    // text.
    std::string plain = "x";
    ASSERT_TRUE(OpenWithCli(*dir_, *key_, file, plain));
    EXPECT_EQ(plain, "");
}

TEST_F(EncryptedFileCli, EachFileGetsItsOwnKey)
{
    std::string a, b;
    ASSERT_EQ(EncryptTransitFile("same", "x", key_->spki, kInstant, a), 1);
    ASSERT_EQ(EncryptTransitFile("same", "x", key_->spki, kInstant, b), 1);
    // Content, name, public key and time are equal in both calls, so a difference can come only
    // from something drawn anew for each file.
    EXPECT_NE(Split(a).content, Split(b).content);
}

TEST_F(EncryptedFileCli, AKeyThatCannotWrapGivesNothing)
{
    for (const std::string& bad : {std::string("not a key"), std::string()}) {
        // Old content in the output has to be cleared on failure, or a caller that ignored the
        // result could send it on.
        std::string file = "stale";
        EXPECT_EQ(EncryptTransitFile("content", "x", bad, kInstant, file), -2);
        EXPECT_TRUE(file.empty());
    }
}
