// SHA-256's low-level calls (SHA256_Init, _Update, _Transform) are deprecated in OpenSSL 3 but
// still there: only with them is a hash state copied without the heap.
#define OPENSSL_SUPPRESS_DEPRECATED
#include "PasswordVerifier.h"
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char kScheme[] = "pbkdf2-sha256";
const int kSaltBytes = 16;
const int kHashBytes = 32;
const int kMaxIterations = 10000000;   // a damaged file must not stall the login

std::string Base64(const unsigned char* data, int length)
{
    std::vector<unsigned char> out(4 * ((length + 2) / 3) + 1);
    int n = EVP_EncodeBlock(out.data(), data, length);
    return std::string(reinterpret_cast<char*>(out.data()), static_cast<size_t>(n));
}

bool FromBase64(const std::string& text, std::vector<unsigned char>& out)
{
    if (text.empty() || text.size() % 4 != 0)
        return false;
    out.assign(text.size() / 4 * 3, 0);
    int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()),
                            static_cast<int>(text.size()));
    if (n < 0)
        return false;
    size_t pad = 0;
    if (text[text.size() - 1] == '=')
        ++pad;
    if (text[text.size() - 2] == '=')
        ++pad;
    out.resize(static_cast<size_t>(n) - pad);
    return true;
}

// HMAC-SHA256 over 32-byte messages under one key pad: the pad is hashed once, and the
// message with SHA-256's padding of 96 bytes fills exactly one block.
class PadBlock {
public:
    bool Start(const unsigned char key[SHA256_CBLOCK], unsigned char mask)
    {
        unsigned char keyPad[SHA256_CBLOCK];
        for (int i = 0; i < SHA256_CBLOCK; ++i)
            keyPad[i] = key[i] ^ mask;
        const bool ok = SHA256_Init(&pad_) == 1 && SHA256_Update(&pad_, keyPad, sizeof keyPad) == 1;
        OPENSSL_cleanse(keyPad, sizeof keyPad);
        std::memset(block_, 0, sizeof block_);
        block_[32] = 0x80;
        block_[SHA256_CBLOCK - 2] = 0x03;   // 768 bits: the pad and the message
        return ok;
    }
    // The state after the pad, to hash a message of any length on a copy.
    SHA256_CTX Context() const { return pad_; }
    // words: the message as SHA-256 state words, replaced by its HMAC. Only this object's and
    // the caller's own buffers are touched, and ThreadSanitizer's checks of its fifty accesses
    // an iteration made each login take a second under it.
    __attribute__((no_sanitize("thread"))) void Run(uint32_t words[8])
    {
        for (int i = 0; i < 8; ++i) {
            block_[4 * i] = static_cast<unsigned char>(words[i] >> 24);
            block_[4 * i + 1] = static_cast<unsigned char>(words[i] >> 16);
            block_[4 * i + 2] = static_cast<unsigned char>(words[i] >> 8);
            block_[4 * i + 3] = static_cast<unsigned char>(words[i]);
            work_.h[i] = pad_.h[i];
        }
        SHA256_Transform(&work_, block_);
        for (int i = 0; i < 8; ++i)
            words[i] = work_.h[i];
    }
    ~PadBlock()
    {
        OPENSSL_cleanse(&pad_, sizeof pad_);
        OPENSSL_cleanse(&work_, sizeof work_);
        OPENSSL_cleanse(block_, sizeof block_);
    }

private:
    SHA256_CTX pad_{};
    SHA256_CTX work_{};
    unsigned char block_[SHA256_CBLOCK];
};

