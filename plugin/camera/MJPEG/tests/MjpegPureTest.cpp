// The MJPEG reader's pure rules: multipart splitting, pace, address, EXIF and capture time.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "CaptureTime.h"
#include "ExifReader.h"
#include "JpegCheck.h"
#include "MjpegUrl.h"
#include "MultipartSplitter.h"
#include "PaceRule.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Copies by the string's length, so a zero byte inside a string built with a size is kept.
Bytes B(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The default headers say Content-Length 9 whatever the body is. "\xFF\xD8 frame one" has 12 bytes
// and the tests expect all of them, so a part must end at the next boundary and not at the stated
// length.
std::string Part(const std::string& body, const std::string& headers = "Content-Type: image/jpeg\r\nContent-Length: 9\r\n")
{
    return "--myboundary\r\n" + headers + "\r\n" + body + "\r\n";
}

// Holds its own copy of the body, so it stays usable after ConsumePart or a further Append.
struct Got {
    MultipartSplitter::Part kind;
    std::string body;
};

// Looks at the next part without removing it; the caller has to call ConsumePart before asking for
// the following one.
Got NextOf(MultipartSplitter& s)
{
    const unsigned char* body = nullptr;
    size_t n = 0;
    Got g{s.Next(&body, &n), {}};
    // The body is copied for a Body part alone. Skipped and None leave it empty, which is what the
    // case tables expect for them.
    if (g.kind == MultipartSplitter::Part::Body) g.body.assign(reinterpret_cast<const char*>(body), n);
    return g;
}

TEST(MultipartSplitter, BodiesFoundAcrossAnySplitOfTheStream)
{
    // The third boundary has no part of its own: it is there to end the second body.
    const std::string stream = Part("\xFF\xD8 frame one") + Part("\xFF\xD8 frame two") + "--myboundary\r\n";
    // Starts at 1 and stops before the full size, so both chunks hold at least one byte and the
    // cut falls inside boundaries, headers, empty lines and bodies in turn.
    for (size_t cut = 1; cut < stream.size(); ++cut) {
        MultipartSplitter s;
        std::vector<std::string> bodies;
        for (const std::string& chunk : {stream.substr(0, cut), stream.substr(cut)}) {
            const Bytes b = B(chunk);
            s.Append(b.data(), b.size());
            // Drained after each chunk: None means the rest is not complete yet, and what was
            // appended so far must still be there when the second chunk arrives.
            for (Got g = NextOf(s); g.kind != MultipartSplitter::Part::None; g = NextOf(s)) {
                // A cut inside a header must give None until more data comes. Skipped here would
                // mean that a half-received header was taken for a bad one.
                ASSERT_EQ(g.kind, MultipartSplitter::Part::Body) << "cut " << cut;
                bodies.push_back(g.body);
                s.ConsumePart();
            }
        }
        ASSERT_EQ(bodies.size(), 2u) << "cut " << cut;
        EXPECT_EQ(bodies[0], "\xFF\xD8 frame one\r\n");   // the line end before the boundary stays
        EXPECT_EQ(bodies[1], "\xFF\xD8 frame two\r\n");
    }
}

TEST(MultipartSplitter, HeaderEndIsTheFirstEmptyLineWithinItsWindow)
{
    struct Case {
        std::string name;
        std::string stream;
        MultipartSplitter::Part kind;
        std::string body;
    };
    // The text before the padding is 17 bytes, so 190 more put the empty line at 207, beyond the
    // 199 the case is about.
    const std::string pad(190, 'x');
    const Case cases[] = {
        {"empty line inside the JPEG", Part("\xFF\xD8\r\n\r\nmore"), MultipartSplitter::Part::Body, "\xFF\xD8\r\n\r\nmore\r\n"},
        {"header end at 199", "--myboundary\r\nX: " + std::string(180, 'h') + "\r\n\r\nBODY\r\n--myboundary",
         MultipartSplitter::Part::Body, "BODY\r\n"},
        {"no header end within 199", "--myboundary\r\nX: " + pad + "\r\n\r\nBODY\r\n--myboundary",
         MultipartSplitter::Part::Skipped, ""},
        {"empty line too early", "--myboundary\r\n\r\nBODY\r\n--myboundary", MultipartSplitter::Part::Skipped, ""},
        {"empty line after the next boundary", "--myboundary\r\nA: b\r\n--myboundary\r\n\r\nX",
         MultipartSplitter::Part::Skipped, ""},
        {"one boundary only", Part("\xFF\xD8 body"), MultipartSplitter::Part::None, ""},
        {"another boundary", "--ffmpeg\r\nA: b\r\n\r\nBODY\r\n--ffmpeg\r\n", MultipartSplitter::Part::None, ""},
    };
    for (const Case& c : cases) {
        std::string stream = c.stream;
        // Part ends with a line end but no boundary, and a body is handed out once the next
        // boundary is there. "one boundary only" stays without it and expects None.
        if (c.name == "empty line inside the JPEG") stream += "--myboundary";
        if (c.name == "header end at 199") {
            // "--myboundary\r\nX: " is 17 bytes, then 180, so CR LF CR LF starts at 197.
            ASSERT_LE(stream.find("\r\n\r\n"), 199u);
        }
        MultipartSplitter s;
        const Bytes b = B(stream);
        s.Append(b.data(), b.size());
        const Got g = NextOf(s);
        EXPECT_EQ(g.kind, c.kind) << c.name;
        EXPECT_EQ(g.body, c.body) << c.name;
    }
}

TEST(MultipartSplitter, SkippedPartIsRemovedUpToTheNextBoundary)
{
    MultipartSplitter s;
    // The first header runs to 17 + 300 = 317 bytes before its empty line, too far for the window,
    // so that part is skipped though it is otherwise well formed.
    const Bytes b = B("--myboundary\r\nX: " + std::string(300, 'h') + "\r\n\r\nlost\r\n" + Part("\xFF\xD8 kept") +
                      "--myboundary");
    s.Append(b.data(), b.size());
    EXPECT_EQ(NextOf(s).kind, MultipartSplitter::Part::Skipped);
    // Consuming the skipped part must stop in front of the next boundary. If it took that boundary
    // too, the kept part would have no start and be lost with it.
    s.ConsumePart();
    const Got g = NextOf(s);
    EXPECT_EQ(g.kind, MultipartSplitter::Part::Body);
    EXPECT_EQ(g.body, "\xFF\xD8 kept\r\n");
}

TEST(MultipartSplitter, OverflowEmptiesTheBufferBeforeAppending)
{
    MultipartSplitter s;
    const Bytes junk(1000000, 'j');
    // 22 bytes with a complete header, so this part lacks just its closing boundary. The last
    // check of the test depends on that.
    const Bytes start = B("--myboundary\r\nA: b\r\n\r\n");
    s.Append(start.data(), start.size());
    for (int i = 0; i < 3; ++i) s.Append(junk.data(), junk.size());
    EXPECT_EQ(s.held(), start.size() + 3000000u);
    // Fills the buffer to the byte. The subtraction is unsigned, so the capacity has to be larger
    // than the 3000022 bytes already held.
    const Bytes almost(MultipartSplitter::kCapacity - s.held(), 'k');
    s.Append(almost.data(), almost.size());
    EXPECT_EQ(s.held(), MultipartSplitter::kCapacity);   // exactly full still fits
    const Bytes tail = B("\xFF\xD8 body\r\n--myboundary");
    s.Append(tail.data(), tail.size());
    EXPECT_EQ(s.held(), tail.size());   // the old data was dropped, the new kept
    // The tail brings one boundary. Had the opening boundary from the start of the test survived,
    // the two would enclose a part and the answer would not be None.
    EXPECT_EQ(NextOf(s).kind, MultipartSplitter::Part::None);
}

// An adjustment counts the frames of about five seconds, takes the rate in whole frames and scales
// the starting pause of 100 by rate over maxFps, with 5 as the smallest result.
TEST(PaceRule, PauseFollowsTheFrameRateAtEachAdjustment)
{
    struct Case {
        int maxFps;
        int framesBefore;   // frames counted before the adjustment falls due
        unsigned pause;
    };
    const Case cases[] = {
        {5, 49, 200},    // 100 * (50 / 5) / 5
        {25, 124, 100},  // as fast as wanted: unchanged
        {25, 9, 8},      // slower than wanted: 100 * 2 / 25
        {25, 1, 5},      // floor
        {0, 200, 5},     // no rate: floor
        {-3, 200, 5},
    };
    for (const Case& c : cases) {
        PaceRule p(1000);
        // The ticks go no further than 1199, long before an adjustment is due, so the starting
        // pause comes back unchanged.
        for (int i = 0; i < c.framesBefore; ++i) EXPECT_EQ(p.OnFrame(1000 + i, c.maxFps), 100u);
        // This frame counts too: 49 before it make 50, 50 / 5 is 10 a second, and 100 * 10 / 5
        // gives 200. With one before it, 2 / 5 is 0 in whole numbers and the floor applies.
        EXPECT_EQ(p.OnFrame(1000 + 5001, c.maxFps), c.pause) << c.maxFps << " fps, " << c.framesBefore;
        // The next adjustment starts counting afresh from this one.
        EXPECT_EQ(p.OnFrame(1000 + 10001, c.maxFps), c.pause);
    }
}

TEST(PaceRule, AdjustmentSurvivesTickWrap)
{
    // The start is 4096 ticks before the 32-bit counter wraps, so 5001 later it reads 905. The
    // elapsed time comes out as 5001 if it is an unsigned difference; comparing the two ticks
    // directly would fail.
    PaceRule p(0xFFFFF000u);
    for (int i = 0; i < 49; ++i) p.OnFrame(0xFFFFF000u, 5);
    EXPECT_EQ(p.OnFrame(0xFFFFF000u + 5001u, 5), 200u);
}

TEST(MjpegUrl, ConnectionStringBecomesTheRequest)
{
    struct Case {
        const char* connection;
        const char* host;
        const char* path;
        const char* url;
    };
    // A host without a port gets 8080 and the scheme is replaced by http. Colons inside square
    // brackets belong to the address and are no port. Without a host or without a path the URL is
    // empty, which means there is nothing to request.
    const Case cases[] = {
        {"http://cam.local/cgi-bin/mjpeg", "cam.local", "/cgi-bin/mjpeg", "http://cam.local:8080/cgi-bin/mjpeg"},
        {"http://10.1.1.2:81/video.mjpg?x=1", "10.1.1.2:81", "/video.mjpg?x=1", "http://10.1.1.2:81/video.mjpg?x=1"},
        {"rtsp://cam/x", "cam", "/x", "http://cam:8080/x"},
        {"http://[::1]/s", "[::1]", "/s", "http://[::1]:8080/s"},
        {"http://[::1]:90/s", "[::1]:90", "/s", "http://[::1]:90/s"},
        {"127.0.0.1", "", "", ""},
        {"http://cam", "", "", ""},
        {"http:///path", "", "/path", ""},
    };
    for (const Case& c : cases) {
        const MjpegAddress a = CutConnectionString(c.connection);
        EXPECT_EQ(a.host, c.host) << c.connection;
        EXPECT_EQ(a.path, c.path) << c.connection;
        EXPECT_EQ(MjpegRequestUrl(a), c.url) << c.connection;
    }
}

// A JPEG start with one APP1 EXIF block, written in either byte order.
class ExifBuilder {
public:
    explicit ExifBuilder(bool little) : little_(little) {}

    struct Entry {
        unsigned tag, type;
        std::uint32_t count;
        Bytes value;   // stored in the entry when 4 bytes or fewer, else behind the directory
    };

    void First(const Entry& e) { first_.push_back(e); }
    void Exif(const Entry& e) { exif_.push_back(e); }
    // TIFF text counts its closing zero: "Axis" has count 5 and goes behind the directory, "75"
    // has count 3 and fits in the entry.
    static Entry Text(unsigned tag, const std::string& s)
    {
        Bytes v(s.begin(), s.end());
        v.push_back(0);
        return {tag, 2, static_cast<std::uint32_t>(v.size()), v};
    }

    // Writes the 8-byte TIFF header, the first directory with its long values, then the Exif
    // directory with its own. Offsets are measured from the TIFF header, which lies at byte 12 of
    // the result. Without the pointer the Exif entries are left out altogether.
    Bytes Build(bool withExifPointer = true) const
    {
        Bytes tiff;
        tiff.insert(tiff.end(), little_ ? "II" : "MM", (little_ ? "II" : "MM") + 2);
        Put16(tiff, 42);
        Put32(tiff, 8);
        std::vector<Entry> first = first_;
        const bool pointer = withExifPointer && !exif_.empty();
        // The value is left empty because the offset is not known yet; Directory writes exifAt for
        // this tag.
        if (pointer) first.push_back({0x8769, 4, 1, {}});
        // A directory is a 2-byte count, 12 bytes an entry and a 4-byte offset of the next one.
        // The pointer entry must already be in the list here, or the offsets after it are 12 too
        // small.
        const size_t firstSize = 2 + first.size() * 12 + 4;
        size_t dataAt = 8 + firstSize;
        // With "Axis", a date and the pointer, the first directory takes 42 bytes, so its values
        // start at 50. They take 5 + 20 bytes, which puts the Exif directory at 75.
        const size_t exifAt = dataAt + DataSize(first);
        Directory(tiff, first, dataAt, exifAt);
        if (pointer) Directory(tiff, exif_, exifAt + 2 + exif_.size() * 12 + 4, 0);
        Bytes out = {0xFF, 0xD8, 0xFF, 0xE1};
        // The segment length counts its own 2 bytes and the 6 of the identifier, but not the
        // marker. It is big-endian whatever the byte order of the TIFF part.
        const size_t len = tiff.size() + 8;
        out.push_back(static_cast<unsigned char>(len >> 8));
        out.push_back(static_cast<unsigned char>(len & 0xFF));
        const char ident[] = {'E', 'x', 'i', 'f', 0, 0};
        out.insert(out.end(), ident, ident + 6);
        out.insert(out.end(), tiff.begin(), tiff.end());
        out.push_back(0xFF);
        out.push_back(0xD9);
        return out;
    }

    void Put16(Bytes& b, unsigned v) const
    {
        if (little_) b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8)});
        else b.insert(b.end(), {uint8_t(v >> 8), uint8_t(v)});
    }
    void Put32(Bytes& b, std::uint32_t v) const
    {
        if (little_) b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
        else b.insert(b.end(), {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
    }

private:
    // Must use the same "more than 4 bytes" rule as Directory, since Build places the Exif
    // directory by this sum.
    static size_t DataSize(const std::vector<Entry>& es)
    {
        size_t n = 0;
        for (const Entry& e : es)
            if (e.value.size() > 4) n += e.value.size();
        return n;
    }
    void Directory(Bytes& tiff, const std::vector<Entry>& es, size_t dataAt, size_t exifAt) const
    {
        Put16(tiff, static_cast<unsigned>(es.size()));
        // Long values are gathered here and written after the directory, so the offset of one is
        // dataAt plus what was gathered before it.
        Bytes data;
        for (const Entry& e : es) {
            Put16(tiff, e.tag);
            Put16(tiff, e.type);
            Put32(tiff, e.count);
            if (e.tag == 0x8769) {
                Put32(tiff, static_cast<std::uint32_t>(exifAt));
            } else if (e.value.size() > 4) {
                Put32(tiff, static_cast<std::uint32_t>(dataAt + data.size()));
                data.insert(data.end(), e.value.begin(), e.value.end());
            } else {
                // A short value stands at the front of the 4-byte field in either byte order, with
                // zeros after it.
                Bytes v = e.value;
                v.resize(4, 0);
                tiff.insert(tiff.end(), v.begin(), v.end());
            }
        }
        Put32(tiff, 0);
        tiff.insert(tiff.end(), data.begin(), data.end());
    }
    bool little_;
    std::vector<Entry> first_, exif_;
};

class PinnedZone : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The zone holds for the whole process and is not put back. It keeps the local times below
        // from depending on the machine.
        setenv("TZ", "Europe/Rome", 1);
        tzset();
    }
};

