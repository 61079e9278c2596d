/*
 * Turns key texts into OpenSSL EVP_PKEY objects and encrypts with them. PEM blocks go through
 * ForEachPem and DecodePem, XML through FromXml, and both ways end in CheckedRsa, which refuses
 * other key types and oversized moduli. From there one RsaPublicKey holds one reference to the
 * key: copies add a reference, moves hand it over, and Reset gives it up. Parsing clears the
 * OpenSSL error queue when it is done, so that its failures are not taken for those of a later
 * call.
 */
#include "RsaPublicKey.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <climits>
#include <cstring>
#include <memory>

namespace {
// Makes a deleter type out of a free function, so each unique_ptr below knows at compile time how
// to release its object.
template <class T, void (*F)(T*)>
struct Deleter {
    void operator()(T* p) const { F(p); }
};
using BioPtr = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;
using PkeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using BnPtr = std::unique_ptr<BIGNUM, Deleter<BIGNUM, BN_free>>;

// OPENSSL_free is a macro and cannot be a template argument, so these two functions stand in for
// it.
void OpenSslFree(char* p) { OPENSSL_free(p); }
void OpenSslFreeBytes(unsigned char* p) { OPENSSL_free(p); }

// Keys larger than this are refused before any arithmetic is done with them.
const int kMaxModulusBits = 16384;

// Takes ownership of key: it comes back when accepted and is freed when refused, so a caller can
// return the result directly.
EVP_PKEY* CheckedRsa(EVP_PKEY* key)
{
    if (!key) return nullptr;
    if (!EVP_PKEY_is_a(key, "RSA") || EVP_PKEY_get_bits(key) > kMaxModulusBits) {
        EVP_PKEY_free(key);
        return nullptr;
    }
    return key;
}

// Decodes one PEM block's DER body by its label; null for anything but an RSA public key.
EVP_PKEY* DecodePem(const char* name, const unsigned char* data, long len)
{
    // The d2i functions advance the pointer they are given, so they get a copy.
    const unsigned char* p = data;
    if (std::strcmp(name, "PUBLIC KEY") == 0) return CheckedRsa(d2i_PUBKEY(nullptr, &p, len));
    if (std::strcmp(name, "RSA PUBLIC KEY") == 0)
        return CheckedRsa(d2i_PublicKey(EVP_PKEY_RSA, nullptr, &p, len));
    return nullptr;
}

// Calls visit for every PEM block of text until it returns true.
template <class Visit>
void ForEachPem(const std::string& text, Visit visit)
{
    // BIO_new_mem_buf takes an int length. It reads text in place without copying, so text must
    // outlive the BIO.
    if (text.size() > INT_MAX) return;
    BioPtr bio(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
    if (!bio) return;
    for (;;) {
        char* name = nullptr;
        char* header = nullptr;
        unsigned char* data = nullptr;
        long len = 0;
        // Fails at the end of the text and likewise at a block it cannot parse; either ends the
        // loop.
        if (PEM_read_bio(bio.get(), &name, &header, &data, &len) != 1) break;
        std::unique_ptr<char, Deleter<char, OpenSslFree>> n(name), h(header);
        std::unique_ptr<unsigned char, Deleter<unsigned char, OpenSslFreeBytes>> d(data);
        // visit receives ownership of the key, and gets null for a block that holds no accepted
        // one. The owners above free the raw block after each round.
        if (visit(DecodePem(name, data, len))) break;
    }
    // Running out of blocks leaves an error in the queue, although it is the normal end.
    ERR_clear_error();
}

// Base64 with white space anywhere; false on any other character or bad padding.
bool DecodeBase64(const std::string& text, std::string& out)
{
    std::string clean;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
        clean.push_back(c);
    }
    if (clean.empty() || clean.size() % 4 != 0 || clean.size() > INT_MAX) return false;
    out.assign(clean.size() / 4 * 3, '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(&out[0]),
                                  reinterpret_cast<const unsigned char*>(clean.data()),
                                  static_cast<int>(clean.size()));
    if (n < 0) return false;
    // EVP_DecodeBlock counts padding as decoded zero bytes: "AQAB" gives 3 and keeps 3, while
    // "AQ==" also gives 3 but keeps 3 - 2 = 1.
    size_t pad = 0;
    if (clean[clean.size() - 1] == '=') ++pad;
    if (clean[clean.size() - 2] == '=') ++pad;
    out.resize(static_cast<size_t>(n) - pad);
    return true;
}

// A literal search for the first <name> and the next </name>: a tag with attributes does not
// match, and value is left untouched on failure.
bool XmlElement(const std::string& text, const std::string& name, std::string& value)
{
    const std::string open = "<" + name + ">";
    const std::string close = "</" + name + ">";
    const size_t p = text.find(open);
    if (p == std::string::npos) return false;
    const size_t q = text.find(close, p + open.size());
    if (q == std::string::npos) return false;
    value = text.substr(p + open.size(), q - p - open.size());
    return true;
}

EVP_PKEY* FromXml(const std::string& text)
{
    std::string body, mod64, exp64, mod, exp;
    if (!XmlElement(text, "RSAKeyValue", body) || !XmlElement(body, "Modulus", mod64) ||
        !XmlElement(body, "Exponent", exp64) || !DecodeBase64(mod64, mod) || !DecodeBase64(exp64, exp))
        return nullptr;
    // Bounds the sizes before any number is built: 16384 / 8 = 2048 bytes for the modulus,
    // counting leading zero bytes.
    if (mod.empty() || exp.empty() || mod.size() > kMaxModulusBits / 8 || exp.size() > 64) return nullptr;
    BnPtr n(BN_bin2bn(reinterpret_cast<const unsigned char*>(mod.data()), static_cast<int>(mod.size()), nullptr));
    BnPtr e(BN_bin2bn(reinterpret_cast<const unsigned char*>(exp.data()), static_cast<int>(exp.size()), nullptr));
    if (!n || !e || BN_is_zero(n.get()) || BN_is_zero(e.get())) return nullptr;
    std::unique_ptr<OSSL_PARAM_BLD, Deleter<OSSL_PARAM_BLD, OSSL_PARAM_BLD_free>> bld(OSSL_PARAM_BLD_new());
    if (!bld || !OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_N, n.get()) ||
        !OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_E, e.get()))
        return nullptr;
    // The builder keeps pointers to n and e until this call copies them, so both must live at
    // least this long.
    std::unique_ptr<OSSL_PARAM, Deleter<OSSL_PARAM, OSSL_PARAM_free>> params(OSSL_PARAM_BLD_to_param(bld.get()));
    std::unique_ptr<EVP_PKEY_CTX, Deleter<EVP_PKEY_CTX, EVP_PKEY_CTX_free>> ctx(
        EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
    EVP_PKEY* key = nullptr;
    if (!params || !ctx || EVP_PKEY_fromdata_init(ctx.get()) != 1 ||
        EVP_PKEY_fromdata(ctx.get(), &key, EVP_PKEY_PUBLIC_KEY, params.get()) != 1)
        return nullptr;
    return CheckedRsa(key);
}
}

