/*
 * Extracts a few text and number fields from the EXIF block of a JPEG image. ExifReader looks for
 * the APP1 marker, takes the byte order and the first directory's offset from the TIFF header
 * behind it, and walks that directory; if an entry points to the EXIF directory, it walks that one
 * next. TiffView does the reading in the right byte order, and fields that are not found keep the
 * state of a fresh ExifRecord.
 */
#include "ExifReader.h"

#include <cstring>

namespace {

// Every position is a 64-bit offset into the data, checked before each read: the data
// comes from the network and its counts and offsets are not to be trusted.
class TiffView {
public:
    TiffView(const unsigned char* data, std::uint64_t length, std::uint64_t tiff, bool little)
        : data_(data), length_(length), tiff_(tiff), little_(little) {}

    // Subtracts instead of adding pos and n, so the sum cannot overflow. With 100 bytes, position
    // 90 and n 12, 12 is more than the 10 left and the answer is false.
    bool Has(std::uint64_t pos, std::uint64_t n) const { return pos <= length_ && n <= length_ - pos; }

    // Does no check of its own, like U32: the caller must have had a true answer from Has for
    // these bytes.
    std::uint32_t U16(std::uint64_t pos) const
    {
        const unsigned char* p = data_ + pos;
        return little_ ? (p[0] | (p[1] << 8)) : ((p[0] << 8) | p[1]);
    }
    std::uint32_t U32(std::uint64_t pos) const
    {
        const unsigned char* p = data_ + pos;
        if (little_)
            return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
                   (std::uint32_t(p[3]) << 24);
        return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) |
               std::uint32_t(p[3]);
    }

    // A text value: in the entry itself when it fits in four bytes, else at its offset.
    void Text(std::uint64_t entry, std::optional<std::string>& field) const
    {
        // In an entry the tag is at 0, the type at 2, the count at 4 and the value or its offset
        // at 8.
        const std::uint64_t count = U32(entry + 4);
        const unsigned char* src = nullptr;
        std::uint64_t n = 0;
        if (count > 4) {
            // Offsets count from the TIFF header, not from the start of the data. A text that does
            // not fit in the data leaves the field as it was.
            const std::uint64_t at = tiff_ + U32(entry + 8);
            if (!Has(at, count)) return;
            src = data_ + at;
            n = count;
        } else {
            // These four bytes belong to the entry, which WalkDirectory has already found to lie
            // in the data.
            src = data_ + entry + 8;
            n = 4;
        }
        // The stored text ends at its first zero byte, as a C string would.
        const void* zero = std::memchr(src, 0, static_cast<std::size_t>(n));
        const std::size_t len = zero ? static_cast<std::size_t>(static_cast<const unsigned char*>(zero) - src)
                                     : static_cast<std::size_t>(n);
        field = std::string(reinterpret_cast<const char*>(src), len);
    }

    bool Rational(std::uint64_t entry, std::uint32_t& num, std::uint32_t& den) const
    {
        const std::uint64_t at = tiff_ + U32(entry + 8);
        if (!Has(at, 8)) return false;
        num = U32(at);
        den = U32(at + 4);
        return true;
    }

    float RationalValue(std::uint64_t entry) const
    {
        std::uint32_t num = 0, den = 0;
        // Unreadable fractions and zero denominators both give 0, so a caller cannot tell them
        // from a real 0.
        if (!Rational(entry, num, den) || den == 0) return 0;
        return static_cast<float>(num) / static_cast<float>(den);
    }

    std::uint64_t tiff() const { return tiff_; }

private:
    const unsigned char* data_;
    std::uint64_t length_;
    std::uint64_t tiff_;
    bool little_;
};

// Calls visit(entry position, tag) for each 12-byte entry that lies wholly in the data.
template <typename Visit>
void WalkDirectory(const TiffView& v, std::uint64_t dir, Visit visit)
{
    if (!v.Has(dir, 2)) return;
    const std::uint32_t count = v.U16(dir);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint64_t entry = dir + 2 + std::uint64_t(i) * 12;
        // The count comes from the data and may claim up to 65535 entries; the walk stops at the
        // first one that runs past the end, keeping what was visited before.
        if (!v.Has(entry, 12)) return;
        visit(entry, v.U16(entry));
    }
}

}  // namespace

int ExifReader(const unsigned char* data, std::size_t length, ExifRecord& record)
{
    // Clears a reused record, so nothing from an earlier image survives, even when this one is
    // refused.
    record = ExifRecord();
    const std::uint64_t len = length;
    std::uint64_t marker = 0;
    bool found = false;
    for (; marker + 1 < len; ++marker) {
        if (data[marker] == 0xFF && data[marker + 1] == 0xE1) {
            found = true;
            break;
        }
    }
    if (!found) return kExifNoApp1;
    const std::uint64_t ident = marker + 4;   // marker and its two length bytes
    if (ident + 4 > len || std::memcmp(data + ident, "Exif", 4) != 0) return kExifNoApp1;

    // "Exif" is followed by two more bytes. With the marker at 2, ident is 6 and the TIFF header
    // starts at 12; it may lie past the end, hence the length checks below.
    const std::uint64_t tiff = ident + 6;
    bool little = false;
    if (tiff + 2 <= len && data[tiff] == 'I' && data[tiff + 1] == 'I')
        little = true;
    else if (tiff + 2 <= len && data[tiff] == 'M' && data[tiff + 1] == 'M')
        little = false;
    else
        return kExifBadByteOrder;
    record.littleEndian = little ? 1 : 0;

    const TiffView v(data, len, tiff, little);
    // The two bytes of byte order and two more come before the offset of the first directory.
    const std::uint64_t offsetField = tiff + 4;
    if (!v.Has(offsetField, 4)) return kExifBadOffset;
    const std::uint64_t firstOffset = v.U32(offsetField);
    if (offsetField + firstOffset >= len) return kExifBadOffset;

    std::uint64_t exifDir = 0;
    bool haveExif = false;
    WalkDirectory(v, tiff + firstOffset, [&](std::uint64_t e, std::uint32_t tag) {
        switch (tag) {
        case 0x010E: v.Text(e, record.description); break;
        case 0x010F: v.Text(e, record.make); break;
        case 0x0110: v.Text(e, record.model); break;
        case 0x0132: v.Text(e, record.dateTime); break;
        case 0x9290: v.Text(e, record.subSecTime); break;
        case 0x8769:
            // Only noted here and walked once the first directory is done. If several entries have
            // this tag, the last one counts.
            exifDir = tiff + v.U32(e + 8);
            haveExif = true;
            break;
        default: break;
        }
    });
    // Having no EXIF directory is no error: the fields of the first directory are already in the
    // record.
    if (!haveExif) return kExifOk;

    WalkDirectory(v, exifDir, [&](std::uint64_t e, std::uint32_t tag) {
        switch (tag) {
        case 0x829A: record.exposureTime = v.RationalValue(e); break;
        case 0x829D: record.fNumber = v.RationalValue(e); break;
        case 0x920A: {
            std::uint32_t num = 0, den = 0;
            if (v.Rational(e, num, den)) record.focalLength = num;
            break;
        }
        case 0x9003: v.Text(e, record.dateTimeOriginal); break;
        // This tag is accepted in both directories; a readable value here replaces the one from
        // the first.
        case 0x9290: v.Text(e, record.subSecTime); break;
        case 0x9291: v.Text(e, record.subSecTimeOriginal); break;
        case 0x9292: v.Text(e, record.subSecTimeDigitized); break;
        default: break;
        }
    });
    return kExifOk;
}
