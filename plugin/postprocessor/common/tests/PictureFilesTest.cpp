/*
 * Exercises removing and copying picture files on real files in a temporary folder, then the path
 * and settings helpers on plain strings. Each file test builds its own folder, so none depends on
 * another having run, and the folder goes when the test ends. The return value is checked first
 * and the disk afterwards, because a refused call must also have left the files alone.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include "SyncSupport.h"
#include "SyncTestSupport.h"
#include "platform/PictureFiles.h"

namespace {

using synctest::Exists;
using synctest::ProgramFolder;

// Only plain picture files named by a row are removed: never through a symlink, never a
// file of another kind.
TEST(PictureFiles, RemovedOnlyWhenAPlainPicture)
{
    ProgramFolder dir(false);
    const std::string jpg = dir.Write("img/a.jpg");
    const std::string upper = dir.Write("img/B.JPEG");
    const std::string text = dir.Write("img/notes.txt");
    const std::string target = dir.Write("keep/target.jpg");
    // Two kinds of link are laid: one as the file itself, one as a folder on the way to a real
    // file. ASSERT stops the test here if they can't be made, since the refusals below would then
    // prove nothing.
    ASSERT_EQ(symlink(target.c_str(), dir.File("img/link.jpg").c_str()), 0);
    ASSERT_EQ(symlink(dir.File("keep").c_str(), dir.File("linkdir").c_str()), 0);
    // A directory with a picture's extension, so the name alone can't be enough to pass.
    ASSERT_EQ(mkdir(dir.File("img/folder.jpg").c_str(), 0755), 0);

    EXPECT_TRUE(RemovePictureFile(jpg));
    EXPECT_TRUE(RemovePictureFile(upper));
    EXPECT_FALSE(RemovePictureFile(text));
    EXPECT_FALSE(RemovePictureFile(dir.File("img/link.jpg")));
    EXPECT_FALSE(RemovePictureFile(dir.File("linkdir/target.jpg")));
    EXPECT_FALSE(RemovePictureFile(dir.File("img/folder.jpg")));
    // This names the same real target.jpg as the linked path above, here by way of "..", and must
    // be refused as well.
    EXPECT_FALSE(RemovePictureFile(dir.File("img/../keep/target.jpg")));
    EXPECT_FALSE(RemovePictureFile("img/a.jpg"));
    EXPECT_FALSE(Exists(jpg));
    EXPECT_FALSE(Exists(upper));
    EXPECT_TRUE(Exists(text));
    EXPECT_TRUE(Exists(dir.File("img/link.jpg")));
    EXPECT_TRUE(Exists(target));
}

TEST(PictureFiles, CopyReplacesAFileButNeverWritesThroughALink)
{
    ProgramFolder dir(false);
    // 200000 characters plus "end" make 200003 bytes, the size expected below once the three bytes
    // of old.jpg have been replaced; the distinct tail would show a copy cut short.
    const std::string source = dir.Write("a.jpg", std::string(200000, 'x') + "end");
    dir.Write("out/old.jpg", "old");
    const std::string victim = dir.Write("victim.jpg", "victim");
    ASSERT_EQ(symlink(victim.c_str(), dir.File("out/link.jpg").c_str()), 0);

    EXPECT_TRUE(CopyPictureFile(source, dir.File("out/new.jpg")));
    EXPECT_EQ(synctest::ReadAll(dir.File("out/new.jpg")), synctest::ReadAll(source));
    EXPECT_TRUE(CopyPictureFile(source, dir.File("out/old.jpg")));
    EXPECT_EQ(synctest::ReadAll(dir.File("out/old.jpg")).size(), 200003u);
    EXPECT_FALSE(CopyPictureFile(source, dir.File("out/link.jpg")));
    EXPECT_EQ(synctest::ReadAll(victim), "victim");
    EXPECT_FALSE(CopyPictureFile(dir.File("missing.jpg"), dir.File("out/m.jpg")));
    // The copy doesn't create the target's folder.
    EXPECT_FALSE(CopyPictureFile(source, dir.File("nofolder/x.jpg")));
}

TEST(PictureFiles, StoredPathsResolveUnderTheProgramFolder)
{
    const std::string folder = "/opt/dorv";
    // The drive "C:" is dropped and the rest hangs under the folder, while "/data/img/a.jpg" below
    // is already absolute and stays as it is.
    EXPECT_EQ(ResolveStoredPath("C:\\img\\01_03_2014\\a.jpg", folder), "/opt/dorv/img/01_03_2014/a.jpg");
    EXPECT_EQ(ResolveStoredPath("img/a.jpg", folder), "/opt/dorv/img/a.jpg");
    EXPECT_EQ(ResolveStoredPath("/data/img/a.jpg", folder), "/data/img/a.jpg");
    EXPECT_EQ(ResolveStoredPath("", folder), "");
}

TEST(SettingValues, ReadOneAfterAnother)
{
    // The first call takes "7", the second the empty element. What remains starts with "x" and a
    // stray closing tag, which stands before the last opening tag, so the third call gives false.
    wxString rest = "<RETURN><VALUE>7<\\VALUE><VALUE><\\VALUE>x<\\VALUE><VALUE>9", value;
    ASSERT_TRUE(NextSettingValue(rest, value));
    EXPECT_EQ(value, "7");
    ASSERT_TRUE(NextSettingValue(rest, value));
    EXPECT_EQ(value, "");
    EXPECT_FALSE(NextSettingValue(rest, value));
}

} // namespace