using ExifTest = PinnedZone;

TEST_F(ExifTest, SameTimeFromEitherByteOrder)
{
    for (bool little : {true, false}) {
        ExifBuilder b(little);
        b.First(ExifBuilder::Text(0x010F, "Axis"));
        b.First(ExifBuilder::Text(0x0132, "2014:03:05 14:07:09"));
        b.Exif(ExifBuilder::Text(0x9290, "250123"));
        // One second earlier than the DateTime above, so the 14:07:09 expected below shows which
        // of the two CaptureTime uses.
        b.Exif(ExifBuilder::Text(0x9003, "2014:03:05 14:07:08"));
        ExifBuilder::Entry rational{0x829D, 5, 1, {}};
        // A rational is two 32-bit numbers, 28 / 10 = 2.8. They go through Put32 to get the
        // block's own byte order, and at 8 bytes they land behind the directory.
        b.Put32(rational.value, 28);
        b.Put32(rational.value, 10);
        b.Exif(rational);
        const Bytes jpeg = b.Build();
        ExifRecord r;
        ASSERT_EQ(ExifReader(jpeg.data(), jpeg.size(), r), kExifOk) << little;
        EXPECT_EQ(r.littleEndian, little ? 1 : 0);
        EXPECT_EQ(r.make.value_or("?"), "Axis");   // five bytes with its zero: read from its offset
        EXPECT_EQ(r.dateTimeOriginal.value_or("?"), "2014:03:05 14:07:08");
        EXPECT_FLOAT_EQ(r.fNumber, 2.8f);
        // The arrival time is years away from the EXIF time, so falling back to it would show.
        const wxDateTime t = CaptureTime(r, wxDateTime(1, wxDateTime::Jan, 2000));
        EXPECT_EQ(t.Format("%Y-%m-%d %H:%M:%S"), "2014-03-05 14:07:09") << little;
        // "250123" is a fraction of a second, cut after three digits to 250 ms.
        EXPECT_EQ(t.GetMillisecond(), 250) << little;
    }
}

