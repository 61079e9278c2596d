// The object as the host sees it, through the loaded plug-in; and its pins.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <filesystem>
#include <memory>

#include "IntegratorPlugin.h"
#include "MyIntegrator.h"
#include "SignalTestSupport.h"
#include "StoreTestSupport.h"
#include "DorvTestPaths.h"

namespace fs = std::filesystem;

namespace {

// Every key with a value of its own, in the order GetSettings writes them.
const char kAllKeys[] =
    "<INTEGRATORPLUGIN>\n<TITLE>Integrator Settings<\\TITLE>\n<LANEID>3<\\LANEID>\n<TOWN>Città<\\TOWN>\n"
    "<ADDRESS>Via Roma 1<\\ADDRESS>\n<DIRECTION>1<\\DIRECTION>\n<IMGFOLDER>/srv/img<\\IMGFOLDER>\n"
    "<USESUBF>0<\\USESUBF>\n<RECLEN>5<\\RECLEN>\n<CONSERR>700<\\CONSERR>\n<NUMMINREC>3<\\NUMMINREC>\n"
    "<MINCHAR>2<\\MINCHAR>\n<TIMEOUT>900<\\TIMEOUT>\n<PREOCR>2<\\PREOCR>\n<POSTOCR>3<\\POSTOCR>\n"
    "<DELAYOCR>250<\\DELAYOCR>\n<PRESCENE>4<\\PRESCENE>\n<POSTSCENE>5<\\POSTSCENE>\n<DELAYSCENE>150<\\DELAYSCENE>\n"
    "<CHECKWHITE>1<\\CHECKWHITE>\n<CHECKBLACK>1<\\CHECKBLACK>\n<WHITETOL>1<\\WHITETOL>\n<BLACKTOL>2<\\BLACKTOL>\n"
    "<YELLOWBOARD>IO-1<\\YELLOWBOARD>\n<YELLOWPIN>4<\\YELLOWPIN>\n<REDBOARD>IO-2<\\REDBOARD>\n<REDPIN>5<\\REDPIN>\n"
    "<ALIVEBOARD>IO-3<\\ALIVEBOARD>\n<ALIVEPIN>6<\\ALIVEPIN>\n<STOPDEFINED>1<\\STOPDEFINED>\n<X0STOP>11<\\X0STOP>\n"
    "<Y0STOP>12<\\Y0STOP>\n<X1STOP>13<\\X1STOP>\n<Y1STOP>14<\\Y1STOP>\n<STOPDIR>2<\\STOPDIR>\n"
    "<ERRTRANSIT>0<\\ERRTRANSIT>\n<ERRMEMORY>7<\\ERRMEMORY>\n<ERRCAMERA>0<\\ERRCAMERA>\n<ERROCR>0<\\ERROCR>\n"
    "<CAMERATIME>31<\\CAMERATIME>\n<OCRTIME>61<\\OCRTIME>\n<\\INTEGRATORPLUGIN>\n";

// What a reset leaves after kAllKeys: DIRECTION and the stop-line points and side stay.
const char kAfterReset[] =
    "<INTEGRATORPLUGIN>\n<TITLE>Integrator Settings<\\TITLE>\n<LANEID>1<\\LANEID>\n<TOWN>Town<\\TOWN>\n"
    "<ADDRESS>Address<\\ADDRESS>\n<DIRECTION>1<\\DIRECTION>\n<IMGFOLDER>./img<\\IMGFOLDER>\n"
    "<USESUBF>1<\\USESUBF>\n<RECLEN>4<\\RECLEN>\n<CONSERR>500<\\CONSERR>\n<NUMMINREC>2<\\NUMMINREC>\n"
    "<MINCHAR>1<\\MINCHAR>\n<TIMEOUT>300<\\TIMEOUT>\n<PREOCR>0<\\PREOCR>\n<POSTOCR>0<\\POSTOCR>\n"
    "<DELAYOCR>500<\\DELAYOCR>\n<PRESCENE>0<\\PRESCENE>\n<POSTSCENE>0<\\POSTSCENE>\n<DELAYSCENE>500<\\DELAYSCENE>\n"
    "<CHECKWHITE>0<\\CHECKWHITE>\n<CHECKBLACK>0<\\CHECKBLACK>\n<WHITETOL>0<\\WHITETOL>\n<BLACKTOL>0<\\BLACKTOL>\n"
    "<YELLOWBOARD> <\\YELLOWBOARD>\n<YELLOWPIN>0<\\YELLOWPIN>\n<REDBOARD> <\\REDBOARD>\n<REDPIN>0<\\REDPIN>\n"
    "<ALIVEBOARD> <\\ALIVEBOARD>\n<ALIVEPIN>0<\\ALIVEPIN>\n<STOPDEFINED>0<\\STOPDEFINED>\n<X0STOP>11<\\X0STOP>\n"
    "<Y0STOP>12<\\Y0STOP>\n<X1STOP>13<\\X1STOP>\n<Y1STOP>14<\\Y1STOP>\n<STOPDIR>2<\\STOPDIR>\n"
    "<ERRTRANSIT>1<\\ERRTRANSIT>\n<ERRMEMORY>1<\\ERRMEMORY>\n<ERRCAMERA>1<\\ERRCAMERA>\n<ERROCR>1<\\ERROCR>\n"
    "<CAMERATIME>30<\\CAMERATIME>\n<OCRTIME>60<\\OCRTIME>\n<\\INTEGRATORPLUGIN>\n";

// The plug-in loaded from a program tree of its own, so that its program folder (local
// journal, relative image folder) is a temporary folder. Made once: the loader keeps one
// copy of a file per process.
class LoadedSignalWatch : public ::testing::Test {
protected:
    // Runs once before the first test of the suite. It only records the handle; a failed load
    // leaves it null, and SetUp then reports that in each test.
    static void SetUpTestSuite()
    {
        tree = new StoreFolder;
        // The parent folders must exist first, since creating a link does not make them.
        fs::create_directories(tree->path() + "/plugin/integrator");
        const std::string so = tree->path() + "/plugin/integrator/SignalWatch.so";
        fs::create_symlink(DORV_BIN_DIR + "/plugin/integrator/SignalWatch.so", so);
        // RTLD_NOW makes an unresolved symbol fail the load here and not at some later call;
        // RTLD_LOCAL keeps the plug-in's symbols from being used to resolve those of libraries
        // loaded afterwards.
        handle = dlopen(so.c_str(), RTLD_NOW | RTLD_LOCAL);   // never closed: plug-ins stay loaded
    }
    static void TearDownTestSuite()
    {
        delete tree;
        tree = nullptr;
    }
    // Each test gets a new object from the shared library, so settings stored by one test do not
    // reach the next. A failed assertion here makes gtest skip the test body, but TearDown still
    // runs.
    void SetUp() override
    {
        ASSERT_NE(handle, nullptr) << dlerror();
        // dlsym finds the factory by its exported name and returns an untyped pointer, so the cast
        // has to match the real signature; the compiler cannot check it.
        auto factory = reinterpret_cast<CreateIntegratorPluginFn>(dlsym(handle, DORV_INTEGRATOR_FACTORY));
        ASSERT_NE(factory, nullptr);
        plugin.reset(factory());
        ASSERT_NE(plugin, nullptr);
    }
    void TearDown() override
    {
        // The pointer is null when SetUp failed early. Stop comes before the object is destroyed,
        // and it may be a second Stop, as some tests have already called it.
        if (plugin) plugin->Stop("", 0);
        plugin.reset();
    }

