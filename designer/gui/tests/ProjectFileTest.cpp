// The project file: what each tag does to the settings, the file on disk and its password.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "OpenSslCli.h"
#include "ProjectFile.h"
#include "TaggedText.h"
#include "platform/SecretBox.h"

using namespace vaulttest;

namespace {
// The periods 12 and 30 and the set whitelist differ from what a text without those tags gives (5,
// 5 and false), so an untouched field can be told from a defaulted one.
ProjectFileFields Filled()
{
    ProjectFileFields f;
    f.projectName = "north";
    f.projectFolder = "/srv/sites/north/";
    f.site.placeId = 7;
    f.site.placeName = wxString::FromUTF8("Nordtor Straße");
    f.site.dbServer = "db.example";
    f.site.dbName = "lpr";
    f.site.dbUser = "writer";
    f.site.dbPassword = wxString::FromUTF8("s3cret pässword");
    f.useLocalDb = 1;
    f.syncPeriod = 12;
    f.storageDays = 30;
    f.whitelist = true;
    return f;
}

// The fields come in by value, so a call changes its own copy and the next one starts from
// Filled() again.
ProjectFileFields Apply(const wxString& text, const SecretBox& box, ProjectFileFields f = Filled())
{
    ApplyProjectFileText(text, box, f);
    return f;
}

// Closing tags begin with a backslash, not a slash; the literal doubles it because C++ needs the
// escape.
std::string Block(const std::string& inner) { return "<PROJECT>\n" + inner + "<\\PROJECT>\n"; }
}

class ProjectFileTest : public ::testing::Test {
protected:
    TempDir dir;
    // Must stay below dir: members are constructed in the order they are declared, and the box
    // needs the folder's path.
    SecretBox box{dir.path()};
};

TEST_F(ProjectFileTest, WithoutAnyTagStringsStayAndTheDefaultsApply)
{
    const ProjectFileFields before = Filled();
    // Empty text, text without tags and an empty block are treated alike. Both periods drop to 5
    // and the whitelist goes off, while the place number, though also numeric, keeps its 7.
    for (const char* text : {"", "no tags at all", "<PROJECT>\n<\\PROJECT>\n"}) {
        SCOPED_TRACE(text);
        const ProjectFileFields f = Apply(text, box);
        EXPECT_EQ(f.site.placeName, before.site.placeName);
        EXPECT_EQ(f.site.placeId, 7);
        EXPECT_EQ(f.site.dbServer, before.site.dbServer);
        EXPECT_EQ(f.site.dbPassword, before.site.dbPassword);
        EXPECT_EQ(f.syncPeriod, 5);
        EXPECT_EQ(f.storageDays, 5);
        EXPECT_FALSE(f.whitelist);
        EXPECT_EQ(f.useLocalDb, 1);
    }
}