TEST_F(ExifTest, ShortValueReadFromTheEntryItself)
{
    for (bool little : {true, false}) {
        ExifBuilder b(little);
        b.First(ExifBuilder::Text(0x0132, "2014:03:05 14:07:09"));
        // Here the tag stands in the first directory and not in the Exif one, and must still be
        // found. As a fraction "75" is 750 ms, not 75.
        b.First(ExifBuilder::Text(0x9290, "75"));   // three bytes with the zero: in the entry
        const Bytes jpeg = b.Build();
        ExifRecord r;
        ASSERT_EQ(ExifReader(jpeg.data(), jpeg.size(), r), kExifOk);
        EXPECT_EQ(r.subSecTime.value_or("?"), "75");
        EXPECT_EQ(CaptureTime(r, wxDateTime::Now()).GetMillisecond(), 750);
    }
}

TEST_F(ExifTest, ResultCodesForDamagedBlocks)
{
    ExifBuilder good(true);
    good.First(ExifBuilder::Text(0x0132, "2014:03:05 14:07:09"));
    const Bytes base = good.Build();
    struct Case {
        const char* name;
        Bytes data;
        int code;
    };
    Bytes xmp = base;
    std::memcpy(xmp.data() + 6, "http", 4);
    Bytes im = base;
    im[12] = 'I';
    im[13] = 'M';
    Bytes farOffset = base;
    // The offset field is at byte 16, 4 bytes into the TIFF header. F0 FF 00 00 reads as 65520,
    // far behind the last byte.
    farOffset[16] = 0xF0;   // first directory offset, little-endian low byte
    farOffset[17] = 0xFF;
    Bytes hugeOffset = base;
    // Adding anything to this offset in 32 bits wraps to a small number, so a check of the sum
    // alone would let it through.
    for (int i = 16; i < 20; ++i) hugeOffset[i] = 0xFF;
    const Case cases[] = {
        {"no APP1", {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0xFF, 0xD9}, kExifNoApp1},
        {"marker at the last byte", {0x00, 0xFF}, kExifNoApp1},
        {"marker then nothing", {0xFF, 0xE1, 0x00}, kExifNoApp1},
        {"XMP block", xmp, kExifNoApp1},
        {"IM byte order", im, kExifBadByteOrder},
        {"order mark cut off", Bytes(base.begin(), base.begin() + 13), kExifBadByteOrder},
        {"offset field cut off", Bytes(base.begin(), base.begin() + 18), kExifBadOffset},
        {"offset past the end", farOffset, kExifBadOffset},
        {"offset near 4 GiB", hugeOffset, kExifBadOffset},
        {"empty", {}, kExifNoApp1},
    };
    for (const Case& c : cases) {
        ExifRecord r;
        // The record must be cleared even when the result is an error, or a caller that reuses one
        // would see the previous picture's fields.
        r.make = "stale";
        EXPECT_EQ(ExifReader(c.data.data(), c.data.size(), r), c.code) << c.name;
        EXPECT_FALSE(r.make.has_value()) << c.name;
        EXPECT_FALSE(r.dateTime.has_value()) << c.name;
    }
}

