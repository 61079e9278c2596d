// Secrets at rest under this machine's key file.
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "OpenSslCli.h"
#include "platform/Paths.h"
#include "platform/SecretBox.h"

using namespace vaulttest;

namespace {
// Uses EXPECT because ASSERT cannot stand in a function that returns a value; after a failure the
// test goes on with whatever is in stored.
std::string Protected(const SecretBox& box, const std::string& plain)
{
    std::string stored;
    EXPECT_TRUE(box.Protect(plain, stored));
    return stored;
}
}

TEST(SecretBoxTest, ValuesComeBackAsTheyWereAndNeverStandInTheStoredText)
{
    TempDir dir;
    SecretBox box(dir.path());
    // The explicit length keeps the zero byte and what follows it in the value. The last value
    // starts with the marker itself and must still be encrypted, not taken for text already
    // protected.
    const std::string values[] = {"x", "sa-Password1", "pässwörd ÖÄÜ 密码", std::string("a\0b", 3),
                                  std::string(5000, 'k'), "ENC1:looks-protected-but-is-the-password"};
    for (const std::string& plain : values) {
        SCOPED_TRACE(plain.substr(0, 40));
        const std::string stored = Protected(box, plain);
        ASSERT_EQ(stored.rfind("ENC1:", 0), 0u);
        // A value as short as "x" can turn up in base64 by chance, so only longer ones are
        // searched for.
        if (plain.size() >= 8) {
            EXPECT_EQ(stored.find(plain), std::string::npos);
        }
        std::string back;
        EXPECT_EQ(box.Open(stored, back), SecretBox::Opened::Decrypted);
        EXPECT_EQ(back, plain);
        // Only the marker, letters of base64 and its padding.
        EXPECT_EQ(stored.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=", 5),
                  std::string::npos);
    }
    // A fresh nonce each time: the same value never gives the same text twice.
    EXPECT_NE(Protected(box, "same"), Protected(box, "same"));
}

