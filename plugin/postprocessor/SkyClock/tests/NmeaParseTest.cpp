// The reader's parser without its thread or line: bytes in, clock settings and status
// lines out, on a manual clock.
#include <gtest/gtest.h>

#include "DBThread.h"
#include "SkyClockTestSupport.h"

using namespace skyclock;
using namespace skytest;

namespace {

// In milliseconds, the unit of the manual clock; it equals the 60 minute period that Reader() uses
// by default.
constexpr std::uint32_t kHour = 3600u * 1000u;

// Every test gets its own recorder, put in place of the real clock setter for as long as scope
// lives. The order of the members matters: setter must exist before scope registers it, and the
// clock before a reader is given it.
class Nmea : public ::testing::Test {
protected:
    Nmea() : scope(setter) {}
    // Replaces any earlier reader, so the buffer starts empty. The sink cuts each line after its
    // first ": ", which lets Count compare from the start of the message. The period is in
    // minutes, and 0 means no waiting between settings.
    DBThread& Reader(int enable = 1, int period = 60)
    {
        SkyClockSettings s = DefaultSettings();
        s.enable = enable;
        s.period = period;
        reader = std::make_unique<DBThread>([this](const std::string& l) { lines.push_back(l.substr(l.find(": ") + 2)); },
                                            s, clock);
        return *reader;
    }
    // The reader is never started here: Receive runs on the test's own thread, so its effects can
    // be checked as soon as Feed returns.
    void Feed(const std::string& bytes) { reader->Receive(bytes.data(), static_cast<int>(bytes.size())); }
    // Counts lines that begin with the text, so a shortened message such as "GPS NOT RECEVIVING"
    // also matches the longer one about the antenna.
    int Count(const std::string& what) const
    {
        int n = 0;
        for (const std::string& l : lines) n += l.find(what) == 0;
        return n;
    }

    RecordingSetter setter;
    ClockSetterScope scope;
    ManualClock clock{2 * kHour};   // the system has run longer than the period
    std::unique_ptr<DBThread> reader;
    std::vector<std::string> lines;
};

} // namespace

TEST(NmeaFields, OnlyAFieldFollowedByACommaCounts)
{
    const std::string s = "RMC,123519,A,,N,x";
    EXPECT_EQ(DBThread::GetField(s, 0), "RMC");
    EXPECT_EQ(DBThread::GetField(s, 1), "123519");
    EXPECT_EQ(DBThread::GetField(s, 3), "");
    EXPECT_EQ(DBThread::GetField(s, 4), "N");
    EXPECT_EQ(DBThread::GetField(s, 5), "");   // "x" has no comma after it yet
    EXPECT_EQ(DBThread::GetField(s, 9), "");
}

TEST_F(Nmea, SentencesAndTheTimeTheyGive)
{
    // Each expected setting lies half a second after the second in the sentence: 12:35:19 is set
    // as 12:35:19.500. Two-digit years count from 2000, so 94 gives 2094.
    struct Case {
        std::string bytes;
        std::vector<std::string> set;
    } cases[] = {
        {Rmc(), {"2024-06-15 12:35:19.500"}},
        {Rmc("235959", "230394"), {"2094-03-23 23:59:59.500"}},
        {Rmc("123519", "150624", "V"), {"2024-06-15 12:35:19.500"}},       // status V is used too
        {"noise $GNRMC,010203,A,,,,,,,311299,,*4", {}},                    // checksum not complete yet
        {Sentence("GNRMC,010203,A,,,,,,,311299,,"), {"2099-12-31 01:02:03.500"}},  // any talker
        {Rmc("123519", "151324"), {}},                                      // month 13
        {Rmc("123519", "310624"), {}},                                      // 31 June
        {Rmc("256000", "150624"), {}},                                      // hour 25
        {"$GPRMC,123519,A,,,,,,,150624,,*00\r\n", {}},                      // wrong checksum
        {"GPRMC,123519,A,,,,,,,150624,,*4B\r\n", {}},                       // no "$" to check from
    };
    for (const Case& c : cases) {
        // A recorder and a reader per case keep the cases apart; otherwise the unfinished sentence
        // of one case would still be in the buffer for the next.
        RecordingSetter rec;
        ClockSetterScope inner(rec);
        Reader(1, 0);
        Feed(c.bytes);
        EXPECT_EQ(rec.Set(), c.set) << c.bytes;
    }
}

