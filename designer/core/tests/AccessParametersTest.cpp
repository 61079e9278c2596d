// The access-lock parameters and "apar.dat".
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include "PasswordVerifier.h"
#include "RecordingNetVideo.h"
#include "Project.h"
#include "TestSupport.h"

namespace {

class AccessParametersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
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
    EXPECT_EQ(p.LoadAccessParameters(), -1);
    EXPECT_EQ(p.accessUser, "admin");
    EXPECT_EQ(p.accessLock, 1);
    EXPECT_EQ(p.accessTimeout, 1);
    EXPECT_EQ(p.lastActivityTick, 0u);
    EXPECT_TRUE(p.CheckAccess("admin", DORV_DEFAULT_ACCESS_PASSWORD));
    EXPECT_FALSE(p.accessPassword.Contains(DORV_DEFAULT_ACCESS_PASSWORD));
    struct stat st;
    EXPECT_NE(stat(AccessFile().c_str(), &st), 0);   // nothing written until a save
}

TEST_F(AccessParametersTest, TheDefaultPasswordIsASetting)
{
    Project& p = *project;
    p.DefaultAccessPassword = "harbour-7";
    p.SetDefaultAccess();
    EXPECT_TRUE(p.CheckAccess("admin", "harbour-7"));
    EXPECT_FALSE(p.CheckAccess("admin", DORV_DEFAULT_ACCESS_PASSWORD));
}

TEST_F(AccessParametersTest, ChecksAreExactForUserAndPassword)
{
    Project& p = *project;
    p.accessUser = "Keeper";
    p.SetAccessPassword("s3cret");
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
    const std::string verifier(p.accessPassword.ToAscii());
    EXPECT_EQ(bytes, Bytes().i32(6).str("ops").str(verifier).i32(2).i32(5).data);
    EXPECT_EQ(bytes.find("pa55"), std::string::npos);
    struct stat st;
    ASSERT_EQ(stat(AccessFile().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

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
    WriteBytes(AccessFile(), Bytes().i32(5).str("gate").str("Old\xE9pw").i32(1).i32(3).data);
    Project& p = *project;
    ASSERT_EQ(p.LoadAccessParameters(), 1);
    EXPECT_TRUE(p.accessPassword.StartsWith("pbkdf2-sha256$"));
    EXPECT_TRUE(p.CheckAccess("gate", wxString::FromUTF8("Old\xC3\xA9pw")));
    EXPECT_FALSE(p.CheckAccess("gate", "Oldpw"));
    EXPECT_EQ(p.accessTimeout, 3);
    // The clear password leaves the disk as soon as the file is read, not at the next save.
    const std::string rewritten = ReadBytes(AccessFile());
    const std::string verifier(p.accessPassword.ToAscii());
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
    struct Case { const char* what; std::string text; unsigned mode; const char* password; bool warned; } cases[] = {
        {"set", "# site\nDefaultAccessPassword=harbour-9\n", 0600, "harbour-9", false},
        {"windows line ends", "Other=1\r\nDefaultAccessPassword=p w\r\n", 0600, "p w", false},
        {"empty value", "DefaultAccessPassword=\n", 0600, DORV_DEFAULT_ACCESS_PASSWORD, false},
        {"no such line", "defaultaccesspassword=x\n", 0600, DORV_DEFAULT_ACCESS_PASSWORD, false},
        {"readable by others", "DefaultAccessPassword=harbour-9\n", 0644, DORV_DEFAULT_ACCESS_PASSWORD, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        WriteBytes(file, c.text);
        ASSERT_EQ(chmod(file.c_str(), c.mode), 0);
        auto p = std::make_unique<Project>();
        p->SetStartFolder(dir.wx());
        p->SetDefaultAccess();
        EXPECT_TRUE(p->CheckAccess("admin", c.password));
        EXPECT_EQ(!log.warnings.empty(), c.warned);
    }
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
        SetNetVideoServices(&net);
        auto p = std::make_unique<Project>();
        p->SetStartFolder(dir.wx());
        SetNetVideoServices(nullptr);
        EXPECT_EQ(net.CallsStarting("OnvifCredentials"), c.handed);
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
    const std::string good = Bytes().i32(6).str("x").str(std::string(verifier.ToAscii())).i32(0).i32(2).data;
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
    changed.Replace("$1000$", "$1001$");
    EXPECT_FALSE(CheckPasswordVerifier(changed, "pw"));
    for (const char* bad : {"", "pw", "pbkdf2-sha256$1000$$", "md5$1000$AAAA$AAAA", "pbkdf2-sha256$0$a$b"})
        EXPECT_FALSE(CheckPasswordVerifier(bad, "pw")) << bad;
}

TEST_F(AccessParametersTest, TouchActivityStampsTheTick)
{
    Project& p = *project;
    p.TouchActivity();
    EXPECT_NE(p.lastActivityTick, 0u);
    EXPECT_EQ(p.activityMutex.TryLock(), wxMUTEX_NO_ERROR);
    p.activityMutex.Unlock();
}

}  // namespace
