// PASSWORD values of plug-in settings: protected in the record files under the machine key,
// plain in memory and in what the plug-ins are given.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <functional>
#include "FakeControl.h"
#include "PluginSettingsText.h"
#include "Project.h"
#include "RecordCodec.h"
#include "SettingsSecrets.h"
#include "TestSupport.h"
#include "platform/SecretBox.h"

namespace {

// Plain ASCII, so its bytes look the same in a wxString, in UTF-8 and in a record file. The tests
// search raw bytes for the literal "hunter2", so changing the value here means changing those
// searches too.
const wxString kSecret = "hunter2";
// Mixes two-byte and three-byte UTF-8 characters with spaces. The last letter does not exist in
// Windows-1252, so this value also stands for a password that a single-byte record file could not
// hold in the clear.
const wxString kOther = wxString::FromUTF8("p\xC3\xA0ss \xE2\x82\xAC \xC5\xBC");   // "pàss € ż"

// An answer as the generic dialog writes it, with a header, two passwords (one empty), a
// STRING value that looks protected and an INTNAME suffix behind it.
wxString Answer(const wxString& first, const wxString& second)
{
    ArrayParametro params(6);
    params[0].kind = ParameterKind::HEADER;
    params[0].name = "Access";
    params[1].kind = ParameterKind::STRING;
    params[1].name = "User";
    params[2].kind = ParameterKind::PASSWORD;
    params[2].name = "Password";
    params[3].kind = ParameterKind::STRING;
    params[3].name = "Note";
    params[4].kind = ParameterKind::PASSWORD;
    params[4].name = "Second password";
    params[5].kind = ParameterKind::PASSWORD;
    params[5].name = "Unused";
    // One value per parameter, in the same order, with a blank for the header. The header gives no
    // VALUE when the answer is read back, so Values() numbers the rows 0 user, 1 first password, 2
    // note, 3 second password, 4 unused. The index numbers in the tests rest on this.
    return WriteSettingsAnswer(params, {"", "admin", first, "ENC1:notasecret", second, ""}) +
           "<INTNAME>Gate<\\INTNAME>";
}

// Reads the VALUE texts in order of appearance and drops the names, so the tests address a row by
// its position alone.
std::vector<wxString> Values(const wxString& answer)
{
    std::vector<wxString> out;
    SettingsValueReader reader(answer);
    wxString v;
    while (reader.Next(v)) out.push_back(v);
    return out;
}

// Turns the text into bytes for the functions that take std::string, and for searches whose result
// is compared with std::string::npos.
std::string Utf8(const wxString& s) { return std::string(s.utf8_str()); }

TEST(SettingsSecretsText, OnlyPasswordValuesAreProtectedAndOpenBackToTheSameText)
{
    TempDir keys;
    // The box keeps its key file in this folder. The folder is declared first, so it outlives the
    // box.
    const SecretBox box(keys.path());
    const wxString plain = Answer(kSecret, kOther);
    wxString stored;
    ASSERT_TRUE(ProtectSettingsPasswords(plain, box, stored));

    EXPECT_EQ(Utf8(stored).find("hunter2"), std::string::npos);
    const std::vector<wxString> before = Values(plain), after = Values(stored);
    ASSERT_EQ(after.size(), before.size());   // one VALUE each, so plug-in readers stay in step
    // The note stays as it is although it begins with ENC1:, because its row is a STRING; the TYPE
    // decides, not the look of the value. An empty password stays empty, so it can still be told
    // from one that is set.
    for (size_t i : {0u, 2u, 4u}) EXPECT_EQ(after[i], before[i]) << i;   // user, note, empty password
    for (size_t i : {1u, 3u}) {
        EXPECT_TRUE(SecretBox::IsProtected(Utf8(after[i]))) << i;
        // A "<" inside the protected text would be taken for the start of a tag and put the
        // readers of the answer out of step.
        EXPECT_EQ(after[i].find('<'), wxString::npos);
    }
    EXPECT_NE(after[1], after[3]);
    EXPECT_TRUE(stored.EndsWith("<INTNAME>Gate<\\INTNAME>"));

    // plain counts passwords found in the clear and failed counts those that could not be opened.
    // Both are 0 here: the empty password counts as neither, and the note that only looks
    // protected is not tried.
    const OpenedSettings opened = OpenSettingsPasswords(stored, box);
    EXPECT_EQ(opened.text, plain);
    EXPECT_EQ(opened.plain, 0);
    EXPECT_EQ(opened.failed, 0);

    // Protecting again gives new cipher texts for the same values.
    wxString again;
    ASSERT_TRUE(ProtectSettingsPasswords(plain, box, again));
    // The same password under the same key must still give another text, so stored files do not
    // show that a value is unchanged. Tests that compare cipher texts can therefore tell a
    // rewritten file from an untouched one.
    EXPECT_NE(Values(again)[1], after[1]);
    EXPECT_EQ(OpenSettingsPasswords(again, box).text, plain);
}

TEST(SettingsSecretsText, TextsWithoutPasswordBlocksStayAsTheyAre)
{
    TempDir keys;
    const SecretBox box(keys.path());
    const wxString texts[] = {
        "",
        "<CAM>1<\\CAM><PASSWORD>own dialog<\\PASSWORD>",
        // A TYPE naming STRING before PASSWORD is a plain text row.
        "<RETURN><PARAMETER><NAME>P<\\NAME><TYPE>STRINGPASSWORD<\\TYPE><VALUE>x<\\VALUE><\\PARAMETER><\\RETURN>",
        // A block whose VALUE is missing, and a stray closing tag before any block.
        "<PARAMETER><NAME>P<\\NAME><TYPE>PASSWORD<\\TYPE><\\PARAMETER>",
        "<\\PARAMETER><PARAMETER><TYPE>PASSWORD<\\TYPE><VALUE>x<\\VALUE><\\PARAMETER>",
    };
    // Each text goes through both directions and must come back identical. Protecting still
    // reports success, since having nothing to protect is no failure.
    for (const wxString& t : texts) {
        wxString stored;
        ASSERT_TRUE(ProtectSettingsPasswords(t, box, stored)) << t;
        EXPECT_EQ(stored, t);
        EXPECT_EQ(OpenSettingsPasswords(t, box).text, t);
    }
    struct stat st;
    // stat gives a value other than 0 when the file does not exist. The key file must appear only
    // once a password really needs protecting.
    EXPECT_NE(stat((keys.path() + "/" + SecretBox::kKeyFileName).c_str(), &st), 0) << "no key made for nothing";
}

TEST(SettingsSecretsText, ClearOldValuesAreCountedAndForeignOnesOpenEmpty)
{
    TempDir keys, elsewhere;
    // Two folders mean two keys, so what one box protects the other cannot open. This plays the
    // part of a second machine.
    const SecretBox box(keys.path()), other(elsewhere.path());
    const wxString old = Answer(kSecret, kOther);   // an older file: both in the clear
    OpenedSettings opened = OpenSettingsPasswords(old, box);
    EXPECT_EQ(opened.text, old);
    // The answer has three PASSWORD rows, but the empty one is not counted, which leaves 2.
    EXPECT_EQ(opened.plain, 2);

    // Protect the clear values only: a protected one that cannot be opened here is kept.
    std::string sealedElsewhere;
    ASSERT_TRUE(other.Protect("hunter2", sealedElsewhere));
    // Row 1 now holds a text protected under the other key and row 3 a password in the clear, so a
    // single call has to treat the two differently.
    const wxString half = Answer(wxString::FromUTF8(sealedElsewhere), kOther);
    wxString upgraded;
    ASSERT_TRUE(ProtectClearSettingsPasswords(half, box, upgraded));
    // Protecting the foreign text a second time would wrap one cipher text in another, and the
    // machine that holds its key would no longer get the password back.
    EXPECT_EQ(Values(upgraded)[1], Values(half)[1]);
    EXPECT_TRUE(SecretBox::IsProtected(Utf8(Values(upgraded)[3])));

    opened = OpenSettingsPasswords(upgraded, box);
    // Row 1 still cannot be opened here, which gives the one failure. Row 3 was protected just
    // above under this box's own key, so no clear value is left to count.
    EXPECT_EQ(opened.failed, 1);
    EXPECT_EQ(opened.plain, 0);
    EXPECT_EQ(Values(opened.text)[1], "");
    EXPECT_EQ(Values(opened.text)[3], kOther);
    // The unreadable cipher text must not be passed on in place of the password, or a plug-in
    // would try to log in with it.
    EXPECT_EQ(Utf8(opened.text).find(sealedElsewhere), std::string::npos);
}

TEST(SettingsSecretsText, NoKeyNoProtectedText)
{
    TempDir keys;
    // The folder does not exist, so no key can be read from it or made in it.
    const SecretBox noKey(keys.path() + "/no-such-folder");
    // Filled beforehand to show that a refused call empties its output. A caller that overlooks
    // the false result then has no clear password in hand to write.
    wxString stored = "left over";
    EXPECT_FALSE(ProtectSettingsPasswords(Answer(kSecret, ""), noKey, stored));
    EXPECT_TRUE(stored.empty());
    wxString out = "left over";
    EXPECT_FALSE(ProtectClearSettingsPasswords(Answer(kSecret, ""), noKey, out));
    EXPECT_TRUE(out.empty());
    // Without passwords there is nothing to protect and no key is needed.
    EXPECT_TRUE(ProtectSettingsPasswords(Answer("", ""), noKey, stored));
}

// The record files of a project, with the fake plug-ins as instances.
class StoredPasswordsTest : public ::testing::Test {
protected:
    // The links have to be in place before Prepare lets the managers look for plug-ins. The
    // journal is emptied once more at the end, so a test starts without any calls recorded while
    // the plug-ins were loaded.
    void SetUp() override
    {
        FakeJournal::Clear();
        FakeScript::Reset();
        LinkAllFakes(program.path());
        Prepare(*saved);
        Prepare(*loaded);
        FakeJournal::Clear();
    }
    // Both projects get the same start folder and the same project folder. They therefore share
    // one machine key, and what saved writes loaded can read.
    void Prepare(Project& p)
    {
        p.SetStartFolder(program.wx());
        p.projectFolder = folder.wx();
        p.cameraManager.InitList();
        p.integratorManager.LoadPlugin();
        p.processorManager.LoadPlugin();
        p.boardManager.LoadPlugin();
        p.triggerManager.LoadPlugin();
    }
    std::string File(const char* name) const { return folder.file(name); }

