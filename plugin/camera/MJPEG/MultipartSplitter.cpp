#include "MultipartSplitter.h"

#include <cstring>
#include <string.h>

MultipartSplitter::MultipartSplitter() : buf_(kCapacity + 1, 0) {}

void MultipartSplitter::Append(const unsigned char* data, std::size_t size)
{
    if (size > kCapacity) {   // keep only what can be held
        data += size - kCapacity;
        size = kCapacity;
    }
    if (held() + size > kCapacity) Clear();
    if (end_ + size > kCapacity) {   // compact: consumed bytes sit at the front
        std::memmove(buf_.data(), buf_.data() + begin_, held());
        auto shift = [this](std::size_t& offset) { offset = offset >= begin_ ? offset - begin_ : 0; };
        if (first_ != kNone) shift(first_);
        shift(scanFrom_);
        shift(nextPart_);
        end_ -= begin_;
        begin_ = 0;
    }
    std::memcpy(buf_.data() + end_, data, size);
    end_ += size;
    buf_[end_] = 0;
}

namespace {
const unsigned char* Find(const unsigned char* from, const unsigned char* to, const char* what, std::size_t n)
{
    if (from >= to) return nullptr;
    return static_cast<const unsigned char*>(memmem(from, static_cast<std::size_t>(to - from), what, n));
}
}

MultipartSplitter::Part MultipartSplitter::Next(const unsigned char** body, std::size_t* size)
{
    const unsigned char* start = buf_.data() + begin_;
    const unsigned char* end = buf_.data() + end_;
    // A boundary may straddle the end of the held data: the search goes on from the last
    // bytes that could still begin one.
    const std::size_t resume = end_ >= kBoundaryLength - 1 ? end_ - (kBoundaryLength - 1) : 0;
    if (scanFrom_ < begin_) scanFrom_ = begin_;
    if (first_ == kNone) {
        const unsigned char* found = Find(buf_.data() + scanFrom_, end, kBoundary, kBoundaryLength);
        if (!found) {
            scanFrom_ = resume > scanFrom_ ? resume : scanFrom_;
            return Part::None;
        }
        first_ = static_cast<std::size_t>(found - buf_.data());
        scanFrom_ = first_ + kBoundaryLength;
    }
    const unsigned char* first = buf_.data() + first_;
    const unsigned char* second = Find(buf_.data() + scanFrom_, end, kBoundary, kBoundaryLength);
    if (!second) {
        scanFrom_ = resume > scanFrom_ ? resume : scanFrom_;
        return Part::None;
    }
    nextPart_ = static_cast<std::size_t>(second - buf_.data());

    // The header ends at the first empty line that starts 14 to 199 bytes into the part.
    // Offsets, not pointers: the window may reach past the held data.
    const std::size_t from = static_cast<std::size_t>(first - start) + 14;
    std::size_t limit = static_cast<std::size_t>(second - start);   // the empty line ends before the boundary
    const std::size_t windowEnd = static_cast<std::size_t>(first - start) + 199 + 4;   // starts at 199 at the latest
    if (windowEnd < limit) limit = windowEnd;
    const unsigned char* eol = from < limit ? Find(start + from, start + limit, "\r\n\r\n", 4) : nullptr;
    if (!eol) return Part::Skipped;
    *body = eol + 4;
    *size = static_cast<std::size_t>(second - (eol + 4));
    return Part::Body;
}

void MultipartSplitter::ConsumePart()
{
    if (nextPart_ >= begin_ && nextPart_ <= end_) begin_ = nextPart_;
    nextPart_ = begin_;
    // The second boundary starts the next part.
    if (first_ != kNone && begin_ + kBoundaryLength <= end_ &&
        std::memcmp(buf_.data() + begin_, kBoundary, kBoundaryLength) == 0) {
        first_ = begin_;
        scanFrom_ = begin_ + kBoundaryLength;
    } else {
        first_ = kNone;
        scanFrom_ = begin_;
    }
}

void MultipartSplitter::Clear()
{
    begin_ = end_ = nextPart_ = scanFrom_ = 0;
    first_ = kNone;
    buf_[0] = 0;
}
