#pragma once
// Encrypts one file's bytes for a client: the content under a fresh random triple-DES
// key, followed in clear by the signature block that carries that key wrapped with the
// client's RSA public key. The key text itself is never written anywhere.
#include <string>
#include <wx/datetime.h>

// The signature block appended to an encrypted file.
std::string TransitSignature(const std::string& origName, const wxDateTime& creation,
                             const wxDateTime& snapTime, const std::string& desKeyHex,
                             const std::string& publicKeyText);

// out = cipher text of plain, then the signature block. origName is the plain file's
// name or the image path as stored. 1 done; -2 when the content cannot be encrypted
// or the key cannot be wrapped with publicKeyText (out is then empty). keyProof, when
// given, receives KeyProofHex of the file's key: what the client returns to show that
// it could unwrap the key.
int EncryptTransitFile(const std::string& plain, const std::string& origName,
                       const std::string& publicKeyText, const wxDateTime& snapTime, std::string& out,
                       std::string* keyProof = nullptr);