// PBKDF2-HMAC-SHA256 of one 32-byte block, the same bytes as OpenSSL's PKCS5_PBKDF2_HMAC,
// which copies a digest context onto the heap twice an iteration: at 600000 iterations that
// made each login take seconds in the instrumented test builds. Here an iteration is two
// block functions.
bool Derive(const wxString& password, const std::vector<unsigned char>& salt, int iterations,
            unsigned char* hash)
{
    static_assert(kHashBytes == SHA256_DIGEST_LENGTH, "one PBKDF2 block");
    const wxScopedCharBuffer utf8 = password.utf8_str();
    unsigned char key[SHA256_CBLOCK] = {};
    if (utf8.length() > sizeof key)
        SHA256(reinterpret_cast<const unsigned char*>(utf8.data()), utf8.length(), key);
    else
        std::memcpy(key, utf8.data(), utf8.length());
    PadBlock inner, outer;
    bool ok = inner.Start(key, 0x36) && outer.Start(key, 0x5c);
    OPENSSL_cleanse(key, sizeof key);

    // U1 = HMAC(password, salt || 00 00 00 01); the block is U1 ^ U2 ^ ... ^ Un.
    static const unsigned char kFirstBlock[4] = {0, 0, 0, 1};
    unsigned char u[SHA256_DIGEST_LENGTH];
    SHA256_CTX first = inner.Context();
    ok = ok && SHA256_Update(&first, salt.data(), salt.size()) == 1 &&
         SHA256_Update(&first, kFirstBlock, sizeof kFirstBlock) == 1 && SHA256_Final(u, &first) == 1;
    OPENSSL_cleanse(&first, sizeof first);
    if (!ok)
        return false;
    uint32_t words[8], sum[8];
    for (int i = 0; i < 8; ++i)
        words[i] = uint32_t(u[4 * i]) << 24 | uint32_t(u[4 * i + 1]) << 16 | uint32_t(u[4 * i + 2]) << 8 |
                   u[4 * i + 3];
    outer.Run(words);
    for (int i = 0; i < 8; ++i)
        sum[i] = words[i];
    for (int n = 1; n < iterations; ++n) {
        inner.Run(words);
        outer.Run(words);
        for (int i = 0; i < 8; ++i)
            sum[i] ^= words[i];
    }
    for (int i = 0; i < 8; ++i) {
        hash[4 * i] = static_cast<unsigned char>(sum[i] >> 24);
        hash[4 * i + 1] = static_cast<unsigned char>(sum[i] >> 16);
        hash[4 * i + 2] = static_cast<unsigned char>(sum[i] >> 8);
        hash[4 * i + 3] = static_cast<unsigned char>(sum[i]);
    }
    OPENSSL_cleanse(u, sizeof u);
    OPENSSL_cleanse(words, sizeof words);
    OPENSSL_cleanse(sum, sizeof sum);
    return true;
}

}  // namespace

wxString MakePasswordVerifier(const wxString& password, int iterations)
{
    std::vector<unsigned char> salt(kSaltBytes);
    unsigned char hash[kHashBytes];
    if (iterations < 1 || RAND_bytes(salt.data(), kSaltBytes) != 1 || !Derive(password, salt, iterations, hash))
        return wxString();
    std::string text = std::string(kScheme) + "$" + std::to_string(iterations) + "$" +
                       Base64(salt.data(), kSaltBytes) + "$" + Base64(hash, kHashBytes);
    OPENSSL_cleanse(hash, sizeof hash);
    return wxString::FromAscii(text.c_str());
}

namespace {

bool ParseVerifier(const wxString& verifier, int& iterations, std::vector<unsigned char>& salt,
                   std::vector<unsigned char>& stored)
{
    if (!verifier.IsAscii())
        return false;
    const std::string text(verifier.ToAscii());
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t end = text.find('$', start);
        parts.push_back(text.substr(start, end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    if (parts.size() != 4 || parts[0] != kScheme || parts[1].empty() || parts[1].size() > 9)
        return false;
    for (char c : parts[1]) {
        if (c < '0' || c > '9')
            return false;
    }
    iterations = std::stoi(parts[1]);
    return iterations >= 1 && iterations <= kMaxIterations && FromBase64(parts[2], salt) &&
           salt.size() >= static_cast<size_t>(kSaltBytes) && FromBase64(parts[3], stored) &&
           stored.size() == static_cast<size_t>(kHashBytes);
}

}  // namespace

bool IsPasswordVerifier(const wxString& verifier)
{
    int iterations = 0;
    std::vector<unsigned char> salt, stored;
    return ParseVerifier(verifier, iterations, salt, stored);
}

bool CheckPasswordVerifier(const wxString& verifier, const wxString& password)
{
    int iterations = 0;
    std::vector<unsigned char> salt, stored;
    if (!ParseVerifier(verifier, iterations, salt, stored))
        return false;
    unsigned char hash[kHashBytes];
    if (!Derive(password, salt, iterations, hash))
        return false;
    bool same = CRYPTO_memcmp(hash, stored.data(), kHashBytes) == 0;
    OPENSSL_cleanse(hash, sizeof hash);
    return same;
}
