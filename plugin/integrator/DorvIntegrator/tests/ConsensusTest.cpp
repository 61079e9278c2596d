/*
 * Checks the plate consensus twice: first as free functions fed from tables, then through a
 * MyIntegrator that receives frames and reads as in operation. The fixture gives the plug-in a
 * manual clock and a folder of its own, and the tests judge a closed vehicle mainly by the fields
 * of its summary. Only the test of names and stored rows starts the threads; the others close
 * vehicles without a store or image thread.
 */
#include <gtest/gtest.h>

#include "Consensus.h"
#include "IntegratorTestSupport.h"
#include "MyIntegrator.h"
#include "StoreTestSupport.h"

namespace fs = std::filesystem;

namespace {

// Builds reads of equal weight, so the tables decide by count and order alone. Centres are paired
// with plates by position; reads beyond the end of that list keep the default centre.
std::vector<BufferedRead> Reads(std::initializer_list<const char*> plates, std::initializer_list<int> centres = {})
{
    std::vector<BufferedRead> out;
    auto c = centres.begin();
    for (const char* p : plates) {
        BufferedRead r;
        r.plate = p;
        r.weight = 10;
        if (c != centres.end()) r.centreY = *c++;
        out.push_back(r);
    }
    return out;
}

TEST(CountUnmatchedChars, CountsWhatTheSecondLacks)
{
    // Order does not matter, so "DC321BA" matches fully, but each character can be used only once:
    // "AAB" against "AB" leaves one A over. The count is one-sided, as the swapped pair gives 0.
    // "AB999XY" against "AB123CD" leaves 9, 9, 9, X and Y, hence 5.
    const struct {
        const char *a, *b;
        int expected;
    } cases[] = {
        {"AB123CD", "AB123CD", 0}, {"AB123CX", "AB123CD", 1}, {"AB999XY", "AB123CD", 5}, {"DC321BA", "AB123CD", 0},
        {"AAB", "AB", 1},          {"AB", "AAB", 0},          {"ABC", "", 3},           {"", "ABC", 0},
        {"A-", "A", 0},            {"A-B", "A-", 1},          {"A-", "AB", 0},   // "-" matches a used character
    };
    for (const auto& c : cases) EXPECT_EQ(CountUnmatchedChars(c.a, c.b), c.expected) << c.a << " / " << c.b;
}

TEST(FindConsensus, Table)
{
    // sinceMs is the time since the last reported transit. direction goes in as the setting, where
    // 2 asks for detection, and expectedDirection is what comes out.
    struct Case {
        const char* name;
        std::vector<BufferedRead> reads;
        int minRecurrence;
        std::vector<PlateGroup> history;
        std::int32_t sinceMs;
        int direction;
        const char* expected;
        int expectedDirection;
    };
    // The timeout rows sit on the boundary of 500 s: at 500000 ms a similar plate is still
    // suppressed, at 500001 ms it is reported. A negative time is not treated as a repeat. In the
    // direction rows a falling centre gives 1 and a rising or unchanged one 0. A single usable
    // read shows no movement, so the far-reads row keeps 2.
    const Case cases[] = {
        {"majority", Reads({"AB123CD", "AB123CD", "A8123CD"}), 2, {}, 0, 0, "AB123CD", 0},
        {"tie: first seen wins", Reads({"AAA111", "BBB222", "BBB222", "AAA111"}), 2, {}, 0, 0, "AAA111", 0},
        {"none recurs", Reads({"A1", "A2", "A3", "A4", "A5", "A6", "A7", "A8", "A9", "A0"}), 3, {}, 0, 0, "", 0},
        {"empty buffer", {}, 0, {}, 0, 2, "", 2},
        {"recurrence 0", Reads({"Q1"}), 0, {}, 0, 0, "Q1", 0},
        {"repeat within the timeout", Reads({"AB123CX", "AB123CX", "AB123CX"}), 3, {{"AB123CD", 3}}, 1000, 2, "", 2},
        {"repeat after the timeout", Reads({"AB123CX", "AB123CX", "AB123CX"}), 3, {{"AB123CD", 3}}, 500001, 0,
         "AB123CX", 0},
        {"repeat at the timeout", Reads({"AB123CX", "AB123CX", "AB123CX"}), 3, {{"AB123CD", 3}}, 500000, 0, "", 0},
        {"another plate", Reads({"AB999XY", "AB999XY", "AB999XY"}), 3, {{"AB123CD", 3}}, 1000, 0, "AB999XY", 0},
        {"tick ahead of now", Reads({"AB123CD", "AB123CD", "AB123CD"}), 3, {{"AB123CD", 3}}, -5, 0, "AB123CD", 0},
        {"moving up", Reads({"AB123CD", "AB123CD", "AB123CX"}, {400, 380, 350}), 2, {}, 0, 2, "AB123CD", 1},
        {"moving down", Reads({"AB123CD", "AB123CD"}, {200, 260}), 2, {}, 0, 2, "AB123CD", 0},
        {"standing still", Reads({"AB123CD", "AB123CD"}, {200, 200}), 2, {}, 0, 2, "AB123CD", 0},
        {"one matching read", Reads({"AB123CD", "ZZ999ZZ", "ZZ999ZZ"}, {400, 300, 200}), 1, {}, 0, 2, "ZZ999ZZ", 1},
        {"far reads ignored", Reads({"AB123CD", "XY987WV"}, {100, 50}), 1, {}, 0, 2, "AB123CD", 2},
        {"set direction kept", Reads({"AB123CD", "AB123CD"}, {400, 300}), 2, {}, 0, 0, "AB123CD", 0},
    };
    for (const Case& c : cases) {
        // A copy, because the call may replace the history while the table is const.
        std::vector<PlateGroup> history = c.history;
        ConsensusRules rules;
        rules.minRecurrence = c.minRecurrence;
        // One differing character still makes a repeat, so AB123CX counts as AB123CD again, while
        // AB999XY does not.
        rules.minCharDifference = 1;
        rules.samePlateTimeoutSeconds = 500;
        int direction = c.direction;
        const wxString plate = FindConsensus(c.reads, rules, history, c.sinceMs, direction);
        EXPECT_EQ(plate, c.expected) << c.name;
        EXPECT_EQ(direction, c.expectedDirection) << c.name;
        if (plate.empty()) {
            EXPECT_EQ(history.size(), c.history.size()) << c.name;   // untouched
        } else {
            // A reported plate replaces whatever the history held, so exactly one group remains.
            // The size is asserted before the first element is read.
            ASSERT_EQ(history.size(), 1u) << c.name;
            EXPECT_EQ(history[0].plate, plate) << c.name;
        }
    }
}

// ---------------------------------------------------------------- through the plug-in object

class Vehicle : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The third argument is left out, so the store and picture threads run on the system clock
        // while ticks of frames and transits come from the manual one.
        integrator = std::make_unique<MyIntegrator>(clock, dir.path());
        // The reset puts the struct's defaults in force; each test then changes only the settings
        // it depends on.
        ASSERT_EQ(integrator->SetSettings("<RESET><\\RESET>"), 1);
        IntegratorSettings& s = integrator->settings;
        s.lprFolder = wxString::FromUTF8(dir.path() + "/lpr");
        s.sceneFolder = "";
        s.useSubfolders = 0;
        // A fixed direction, so the summary shows 0 however the reads move.
        s.direction = 0;
        s.instanceName = "North";
    }
    void Start()
    {
        PluginStartArgs a;
        a.placeName = "Site";
        a.placeId = 7;
        ASSERT_EQ(integrator->Start(a), 0);
    }
    // A frame and a read of it; returns the summary.
    wxString FrameAndRead(const ResultArgs& read, const wxDateTime& time)
    {
        // The frame goes first: ProcessResult ties the read to the number that ProcessFrame has
        // just given out.
        integrator->ProcessFrame(Frame(crop, time));
        return integrator->ProcessResult(read);
    }
    static wxArrayString Fields(const wxString& summary)
    {
        wxArrayString out;
        wxString rest = summary;
        for (;;) {
            const int at = rest.Find("::");
            if (at == wxNOT_FOUND) break;
            out.Add(rest.Left(static_cast<size_t>(at)));
            rest = rest.Mid(static_cast<size_t>(at) + 2);
        }
        // What follows the last separator is added too, so even an empty summary yields one field
        // and element 0 can be read.
        out.Add(rest);
        return out;
    }

    StoreFolder dir;
    // Moves only through Advance; the second passed to At sets just the capture time and has no
    // effect on the same-plate timeout.
    ManualClock clock{1000};
    CropBytes crop{200, 100};
    // Declared last and therefore destroyed first: its destructor calls Stop, and it refers to the
    // clock above.
    std::unique_ptr<MyIntegrator> integrator;
};