TEST_F(Nmea, ABadSentenceIsConsumedAndTheNextOneUsed)
{
    Reader(1, 0);
    std::string bad = Rmc("111111", "010124");
    // Changes the first checksum digit into its neighbour, such as 4 into 5. The sentence is plain
    // ASCII, so its sum stays below 80 hex and this digit, 0 to 7, remains a valid one after the
    // change.
    bad[bad.find('*') + 1] ^= 1;
    Feed(bad + Rmc());
    EXPECT_EQ(setter.Set(), std::vector<std::string>{"2024-06-15 12:35:19.500"});
    // A used sentence empties the buffer including its line end, unlike the refused one below.
    EXPECT_EQ(reader->FillCount(), 0);
    Feed(bad);
    EXPECT_EQ(reader->Buffered(), "\r\n");   // only its line end stays behind
}

TEST_F(Nmea, AnOutOfRangeDateIsConsumedLikeARefusedSetting)
{
    Reader(1, 0);
    Feed(Rmc("123519", "151324"));
    EXPECT_TRUE(setter.Set().empty());
    EXPECT_EQ(reader->FillCount(), 0);
    // The attempt is reported although the setter was never called.
    EXPECT_EQ(Count("TIME SYNCRONIZATION"), 1);
}

TEST_F(Nmea, ASentenceCutBeforeItsDateCommaIsUsedOnceCompleted)
{
    Reader();
    const std::string s = Rmc();
    // The find stops at the comma before the date; 7 more characters take in that comma and the
    // six digits.
    const size_t cut = s.find(",150624,") + 7;   // the date arrived, its comma not yet
    Feed(s.substr(0, cut));
    EXPECT_TRUE(setter.Set().empty());
    EXPECT_EQ(Count("GPS NOT RECEVIVING - CHECK ANTENNA"), 1);
    // These are ",00": the date now has its comma, but the checksum is still to come, so the
    // sentence must go on waiting.
    Feed(s.substr(cut, 3));
    EXPECT_TRUE(setter.Set().empty());
    EXPECT_EQ(Count("GPS NOT RECEVIVING"), 1);   // at most every 5 s
    clock.Advance(5001);
    Feed(s.substr(cut + 3));
    EXPECT_EQ(setter.Set(), std::vector<std::string>{"2024-06-15 12:35:19.500"});
    EXPECT_EQ(Count("TIME DETECTED: 15-06-2024 12:35:19"), 1);
    EXPECT_EQ(Count("TIME SYNCRONIZATION"), 1);
    EXPECT_EQ(reader->FillCount(), 0);
}

TEST_F(Nmea, OneSettingPerPeriod)
{
    Reader(1, 60);
    Feed(Rmc("120000"));
    Feed(Rmc("120001"));
    EXPECT_EQ(setter.Set().size(), 1u);
    EXPECT_EQ(reader->FillCount(), 0);   // both consumed
    // One millisecond short of the period since the first setting. The period runs on the clock
    // and not on the sentence's time, which is already a full hour later; at exactly 3600000 ms
    // the next sentence is used.
    clock.Advance(kHour - 1);
    Feed(Rmc("130000"));
    EXPECT_EQ(setter.Set().size(), 1u);
    clock.Advance(1);
    Feed(Rmc("130001"));
    EXPECT_EQ(setter.Set(), (std::vector<std::string>{"2024-06-15 12:00:00.500", "2024-06-15 13:00:01.500"}));
}

TEST_F(Nmea, FirstSettingWaitsUntilTheSystemHasRunForThePeriod)
{
    // With no earlier setting the wait is measured from tick 0, so 600000 ms is too early and
    // exactly 3600000 ms is enough.
    clock.Set(10 * 60000);   // 10 minutes after start
    Reader(1, 60);
    Feed(Rmc());
    EXPECT_TRUE(setter.Set().empty());
    clock.Set(60 * 60000);
    Feed(Rmc());
    EXPECT_EQ(setter.Set().size(), 1u);
}

