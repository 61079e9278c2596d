// Feeds arbitrary bytes to the request parser in arbitrary pieces, as a client's TCP
// segments would arrive, and checks that it only ever consumes a prefix.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ServerRuntime.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) return 0;
    const int blockCount = static_cast<int8_t>(data[0]);
    const size_t transits = data[1] % 8;
    const wxDateTime now(5, wxDateTime::Mar, 2026, 8, 7, 6, 45);
    std::string received;
    size_t pos = 2;
    while (pos < size) {
        // Each piece: one length byte, then up to that many bytes.
        const size_t len = std::min<size_t>(data[pos] % 64 + 1, size - pos - 1);
        received.append(reinterpret_cast<const char*>(data + pos + 1), len);
        pos += 1 + len;
        const std::string before = received;
        const ParsedRequest r = ServerRuntime::ParseRequest(received, blockCount, transits, now);
        if (r.code == -1 && received != before) std::abort();
        if (r.code != -1 && (received.size() >= before.size() ||
                             before.compare(before.size() - received.size(), received.size(), received) != 0))
            std::abort();
        if (r.code < -1 || r.code > 5) std::abort();
    }
    return 0;
}