TEST_F(ExifTest, CountsAndOffsetsOutsideTheDataAreNotFollowed)
{
    for (bool little : {true, false}) {
        ExifBuilder b(little);
        // The offset itself is good, 50, but 50 + 0xFFFFFFF0 wraps to 34 in 32 bits and would seem
        // to lie inside the data. The entry is left out and those after it are still read.
        b.First({0x010F, 2, 0xFFFFFFF0u, Bytes(8, 'A')});   // count far beyond the data
        b.First(ExifBuilder::Text(0x0132, "2014:03:05 14:07:09"));
        b.Exif(ExifBuilder::Text(0x9290, "5"));
        Bytes jpeg = b.Build();
        ExifRecord r;
        ASSERT_EQ(ExifReader(jpeg.data(), jpeg.size(), r), kExifOk);
        EXPECT_FALSE(r.make.has_value());
        EXPECT_EQ(r.dateTime.value_or("?"), "2014:03:05 14:07:09");
        EXPECT_EQ(r.subSecTime.value_or("?"), "5");
        // Cut inside the Exif directory: the walk stops, what was found stays.
        for (size_t cut = 20; cut < jpeg.size(); ++cut) {
            ExifRecord part;
            ExifReader(jpeg.data(), cut, part);   // must stay inside the first 'cut' bytes
        }
    }
}