TEST_F(ProjectFileTest, EachTagReadByItself)
{
    // Numbers are read from the front: 12ab gives 12, a leading space is skipped, and text without
    // digits gives 0. Only the exact word Yes turns the whitelist on. Of two PLACENAME pairs the
    // first wins, and a closing tag ahead of the opening one makes the tag count as absent, even
    // with a whole pair behind it. An empty pair counts as present and clears the name. Likewise
    // SYNCROTIME with x gives 0, since the default 5 is for an absent tag.
    struct Case {
        const char* text;
        int placeId;
        const char* placeName;
        bool whitelist;
        int syncPeriod;
    } cases[] = {
        {"<PLACEID>12ab<\\PLACEID>", 12, "Nordtor Straße", false, 5},
        {"<PLACEID>ab<\\PLACEID>", 0, "Nordtor Straße", false, 5},
        {"<PLACEID> -3<\\PLACEID>", -3, "Nordtor Straße", false, 5},
        {"<WHITELIST>yes<\\WHITELIST>", 7, "Nordtor Straße", false, 5},
        {"<WHITELIST>Yes<\\WHITELIST>", 7, "Nordtor Straße", true, 5},
        {"<WHITELIST>Yes <\\WHITELIST>", 7, "Nordtor Straße", false, 5},
        {"<PLACENAME>A<\\PLACENAME><PLACENAME>B<\\PLACENAME>", 7, "A", false, 5},
        {"<\\PLACENAME><PLACENAME>late<\\PLACENAME>", 7, "Nordtor Straße", false, 5},
        {"<PLACENAME><\\PLACENAME>", 7, "", false, 5},
        {"<SYNCROTIME>0<\\SYNCROTIME>", 7, "Nordtor Straße", false, 0},
        {"<SYNCROTIME>x<\\SYNCROTIME>", 7, "Nordtor Straße", false, 0},
        {"<SYNCROTIME>9<\\SYNCROTIME><PLACEID>4<\\PLACEID>", 4, "Nordtor Straße", false, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const ProjectFileFields f = Apply(wxString::FromUTF8(c.text), box);
        EXPECT_EQ(f.site.placeId, c.placeId);
        EXPECT_EQ(f.site.placeName, wxString::FromUTF8(c.placeName));
        EXPECT_EQ(f.whitelist, c.whitelist);
        EXPECT_EQ(f.syncPeriod, c.syncPeriod);
    }
    EXPECT_EQ(Apply("<USELOCALDB>0<\\USELOCALDB>", box).useLocalDb, 1) << "the local store always runs";
}

TEST_F(ProjectFileTest, WrittenInOrderReadBackWhole)
{
    const ProjectFileFields f = Filled();
    // The password text is a separate argument: PW lands in the tag and the password inside f
    // appears nowhere, so protecting it has to happen before this call.
    EXPECT_EQ(FormatProjectFile(f, "PW"),
              wxString::FromUTF8(Block("<VERSION>1<\\VERSION>\n<PRJNAME>north<\\PRJNAME>\n"
                                       "<PRJDIR>/srv/sites/north/<\\PRJDIR>\n<PLACEID>7<\\PLACEID>\n"
                                       "<PLACENAME>Nordtor Straße<\\PLACENAME>\n<PLACEDBIP>db.example<\\PLACEDBIP>\n"
                                       "<PLACEDBNAME>lpr<\\PLACEDBNAME>\n<PLACEDBUSERNAME>writer<\\PLACEDBUSERNAME>\n"
                                       "<PLACEDBPASSWORD>PW<\\PLACEDBPASSWORD>\n<USELOCALDB>1<\\USELOCALDB>\n"
                                       "<SYNCROTIME>12<\\SYNCROTIME>\n<DBSTORAGE>30<\\DBSTORAGE>\n"
                                       "<WHITELIST>Yes<\\WHITELIST>\n")));

    const std::string path = dir / "north.dpj";
    ASSERT_TRUE(SaveProjectFile(path, box, f));
    struct stat st{};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ProjectFileFields back;
    ASSERT_EQ(LoadProjectFile(path, box, back), ProjectFileRead::Ok);
    EXPECT_EQ(back.site.placeName, f.site.placeName);
    EXPECT_EQ(back.site.placeId, 7);
    EXPECT_EQ(back.site.dbUser, "writer");
    EXPECT_EQ(back.site.dbPassword, f.site.dbPassword);
    EXPECT_EQ(back.syncPeriod, 12);
    EXPECT_EQ(back.storageDays, 30);
    EXPECT_TRUE(back.whitelist);
    // The name and the folder always come from where the file is found.
    EXPECT_EQ(back.projectName, "");
    EXPECT_EQ(back.projectFolder, "");
}

TEST_F(ProjectFileTest, ThePasswordIsProtectedOnDiskAndPlainForTheRuntime)
{
    const std::string path = dir / "north.dpj";
    ASSERT_TRUE(SaveProjectFile(path, box, Filled()));
    const std::string disk = ReadAll(path);
    EXPECT_EQ(disk.find("s3cret"), std::string::npos);
    // ENC1: marks a protected value; one without such a mark can be taken as plain, as the legacy
    // password below is.
    EXPECT_NE(disk.find("<PLACEDBPASSWORD>ENC1:"), std::string::npos);

    const std::string forRuntime = ProjectFileForRuntime(path, box);
    EXPECT_NE(forRuntime.find("<PLACEDBPASSWORD>s3cret pässword<\\PLACEDBPASSWORD>"), std::string::npos);
    // The PROJECT line with its newline takes 10 characters and the VERSION line without its
    // newline 20, so these 30 cover what stands ahead of the project name.
    EXPECT_EQ(forRuntime.substr(0, 30), disk.substr(0, 30));
    EXPECT_EQ(ReadAll(path), disk) << "the file itself is not touched";
}

TEST_F(ProjectFileTest, APlainPasswordIsTakenAndWrittenBackProtected)
{
    const std::string path = dir / "old.dpj";
    WriteAll(path, Block("<PLACEDBPASSWORD>legacy<\\PLACEDBPASSWORD>\n"));
    ProjectFileFields f;
    ASSERT_EQ(LoadProjectFile(path, box, f), ProjectFileRead::Ok);
    EXPECT_EQ(f.site.dbPassword, "legacy");
    ASSERT_TRUE(SaveProjectFile(path, box, f));
    EXPECT_EQ(ReadAll(path).find("legacy"), std::string::npos);
    ProjectFileFields back;
    LoadProjectFile(path, box, back);
    EXPECT_EQ(back.site.dbPassword, "legacy");
}

TEST_F(ProjectFileTest, AnotherMachinesPasswordGoesEmptyButIsKeptUntilANewOneIsSet)
{
    TempDir elsewhere;
    // A box on another folder plays the other machine: the fixture's box cannot open what this one
    // protects.
    const SecretBox other(elsewhere.path());
    const std::string path = dir / "moved.dpj";
    ASSERT_TRUE(SaveProjectFile(path, other, Filled()));
    const std::string stored = GetTagValue(wxString::FromUTF8(ReadAll(path)), "PLACEDBPASSWORD").utf8_string();

    // A password is already in place here, so the empty one afterwards shows that a failed opening
    // clears it and leaves no stale value.
    ProjectFileFields f = Filled();
    EXPECT_EQ(LoadProjectFile(path, box, f), ProjectFileRead::PasswordNotOpened);
    EXPECT_EQ(f.site.dbPassword, "");
    EXPECT_EQ(f.site.dbUser, "writer");
    // Saving straight after such a load must not lose the stored value, which can still be opened
    // by the box that wrote it.
    ASSERT_TRUE(SaveProjectFile(path, box, f));
    EXPECT_NE(ReadAll(path).find(stored), std::string::npos) << "written back as it stood";
    EXPECT_EQ(ProjectFileForRuntime(path, box).find(stored), std::string::npos) << "never sent as plain";

    f.site.dbPassword = "new one";
    ASSERT_TRUE(SaveProjectFile(path, box, f));
    ProjectFileFields back;
    EXPECT_EQ(LoadProjectFile(path, box, back), ProjectFileRead::Ok);
    EXPECT_EQ(back.site.dbPassword, "new one");
}

TEST_F(ProjectFileTest, WhatIsNoProjectFileChangesNothing)
{
    const std::string latin1 = dir / "latin1.dpj";
    // The byte DF is a sharp s in Latin-1 but not valid UTF-8 before an e. The literal is split
    // because a hex escape takes in the hex digits that follow, and e is one.
    const std::string bytes = Block("<PLACENAME>Stra\xdf" "e<\\PLACENAME>\n");
    WriteAll(latin1, bytes);
    mkdir((dir / "folder.dpj").c_str(), 0755);
    for (const std::string& path : {latin1, dir / "missing.dpj", dir / "folder.dpj"}) {
        SCOPED_TRACE(path);
        ProjectFileFields f = Filled();
        EXPECT_EQ(LoadProjectFile(path, box, f), ProjectFileRead::Unreadable);
        EXPECT_EQ(f.site.placeName, Filled().site.placeName);
        // Still 12, not 5: a failed load must not apply the defaults for absent tags either.
        EXPECT_EQ(f.syncPeriod, 12);
    }
    EXPECT_EQ(ReadAll(latin1), bytes);
}

TEST_F(ProjectFileTest, APasswordThatCannotBeProtectedIsNeverWritten)
{
    const SecretBox noKey(dir / "no-such-folder");
    const std::string path = dir / "p.dpj";
    WriteAll(path, "before");
    // The failure has to leave the old content whole, neither emptied nor half written.
    EXPECT_FALSE(SaveProjectFile(path, noKey, Filled()));
    EXPECT_EQ(ReadAll(path), "before");
    ProjectFileFields empty = Filled();
    empty.site.dbPassword.clear();
    EXPECT_TRUE(SaveProjectFile(path, noKey, empty)) << "no password needs no key";
}
