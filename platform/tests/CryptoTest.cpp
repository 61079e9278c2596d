// The crypto stand-ins checked against OpenSSL's own command line and EVP decryption.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cctype>
#include <memory>
#include <string>

#include "OpenSslCli.h"
#include "platform/DesCrypt.h"
#include "platform/RsaPublicKey.h"

using namespace vaulttest;

namespace {
// Decrypts triple DES in CBC mode directly through OpenSSL, so DesCrypt is not checked against
// itself. The first 48 hex digits give the 24 key bytes, and the initial vector is eight zero
// bytes. A failed step, wrong padding included, returns a fixed text that then fails the caller's
// comparison.
std::string DecryptEvp(const std::string& cipher, const std::string& keyText)
{
    const std::string key = FromHex(keyText.substr(0, 48));
    unsigned char iv[8] = {};
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    // EVP_DecryptUpdate may write up to one block more than its input, hence the 8 extra bytes.
    std::string out(cipher.size() + 8, '\0');
    int n1 = 0, n2 = 0;
    if (EVP_DecryptInit_ex(ctx.get(), EVP_des_ede3_cbc(), nullptr,
                           reinterpret_cast<const unsigned char*>(key.data()), iv) != 1 ||
        EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(&out[0]), &n1,
                          reinterpret_cast<const unsigned char*>(cipher.data()), static_cast<int>(cipher.size())) != 1 ||
        EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(&out[n1]), &n2) != 1)
        return "<failed>";
    // Final has removed the padding, so 16 bytes of cipher text for a 9-byte plain text shrink to
    // 9 here.
    out.resize(static_cast<size_t>(n1 + n2));
    return out;
}

// Makes the folder and both key pairs once for the whole suite, as generating RSA keys is slow.
// The tests share them through static pointers and must leave them unchanged.
class CryptoCli : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir_ = new TempDir();
        key_ = new CliKeyPair(CliKeyPair::Make(*dir_, "client"));
        other_ = new CliKeyPair(CliKeyPair::Make(*dir_, "other", 1024));
    }
    static void TearDownTestSuite()
    {
        delete key_;
        delete other_;
        // Deleted last, because the key pairs were made in this folder.
        delete dir_;
    }
    static TempDir* dir_;
    static CliKeyPair* key_;
    static CliKeyPair* other_;
};
TempDir* CryptoCli::dir_ = nullptr;
CliKeyPair* CryptoCli::key_ = nullptr;
CliKeyPair* CryptoCli::other_ = nullptr;
}

// 32 random bytes give 64 digits, two for each byte. Two calls on the same object must differ,
// which rules out a fixed or repeated key.
TEST(DesCryptTest, KeyTextIsSixtyFourUpperCaseHexDigitsAndFreshEachTime)
{
    DesCrypt c;
    const std::string a = c.GenRandomBytesENC(32), b = c.GenRandomBytesENC(32);
    ASSERT_EQ(a.size(), 64u);
    // The cast matters because isdigit is undefined for negative char values.
    for (char ch : a) EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(ch)) || (ch >= 'A' && ch <= 'F')) << a;
    EXPECT_NE(a, b);
}

TEST(DesCryptTest, CipherTextIsPaddedCbcUnderTheFirstTwentyFourKeyBytes)
{
    // The text holds 32 bytes, split in the source after byte 24. DecryptEvp uses only the first
    // part, so a match proves that the last 8 bytes play no role in the encryption.
    const std::string keyText = "00112233445566778899AABBCCDDEEFF0011223344556677" "8899AABBCCDDEEFF";
    // The lengths lie around block edges: 7 bytes give 8 of cipher text, 8 and 9 both give 16, and
    // empty input still gives 8.
    for (size_t n : {0u, 1u, 7u, 8u, 9u, 2048u, 4097u}) {
        std::string plain(n, '\0');
        // The bytes run 200, 237, then 274 wrapped to 18; the step is odd, so the long inputs
        // contain every byte value, zero included.
        for (size_t i = 0; i < n; ++i) plain[i] = static_cast<char>(i * 37 + 200);
        DesCrypt c;
        ASSERT_TRUE(c.SetEncodedKey(keyText));
        std::string cipher;
        ASSERT_TRUE(c.EncryptBytes(reinterpret_cast<const unsigned char*>(plain.data()), n, cipher));
        EXPECT_EQ(cipher.size(), (n / 8 + 1) * 8) << n;   // PKCS#7: a whole block when n is a multiple of 8
        EXPECT_EQ(DecryptEvp(cipher, keyText), plain) << n;
    }
}

TEST(DesCryptTest, RefusesShortOrNonHexKeysAndEncryptsNothingWithoutAKey)
{
    DesCrypt c;
    // 47 digits are one short of 24 bytes. The next key has the full 48 but ends in non-hex
    // letters, so each call fails for its own reason.
    EXPECT_FALSE(c.SetEncodedKey(std::string(47, 'A')));
    EXPECT_FALSE(c.SetEncodedKey(std::string(40, 'A') + "GGGGGGGG"));
    // Starts non-empty, so the check below proves that a refused encryption clears the output.
    std::string out = "x";
    EXPECT_FALSE(c.EncryptBytes(reinterpret_cast<const unsigned char*>("abc"), 3, out));
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(c.LastErrorText().empty());
}

