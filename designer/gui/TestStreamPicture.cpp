/*
 * Builds a single pixel row and copies it to every line, since the picture does not vary
 * vertically; the buffer is packed, three bytes a pixel.
 */
#include "TestStreamPicture.h"

#include <algorithm>
#include <cstddef>

void MakeTestStreamPicture(int bandColumn, std::vector<uint8_t>& rgb)
{
    constexpr int kBand = 50;
    // The second modulo handles negative columns: -1 becomes 639.
    const int start = ((bandColumn % kTestStreamWidth) + kTestStreamWidth) % kTestStreamWidth;
    rgb.resize(static_cast<std::size_t>(kTestStreamWidth) * kTestStreamHeight * 3);
    std::vector<uint8_t> row(static_cast<std::size_t>(kTestStreamWidth) * 3);
    for (int x = 0; x < kTestStreamWidth; ++x) {
        // With start 620, x = 10 gives 30, inside the wrapped band.
        const bool band = (x - start + kTestStreamWidth) % kTestStreamWidth < kBand;
        row[static_cast<std::size_t>(x) * 3] = 255;
        row[static_cast<std::size_t>(x) * 3 + 1] = band ? 255 : 0;
        row[static_cast<std::size_t>(x) * 3 + 2] = band ? 255 : 0;
    }
    for (int y = 0; y < kTestStreamHeight; ++y) std::copy(row.begin(), row.end(), rgb.begin() + static_cast<std::ptrdiff_t>(y * row.size()));
}
