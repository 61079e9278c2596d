#pragma once
// The public keys of the clients this server accepts, read from the "Client Keys File"
// (PEM public keys, several in one file). No file, or an empty one, accepts nobody.
#include <string>
#include <vector>
#include "platform/RsaPublicKey.h"

class ClientKeys {
public:
    // Reads a regular file of at most 1 MiB; an unreadable file gives no keys.
    static ClientKeys ReadFile(const std::string& path);
    static ClientKeys FromText(const std::string& pemText);

    // True when keyText imports as an RSA public key, equals a listed key (modulus and
    // exponent) and is large enough to wrap a file key.
    bool Accepts(const std::string& keyText) const;
    size_t size() const { return keys_.size(); }

private:
    std::vector<RsaPublicKey> keys_;
};