    // Members are destroyed in reverse order: the projects go first, while the log capture and the
    // folders they use still exist.
    TempDir program;
    TempDir folder;
    LogCapture log;
    std::unique_ptr<Project> saved = std::make_unique<Project>();
    std::unique_ptr<Project> loaded = std::make_unique<Project>();
};

// One item kind: how to add an item with settings, save, load and read the loaded settings.
struct Kind {
    const char* file;
    const char* plugin;   // journal name of the fake
    std::function<void(Project&, const wxString&)> add;
    // Saving and loading give 0 on success; a refused save gives -1.
    std::function<int(Project&)> save;
    std::function<int(Project&)> load;
    // Gives the settings of the first item, or "none" for an empty list, so a load that brought
    // nothing shows up as a failed comparison and not as an access past the end.
    std::function<wxString(Project&)> settings;
};

std::vector<Kind> Kinds()
{
    // The order counts. Cameras come first because tests use Kinds()[0] and the first warning for
    // them, and integrators come before processors because the processor refers to the integrator
    // by name.
    return {
        {"cameras.dat", "camera",
         [](Project& p, const wxString& s) {
             Camera c;
             c.name = "Gate"; c.id = 1; c.FPS = 10; c.bitrate = 50000; c.settings = s;
             c.plugin = p.cameraManager.CreateCamera("FakeCamera");
             p.cameras.Add(c);
         },
         [](Project& p) { return p.SaveCamera(); }, [](Project& p) { return p.LoadCamera(); },
         [](Project& p) { return p.cameras.GetCount() ? p.cameras[0].settings : wxString("none"); }},
        {"boards.dat", "board", [](Project& p, const wxString& s) { p.AddBoard(1, "IO", "FakeBoard", s); },
         [](Project& p) { return p.SaveBoard(); }, [](Project& p) { return p.LoadBoard(); },
         [](Project& p) { return p.boards.GetCount() ? p.boards[0].settings : wxString("none"); }},
        {"triggers.dat", "trigger", [](Project& p, const wxString& s) { p.AddTrigger(1, "Loop", "FakeTrigger", s); },
         [](Project& p) { return p.SaveTrigger(); }, [](Project& p) { return p.LoadTrigger(); },
         [](Project& p) { return p.triggers.GetCount() ? p.triggers[0].settings : wxString("none"); }},
        {"integrators.dat", "integrator",
         [](Project& p, const wxString& s) {
             Integrator in;
             in.name = "Int"; in.id = 1; in.settings = s;
             in.plugin = p.integratorManager.CreaIntegratorPlugin("FakeIntegrator");
             p.integrators.Add(in);
         },
         [](Project& p) { return p.SaveIntegrator(); }, [](Project& p) { return p.LoadIntegrator(); },
         [](Project& p) { return p.integrators.GetCount() ? p.integrators[0].settings : wxString("none"); }},
        {"processors.dat", "processor",
         [](Project& p, const wxString& s) {
             PostProcessor pp;
             // "Int" is the name the integrator entry above gives its item; the two must stay
             // equal.
             pp.name = "Out"; pp.id = 1; pp.settings = s; pp.refIntegrator = "Int";
             pp.plugin = p.processorManager.CreaProcessorPlugin("FakeProcessor");
             p.processors.Add(pp);
         },
         [](Project& p) { return p.SaveProcessor(); }, [](Project& p) { return p.LoadProcessor(); },
         [](Project& p) { return p.processors.GetCount() ? p.processors[0].settings : wxString("none"); }},
    };
}

// Settings without the INTNAME suffix, as an item keeps them.
wxString ItemSettings(const wxString& first, const wxString& second)
{
    // The suffix begins at the first INTNAME tag, so everything before it is the answer proper.
    const wxString a = Answer(first, second);
    return a.substr(0, a.find("<INTNAME>"));
}
wxString Settings() { return ItemSettings(kSecret, kOther); }

TEST_F(StoredPasswordsTest, EveryKindStoresPasswordsProtectedAndGivesThemPlainToItsPlugin)
{
    const wxString ascii = ItemSettings(kSecret, "s3cond");
    for (const Kind& k : Kinds()) {
        SCOPED_TRACE(k.file);
        k.add(*saved, ascii);
        ASSERT_EQ(k.save(*saved), 0);
        const std::string bytes = ReadBytes(File(k.file));
        EXPECT_EQ(bytes.find("hunter2"), std::string::npos);
        EXPECT_NE(bytes.find("admin"), std::string::npos);   // other values stay readable
        EXPECT_NE(bytes.find("ENC1:"), std::string::npos);
        EXPECT_EQ(k.settings(*saved), ascii);          // memory keeps the plain text

        // Adding and saving may have journaled calls as well. After this the journal holds only
        // what the load causes.
        FakeJournal::Clear();
        EXPECT_EQ(k.load(*loaded), 0);
        EXPECT_EQ(k.settings(*loaded), ascii);
        const auto calls = FakeJournal::CallsOf(k.plugin, "SetSettings");
        ASSERT_FALSE(calls.empty());
        EXPECT_NE(calls.back().args.find("<VALUE>hunter2<\\VALUE>"), std::string::npos);
        // Nothing to upgrade: loading leaves the file alone.
        EXPECT_EQ(ReadBytes(File(k.file)), bytes);
    }
    // A password the file's code page cannot hold saves, since only its protected form is stored.
    saved->cameras[0].settings = Settings();
    ASSERT_EQ(saved->SaveCamera(), 0);
    // The loop above already loaded a camera into this project. Emptying the list makes sure that
    // item 0 comes from this load.
    loaded->cameras.Empty();
    EXPECT_EQ(loaded->LoadCamera(), 0);
    EXPECT_EQ(loaded->cameras[0].settings, Settings());
    EXPECT_TRUE(log.warnings.empty());
}

TEST_F(StoredPasswordsTest, AnOlderFileWithClearPasswordsLoadsAndIsWrittenBackProtected)
{
    // Two cameras in the clear; the second one's plug-in is not installed.
    const std::string gate = Utf8(ItemSettings(kSecret, ""));
    const std::string yard =
        "<RETURN><PARAMETER><NAME>P<\\NAME><TYPE>PASSWORD<\\TYPE><VALUE>yardpass<\\VALUE><\\PARAMETER><\\RETURN>";
    // Built by hand because SaveCamera would protect the passwords. Each record holds its number,
    // then the name, the plug-in type and the settings, each string with its length in front.
    WriteBytes(File("cameras.dat"), Bytes().i32(6).i32(2)
                                        .i32(1).str("Gate").str("FakeCamera").str(gate).i32(-1).i32(0).i32(0).i32(10).i32(50000)
                                        .i32(2).str("Yard").str("NotInstalled").str(yard).i32(-1).i32(0).i32(0).i32(10).i32(50000)
                                        .data);
    // Readable by everyone on purpose: the 0600 checked further down can then only come from the
    // load writing the file anew.
    chmod(File("cameras.dat").c_str(), 0644);
    Project& l = *loaded;
    EXPECT_EQ(l.LoadCamera(), 0);
    ASSERT_EQ(l.cameras.GetCount(), 1u);
    EXPECT_EQ(l.cameras[0].settings, wxString::FromUTF8(gate));
    // at() throws if the plug-in received no settings at all, which fails the test cleanly.
    EXPECT_EQ(FakeJournal::CallsOf("camera", "SetSettings").at(0).args, gate);

    const std::string rewritten = ReadBytes(File("cameras.dat"));
    EXPECT_EQ(rewritten.find("hunter2"), std::string::npos);
    EXPECT_EQ(rewritten.find("yardpass"), std::string::npos);
    struct stat st;
    ASSERT_EQ(stat(File("cameras.dat").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Decoded straight from the bytes, since the project in memory holds only the camera whose
    // plug-in was found and could not show what became of the other one.
    std::vector<StoredRecord<Camera>> records;
    ASSERT_TRUE(DecodeCameras(rewritten, records));
    ASSERT_EQ(records.size(), 2u);   // the camera left out of this load stays in the file
    EXPECT_EQ(records[1].record.name, "Yard");
    EXPECT_EQ(records[1].type, "NotInstalled");
    const SecretBox box(program.path());
    EXPECT_EQ(Values(OpenSettingsPasswords(records[1].record.settings, box).text)[0], "yardpass");
    EXPECT_EQ(OpenSettingsPasswords(records[0].record.settings, box).text, l.cameras[0].settings);

    // A second load opens the same values and writes nothing.
    Project again;
    again.SetStartFolder(program.wx());
    again.projectFolder = folder.wx();
    again.cameraManager.InitList();
    EXPECT_EQ(again.LoadCamera(), 0);
    EXPECT_EQ(again.cameras[0].settings, l.cameras[0].settings);
    // Protecting again would give new cipher texts, so equal bytes prove that nothing was
    // rewritten.
    EXPECT_EQ(ReadBytes(File("cameras.dat")), rewritten);
    EXPECT_TRUE(log.warnings.empty());
}

TEST_F(StoredPasswordsTest, APasswordFromAnotherMachineOpensEmptyWithAWarningThatHidesIt)
{
    Project& s = *saved;
    Kinds()[0].add(s, Settings());
    ASSERT_EQ(s.SaveCamera(), 0);
    const std::string bytes = ReadBytes(File("cameras.dat"));

    // The same project folder opened by a program with another key.
    TempDir otherProgram;
    LinkAllFakes(otherProgram.path());
    {
        std::string unused;
        // Makes the key of the second program in advance. The load then fails on a wrong key and
        // not on a missing one.
        ASSERT_TRUE(SecretBox(otherProgram.path()).Protect("make a key", unused));
    }
    Project& l = *loaded;
    l.SetStartFolder(otherProgram.wx());
    // The start folder has changed, so the camera plug-ins are listed again from the other
    // program's tree. The project folder stays the same.
    l.cameraManager.InitList();
    EXPECT_EQ(l.LoadCamera(), 0);
    ASSERT_EQ(l.cameras.GetCount(), 1u);
    const std::vector<wxString> v = Values(l.cameras[0].settings);
    EXPECT_EQ(v[0], "admin");
    EXPECT_EQ(v[1], "");
    EXPECT_EQ(v[3], "");
    // Two passwords of this camera fail to open, yet one warning is given for the camera as a
    // whole.
    ASSERT_EQ(log.warnings.size(), 1u);
    EXPECT_EQ(log.warnings[0], "\"Gate\": a stored password cannot be read on this machine and was left empty");
    // Writing the emptied passwords back would destroy the stored ones, which the first machine
    // can still open.
    EXPECT_EQ(ReadBytes(File("cameras.dat")), bytes);   // the file is not touched
}

TEST_F(StoredPasswordsTest, WithoutAMachineKeyTheSaveIsRefusedAndTheOldFileStays)
{
    Project& s = *saved;
    // Only the start folder moves to a place that does not exist. The plug-ins were already loaded
    // in SetUp, so items can still be created and only the key is out of reach.
    s.SetStartFolder(program.wx() + "/missing");
    const std::vector<Kind> kinds = Kinds();
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.file);
        // A marker that no save would write, so any touch of the file, even truncating it, is
        // noticed.
        WriteBytes(File(k.file), "old");
        k.add(s, Settings());
        EXPECT_EQ(k.save(s), -1);
        EXPECT_EQ(ReadBytes(File(k.file)), "old");
    }
    ASSERT_EQ(log.warnings.size(), kinds.size());
    EXPECT_EQ(log.warnings[0], "Cannot save cameras.dat: the passwords of \"Gate\" cannot be protected");

    // Items without passwords still save.
    log.warnings.clear();
    // The rows are still of type PASSWORD, but both are empty, so no key is asked for.
    s.cameras[0].settings = Answer("", "");
    EXPECT_EQ(s.SaveCamera(), 0);
    EXPECT_TRUE(log.warnings.empty());
}

TEST_F(StoredPasswordsTest, APeerReceivesTheRecordFilesWithThePasswordsAsTyped)
{
    Project& s = *saved;
    const std::vector<Kind> kinds = Kinds();
    for (const Kind& k : kinds) {
        k.add(s, Settings());
        ASSERT_EQ(k.save(s), 0);
    }
    s.lanes.Add(Lane());
    s.SaveLane();
    const SecretBox box(program.path());

    // The file name tells which record layout to use. The result must still decode, because opened
    // passwords differ in length from their protected form and the stored string lengths have to
    // follow.
    const std::string cameras = OpenRecordFilePasswords("cameras.dat", ReadBytes(File("cameras.dat")), box);
    std::vector<StoredRecord<Camera>> records;
    ASSERT_TRUE(DecodeCameras(cameras, records));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(Values(records[0].record.settings)[1], kSecret);
    EXPECT_EQ(records[0].record.name, "Gate");
    EXPECT_EQ(records[0].type, "FakeCamera");
    std::vector<StoredRecord<Integrator>> integrators;
    ASSERT_TRUE(DecodeIntegrators(OpenRecordFilePasswords("integrators.dat", ReadBytes(File("integrators.dat")), box),
                                  integrators));
    EXPECT_EQ(Values(integrators.at(0).record.settings)[1], kSecret);
    for (const char* f : {"boards.dat", "triggers.dat", "processors.dat"}) {
        const std::string bytes = ReadBytes(File(f));
        const std::string opened = OpenRecordFilePasswords(f, bytes, box);
        EXPECT_NE(opened, bytes) << f;
        EXPECT_NE(opened.find("hunter2"), std::string::npos) << f;
    }
    // Files without protected values, other files and damaged ones go as they are.
    const std::string lanes = ReadBytes(File("lanes.dat"));
    EXPECT_EQ(OpenRecordFilePasswords("lanes.dat", lanes, box), lanes);
    // Thirty bytes are too few to hold even the settings text, so the record cannot be decoded and
    // the bytes come back unchanged.
    const std::string cut = ReadBytes(File("cameras.dat")).substr(0, 30);
    EXPECT_EQ(OpenRecordFilePasswords("cameras.dat", cut, box), cut);
    s.cameras[0].settings = "<CAM>1<\\CAM>";
    ASSERT_EQ(s.SaveCamera(), 0);
    const std::string plain = ReadBytes(File("cameras.dat"));
    EXPECT_EQ(OpenRecordFilePasswords("cameras.dat", plain, box), plain);
}

}  // namespace
