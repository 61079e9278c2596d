// Multipart splitter on arbitrary chunks: bodies must lie inside what was appended.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "MultipartSplitter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static MultipartSplitter splitter;
    splitter.Clear();
    std::size_t pos = 0;
    while (pos < size) {
        // The first byte of each chunk chooses its length, so reads split anywhere.
        const std::size_t n = 1 + data[pos] % 64;
        const std::size_t take = pos + 1 + n <= size ? n : size - pos - 1;
        if (take > 0) splitter.Append(data + pos + 1, take);
        pos += 1 + n;
        const unsigned char* body = nullptr;
        std::size_t bodySize = 0;
        for (int guard = 0; guard < 64; ++guard) {
            const auto part = splitter.Next(&body, &bodySize);
            if (part == MultipartSplitter::Part::None) break;
            if (part == MultipartSplitter::Part::Body && bodySize > 0) {
                volatile unsigned sum = body[0] + body[bodySize - 1];
                (void)sum;
                if (data[0] & 1) {
                    splitter.Clear();
                    break;
                }
            }
            splitter.ConsumePart();
        }
    }
    return 0;
}