TEST_F(Vehicle, BestFrameIsTheHeaviestReadOfTheWinnerLaterOnTies)
{
    // Equal weights choose the second frame, otherwise the heavier read decides. The third read
    // has weight 99 but another plate, so it must not be chosen.
    const struct {
        int w1, w2;
        int second;   // capture second of the chosen frame
    } cases[] = {{20, 20, 1}, {30, 20, 0}, {20, 30, 1}};
    for (const auto& c : cases) {
        IntegratorSettings& s = integrator->settings;
        s.bufferLen = 3;
        s.minRecurrence = 2;
        // The clock stands still between the cases, so without this the same plate would be
        // suppressed as a repeat from the second case on.
        integrator->history.clear();
        EXPECT_EQ(FrameAndRead(Read("AB123CD", c.w1), At(0)), "");
        EXPECT_EQ(FrameAndRead(Read("AB123CD", c.w2), At(1)), "");
        const wxString summary = FrameAndRead(Read("A8123CD", 99), At(2));
        const wxArrayString f = Fields(summary);
        ASSERT_EQ(f.size(), 12u) << summary;
        EXPECT_EQ(f[0], "AB123CD");
        EXPECT_EQ(f[2], wxString::Format("04-03-2013 08:05:%02d", c.second)) << c.w1 << " " << c.w2;
        EXPECT_EQ(integrator->LprFrameCount(), 0u);
        EXPECT_TRUE(integrator->recognitionBuffer.empty());
    }
}

