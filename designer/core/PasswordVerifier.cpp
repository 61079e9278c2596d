#include "PasswordVerifier.h"
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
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

bool Derive(const wxString& password, const std::vector<unsigned char>& salt, int iterations,
            unsigned char* hash)
{
    const wxScopedCharBuffer utf8 = password.utf8_str();
    return PKCS5_PBKDF2_HMAC(utf8.data(), static_cast<int>(utf8.length()), salt.data(),
                             static_cast<int>(salt.size()), iterations, EVP_sha256(), kHashBytes,
                             hash) == 1;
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
