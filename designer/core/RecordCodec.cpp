/*
 * Converts lists of items to and from the bytes of the record files. Each encoder writes its file
 * version, the record count and then the records through one RecordWriter; each decoder hands
 * DecodeAll a lambda that reads a single record from a RecordReader. WriteCommon and ReadCommon
 * handle the leading fields shared by every kind except lanes. Nothing in the bytes names a field,
 * so writes and reads must keep the same order, and a new field belongs at the end of its record
 * behind a higher version number. NoteLossy has to run after each record so that a loss is tied to
 * the right item.
 */
#include "RecordCodec.h"
#include <algorithm>
#include "ItemLimits.h"
#include "platform/Cp1252.h"

// Puts the value together byte by byte, so the result does not depend on the byte order of the
// host: 10 27 00 00 gives 0x2710, which is 10000. With fewer than four bytes left, neither value
// nor the position changes.
bool RecordReader::Int(std::int32_t& value)
{
    if (Remaining() < 4)
        return false;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(data_.data() + pos_);
    std::uint32_t u = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
                      std::uint32_t(p[3]) << 24;
    value = static_cast<std::int32_t>(u);
    pos_ += 4;
    return true;
}

bool RecordReader::Bytes(std::string& value, std::int32_t count)
{
    // The sign is tested first because a negative count would turn into a huge number in the
    // unsigned comparison.
    if (count < 0 || static_cast<std::uint64_t>(count) > Remaining())
        return false;
    value.assign(data_, pos_, static_cast<size_t>(count));
    pos_ += static_cast<size_t>(count);
    return true;
}

// Value is assigned only after both reads succeed. When the bytes are too few, the count has
// already been consumed, so the reader cannot simply be tried again; the decoders give up at that
// point.
bool RecordReader::String(wxString& value)
{
    std::int32_t count = 0;
    std::string bytes;
    if (!Int(count) || !Bytes(bytes, count))
        return false;
    value = wxString(Cp1252ToWide(bytes));
    return true;
}

void RecordWriter::Int(std::int32_t value)
{
    std::uint32_t u = static_cast<std::uint32_t>(value);
    // Lowest byte first, as RecordReader::Int expects: 300 is 0x12C and goes out as 2C 01 00 00.
    for (int i = 0; i < 4; ++i)
        bytes_.push_back(static_cast<char>((u >> (8 * i)) & 0xff));
}

void RecordWriter::String(const wxString& value)
{
    bool mapped = true;
    std::string bytes = WideToCp1252(value.ToStdWstring(), &mapped);
    // Only ever set here, so the flag covers all strings written since the last ClearLossy.
    if (!mapped)
        lossy_ = true;
    // The count is that of the converted bytes, not of the characters in value, because the reader
    // takes exactly that many bytes.
    Int(static_cast<std::int32_t>(bytes.size()));
    bytes_ += bytes;
}

// The limit itself is kept: 50000 stays 50000, while 49999, 0 and negative values become 1000000.
std::int32_t NormalizedBitrate(std::int32_t bitrate)
{
    return bitrate < 50000 ? 1000000 : bitrate;
}