TEST_F(Nmea, DisabledReadsReportsAndClearsButNeverSets)
{
    // Period 0 would let each sentence set the clock, so only the enable flag can hold it back
    // here.
    Reader(0, 0);
    Feed(Rmc());
    Feed(Rmc());
    EXPECT_TRUE(setter.Set().empty());
    // Both sentences arrive on the same tick, and the time is reported once.
    EXPECT_EQ(Count("TIME DETECTED"), 1);
    EXPECT_EQ(Count("TIME SYNCRONIZATION"), 0);
    EXPECT_EQ(reader->FillCount(), 0);
}

TEST_F(Nmea, ShortFieldsHoldLaterSentencesBackUntilTheBufferOverflows)
{
    Reader(1, 0);
    // This sentence stays at the front of the buffer, and the complete ones behind it are not
    // reached.
    Feed(Rmc("", ""));   // no fix: empty time and date
    // Twenty seconds pass, enough for more than one report at one per 5 s. The buffer then holds
    // 58 + 20 * 73 = 1518 bytes, still well below its limit.
    for (int i = 0; i < 20; ++i) {
        Feed(Rmc());
        clock.Advance(1000);
    }
    EXPECT_TRUE(setter.Set().empty());
    EXPECT_GE(Count("GPS NOT RECEVIVING"), 2);
    // Reads until the buffer would reach 5000 bytes: the newest read alone replaces it.
    const std::string s = Rmc();
    while (reader->FillCount() + static_cast<int>(s.size()) < DBThread::kBufferSize) {
        Feed("x");
        ASSERT_TRUE(setter.Set().empty());
    }
    Feed(s);
    EXPECT_EQ(setter.Set().size(), 1u);
}

TEST_F(Nmea, TextWithoutRmcIsKeptUntilOverflow)
{
    Reader(1, 0);
    Feed("$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n");
    EXPECT_GT(reader->FillCount(), 0);
    // Without an RMC sentence there is no report at all, not even the one about the antenna.
    EXPECT_TRUE(lines.empty());
}

TEST(SkyClockSettingsText, WrittenReadAndReset)
{
    SkyClockSettings s = DefaultSettings();
    s.device = "/dev/ttyUSB0";
    EXPECT_EQ(WriteSettings(s), "<PROCESSORPLUGIN>\n<TITLE>Blinkrig Settings<\\TITLE>\n<COMPORT>1<\\COMPORT>\n"
                                "<ENABLE>1<\\ENABLE>\n<SYNCROTIME>60<\\SYNCROTIME>\n<BAUDRATE>9600<\\BAUDRATE>\n"
                                "<DEVICE>/dev/ttyUSB0<\\DEVICE>\n<\\PROCESSORPLUGIN>\n");
    SkyClockSettings r;
    // The result tells whether the text asked for a reset: false here, true for the RESET text
    // below, which puts the defaults back.
    EXPECT_FALSE(ReadSettings("<COMPORT>3<\\COMPORT><BAUDRATE>4800<\\BAUDRATE><ENABLE>0<\\ENABLE>", r));
    EXPECT_EQ(r.port, 3);
    EXPECT_EQ(r.baudRate, 4800);
    EXPECT_EQ(r.enable, 0);
    EXPECT_EQ(r.period, 0);   // missing: every usable sentence sets the clock
    // Without a device name the path comes from the port number less one, so port 3 is ttyS2; port
    // 0 has no path and gives an empty text.
    EXPECT_EQ(DevicePath(r), "/dev/ttyS2");
    EXPECT_TRUE(ReadSettings("x<RESET><\\RESET>", r));
    EXPECT_EQ(r.port, 1);
    EXPECT_EQ(r.period, 60);
    EXPECT_EQ(r.baudRate, 9600);
    EXPECT_EQ(r.enable, 1);
    EXPECT_EQ(DevicePath(r), "/dev/ttyS0");
    r.port = 0;
    EXPECT_EQ(DevicePath(r), "");
}