TEST_F(Vehicle, SuppressedRepeatDoesNotRenewTheTimer)
{
    IntegratorSettings& s = integrator->settings;
    s.bufferLen = 1;
    s.minRecurrence = 1;
    // In seconds, while the clock advances in milliseconds: the repeat at 6000 falls inside the 10
    // s.
    s.samePlateTimeout = 10;
    EXPECT_NE(FrameAndRead(Read("AB123CD"), At(0)), "");
    clock.Advance(6000);
    EXPECT_EQ(FrameAndRead(Read("AB123CX"), At(6)), "");   // a repeat: suppressed
    clock.Advance(5000);
    // 11 s after the reported transit (5 s after the suppressed one): reported.
    EXPECT_EQ(Fields(FrameAndRead(Read("AB123CX"), At(11)))[0], "AB123CX");
    // Differs in five characters, so it is reported although no time has passed. It also takes the
    // place of the previous plate in the history, which lets AB123CD through again next.
    EXPECT_EQ(Fields(FrameAndRead(Read("AB999XY"), At(12)))[0], "AB999XY");
    EXPECT_EQ(Fields(FrameAndRead(Read("AB123CD"), At(13)))[0], "AB123CD");   // compared with AB999XY
}

TEST_F(Vehicle, EmptyReadsCloseAfterTheConsecutiveError)
{
    IntegratorSettings& s = integrator->settings;
    s.bufferLen = 10;
    s.minRecurrence = 1;
    s.consecutiveError = 5;
    FrameAndRead(Read("AB123CD"), At(0));
    // Four empty reads stay below the limit of five. The real read that follows sets the count
    // back to 0, so four more still close nothing.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(FrameAndRead(EmptyRead(), At(1)), "") << i;
    FrameAndRead(Read("AB123CD"), At(2));   // a real read restarts the count
    for (int i = 0; i < 4; ++i) EXPECT_EQ(FrameAndRead(EmptyRead(), At(3)), "") << i;
    // Only the two real reads are buffered. The next empty read is the fifth in a row and closes
    // the vehicle.
    EXPECT_EQ(integrator->recognitionBuffer.size(), 2u);
    EXPECT_EQ(Fields(FrameAndRead(EmptyRead(), At(3)))[0], "AB123CD");
    EXPECT_EQ(integrator->emptyReadCount, 0);
}