// PKCS#1 encryption padding is random, so the wrapped text cannot be compared with a fixed value.
// Instead the openssl command unwraps it with the private key, once for each form of the same
// public key.
TEST_F(CryptoCli, EveryKeyFormWrapsTextThatOpensslPkeyutlRecovers)
{
    const std::string keyText = "0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF";
    for (const std::string* form : {&key_->spki, &key_->pkcs1, &key_->xml}) {
        RsaPublicKey rsa;
        ASSERT_TRUE(rsa.ImportPublicKey(*form)) << *form;
        EXPECT_EQ(rsa.Bits(), 2048);
        const std::string hex = rsa.EncryptStringENC(keyText);
        // 2048 bits are 256 bytes and so 512 digits, which also means that leading zero bytes must
        // be kept.
        ASSERT_EQ(hex.size(), 512u);   // the modulus length, as upper-case hex
        EXPECT_EQ(hex.find_first_not_of("0123456789ABCDEF"), std::string::npos);
        WriteAll(*dir_ / "wrapped.bin", FromHex(hex));
        // Must succeed before the output is read, since the file from the previous form would
        // otherwise still be there and match.
        ASSERT_EQ(TempDir::Run({"openssl", "pkeyutl", "-decrypt", "-inkey", key_->privatePath, "-pkeyopt",
                                "rsa_padding_mode:pkcs1", "-in", *dir_ / "wrapped.bin", "-out", *dir_ / "unwrapped"}),
                  0);
        EXPECT_EQ(ReadAll(*dir_ / "unwrapped"), keyText);
    }
}

TEST_F(CryptoCli, TheThreeFormsOfOneKeyAreTheSameKeyAndOtherKeysAreNot)
{
    RsaPublicKey spki, pkcs1, xml, other;
    ASSERT_TRUE(spki.ImportPublicKey(key_->spki));
    ASSERT_TRUE(pkcs1.ImportPublicKey(key_->pkcs1));
    ASSERT_TRUE(xml.ImportPublicKey(key_->xml));
    ASSERT_TRUE(other.ImportPublicKey(other_->spki));
    EXPECT_TRUE(spki.SameKey(pkcs1));
    EXPECT_TRUE(spki.SameKey(xml));
    EXPECT_FALSE(spki.SameKey(other));
    // Two objects without a key do not count as equal, so a comparison cannot succeed just because
    // nothing was imported.
    EXPECT_FALSE(RsaPublicKey().SameKey(RsaPublicKey()));
}

TEST_F(CryptoCli, BrokenOrForeignKeyTextsDoNotImport)
{
    std::string truncated = key_->spki.substr(0, key_->spki.size() / 2);
    std::string bitFlipped = key_->spki;
    // Index 40 lies past the 26-character header line, inside the base64 body; choosing between A
    // and B guarantees that the character changes.
    bitFlipped[40] = bitFlipped[40] == 'A' ? 'B' : 'A';
    const std::string privatePem = ReadAll(key_->privatePath);
    struct Case {
        const char* what;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"plain words", "not a key"},
        {"half a PEM", truncated},
        {"private key only", privatePem},
        {"XML without exponent", "<RSAKeyValue><Modulus>AQAB</Modulus></RSAKeyValue>"},
        {"XML with bad base64", "<RSAKeyValue><Modulus>@@@@</Modulus><Exponent>AQAB</Exponent></RSAKeyValue>"},
        {"XML with zero modulus", "<RSAKeyValue><Modulus>AA==</Modulus><Exponent>AQAB</Exponent></RSAKeyValue>"},
    };
    for (const Case& c : cases) {
        RsaPublicKey rsa;
        EXPECT_FALSE(rsa.ImportPublicKey(c.text)) << c.what;
        // A refused import must also leave the object without a usable key, which shows as empty
        // output.
        EXPECT_TRUE(rsa.EncryptStringENC("x").empty()) << c.what;
    }
    // A damaged body either fails to import or is a different key.
    RsaPublicKey flipped, good;
    ASSERT_TRUE(good.ImportPublicKey(key_->spki));
    if (flipped.ImportPublicKey(bitFlipped)) {
        EXPECT_FALSE(flipped.SameKey(good));
    }
}

TEST_F(CryptoCli, ReadPemKeysTakesEveryPublicKeyAndSkipsOtherBlocks)
{
    // The private block sits between the two public ones, so the reader has to step over it and go
    // on. The public blocks use different encodings, and loose words stand at both ends.
    const std::string text = "accepted clients\n" + key_->spki + ReadAll(key_->privatePath) + other_->pkcs1 + "\ntrailing words\n";
    const std::vector<RsaPublicKey> keys = RsaPublicKey::ReadPemKeys(text);
    ASSERT_EQ(keys.size(), 2u);
    // The expected keys are imported from other forms than those in the text, so the match is on
    // the key and not on its spelling. The positions also check that text order is kept.
    RsaPublicKey a, b;
    ASSERT_TRUE(a.ImportPublicKey(key_->xml));
    ASSERT_TRUE(b.ImportPublicKey(other_->spki));
    EXPECT_TRUE(keys[0].SameKey(a));
    EXPECT_TRUE(keys[1].SameKey(b));
}

// A 512-bit modulus is 64 bytes, and PKCS#1 v1.5 padding takes at least 11 of them. That leaves
// 53, so the 64-character key text fails while 53 characters just fit.
TEST_F(CryptoCli, TooSmallAModulusCannotWrapTheKeyText)
{
    const CliKeyPair tiny = CliKeyPair::Make(*dir_, "tiny", 512);
    RsaPublicKey rsa;
    ASSERT_TRUE(rsa.ImportPublicKey(tiny.spki));
    EXPECT_TRUE(rsa.EncryptStringENC(std::string(64, 'A')).empty());
    EXPECT_FALSE(rsa.EncryptStringENC(std::string(53, 'A')).empty());
}