namespace {

// Reads the version and count, then calls readOne per record until the count is met.
template <class T, class ReadOne>
bool DecodeAll(const std::string& bytes, std::vector<T>& out, std::int32_t minVersion,
               std::int32_t maxVersion, bool newerAsNewest, bool* versionRead, ReadOne readOne)
{
    out.clear();
    // Set before anything is read, so it is also true for a damaged file; a caller needs the
    // return value as well to tell the cases apart.
    if (versionRead)
        *versionRead = true;
    RecordReader in(bytes);
    std::int32_t version = 0;
    if (!in.Int(version))
        return false;
    // A version below the minimum is never read; one above the maximum is refused only for the
    // kinds that do not pass newerAsNewest.
    if (version < minVersion || (version > maxVersion && !newerAsNewest)) {
        if (versionRead)
            *versionRead = false;
        return true;
    }
    // A newer file is read with the newest known layout: a camera file of version 7 is taken as
    // version 6. The lambdas therefore never see a version above their maximum.
    if (version > maxVersion)
        version = maxVersion;
    std::int32_t count = 0;
    if (!in.Int(count) || count > ItemLimits::kMaxItemsPerFile)
        return false;
    // No reserve by count: a damaged count must not allocate; every record consumes bytes.
    for (std::int32_t i = 0; i < count; ++i) {
        T item;
        if (!readOne(in, version, item)) {
            // One unreadable record drops those already decoded too, so a caller gets the full
            // list or none of it.
            out.clear();
            return false;
        }
        out.push_back(std::move(item));
    }
    return true;
}

// Names the first item whose record came out lossy.
void NoteLossy(RecordWriter& out, const wxString& name, wxString* lossyItem)
{
    // Only the first lossy item is kept. An unnamed one is reported as a single space, because an
    // empty lossyItem means that nothing was lost.
    if (out.Lossy() && lossyItem && lossyItem->empty())
        *lossyItem = name.empty() ? wxString(" ") : name;
    // Cleared even when no name is wanted, so that the flag speaks for the next item alone.
    out.ClearLossy();
}

// Writes the shared start of a record; the order of the four fields must stay that of ReadCommon.
template <class R>
void WriteCommon(RecordWriter& out, const StoredRecord<R>& item)
{
    out.Int(item.record.id);
    out.String(item.record.name);
    out.String(item.type);
    out.String(item.record.settings);
}

// Passing withSettings as false suits records that end after the type; settings is then left for
// the caller to fill.
template <class R>
bool ReadCommon(RecordReader& in, StoredRecord<R>& item, bool withSettings)
{
    if (!in.Int(item.record.id) || !in.String(item.record.name) || !in.String(item.type))
        return false;
    return !withSettings || in.String(item.record.settings);
}

}  // namespace

// Writes the fields in the order in which DecodeLanes reads them; those from BufferLen on are tied
// there to the version that added them, so none can be moved or inserted without breaking existing
// files.
std::string EncodeLanes(const std::vector<Lane>& lanes, wxString* lossyItem)
{
    // NoteLossy fills the name only while it is empty, so text left from an earlier call would
    // hide a loss in this one.
    if (lossyItem)
        lossyItem->clear();
    RecordWriter out;
    out.Int(LANES_FILE_VERSION);
    out.Int(static_cast<std::int32_t>(lanes.size()));
    for (const Lane& lane : lanes) {
        out.String(lane.camname);
        out.Int(lane.id);
        out.String(lane.intname);
        out.String(lane.name);
        out.String(lane.place);
        out.Int(lane.X1);
        out.Int(lane.Y1);
        out.Int(lane.X2);
        out.Int(lane.Y2);
        out.String(lane.trigname);
        out.Int(lane.DROIX);
        out.Int(lane.DROIY);
        out.Int(lane.HMIN);
        out.Int(lane.HMAX);
        out.Int(lane.BufferLen);
        out.String(lane.lprlib);
        out.Int(lane.UseTemplate);
        out.Int(lane.port);
        out.Int(lane.AutoDiscovery);
        out.Int(lane.FPS);
        out.Int(lane.FrameDim);
        out.Int(lane.CreateLogs);
        out.Int(lane.bitrate);
        // The shape is preceded by its size in bytes, not in points: two int32 make 8 bytes a
        // point, so 4 points are stored as 32.
        out.Int(static_cast<std::int32_t>(lane.shape.size() * 8));
        for (const ShapePoint& p : lane.shape) {
            out.Int(p.x);
            out.Int(p.y);
        }
        NoteLossy(out, lane.name, lossyItem);
    }
    return out.Bytes();
}

