// Read-message rules on arbitrary bytes: never read outside them; a value lies inside them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "../PushedReadMessages.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    if (VegaMessageComplete(bytes)) {
        const VegaFields f = ParseVegaMessage(bytes);
        for (const auto& v : f.text)
            if (v && v->size() > size) std::abort();
        if (f.rect && (f.rect->width < 0 || f.rect->height < 0)) std::abort();
    }
    for (const auto& v : ParseVegaMessage(bytes).corner)
        if (v) LeadingInteger(*v);
    return 0;
}
