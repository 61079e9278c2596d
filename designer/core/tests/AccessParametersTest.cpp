// The access-lock parameters and "apar.dat".
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>
#include "PasswordVerifier.h"
#include "RecordingNetVideo.h"
#include "Project.h"
#include "TestSupport.h"

namespace {

// Gives each test its own temporary folder and a fresh project that starts with the default access
// values. The folder is declared first, so it is destroyed after the project that works in it.
class AccessParametersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folder has to be set before the defaults are made, because the default password can
        // come from designer.conf in that folder.
        project->SetStartFolder(dir.wx());
        project->SetDefaultAccess();
    }
    std::string AccessFile() const { return dir.file("apar.dat"); }
    TempDir dir;
    std::unique_ptr<Project> project = std::make_unique<Project>();
};

TEST_F(AccessParametersTest, DefaultsWithoutAFile)
{
    Project& p = *project;
    // LoadAccessParameters gives -1 when no values were taken from a file and 1 when they were.
    EXPECT_EQ(p.LoadAccessParameters(), -1);
    EXPECT_EQ(p.accessUser, "admin");
    EXPECT_EQ(p.accessLock, 1);
    EXPECT_EQ(p.accessTimeout, 1);
    EXPECT_EQ(p.lastActivityTick, 0u);
    EXPECT_TRUE(p.CheckAccess("admin", DORV_DEFAULT_ACCESS_PASSWORD));
    // The field holds a salted verifier, so the clear password must not appear anywhere in it.
    EXPECT_FALSE(p.accessPassword.Contains(DORV_DEFAULT_ACCESS_PASSWORD));
    struct stat st;
    EXPECT_NE(stat(AccessFile().c_str(), &st), 0);   // nothing written until a save
}

TEST_F(AccessParametersTest, TheDefaultPasswordIsASetting)
{
    Project& p = *project;
    p.DefaultAccessPassword = "harbour-7";
    // Changing the setting does not touch the verifier made in SetUp; only a new SetDefaultAccess
    // derives one from the new password.
    p.SetDefaultAccess();
    EXPECT_TRUE(p.CheckAccess("admin", "harbour-7"));
    EXPECT_FALSE(p.CheckAccess("admin", DORV_DEFAULT_ACCESS_PASSWORD));
}

TEST_F(AccessParametersTest, ChecksAreExactForUserAndPassword)
{
    Project& p = *project;
    p.accessUser = "Keeper";
    p.SetAccessPassword("s3cret");
    // Only the first pair matches. The others differ by letter case, an empty part or a trailing
    // space, so neither folding nor trimming may creep into the comparison.
    struct Case { const char* user; const char* password; bool ok; } cases[] = {
        {"Keeper", "s3cret", true}, {"keeper", "s3cret", false}, {"Keeper", "S3cret", false},
        {"Keeper", "", false}, {"", "s3cret", false}, {"Keeper ", "s3cret", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.user) + "/" + c.password);
        EXPECT_EQ(p.CheckAccess(c.user, c.password), c.ok);
    }
}

