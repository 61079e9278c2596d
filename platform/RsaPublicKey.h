#pragma once
// An RSA public key as a client presents it, and the one operation done with it: wrapping
// a short text with PKCS#1 v1.5 padding, the result written as upper-case hex of the
// modulus length. Accepted key texts: PEM "PUBLIC KEY" (SubjectPublicKeyInfo), PEM
// "RSA PUBLIC KEY" (PKCS#1) and XML <RSAKeyValue> with base64 Modulus and Exponent.
#include <string>
#include <vector>

typedef struct evp_pkey_st EVP_PKEY;

class RsaPublicKey {
public:
    RsaPublicKey() = default;
    ~RsaPublicKey();
    RsaPublicKey(const RsaPublicKey& other);
    RsaPublicKey& operator=(const RsaPublicKey& other);
    RsaPublicKey(RsaPublicKey&& other) noexcept;
    RsaPublicKey& operator=(RsaPublicKey&& other) noexcept;

    // Replaces the key with the first RSA public key found in text. False when none.
    bool ImportPublicKey(const std::string& text);
    bool IsLoaded() const { return key_ != nullptr; }
    // text encrypted under the key, as upper-case hex; empty when it cannot be done
    // (no key, text too long for the modulus).
    std::string EncryptStringENC(const std::string& text) const;
    // Same modulus and exponent.
    bool SameKey(const RsaPublicKey& other) const;
    int Bits() const;

    // Every RSA public key among the PEM blocks of text, in order; other blocks skipped.
    static std::vector<RsaPublicKey> ReadPemKeys(const std::string& text);

private:
    void Reset(EVP_PKEY* key);
    EVP_PKEY* key_ = nullptr;
};
