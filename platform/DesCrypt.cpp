/*
 * Makes random key text, installs the key decoded from it and encrypts whole buffers with OpenSSL.
 * EncryptBytes refuses to run until SetEncodedKey has succeeded, and a failed SetEncodedKey also
 * drops the previous key. The class reports failure by its return value and leaves the reason in
 * lastError_, which a later success does not clear. KeyProofHex and WipeSecret use no object
 * state.
 */
#include "DesCrypt.h"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <climits>
#include <memory>

namespace {
int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string OpenSslError(const char* what)
{
    std::string text = what;
    // Takes the oldest queued error; the queue is emptied below so that the next failure does not
    // report a stale one.
    const unsigned long e = ERR_get_error();
    if (e != 0) {
        char buf[256];
        ERR_error_string_n(e, buf, sizeof buf);
        text += ": ";
        text += buf;
    }
    ERR_clear_error();
    return text;
}
}

DesCrypt::~DesCrypt()
{
    OPENSSL_cleanse(key_, sizeof key_);
}

std::string DesCrypt::GenRandomBytesENC(int count)
{
    if (count <= 0) return std::string();
    std::string bytes(static_cast<size_t>(count), '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(&bytes[0]), count) != 1) {
        lastError_ = OpenSslError("RAND_bytes");
        WipeSecret(bytes);
        return std::string();
    }
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    // Reserving the full size keeps the string from reallocating and leaving partial copies of the
    // key text in freed memory.
    hex.reserve(bytes.size() * 2);
    for (unsigned char b : bytes) {
        // High half first: 0xA7 gives "A7".
        hex.push_back(digits[b >> 4]);
        hex.push_back(digits[b & 15]);
    }
    WipeSecret(bytes);
    return hex;
}

bool DesCrypt::SetEncodedKey(const std::string& hexText)
{
    OPENSSL_cleanse(key_, sizeof key_);
    haveKey_ = false;
    if (hexText.size() < 2 * sizeof key_) {
        lastError_ = "key text too short";
        return false;
    }
    // 48 digits fill the 24 bytes, "3F" giving 3 * 16 + 15 = 63; further digits are ignored.
    for (size_t i = 0; i < sizeof key_; ++i) {
        const int hi = HexDigit(hexText[2 * i]);
        const int lo = HexDigit(hexText[2 * i + 1]);
        if (hi < 0 || lo < 0) {
            OPENSSL_cleanse(key_, sizeof key_);
            lastError_ = "key text is not hex";
            return false;
        }
        key_[i] = static_cast<unsigned char>(hi * 16 + lo);
    }
    haveKey_ = true;
    return true;
}

bool DesCrypt::EncryptBytes(const unsigned char* data, std::size_t n, std::string& out)
{
    out.clear();
    if (!haveKey_) {
        lastError_ = "no key";
        return false;
    }
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                         &EVP_CIPHER_CTX_free);
    static const unsigned char iv[8] = {};
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_des_ede3_cbc(), nullptr, key_, iv) != 1) {
        lastError_ = OpenSslError("cipher set-up");
        return false;
    }
    // Padding adds 1 to 8 bytes, so n + 8 is the most that can be written: 16 bytes in give 24
    // out, 5 give 8. The string is cut to the real length at the end.
    out.resize(n + 8);
    size_t written = 0;
    // EVP_EncryptUpdate takes an int length: feed large inputs in slices.
    const size_t slice = size_t(1) << 30;
    for (size_t done = 0; done < n;) {
        const int len = static_cast<int>(n - done < slice ? n - done : slice);
        int got = 0;
        if (EVP_EncryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(&out[written]), &got,
                              data + done, len) != 1) {
            lastError_ = OpenSslError("encrypt");
            out.clear();
            return false;
        }
        written += static_cast<size_t>(got);
        done += static_cast<size_t>(len);
    }
    int got = 0;
    // Writes the padded last block, which exists even when n is 0 and the loop never ran.
    if (EVP_EncryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(&out[written]), &got) != 1) {
        lastError_ = OpenSslError("encrypt");
        out.clear();
        return false;
    }
    out.resize(written + static_cast<size_t>(got));
    return true;
}

void WipeSecret(std::string& secret)
{
    // OPENSSL_cleanse is not optimised away, as a plain memset could be. It must come before
    // clear, which sets the size to 0.
    if (!secret.empty()) OPENSSL_cleanse(&secret[0], secret.size());
    secret.clear();
}

std::string KeyProofHex(const std::string& keyText)
{
    static const char kMessage[] = "DELIVERED";
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    // The key is the characters of the text, not the bytes they decode to, so the same digits in
    // lower case give another proof. The - 1 leaves out the terminating zero.
    if (!HMAC(EVP_sha256(), keyText.data(), static_cast<int>(keyText.size()),
              reinterpret_cast<const unsigned char*>(kMessage), sizeof kMessage - 1, mac, &len))
        return std::string();
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned int i = 0; i < len; ++i) {
        out += kHex[mac[i] >> 4];
        out += kHex[mac[i] & 15];
    }
    return out;
}