TEST_F(AccessParametersTest, SavedFileIsVersion6WithAVerifierAndPrivate)
{
    Project& p = *project;
    p.accessUser = "ops";
    p.SetAccessPassword("pa55");
    p.accessLock = 2;
    p.accessTimeout = 5;
    ASSERT_EQ(p.SaveAccessParameters(), 0);
    const std::string bytes = ReadBytes(AccessFile());
    // The salt is random, so the expected bytes cannot be computed from "pa55" alone; they are
    // built from the verifier the project holds.
    const std::string verifier(p.accessPassword.ToAscii());
    // The whole file is compared: version, user, verifier, lock, timeout. A reordered, resized or
    // additional field fails here.
    EXPECT_EQ(bytes, Bytes().i32(6).str("ops").str(verifier).i32(2).i32(5).data);
    EXPECT_EQ(bytes.find("pa55"), std::string::npos);
    struct stat st;
    ASSERT_EQ(stat(AccessFile().c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions, which must be read and write
    // for the owner and nothing for others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A second project starts from admin, 1 and 1, so the values checked below can only have come
    // from the file.
    auto other = std::make_unique<Project>();
    other->SetStartFolder(dir.wx());
    other->SetDefaultAccess();
    EXPECT_EQ(other->LoadAccessParameters(), 1);
    EXPECT_EQ(other->accessUser, "ops");
    EXPECT_EQ(other->accessLock, 2);
    EXPECT_EQ(other->accessTimeout, 5);
    EXPECT_TRUE(other->CheckAccess("ops", "pa55"));
}

TEST_F(AccessParametersTest, Version5ClearPasswordBecomesAVerifierAndIsGoneAfterTheNextSave)
{
    // Version 5 stores the password itself as single-byte text. Byte E9 is é in Latin-1, so after
    // loading it has to match the UTF-8 form C3 A9 used in the check below.
    WriteBytes(AccessFile(), Bytes().i32(5).str("gate").str("Old\xE9pw").i32(1).i32(3).data);
    Project& p = *project;
    ASSERT_EQ(p.LoadAccessParameters(), 1);
    EXPECT_TRUE(p.accessPassword.StartsWith("pbkdf2-sha256$"));
    EXPECT_TRUE(p.CheckAccess("gate", wxString::FromUTF8("Old\xC3\xA9pw")));
    // This would succeed if the conversion silently dropped the non-ASCII byte.
    EXPECT_FALSE(p.CheckAccess("gate", "Oldpw"));
    EXPECT_EQ(p.accessTimeout, 3);
    // The clear password leaves the disk as soon as the file is read, not at the next save.
    const std::string rewritten = ReadBytes(AccessFile());
    const std::string verifier(p.accessPassword.ToAscii());
    // The rewrite raises the version to 6 and replaces the password, while user, lock 1 and
    // timeout 3 are carried over unchanged.
    EXPECT_EQ(rewritten, Bytes().i32(6).str("gate").str(verifier).i32(1).i32(3).data);
    struct stat st;
    ASSERT_EQ(stat(AccessFile().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(p.SaveAccessParameters(), 0);
    const std::string bytes = ReadBytes(AccessFile());
    EXPECT_EQ(bytes.substr(0, 4), Bytes().i32(6).data);
    EXPECT_EQ(bytes.find("Old"), std::string::npos);
}

TEST_F(AccessParametersTest, TheDefaultPasswordComesFromTheDesignerSettingsFile)
{
    const std::string file = dir.file("designer.conf");
    // The key is matched with its exact letter case, an empty value counts as not set, and a value
    // keeps its inner space but loses the carriage return. A file that others can read is ignored
    // with a warning, even though its line is well formed.
    struct Case { const char* what; std::string text; unsigned mode; const char* password; bool warned; } cases[] = {
        {"set", "# site\nDefaultAccessPassword=harbour-9\n", 0600, "harbour-9", false},
        {"windows line ends", "Other=1\r\nDefaultAccessPassword=p w\r\n", 0600, "p w", false},
        {"empty value", "DefaultAccessPassword=\n", 0600, DORV_DEFAULT_ACCESS_PASSWORD, false},
        {"no such line", "defaultaccesspassword=x\n", 0600, DORV_DEFAULT_ACCESS_PASSWORD, false},
        {"readable by others", "DefaultAccessPassword=harbour-9\n", 0644, DORV_DEFAULT_ACCESS_PASSWORD, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The capture is made anew in each case and before the project, so it sees the warnings of
        // this load and none from the case before.
        LogCapture log;
        WriteBytes(file, c.text);
        // The mode is set explicitly after each write, so it depends neither on the umask nor on
        // the previous case, which used the same file.
        ASSERT_EQ(chmod(file.c_str(), c.mode), 0);
        auto p = std::make_unique<Project>();
        p->SetStartFolder(dir.wx());
        p->SetDefaultAccess();
        EXPECT_TRUE(p->CheckAccess("admin", c.password));
        EXPECT_EQ(!log.warnings.empty(), c.warned);
    }
    // Without the file, the built-in password must apply again.
    unlink(file.c_str());
    auto p = std::make_unique<Project>();
    p->SetStartFolder(dir.wx());
    p->SetDefaultAccess();
    EXPECT_TRUE(p->CheckAccess("admin", DORV_DEFAULT_ACCESS_PASSWORD));
}

TEST_F(AccessParametersTest, TheOnvifLoginGoesFromTheDesignerSettingsFileToTheNetworkVideo)
{
    const std::string file = dir.file("designer.conf");
    struct Case {
        const char* what;
        std::string text;
        unsigned mode;
        // The calls expected at the network video. With no login lines, two empty strings are
        // still handed over, hence the two spaces at the end; a file readable by others causes no
        // call at all.
        std::vector<std::string> handed;
    } cases[] = {
        {"set", "OnvifUser=operator\nOnvifPassword=s3 cret\n", 0600, {"OnvifCredentials operator s3 cret"}},
        {"not set", "DefaultAccessPassword=x\n", 0600, {"OnvifCredentials  "}},
        {"readable by others", "OnvifUser=operator\nOnvifPassword=s3cret\n", 0644, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        WriteBytes(file, c.text);
        ASSERT_EQ(chmod(file.c_str(), c.mode), 0);
        RecordingNetVideo net;
        // The recorder must be in place before SetStartFolder, which is the call that hands the
        // login over. It is taken out again before net goes out of scope, so no dangling pointer
        // stays registered.
        SetNetVideoServices(&net);
        auto p = std::make_unique<Project>();
        p->SetStartFolder(dir.wx());
        SetNetVideoServices(nullptr);
        EXPECT_EQ(net.CallsStarting("OnvifCredentials"), c.handed);
        // Both test passwords begin with s3, so this one search shows that no warning text quotes
        // them.
        for (const auto& w : log.warnings) EXPECT_EQ(w.find("s3"), std::string::npos) << w;
    }
    unlink(file.c_str());
}

TEST_F(AccessParametersTest, DamagedFilesLeaveTheValuesUnchanged)
{
    Project& p = *project;
    p.accessUser = "keep";
    p.accessTimeout = 9;
    const wxString verifier = p.accessPassword;
    // A complete version 6 file. The case that cuts two bytes off it ends in the middle of the
    // four-byte timeout, after every other field has been read correctly.
    const std::string good = Bytes().i32(6).str("x").str(std::string(verifier.ToAscii())).i32(0).i32(2).data;
    // The first case is 4 + 4 + 2 = 10 bytes long but announces a user name of 100, so a reader
    // that trusts the count would run past the end.
    struct Case { const char* what; std::string bytes; } cases[] = {
        {"ten bytes, user count 100", Bytes().i32(5).i32(100).data + "ab"},
        {"cut before the timeout", good.substr(0, good.size() - 2)},
        {"negative count", Bytes().i32(5).i32(-1).data},
        {"empty", ""},
        {"version 6 without a verifier", Bytes().i32(6).str("x").str("plain").i32(0).i32(2).data},
        {"version 6 with an absurd work factor",
         Bytes().i32(6).str("x").str("pbkdf2-sha256$999999999$AAAAAAAAAAAAAAAAAAAAAA==$"
                                     "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=").i32(0).i32(2).data},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(AccessFile(), c.bytes);
        // Loading is all or nothing: several of these files carry a readable user "x", and even
        // that must not replace "keep" when a later field is bad.
        EXPECT_EQ(p.LoadAccessParameters(), -1);
        EXPECT_EQ(p.accessUser, "keep");
        EXPECT_EQ(p.accessTimeout, 9);
        EXPECT_EQ(p.accessPassword, verifier);
    }
}

TEST(PasswordVerifier, SaltedAndBoundToItsParameters)
{
    const wxString a = MakePasswordVerifier("pw", 1000);
    const wxString b = MakePasswordVerifier("pw", 1000);
    EXPECT_NE(a, b);   // fresh salt each time
    EXPECT_TRUE(CheckPasswordVerifier(a, "pw"));
    EXPECT_TRUE(CheckPasswordVerifier(b, "pw"));
    EXPECT_FALSE(CheckPasswordVerifier(a, "pW"));
    // Another work factor in the text gives another hash.
    wxString changed = a;
    // Salt and hash stay the same and only the count changes. The check derives with the count
    // found in the text, so 1001 rounds no longer give the stored hash.
    changed.Replace("$1000$", "$1001$");
    EXPECT_FALSE(CheckPasswordVerifier(changed, "pw"));
    // Malformed texts must give a plain false: empty, no separators, empty salt and hash, another
    // scheme, and a count of zero.
    for (const char* bad : {"", "pw", "pbkdf2-sha256$1000$$", "md5$1000$AAAA$AAAA", "pbkdf2-sha256$0$a$b"})
        EXPECT_FALSE(CheckPasswordVerifier(bad, "pw")) << bad;
}

// Every three bytes begun take four characters: a 16-byte salt gives 24 and a 32-byte hash gives
// 44. EVP_EncodeBlock also writes a closing zero, which falls on the string's own terminator.
std::string Base64(const std::vector<unsigned char>& bytes)
{
    std::string out(4 * ((bytes.size() + 2) / 3), '\0');
    EVP_EncodeBlock(reinterpret_cast<unsigned char*>(&out[0]), bytes.data(), static_cast<int>(bytes.size()));
    return out;
}

// Expects valid Base64 whose length is a multiple of four. EVP_DecodeBlock counts padding as zero
// bytes, so one byte is taken off for each equals sign: 44 characters decode to 33 bytes, less one
// is 32.
std::vector<unsigned char> FromBase64(const std::string& text)
{
    std::vector<unsigned char> out(text.size() / 4 * 3);
    const int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                  static_cast<int>(text.size()));
    out.resize(static_cast<size_t>(n) - std::count(text.begin(), text.end(), '='));
    return out;
}

// What OpenSSL's own PBKDF2 derives: the verifiers saved so far were made with it.
std::vector<unsigned char> OpenSslDerive(const std::string& utf8, const std::vector<unsigned char>& salt,
                                         int iterations)
{
    std::vector<unsigned char> hash(32);
    // EXPECT is used because the ASSERT macros return without a value and so do not compile in a
    // function that returns one.
    EXPECT_EQ(PKCS5_PBKDF2_HMAC(utf8.data(), static_cast<int>(utf8.size()), salt.data(),
                                static_cast<int>(salt.size()), iterations, EVP_sha256(), 32, hash.data()),
              1);
    return hash;
}

TEST(PasswordVerifier, GivesOpenSslsPbkdf2BytesSoSavedVerifiersStillMatch)
{
    struct Case {
        std::string password;   // UTF-8
        size_t saltBytes;
        int iterations;
    };
    const std::vector<Case> cases = {
        {"", 16, 1},
        {"admin", 16, 2},
        {"pw", 16, 1000},
        {std::string(64, 'k'), 16, 3},               // a key of exactly one block
        {std::string(65, 'k'), 16, 3},               // longer keys are hashed first
        {std::string(200, 'x') + "\xc3\xa9", 40, 17},  // a longer salt, non-ASCII text
        {"S\xc3\xa9" "same ouvre-toi", 16, PASSWORD_VERIFIER_ITERATIONS},
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> salt(c.saltBytes);
        // A repeatable salt that differs between iteration counts; with count 1 it begins 1, 38,
        // 75, and the cast wraps values above 255.
        for (size_t i = 0; i < salt.size(); ++i)
            salt[i] = static_cast<unsigned char>(37 * i + c.iterations);
        const wxString password = wxString::FromUTF8(c.password.c_str());
        // Builds the stored form by hand from scheme, count, salt and hash, joined by dollar
        // signs, so the check is tested against text that MakePasswordVerifier did not produce.
        const wxString saved = wxString::FromAscii(("pbkdf2-sha256$" + std::to_string(c.iterations) + "$" +
                                                   Base64(salt) + "$" +
                                                   Base64(OpenSslDerive(c.password, salt, c.iterations)))
                                                      .c_str());
        SCOPED_TRACE(saved.ToStdString());
        EXPECT_TRUE(CheckPasswordVerifier(saved, password));
        EXPECT_FALSE(CheckPasswordVerifier(saved, password + "x"));

        // And what is made now is what OpenSSL derives from its salt.
        const std::string made = MakePasswordVerifier(password, c.iterations).ToStdString();
        // The fields are found from the end: the last dollar sign precedes the hash and the one
        // before it precedes the salt. Base64 contains no dollar sign, so the split is
        // unambiguous.
        const size_t hashAt = made.rfind('$');
        const size_t saltAt = made.rfind('$', hashAt - 1);
        ASSERT_NE(saltAt, std::string::npos);
        EXPECT_EQ(FromBase64(made.substr(hashAt + 1)),
                  OpenSslDerive(c.password, FromBase64(made.substr(saltAt + 1, hashAt - saltAt - 1)),
                                c.iterations));
    }
}

TEST_F(AccessParametersTest, TouchActivityStampsTheTick)
{
    Project& p = *project;
    p.TouchActivity();
    EXPECT_NE(p.lastActivityTick, 0u);
    // A successful TryLock shows that TouchActivity gave the mutex back; the lock taken here must
    // then be released before the project is destroyed.
    EXPECT_EQ(p.activityMutex.TryLock(), wxMUTEX_NO_ERROR);
    p.activityMutex.Unlock();
}

}  // namespace
