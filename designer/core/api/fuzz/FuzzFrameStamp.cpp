// Stamp reader on arbitrary frame starts: never reads outside them, never yields a bad date.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "../FrameStamp.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<unsigned char> copy(data, data + size);
    const std::optional<wxDateTime> t = ReadFrameStamp(copy.data(), copy.size());
    if (t && !t->IsValid()) std::abort();
    return 0;
}