TEST_F(Vehicle, ZeroOrOneMeansEveryReadCloses)
{
    // The limits are compared with >= after counting, so 0 behaves like 1: the first empty read
    // closes, and likewise the first real read once bufferLen holds the limit.
    for (int limit : {0, 1}) {
        IntegratorSettings& s = integrator->settings;
        s.minRecurrence = 1;
        s.minCharDifference = 0;
        s.bufferLen = 10;
        s.consecutiveError = limit;
        FrameAndRead(Read("AB123CD"), At(0));
        EXPECT_EQ(Fields(FrameAndRead(EmptyRead(), At(1)))[0], "AB123CD") << limit;
        s.bufferLen = limit;
        // Raised out of the way, so that only the buffer length can close the vehicle in this
        // half.
        s.consecutiveError = 50;
        integrator->history.clear();
        EXPECT_EQ(Fields(FrameAndRead(Read("XY987WV"), At(2)))[0], "XY987WV") << limit;
        EXPECT_TRUE(integrator->recognitionBuffer.empty());
    }
}

TEST_F(Vehicle, NamesTimesCountryAndBox)
{
    // The picture files and database rows checked at the end are written by the threads, so this
    // test has to start them.
    Start();
    IntegratorSettings& s = integrator->settings;
    s.bufferLen = 1;
    s.minRecurrence = 1;
    s.minCharDifference = 0;
    // The 45 ms show up only in the file name, as 045; the summary's time ends at the seconds.
    const wxDateTime t = wxDateTime(4, wxDateTime::Mar, 2013, 8, 5, 3, 45);
    ResultArgs r = Read("AB*23CD", 20, 40, "<NUMROW>1<\\NUMROW><CID>7<\\CID><CLAB>IT<\\CLAB>");
    const wxArrayString f = Fields(FrameAndRead(r, t));
    ASSERT_EQ(f.size(), 12u);
    EXPECT_EQ(f[0], "AB*23CD");                          // the summary keeps the asterisk
    EXPECT_EQ(f[1], "North");
    EXPECT_EQ(f[2], "04-03-2013 08:05:03");
    EXPECT_EQ(f[3], wxString::FromUTF8(dir.path() + "/lpr/AB_23CD-04_03_2013_08_05_03_045.jpg"));
    EXPECT_EQ(f[4], "-");
    EXPECT_EQ(f[5], "007");
    EXPECT_EQ(f[6], "IT");
    EXPECT_EQ(f[7], "0");
    EXPECT_EQ(f[8], "10");
    EXPECT_EQ(f[9], "50");                               // 40 + 100 / 10
    EXPECT_EQ(f[10], "120");
    EXPECT_EQ(f[11], "30");

    // Info without the two tags falls back to country 0 and Unknown.
    const wxArrayString g = Fields(FrameAndRead(Read("ZZ111ZZ", 20, 40, "NOPAR"), t));
    EXPECT_EQ(g[5], "000");
    EXPECT_EQ(g[6], "Unknown");

    s.useSubfolders = 1;
    const wxArrayString h = Fields(FrameAndRead(Read("QQ222QQ"), t));
    // The subfolder is named after today, the file after the capture time in 2013.
    EXPECT_EQ(h[3], wxString::FromUTF8(dir.path() + "/lpr/" + std::string(wxDateTime::Now().Format("%d_%m_%Y").utf8_str()) +
                                       "/QQ222QQ-04_03_2013_08_05_03_045.jpg"));
    s.lprFolder = "";
    EXPECT_EQ(Fields(FrameAndRead(Read("EE333EE"), t))[3], "");   // no folder: no picture
    s.useSubfolders = 0;
    EXPECT_EQ(Fields(FrameAndRead(Read("EE444EE"), t))[3], "");

    // Stop waits for the threads, so the picture and the rows can be checked without polling.
    integrator->Stop("", 0);
    EXPECT_TRUE(fs::exists(dir.path() + "/lpr/AB_23CD-04_03_2013_08_05_03_045.jpg"));
    const std::vector<LocalRow> rows = LocalRows(dir.path() + "/Dazivezi.vu");
    // One row for each of the five transits, including the two that had no folder and so no
    // picture.
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0].plate, "AB*23CD");                 // the store keeps the asterisk
    EXPECT_EQ(rows[0].stamp, "2013-03-04 08:05:03");
    EXPECT_EQ(rows[0].idCountry, 7);
    EXPECT_EQ(rows[0].isoCountry, "IT");
    EXPECT_EQ(rows[0].laneName, "North");
    EXPECT_EQ(rows[0].placeId, 7);
}

