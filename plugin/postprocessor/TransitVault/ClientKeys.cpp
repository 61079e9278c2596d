/*
 * Builds a list of RSA public keys from PEM text and decides whether a key sent by a client is one
 * of them. ReadFile gathers the bytes and FromText parses them; an object that ends up without
 * keys refuses everyone.
 */
#include "ClientKeys.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const off_t kMaxKeysFile = 1 << 20;
}

ClientKeys ClientKeys::ReadFile(const std::string& path)
{
    ClientKeys keys;
    if (path.empty()) return keys;
    // O_NONBLOCK keeps open from hanging on a FIFO without a writer. The type and size tests then
    // use the descriptor, so they describe the very file that is read.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return keys;
    struct stat st {};
    std::string text;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxKeysFile) {
        text.resize(static_cast<size_t>(st.st_size));
        size_t got = 0;
        while (got < text.size()) {
            // A read may return less than asked; a file that shrank meanwhile ends the loop and
            // the text is cut to got.
            const ssize_t n = read(fd, &text[got], text.size() - got);
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        text.resize(got);
    }
    close(fd);
    return FromText(text);
}

ClientKeys ClientKeys::FromText(const std::string& pemText)
{
    ClientKeys keys;
    keys.keys_ = RsaPublicKey::ReadPemKeys(pemText);
    return keys;
}

bool ClientKeys::Accepts(const std::string& keyText) const
{
    if (keys_.empty()) return false;
    RsaPublicKey key;
    if (!key.ImportPublicKey(keyText)) return false;
    bool listed = false;
    for (const RsaPublicKey& k : keys_) listed = listed || k.SameKey(key);
    // The file key travels as 64 hex characters: the modulus must hold them with padding.
    return listed && !key.EncryptStringENC(std::string(64, '0')).empty();
}
