// Arbitrary key texts through the public-key import a client's PKEY goes through.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/RsaPublicKey.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    RsaPublicKey key;
    if (key.ImportPublicKey(text)) {
        if (key.Bits() <= 0) std::abort();
        const std::string hex = key.EncryptStringENC("0123456789ABCDEF");
        if (!hex.empty() && hex.size() != static_cast<size_t>((key.Bits() + 7) / 8) * 2) std::abort();
    }
    RsaPublicKey::ReadPemKeys(text);
    return 0;
}
