// Any bytes from the receiver, in reads of any size: the parser must neither crash nor
// overrun its buffer. The clock is never set here (no setter is armed).
#include <cstddef>
#include <algorithm>
#include <cstdint>

#include "DBThread.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static ManualClock clock(10000000);
    skyclock::SkyClockSettings settings = skyclock::DefaultSettings();
    settings.period = 0;
    skyclock::DBThread reader([](const std::string&) {}, settings, clock);
    std::size_t pos = 0;
    while (pos < size) {
        // The first byte of each piece gives its length, as reads come in varying sizes.
        const std::size_t take = std::min<std::size_t>(size - pos, 1u + data[pos] % 250u);
        reader.Receive(reinterpret_cast<const char*>(data + pos), static_cast<int>(take));
        clock.Advance(3000);
        pos += take;
    }
    return 0;
}
