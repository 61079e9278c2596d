// EXIF parser on arbitrary bytes: must never read outside them.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ExifReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // A copy of exactly the input size, so that AddressSanitizer sees any overread.
    std::vector<std::uint8_t> copy(data, data + size);
    ExifRecord r;
    ExifReader(copy.data(), copy.size(), r);
    return 0;
}
