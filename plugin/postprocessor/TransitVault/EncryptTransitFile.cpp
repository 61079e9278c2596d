/*
 * Turns plain bytes into a delivery that describes itself: cipher text, then readable tags that
 * name the file and carry its wrapped key. EncryptTransitFile makes the key, encrypts, wraps the
 * key and only then appends what TransitSignature builds, so a failure at any step leaves out
 * empty.
 */
#include "EncryptTransitFile.h"

#include <cstdio>

#include "TaggedText.h"
#include "TransitTimes.h"
#include "platform/DesCrypt.h"
#include "platform/RsaPublicKey.h"

namespace {
wxString W(const std::string& utf8) { return wxString::FromUTF8(utf8.data(), utf8.size()); }
}

std::string TransitSignature(const std::string& origName, const wxDateTime& creation,
                             const wxDateTime& snapTime, const std::string& desKeyHex,
                             const std::string& publicKeyText)
{
    wxString out;
    OpenTag(out, "SIGNATURE");
    AddTag(out, "ORIGNAME", W(origName));
    AddTag(out, "CREATIONDATE", W(FormatDayTime(creation)));
    AddTag(out, "SNAPTIME", W(FormatSnapTime(snapTime)));
    AddTag(out, "DESKEY", W(desKeyHex));
    AddTag(out, "PUBKEY", W(publicKeyText));
    CloseTag(out, "SIGNATURE");
    // The length comes from the UTF-8 buffer, since one character may take several bytes.
    const wxScopedCharBuffer b = out.utf8_str();
    return std::string(b.data(), b.length());
}

int EncryptTransitFile(const std::string& plain, const std::string& origName,
                       const std::string& publicKeyText, const wxDateTime& snapTime, std::string& out,
                       std::string* keyProof)
{
    out.clear();
    DesCrypt crypt;
    std::string keyText = crypt.GenRandomBytesENC(32);
    // The chain stops at the first failure, so nothing is encrypted after a key was refused.
    if (keyText.empty() || !crypt.SetEncodedKey(keyText) ||
        !crypt.EncryptBytes(reinterpret_cast<const unsigned char*>(plain.data()), plain.size(), out)) {
        std::fprintf(stderr, "%s\n", crypt.LastErrorText().c_str());
        WipeSecret(keyText);
        out.clear();
        return -2;
    }
    RsaPublicKey rsa;
    std::string desKey;
    if (rsa.ImportPublicKey(publicKeyText)) desKey = rsa.EncryptStringENC(keyText);
    // The proof is derived from the key text and so must come before the wipe. It is set even if
    // wrapping failed; callers go by the return value.
    if (keyProof) *keyProof = KeyProofHex(keyText);
    WipeSecret(keyText);
    if (desKey.empty()) {
        // Without the wrapped key nobody could open the file: send nothing.
        std::fprintf(stderr, "Cannot encrypt the file key with the client's public key\n");
        out.clear();
        return -2;
    }
    out += TransitSignature(origName, wxDateTime::UNow(), snapTime, desKey, publicKeyText);
    return 1;
}