// Reads versions from 3 on. Every version shares the fields up to HMAX, and each later one only
// adds to the end of the record, which is why the checks below run in rising order.
bool DecodeLanes(const std::string& bytes, std::vector<Lane>& lanes, bool* versionRead)
{
    return DecodeAll(bytes, lanes, 3, LANES_FILE_VERSION, true, versionRead,
                     [](RecordReader& in, std::int32_t v, Lane& lane) {
        if (!in.String(lane.camname) || !in.Int(lane.id) || !in.String(lane.intname) ||
            !in.String(lane.name) || !in.String(lane.place) || !in.Int(lane.X1) || !in.Int(lane.Y1) ||
            !in.Int(lane.X2) || !in.Int(lane.Y2) || !in.String(lane.trigname) || !in.Int(lane.DROIX) ||
            !in.Int(lane.DROIY) || !in.Int(lane.HMIN) || !in.Int(lane.HMAX))
            return false;
        // Defaults are set before the version checks, and each field present in the file then
        // overwrites its own. A version 7 record replaces BufferLen, lprlib, UseTemplate and port
        // and keeps the other defaults.
        lane.BufferLen = 20;
        lane.lprlib = "PlateReader";
        lane.UseTemplate = 1;
        lane.port = -1;
        lane.AutoDiscovery = 0;
        lane.FPS = 10;
        lane.FrameDim = 0;
        lane.CreateLogs = 0;
        lane.bitrate = 1000000;
        if (v >= 4 && !in.Int(lane.BufferLen))
            return false;
        if (v >= 5 && !in.String(lane.lprlib))
            return false;
        if (v >= 6 && !in.Int(lane.UseTemplate))
            return false;
        if (v >= 7 && !in.Int(lane.port))
            return false;
        if (v >= 8 && !in.Int(lane.AutoDiscovery))
            return false;
        if (v >= 9 && (!in.Int(lane.FPS) || !in.Int(lane.FrameDim)))
            return false;
        if (v >= 10 && !in.Int(lane.CreateLogs))
            return false;
        if (v >= 11 && !in.Int(lane.bitrate))
            return false;
        if (v >= 12) {
            std::int32_t shapeBytes = 0;
            // Checked before the loop so that a damaged size cannot start a long run of reads: 20
            // is refused as no multiple of 8, and so is a size beyond the bytes left.
            if (!in.Int(shapeBytes) || shapeBytes < 0 || shapeBytes % 8 != 0 ||
                static_cast<std::uint64_t>(shapeBytes) > in.Remaining())
                return false;
            for (std::int32_t i = 0; i < shapeBytes / 8; ++i) {
                ShapePoint p;
                if (!in.Int(p.x) || !in.Int(p.y))
                    return false;
                lane.shape.push_back(p);
            }
        }
        // Covers both records older than version 12 and newer ones stored with a size of 0: the
        // shape is then made from the X1, Y1, X2, Y2 box.
        if (lane.shape.empty())
            AssignShape(lane.shape, ShapeFromBox(lane.X1, lane.Y1, lane.X2, lane.Y2));
        lane.bitrate = NormalizedBitrate(lane.bitrate);
        return true;
    });
}

std::string EncodeBoards(const std::vector<StoredRecord<Board>>& boards, wxString* lossyItem)
{
    if (lossyItem)
        lossyItem->clear();
    RecordWriter out;
    out.Int(BOARDS_FILE_VERSION);
    out.Int(static_cast<std::int32_t>(boards.size()));
    for (const auto& board : boards) {
        WriteCommon(out, board);
        NoteLossy(out, board.record.name, lossyItem);
    }
    return out.Bytes();
}

bool DecodeBoards(const std::string& bytes, std::vector<StoredRecord<Board>>& boards, bool* versionRead)
{
    // Only versions 1 and 2 are read.
    return DecodeAll(bytes, boards, 1, BOARDS_FILE_VERSION, false, versionRead,
                     [](RecordReader& in, std::int32_t v, StoredRecord<Board>& board) {
        // A version 1 record has no settings, and asking for them would eat into the next record.
        if (!ReadCommon(in, board, v >= 2))
            return false;
        // Settings of a version 1 board become a single space rather than an empty text.
        if (v < 2)
            board.record.settings = " ";
        return true;
    });
}

std::string EncodeTriggers(const std::vector<StoredRecord<Trigger>>& triggers, wxString* lossyItem)
{
    if (lossyItem)
        lossyItem->clear();
    RecordWriter out;
    out.Int(TRIGGERS_FILE_VERSION);
    out.Int(static_cast<std::int32_t>(triggers.size()));
    for (const auto& trigger : triggers) {
        WriteCommon(out, trigger);
        NoteLossy(out, trigger.record.name, lossyItem);
    }
    return out.Bytes();
}

// There is a single layout so far, hence the unnamed version parameter; any version other than 1
// is reported as not read.
bool DecodeTriggers(const std::string& bytes, std::vector<StoredRecord<Trigger>>& triggers, bool* versionRead)
{
    return DecodeAll(bytes, triggers, 1, TRIGGERS_FILE_VERSION, false, versionRead,
                     [](RecordReader& in, std::int32_t, StoredRecord<Trigger>& trigger) {
        return ReadCommon(in, trigger, true);
    });
}