TEST_F(ExifTest, CaptureTimeFallsBackToArrival)
{
    const wxDateTime arrival(9, wxDateTime::Feb, 2020, 10, 11, 12, 345);
    struct Case {
        const char* dateTime;   // null: no DateTime tag
        const char* subSec;
        const char* want;   // "%Y-%m-%d %H:%M:%S.%l"
    };
    // Without a usable DateTime the arrival time is taken whole, milliseconds included, and
    // SubSecTime is ignored; 30 February counts as unusable. Otherwise the fraction is cut and not
    // rounded, so 999999 gives 999. The blank before "05" is passed over, giving 50 ms, and
    // letters give 0.
    const Case cases[] = {
        {nullptr, "250", "2020-02-09 10:11:12.345"},
        {"    :  :     :  :  ", "250", "2020-02-09 10:11:12.345"},
        {"2014:02:30 10:00:00", nullptr, "2020-02-09 10:11:12.345"},
        {"2014:03:05 14:07:09", nullptr, "2014-03-05 14:07:09.000"},
        {"2014:03:05 14:07:09", "250", "2014-03-05 14:07:09.250"},
        {"2014:03:05 14:07:09", "999999", "2014-03-05 14:07:09.999"},
        {"2014:03:05 14:07:09", " 05", "2014-03-05 14:07:09.050"},
        {"2014:03:05 14:07:09", "ab", "2014-03-05 14:07:09.000"},
    };
    for (const Case& c : cases) {
        ExifRecord r;
        if (c.dateTime) r.dateTime = c.dateTime;
        if (c.subSec) r.subSecTime = c.subSec;
        EXPECT_EQ(CaptureTime(r, arrival).Format("%Y-%m-%d %H:%M:%S.%l"), c.want)
            << (c.dateTime ? c.dateTime : "-") << " / " << (c.subSec ? c.subSec : "-");
    }
}

