#pragma once
// Capture-time fields from the EXIF block of a JPEG picture received from a camera.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

struct ExifRecord {
    int littleEndian = 0;   // 1 for "II", 0 for "MM"
    std::optional<std::string> make;
    std::optional<std::string> model;
    std::optional<std::string> dateTime;
    std::optional<std::string> dateTimeOriginal;
    std::optional<std::string> description;
    std::optional<std::string> subSecTime;
    std::optional<std::string> subSecTimeOriginal;
    std::optional<std::string> subSecTimeDigitized;
    std::uint32_t focalLength = 0;
    float fNumber = 0;
    float exposureTime = 0;
};

constexpr int kExifOk = 0;
constexpr int kExifNoApp1 = 1983;        // no APP1 marker or no "Exif" identifier
constexpr int kExifBadByteOrder = 1984;  // neither "II" nor "MM"
constexpr int kExifBadOffset = 1985;     // first directory at or past the end

// Clears the record and fills what it finds; never reads outside [data, data + length).
int ExifReader(const unsigned char* data, std::size_t length, ExifRecord& record);
