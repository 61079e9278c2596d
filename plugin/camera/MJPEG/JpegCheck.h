#pragma once
// What a JPEG part's markers say before it is decoded: its size, how many scans it holds
// and whether it is whole. A camera (or anything posing as one) decides what a decode
// costs, so the reader looks first.
#include <cstddef>
#include <cstdint>

struct JpegFacts {
    bool valid = false;      // starts with SOI and its frame header was found
    int width = 0, height = 0;
    int scans = 0;           // start-of-scan markers
    bool complete = false;   // ends with EOI (trailing line ends and blanks aside)
};

// Walks the markers of body once; entropy-coded data is skipped byte by byte.
JpegFacts InspectJpeg(const unsigned char* body, std::size_t size);

struct JpegLimits {
    std::int64_t maxPixels;   // width x height
    int maxScans;             // a progressive picture has about ten; each costs a full pass
};

// CameraMaxPixels (8K unless set otherwise) and at most 64 scans.
JpegLimits DefaultJpegLimits();

// True when the part may be decoded: valid, whole and within the limits.
bool JpegAcceptable(const JpegFacts& facts, const JpegLimits& limits);
