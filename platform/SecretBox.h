#pragma once
// Secrets kept at rest in the designer's files (the site database password of a project,
// PASSWORD settings of plug-ins): AES-256-GCM under a key of this machine, kept in a 0600
// file in the program's settings folder (beside "apar.dat"). The stored form is
// "ENC1:" + base64(nonce | cipher text | tag). A value without the marker is plain text
// from an older file: it is accepted as it stands and should be written back protected.
// Nothing here logs a secret.
#include <string>

class SecretBox {
public:
    static constexpr const char* kMarker = "ENC1:";
    static constexpr const char* kKeyFileName = "machine.key";

    enum class Opened {
        Plain,       // no marker: the value itself
        Decrypted,   // protected and opened with this machine's key
        Failed       // protected but not openable here (other machine, damaged, no key)
    };

    // keyFolder: the folder of the key file (the program's settings folder).
    explicit SecretBox(std::string keyFolder);

    const std::string& KeyPath() const { return keyPath_; }

    // plain in its stored form; the key file is made on first use. An empty value stays
    // empty. False (stored cleared) when no key can be read or made.
    bool Protect(const std::string& plain, std::string& stored) const;
    // The value behind a stored text; plain is cleared on Failed. Never makes a key.
    Opened Open(const std::string& stored, std::string& plain) const;

    static bool IsProtected(const std::string& stored);

private:
    std::string keyPath_;
};
