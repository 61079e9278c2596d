// Edge-message rules on arbitrary bytes: never read outside them; the plate lies inside them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "../PushedReadMessages.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    EdgeMessageComplete(bytes);
    if (const auto plate = EdgePlate(bytes))
        if (plate->size() + 15 > size) std::abort();
    return 0;
}