RsaPublicKey::~RsaPublicKey() { Reset(nullptr); }

// Both objects share one EVP_PKEY by reference count. If the count cannot be raised, the new
// object is left without a key.
RsaPublicKey::RsaPublicKey(const RsaPublicKey& other)
{
    if (other.key_ && EVP_PKEY_up_ref(other.key_) == 1) key_ = other.key_;
}

RsaPublicKey& RsaPublicKey::operator=(const RsaPublicKey& other)
{
    if (this != &other) {
        EVP_PKEY* k = nullptr;
        // If this fails, k stays null and the assignment leaves the object empty instead of
        // keeping its old key.
        if (other.key_ && EVP_PKEY_up_ref(other.key_) == 1) k = other.key_;
        Reset(k);
    }
    return *this;
}

RsaPublicKey::RsaPublicKey(RsaPublicKey&& other) noexcept : key_(other.key_) { other.key_ = nullptr; }

RsaPublicKey& RsaPublicKey::operator=(RsaPublicKey&& other) noexcept
{
    if (this != &other) {
        Reset(other.key_);
        other.key_ = nullptr;
    }
    return *this;
}

// Takes over the caller's reference without adding one, and releases the one held before.
void RsaPublicKey::Reset(EVP_PKEY* key)
{
    if (key_) EVP_PKEY_free(key_);
    key_ = key;
}

