// Byte layouts of the record files: hand-built fixtures of old versions, newer versions,
// round trips and damaged files.
#include <gtest/gtest.h>
#include "RecordCodec.h"
#include "TestSupport.h"

namespace {

// One lane record of a given version with the fields that version holds.
Bytes& LaneRecord(Bytes& b, int version, int bitrate = 2000000)
{
    // A version 3 record ends with these fields. Later versions append theirs, so the order of the
    // calls is the order in the file.
    b.str("Cam").i32(7).str("Int").str("Lane7").str("Place").i32(100).i32(200).i32(300).i32(400)
        .str("Trg").i32(11).i32(12).i32(13).i32(14);
    // Each step adds what one version brought. A version 8 record takes this line and the next
    // four, ending with the auto discovery flag, and has no frame rate, log flag or bit rate.
    if (version >= 4) b.i32(30);
    if (version >= 5) b.str("ViewMark");
    if (version >= 6) b.i32(0);
    if (version >= 7) b.i32(8080);
    if (version >= 8) b.i32(1);
    if (version >= 9) b.i32(25).i32(2);
    if (version >= 10) b.i32(1);
    if (version >= 11) b.i32(bitrate);
    // The shape starts with its length in bytes, not in points: three points of two 4-byte numbers
    // make 24.
    if (version >= 12) b.i32(24).i32(1).i32(2).i32(3).i32(4).i32(5).i32(6);
    return b;
}

TEST(RecordCodec, OlderLaneFilesGetTheDefaultsOfTheFieldsTheyLack)
{
    // The values a lane must hold after loading. A column keeps the default until the version that
    // stores the field: bufferLen is 20 for version 3 and the stored 30 from version 4 on.
    struct Expect {
        int version;
        int bufferLen;
        const char* lprlib;
        int useTemplate, port, autoDiscovery, fps, frameDim, createLogs, bitrate;
        bool storedShape;
    } cases[] = {
        {3, 20, "PlateReader", 1, -1, 0, 10, 0, 0, 1000000, false},
        {4, 30, "PlateReader", 1, -1, 0, 10, 0, 0, 1000000, false},
        {5, 30, "ViewMark", 1, -1, 0, 10, 0, 0, 1000000, false},
        {6, 30, "ViewMark", 0, -1, 0, 10, 0, 0, 1000000, false},
        {7, 30, "ViewMark", 0, 8080, 0, 10, 0, 0, 1000000, false},
        {8, 30, "ViewMark", 0, 8080, 1, 10, 0, 0, 1000000, false},
        {9, 30, "ViewMark", 0, 8080, 1, 25, 2, 0, 1000000, false},
        {10, 30, "ViewMark", 0, 8080, 1, 25, 2, 1, 1000000, false},
        {11, 30, "ViewMark", 0, 8080, 1, 25, 2, 1, 2000000, false},
        {12, 30, "ViewMark", 0, 8080, 1, 25, 2, 1, 2000000, true},
        {13, 30, "ViewMark", 0, 8080, 1, 25, 2, 1, 2000000, true},   // newer: read as 12
    };
    for (const Expect& e : cases) {
        SCOPED_TRACE(e.version);
        Bytes b;
        b.i32(e.version).i32(1);
        // A file marked 13 gets a version 12 record, so a newer number alone must not change how
        // the record is read.
        LaneRecord(b, e.version > 12 ? 12 : e.version);
        std::vector<Lane> lanes;
        ASSERT_TRUE(DecodeLanes(b.data, lanes));
        ASSERT_EQ(lanes.size(), 1u);
        const Lane& l = lanes[0];
        EXPECT_EQ(l.camname, "Cam");
        EXPECT_EQ(l.id, 7);
        EXPECT_EQ(l.intname, "Int");
        EXPECT_EQ(l.name, "Lane7");
        EXPECT_EQ(l.place, "Place");
        EXPECT_EQ(l.trigname, "Trg");
        EXPECT_EQ(l.X1 + l.Y1 + l.X2 + l.Y2, 1000);
        EXPECT_EQ(l.DROIX, 11);   // margins come before the heights in the file
        EXPECT_EQ(l.DROIY, 12);
        EXPECT_EQ(l.HMIN, 13);
        EXPECT_EQ(l.HMAX, 14);
        EXPECT_EQ(l.BufferLen, e.bufferLen);
        EXPECT_EQ(l.lprlib, e.lprlib);
        EXPECT_EQ(l.UseTemplate, e.useTemplate);
        EXPECT_EQ(l.port, e.port);
        EXPECT_EQ(l.AutoDiscovery, e.autoDiscovery);
        EXPECT_EQ(l.FPS, e.fps);
        EXPECT_EQ(l.FrameDim, e.frameDim);
        EXPECT_EQ(l.CreateLogs, e.createLogs);
        EXPECT_EQ(l.bitrate, e.bitrate);
        // The stored triangle wins from version 12 on; before that the polygon is the rectangle of
        // the box.
        EXPECT_EQ(l.shape, e.storedShape ? ShapeList({{1, 2}, {3, 4}, {5, 6}}) : ShapeFromBox(100, 200, 300, 400));
    }
}

TEST(RecordCodec, VersionsThatAreNotReadGiveNoRecords)
{
    std::vector<Lane> lanes;
    Bytes lane2;
    lane2.i32(2).i32(1);
    // The record itself is a well-formed version 3 one, so the empty list can only come from the
    // version number 2.
    LaneRecord(lane2, 3);
    // True together with an empty list: a version that is not read does not count as damage here.
    // By this result alone a caller cannot tell it from a file without records.
    EXPECT_TRUE(DecodeLanes(lane2.data, lanes));
    EXPECT_TRUE(lanes.empty());

    std::vector<StoredRecord<Board>> boards;
    // Boards of a version above the newest are skipped, unlike lanes of version 13, which are read
    // as 12.
    EXPECT_TRUE(DecodeBoards(Bytes().i32(3).i32(1).i32(1).str("B").str("T").str("S").data, boards));
    EXPECT_TRUE(boards.empty());
    std::vector<StoredRecord<Trigger>> triggers;
    for (int v : {0, 2}) {
        EXPECT_TRUE(DecodeTriggers(Bytes().i32(v).i32(1).i32(1).str("T").str("X").str("S").data, triggers));
        EXPECT_TRUE(triggers.empty());
    }
    std::vector<StoredRecord<Camera>> cameras;
    // The count promises a record that is not there; the result is still true, because the version
    // is judged before the records.
    EXPECT_TRUE(DecodeCameras(Bytes().i32(0).i32(1).data, cameras));
    EXPECT_TRUE(cameras.empty());
}

TEST(RecordCodec, BitRatesBelowTheFloorBecomeTheDefault)
{
    // The floor is 50000 and belongs to the accepted values: 49999 becomes 1000000 while 50000
    // stays. Zero and negative rates fall under the same rule, and lanes and cameras share it.
    struct Case { int stored, loaded; } cases[] = {{49999, 1000000}, {50000, 50000}, {0, 1000000},
                                                   {-3, 1000000}, {4000000, 4000000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        Bytes lane;
        // Version 11 is the first lane version that stores a bit rate, and there it is the last
        // field.
        lane.i32(11).i32(1);
        LaneRecord(lane, 11, c.stored);
        std::vector<Lane> lanes;
        ASSERT_TRUE(DecodeLanes(lane.data, lanes));
        EXPECT_EQ(lanes.at(0).bitrate, c.loaded);

        Bytes cam;
        // After the three strings come port, frame size, auto discovery, frame rate and bit rate.
        cam.i32(6).i32(1).i32(1).str("C").str("FakeCamera").str("S").i32(-1).i32(0).i32(0).i32(10).i32(c.stored);
        std::vector<StoredRecord<Camera>> cameras;
        ASSERT_TRUE(DecodeCameras(cam.data, cameras));
        EXPECT_EQ(cameras.at(0).record.bitrate, c.loaded);
    }
}

TEST(RecordCodec, OlderFilesOfTheOtherKindsGetTheirDefaults)
{
    std::vector<StoredRecord<Camera>> cameras;
    // A version 1 camera record ends with the settings, so all five stream values below are
    // defaults.
    ASSERT_TRUE(DecodeCameras(Bytes().i32(1).i32(1).i32(4).str("Cam").str("FakeCamera").str("S").data, cameras));
    ASSERT_EQ(cameras.size(), 1u);
    const Camera& c = cameras[0].record;
    EXPECT_EQ(cameras[0].type, "FakeCamera");
    EXPECT_EQ(c.id, 4);
    EXPECT_EQ(c.port, -1);
    EXPECT_EQ(c.FrameDim, 0);
    EXPECT_EQ(c.AutoDiscovery, 0);
    EXPECT_EQ(c.FPS, 10);
    EXPECT_EQ(c.bitrate, 50000);   // not 1000000: the default itself passes the floor
    // Version 5 stores the stream values except the bit rate: the 5 frames per second come from
    // the file, the 50000 does not. The vector still holds the first camera, so finding 5 at index
    // 0 also shows that decoding replaces the list instead of adding to it.
    ASSERT_TRUE(DecodeCameras(Bytes().i32(5).i32(1).i32(4).str("Cam").str("T").str("S").i32(9).i32(1).i32(1).i32(5).data,
                              cameras));
    EXPECT_EQ(cameras.at(0).record.bitrate, 50000);
    EXPECT_EQ(cameras.at(0).record.FPS, 5);

    std::vector<StoredRecord<Board>> boards;
    ASSERT_TRUE(DecodeBoards(Bytes().i32(1).i32(1).i32(2).str("IO").str("FakeBoard").data, boards));
    ASSERT_EQ(boards.size(), 1u);
    // The default for missing board settings is one space, not an empty string.
    EXPECT_EQ(boards[0].record.settings, " ");

    std::vector<StoredRecord<Integrator>> integrators;
    ASSERT_TRUE(DecodeIntegrators(Bytes().i32(1).i32(1).i32(2).str("I").str("T").str("S").data, integrators));
    EXPECT_EQ(integrators.at(0).record.OpMode, 0);
    // Integrators of a newer version are read with the newest known layout, as lanes are and
    // boards are not.
    ASSERT_TRUE(DecodeIntegrators(Bytes().i32(9).i32(1).i32(2).str("I").str("T").str("S").i32(1).data, integrators));
    EXPECT_EQ(integrators.at(0).record.OpMode, 1);

    std::vector<StoredRecord<PostProcessor>> processors;
    // The name of the integrator already belongs to a version 1 processor record, behind the
    // settings.
    ASSERT_TRUE(DecodeProcessors(Bytes().i32(1).i32(1).i32(2).str("P").str("T").str("S").str("Int").data, processors));
    EXPECT_EQ(processors.at(0).record.refIntegrator, "Int");
}

TEST(RecordCodec, StringsAreWindows1252BytesBothWays)
{
    StoredRecord<Trigger> t;
    // Five characters must become five bytes: é is E9 and € is 80 in Windows-1252, whereas UTF-8
    // would need two and three bytes for them.
    t.record.name = wxString::FromUTF8("Café€");
    t.record.settings = "";
    t.type = "FakeTrigger";
    std::string bytes = EncodeTriggers({t});
    // The id was not set above, so the third number also fixes the default id of a new Trigger at
    // 0.
    EXPECT_EQ(bytes, Bytes().i32(1).i32(1).i32(0).str("Caf\xE9\x80").str("FakeTrigger").str("").data);
    std::vector<StoredRecord<Trigger>> back;
    ASSERT_TRUE(DecodeTriggers(bytes, back));
    EXPECT_EQ(back.at(0).record.name, t.record.name);
}

TEST(RecordCodec, EmptyListIsVersionAndZeroCount)
{
    // These lines fix the version each encoder writes. A new file version has to be entered here
    // as well as in the table of older lane versions.
    EXPECT_EQ(EncodeLanes({}), Bytes().i32(12).i32(0).data);
    EXPECT_EQ(EncodeBoards({}), Bytes().i32(2).i32(0).data);
    EXPECT_EQ(EncodeTriggers({}), Bytes().i32(1).i32(0).data);
    EXPECT_EQ(EncodeCameras({}), Bytes().i32(6).i32(0).data);
    EXPECT_EQ(EncodeIntegrators({}), Bytes().i32(2).i32(0).data);
    EXPECT_EQ(EncodeProcessors({}), Bytes().i32(2).i32(0).data);
    std::vector<Lane> lanes;
    // A negative count is taken as no records and not as damage.
    EXPECT_TRUE(DecodeLanes(Bytes().i32(12).i32(-4).data, lanes));
    EXPECT_TRUE(lanes.empty());
}

TEST(RecordCodec, DamagedFilesAreRefusedWhole)
{
    Bytes good;
    good.i32(12).i32(2);
    LaneRecord(good, 12);
    LaneRecord(good, 12);
    std::vector<Lane> lanes;
    // The whole file has to decode first; otherwise the refusals of its shortened copies below
    // would prove nothing.
    ASSERT_TRUE(DecodeLanes(good.data, lanes));
    ASSERT_EQ(lanes.size(), 2u);

    // A complete record up to, but without, the shape length. The three copies below each add
    // their own ending to it.
    Bytes badShape;
    badShape.i32(12).i32(1).str("C").i32(1).str("I").str("N").str("P").i32(0).i32(0).i32(1).i32(1).str("T")
        .i32(0).i32(0).i32(0).i32(0).i32(20).str("X").i32(1).i32(-1).i32(0).i32(10).i32(0).i32(0).i32(1000000);
    Bytes shapeNotMultiple = badShape;
    // All 12 bytes are present, but a point takes 8, so they would make one and a half points.
    shapeNotMultiple.i32(12).i32(1).i32(2).i32(3);
    Bytes shapeTooLong = badShape;
    // The length claims 100000 points, while 8 bytes follow.
    shapeTooLong.i32(800000).i32(1).i32(2);
    Bytes shapeNegative = badShape;
    shapeNegative.i32(-8);
    Bytes hugeString;
    // The first field of a lane is a string, so this number is read as its length, with no byte
    // behind it.
    hugeString.i32(12).i32(1).i32(0x7fffffff);
    Bytes negativeString;
    negativeString.i32(12).i32(1).i32(-1);
    Bytes hugeCount;
    hugeCount.i32(12).i32(0x7fffffff);
    // One whole record follows, so reading must fail at the second one and not at the count
    // itself.
    LaneRecord(hugeCount, 12);

    // The first three cases end within the header: no byte, two of the four version bytes, and a
    // version without its count.
    struct Case { const char* what; std::string bytes; } cases[] = {
        {"empty", ""},
        {"short version", std::string("\x0c\x00", 2)},
        {"no count", Bytes().i32(12).data},
        {"cut inside a record", good.data.substr(0, good.data.size() - 5)},
        {"cut after a record", good.data.substr(0, good.data.size() / 2)},
        {"shape count not a multiple of 8", shapeNotMultiple.data},
        {"shape beyond the file", shapeTooLong.data},
        {"negative shape count", shapeNegative.data},
        {"huge string", hugeString.data},
        {"negative string", negativeString.data},
        {"count beyond the records", hugeCount.data},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The list is filled beforehand, so finding it empty shows that a failed decode clears it
        // and leaves no half-read records.
        lanes.assign(1, Lane());
        EXPECT_FALSE(DecodeLanes(c.bytes, lanes));
        EXPECT_TRUE(lanes.empty());
    }
    std::vector<StoredRecord<Camera>> cameras;
    EXPECT_FALSE(DecodeCameras(Bytes().i32(6).i32(3).i32(1).str("C").data, cameras));
    std::vector<StoredRecord<PostProcessor>> processors;
    // The record lacks its last string, the name of the integrator.
    EXPECT_FALSE(DecodeProcessors(Bytes().i32(2).i32(1).i32(1).str("P").str("T").str("S").data, processors));
}

}  // namespace

namespace {

TEST(RecordCodec, EmptyStoredPolygonAndEmptyTypeOfANewerLane)
{
    Bytes b;
    // The final 0 is the shape length. Such a record is whole, and its polygon is made from the
    // box, as for files that store no shape.
    b.i32(12).i32(1).str("C").i32(1).str("I").str("N").str("P").i32(100).i32(200).i32(300).i32(400).str("T")
        .i32(0).i32(0).i32(0).i32(0).i32(20).str("").i32(1).i32(-1).i32(0).i32(10).i32(0).i32(0).i32(1000000).i32(0);
    std::vector<Lane> lanes;
    ASSERT_TRUE(DecodeLanes(b.data, lanes));
    ASSERT_EQ(lanes.size(), 1u);
    EXPECT_TRUE(lanes[0].lprlib.empty());   // no default for a stored empty type
    EXPECT_EQ(lanes[0].shape, (ShapeList{{100, 200}, {300, 200}, {300, 400}, {100, 400}}));
}

}  // namespace