    // Static because gtest builds a new fixture object for every test, while the folder and the
    // library serve the whole suite.
    static StoreFolder* tree;
    static void* handle;
    std::unique_ptr<IntegratorPlugin> plugin;
};
StoreFolder* LoadedSignalWatch::tree = nullptr;
void* LoadedSignalWatch::handle = nullptr;

TEST_F(LoadedSignalWatch, IdentityAndFreshObject)
{
    EXPECT_EQ(plugin->GetType(), "SignalWatch");
    EXPECT_EQ(plugin->GetName(), "SignalWatch");
    EXPECT_EQ(plugin->GetDescription(), "SignalWatch");
    EXPECT_EQ(plugin->WantsSceneReports(), 0);
    EXPECT_EQ(plugin->HasOwnSettingsDialog(), 1);
    // ShowSettings opens a window: the dialog suites drive it, through this library too.
    const wxString fresh = plugin->GetSettings(0);
    // A new object holds zero and empty values, not the reset defaults: LANEID is 0 here but 1
    // after a reset, and TOWN is empty instead of "Town".
    EXPECT_NE(fresh.Find("<LANEID>0<\\LANEID>\n<TOWN><\\TOWN>\n"), wxNOT_FOUND) << fresh;
    EXPECT_EQ(plugin->Stop("", 0), 0) << "stop without start";
    EXPECT_EQ(plugin->Stop("", 0), 0);
}

TEST_F(LoadedSignalWatch, SettingsRoundTripAndReset)
{
    // INTNAME is accepted along with the other keys but not written back: the text read next
    // equals kAllKeys without it.
    EXPECT_EQ(plugin->SetSettings(wxString::FromUTF8(kAllKeys) + "<INTNAME>Nord<\\INTNAME>"), 1);
    EXPECT_EQ(plugin->GetSettings(0), wxString::FromUTF8(kAllKeys));
    // Feeding the object its own output must change nothing, or a save and reload would alter the
    // settings.
    plugin->SetSettings(plugin->GetSettings(0));
    EXPECT_EQ(plugin->GetSettings(0), wxString::FromUTF8(kAllKeys));
    EXPECT_EQ(plugin->SetSettings("<RESET><\\RESET>"), 1);
    EXPECT_EQ(plugin->GetSettings(0), wxString::FromUTF8(kAfterReset));
    // A text that is not tagged at all zeroes every key.
    plugin->SetSettings("nothing here");
    // CAMERATIME and OCRTIME were 30 and 60 after the reset, so the zeroes show that a missing key
    // is overwritten and does not keep its old value.
    EXPECT_NE(plugin->GetSettings(0).Find("<CAMERATIME>0<\\CAMERATIME>\n<OCRTIME>0<\\OCRTIME>"), wxNOT_FOUND);
}

TEST_F(LoadedSignalWatch, StartBringsSettingsIntoRangeAndTheAlivePinIsAskedFor)
{
    // Each WithKey call works on the text returned by the one before, so all the changes reach the
    // object in a single SetSettings.
    wxString t = WithKey(wxString::FromUTF8(kAllKeys), "DIRECTION", 5);
    t = WithKey(t, "CHECKWHITE", 7);
    t = WithKey(t, "CHECKBLACK", -1);
    t = WithKey(t, "LANEID", -4);
    t = WithKey(t, "IMGFOLDER", "");
    t = WithKey(t, "ALIVEBOARD", " ");
    t = WithKey(t, "ALIVEPIN", -1);
    plugin->SetSettings(t);
    const wxString stored = plugin->GetSettings(0);
    // SetSettings stores values as given, even those out of range; the correction happens only in
    // Start.
    EXPECT_NE(stored.Find("<DIRECTION>5<\\DIRECTION>"), wxNOT_FOUND);
    EXPECT_NE(stored.Find("<CHECKWHITE>7<\\CHECKWHITE>"), wxNOT_FOUND);
    PluginStartArgs a;
    a.placeName = "Incrocio";
    EXPECT_EQ(plugin->Start(a), 0);
    const wxString started = plugin->GetSettings(0);
    // Traced from the values set above: DIRECTION 5 becomes 0, CHECKWHITE 7 and CHECKBLACK -1 both
    // become 1, and LANEID -4 becomes 1.
    for (const char* v : {"<DIRECTION>0<\\DIRECTION>", "<CHECKWHITE>1<\\CHECKWHITE>", "<CHECKBLACK>1<\\CHECKBLACK>",
                          "<LANEID>1<\\LANEID>"})
        EXPECT_NE(started.Find(v), wxNOT_FOUND) << v;
    // The blank board name and pin -1 pass through Start unchanged, and the command is still
    // issued for them with VALUE 1.
    EXPECT_EQ(plugin->GetPinCommands(), "<BOARD>\n<NAME> <\\NAME>\n<PINID>-1<\\PINID>\n<VALUE>1<\\VALUE>\n<\\BOARD>\n");
    EXPECT_EQ(plugin->Stop("", 0), 0);
}

// Pin edges on the object itself, whose phase times the test can read.
TEST(SignalWatchPins, EachPhaseStartMarksTheLastRisingEdgeOfItsPin)
{
    // Declared before the integrator so that it is destroyed after it; the object is given this
    // folder's path.
    StoreFolder dir;
    signalwatch::MyIntegrator sw(Clock::System(), dir.path());
    sw.SetSettings("<RESET><\\RESET>");
    wxString t = sw.GetSettings(0);
    t = WithKey(t, "YELLOWBOARD", "IO");
    t = WithKey(t, "YELLOWPIN", 2);
    t = WithKey(t, "REDBOARD", "IO");
    t = WithKey(t, "REDPIN", 3);
    sw.SetSettings(t);
    // A marker far in the past: a phase start that differs from it must have been written by a pin
    // edge, whatever the system clock says.
    const wxDateTime old(1, wxDateTime::Jan, 2020, 0, 0, 0, 0);
    auto pins = [&](int yellow, int red) {
        return wxString::Format("<BOARD>\n<NAME>IO<\\NAME>\n<PIN>\n<ID>2<\\ID>\n<VALUE>%d<\\VALUE>\n<\\PIN>\n"
                                "<PIN>\n<ID>3<\\ID>\n<VALUE>%d<\\VALUE>\n<\\PIN>\n<\\BOARD>\n",
                                yellow, red);
    };
    // Compares both starts with the marker and then puts the marker back, so each call reports
    // only the edges since the previous one.
    auto moved = [&](bool& red, bool& yellow) {
        wxDateTime r, y;
        sw.Tracker().GetPhaseStarts(r, y);
        red = !r.IsEqualTo(old);
        yellow = !y.IsEqualTo(old);
        sw.SetRedStart(old);
        sw.SetYellowStart(old);
    };
    sw.SetRedStart(old);
    sw.SetYellowStart(old);
    // In order: both pins rise from their initial low state, both stay high, red falls, red rises,
    // yellow falls, yellow rises. Only the rises move a start, and only that of their own pin.
    struct Step {
        int yellow, red;
        bool redMoves, yellowMoves;
    } steps[] = {{1, 1, true, true}, {1, 1, false, false}, {1, 0, false, false}, {1, 1, true, false},
                 {0, 1, false, false}, {1, 1, false, true}};
    for (const Step& s : steps) {
        EXPECT_EQ(sw.SetPinStates(pins(s.yellow, s.red)), 0);
        bool red = false, yellow = false;
        moved(red, yellow);
        EXPECT_EQ(red, s.redMoves) << s.yellow << s.red;
        EXPECT_EQ(yellow, s.yellowMoves) << s.yellow << s.red;
    }
    // Another board, or a pin entry whose VALUE comes before its ID, changes nothing.
    sw.SetPinStates(pins(0, 0));
    // Both pins were just set low, so if this 1 were taken for the red pin it would count as a
    // rising edge and move the red start.
    sw.SetPinStates("<BOARD>\n<NAME>IO2<\\NAME>\n<PIN>\n<ID>3<\\ID>\n<VALUE>1<\\VALUE>\n<\\PIN>\n<\\BOARD>\n");
    sw.SetPinStates("<BOARD>\n<NAME>IO<\\NAME>\n<PIN>\n<VALUE>1<\\VALUE>\n<ID>3<\\ID>\n<\\PIN>\n<\\BOARD>\n");
    // Preset to true so that the checks below pass only if the lambda really wrote false.
    bool red = true, yellow = true;
    moved(red, yellow);
    EXPECT_FALSE(red);
    EXPECT_FALSE(yellow);
}

TEST(SignalWatchName, TheInstanceNameComesFromItsTagOrIsGateUndef)
{
    StoreFolder dir;
    // One object serves all the cases, so the empty text after "Nord" also shows that a missing
    // tag replaces an earlier name.
    signalwatch::MyIntegrator sw(Clock::System(), dir.path());
    // The third case has both tags but the closing one first, which counts as no name.
    const struct {
        const char* text;
        const char* name;
    } cases[] = {{"<INTNAME>Nord<\\INTNAME>", "Nord"},
                 {"", "GATE UNDEF"},
                 {"<\\INTNAME>x<INTNAME>", "GATE UNDEF"},
                 {"<INTNAME>Città<\\INTNAME>", "Città"}};
    for (const auto& c : cases) {
        sw.SetSettings(wxString::FromUTF8(c.text));
        EXPECT_EQ(sw.InstanceName(), wxString::FromUTF8(c.name)) << c.text;
    }
    // This text has no INTNAME either, yet the name is kept, unlike with the empty text above. The
    // expected "Città" is left by the last case, so the order of the table matters.
    sw.SetSettings("<RESET><\\RESET>");
    EXPECT_EQ(sw.InstanceName(), wxString::FromUTF8("Città")) << "a reset keeps the name";
}

}  // namespace