bool RsaPublicKey::ImportPublicKey(const std::string& text)
{
    EVP_PKEY* found = nullptr;
    // The tag alone decides the format: a text that contains it is not tried as PEM, even when the
    // XML turns out to be unusable.
    if (text.find("<RSAKeyValue>") != std::string::npos) {
        found = FromXml(text);
    } else {
        // Blocks without an accepted key set found to null and the walk goes on; the first real
        // key stops it.
        ForEachPem(text, [&](EVP_PKEY* k) {
            found = k;
            return k != nullptr;
        });
    }
    ERR_clear_error();
    // A failed import passes null here, so it also drops the key held before.
    Reset(found);
    return found != nullptr;
}

std::string RsaPublicKey::EncryptStringENC(const std::string& text) const
{
    if (!key_) return std::string();
    std::unique_ptr<EVP_PKEY_CTX, Deleter<EVP_PKEY_CTX, EVP_PKEY_CTX_free>> ctx(
        EVP_PKEY_CTX_new_from_pkey(nullptr, key_, nullptr));
    size_t outLen = 0;
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    // The first EVP_PKEY_encrypt has no output buffer and only reports the room needed.
    if (!ctx || EVP_PKEY_encrypt_init(ctx.get()) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1 ||
        EVP_PKEY_encrypt(ctx.get(), nullptr, &outLen, in, text.size()) != 1) {
        ERR_clear_error();
        return std::string();
    }
    std::string out(outLen, '\0');
    // This padding takes at least 11 bytes, so a 2048-bit key wraps at most 256 - 11 = 245 bytes,
    // and longer text fails. The padding is random: the same text gives a different result each
    // time.
    if (EVP_PKEY_encrypt(ctx.get(), reinterpret_cast<unsigned char*>(&out[0]), &outLen, in, text.size()) != 1) {
        ERR_clear_error();
        return std::string();
    }
    out.resize(outLen);
    // Big-endian, left-padded to the modulus length.
    const size_t modLen = static_cast<size_t>((EVP_PKEY_get_bits(key_) + 7) / 8);
    // A 1025-bit modulus takes (1025 + 7) / 8 = 129 bytes, hence 258 hex digits.
    if (out.size() < modLen) out.insert(0, modLen - out.size(), '\0');
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    hex.reserve(out.size() * 2);
    for (unsigned char b : out) {
        hex.push_back(digits[b >> 4]);
        hex.push_back(digits[b & 15]);
    }
    return hex;
}

// Two objects without a key do not count as the same.
bool RsaPublicKey::SameKey(const RsaPublicKey& other) const
{
    return key_ && other.key_ && EVP_PKEY_eq(key_, other.key_) == 1;
}

int RsaPublicKey::Bits() const { return key_ ? EVP_PKEY_get_bits(key_) : 0; }

std::vector<RsaPublicKey> RsaPublicKey::ReadPemKeys(const std::string& text)
{
    std::vector<RsaPublicKey> keys;
    ForEachPem(text, [&](EVP_PKEY* k) {
        if (k) {
            RsaPublicKey key;
            // Hands the reference straight to a fresh object, and the move below passes it into
            // the vector without touching the count.
            key.key_ = k;
            keys.push_back(std::move(key));
        }
        // Returning false keeps the walk going to the last block.
        return false;
    });
    return keys;
}