TEST_F(ExifTest, DateWithoutExifPointerIsEnough)
{
    ExifBuilder b(false);
    b.First(ExifBuilder::Text(0x0132, "2014:03:05 14:07:09"));
    b.Exif(ExifBuilder::Text(0x9290, "500"));
    const Bytes jpeg = b.Build(false);
    ExifRecord r;
    ASSERT_EQ(ExifReader(jpeg.data(), jpeg.size(), r), kExifOk);
    EXPECT_EQ(r.dateTime.value_or("?"), "2014:03:05 14:07:09");
    EXPECT_FALSE(r.subSecTime.has_value());
}

}  // namespace

TEST(JpegCheck, FactsFromTheMarkers)
{
    cv::Mat img(48, 64, CV_8UC3, cv::Scalar(10, 120, 200));
    // Noise compresses badly, so the picture data is much longer than the 40 bytes cut off further
    // down, and that cut leaves the headers whole.
    cv::randu(img, cv::Scalar::all(0), cv::Scalar::all(255));
    std::vector<unsigned char> baseline, progressive;
    cv::imencode(".jpg", img, baseline);
    cv::imencode(".jpg", img, progressive, {cv::IMWRITE_JPEG_PROGRESSIVE, 1});
    auto facts = [](const std::vector<unsigned char>& b) { return InspectJpeg(b.data(), b.size()); };

    JpegFacts f = facts(baseline);
    EXPECT_TRUE(f.valid);
    EXPECT_EQ(f.width, 64);
    EXPECT_EQ(f.height, 48);
    EXPECT_EQ(f.scans, 1);
    EXPECT_TRUE(f.complete);

    f = facts(progressive);
    EXPECT_TRUE(f.valid);
    EXPECT_EQ(f.width, 64);
    EXPECT_GT(f.scans, 1);
    EXPECT_LE(f.scans, 20);
    EXPECT_TRUE(f.complete);

    // The line end in front of the next boundary is part of the body.
    std::vector<unsigned char> withLineEnd = baseline;
    withLineEnd.push_back('\r');
    withLineEnd.push_back('\n');
    EXPECT_TRUE(facts(withLineEnd).complete);
    std::vector<unsigned char> cut(baseline.begin(), baseline.end() - 40);
    f = facts(cut);
    EXPECT_TRUE(f.valid);
    EXPECT_FALSE(f.complete);
    EXPECT_FALSE(facts({0x89, 'P', 'N', 'G'}).valid);
    EXPECT_FALSE(facts({0xFF, 0xD8, 0xFF, 0xD9}).valid);   // no frame header
}

TEST(JpegCheck, LimitsOfSizeAndScans)
{
    // The scan limit is inclusive, 64 passes and 65 does not, and so is the pixel limit: 7680 x
    // 4320 passes and one more row fails. No scan at all is refused as well.
    const JpegLimits limits{7680LL * 4320, 64};
    struct Case { int w, h, scans; bool complete; bool ok; } cases[] = {
        {7680, 4320, 1, true, true},
        {7680, 4321, 1, true, false},
        {30000, 30000, 1, true, false},
        {640, 480, 64, true, true},
        {640, 480, 65, true, false},
        {640, 480, 0, true, false},
        {640, 480, 1, false, false},
    };
    for (const Case& c : cases) {
        JpegFacts f;
        f.valid = true;
        f.width = c.w;
        f.height = c.h;
        f.scans = c.scans;
        f.complete = c.complete;
        EXPECT_EQ(JpegAcceptable(f, limits), c.ok) << c.w << "x" << c.h << " " << c.scans << " " << c.complete;
    }
    EXPECT_EQ(DefaultJpegLimits().maxPixels, 7680LL * 4320);
}