TEST(SecretBoxTest, KeyFileIsMadeOnceOwnerOnlyAndSharedByEveryBoxOfTheFolder)
{
    TempDir dir;
    // This box is gone at the end of the statement, so the later one can only get the key from the
    // file.
    const std::string stored = Protected(SecretBox(dir.path()), "secret");
    struct stat st{};
    ASSERT_EQ(stat((dir / SecretBox::kKeyFileName).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 32);
    const std::string key = ReadAll(dir / SecretBox::kKeyFileName);

    SecretBox later(dir.path());
    std::string back;
    EXPECT_EQ(later.Open(stored, back), SecretBox::Opened::Decrypted);
    EXPECT_EQ(back, "secret");
    // A second Protect must use the existing key: a new one would make every value stored before
    // unreadable.
    Protected(later, "another");
    EXPECT_EQ(ReadAll(dir / SecretBox::kKeyFileName), key);
}

TEST(SecretBoxTest, ValueWithoutMarkerIsPlainAndEmptyStaysEmpty)
{
    TempDir dir;
    SecretBox box(dir.path());
    std::string back;
    EXPECT_EQ(box.Open("OldPlainPassword", back), SecretBox::Opened::Plain);
    EXPECT_EQ(back, "OldPlainPassword");
    EXPECT_EQ(box.Open("", back), SecretBox::Opened::Plain);
    EXPECT_EQ(back, "");
    // The marker is matched with its case.
    EXPECT_FALSE(SecretBox::IsProtected("enc1:abcd"));
    EXPECT_TRUE(SecretBox::IsProtected("ENC1:abcd"));
    std::string stored = "left over";
    EXPECT_TRUE(box.Protect("", stored));
    EXPECT_EQ(stored, "");
    // Reading never makes a key.
    EXPECT_FALSE(FileExists(dir / SecretBox::kKeyFileName));
}

TEST(SecretBoxTest, AnotherMachinesOrDamagedTextIsRefused)
{
    TempDir here, there;
    SecretBox box(here.path()), other(there.path());
    const std::string stored = Protected(box, "site-password");

    // Filled beforehand to show that a refused Open clears the output and leaves no old value to
    // be used by mistake.
    std::string back = "stale";
    // Constructing a box makes no key file, so this folder has none until the Protect below.
    EXPECT_EQ(other.Open(stored, back), SecretBox::Opened::Failed) << "no key there yet";
    EXPECT_EQ(back, "");
    Protected(other, "makes a key there");
    EXPECT_EQ(other.Open(stored, back), SecretBox::Opened::Failed) << "a different key";
    EXPECT_EQ(back, "");

    std::string flipped = stored;
    // Position 10 is the sixth character after the five of "ENC1:". Swapping one base64 letter for
    // another leaves the text decodable, so the refusal has to come from checking the content.
    flipped[10] = flipped[10] == 'A' ? 'B' : 'A';
    // Besides the changed letter: a last base64 group cut off, no content, too little content,
    // characters outside base64, a group too many and a trailing line feed.
    const std::string damaged[] = {flipped,
                                   stored.substr(0, stored.size() - 4),
                                   "ENC1:",
                                   "ENC1:AAAA",
                                   "ENC1:not base64 at all!",
                                   "ENC1:" + stored.substr(5) + "AAAA",
                                   stored + "\n"};
    for (const std::string& text : damaged) {
        SCOPED_TRACE(text);
        back = "stale";
        EXPECT_EQ(box.Open(text, back), SecretBox::Opened::Failed);
        EXPECT_EQ(back, "");
    }
}

TEST(SecretBoxTest, ABrokenKeyFileIsNeitherUsedNorReplaced)
{
    TempDir dir;
    SecretBox box(dir.path());
    const std::string stored = Protected(box, "keep me");
    const std::string key = ReadAll(dir / SecretBox::kKeyFileName);
    // Half of the 32 bytes, so the file exists but holds no usable key.
    WriteAll(dir / SecretBox::kKeyFileName, key.substr(0, 16));

    std::string out = "stale", back;
    // Making a new key here would overwrite what is left of the old one, and values stored under
    // the old key would be mixed with values under the new.
    EXPECT_FALSE(box.Protect("new", out));
    EXPECT_EQ(out, "");
    EXPECT_EQ(box.Open(stored, back), SecretBox::Opened::Failed);
    EXPECT_EQ(ReadAll(dir / SecretBox::kKeyFileName), key.substr(0, 16));

    // Put back, the old values open again.
    WriteAll(dir / SecretBox::kKeyFileName, key);
    EXPECT_EQ(box.Open(stored, back), SecretBox::Opened::Decrypted);
    EXPECT_EQ(back, "keep me");
}

TEST(SecretBoxTest, NoFolderNoProtection)
{
    TempDir dir;
    // The folder is never created, so there is no place for a key file and Protect has to fail
    // with its output cleared.
    SecretBox box(dir / "missing");
    std::string out = "stale";
    EXPECT_FALSE(box.Protect("secret", out));
    EXPECT_EQ(out, "");
}

TEST(SecretBoxTest, BoxesStartingTogetherAgreeOnOneKey)
{
    TempDir dir;
    constexpr int kBoxes = 8;
    // Sized before the threads start: each thread writes its own element and the vector never
    // reallocates, so no lock is needed.
    std::vector<std::string> stored(kBoxes);
    std::vector<std::thread> threads;
    // i is captured by value because the loop goes on changing it while the threads run.
    for (int i = 0; i < kBoxes; ++i)
        threads.emplace_back([&, i] { SecretBox(dir.path()).Protect("value " + std::to_string(i), stored[i]); });
    for (std::thread& t : threads) t.join();
    // One box opens all eight values only if every thread ended up with the same key, whichever of
    // them made the file.
    SecretBox box(dir.path());
    for (int i = 0; i < kBoxes; ++i) {
        std::string back;
        EXPECT_EQ(box.Open(stored[i], back), SecretBox::Opened::Decrypted) << i;
        EXPECT_EQ(back, "value " + std::to_string(i));
    }
}