std::string EncodeCameras(const std::vector<StoredRecord<Camera>>& cameras, wxString* lossyItem)
{
    if (lossyItem)
        lossyItem->clear();
    RecordWriter out;
    out.Int(CAMERAS_FILE_VERSION);
    out.Int(static_cast<std::int32_t>(cameras.size()));
    for (const auto& camera : cameras) {
        // The five integers that follow the common part were added one per version from 2 to 6, in
        // this order; DecodeCameras depends on it.
        WriteCommon(out, camera);
        out.Int(camera.record.port);
        out.Int(camera.record.FrameDim);
        out.Int(camera.record.AutoDiscovery);
        out.Int(camera.record.FPS);
        out.Int(camera.record.bitrate);
        NoteLossy(out, camera.record.name, lossyItem);
    }
    return out.Bytes();
}

bool DecodeCameras(const std::string& bytes, std::vector<StoredRecord<Camera>>& cameras, bool* versionRead)
{
    return DecodeAll(bytes, cameras, 1, CAMERAS_FILE_VERSION, true, versionRead,
                     [](RecordReader& in, std::int32_t v, StoredRecord<Camera>& item) {
        Camera& camera = item.record;
        if (!ReadCommon(in, item, true))
            return false;
        camera.port = -1;
        camera.FrameDim = 0;
        camera.AutoDiscovery = 0;
        camera.FPS = 10;
        // This is the lowest rate that NormalizedBitrate leaves alone, so cameras from files
        // before version 6 end up with 50000, whereas a stored 0 becomes 1000000.
        camera.bitrate = 50000;
        if (v >= 2 && !in.Int(camera.port))
            return false;
        if (v >= 3 && !in.Int(camera.FrameDim))
            return false;
        if (v >= 4 && !in.Int(camera.AutoDiscovery))
            return false;
        if (v >= 5 && !in.Int(camera.FPS))
            return false;
        if (v >= 6 && !in.Int(camera.bitrate))
            return false;
        camera.bitrate = NormalizedBitrate(camera.bitrate);
        return true;
    });
}

std::string EncodeIntegrators(const std::vector<StoredRecord<Integrator>>& integrators, wxString* lossyItem)
{
    if (lossyItem)
        lossyItem->clear();
    RecordWriter out;
    out.Int(INTEGRATORS_FILE_VERSION);
    out.Int(static_cast<std::int32_t>(integrators.size()));
    for (const auto& integrator : integrators) {
        WriteCommon(out, integrator);
        out.Int(integrator.record.OpMode);
        NoteLossy(out, integrator.record.name, lossyItem);
    }
    return out.Bytes();
}

bool DecodeIntegrators(const std::string& bytes, std::vector<StoredRecord<Integrator>>& integrators, bool* versionRead)
{
    return DecodeAll(bytes, integrators, 1, INTEGRATORS_FILE_VERSION, true, versionRead,
                     [](RecordReader& in, std::int32_t v, StoredRecord<Integrator>& item) {
        if (!ReadCommon(in, item, true))
            return false;
        item.record.OpMode = 0;
        // A version 1 record ends before OpMode, so it succeeds here without a read and keeps the
        // 0 set above.
        return v < 2 || in.Int(item.record.OpMode);
    });
}

std::string EncodeProcessors(const std::vector<StoredRecord<PostProcessor>>& processors, wxString* lossyItem)
{
    if (lossyItem)
        lossyItem->clear();
    RecordWriter out;
    out.Int(PROCESSORS_FILE_VERSION);
    out.Int(static_cast<std::int32_t>(processors.size()));
    for (const auto& processor : processors) {
        WriteCommon(out, processor);
        out.String(processor.record.refIntegrator);
        NoteLossy(out, processor.record.name, lossyItem);
    }
    return out.Bytes();
}

// The version is ignored: refIntegrator is expected in version 1 records just as in version 2, and
// newer files are read the same way.
bool DecodeProcessors(const std::string& bytes, std::vector<StoredRecord<PostProcessor>>& processors, bool* versionRead)
{
    return DecodeAll(bytes, processors, 1, PROCESSORS_FILE_VERSION, true, versionRead,
                     [](RecordReader& in, std::int32_t, StoredRecord<PostProcessor>& item) {
        return ReadCommon(in, item, true) && in.String(item.record.refIntegrator);
    });
}
