#pragma once
// Triple-DES file encryption with a random key given as hex text: the operations the
// transit server needs of its crypto kit. Key text = random bytes as upper-case hex;
// the cipher key is the first 24 bytes that text decodes to; CBC with an all-zero IV,
// PKCS#7 padding, cipher text alone (no IV or salt header). Clients rely on exactly this.
#include <cstddef>
#include <string>

class DesCrypt {
public:
    DesCrypt() = default;
    ~DesCrypt();
    DesCrypt(const DesCrypt&) = delete;
    DesCrypt& operator=(const DesCrypt&) = delete;

    // count random bytes as 2 * count upper-case hex characters; empty on failure.
    std::string GenRandomBytesENC(int count);
    // Installs the key from hex text: at least 48 hex digits, the first 24 bytes used.
    bool SetEncodedKey(const std::string& hexText);
    // Encrypts n bytes into out (replaced). False, with LastErrorText, on failure.
    bool EncryptBytes(const unsigned char* data, std::size_t n, std::string& out);
    const std::string& LastErrorText() const { return lastError_; }

private:
    unsigned char key_[24] = {};
    bool haveKey_ = false;
    std::string lastError_;
};

// What only a holder of the file key can compute: HMAC-SHA256 keyed with the 64 ASCII
// characters of the key text over the text "DELIVERED", as 64 upper-case hex digits; empty
// on failure.
std::string KeyProofHex(const std::string& keyText);

// Overwrites a secret held in a string before it is released.
void WipeSecret(std::string& secret);