// A vehicle closed while no frame is buffered: the transit without picture, at the close.
TEST_F(Vehicle, CloseWithoutAnyFrame)
{
    IntegratorSettings& s = integrator->settings;
    s.bufferLen = 2;
    s.minRecurrence = 2;
    const wxDateTime before = wxDateTime::Now();
    // ProcessResult is called directly, so no frame is ever buffered and the close has to use the
    // current time.
    integrator->ProcessResult(Read("AB123CD"));
    const wxArrayString f = Fields(integrator->ProcessResult(Read("AB123CD")));
    ASSERT_EQ(f.size(), 12u);
    EXPECT_EQ(f[0], "AB123CD");
    EXPECT_EQ(f[3], "");
    wxDateTime shown;
    ASSERT_TRUE(shown.ParseFormat(f[2], "%d-%m-%Y %H:%M:%S"));
    // The summary carries whole seconds only, so one second of leeway allows for the dropped
    // fraction.
    EXPECT_GE(shown, before - wxTimeSpan::Seconds(1));
    // Without a frame there is no picture height, so the shift by a tenth is left out.
    EXPECT_EQ(f[9], "100");   // the box as read
}

// The best read's frame is gone: the middle frame, and with the empty-read rule the middle
// read's box; with fewer reads than that position, the best read's box.
TEST_F(Vehicle, MissingBestFrameFallsBackToTheMiddleFrame)
{
    IntegratorSettings& s = integrator->settings;
    s.bufferLen = 10;
    s.minRecurrence = 1;
    // A single empty read closes the vehicle, which brings in the empty-read rule.
    s.consecutiveError = 1;
    for (int i = 0; i < 4; ++i) integrator->ProcessFrame(Frame(crop, At(i)));   // frames 1..4
    ResultArgs a = Read("AB123CD", 20, 10);
    integrator->ProcessResult(a);                       // frame number 4
    // No buffered frame has the number 99, so the next read, the heavier one, points at a frame
    // that cannot be found.
    integrator->lprFrameNumber = 99;                     // its frame is not buffered
    ResultArgs b = Read("AB123CD", 30, 20);
    integrator->ProcessResult(b);
    const wxArrayString f = Fields(integrator->ProcessResult(EmptyRead()));
    ASSERT_EQ(f.size(), 12u);
    EXPECT_EQ(f[2], "04-03-2013 08:05:02");              // frame at position 4 / 2
    // Position 2 needs a third read but there are only two, so the box stays that of the best
    // read: 20 + 10.
    EXPECT_EQ(f[9], "30");                                // the best read's box (fewer reads than 2) + 10

    // The close emptied the buffer and numbering went on from 99, so these two frames are 100 and
    // 101 and the middle position is 1.
    for (int i = 0; i < 2; ++i) integrator->ProcessFrame(Frame(crop, At(i)));
    integrator->history.clear();
    integrator->ProcessResult(Read("CD456EF", 20, 60));  // position 0
    integrator->ProcessResult(Read("CD456EF", 20, 70));  // position 1: the middle read
    integrator->lprFrameNumber = 99;
    integrator->ProcessResult(Read("CD456EF", 50, 80));  // the best read, frame gone
    const wxArrayString g = Fields(integrator->ProcessResult(EmptyRead()));
    EXPECT_EQ(g[2], "04-03-2013 08:05:01");
    // The best read's own box would have given 80 + 10 = 90, so this value shows that the middle
    // read's box was taken.
    EXPECT_EQ(g[9], "80");                                // 70 + 10
}

} // namespace
