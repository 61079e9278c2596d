/*
 * Reads a JPEG's size, scan count and completeness from its markers, without decoding a pixel.
 * InspectJpeg hops from segment to segment by their length fields and fills JpegFacts.
 * JpegAcceptable then compares those facts with a JpegLimits.
 */
#include "JpegCheck.h"
#include "CameraLimits.h"

namespace {

bool IsFrameHeader(unsigned char m)
{
    // SOF0..SOF15 except DHT (C4), JPG (C8) and DAC (CC).
    return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
}

bool Standalone(unsigned char m) { return m == 0x01 || (m >= 0xD0 && m <= 0xD7); }

}  // namespace

JpegFacts InspectJpeg(const unsigned char* body, std::size_t size)
{
    JpegFacts f;
    std::size_t end = size;
    // Padding goes first, zero bytes included, so that the FF D9 test can look at the last two
    // bytes.
    while (end > 0 && (body[end - 1] == '\r' || body[end - 1] == '\n' || body[end - 1] == ' ' ||
                       body[end - 1] == '\t' || body[end - 1] == 0))
        --end;
    if (end < 4 || body[0] != 0xFF || body[1] != 0xD8) return f;
    f.complete = body[end - 2] == 0xFF && body[end - 1] == 0xD9;

    bool frameSeen = false;
    std::size_t i = 2;
    while (i + 1 < end) {
        if (body[i] != 0xFF) {   // entropy-coded data after a scan header
            ++i;
            continue;
        }
        const unsigned char m = body[i + 1];
        if (m == 0xFF) {   // fill byte
            ++i;
            continue;
        }
        if (m == 0x00 || Standalone(m)) {   // stuffed byte or restart marker inside a scan
            i += 2;
            continue;
        }
        if (m == 0xD9) break;   // EOI
        if (m == 0xD8) break;   // a second SOI: nothing more to learn
        if (i + 3 >= end) break;
        // The big-endian length counts its own two bytes but not the marker: 00 11 gives 17, so
        // the next marker lies at i + 19.
        const std::size_t length = (std::size_t(body[i + 2]) << 8) | body[i + 3];
        if (length < 2 || i + 2 + length > end) break;
        // A length of 7 guarantees that body[i + 8] is inside; the first frame header wins.
        if (IsFrameHeader(m) && length >= 7 && !frameSeen) {
            f.height = (body[i + 5] << 8) | body[i + 6];
            f.width = (body[i + 7] << 8) | body[i + 8];
            frameSeen = true;
        } else if (m == 0xDA) {
            ++f.scans;
        }
        i += 2 + length;
    }
    f.valid = frameSeen && f.width > 0 && f.height > 0;
    return f;
}

JpegLimits DefaultJpegLimits() { return JpegLimits{CameraMaxPixels(), 64}; }

bool JpegAcceptable(const JpegFacts& facts, const JpegLimits& limits)
{
    // Widened before multiplying: 65535 x 65535 is 4294836225, too large for a 32-bit int.
    return facts.valid && facts.complete && facts.scans >= 1 && facts.scans <= limits.maxScans &&
           std::int64_t(facts.width) * facts.height <= limits.maxPixels;
}
