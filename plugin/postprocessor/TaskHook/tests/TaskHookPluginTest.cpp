// TaskHook.so in the real core: a fake integrator's summary on a lane reaches it through the
// processor dispatch, and it runs its program from its own program folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "FakeControl.h"
#include "IntegratorPlugin.h"
#include "LaneOutput.h"
#include "OpenSslCli.h"
#include "Project.h"
#include "TaskHookTestSupport.h"
#include "platform/Paths.h"
#include "DorvTestPaths.h"

namespace fs = std::filesystem;
using namespace hooktest;

// Follows one plate through the core: SendLPRResult on lane 3 leads to the integrator "Int1",
// whose summary goes to the processor that refers to it by name, and TaskHook then starts gate.sh,
// which writes its arguments to args.txt.
TEST(TaskHookPlugin, ALaneSummaryRunsTheProgramWithTheListResult)
{
    // A program tree of its own: the fake integrator and the product TaskHook.so, linked.
    vaulttest::TempDir tree;
    for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
             {DORV_FAKES_DIR + "/plugin/integrator/FakeIntegrator.so", "integrator/FakeIntegrator.so"},
             {DORV_BIN_DIR + "/plugin/postprocessor/TaskHook.so", "postprocessor/TaskHook.so"}}) {
        fs::create_directories(fs::path(tree.path() + "/plugin/" + to).parent_path());
        fs::create_symlink(from, tree.path() + "/plugin/" + to);
    }
    const std::string out = tree / "args.txt";
    WriteArgvDumper(tree / "gate.sh", out);
    PlateRow r{"AB123CD", 0};
    r.cardId = "31";
    r.owner = "Anna Rossi";
    r.note = "visitor";
    WritePlateList(tree / "Dazivezi.vu", {r});

    FakeJournal::Clear();
    FakeScript::Reset();
    TheProject.Clear();
    // Set before the plugins are loaded, so that they and the relative command "gate.sh" are found
    // in this tree.
    TheProject.SetStartFolder(wxString::FromUTF8(tree.path()));
    TheProject.integratorManager.LoadPlugin();
    TheProject.processorManager.LoadPlugin();
    {
        // The block releases the mutex before the dispatch further down may need the site
        // settings.
        wxMutexLocker site(TheProject.siteSettingsMutex);
        TheProject.siteSettings.placeName = "Site";
        TheProject.siteSettings.placeId = 42;
    }
    Integrator in;
    in.id = 1;
    in.name = "Int1";
    in.plugin = TheProject.integratorManager.CreaIntegratorPlugin("FakeIntegrator");
    ASSERT_NE(in.plugin, nullptr);
    in.plugin->SetSettings("<INTNAME>Int1<\\INTNAME>");
    TheProject.integrators.Add(in);
    PostProcessor p;
    p.id = 4;
    p.name = "Hook";
    p.refIntegrator = "Int1";
    p.plugin = TheProject.processorManager.CreaProcessorPlugin("TaskHook");
    ASSERT_NE(p.plugin, nullptr);
    ASSERT_EQ(p.plugin->SetSettings("<RESET><\\RESET>"), 1);
    wxString answer = "<RETURN>\n";
    // Values count by position, so the name "x" serves for all. Here the white tolerance is 1 and
    // the black one 0.
    for (const char* v : {"gate.sh", "YES", "YES", "1", "2", "4", "Incoming", "1", "0", "--site north"})
        answer << "<PARAMETER>\n<NAME>x<\\NAME>\n<VALUE>" << v << "<\\VALUE>\n<\\PARAMETER>\n";
    ASSERT_EQ(p.plugin->SetSettings(answer + "<\\RETURN>\n"), 0);
    p.plugin->Start(PluginStartArgs());
    TheProject.processors.Add(p);
    Lane l;
    l.id = 3;
    l.name = "L3";
    l.intname = "Int1";
    TheProject.lanes.Add(l);

    FakeScript::SetIntegratorSummary("%PLATE%::%NAME%::05-03-2013 10:20:30::img.jpg::extra");
    LPRResult read;
    read.plate = "AB128CD";   // one character off: tolerance 1 on the white list
    read.confidence = 90;
    SendLPRResult(LaneRef{3, false}, read, 1, LPRPackage());

    // Alarm 0 means found on the white list, through the tolerance, and not on the black one. The
    // plate is the one read, not the stored "AB123CD", while badge, name and note come from the
    // stored row. The file is read without waiting, so the program must have ended by the time
    // SendLPRResult returns.
    EXPECT_EQ(Slurp(out), "[AB128CD]\n[img.jpg]\n[0]\n[Int1]\n[3]\n[42]\n[0]\n[31]\n[Anna]\n[Rossi]\n[visitor]\n"
                          "[--site]\n[north]\n--\n");
    // Empties the global project while the temporary tree with the linked plugins still exists.
    TheProject.Clear();
}
