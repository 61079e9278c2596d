#pragma once
// Byte layout of the six record files and of the access file: little-endian int32 and
// Windows-1252 strings (int32 count, then the bytes). Decoders check every count and
// length against what the bytes still hold; a damaged file decodes to false.
#include <cstdint>
#include <string>
#include <vector>
#include <wx/string.h>
#include "DorvApi.h"
#include "ItemRecords.h"

class DORV_API RecordReader {
public:
    explicit RecordReader(const std::string& bytes) : data_(bytes) {}
    bool Int(std::int32_t& value);
    bool String(wxString& value);
    // count bytes, refused when fewer are left.
    bool Bytes(std::string& value, std::int32_t count);
    size_t Remaining() const { return data_.size() - pos_; }

private:
    const std::string& data_;
    size_t pos_ = 0;
};

class DORV_API RecordWriter {
public:
    void Int(std::int32_t value);
    // A character Windows-1252 cannot hold is written as '?' and marks the writer lossy.
    void String(const wxString& value);
    const std::string& Bytes() const { return bytes_; }
    bool Lossy() const { return lossy_; }
    void ClearLossy() { lossy_ = false; }

private:
    std::string bytes_;
    bool lossy_ = false;
};

// A record as it stands in a file together with the plug-in type stored beside it.
template <class R>
struct StoredRecord {
    R record;
    wxString type;
};

enum {
    LANES_FILE_VERSION = 12,
    BOARDS_FILE_VERSION = 2,
    TRIGGERS_FILE_VERSION = 1,
    CAMERAS_FILE_VERSION = 6,
    INTEGRATORS_FILE_VERSION = 2,
    PROCESSORS_FILE_VERSION = 2
};

// Encoders write the newest version; when lossyItem is given it receives the name of the
// first item holding text that Windows-1252 cannot store (empty when there is none).
// Decoders fill what an older version lacks with its default; a version that is not read
// gives true, no record and versionRead false; a count above ItemLimits::kMaxItemsPerFile
// is a damaged file.
DORV_API std::string EncodeLanes(const std::vector<Lane>& lanes, wxString* lossyItem = nullptr);
DORV_API bool DecodeLanes(const std::string& bytes, std::vector<Lane>& lanes,
                           bool* versionRead = nullptr);
DORV_API std::string EncodeBoards(const std::vector<StoredRecord<Board>>& boards, wxString* lossyItem = nullptr);
DORV_API bool DecodeBoards(const std::string& bytes, std::vector<StoredRecord<Board>>& boards,
                           bool* versionRead = nullptr);
DORV_API std::string EncodeTriggers(const std::vector<StoredRecord<Trigger>>& triggers, wxString* lossyItem = nullptr);
DORV_API bool DecodeTriggers(const std::string& bytes, std::vector<StoredRecord<Trigger>>& triggers,
                           bool* versionRead = nullptr);
DORV_API std::string EncodeCameras(const std::vector<StoredRecord<Camera>>& cameras, wxString* lossyItem = nullptr);
DORV_API bool DecodeCameras(const std::string& bytes, std::vector<StoredRecord<Camera>>& cameras,
                           bool* versionRead = nullptr);
DORV_API std::string EncodeIntegrators(const std::vector<StoredRecord<Integrator>>& integrators, wxString* lossyItem = nullptr);
DORV_API bool DecodeIntegrators(const std::string& bytes, std::vector<StoredRecord<Integrator>>& integrators,
                           bool* versionRead = nullptr);
DORV_API std::string EncodeProcessors(const std::vector<StoredRecord<PostProcessor>>& processors, wxString* lossyItem = nullptr);
DORV_API bool DecodeProcessors(const std::string& bytes, std::vector<StoredRecord<PostProcessor>>& processors,
                           bool* versionRead = nullptr);

// A stored bit rate below 50000 is read as 1000000.
DORV_API std::int32_t NormalizedBitrate(std::int32_t bitrate);
