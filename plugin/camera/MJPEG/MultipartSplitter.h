#pragma once
// Cuts a multipart JPEG stream into part bodies at the fixed boundary "--myboundary".
#include <cstddef>
#include <vector>

class MultipartSplitter {
public:
    static constexpr std::size_t kCapacity = 4000000;
    static constexpr const char* kBoundary = "--myboundary";
    static constexpr std::size_t kBoundaryLength = 12;

    enum class Part { None, Body, Skipped };

    MultipartSplitter();

    // Appends received bytes; when they would not fit, everything held so far is dropped first.
    void Append(const unsigned char* data, std::size_t size);

    // The first complete part (between the first two boundaries). Body: *body and *size
    // point at its bytes (after the header's empty line, up to the second boundary), valid
    // until the next call that changes the splitter. Skipped: the part has no empty line
    // 14 to 199 bytes after its boundary. None: fewer than two boundaries held.
    Part Next(const unsigned char** body, std::size_t* size);

    // Drops everything in front of the second boundary of the part Next found.
    void ConsumePart();
    void Clear();

    std::size_t held() const { return end_ - begin_; }

private:
    std::vector<unsigned char> buf_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    std::size_t nextPart_ = 0;   // offset of the second boundary found by Next
    // Each byte is searched once: where the boundary search goes on, and the first
    // boundary once found (npos before).
    std::size_t scanFrom_ = 0;
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::size_t first_ = kNone;
};
