/*
 * Seals texts with AES-256-GCM under a key kept in a file, and opens them again. A sealed text is
 * kMarker followed by the base64 of nonce, ciphertext and tag, in that order; Protect builds this
 * layout and Open takes it apart. Protect makes the key file when it cannot read one, while Open
 * does not, since a new key could not open what an earlier one sealed. Text without the marker
 * passes through Open unchanged as Opened::Plain.
 */
#include "SecretBox.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "Paths.h"
#include "RegularFile.h"

namespace {
constexpr size_t kKeyBytes = 32;
constexpr size_t kNonceBytes = 12;
constexpr size_t kTagBytes = 16;

// A key held only as long as one operation needs it.
struct Key {
    unsigned char bytes[kKeyBytes] = {};
    // OPENSSL_cleanse is not optimised away, as a memset just before the end of an object's life
    // may be.
    ~Key() { OPENSSL_cleanse(bytes, sizeof bytes); }
};

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// The file must hold exactly kKeyBytes: ReadRegularFile refuses a longer one, the size test a
// shorter one. The temporary copy is wiped on both ways out.
bool ReadKey(const std::string& path, Key& key)
{
    std::string bytes;
    if (ReadRegularFile(path, bytes, kKeyBytes) != RegularFileResult::Ok || bytes.size() != kKeyBytes) {
        OPENSSL_cleanse(&bytes[0], bytes.size());
        return false;
    }
    memcpy(key.bytes, bytes.data(), kKeyBytes);
    OPENSSL_cleanse(&bytes[0], bytes.size());
    return true;
}

bool WriteAll(int fd, const unsigned char* data, size_t n)
{
    while (n > 0) {
        const ssize_t w = write(fd, data, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// The key file appears whole or not at all: it is written under a private name and linked
// into place, so two programs making it at once end up sharing the first one's key.
bool MakeKey(const std::string& path)
{
    Key key;
    if (RAND_bytes(key.bytes, kKeyBytes) != 1) return false;
    std::string temp = path + ".XXXXXX";
    // mkostemp writes the name it chose into temp, which link and unlink then use.
    const int fd = mkostemp(&temp[0], O_CLOEXEC);
    if (fd < 0) return false;
    // The data is forced to disk before the file gets its final name, so that name does not appear
    // on a half-written key.
    const bool written = fchmod(fd, 0600) == 0 && WriteAll(fd, key.bytes, kKeyBytes) && fsync(fd) == 0;
    const bool closed = close(fd) == 0;
    bool placed = false;
    // Unlike rename, link fails when path exists and so leaves an earlier key in place. EEXIST
    // counts as success because the caller reads the key back from path.
    if (written && closed) placed = link(temp.c_str(), path.c_str()) == 0 || errno == EEXIST;
    unlink(temp.c_str());
    return placed;
}

std::string Base64(const unsigned char* data, size_t n)
{
    // EVP_EncodeBlock also writes a terminating zero, hence the + 1: 28 bytes need 4 * 10 + 1 =
    // 41, and the resize cuts it to 40.
    std::string out(4 * ((n + 2) / 3) + 1, '\0');
    const int len = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(&out[0]), data, static_cast<int>(n));
    out.resize(static_cast<size_t>(len));
    return out;
}

bool FromBase64(const std::string& text, std::string& out)
{
    out.clear();
    if (text.empty() || text.size() % 4 != 0) return false;
    size_t padding = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool alnum = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (c == '=') {
            // Padding may stand only in the last two places: in a text of 8 characters, at index 6
            // or 7.
            if (i + 2 < text.size()) return false;
            ++padding;
        } else if (padding > 0 || !(alnum || c == '+' || c == '/')) {
            return false;
        }
    }
    out.assign(text.size() / 4 * 3, '\0');
    const int len = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(&out[0]),
                                    reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    // EVP_DecodeBlock counts each '=' as a zero byte, so the padding is taken off its length.
    if (len < 0 || static_cast<size_t>(len) < padding) return false;
    out.resize(static_cast<size_t>(len) - padding);
    return true;
}
}

SecretBox::SecretBox(std::string keyFolder) : keyPath_(JoinPath(keyFolder, kKeyFileName)) {}

bool SecretBox::IsProtected(const std::string& stored)
{
    return stored.compare(0, strlen(kMarker), kMarker) == 0;
}

bool SecretBox::Protect(const std::string& plain, std::string& stored) const
{
    stored.clear();
    // An empty text is stored as empty, without a marker and without needing a key.
    if (plain.empty()) return true;
    Key key;
    // The key is read back after MakeKey because another program's key may have been placed first.
    // An existing file of the wrong size is not replaced: the second ReadKey fails too.
    if (!ReadKey(keyPath_, key) && !(MakeKey(keyPath_) && ReadKey(keyPath_, key))) return false;

    // A text of 5 bytes gives 12 + 5 + 16 = 33 bytes, which become 44 base64 characters after the
    // marker.
    std::string sealed(kNonceBytes + plain.size() + kTagBytes, '\0');
    auto* nonce = reinterpret_cast<unsigned char*>(&sealed[0]);
    auto* cipher = nonce + kNonceBytes;
    // GCM must not see the same nonce twice under one key, so each call draws a new one; equal
    // texts therefore differ once stored.
    if (RAND_bytes(nonce, kNonceBytes) != 1) return false;
    CipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    int n = 0, tail = 0;
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.bytes, nonce) != 1 ||
        EVP_EncryptUpdate(ctx.get(), cipher, &n, reinterpret_cast<const unsigned char*>(plain.data()),
                          static_cast<int>(plain.size())) != 1 ||
        EVP_EncryptFinal_ex(ctx.get(), cipher + n, &tail) != 1 ||
        static_cast<size_t>(n + tail) != plain.size() ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagBytes, cipher + plain.size()) != 1)
        return false;
    stored = kMarker + Base64(nonce, sealed.size());
    return true;
}

SecretBox::Opened SecretBox::Open(const std::string& stored, std::string& plain) const
{
    plain.clear();
    if (!IsProtected(stored)) {
        plain = stored;
        return Opened::Plain;
    }
    std::string sealed;
    if (!FromBase64(stored.substr(strlen(kMarker)), sealed) || sealed.size() < kNonceBytes + kTagBytes)
        return Opened::Failed;
    Key key;
    if (!ReadKey(keyPath_, key)) return Opened::Failed;

    auto* nonce = reinterpret_cast<unsigned char*>(&sealed[0]);
    auto* cipher = nonce + kNonceBytes;
    const size_t cipherBytes = sealed.size() - kNonceBytes - kTagBytes;
    std::string out(cipherBytes, '\0');
    auto* outBytes = reinterpret_cast<unsigned char*>(&out[0]);
    CipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    int n = 0, tail = 0;
    // The tag has to be set before EVP_DecryptFinal_ex, which compares it; a changed nonce,
    // ciphertext or tag, or another key, fails there.
    const bool ok = ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.bytes, nonce) == 1 &&
                    EVP_DecryptUpdate(ctx.get(), outBytes, &n, cipher, static_cast<int>(cipherBytes)) == 1 &&
                    EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagBytes, cipher + cipherBytes) == 1 &&
                    EVP_DecryptFinal_ex(ctx.get(), outBytes + n, &tail) == 1;
    if (!ok) {
        // EVP_DecryptUpdate has written its output before the tag is checked, so that text is
        // wiped, and plain stays empty.
        OPENSSL_cleanse(outBytes, out.size());
        return Opened::Failed;
    }
    plain = std::move(out);
    return Opened::Decrypted;
}
